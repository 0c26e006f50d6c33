#include "core/ConnectionDescription.h"

#include "core/LanguageStrings.h"

#include <QUrl>

namespace brenzola {

Result<ConnectionDescription> ConnectionDescription::fromSetting(const QString &databaseSetting,
                                                                 const QString &password)
{
    ConnectionDescription description;
    description.password = password;
    const QString setting = databaseSetting.trimmed();
    if (setting.isEmpty())
        return Result<ConnectionDescription>::failure(uiText({"MESSAGGI DEL DATABASE", "Nessun Database"}));

    if (!setting.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        && !setting.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        description.engine = Engine::SQLite;
        // Backslashes become forward slashes, so "C:\Data\shop.db" is kept as "C:/Data/shop.db".
        description.filePath = QString(setting).replace(u'\\', u'/');
        return description;
    }

    const QUrl url(setting, QUrl::StrictMode);
    // The URL path "/shop" gives "shop"; a path such as "/a/b" keeps a slash and is refused below.
    const QString databaseName = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || databaseName.isEmpty() || databaseName.contains(u'/')) {
        return Result<ConnectionDescription>::failure(
            uiText({"MESSAGGI DEL DATABASE", "Indirizzo Non Valido"})
                .arg(setting));
    }
    description.engine = Engine::PostgreSQL;
    description.host = url.host();
    // With no port in the address, 5432 is used.
    description.port = url.port(5432);
    description.userName = url.userName();
    description.databaseName = databaseName;
    // A password written into the address would sit in the settings file in clear; the
    // password setting is the one place for it.
    if (!url.password().isEmpty()) {
        return Result<ConnectionDescription>::failure(
            uiText({"MESSAGGI DEL DATABASE", "Password Nell Indirizzo"}));
    }
    return description;
}

QString ConnectionDescription::displayName() const
{
    if (engine == Engine::SQLite)
        return filePath;
    QString name = QStringLiteral("postgresql://");
    if (!userName.isEmpty())
        name += userName + u'@';
    return name + host + u':' + QString::number(port) + u'/' + databaseName;
}

QString ConnectionDescription::driverName() const
{
    return engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

} // namespace brenzola
