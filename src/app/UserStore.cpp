#include "app/UserStore.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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

// Stores one user after checking, in the same transaction, that the name is free: two
// windows saving the same new name at once cannot both get it.
Status writeUser(QSqlDatabase db, const QList<ColumnValue> &values, const QString &userName, std::optional<qint64> id)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    // SQLite's transaction holds the write lock already; a server needs it asked for, and
    // PostgreSQL takes LOCK only as a plain statement, not a prepared one.
    if (db.driverName() != QLatin1String("QSQLITE")) {
        QSqlQuery lock(db);
        if (!lock.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(q("tblUtenti"))))
            return Status::failure(lock.lastError().text());
    }
    const Result<bool> taken = userNameTaken(db, userName, id);
    if (!taken)
        return taken.status();
    if (taken.value()) {
        return Status::failure(QStringLiteral("Lo username \"%1\" è già usato da un altro utente: sceglierne un altro.")
                                   .arg(userName));
    }
    QStringList columns;
    QVariantList bound;
    for (const ColumnValue &v : values) {
        columns.append(q(v.column));
        bound.append(v.value);
    }
    Status written;
    if (id) {
        bound.append(*id);
        written = sql::execute(db,
                               QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                   .arg(q("tblUtenti"), columns.join(QStringLiteral(" = ?, ")), q("IDUtente")),
                               bound);
    } else {
        written = sql::execute(db,
                               QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(q("tblUtenti"), columns.join(QStringLiteral(", ")),
                                        QStringList(bound.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                               bound);
    }
    if (!written)
        return written;
    return transaction.commit();
}

// Administrators come with the database and nothing in the program makes a new one: none is
// deleted from here, so the last of them can never go and leave nobody to manage the users.
// The flag is read again in the deleting transaction, since the window's rows may be older
// than the table.
Status removeUser(QSqlDatabase db, qint64 id)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    auto row = sql::query(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                  .arg(q("bolAdmin"), q("strUsername"), q("tblUtenti"), q("IDUtente")),
                          {id});
    if (!row)
        return row.status();
    if (row.value().next() && row.value().value(0).toBool()) {
        return Status::failure(QStringLiteral("L'utente \"%1\" è un amministratore e non può essere eliminato.")
                                   .arg(row.value().value(1).toString()));
    }
    row.value().finish();
    if (Status s = sql::execute(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q("tblUtenti"), q("IDUtente")), {id}); !s)
        return s;
    return transaction.commit();
}

} // namespace brenzola::users
