#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "supplier/NumberReading.h"
#include "supplier/SupplierFile.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// A supplier's price list brought into a level: each row of the file is matched by its code
// against the items of the level's whole list, and the plan says what would change before
// anything is written. Applying makes the plan again inside the one transaction that writes
// it, so that what is written is what the list holds at that moment: a matched item keeps
// its own markup and discount, a new item takes those its level hands down.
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
    QChar decimal;                 // "," or "." for every number written as text; null: each column tells
};

// The decimal mark a column's numbers were read with, and how it was settled.
struct ColumnDecimal {
    QChar mark;
    DecimalSource source = DecimalSource::Assumed;
};

// The mark a column's numbers written as text are read with: the one the person chose, else
// the one the column's own numbers (from firstRow on) show, else the one the kind of file
// suggests. A column of -1 has none.
ColumnDecimal decimalOf(const Table &table, const Mapping &mapping, int column, int firstRow);

// An amount as its cell holds it: a workbook's number as stored, a text (trimmed) by the
// column's mark. No value when the cell is empty or is no number; a column of -1 has none.
struct Amount {
    QString text;
    std::optional<Money> value;
};
Amount amountOf(const Row &row, int column, QChar decimal);

enum class Outcome { New, Changed, Unchanged, Refused };

struct PlannedRow {
    int line = 0;                  // where the row is in the file, as the table says, from 1
    Outcome outcome = Outcome::Refused;
    QString reason;                // why a row is refused
    QString warning;               // what a row that goes in does not keep as the file has it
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
    Money markupPercent;           // a matched item's own, a new item's level's
    Money discountPercent;
};

struct Plan {
    Money rate;                    // the list's second-currency rate
    qint64 listId = 0;
    QHash<qint64, QString> rounding; // the rounding rule of each level of the list, as stored
    ColumnDecimal costDecimal;
    ColumnDecimal vatDecimal;      // a null mark when no column holds the VAT
    QList<PlannedRow> rows;

    int count(Outcome outcome) const;
    // Another plan gives every row the same outcome, item, amounts and texts.
    bool sameRowsAs(const Plan &other) const;
};

// Reads the rows against the list; writes nothing. An unknown level or a mapping without a
// code or cost column is an error; a bad row is a refused row with its reason.
Result<Plan> plan(QSqlDatabase db, qint64 levelId, const Table &table, const Mapping &mapping);

// Plans the rows again and writes the new and changed ones, all in one transaction that
// holds the list against every other import into it: a second import waits, then finds the
// items the first one made. When previewed is given and the list no longer gives the same
// plan (another user changed it since), nothing is written and the error is
// changedSincePreviewText(). When cancelled is set (checked between rows) or anything
// fails, nothing is written. Gives the plan that was written.
Result<Plan> apply(QSqlDatabase db, qint64 levelId, const Table &table, const Mapping &mapping,
                   const Plan *previewed = nullptr, const std::function<void(int done, int total)> &progress = {},
                   const std::atomic_bool *cancelled = nullptr);

// How a column's decimal mark was settled, as the preview says it: "Costo: virgola, come
// scrivono i numeri della colonna", or which kind of file made it the one assumed.
QString describeDecimal(const Table &table, const QString &column, const ColumnDecimal &decimal);

// "Nuove: 3": the count of one outcome's rows, as both the window and the command line
// show it.
QString countText(Outcome outcome, int count);

// "Riga 12 (codice A1): …": what is said about one row of the file.
QString rowText(int line, const QString &code, const QString &what);

// The texts a cancelled apply and an outdated preview give, so that callers can tell them
// from a failure.
QString cancelledText();
QString changedSincePreviewText();

} // namespace brenzola::supplier
