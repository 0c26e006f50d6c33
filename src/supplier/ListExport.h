#pragma once

#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

// A price list, or one level with everything below it, written out as a spreadsheet for
// people who work on their prices elsewhere: the columns the list shows under the list's own
// names, the levels in the order of the tree, each level's items by code.
namespace brenzola::listexport {

enum class Format {
    Xlsx,   // prices are number cells shown with two decimals
    Csv,    // UTF-8 with BOM, ";" between fields, decimal comma, CR LF: what an Italian spreadsheet opens as is
};

enum class LevelStyle {
    HeadingRows,   // a row with the level's path ("Mobili > Sedie") above its items
    PathColumn,    // a first column "Livello" with the path on every item's row
};

struct Options {
    qint64 listId = 0;
    std::optional<qint64> levelId;   // that level and everything below it; the whole list when empty
    QString path;                    // the file to write; its suffix chooses the format
    LevelStyle levelStyle = LevelStyle::HeadingRows;
};

// The format a file name asks for (".xlsx", ".csv", blind to case); nothing for any other.
std::optional<Format> formatOf(const QString &path);

// Writes the file, replacing one already there only once the new one is complete, and gives
// the number of items written. A list or level that does not exist, a suffix that names no
// format and a file that cannot be written are errors naming the file; the file is then
// left as it was.
Result<int> exportList(QSqlDatabase db, const Options &options);

// A sheet of plain rows in the same formats, for other reports written out as a list is.
enum class CellKind {
    Text,
    Amount,    // Money units, shown with two decimals
    Percent,   // Money units, every decimal shown
};
struct PlainSheet {
    QString title;       // the sheet's name in a workbook
    QStringList captions;
    QList<CellKind> kinds;
    std::vector<QVariantList> rows;   // a value per caption; null when missing
};
// Writes the sheet as exportList writes its file, the format by the suffix of path.
Status exportSheet(const PlainSheet &sheet, const QString &path);

} // namespace brenzola::listexport
