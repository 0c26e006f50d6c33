/*
 * Backup and restore of the program's database as standalone SQLite files. write copies a SQLite
 * database with SQLite's online backup. For a PostgreSQL server it creates a new file with the
 * program's schema and copies every table's rows into it inside one snapshot. inspect and restore
 * first pass the file through CheckedFile, which checks its integrity, version, tables and
 * columns, reading an older file from an upgraded temporary copy. restore then saves a safety copy
 * of the target with write, and replaces every table in one transaction. copyTable, forColumn and
 * RowProgress are the shared row copy used by both the server backup and the restore; writeDaily
 * adds one dated file a day and prunes the oldest.
 */
#include "core/Backup.h"

#include "core/BackgroundWrite.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <memory>

namespace brenzola::backup {

namespace {

using T = ColumnType;

// Section of the language strings that holds every message of this file.
constexpr std::string_view texts = "BACKUP E RIPRISTINO";

QString uniqueConnectionName()
{
    // A UUID makes each name unique, so two backups or checks at once never take the same name in
    // Qt's connection registry.
    return QStringLiteral("brenzola-backup-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// A connection of our own to a file, closed (and its name released) when the scope ends; every
// QSqlDatabase copy taken from it must be gone by then.
class FileConnection {
public:
    FileConnection() : m_name(uniqueConnectionName()) {}
    ~FileConnection() { database::close(m_name); }
    FileConnection(const FileConnection &) = delete;
    FileConnection &operator=(const FileConnection &) = delete;

    const QString &name() const { return m_name; }
    // The false argument only fetches the registered connection; it never opens it.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Opens an existing file for reading only: a file offered for a restore is never written.
    bool openReadOnly(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // With this option SQLite refuses any write through the connection.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        return db.open();
    }

private:
    QString m_name;
};

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QStringList columnNames(const TableDef &table)
{
    QStringList names;
    for (const ColumnDef &column : table.columns)
        names.append(schema::quoted(column.name));
    return names;
}

// Each engine hands back its own types (SQLite: integers for yes/no, text for dates); the
// other engine is given the column's type, which it accepts without a cast.
QVariant forColumn(const ColumnDef &column, const QVariant &value)
{
    // A null value is turned into a null of the column's type, so the target driver binds a typed
    // NULL.
    const auto typed = [&](QMetaType type) { return value.isNull() ? QVariant(type) : value; };
    switch (column.type) {
    case T::FreeId:
    case T::Counter:
    case T::CopyId:
    case T::Reference:
    case T::Money:
        return value.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(value.toLongLong());
    case T::Bool:
        return value.isNull() ? QVariant(QMetaType::fromType<bool>()) : QVariant(value.toBool());
    case T::Date:
        // A QDate, or a null, passes through as it is; text, as SQLite gives it back, is parsed as
        // ISO, and text of any other form gives an invalid date.
        if (value.isNull() || value.typeId() == QMetaType::QDate)
            return typed(QMetaType::fromType<QDate>());
        return QVariant(QDate::fromString(value.toString(), Qt::ISODate));
    case T::Blob:
        return value.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(value.toByteArray());
    case T::Text:
    case T::Choice:
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toString());
    }
    // Each ColumnType is handled above and returns, so control never gets here.
    Q_UNREACHABLE();
}

Result<qint64> countRows(QSqlDatabase db, const TableDef &table)
{
    QSqlQuery query(db);
    // A failed query and a query that returns no row are both reported as a failure.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(schema::quoted(table.name))) || !query.next())
        return Result<qint64>::failure(database::errorText(query));
    return query.value(0).toLongLong();
}

Result<QList<TableRows>> countAll(QSqlDatabase db)
{
    QList<TableRows> counts;
    for (const TableDef &table : schema::tables()) {
        const Result<qint64> rows = countRows(db, table);
        if (!rows)
            return rows.status();
        // The table's name is stored unquoted, as the messages and describe show it.
        counts.append({schema::name(table.name), rows.value()});
    }
    return counts;
}

qint64 total(const QList<TableRows> &rows)
{
    qint64 sum = 0;
    for (const TableRows &r : rows)
        sum += r.rows;
    return sum;
}

// Progress in rows over every table; the figures fit the strip's int however large the tables.
class RowProgress {
public:
    // The total is clamped to 1 so that the division never divides by zero when every table is
    // empty.
    RowProgress(const WriteControl &control, qint64 total) : m_control(control), m_total(qMax<qint64>(total, 1)) {}
    void advance()
    {
        ++m_done;
        // Reports in thousandths, at each 1000th row and at the last one. For example, with
        // 2,500,000 rows, row 1,250,000 reports 500 of 1000, and the last row reports 1000.
        if (m_done % 1000 == 0 || m_done == m_total)
            m_control.report(int(m_done * 1000 / m_total), 1000);
    }

private:
    // Held by reference, so a RowProgress must not outlive the WriteControl it was given.
    const WriteControl &m_control;
    qint64 m_total;
    qint64 m_done = 0;
};

// Copies every row of one table; the caller holds the transactions on both sides.
Status copyTable(QSqlDatabase from, QSqlDatabase to, const TableDef &table, RowProgress &progress,
                 const WriteControl &control)
{
    const QStringList columns = columnNames(table);
    QSqlQuery read(from);
    // Forward-only, so the driver need not keep the rows already read in memory.
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), schema::quoted(table.name))))
        return Status::failure(database::errorText(read));
    QSqlQuery insert(to);
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(schema::quoted(table.name), columns.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")))))
        return Status::failure(database::errorText(insert));
    // The SELECT and the INSERT name the columns in this same order, so position i in the row is
    // definitions[i].
    const auto definitions = table.columns;
    while (read.next()) {
        for (int i = 0; i < int(definitions.size()); ++i)
            insert.bindValue(i, forColumn(definitions[i], read.value(i)));
        if (!insert.exec())
            return Status::failure(QStringLiteral("%1: %2").arg(schema::name(table.name), database::errorText(insert)));
        progress.advance();
        // Cancellation is checked after every row; the rows inserted so far stay in the caller's
        // open transaction.
        if (control.stopped())
            return BackgroundWrite::cancelledStatus();
    }
    // next() also returns false on a read error, so the error is checked here to tell a failure
    // from the end of the rows.
    if (read.lastError().isValid())
        return Status::failure(database::errorText(read));
    return {};
}

