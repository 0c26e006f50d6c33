#include "core/Database.h"

#include "core/Schema.h"
#include "core/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>
#include <optional>

namespace brenzola {

namespace database {

namespace {

Status prepareSqliteFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isFile())
            return Status::failure(QStringLiteral("Il percorso del database non è un file: %1").arg(path));
        return {};
    }
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Impossibile creare la cartella del database: %1").arg(folder));
    // Created by us before SQLite sees it, so that the file is never readable by others,
    // not even for a moment; SQLite takes an empty file as a new database.
    QFile file(path);
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        return Status::failure(
            QStringLiteral("Impossibile creare il file del database %1: %2").arg(path, file.errorString()));
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

} // namespace

Result<QSqlDatabase> connect(const ConnectionDescription &description, const QString &connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(description.driverName(), connectionName);
    if (!db.isValid())
        return Result<QSqlDatabase>::failure(
            QStringLiteral("Il driver di database %1 non è installato.").arg(description.driverName()));

    if (description.isPostgreSql()) {
        db.setHostName(description.host);
        db.setPort(description.port);
        db.setDatabaseName(description.databaseName);
        db.setUserName(description.userName);
        db.setPassword(description.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open()) {
            const QString error = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            return Result<QSqlDatabase>::failure(QStringLiteral("Il server PostgreSQL %1 non risponde o rifiuta "
                                                                "l'accesso: %2")
                                                     .arg(description.displayName(), error.trimmed()));
        }
        return db;
    }

    if (Status s = prepareSqliteFile(description.filePath); !s) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return s;
    }
    db.setDatabaseName(description.filePath);
    // Another program holding the write lock makes us wait a little instead of failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return Result<QSqlDatabase>::failure(
            QStringLiteral("Impossibile aprire il database %1: %2").arg(description.filePath, error));
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    return db;
}

Result<QSqlDatabase> open(const ConnectionDescription &description, const QString &connectionName)
{
    Status status;
    {
        Result<QSqlDatabase> connection = connect(description, connectionName);
        if (!connection)
            return connection;
        QSqlDatabase db = connection.value();
        status = schema::ensure(db);
        if (status)
            return db;
    }
    close(connectionName);
    return Result<QSqlDatabase>::failure(QStringLiteral("Database %1: %2").arg(description.displayName(), status.error()));
}

void close(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase mainDatabase()
{
    return QSqlDatabase::database(QString::fromLatin1(mainConnection), false);
}

} // namespace database

namespace {

// The table's entry among those whose identifiers the program gives, with the allocation
// held for the caller's transaction.
Result<const schema::FreeIdTable *> allocationFor(Transaction &transaction, const QString &tableName,
                                                  const QString &fieldName)
{
    const schema::FreeIdTable *target = nullptr;
    for (const schema::FreeIdTable &t : schema::freeIdTables()) {
        if (schema::name(t.table) == tableName && schema::name(t.idColumn) == fieldName)
            target = &t;
    }
    if (!target) {
        return Result<const schema::FreeIdTable *>::failure(
            QStringLiteral("Nessun identificatore da assegnare per %1.%2").arg(tableName, fieldName));
    }
    if (!transaction.isActive())
        return Result<const schema::FreeIdTable *>::failure(QStringLiteral("GetFreeID richiede una transazione aperta."));

    QSqlDatabase db = transaction.database();
    if (db.driverName() == QLatin1String("QPSQL")) {
        // Held until the transaction ends: a second program asking for the same table waits
        // here and then sees the rows this one inserted.
        QSqlQuery lock(db);
        lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(4812, ?)"));
        lock.addBindValue(int(target - schema::freeIdTables().data()) + 1);
        if (!lock.exec())
            return Result<const schema::FreeIdTable *>::failure(lock.lastError().text());
    }
    return target;
}

// The smallest gap start above `after`: a free identifier whose predecessor is in use.
Result<std::optional<qint64>> gapStartAfter(QSqlDatabase &db, const QString &tableName, qint64 after)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT MIN(\"IDLibero\") FROM %1 WHERE \"strTabella\" = ? AND \"IDLibero\" > ?")
                      .arg(schema::quoted(schema::freeIdStore)));
    query.addBindValue(tableName);
    query.addBindValue(after);
    if (!query.exec() || !query.next())
        return Result<std::optional<qint64>>::failure(query.lastError().text());
    if (query.value(0).isNull())
        return std::optional<qint64>();
    return std::optional<qint64>(query.value(0).toLongLong());
}

} // namespace

Result<int> GetFreeID(Transaction &transaction, const QString &tableName, const QString &fieldName)
{
    const auto target = allocationFor(transaction, tableName, fieldName);
    if (!target)
        return target.status();
    QSqlDatabase db = transaction.database();
    const auto first = gapStartAfter(db, tableName, 0);
    if (!first)
        return first.status();
    if (!first.value())
        return Result<int>::failure(QStringLiteral("Tabella degli identificatori liberi vuota per %1.").arg(tableName));
    return int(*first.value());
}

Result<QList<qint64>> GetFreeIDs(Transaction &transaction, const QString &tableName, const QString &fieldName, int count)
{
    const auto target = allocationFor(transaction, tableName, fieldName);
    if (!target)
        return target.status();
    QSqlDatabase db = transaction.database();
    QList<qint64> ids;
    ids.reserve(count);
    qint64 after = 0;
    // Gap after gap, from the smallest: each runs from its start to the next identifier in
    // use (the last one has no end).
    while (ids.size() < count) {
        const auto start = gapStartAfter(db, tableName, after);
        if (!start)
            return start.status();
        if (!start.value())
            return Result<QList<qint64>>::failure(QStringLiteral("Tabella degli identificatori liberi vuota per %1.").arg(tableName));
        QSqlQuery next(db);
        next.prepare(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE %1 > ?")
                         .arg(schema::quoted((*target)->idColumn), schema::quoted((*target)->table)));
        next.addBindValue(*start.value());
        if (!next.exec() || !next.next())
            return Result<QList<qint64>>::failure(next.lastError().text());
        const qint64 end = next.value(0).isNull() ? std::numeric_limits<qint64>::max() : next.value(0).toLongLong() - 1;
        for (qint64 id = *start.value(); id <= end && ids.size() < count; ++id)
            ids.append(id);
        after = end == std::numeric_limits<qint64>::max() ? ids.last() : end;
    }
    return ids;
}

} // namespace brenzola
