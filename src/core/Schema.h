#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <string_view>

class QSqlDatabase;

namespace brenzola {

class Status;

enum class ColumnType {
    FreeId,      // identifier given by GetFreeID: the table's key
    Counter,     // identifier given by the database to a new row
    CopyId,      // identifier in an undo table: a copy of a live row's key, not unique there
    Reference,   // another record's identifier; 0 means none
    Text,
    Choice,      // a text chosen from the program's own list: empty when nothing was chosen
    Money,       // 64-bit count of ten-thousandths
    Bool,
    Date,        // ISO date
    Blob,
};

struct ColumnDef {
    std::string_view name;   // UTF-8, accents included
    ColumnType type;
    int maxLength = 0;       // text: the longest value the windows accept; 0 = unlimited
};

struct TableDef {
    std::string_view name;
    std::span<const ColumnDef> columns;
};

namespace schema {

// Bumped whenever the tables change; upgrades run from the stored version up to this one.
inline constexpr int currentVersion = 4;

// Every table of the program, in creation order. Undo tables have the columns of their
// live tables in the same order: deletion, undo and paste copy rows column by column.
std::span<const TableDef> tables();
const TableDef *table(std::string_view name);

// The tables whose identifiers come from GetFreeID, with their identifier column.
struct FreeIdTable {
    std::string_view table;
    std::string_view idColumn;
};
std::span<const FreeIdTable> freeIdTables();

inline constexpr std::string_view versionTable = "tblVersioneSchema";
inline constexpr std::string_view freeIdStore = "tblIdentificatoriLiberi";

// Names come only from the constants above and are always quoted, so that accented and
// mixed-case names mean the same on both engines.
QString quoted(std::string_view name);
QString name(std::string_view name);

// Creates a missing schema or upgrades an older one, in one transaction.
Status ensure(QSqlDatabase &db);
// The firm's data live in the one row of tblAnagraficaDitta: puts an empty row there when the
// table has none (a new database, or one that lost it), so the firm can always be entered.
Status ensureCompanyRow(QSqlDatabase &db);
// The version stored in the database, 0 when it has no schema yet.
int storedVersion(QSqlDatabase &db);

} // namespace schema
} // namespace brenzola
