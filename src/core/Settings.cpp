/*
 * Maps each Setting to its section, key and default through one fixed table, and reads and writes
 * those values in the program's per-user QSettings store under "section/key" keys. A key that is
 * absent falls back to its default, and the database path is the only default computed at run
 * time, from the user's data folder. Every write through write() or the window and pane setters is
 * synced at once and then restricted to the owner. Window rectangles and pane widths share the
 * "Finestre/" group, and last-used folders live under "Cartelle/". At start-up LoadPreferences
 * fills one function-local snapshot, which preferences() then returns for the rest of the run.
 */
#include "core/Settings.h"

#include "core/LanguageStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace brenzola {

namespace {

// One row per Setting; a null defaultValue is the case defaultValue() resolves at run time instead
// of from the table.
struct SettingDef {
    Setting setting;
    const char *section;
    const char *key;
    const char *defaultValue; // nullptr: computed at run time
};

// Every Setting enumerator needs a row here, or defOf reaches Q_UNREACHABLE; rows are found by
// value, so their order does not matter.
constexpr SettingDef settingTable[] = {
    {Setting::DatabasePath, "Path", "Database", nullptr},
    // Moved out of the code into the store; the same value is the PostgreSQL login password.
    {Setting::DatabasePassword, "Path", "Database Password", "QX4812"},
    {Setting::LanguageFile, "Layout", "Language File", "ITALIANO.LNG"},
    {Setting::SmtpServer, "Email", "SMTP Server", ""},
    {Setting::EmailFrom, "Email", "From", ""},
    {Setting::EmailAddress, "Email", "Email", ""},
    {Setting::SmtpSecurity, "Email", "SMTP Security", "none"},
    {Setting::SmtpUser, "Email", "SMTP User", ""},
    {Setting::SmtpPassword, "Email", "SMTP Password", ""},
    // uuencode as mail has always gone out of this program; MIME for today's mail programs.
    {Setting::MailAttachments, "Email", "Allegati", "uuencode"},
    {Setting::IconSet, "Aspetto", "Set Icone", "0"},
    {Setting::LastCatalogue, "Web", "Ultimo Catalogo", ""},
    // A week of days, one backup a day.
    {Setting::DailyBackups, "Backup", "Copie Automatiche", "7"},
    {Setting::PublishingCaFile, "Web", "Certificati CA", ""},
};

const SettingDef &defOf(Setting setting)
{
    // A linear search is enough for the table's fourteen rows.
    for (const SettingDef &def : settingTable) {
        if (def.setting == setting)
            return def;
    }
    Q_UNREACHABLE();
}

QString storeKey(Setting setting)
{
    // For example, Setting::SmtpServer gives "Email/SMTP Server"; QSettings treats the slash as a
    // group separator, so each section becomes a group.
    return settings::section(setting) + u'/' + settings::key(setting);
}

Preferences &mutablePreferences()
{
    // This object is constructed on first use and shared by preferences() and LoadPreferences; it
    // holds member defaults until LoadPreferences runs.
    static Preferences prefs;
    return prefs;
}

} // namespace

