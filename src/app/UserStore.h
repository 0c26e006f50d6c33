#pragma once

#include "core/Result.h"
#include "ui/RecordSource.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The checks the users window makes inside the transaction that writes: what they see is
// what the write will find.
namespace brenzola::users {

// Whether a row other than `self` holds the user name, compared blind to case.
Result<bool> userNameTaken(QSqlDatabase &db, const QString &userName, std::optional<qint64> self);

// A user is written only while no other user holds the name; a taken name is refused with a
// message that says so.
RecordSource::Guard nameIsFree(const QString &userName, std::optional<qint64> self);

// A user is deleted only when the row is no administrator.
RecordSource::Guard notAnAdministrator(qint64 id);

} // namespace brenzola::users
