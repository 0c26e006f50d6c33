#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The price-list files suppliers send, read as they are: a table of texts, one list per row.
// What the columns mean is decided later, by the person importing (guessMapping only
// proposes). A row with nothing in it is never returned, so a table never holds blank rows.
namespace brenzola::supplier {

struct Table {
    QList<QStringList> rows;
    // Where each row starts, from 1: the line of a text file (a quoted field may run over
    // several lines), the row number of a worksheet. Blank rows are skipped, so this is
    // how a message about a row can point at the place a person sees in their editor.
    QList<int> lines;
    QString encoding;   // "UTF-8", "UTF-16" or "Windows-1252"; empty for a workbook
    QChar separator;    // null for a workbook
};

// By the file's suffix, in any letter case: .csv and .txt are text, .xlsx a workbook (its
// first sheet). Every other suffix, and a file that cannot be read, is an error naming it.
Result<Table> readFile(const QString &path);

// Text as it comes from a file. UTF-8 when the bytes are valid UTF-8 (a byte-order mark is
// dropped), UTF-16 when they start with its byte-order mark, otherwise Windows-1252. The
// separator is whichever of ";", ",", tab and "|" splits the first records most consistently.
// Quoting follows RFC 4180; a quoted line break reads as "\n". The only error is a quote
// that is never closed.
Result<Table> readText(const QByteArray &bytes);

// A number as suppliers write it: "1.234,56", "1,234.56", "12,5", "-3.75", "€ 12,50",
// "22". A separator that appears once, with no other kind beside it, is the decimal one
// whatever follows it: "1.234" and "1,234" are both one and 234 thousandths. That is how a
// workbook's numbers come back from readFile, and three-decimal unit costs are common in
// supplier lists, while grouping without decimals is rare. A separator grouping thousands
// appears more than once or before the other kind, and every group after the first has
// three digits. A blank or "€" may stand on either side, a minus in front. Digits past the
// fourth decimal round as Money does. Anything else, "%" and units included, is no number.
std::optional<Money> parseNumber(const QString &text);

// The same, once the column's other numbers have told which mark is the decimal one ("," or
// "."): the other mark, alone, groups thousands, so "1.250" is 1250 in a column that writes
// "12,50". A null decimal is the rule above.
std::optional<Money> parseNumber(const QString &text, QChar decimal);

// The decimal mark a column of numbers shows, from the first number that tells: both marks
// ("1.234,56": the last one), one mark more than once ("1.234.567": the other one), or one
// mark not followed by exactly three digits ("12,5"). Null when none tells.
QChar decimalSeparatorOf(const QStringList &column);

enum class Field { Code, Description, Unit, Cost, Vat };

// Proposes which column holds what, from the words of a heading row, blind to case and
// accents ("Cod. Art.", "UNITÀ DI MISURA"). Field by field (code, description, cost, VAT,
// unit), the leftmost free column whose heading holds the field's likeliest word wins, else
// its next word, and so on. A column serves one field at most; a field no heading names is
// left out.
QMap<Field, int> guessMapping(const QStringList &heading);

} // namespace brenzola::supplier
