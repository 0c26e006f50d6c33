#pragma once

#include "core/Result.h"
#include "ui/RecordSource.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The writes of the users window that need more than one statement.
namespace brenzola::users {

// Whether a row other than `self` holds the user name, compared blind to case.
Result<bool> userNameTaken(QSqlDatabase &db, const QString &userName, std::optional<qint64> self);

// Stores one user (a new row without `id`) after checking, in the same transaction, that the
// name is free; a taken name is refused with a message that says so.
Status writeUser(QSqlDatabase db, const QList<ColumnValue> &values, const QString &userName, std::optional<qint64> id);

// Deletes a user, never an administrator.
Status removeUser(QSqlDatabase db, qint64 id);

} // namespace brenzola::users
