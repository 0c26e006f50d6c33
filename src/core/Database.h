#pragma once

#include "core/ConnectionDescription.h"
#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace brenzola {

class Transaction;

namespace database {

// Opens (and for SQLite creates, mode 0600, with its folder) the database of the
// description under the given Qt connection name, then creates or upgrades the schema.
// Errors name the file or the server.
Result<QSqlDatabase> open(const ConnectionDescription &description, const QString &connectionName);

// Opens the connection without touching the schema (used to reach a server's maintenance
// database, and by open() itself).
Result<QSqlDatabase> connect(const ConnectionDescription &description, const QString &connectionName);

void close(const QString &connectionName);

// The program's own connection, opened once at start-up from the preferences.
inline constexpr char mainConnection[] = "brenzola";
QSqlDatabase mainDatabase();

} // namespace database

// The smallest positive identifier not used in the table's identifier column: one indexed
// lookup, however many rows the table holds. It runs inside the transaction that inserts the
// row, which holds the allocation for that table until it ends, so that two programs inserting
// at the same moment never receive the same identifier. Only the tables whose identifiers
// the program allocates are accepted.
Result<int> GetFreeID(Transaction &transaction, const QString &tableName, const QString &fieldName);

// The `count` smallest free identifiers, in ascending order, for rows the same transaction is
// about to insert all at once: a few lookups per gap in the identifiers, however many rows.
Result<QList<qint64>> GetFreeIDs(Transaction &transaction, const QString &tableName, const QString &fieldName, int count);

} // namespace brenzola
