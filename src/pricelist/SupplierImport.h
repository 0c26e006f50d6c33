#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "pricelist/SupplierFile.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// A supplier's price list brought into a level: each row of the file is matched by its code
// against the items of the level's whole list, and the plan says what would change before
// anything is written. Applying the plan writes every new and changed item, repriced with
// the markup and discount its level hands down, in one transaction.
namespace brenzola::supplier {

// Which column of the file holds what (0 = first column, -1 = none). Code and cost are needed.
struct Mapping {
    int code = -1;
    int description = -1;
    int unit = -1;
    int cost = -1;
    int vat = -1;
    bool headerRow = false;        // the first row names the columns and is not read
    bool takeDescription = false;  // a matched item also takes the file's description
    bool takeUnit = false;         // … and its unit
};

enum class Outcome { New, Changed, Unchanged, Refused };

struct PlannedRow {
    int line = 0;                  // where the row is in the file, as the table says, from 1
    Outcome outcome = Outcome::Refused;
    QString reason;                // why a row is refused
    QString code;
    QString description;
    QString unit;
    qint64 itemId = 0;             // the matched item
    qint64 levelId = 0;            // the level the item is, or goes, in
    std::optional<Money> oldCost;
    std::optional<Money> newCost;
    std::optional<Money> vat;
    std::optional<Money> oldPrice;
    std::optional<Money> newPrice;
    Money markupPercent;           // the item's level's
    Money discountPercent;
};

struct Plan {
    Money rate;                    // the list's second-currency rate
    QList<PlannedRow> rows;

    int count(Outcome outcome) const;
};

// Reads the rows against the list; writes nothing. An unknown level or a mapping without a
// code or cost column is an error; a bad row is a refused row with its reason.
Result<Plan> plan(QSqlDatabase db, qint64 levelId, const Table &table, const Mapping &mapping);

// Writes the new and changed rows of the plan in one transaction. When cancelled is set
// (checked between rows) or anything fails, nothing is written.
Status apply(QSqlDatabase db, const Plan &plan, const std::function<void(int done, int total)> &progress = {},
             const std::atomic_bool *cancelled = nullptr);

// The text a cancelled apply gives, so that callers can tell it from a failure.
QString cancelledText();

} // namespace brenzola::supplier
