#pragma once

#include "core/ConnectionDescription.h"
#include "core/Result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace brenzola {

struct WriteControl;

namespace backup {

// How many rows a table held in a backup or after a restore, in the order of schema::tables().
struct TableRows {
    QString table;
    qint64 rows = 0;
};

// Writes a snapshot of every table into a new SQLite file, never over an existing one, while
// other users keep writing: an SQLite database is copied page by page inside one read
// transaction, a server's tables are read in one REPEATABLE READ transaction into a file made
// with the full schema of this version. The file is itself a database the program can open.
Result<QList<TableRows>> write(QSqlDatabase source, const QString &path, const WriteControl &control);

// What a file offered for a restore holds, once it has passed every check: SQLite's own
// integrity check, a schema version this program knows, every table with its columns.
struct FileSummary {
    int version = 0;
    QDateTime written;   // the file's last change
    QList<TableRows> rows;
};
Result<FileSummary> inspect(const QString &path);

struct Restored {
    QString previousState;   // the automatic backup of what the database held before
    QList<TableRows> rows;
};

// Replaces the content of every table of `target` with the file's, in one transaction, after
// checking the file (a refused file changes nothing) and writing the current state into
// `safetyFolder`. A file of an older schema version is upgraded on the way in. Either engine
// restores a file of either engine's backup: that is how a shop moves between the embedded
// file and a server.
Result<Restored> restore(QSqlDatabase target, const QString &path, const QString &safetyFolder,
                         const WriteControl &control);

// Where the automatic backups go: the per-user data folder + "/DATA/Backup".
QString automaticFolder();
// Where the copy of the current state goes before a restore: beside an SQLite database, the
// automatic folder for a server.
QString safetyFolder(const QSqlDatabase &db);

// The backup taken at exit, once a day: writes today's file into `folder` unless it is already
// there, then keeps only the `keep` newest. Gives the file written, or an empty path when
// today's was there already. `keep` 0 turns it off.
Result<QString> writeDaily(QSqlDatabase db, const QString &folder, int keep, const QDate &today);

// The lines the command line and the windows show for a set of counts.
QString describe(const QList<TableRows> &rows);

} // namespace backup
} // namespace brenzola
