#pragma once

#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Finding items of every list, open or closed, by exact values.
namespace brenzola::itemsearch {

// The five fields of the search window, as typed.
struct Criteria {
    QString code = {};
    QString description = {};
    QString vatRate = {};   // amounts as the "Currency" fields hold them: "22" or "22,5"
    QString markup = {};
    QString discount = {};
};

struct FoundItem {
    qint64 id = 0;
    QString code;
    QString description;

    friend bool operator==(const FoundItem &, const FoundItem &) = default;
};

// Every filled field must equal the stored value exactly. An empty code or description
// matches every item whose code or description is not empty (so items without either are
// never found); an empty amount puts no condition on its column. The values are parameters
// of the query, never part of its text. The items come in reading order by code, ties by
// identifier. A filled amount that is not a number is refused with a message for the user.
Result<QList<FoundItem>> search(QSqlDatabase db, const Criteria &criteria);

} // namespace brenzola::itemsearch
