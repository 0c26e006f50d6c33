#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QDate>
#include <QPageLayout>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace brenzola::report {
class ReportDocument;
}

// The items of a list whose base price changed since a day, from the price history: what a
// shop hands its customers when prices move.
namespace brenzola::pricechanges {

struct Change {
    qint64 itemId = 0;
    QString code;
    QString description;
    Money oldPrice;                  // before the first change since the day
    Money newPrice;                  // the item's price now
    std::optional<Money> percent;    // to two decimals; none when the old price was 0
    QString date;                    // of the last change, YYYY-MM-DD
};

// The changed items of the list, by code as a person reads them; a null `since` takes the
// whole history. A list that does not exist is an error.
Result<QList<Change>> changes(QSqlDatabase db, qint64 listId, const QDate &since);

// Writes them to a .csv or .xlsx file as the list export writes its files, and gives how
// many items it wrote.
Result<int> exportChanges(QSqlDatabase db, qint64 listId, const QDate &since, const QString &path);

// The same changes as a printed report: the list's title and the day above a table of the
// sheet's columns, on the given paper.
Result<std::unique_ptr<report::ReportDocument>> printedChanges(QSqlDatabase db, qint64 listId, const QDate &since,
                                                               const QPageLayout &paper);

} // namespace brenzola::pricechanges