// The file is made by us before anything is written into it: never over an existing file, and
// readable by its owner alone, as the database it copies.
Status createNewFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return Status::failure(uiText({texts, "File Esistente"}).arg(QDir::toNativeSeparators(path)));
    if (!QDir().mkpath(info.absolutePath()))
        return Status::failure(uiText({texts, "Errore Cartella"}).arg(info.absolutePath()));
    QFile file(path);
    // NewOnly fails when another process creates the file between the check above and this open,
    // so the file is still never overwritten.
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        return Status::failure(uiText({texts, "File Esistente"}).arg(QDir::toNativeSeparators(path)));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

// SQLite's online backup copies the file page by page. The read transaction held on the source
// for all the steps keeps one state of the database for the whole copy: without it, a program
// writing between two steps would make SQLite start the copy over, and a busy shop could keep
// it from ever ending. Other programs keep reading meanwhile; their writes wait for the copy.
Status copySqliteFile(QSqlDatabase source, const QString &path, const WriteControl &control)
{
    sqlite3 *from = database::sqliteConnection(source);
    if (!from)
        return Status::failure(uiText({texts, "Errore Backup"}).arg(QStringLiteral("SQLite")));
    sqlite3 *to = nullptr;
    // The file is opened without SQLITE_OPEN_CREATE, because createNewFile has already made it;
    // SQLite treats the empty file as an empty database.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed here;
        // closing a null handle does nothing.
        const QString error = to ? database::sqliteErrorText(to) : QString();
        sqlite3_close(to);
        return Status::failure(uiText({texts, "Errore Backup"}).arg(error));
    }
    // Autocommit means the caller has no transaction open. Only then does this function begin one,
    // and only then does it commit it below.
    const bool ownTransaction = sqlite3_get_autocommit(from) != 0;
    if (ownTransaction
        && sqlite3_exec(from, "BEGIN DEFERRED; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString error = database::sqliteErrorText(from);
        // When BEGIN succeeded but the read failed, the transaction is open and is rolled back.
        if (sqlite3_get_autocommit(from) == 0)
            sqlite3_exec(from, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(to);
        return Status::failure(uiText({texts, "Errore Backup"}).arg(error));
    }
    Status outcome;
    sqlite3_backup *copy = sqlite3_backup_init(to, "main", from, "main");
    if (!copy) {
        outcome = Status::failure(uiText({texts, "Errore Backup"}).arg(database::sqliteErrorText(to)));
    } else {
        int rc = SQLITE_OK;
        do {
            // Each step copies up to 2048 pages, then reports the pages done so far out of the
            // current page count.
            rc = sqlite3_backup_step(copy, 2048);
            const int pages = sqlite3_backup_pagecount(copy);
            control.report(pages - sqlite3_backup_remaining(copy), pages);
            if (control.stopped())
                break;
            // While another connection holds a lock, the step waits 20 ms and then retries; any
            // other code ends the loop.
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        // A cancel that comes after the last step has already finished the copy is ignored, and
        // the file counts as written.
        const bool stopped = rc != SQLITE_DONE && control.stopped();
        if (sqlite3_backup_finish(copy) != SQLITE_OK || (rc != SQLITE_DONE && !stopped))
            outcome = Status::failure(uiText({texts, "Errore Backup"}).arg(database::sqliteErrorText(to)));
        else if (stopped)
            outcome = BackgroundWrite::cancelledStatus();
    }
    if (ownTransaction)
        sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr);
    // A failure to close is reported only when nothing failed before, so the first error is the
    // one kept.
    if (sqlite3_close(to) != SQLITE_OK && outcome)
        outcome = Status::failure(uiText({texts, "Errore Backup"}).arg(QDir::toNativeSeparators(path)));
    return outcome;
}

// A server's tables are read in one REPEATABLE READ transaction: every table as it was at the
// same moment, while other users go on writing.
Result<QList<TableRows>> copyServer(QSqlDatabase source, QSqlDatabase to, const WriteControl &control)
{
    QSqlQuery begin(source);
    if (!begin.exec(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
        return Result<QList<TableRows>>::failure(database::errorText(begin));
    // The snapshot is only read, so rolling it back just ends it; this is done on every path after
    // the begin.
    const auto finish = [&source] { QSqlQuery(source).exec(QStringLiteral("ROLLBACK")); };
    // The rows are counted inside the snapshot, so the counts match exactly the rows that are
    // copied.
    const Result<QList<TableRows>> counts = countAll(source);
    if (!counts) {
        finish();
        return counts;
    }
    Status outcome;
    {
        // This scope ends the target's Transaction object before the source's snapshot is rolled
        // back.
        Transaction transaction(to);
        if (!transaction.isActive()) {
            outcome = Status::failure(transaction.error());
        } else {
            // The new file was given the firm's empty row; the snapshot brings its own.
            QSqlQuery clear(to);
            if (!clear.exec(QStringLiteral("DELETE FROM %1").arg(schema::quoted("tblAnagraficaDitta"))))
                outcome = Status::failure(database::errorText(clear));
            RowProgress progress(control, total(counts.value()));
            // The loop stops at the first failure, and the commit happens only when every table
            // was copied.
            for (const TableDef &table : schema::tables()) {
                if (!outcome)
                    break;
                outcome = copyTable(source, to, table, progress, control);
            }
            if (outcome)
                outcome = transaction.commit();
        }
    }
    finish();
    if (!outcome)
        return outcome;
    return counts;
}

// A file that passed every check, open for reading; a file of an older version is read from
// an upgraded copy, the file itself is left as it was.
class CheckedFile {
public:
    Status open(const QString &path);
    QSqlDatabase db() const { return m_upgraded ? m_upgraded->db() : m_file.db(); }
    int version() const { return m_version; }

private:
    // Members are destroyed in reverse order: the connection to the upgraded copy closes first,
    // then the temporary directory that holds the copy is removed.
    FileConnection m_file;
    QTemporaryDir m_temporary;
    std::unique_ptr<FileConnection> m_upgraded;
    int m_version = 0;
};

Status CheckedFile::open(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.isFile())
        return Status::failure(uiText({texts, "File Mancante"}).arg(shown));
    if (!m_file.openReadOnly(path))
        return Status::failure(uiText({texts, "File Danneggiato"}).arg(shown, m_file.db().lastError().text()));
    {
        QSqlQuery check(m_file.db());
        // integrity_check returns a single row, "ok", for a sound file; otherwise it returns one
        // row per problem, of which at most three are shown.
        if (!check.exec(QStringLiteral("PRAGMA integrity_check")))
            return Status::failure(uiText({texts, "File Danneggiato"}).arg(shown, database::errorText(check)));
        QStringList problems;
        while (check.next())
            problems.append(check.value(0).toString());
        if (problems != QStringList{QStringLiteral("ok")})
            return Status::failure(uiText({texts, "File Danneggiato"}).arg(shown, problems.mid(0, 3).join(QStringLiteral("; "))));
    }
    QSqlDatabase file = m_file.db();
    if (!file.tables().contains(schema::name(schema::versionTable)))
        return Status::failure(uiText({texts, "File Estraneo"}).arg(shown));
    // A version below 1 means the file is not one of the program's databases; a version above the
    // current one comes from a newer program.
    m_version = schema::storedVersion(file);
    if (m_version < 1)
        return Status::failure(uiText({texts, "File Estraneo"}).arg(shown));
    if (m_version > schema::currentVersion)
        return Status::failure(uiText({texts, "Versione Sconosciuta"}).arg(shown).arg(m_version));

    if (m_version < schema::currentVersion) {
        // The program's own upgrade brings the copy to this version, as it would the database.
        if (!m_temporary.isValid())
            return Status::failure(uiText({texts, "Errore Backup"}).arg(m_temporary.errorString()));
        const QString copy = m_temporary.filePath(QStringLiteral("aggiornamento.db"));
        if (!QFile::copy(path, copy))
            return Status::failure(uiText({texts, "Errore Backup"}).arg(shown));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        m_upgraded = std::make_unique<FileConnection>();
        ConnectionDescription description;
        description.filePath = copy;
        // database::open on the copy runs the upgrade and brings it to the current version; the
        // file offered for the restore is only ever opened read-only.
        const Result<QSqlDatabase> upgraded = database::open(description, m_upgraded->name());
        if (!upgraded)
            return Status::failure(uiText({texts, "File Danneggiato"}).arg(shown, upgraded.error()));
    }

    const QSqlDatabase db = this->db();
    const QStringList present = db.tables();
    // Every table and column of the schema must be present; extra tables or columns in the file
    // are ignored.
    for (const TableDef &table : schema::tables()) {
        if (!present.contains(schema::name(table.name)))
            return Status::failure(uiText({texts, "Tabella Mancante"}).arg(shown, schema::name(table.name)));
        const QSqlRecord record = db.record(schema::name(table.name));
        for (const ColumnDef &column : table.columns) {
            if (!record.contains(schema::name(column.name)))
                return Status::failure(
                    uiText({texts, "Colonna Mancante"}).arg(shown, schema::name(table.name), schema::name(column.name)));
        }
    }
    return {};
}

QString stamp()
{
    // Local time in a fixed-width form, so the names it goes into sort as text in the order they
    // were made.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

const QRegularExpression &dailyName()
{
    // Matches only the names writeDaily creates, so the safety copies made before a restore are
    // never pruned.
    static const QRegularExpression pattern(QStringLiteral("^Brenzola-\\d{4}-\\d{2}-\\d{2}\\.db$"));
    return pattern;
}

} // namespace

Result<QList<TableRows>> write(QSqlDatabase source, const QString &path, const WriteControl &control)
{
    // The new file is created first, so a backup never writes over a file that already exists.
    if (Status s = createNewFile(path); !s)
        return s;
    // On any later failure the half-written file is removed.
    const auto discard = [&path](const Status &why) {
        QFile::remove(path);
        return Result<QList<TableRows>>(why);
    };
    if (!isPostgres(source)) {
        if (Status s = copySqliteFile(source, path, control); !s)
            return discard(s);
        FileConnection copy;
        Result<QList<TableRows>> counts = Result<QList<TableRows>>::failure(QString());
        // The finished copy is counted through its own read-only connection, so the counts come
        // from what actually landed in the file.
        if (copy.openReadOnly(path))
            counts = countAll(copy.db());
        else
            counts = Result<QList<TableRows>>::failure(copy.db().lastError().text());
        if (!counts)
            return discard(Status::failure(uiText({texts, "Errore Backup"}).arg(counts.error())));
        return counts;
    }

    Result<QList<TableRows>> counts = Result<QList<TableRows>>::failure(QString());
    {
        // This block closes the connection to the new file before discard may remove the file.
        FileConnection copy;
        ConnectionDescription description;
        description.filePath = path;
        // Opening the new file through database::open creates the program's schema in it,
        // including the firm's empty row.
        const Result<QSqlDatabase> created = database::open(description, copy.name());
        counts = created ? copyServer(source, created.value(), control) : Result<QList<TableRows>>(created.status());
    }
    if (!counts)
        return discard(BackgroundWrite::wasCancelled(counts.status()) ? counts.status()
                                                                         : Status::failure(uiText({texts, "Errore Backup"}).arg(counts.error())));
    return counts;
}

Result<FileSummary> inspect(const QString &path)
{
    CheckedFile file;
    if (Status s = file.open(path); !s)
        return s;
    const Result<QList<TableRows>> counts = countAll(file.db());
    if (!counts)
        return counts.status();
    // The date shown is that of the original file, not that of an upgraded copy.
    return FileSummary{file.version(), QFileInfo(path).lastModified(), counts.value()};
}

Result<Restored> restore(QSqlDatabase target, const QString &path, const QString &safetyFolder,
                         const WriteControl &control)
{
    CheckedFile file;
    if (Status s = file.open(path); !s)
        return s;
    const Result<QList<TableRows>> counts = countAll(file.db());
    if (!counts)
        return counts.status();

    const bool postgres = isPostgres(target);
    // For a file, the name is taken without its extension: "negozio.db" gives "negozio".
    const QString base = postgres ? target.databaseName() : QFileInfo(target.databaseName()).completeBaseName();
    const QString previous = QDir(safetyFolder).filePath(QStringLiteral("%1-prima-del-ripristino-%2.db").arg(base, stamp()));
    // The target's current content is saved first, without progress; if that copy fails, nothing
    // is changed.
    if (const auto saved = write(target, previous, WriteControl()); !saved)
        return Status::failure(uiText({texts, "Copia Non Riuscita"}).arg(saved.error()));

    // Every table is cleared and refilled inside this one transaction.
    Transaction transaction(target);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (postgres) {
        // Nobody writes into a table while its content is replaced; reading goes on.
        QStringList names;
        for (const TableDef &table : schema::tables())
            names.append(schema::quoted(table.name));
        QSqlQuery lock(target);
        // EXCLUSIVE mode blocks other sessions' writes to these tables but still lets them read.
        if (!lock.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(names.join(QStringLiteral(", ")))))
            return Status::failure(database::errorText(lock));
    }
    RowProgress progress(control, total(counts.value()));
    for (const TableDef &table : schema::tables()) {
        QSqlQuery clear(target);
        if (!clear.exec(QStringLiteral("DELETE FROM %1").arg(schema::quoted(table.name))))
            return Status::failure(database::errorText(clear));
        if (Status s = copyTable(file.db(), target, table, progress, control); !s)
            return s;
    }
    if (postgres) {
        // Rows came with their identifiers: the engine's counters must go on past them, or the
        // next new row would take an identifier already in use.
        for (const TableDef &table : schema::tables()) {
            for (const ColumnDef &column : table.columns) {
                if (column.type != T::Counter)
                    continue;
                QSqlQuery counter(target);
                // setval with false makes the next value MAX + 1 itself. For example, a highest
                // identifier of 41 gives 42 next, and an empty table gives 1.
                const QString sql = QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                                   "COALESCE(MAX(%3), 0) + 1, false) FROM %4")
                                        .arg(schema::quoted(table.name), schema::name(column.name),
                                             schema::quoted(column.name), schema::quoted(table.name));
                if (!counter.exec(sql))
                    return Status::failure(database::errorText(counter));
            }
        }
    }
    // This is the last look at the cancel flag; once the commit is done, the restore counts as
    // finished.
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    if (Status s = transaction.commit(); !s)
        return s;
    // The safety copy's path is returned with the counts, so that the caller can say where the
    // previous data went.
    return Restored{previous, counts.value()};
}

