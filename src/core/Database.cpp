#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <limits>
#include <optional>

namespace brenzola {

namespace database {

namespace {

constexpr char serverProperty[] = "brenzolaServer";

Status prepareSqliteFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isFile())
            return Status::failure(uiText({"MESSAGGI DEL DATABASE", "Percorso Non File"}).arg(path));
        return {};
    }
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return Status::failure(uiText({"MESSAGGI DEL DATABASE", "Cartella Non Creata"}).arg(folder));
    // Created by us before SQLite sees it, so that the file is never readable by others,
    // not even for a moment; SQLite takes an empty file as a new database.
    QFile file(path);
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        return Status::failure(
            uiText({"MESSAGGI DEL DATABASE", "File Non Creato"}).arg(path, file.errorString()));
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
            uiText({"MESSAGGI DEL DATABASE", "Driver Mancante"}).arg(description.driverName()));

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
            return Result<QSqlDatabase>::failure(uiText({"MESSAGGI DEL DATABASE", "Server Non Risponde"})
                                                     .arg(description.displayName(), error.trimmed()));
        }
        db.driver()->setProperty(serverProperty, description.displayName());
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
            uiText({"MESSAGGI DEL DATABASE", "Apertura Fallita"}).arg(description.filePath, error));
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
    return Result<QSqlDatabase>::failure(
        uiText({"MESSAGGI DEL DATABASE", "Database Con Errore"}).arg(description.displayName(), status.error()));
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

namespace {

PGconn *postgresHandle(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return nullptr;
    const QVariant handle = driver->handle();
    // The driver's type for it is named after the structure behind libpq's typedef.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

sqlite3 *sqliteHandle(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite)
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool lost(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return false;
    PGconn *connection = postgresHandle(driver);
    // A connection closed after its server went away stays closed until it is opened again.
    if (!connection)
        return driver->isOpenError();
    // A server that shuts down says so and closes the socket; libpq marks the connection bad
    // only once it reads that end. Read what is waiting, without sending anything, unless a
    // query's rows are still being received.
    if (PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) != PQTRANS_ACTIVE)
        PQconsumeInput(connection);
    return PQstatus(connection) == CONNECTION_BAD;
}

QString serverName(const QString &user, const QString &host, int port, const QString &databaseName)
{
    QString name = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        name += user + u'@';
    return name + host + u':' + QString::number(port) + u'/' + databaseName;
}

// The SQLite result codes that concern the whole file rather than the statement.
std::optional<QString> sqliteFileFailure(sqlite3 *handle, int code)
{
    const QString file = handle ? QString::fromUtf8(sqlite3_db_filename(handle, "main")) : QString();
    switch (code & 0xff) {
    case SQLITE_FULL:
        return uiText({"ERRORI DEL DATABASE", "Database Pieno"});
    case SQLITE_READONLY:
        return uiText({"ERRORI DEL DATABASE", "Sola Lettura"}).arg(file);
    default:
        return std::nullopt;
    }
}

std::optional<QString> wholeDatabaseFailure(const QSqlDriver *driver, const QSqlError &error,
                                            const std::function<QString()> &server)
{
    if (!driver)
        return std::nullopt;
    if (driver->dbmsType() == QSqlDriver::SQLite) {
        bool numeric = false;
        const int code = error.nativeErrorCode().toInt(&numeric);
        return numeric ? sqliteFileFailure(sqliteHandle(driver), code) : std::nullopt;
    }
    if (lost(driver))
        return uiText({"ERRORI DEL DATABASE", "Server Perso"}).arg(server());
    return std::nullopt;
}

} // namespace

pg_conn *postgresConnection(const QSqlDatabase &db)
{
    return postgresHandle(db.driver());
}

sqlite3 *sqliteConnection(const QSqlDatabase &db)
{
    return sqliteHandle(db.driver());
}

bool connectionLost(const QSqlDatabase &db)
{
    return db.isValid() && lost(db.driver());
}

bool reconnectIfLost(QSqlDatabase db, bool probe)
{
    if (!db.isValid() || db.driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return db.isOpen();
    // libpq learns that the server went away only when it next talks to it. Asked only when
    // the connection is idle: a query sent meanwhile would end a read still being fetched.
    PGconn *connection = postgresHandle(db.driver());
    if (probe && db.isOpen() && connection && PQstatus(connection) == CONNECTION_OK
        && PQtransactionStatus(connection) == PQTRANS_IDLE) {
        QSqlQuery ping(db);
        ping.exec(QStringLiteral("SELECT 1"));
    }
    if (!connectionLost(db))
        return db.isOpen();
    // Reopening runs the driver's own set-up of the session again (encoding, date style),
    // which a bare reset of the connection would lose.
    db.close();
    return db.open();
}

QString errorText(const QSqlDatabase &db, const QSqlError &error)
{
    const auto whole = wholeDatabaseFailure(db.driver(), error, [&] {
        return serverName(db.userName(), db.hostName(), db.port(), db.databaseName());
    });
    return whole ? *whole : error.text();
}

QString errorText(const QSqlQuery &query)
{
    const QSqlDriver *driver = query.driver();
    const QSqlError error = query.lastError();
    const auto whole = wholeDatabaseFailure(driver, error, [driver] {
        // Named when it was opened: a connection closed after its server went away no longer
        // knows where it was.
        const QString named = driver->property(serverProperty).toString();
        if (!named.isEmpty())
            return named;
        PGconn *connection = postgresHandle(driver);
        if (!connection)
            return QString();
        return serverName(QString::fromUtf8(PQuser(connection)), QString::fromUtf8(PQhost(connection)),
                          QString::fromUtf8(PQport(connection)).toInt(), QString::fromUtf8(PQdb(connection)));
    });
    return whole ? *whole : error.text();
}

bool failedAsAWhole(const QSqlQuery &query)
{
    return wholeDatabaseFailure(query.driver(), query.lastError(), [] { return QString(); }).has_value();
}

QString sqliteErrorText(sqlite3 *handle)
{
    if (const auto text = sqliteFileFailure(handle, sqlite3_errcode(handle)))
        return *text;
    return QString::fromUtf8(sqlite3_errmsg(handle));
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
            uiText({"MESSAGGI DEL DATABASE", "Nessun Identificatore"}).arg(tableName, fieldName));
    }
    if (!transaction.isActive())
        return Result<const schema::FreeIdTable *>::failure(
            uiText({"MESSAGGI DEL DATABASE", "GetFreeID Senza Transazione"}));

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
        return Result<int>::failure(uiText({"MESSAGGI DEL DATABASE", "Identificatori Esauriti"}).arg(tableName));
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
            return Result<QList<qint64>>::failure(
                uiText({"MESSAGGI DEL DATABASE", "Identificatori Esauriti"}).arg(tableName));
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
