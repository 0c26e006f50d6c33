#pragma once

#include "core/Money.h"
#include "supplier/SupplierFile.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

// Numbers as suppliers write them, and the decimal mark a column of them uses.
namespace brenzola::supplier {

// A number as suppliers write it: "1.234,56", "1,234.56", "12,5", "-3.75", "€ 12,50",
// "22". A separator that appears once, with no other kind beside it, is the decimal one
// whatever follows it: "1.234" and "1,234" are both one and 234 thousandths, as
// three-decimal unit costs are common in supplier lists, while grouping without decimals is
// rare. A separator grouping thousands
// appears more than once or before the other kind, and every group after the first has
// three digits. A blank or "€" may stand on either side, a minus in front. Digits past the
// fourth decimal round as Money does. Anything else, "%" and units included, is no number.
std::optional<Money> parseNumber(const QString &text);

// The same, once it is known which mark is the decimal one ("," or "."): the other mark
// groups thousands, so "1.250" is 1250 in a column that writes "12,50". A number whose own
// marks say otherwise ("1,234.56" or "1.234.567" when the mark is ".") is no number rather
// than a misread one. A null decimal is the rule above.
std::optional<Money> parseNumber(const QString &text, QChar decimal);

// The decimal mark a column of numbers shows, from the first number that tells: both marks
// ("1.234,56": the last one), one mark more than once ("1.234.567": the other one), or one
// mark not followed by exactly three digits ("12,5"). Null when none tells.
QChar decimalSeparatorOf(const QStringList &column);

// How the decimal mark of a column of numbers was settled.
enum class DecimalSource {
    Chosen,         // the person importing said which
    Column,         // the column's own numbers told
    Assumed,        // nothing told: the file's kind decides (assumedDecimal)
};

// The mark taken for a column in which no number tells: "," for the files Italian
// spreadsheets write (separated by ";", or in Windows-1252) and for workbooks, whose text
// cells were typed by the same people; "." for every other text file.
QChar assumedDecimal(const Table &table);

} // namespace brenzola::supplier
