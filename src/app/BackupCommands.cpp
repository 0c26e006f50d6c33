/*
 * Runs a backup or a restore from the command line on the database the preferences name, each
 * through onDatabase, which opens the connection, hands it to the lambda and closes it afterwards.
 * On failure the error goes to standard error and the exit code is 1. On success the file path is
 * printed with native separators, then the description of the rows of each table, and the exit
 * code is 0.
 */
#include "app/BackupCommands.h"

#include "core/BackgroundWrite.h"
#include "core/Backup.h"
#include "core/LanguageStrings.h"

#include <QDir>
#include <QTextStream>

namespace brenzola::cli {

int backupDatabase(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return onDatabase(QStringLiteral("brenzola-backup"), [&](QSqlDatabase db, const Preferences &) {
        const auto written = backup::write(db, request.backupFile, WriteControl());
        if (!written) {
            err << written.error() << '\n';
            return 1;
        }
        out << uiText({"BACKUP E RIPRISTINO", "Backup Scritto"}).arg(QDir::toNativeSeparators(request.backupFile)) << '\n'
            << backup::describe(written.value()) << '\n';
        return 0;
    });
}

int restoreDatabase(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return onDatabase(QStringLiteral("brenzola-restore"), [&](QSqlDatabase db, const Preferences &) {
        // restore is given the safety folder for the current state and returns that state's path
        // in previousState, which is printed as the last line.
        const auto restored = backup::restore(db, request.backupFile, backup::safetyFolder(db), WriteControl());
        if (!restored) {
            err << restored.error() << '\n';
            return 1;
        }
        out << uiText({"BACKUP E RIPRISTINO", "Ripristinato"}).arg(QDir::toNativeSeparators(request.backupFile)) << '\n'
            << backup::describe(restored->rows) << '\n'
            << uiText({"BACKUP E RIPRISTINO", "Stato Precedente"}).arg(QDir::toNativeSeparators(restored->previousState))
            << '\n';
        return 0;
    });
}

} // namespace brenzola::cli