QString automaticFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brenzola/DATA/Backup");
}

QString safetyFolder(const QSqlDatabase &db)
{
    // A server database has no folder of its own, so its safety copies go to the automatic backup
    // folder; a SQLite database's go next to its file.
    if (isPostgres(db))
        return automaticFolder();
    return QFileInfo(db.databaseName()).absolutePath();
}

Result<QString> writeDaily(QSqlDatabase db, const QString &folder, int keep, const QDate &today)
{
    // A keep of zero or less turns the daily copy off. Both this and an existing copy of the day
    // give an empty path, meaning nothing was written.
    if (keep <= 0)
        return QString();
    const QString path = QDir(folder).filePath(QStringLiteral("Brenzola-%1.db").arg(today.toString(Qt::ISODate)));
    // The date is in the name, so at most one copy is made per day.
    if (QFileInfo::exists(path))
        return QString();
    if (const auto written = write(db, path, WriteControl()); !written)
        return written.status();
    // The dates in the names sort as the days do: the oldest are last, newest first.
    QStringList daily;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::Reversed)) {
        if (dailyName().match(name).hasMatch())
            daily.append(name);
    }
    // Names are sorted newest first, so every name after the first `keep` is removed. For example,
    // keep 7 with 10 daily files removes the 3 oldest.
    for (qsizetype i = keep; i < daily.size(); ++i)
        QFile::remove(QDir(folder).filePath(daily.at(i)));
    return path;
}

QString describe(const QList<TableRows> &rows)
{
    QStringList lines;
    for (const TableRows &r : rows)
        lines.append(uiText({texts, "Righe"}).arg(r.table).arg(r.rows));
    return lines.join(u'\n');
}

} // namespace brenzola::backup
