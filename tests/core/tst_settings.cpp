#include "core/ConnectionDescription.h"
#include "core/LanguageStrings.h"
#include "core/Settings.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    std::unique_ptr<QSettings> freshStore(const QString &name)
    {
        return std::make_unique<QSettings>(m_dir.path() + u'/' + name + QStringLiteral(".ini"), QSettings::IniFormat);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void anEmptyStoreGivesTheDefaults()
    {
        const auto store = freshStore(QStringLiteral("empty"));
        const Preferences prefs = readPreferences(*store);
        QVERIFY(prefs.databasePath.endsWith(QLatin1String("/Brenzola/DATA/LISTINI.db")));
        QCOMPARE(prefs.databasePath, settings::defaultDatabasePath());
        QCOMPARE(prefs.databasePassword, QStringLiteral("QX4812"));
        QCOMPARE(prefs.languageFile, QStringLiteral("ITALIANO.LNG"));
        QCOMPARE(prefs.smtpServer, QString());
        QCOMPARE(prefs.fromName, QString());
        QCOMPARE(prefs.fromAddress, QString());
        QCOMPARE(prefs.iconSet, 0);
        QCOMPARE(settings::read(*store, Setting::SmtpSecurity), QStringLiteral("none"));
        QCOMPARE(settings::read(*store, Setting::SmtpUser), QString());
        QCOMPARE(settings::read(*store, Setting::MailAttachments), QStringLiteral("uuencode"));
        QCOMPARE(prefs.imageKeys.list, QStringLiteral("Listino"));
        QVERIFY(prefs.connection);
        QVERIFY(!prefs.connection->isPostgreSql());
        QCOMPARE(prefs.connection->filePath, prefs.databasePath);
    }

    void everyKeyLivesInItsSection()
    {
        const auto store = freshStore(QStringLiteral("keys"));
        const QList<std::pair<Setting, QString>> values = {
            {Setting::DatabasePath, QStringLiteral("/srv/listini/LISTINI.db")},
            {Setting::DatabasePassword, QStringLiteral("segreta")},
            {Setting::LanguageFile, QStringLiteral("ENGLISH.LNG")},
            {Setting::SmtpServer, QStringLiteral("mail.example.it")},
            {Setting::EmailFrom, QStringLiteral("Mario Rossi")},
            {Setting::EmailAddress, QStringLiteral("mario@example.it")},
            {Setting::IconSet, QStringLiteral("1")},
            {Setting::SmtpSecurity, QStringLiteral("starttls")},
            {Setting::SmtpUser, QStringLiteral("mario")},
            {Setting::SmtpPassword, QStringLiteral("cannella")},
            {Setting::MailAttachments, QStringLiteral("MIME")},
        };
        for (const auto &[setting, value] : values)
            settings::write(*store, setting, value);
        store->sync();
        // Read back through the raw store: the section and key names are part of the format.
        QSettings raw(store->fileName(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Path/Database")).toString(), QStringLiteral("/srv/listini/LISTINI.db"));
        QCOMPARE(raw.value(QStringLiteral("Path/Database Password")).toString(), QStringLiteral("segreta"));
        QCOMPARE(raw.value(QStringLiteral("Layout/Language File")).toString(), QStringLiteral("ENGLISH.LNG"));
        QCOMPARE(raw.value(QStringLiteral("Email/SMTP Server")).toString(), QStringLiteral("mail.example.it"));
        QCOMPARE(raw.value(QStringLiteral("Email/From")).toString(), QStringLiteral("Mario Rossi"));
        QCOMPARE(raw.value(QStringLiteral("Email/Email")).toString(), QStringLiteral("mario@example.it"));
        QCOMPARE(raw.value(QStringLiteral("Aspetto/Set Icone")).toString(), QStringLiteral("1"));
        QCOMPARE(raw.value(QStringLiteral("Email/SMTP Security")).toString(), QStringLiteral("starttls"));
        QCOMPARE(raw.value(QStringLiteral("Email/SMTP User")).toString(), QStringLiteral("mario"));
        QCOMPARE(raw.value(QStringLiteral("Email/SMTP Password")).toString(), QStringLiteral("cannella"));
        QCOMPARE(raw.value(QStringLiteral("Email/Allegati")).toString(), QStringLiteral("MIME"));
        // The store holds a password: nobody but its owner may read it.
        QCOMPARE(QFile::permissions(store->fileName()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        const Preferences prefs = readPreferences(*store);
        QCOMPARE(prefs.databasePath, QStringLiteral("/srv/listini/LISTINI.db"));
        QCOMPARE(prefs.connection->password, QStringLiteral("segreta"));
        QCOMPARE(prefs.smtpServer, QStringLiteral("mail.example.it"));
        QCOMPARE(prefs.fromName, QStringLiteral("Mario Rossi"));
        QCOMPARE(prefs.fromAddress, QStringLiteral("mario@example.it"));
    }

    void theIconSetChoosesTheTreePictures_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("iconSet");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("item");
        QTest::newRow("0 default") << "0" << 0 << "Listino" << "Livello" << "Prodotto";
        QTest::newRow("1 windows") << "1" << 1 << "Cartella Aperta" << "Cartella Chiusa" << "Elemento";
        QTest::newRow("7 any other") << "7" << 7 << "Cartella Aperta" << "Cartella Chiusa" << "Elemento";
        QTest::newRow("-1") << "-1" << -1 << "Cartella Aperta" << "Cartella Chiusa" << "Elemento";
        QTest::newRow("not a number") << "Windows" << 0 << "Listino" << "Livello" << "Prodotto";
        QTest::newRow("empty") << "" << 0 << "Listino" << "Livello" << "Prodotto";
    }

    void theIconSetChoosesTheTreePictures()
    {
        QFETCH(QString, value);
        QFETCH(int, iconSet);
        const auto store = freshStore(QStringLiteral("icons"));
        settings::write(*store, Setting::IconSet, value);
        const Preferences prefs = readPreferences(*store);
        QCOMPARE(prefs.iconSet, iconSet);
        QTEST(prefs.imageKeys.list, "list");
        QTEST(prefs.imageKeys.level, "level");
        QTEST(prefs.imageKeys.item, "item");
    }

    void theDatabaseSettingChoosesTheEngine_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("display");
        QTest::newRow("file") << "/home/mario/LISTINI.db" << true << false << "/home/mario/LISTINI.db";
        QTest::newRow("backslashes") << "C:\\Listini\\DATA\\LISTINI.db" << true << false << "C:/Listini/DATA/LISTINI.db";
        QTest::newRow("server") << "postgresql://negozio@db.local:5433/listini" << true << true
                                << "postgresql://negozio@db.local:5433/listini";
        QTest::newRow("default port") << "postgresql://negozio@db.local/listini" << true << true
                                      << "postgresql://negozio@db.local:5432/listini";
        QTest::newRow("short scheme") << "postgres://negozio@127.0.0.1:5432/listini" << true << true
                                      << "postgresql://negozio@127.0.0.1:5432/listini";
        QTest::newRow("no database") << "postgresql://negozio@db.local:5433/" << false << true << "";
        QTest::newRow("no host") << "postgresql:///listini" << false << true << "";
        QTest::newRow("password in address") << "postgresql://negozio:segreta@db.local/listini" << false << true << "";
        QTest::newRow("empty") << "" << false << false << "";
    }

    void theDatabaseSettingChoosesTheEngine()
    {
        QFETCH(QString, setting);
        QFETCH(bool, ok);
        QFETCH(bool, postgres);
        QFETCH(QString, display);
        const auto description = ConnectionDescription::fromSetting(setting, QStringLiteral("QX4812"));
        QCOMPARE(description.ok(), ok);
        if (!ok) {
            QVERIFY(!description.error().isEmpty());
            QVERIFY(!description.error().contains(QLatin1String("segreta")));
            return;
        }
        QCOMPARE(description->isPostgreSql(), postgres);
        QCOMPARE(description->displayName(), display);
        QCOMPARE(description->password, QStringLiteral("QX4812"));
    }

    void loadPreferencesLoadsTheLanguageFileOnce()
    {
        const auto store = freshStore(QStringLiteral("language"));
        settings::write(*store, Setting::LanguageFile, QStringLiteral("ENGLISH.LNG"));
        LoadPreferences(*store, QStringLiteral(BRENZOLA_SHARE_DIR));
        QCOMPARE(preferences().languageFile, QStringLiteral("ENGLISH.LNG"));
        QCOMPARE(uiText({"PULSANTI", "Annulla"}), QStringLiteral("Cancel"));
        // Later changes to the store wait for the next start.
        settings::write(*store, Setting::LanguageFile, QStringLiteral("ITALIANO.LNG"));
        QCOMPARE(preferences().languageFile, QStringLiteral("ENGLISH.LNG"));
    }

    void theProgramStoreIsNamedBrenzola()
    {
        const auto store = settings::openStore();
        QCOMPARE(store->applicationName(), QStringLiteral("Brenzola"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
