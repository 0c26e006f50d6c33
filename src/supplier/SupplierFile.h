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

// One cell that holds something. Empty cells are not kept, so a row costs what it holds
// whatever column its cells are in.
struct Cell {
    int column = 0;          // from 0
    bool isNumber = false;   // a workbook's number cell (not a date, not text)
    QString text;            // as the file holds it, or as the workbook shows it
    double number = 0;       // a number cell's value; a percentage as its shown count ("22%": 22)
};

struct Row {
    // Where the row starts, from 1: the line of a text file (a quoted field may run over
    // several lines), the row number of a worksheet. Blank rows are skipped, so this is
    // how a message about a row can point at the place a person sees in their editor.
    int line = 0;
    QList<Cell> cells;       // by column, each column once

    const Cell *cell(int column) const;
    QString text(int column) const;  // empty when the cell is
    int width() const { return cells.isEmpty() ? 0 : cells.constLast().column + 1; }
    // Every column up to the last one that holds something, for tests and small samples.
    QStringList texts() const;
};

struct Table {
    QList<Row> rows;
    QString encoding;   // "UTF-8", "UTF-16" or "Windows-1252"; empty for a workbook
    QChar separator;    // null for a workbook

    bool isWorkbook() const { return separator.isNull(); }
    // The columns that hold something in some row, in order.
    QList<int> usedColumns() const;
};

// What a file may hold before it is refused rather than read: a worksheet's own limits, and
// sizes no supplier's list comes near, so that a broken or hostile file cannot take the
// machine's memory.
inline constexpr int maxRows = 1048576;
inline constexpr int maxColumns = 16384;            // column XFD
inline constexpr qint64 maxTextFileBytes = qint64(1) << 30;
inline constexpr qint64 maxSheetBytes = qint64(256) << 20;
inline constexpr qint64 maxCells = qint64(1) << 24;

// By the file's suffix, in any letter case: .csv and .txt are text, .xlsx a workbook (its
// first sheet). Every other suffix, and a file that cannot be read, is an error naming it.
Result<Table> readFile(const QString &path);

// Text as it comes from a file. UTF-8 when the bytes are valid UTF-8 (a byte-order mark is
// dropped), UTF-16 when they start with its byte-order mark, otherwise Windows-1252. The
// separator is whichever of ";", ",", tab and "|" splits the first records most consistently.
// Quoting follows RFC 4180; a quoted line break reads as "\n". A field that starts with an
// apostrophe before "=", "+", "-", "@", a tab or a carriage return (apostrophes between them
// aside) is read without it: that is how an exported list keeps a spreadsheet from taking its
// texts for formulas. The errors
// are a quote that is never closed and more rows, columns or cells than a file may hold.
Result<Table> readText(const QByteArray &bytes);

// The text a CSV cell is written as so that no spreadsheet runs it as a formula: a leading
// apostrophe before "=", "+", "-", "@", a tab or a carriage return, and before a text that
// already starts with apostrophes before one of them; any other text as it is.
QString defusedCsvText(const QString &text);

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

enum class Field { Code, Description, Unit, Cost, Vat };

// Proposes which column holds what, from the words of a heading row, blind to case and
// accents ("Cod. Art.", "UNITÀ DI MISURA"). Field by field (code, description, cost, VAT,
// unit), the leftmost free column whose heading holds the field's likeliest word wins, else
// its next word, and so on. A column serves one field at most; a field no heading names is
// left out.
QMap<Field, int> guessMapping(const QStringList &heading);

} // namespace brenzola::supplier
