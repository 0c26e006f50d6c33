#pragma once

#include "core/ConnectionDescription.h"

#include <QRect>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace brenzola {

// Every setting the program keeps, with its section, key and default, in one place.
enum class Setting {
    DatabasePath,      // "Path"/"Database"
    DatabasePassword,  // "Path"/"Database Password"
    LanguageFile,      // "Layout"/"Language File"
    SmtpServer,        // "Email"/"SMTP Server"
    EmailFrom,         // "Email"/"From"
    EmailAddress,      // "Email"/"Email"
    SmtpSecurity,      // "Email"/"SMTP Security": "none", "starttls" or "tls"
    SmtpUser,          // "Email"/"SMTP User"
    SmtpPassword,      // "Email"/"SMTP Password": the reason the store is kept at mode 0600
    MailAttachments,   // "Email"/"Allegati": "uuencode" or "MIME", how an attached file travels
    IconSet,           // "Aspetto"/"Set Icone"
    LastCatalogue,     // "Web"/"Ultimo Catalogo": the catalogue folder written last
    DailyBackups,      // "Backup"/"Copie Automatiche": how many backups taken at exit are kept; 0 none
    PublishingCaFile,  // "Web"/"Certificati CA": the authorities FTPS checks a server against; empty: the system's
};

namespace settings {

QString section(Setting setting);
QString key(Setting setting);
QString defaultValue(Setting setting);

// The per-user store of the program: application "Brenzola".
std::unique_ptr<QSettings> openStore();

// A missing key yields its default.
QString read(const QSettings &store, Setting setting);
// Writes the value through to the file at once, and keeps the file readable by its owner
// alone: it may hold the mail server's password.
void write(QSettings &store, Setting setting, const QString &value);

// "Cartelle"/kind: the folder in which a file of that kind ("Immagini", "Listini fornitore",
// …) was last chosen. A file dialog opens there, else in the user's documents folder (the
// home folder when there is none), never in the program's own folder.
QString startFolder(const QString &kind);
void rememberFolder(const QString &kind, const QString &chosenPath);

// Where each window was last left, and how wide each docked pane: section "Finestre", one
// key per window's (or pane's) object name. Nothing stored, or something unreadable, is
// no place at all.
std::optional<QRect> windowPlace(const QSettings &store, const QString &windowName);
void setWindowPlace(QSettings &store, const QString &windowName, const QRect &place);
std::optional<int> paneWidth(const QSettings &store, const QString &paneName);
void setPaneWidth(QSettings &store, const QString &paneName, int width);

// How many backups taken at exit are kept: 0 (none) for a value that is no number of days.
int dailyBackups(const QSettings &store);

// The default database: the per-user data folder (the program folder is not writable once
// installed) + "/DATA/LISTINI.db".
QString defaultDatabasePath();

} // namespace settings

// The three pictures of the price-list tree chosen by the icon set.
struct TreeImageKeys {
    QString list;
    QString level;
    QString item;
};

TreeImageKeys treeImageKeysFor(int iconSet);

// What the program reads once at start-up and keeps for the whole run; later changes to the
// store take effect at the next start.
struct Preferences {
    QString databasePath;
    QString databasePassword;
    Result<ConnectionDescription> connection = Result<ConnectionDescription>::failure(QString());
    QString languageFile;
    QString smtpServer;
    QString fromName;
    QString fromAddress;
    int iconSet = 0;
    TreeImageKeys imageKeys;
};

// Reads the store in the order the program has always read it; "Set Icone" that is not a
// number selects the default set.
Preferences readPreferences(const QSettings &store);

// The program's preferences for this run.
const Preferences &preferences();

// Fills preferences() from the store and loads the language file from the program folder.
void LoadPreferences(const QSettings &store, const QString &programFolder);

} // namespace brenzola
