#pragma once

#include "core/ConnectionDescription.h"
#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

struct pg_conn;
struct sqlite3;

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

// What the user reads for a failed statement: for the failures of the database as a whole (a
// full or read-only SQLite file, a server that went away) a sentence saying so, which is
// what the user can act on; for any other failure the engine's own text.
QString errorText(const QSqlDatabase &db, const QSqlError &error);
// The same for the query's last failure.
QString errorText(const QSqlQuery &query);
// Whether the query's last failure is one of the database as a whole, which says nothing
// about the row the query wrote.
bool failedAsAWhole(const QSqlQuery &query);
// The same for the last failure met on a connection's own SQLite handle.
QString sqliteErrorText(sqlite3 *handle);

// Whether the connection is to a server that has gone away (stopped, restarted, the network
// cut): the driver found out on its last exchange, or the connection was closed because of it.
bool connectionLost(const QSqlDatabase &db);
// Opens a connection that was lost to its server again with the same settings, so that the
// next command works once the server is back. Any query still open on the connection is
// invalidated. True when the connection is usable; a connection that was not lost is left
// alone. `probe` first asks the server, for a connection whose loss is not yet known.
bool reconnectIfLost(QSqlDatabase db, bool probe = false);

// The connection's own libpq handle; null for any other connection.
pg_conn *postgresConnection(const QSqlDatabase &db);
// The connection's own SQLite handle; null for any other connection.
sqlite3 *sqliteConnection(const QSqlDatabase &db);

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
