#include "app/UserStore.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"

#include <QSqlError>
#include <QSqlQuery>

namespace brenzola::users {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

} // namespace

// Whether a row other than `self` holds the user name. The login finds a user blind to case,
// so two names that differ only in case would be one account; the rows are compared here
// rather than by the engines, whose LOWER() folds accented capitals on PostgreSQL only.
Result<bool> userNameTaken(QSqlDatabase &db, const QString &userName, std::optional<qint64> self)
{
    auto rows = sql::query(db, QStringLiteral("SELECT %1, %2 FROM %3").arg(q("IDUtente"), q("strUsername"), q("tblUtenti")));
    if (!rows)
        return rows.status();
    while (rows.value().next()) {
        if (self && rows.value().value(0).toLongLong() == *self)
            continue;
        if (QString::compare(rows.value().value(1).toString(), userName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Two windows saving the same new name at once cannot both get it: SQLite's write
// transaction holds the whole database already, a server needs the table locked (and
// PostgreSQL takes LOCK only as a plain statement, not a prepared one).
RecordSource::Guard nameIsFree(const QString &userName, std::optional<qint64> self)
{
    return [userName, self](QSqlDatabase &db) -> Status {
        if (db.driverName() != QLatin1String("QSQLITE")) {
            QSqlQuery lock(db);
            if (!lock.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(q("tblUtenti"))))
                return Status::failure(database::errorText(lock));
        }
        const Result<bool> taken = userNameTaken(db, userName, self);
        if (!taken)
            return taken.status();
        if (taken.value()) {
            return Status::failure(uiText({"AVVIO E UTENTI", "Username Usato"})
                                       .arg(userName));
        }
        return {};
    };
}

// Administrators come with the database and nothing in the program makes a new one: none is
// deleted from here, so the last of them can never go and leave nobody to manage the users.
// The flag is read again in the deleting transaction, since the window's rows may be older
// than the table.
RecordSource::Guard notAnAdministrator(qint64 id)
{
    return [id](QSqlDatabase &db) -> Status {
        auto row = sql::query(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                      .arg(q("bolAdmin"), q("strUsername"), q("tblUtenti"), q("IDUtente")),
                              {id});
        if (!row)
            return row.status();
        if (row.value().next() && row.value().value(0).toBool()) {
            return Status::failure(uiText({"AVVIO E UTENTI", "Amministratore Non Eliminabile"})
                                       .arg(row.value().value(1).toString()));
        }
        return {};
    };
}

} // namespace brenzola::users
