#pragma once

#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Small steps of the multi-row writes (paste, delete, undo), run inside their caller's
// transaction.
namespace brenzola::sql {

// Prepares and runs one statement with its values, the rows to be read forward only; the
// failure is the engine's message.
Result<QSqlQuery> query(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
Status execute(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Identifiers named in one statement ("… IN (?, ?, …)"). Qt's SQLite driver looks each bound
// value's marker up by walking the statement's markers, so there a statement's cost grows
// with the square of their number and a hundred costs less than the extra statements fewer
// would need; elsewhere the round trips are what counts.
qsizetype idsPerStatement(const QSqlDatabase &db);

// Runs the statement once per chunk of identifiers: `sql` holds "%1" where the markers of a
// chunk go ("… WHERE x IN (%1)"), after the values given in `leading`. Chunks stay within
// every engine's limit of parameters.
Status executeForIds(QSqlDatabase &db, const QString &sql, const QList<qint64> &ids, const QVariantList &leading = {});

// Copies the row `oldId` of `from` into `into` under the identifier `newId`, every other
// column as it is. Both tables have the columns of `into`, in the same order, the identifier
// first (a live table and its undo table, or a table and itself).
Status copyRow(QSqlDatabase &db, std::string_view from, std::string_view into, qint64 oldId, qint64 newId);

// The connection's own SQLite handle, when the driver runs on the system's SQLite library
// (the one this program links); null for any other connection. Writes of many rows go
// straight through it with one prepared statement, without the cost Qt adds to every bound
// value, which on a large list is most of the time such a write takes.
sqlite3 *nativeSqlite(const QSqlDatabase &db);

// Binds values to a statement prepared on such a handle, in order: NULL, text or whole number.
void bindNatively(sqlite3_stmt *statement, const QVariantList &values);

// Runs a query whose columns are all whole numbers (or NULL) and hands each row to `each`, one
// value per column, nothing for NULL. On SQLite it reads straight through the connection's
// handle: for a million rows Qt's cost per value is most of the read.
Status readIntegers(QSqlDatabase &db, const QString &sql, const QVariantList &values, int columns,
                    const std::function<void(std::span<const std::optional<qint64>> row)> &each);

// Inserts rows of whole numbers into `columns` of `table`: `values` holds the rows one after
// the other, a value per column. `table` may be a temporary table of the connection.
Status insertIntegers(QSqlDatabase &db, std::string_view table, std::initializer_list<std::string_view> columns,
                      std::span<const qint64> values);

} // namespace brenzola::sql