namespace settings {

QString section(Setting setting) { return QString::fromLatin1(defOf(setting).section); }
QString key(Setting setting) { return QString::fromLatin1(defOf(setting).key); }

QString defaultValue(Setting setting)
{
    const SettingDef &def = defOf(setting);
    if (def.defaultValue)
        return QString::fromUtf8(def.defaultValue);
    // DatabasePath is the only row with a null default, so this branch yields its computed path.
    return defaultDatabasePath();
}

std::unique_ptr<QSettings> openStore()
{
    // With NativeFormat and UserScope, Qt uses the registry on Windows, a property list on macOS
    // and an INI file elsewhere; the caller owns the returned store.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Brenzola"), QStringLiteral("Brenzola"));
}

QString read(const QSettings &store, Setting setting)
{
    const QVariant value = store.value(storeKey(setting));
    // A stored empty string is still valid and is returned as empty; only a key that is absent
    // gives the default.
    return value.isValid() ? value.toString() : defaultValue(setting);
}

namespace {

void keep(QSettings &store)
{
    // Syncing first writes the file to disk before its permissions are changed.
    store.sync();
    QFile::setPermissions(store.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

void write(QSettings &store, Setting setting, const QString &value)
{
    store.setValue(storeKey(setting), value);
    keep(store);
}

namespace {

QString placeKey(const QString &name)
{
    // Windows and panes share this group, so a window and a pane with the same name would share
    // one key.
    return QStringLiteral("Finestre/") + name;
}

} // namespace

std::optional<QRect> windowPlace(const QSettings &store, const QString &windowName)
{
    // A missing or non-rectangle value converts to a null QRect, and isValid also rejects a zero
    // or negative width or height.
    const QRect place = store.value(placeKey(windowName)).toRect();
    if (!place.isValid())
        return std::nullopt;
    return place;
}

void setWindowPlace(QSettings &store, const QString &windowName, const QRect &place)
{
    store.setValue(placeKey(windowName), place);
    keep(store);
}

std::optional<int> paneWidth(const QSettings &store, const QString &paneName)
{
    bool isNumber = false;
    // For example, a stored "abc" sets isNumber false, and "0" or "-5" fail the width test; each
    // of these gives nullopt.
    const int width = store.value(placeKey(paneName)).toInt(&isNumber);
    if (!isNumber || width <= 0)
        return std::nullopt;
    return width;
}

void setPaneWidth(QSettings &store, const QString &paneName, int width)
{
    store.setValue(placeKey(paneName), width);
    keep(store);
}

namespace {

QString folderKey(const QString &kind)
{
    // An empty kind is stored under "Cartelle/File".
    return QStringLiteral("Cartelle/") + (kind.isEmpty() ? QStringLiteral("File") : kind);
}

} // namespace

QString startFolder(const QString &kind)
{
    // A fresh store is opened on each call, and a remembered folder that no longer exists falls
    // through to the documents folder.
    const QString last = openStore()->value(folderKey(kind)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void rememberFolder(const QString &kind, const QString &chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo chosen(chosenPath);
    // A chosen file keeps its containing folder, so "/home/u/img/a.png" stores "/home/u/img"; a
    // chosen folder is stored as itself.
    const QString folder = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    const auto store = openStore();
    store->setValue(folderKey(kind), folder);
    store->sync();
}

int dailyBackups(const QSettings &store)
{
    bool ok = false;
    // For example, " 7 " gives 7, while "abc" or "-2" give 0, which means no backups are kept.
    const int kept = read(store, Setting::DailyBackups).trimmed().toInt(&ok);
    return ok && kept > 0 ? kept : 0;
}

QString defaultDatabasePath()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                               + QStringLiteral("/Brenzola");
    return dataFolder + QStringLiteral("/DATA/LISTINI.db");
}

} // namespace settings

TreeImageKeys treeImageKeysFor(int iconSet)
{
    if (iconSet == 0)
        return {QStringLiteral("Listino"), QStringLiteral("Livello"), QStringLiteral("Prodotto")};
    return {QStringLiteral("Cartella Aperta"), QStringLiteral("Cartella Chiusa"), QStringLiteral("Elemento")};
}

Preferences readPreferences(const QSettings &store)
{
    Preferences prefs;
    prefs.databasePath = settings::read(store, Setting::DatabasePath);
    prefs.databasePassword = settings::read(store, Setting::DatabasePassword);
    // The connection is derived from the path and the password together, so both must be read
    // before this line.
    prefs.connection = ConnectionDescription::fromSetting(prefs.databasePath, prefs.databasePassword);
    prefs.languageFile = settings::read(store, Setting::LanguageFile);
    prefs.smtpServer = settings::read(store, Setting::SmtpServer);
    prefs.fromName = settings::read(store, Setting::EmailFrom);
    prefs.fromAddress = settings::read(store, Setting::EmailAddress);
    bool isNumber = false;
    const int iconSet = settings::read(store, Setting::IconSet).trimmed().toInt(&isNumber);
    // A value that is not a number becomes 0; any number other than 0 selects the second set in
    // treeImageKeysFor.
    prefs.iconSet = isNumber ? iconSet : 0;
    prefs.imageKeys = treeImageKeysFor(prefs.iconSet);
    return prefs;
}

const Preferences &preferences()
{
    return mutablePreferences();
}

void LoadPreferences(const QSettings &store, const QString &programFolder)
{
    Preferences &prefs = mutablePreferences();
    // The whole snapshot is assigned in place, so references already taken from preferences()
    // still point at the same object.
    prefs = readPreferences(store);
    // The language file is loaded only after the new snapshot has named it.
    LoadLanguage(programFolder, prefs.languageFile);
}

} // namespace brenzola
