#pragma once

#include "core/Settings.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brenzola::cli {

// What the command line asks for; no argument at all starts the windows.
struct Request {
    enum class Kind { Gui, Version, CreateAdmin, Report, Catalogue, Publish, SendMail, Import, Export, ChangeCosts, Reprice, Backup, Restore, PriceChanges, Help, Error };
    Kind kind = Kind::Gui;
    QString userName;
    QString displayName;
    QString reportName;
    QString formula;
    QString pdfPath;
    bool progress = false;   // --report: a line on standard error every hundred pages
    // --catalogue: the wizard's fields.
    qint64 listId = 0;
    QString catalogueFolder;
    QString header;
    QString upperText;
    QString footer;
    QString backgroundPicture;
    QString backgroundColor = QStringLiteral("#FFFFFF");
    QString textColor = QStringLiteral("#000000");
    bool withLogo = false;
    bool withListHeader = false;
    QString theme = QStringLiteral("classico");  // --theme: "classico" or "moderno"
    // --publish: the local folder and the account and remote folder as ftp://USER@HOST[:PORT]/PATH.
    QString publishFolder;
    QString ftpUrl;           // also ftps:// and sftp://
    QString caFile;           // --cacert: FTPS's authorities; otherwise the setting's, else the system's
    QString keyFile;          // --key: SFTP's private key
    QString knownHostsFile;   // --known-hosts: SFTP's known host keys
    bool changedOnly = false; // --changed-only
    // --send-mail: the stored message.
    qint64 mailId = 0;
    // --import, --export, --change-costs: the file, the level or list, and their options.
    QString importFile;
    std::optional<qint64> levelId;
    std::optional<qint64> exportListId;   // --export LIST, or --list LIST of --change-costs
    QString columnMap;                    // --map code=1,description=2,…
    bool headerRow = false;
    bool dryRun = false;
    QChar decimal;                        // --decimal , | .: the mark of numbers written as text
    bool levelColumn = false;
    QString percent;
    QString backupFile;                   // --backup FILE, --restore FILE
    QDate since;                          // --price-changes: from this day; null for the whole history
    QString error;
};

Request parse(const QStringList &arguments);
QString usage();
QString versionText();

// Reads one line (the password) from standard input, without echo when it is a terminal.
std::optional<QString> readPassword();

// Runs work on the database the settings name, over a connection of its own that is closed
// afterwards. Gives 1, with the reason on standard error, when the settings or the database
// cannot be used; otherwise what work gives.
int onDatabase(const QString &connectionName, const std::function<int(QSqlDatabase db, const Preferences &prefs)> &work);

// Creates the database if needed and stores an administrator; messages go to standard
// output and error. Returns the process exit code.
int createAdmin(const QString &userName, const QString &displayName);

} // namespace brenzola::cli
