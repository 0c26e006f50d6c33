#pragma once

#include "core/Result.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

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

// By the file's suffix, in any letter case: .csv and .txt are text (CsvReader.h), .xlsx a
// workbook, its first sheet (XlsxReader.h). Every other suffix, and a file that cannot be
// read, is an error naming it.
Result<Table> readFile(const QString &path);

enum class Field { Code, Description, Unit, Cost, Vat };

// Proposes which column holds what, from the words of a heading row, blind to case and
// accents ("Cod. Art.", "UNITÀ DI MISURA"). Field by field (code, description, cost, VAT,
// unit), the leftmost free column whose heading holds the field's likeliest word wins, else
// its next word, and so on. A column serves one field at most; a field no heading names is
// left out.
QMap<Field, int> guessMapping(const QStringList &heading);

} // namespace brenzola::supplier
