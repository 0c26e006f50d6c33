#pragma once

#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <string_view>

// Small steps of the multi-row writes (paste, delete, undo), run inside their caller's
// transaction.
namespace brenzola::sql {

// Prepares and runs one statement with its values, the rows to be read forward only; the
// failure is the engine's message.
Result<QSqlQuery> query(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
Status execute(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Runs the statement once per chunk of identifiers: `sql` holds "%1" where the markers of a
// chunk go ("… WHERE x IN (%1)"), after the values given in `leading`. Chunks stay within
// every engine's limit of parameters.
Status executeForIds(QSqlDatabase &db, const QString &sql, const QList<qint64> &ids, const QVariantList &leading = {});

// Copies the row `oldId` of `from` into `into` under the identifier `newId`, every other
// column as it is. Both tables have the columns of `into`, in the same order, the identifier
// first (a live table and its undo table, or a table and itself).
Status copyRow(QSqlDatabase &db, std::string_view from, std::string_view into, qint64 oldId, qint64 newId);

} // namespace brenzola::sql
