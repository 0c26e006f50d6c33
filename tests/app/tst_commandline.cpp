#include "app/CommandLine.h"
#include "support/FtpTestServer.h"
#include "support/SmtpTestServer.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>

using namespace brenzola;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program, with its own settings and data folders, so that nothing of the user
// running the tests is read or changed.
class Sandbox {
public:
    Sandbox()
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path() + QStringLiteral("/data"));
        m_environment.insert(QStringLiteral("HOME"), m_dir.path());
    }

    QString databasePath() const { return m_dir.path() + QStringLiteral("/data/Brenzola/DATA/LISTINI.db"); }
    QString path() const { return m_dir.path(); }

    void setDatabase(const QString &value) { writeSettings("[Path]\nDatabase=" + value.toUtf8() + "\n"); }

    // Runs one statement on the sandbox's SQLite database, through a connection of its own.
    bool execute(const QString &statement) const
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sandbox"));
            db.setDatabaseName(databasePath());
            ok = db.open() && QSqlQuery(db).exec(statement);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sandbox"));
        return ok;
    }

    // The first value of a query on the sandbox's database, or -1.
    qint64 number(const QString &select) const
    {
        qint64 value = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sandbox"));
            db.setDatabaseName(databasePath());
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(select) && query.next())
                    value = query.value(0).toLongLong();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sandbox"));
        return value;
    }

    void writeSettings(const QByteArray &text)
    {
        QDir().mkpath(m_dir.path() + QStringLiteral("/config/Brenzola"));
        QFile conf(m_dir.path() + QStringLiteral("/config/Brenzola/Brenzola.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(text);
    }

    Run run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(BRENZOLA_BINARY), arguments);
        process.write(input);
        process.closeWriteChannel();
        Run result;
        if (!process.waitForFinished(60000))
            return result;
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

} // namespace

// A catalogue folder of two files, a page and a picture, each "riga" and a Windows line end.
static bool writeTwoPages(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const char *name : {"index.html", "back.jpg"}) {
        QFile file(folder + u'/' + QString::fromLatin1(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("riga\r\n") != 6)
            return false;
    }
    return true;
}

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void argumentsAreUnderstood_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        using K = cli::Request::Kind;
        QTest::newRow("nothing") << QStringList{"brenzola"} << int(K::Gui) << "" << "";
        QTest::newRow("version") << QStringList{"brenzola", "--version"} << int(K::Version) << "" << "";
        QTest::newRow("admin") << QStringList{"brenzola", "--create-admin", "mario", "--name", "Mario Rossi"}
                               << int(K::CreateAdmin) << "mario" << "Mario Rossi";
        QTest::newRow("admin without name") << QStringList{"brenzola", "--create-admin", "mario"} << int(K::CreateAdmin)
                                            << "mario" << "mario";
        QTest::newRow("admin without user") << QStringList{"brenzola", "--create-admin"} << int(K::Error) << "" << "";
        QTest::newRow("unknown") << QStringList{"brenzola", "--frobnicate"} << int(K::Error) << "" << "";
    }

    void argumentsAreUnderstood()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, kind);
        const cli::Request request = cli::parse(arguments);
        QCOMPARE(int(request.kind), kind);
        QTEST(request.userName, "user");
        QTEST(request.displayName, "name");
    }

    void optionsAreReadAsWritten_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("percent");
        using K = cli::Request::Kind;
        QTest::newRow("short version") << QStringList{"brenzola", "-v"} << int(K::Version) << "";
        QTest::newRow("help") << QStringList{"brenzola", "--help"} << int(K::Help) << "";
        QTest::newRow("the last mode named runs") << QStringList{"brenzola", "--version", "--reprice", "--list", "2"}
                                                  << int(K::Reprice) << "";
        // A value may start with a dash: a cut in costs.
        QTest::newRow("negative percentage") << QStringList{"brenzola", "--change-costs", "-4,5", "--list", "1"}
                                             << int(K::ChangeCosts) << "-4,5";
        QTest::newRow("value after an equals sign") << QStringList{"brenzola", "--change-costs=+3", "--level=7"}
                                                    << int(K::ChangeCosts) << "+3";
        QTest::newRow("the last value given is kept")
            << QStringList{"brenzola", "--change-costs", "1", "--change-costs", "2", "--list", "1"} << int(K::ChangeCosts) << "2";
        // Qt's own options for the windows are left to Qt.
        QTest::newRow("Qt's options") << QStringList{"brenzola", "-platform", "offscreen", "-style", "fusion"} << int(K::Gui) << "";
        QTest::newRow("a word that is no option") << QStringList{"brenzola", "listino"} << int(K::Error) << "";
        QTest::newRow("a value missing at the end") << QStringList{"brenzola", "--list", "1", "--change-costs"} << int(K::Error) << "";
        QTest::newRow("a switch given a value") << QStringList{"brenzola", "--reprice=1", "--list", "1"} << int(K::Error) << "";
    }

    void optionsAreReadAsWritten()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, kind);
        const cli::Request request = cli::parse(arguments);
        QCOMPARE(int(request.kind), kind);
        QTEST(request.percent, "percent");
        QCOMPARE(request.error.isEmpty(), kind != int(cli::Request::Kind::Error));
    }

    // --help is made from the table of options, in the language of the settings, and so are the
    // refusals.
    void helpAndRefusalsSpeakTheChosenLanguage_data()
    {
        QTest::addColumn<QByteArray>("languageFile");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("Italian") << QByteArray("ITALIANO.LNG") << "Uso: brenzola" << "Opzione sconosciuta: --frobnicate";
        QTest::newRow("English") << QByteArray("ENGLISH.LNG") << "Usage: brenzola" << "Unknown option: --frobnicate";
    }

    void helpAndRefusalsSpeakTheChosenLanguage()
    {
        QFETCH(QByteArray, languageFile);
        QFETCH(QString, usage);
        QFETCH(QString, unknown);
        Sandbox sandbox;
        sandbox.writeSettings("[Layout]\nLanguage File=" + languageFile + "\n");

        const Run help = sandbox.run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.startsWith(usage), qPrintable(help.out));
        const QStringList options = {"--version", "--help", "--create-admin", "--name", "--report", "--where", "--pdf",
                                     "--progress", "--catalogue", "--to", "--header", "--upper", "--footer", "--background",
                                     "--background-color", "--text-color", "--with-logo", "--with-list-header", "--theme",
                                     "--publish", "--ftp", "--cacert", "--key", "--known-hosts", "--changed-only",
                                     "--send-mail", "--import", "--map", "--header-row", "--decimal", "--dry-run", "--export",
                                     "--level-column", "--change-costs", "--reprice", "--level", "--list", "--backup",
                                     "--restore", "--price-changes", "--since"};
        const QStringList lines = help.out.split(u'\n');
        for (const QString &option : options) {
            const bool listed = std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
                return line.startsWith(QStringLiteral("  ") + option + u' ') || line == QStringLiteral("  ") + option
                    || line.contains(QStringLiteral(", ") + option + u' ') || line.endsWith(QStringLiteral(", ") + option);
            });
            QVERIFY2(listed, qPrintable(option));
        }
        for (const QString &line : lines)
            QVERIFY2(line.size() <= 79, qPrintable(line));

        const Run refused = sandbox.run({QStringLiteral("--frobnicate")});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.startsWith(unknown), qPrintable(refused.err));
        QVERIFY(refused.err.contains(usage));
    }

    void versionPrintsTheProjectVersion()
    {
        Sandbox sandbox;
        const Run run = sandbox.run({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.trimmed(), cli::versionText());
        QVERIFY(run.out.startsWith(QLatin1String("Brenzola ")));
    }

    void createAdminMakesThePrivateDatabaseAndTheAccount()
    {
        Sandbox sandbox;
        const Run run = sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario"), QStringLiteral("--name"),
                                     QStringLiteral("Mario Rossi")},
                                    "rosmarino\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(sandbox.databasePath()));

        QVERIFY(QFile::exists(sandbox.databasePath()));
        const auto permissions = QFile::permissions(sandbox.databasePath());
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));

        QFile file(sandbox.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("rosmarino"));
        file.close();

        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(sandbox.databasePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT \"strDenominazione\", \"strUsername\", \"bolAdmin\", \"bolAccesso\" "
                                              "FROM \"tblUtenti\"")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("Mario Rossi"));
            QCOMPARE(query.value(1).toString(), QStringLiteral("mario"));
            QVERIFY(query.value(2).toBool());
            QVERIFY(query.value(3).toBool());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));

        // The same user twice is refused, and the first account stays.
        const Run again = sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "altra\n");
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QLatin1String("mario")), qPrintable(again.err));
    }

    void badInputIsRefusedWithAReason_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("password with digits") << QStringList{"--create-admin", "mario"} << QByteArray("abc123\n") << 1;
        QTest::newRow("no password") << QStringList{"--create-admin", "mario"} << QByteArray() << 1;
        QTest::newRow("capital user") << QStringList{"--create-admin", "Mario"} << QByteArray("abc\n") << 1;
        QTest::newRow("unknown option") << QStringList{"--fai-tutto"} << QByteArray() << 2;
        QTest::newRow("unknown single-dash option") << QStringList{"-x"} << QByteArray() << 2;
        QTest::newRow("report without its name") << QStringList{"--report"} << QByteArray() << 2;
        QTest::newRow("catalogue without header") << QStringList{"--catalogue", "1", "--to", "/tmp"} << QByteArray() << 2;
        QTest::newRow("catalogue without folder") << QStringList{"--catalogue", "1", "--header", "H"} << QByteArray() << 2;
        QTest::newRow("catalogue of no number") << QStringList{"--catalogue", "uno", "--to", "/tmp", "--header", "H"}
                                                << QByteArray() << 2;
        QTest::newRow("publish without server") << QStringList{"--publish", "/tmp"} << QByteArray() << 2;
        QTest::newRow("publish to http") << QStringList{"--publish", "/tmp", "--ftp", "http://mario@example.it/"}
                                         << QByteArray() << 2;
        QTest::newRow("publish without user") << QStringList{"--publish", "/tmp", "--ftp", "ftp://example.it/"}
                                              << QByteArray() << 2;
        QTest::newRow("certificate authorities without file") << QStringList{"--publish", "/tmp", "--ftp", "ftps://mario@example.it/", "--cacert"}
                                                  << QByteArray() << 2;
        QTest::newRow("password in the address")
            << QStringList{"--publish", "/tmp", "--ftp", "ftp://mario:segreta@example.it/"} << QByteArray() << 2;
        QTest::newRow("mail of no number") << QStringList{"--send-mail", "primo"} << QByteArray() << 2;
        // An import that writes nothing ends with 1, whatever stopped it.
        QTest::newRow("import without level") << QStringList{"--import", "f.csv", "--map", "code=1,cost=2"} << QByteArray() << 1;
        QTest::newRow("import without columns") << QStringList{"--import", "f.csv", "--level", "1"} << QByteArray() << 1;
        QTest::newRow("import with an unknown decimal mark")
            << QStringList{"--import", "f.csv", "--level", "1", "--header-row", "--decimal", ";"} << QByteArray() << 1;
        QTest::newRow("export without file") << QStringList{"--export", "1"} << QByteArray() << 2;
        QTest::newRow("reprice of nothing") << QStringList{"--reprice"} << QByteArray() << 2;
        QTest::newRow("reprice of both") << QStringList{"--reprice", "--level", "1", "--list", "1"} << QByteArray() << 2;
        QTest::newRow("backup without file") << QStringList{"--backup"} << QByteArray() << 2;
        QTest::newRow("restore without file") << QStringList{"--restore"} << QByteArray() << 2;
        QTest::newRow("costs of nothing") << QStringList{"--change-costs", "5"} << QByteArray() << 2;
        QTest::newRow("price changes without list") << QStringList{"--price-changes", "--to", "v.csv"} << QByteArray() << 2;
        QTest::newRow("price changes without file") << QStringList{"--price-changes", "--list", "1"} << QByteArray() << 2;
        QTest::newRow("price changes since no day")
            << QStringList{"--price-changes", "--list", "1", "--since", "31/12/2026", "--to", "v.csv"} << QByteArray() << 2;
        QTest::newRow("costs of both") << QStringList{"--change-costs", "5", "--level", "1", "--list", "1"} << QByteArray()
                                       << 2;
        QTest::newRow("catalogue colour") << QStringList{"--catalogue", "1", "--to", "/tmp", "--header", "H",
                                                         "--text-color", "rosso"}
                                          << QByteArray() << 2;
        QTest::newRow("catalogue of an unknown theme")
            << QStringList{"--catalogue", "1", "--to", "/tmp", "--header", "H", "--theme", "blu"} << QByteArray() << 2;
    }

    void badInputIsRefusedWithAReason()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        Sandbox sandbox;
        const Run run = sandbox.run(arguments, input);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(!run.err.trimmed().isEmpty());
    }

    // The catalogue from the command line: the same pages the wizard writes, the folder's path
    // on standard output, the modern page with --theme moderno; an unknown list is an error.
    void theCatalogueIsWrittenFromTheCommandLine()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n").exitCode == 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(sandbox.databasePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (3, 'Ferramenta')")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDListino\", \"strDescrizione\") "
                                              "VALUES (1, 3, 'Chiodi')")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                              "\"strDescrizione\", \"curPrezzoValutaBase\") VALUES (9, 1, 'C9', 'Chiodo', 30000)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));

        const QString destination = sandbox.path() + QStringLiteral("/sito");
        const Run run = sandbox.run({QStringLiteral("--catalogue"), QStringLiteral("3"), QStringLiteral("--to"), destination,
                                     QStringLiteral("--header"), QStringLiteral("Il catalogo"), QStringLiteral("--footer"),
                                     QStringLiteral("Rossi"), QStringLiteral("--background-color"), QStringLiteral("#102030"),
                                     QStringLiteral("--with-list-header")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), destination + QStringLiteral("/Ferramenta"));
        QFile item(destination + QStringLiteral("/Ferramenta/EL00000009.html"));
        QVERIFY(item.open(QIODevice::ReadOnly));
        const QByteArray page = item.readAll();
        QVERIFY(page.contains("<title>Il catalogo</title>\r\n"));
        QVERIFY(page.contains("<body bgcolor=\"#102030\" text=\"#000000\">\r\n"));
        QVERIFY(page.contains(" Prezzo Valuta Base: 3</font>"));
        QFile index(destination + QStringLiteral("/Ferramenta/index.html"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        QVERIFY(index.readAll().contains("<b>FERRAMENTA [] </b>"));

        // The modern page in the same folder takes the classic pages' place.
        const Run modern = sandbox.run({QStringLiteral("--catalogue"), QStringLiteral("3"), QStringLiteral("--to"), destination,
                                        QStringLiteral("--header"), QStringLiteral("Il catalogo"), QStringLiteral("--theme"),
                                        QStringLiteral("moderno")});
        QVERIFY2(modern.exitCode == 0, qPrintable(modern.err));
        QCOMPARE(modern.out.trimmed(), destination + QStringLiteral("/Ferramenta"));
        QVERIFY(!QFile::exists(destination + QStringLiteral("/Ferramenta/EL00000009.html")));
        QFile modernIndex(destination + QStringLiteral("/Ferramenta/index.html"));
        QVERIFY(modernIndex.open(QIODevice::ReadOnly));
        const QByteArray modernPage = modernIndex.readAll();
        QVERIFY(modernPage.startsWith("<!DOCTYPE html>\n"));
        QVERIFY(modernPage.contains("<p class=\"prezzo\">3,00\xc2\xa0\xe2\x82\xac</p>"));

        const Run unknown = sandbox.run({QStringLiteral("--catalogue"), QStringLiteral("4"), QStringLiteral("--to"), destination,
                                         QStringLiteral("--header"), QStringLiteral("H")});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.err.contains(QLatin1String("4")), qPrintable(unknown.err));
    }

    // Publishing from the command line: the password from standard input, the window's log
    // lines on standard output, exit 0 only when every file went.
    void aFolderIsPublishedFromTheCommandLine()
    {
        if (const QString missing = test::FtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::FtpTestServer server = test::FtpTestServer::fromEnvironment();
        Sandbox sandbox;
        const QString local = sandbox.path() + QStringLiteral("/Ferramenta");
        QVERIFY(writeTwoPages(local));
        const auto remote = server.newFolder();
        QVERIFY(QDir(remote->path()).mkdir(QStringLiteral("www")));
        const QString address = QStringLiteral("ftp://%1@%2/%3/www").arg(server.user, server.server,
                                                                        test::FtpTestServer::remoteName(*remote));
        const QStringList arguments{QStringLiteral("--publish"), local, QStringLiteral("--ftp"), address};

        const Run run = sandbox.run(arguments, server.password.toUtf8() + '\n');
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("Connesso!"));
        QCOMPARE(lines.mid(lines.size() - 4),
                 (QStringList{QStringLiteral("[back.jpg] File trasferito con successo!"),
                              QStringLiteral("[index.html] File trasferito con successo!"),
                              QStringLiteral("Listino transferito con successo!"), QStringLiteral("Disconnesso!")}));
        QFile page(remote->path() + QStringLiteral("/www/index.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(page.readAll(), QByteArray("riga\n"));
        QVERIFY(!run.out.contains(server.password));

        const Run refused = sandbox.run(arguments, "sbagliata\n");
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.out.startsWith(QStringLiteral("Non connesso!\nInternetConnect error code: 67")), qPrintable(refused.out));

        const Run nowhere = sandbox.run({QStringLiteral("--publish"), local, QStringLiteral("--ftp"), address + QStringLiteral("/manca")},
                                        server.password.toUtf8() + '\n');
        QCOMPARE(nowhere.exitCode, 1);
        QVERIFY2(nowhere.out.contains(QStringLiteral("Impossibile assegnare la nuova cartella!")), qPrintable(nowhere.out));
        QVERIFY(!nowhere.out.contains(QStringLiteral("File trasferito")));
    }

    // What a shop checks by hand: a publishing over FTPS with the shop's own authority, refused
    // without it, and a second send of the changes only that sends nothing.
    void aFolderIsPublishedOverFtpsFromTheCommandLine()
    {
        for (const char *name : {"BRENZOLA_TEST_FTPS_URL", "BRENZOLA_TEST_FTPS_CA", "BRENZOLA_TEST_FTPS_ROOT"}) {
            if (qEnvironmentVariableIsEmpty(name))
                QFAIL(qPrintable(QStringLiteral("%1 is not set: run the tests through scripts/test.sh").arg(QLatin1String(name))));
        }
        Sandbox sandbox;
        const QString local = sandbox.path() + QStringLiteral("/Ferramenta");
        QVERIFY(writeTwoPages(local));
        QTemporaryDir remote(qEnvironmentVariable("BRENZOLA_TEST_FTPS_ROOT") + QStringLiteral("/test-XXXXXX"));
        const QString address = qEnvironmentVariable("BRENZOLA_TEST_FTPS_URL") + u'/' + QDir(remote.path()).dirName();
        const QByteArray password = qgetenv("BRENZOLA_TEST_FTP_PASSWORD") + '\n';
        const QStringList arguments{QStringLiteral("--publish"), local, QStringLiteral("--ftp"), address,
                                    QStringLiteral("--changed-only"), QStringLiteral("--cacert")};

        const Run refused = sandbox.run(arguments + QStringList{qEnvironmentVariable("BRENZOLA_TEST_FTPS_OTHER_CA")}, password);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.out.contains(QStringLiteral("Impronta SHA-256 del certificato: ")), qPrintable(refused.out));
        QVERIFY(!QFile::exists(remote.filePath(QStringLiteral("index.html"))));

        const QStringList trusted = arguments + QStringList{qEnvironmentVariable("BRENZOLA_TEST_FTPS_CA")};
        const Run first = sandbox.run(trusted, password);
        QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
        QVERIFY2(first.out.contains(QStringLiteral("[index.html] File trasferito con successo!")), qPrintable(first.out));
        QFile page(remote.filePath(QStringLiteral("index.html")));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(page.readAll(), QByteArray("riga\n"));

        const Run second = sandbox.run(trusted, password);
        QVERIFY2(second.exitCode == 0, qPrintable(second.out + second.err));
        QVERIFY2(second.out.contains(QStringLiteral("Nessuna modifica da pubblicare.")), qPrintable(second.out));
        QVERIFY2(!second.out.contains(QStringLiteral("File trasferito")), qPrintable(second.out));
        for (const Run *run : {&refused, &first, &second})
            QVERIFY(!run->out.contains(QString::fromUtf8(password.trimmed())));
    }

    // The server hangs up in the middle of a file (the test server does for a name that begins
    // with "chiudi-"): the command says so, naming the server and the file, sends nothing more
    // and exits 1.
    void anInterruptedPublishingExitsWithAnError()
    {
        if (const QString missing = test::FtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::FtpTestServer server = test::FtpTestServer::fromEnvironment();
        Sandbox sandbox;
        const QString local = sandbox.path() + QStringLiteral("/Ferramenta");
        QVERIFY(QDir().mkpath(local));
        const QList<std::pair<QString, QByteArray>> files{{QStringLiteral("a.jpg"), "a"},
                                                          {QStringLiteral("chiudi-foto.jpg"), QByteArray(8 << 20, 'x')},
                                                          {QStringLiteral("z.jpg"), "z"}};
        for (const auto &[name, bytes] : files) {
            QFile file(local + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const auto remote = server.newFolder();
        const QString address =
            QStringLiteral("ftp://%1@%2/%3").arg(server.user, server.server, test::FtpTestServer::remoteName(*remote));

        const Run run = sandbox.run({QStringLiteral("--publish"), local, QStringLiteral("--ftp"), address},
                                    server.password.toUtf8() + '\n');
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.constLast(), QStringLiteral("Il collegamento con il server FTP %1 si è interrotto durante l'invio del "
                                                   "file chiudi-foto.jpg: il file non è stato trasferito.")
                                        .arg(server.server));
        QVERIFY(lines.contains(QStringLiteral("[a.jpg] File trasferito con successo!")));
        QVERIFY(!run.out.contains(QStringLiteral("[z.jpg]")));
        QVERIFY(!run.out.contains(QStringLiteral("Listino transferito con successo!")));
        QVERIFY(!QDir(remote->path()).exists(QStringLiteral("z.jpg")));
    }

    // The mail server hangs up in the middle of the message (the test server does for a
    // recipient "chiudi…"): the command says so and exits 1, and the message stays stored as
    // it was. Run on either engine (BRENZOLA_TEST_ENGINE).
    void anInterruptedSendingLeavesTheMessageStored()
    {
        BRENZOLA_REQUIRE_ENGINE();
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer smtp = test::SmtpTestServer::fromEnvironment();
        const QString subject = QStringLiteral("Interrotto ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const test::TestDatabase database;
        QVERIFY2(database.error().isEmpty(), qPrintable(database.error()));
        const QSqlDatabase db = database.db();
        QVERIFY(test::exec(db, QStringLiteral("INSERT INTO \"tblRubrica\" (\"IDRubrica\", \"strDenominazione\", \"strEmail\") "
                                              "VALUES (1, 'Chiusura', 'chiudi@example.it')")));
        QVERIFY(test::exec(db, QStringLiteral("INSERT INTO \"tblMail\" (\"IDMail\", \"strDa\", \"strOggetto\", \"strCorpo\", "
                                              "\"strAllegato\") VALUES (1, 'Negozio Rossi', ?, 'Buongiorno', '')"),
                           {subject}));
        QVERIFY(test::exec(db, QStringLiteral("INSERT INTO \"tblMailTo\" (\"IDMail\", \"IDRubrica\", \"strTipo\") VALUES (1, 1, 'TO')")));

        const ConnectionDescription &where = database.description();
        const QString setting = where.isPostgreSql() ? QStringLiteral("postgresql://%1@%2:%3/%4")
                                                           .arg(where.userName, where.host)
                                                           .arg(where.port)
                                                           .arg(where.databaseName)
                                                     : where.filePath;
        Sandbox sandbox;
        sandbox.writeSettings("[Path]\nDatabase=" + setting.toUtf8() + "\nDatabase Password=" + where.password.toUtf8()
                              + "\n[Email]\nSMTP Server=" + smtp.plain.toUtf8() + "\nEmail=vendite@ditta.it\n");
        const Run run = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("1")});

        QCOMPARE(run.exitCode, 1);
        const QString interrupted =
            QStringLiteral("Il collegamento con il server di posta %1 si è interrotto durante l'invio.").arg(smtp.plain);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("DATA")), qPrintable(run.out + run.err));
        QCOMPARE(lines.constLast(), interrupted + QStringLiteral(" Il messaggio non è stato inviato."));
        QVERIFY(!run.out.contains(QStringLiteral("Messaggio inviato con successo")));
        QCOMPARE(run.err, QStringLiteral("Il messaggio non è stato inviato.\n") + interrupted + u'\n');
        QVERIFY(!smtp.received(subject));

        QSqlQuery stored(db);
        QVERIFY(stored.exec(QStringLiteral("SELECT \"strOggetto\", \"strCorpo\", (SELECT COUNT(*) FROM \"tblMailTo\" "
                                           "WHERE \"IDMail\" = 1 AND \"IDRubrica\" = 1) FROM \"tblMail\" WHERE \"IDMail\" = 1")));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), subject);
        QCOMPARE(stored.value(1).toString(), QStringLiteral("Buongiorno"));
        QCOMPARE(stored.value(2).toInt(), 1);
    }

    // A stored message sent from the command line through the mail server of the settings:
    // the session's log on standard output; when it did not reach everyone, the mail editor's
    // words for it on standard error. Exit 0 when every recipient got it, 2 when only some did,
    // 1 when nobody did.
    void aStoredMessageIsSentFromTheCommandLine()
    {
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer server = test::SmtpTestServer::fromEnvironment();
        // The server's mailbox outlives the test: each run finds its own messages by this mark.
        const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Sandbox sandbox;
        QVERIFY(sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n").exitCode == 0);
        const QString attachment = sandbox.path() + QStringLiteral("/listino.pdf");
        {
            QFile file(attachment);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("%PDF\x00\x01\xff", 7));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(sandbox.databasePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("INSERT INTO \"tblRubrica\" (\"IDRubrica\", \"strDenominazione\", \"strEmail\") "
                                              "VALUES (1, 'Bianchi', 'bianchi@example.it'), (2, 'Verdi', 'verdi@example.it'), "
                                              "(3, 'Rifiutato', 'rifiuta@example.it')")));
            QVERIFY(query.prepare(QStringLiteral("INSERT INTO \"tblMail\" (\"IDMail\", \"strDa\", \"strOggetto\", \"strCorpo\", "
                                                 "\"strAllegato\") VALUES (?, 'Negozio Rossi', ?, ?, ?)")));
            query.addBindValue(1);
            query.addBindValue(QStringLiteral("Listino ") + mark);
            query.addBindValue(QStringLiteral("Buongiorno,\nil listino."));
            query.addBindValue(attachment);
            QVERIFY(query.exec());
            const QList<std::pair<int, QString>> more{{2, QStringLiteral("Nessuno")},
                                                      {3, QStringLiteral("In parte ") + mark},
                                                      {4, QStringLiteral("Rifiutato ") + mark},
                                                      {5, QStringLiteral("MIME ") + mark}};
            for (const auto &[id, subject] : more) {
                query.addBindValue(id);
                query.addBindValue(subject);
                query.addBindValue(QStringLiteral("-"));
                query.addBindValue(id == 5 ? attachment : QString());
                QVERIFY(query.exec());
            }
            QVERIFY(query.exec(QStringLiteral("INSERT INTO \"tblMailTo\" (\"IDMail\", \"IDRubrica\", \"strTipo\") "
                                              "VALUES (1, 1, 'TO'), (1, 2, 'TO'), (3, 1, 'TO'), (3, 3, 'TO'), (4, 3, 'TO'), "
                                              "(5, 1, 'TO')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));

        // No server in the settings: nothing to send with.
        const Run unset = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("1")});
        QCOMPARE(unset.exitCode, 1);
        QVERIFY2(unset.err.contains(QLatin1String("SMTP Server")), qPrintable(unset.err));

        sandbox.writeSettings("[Email]\nSMTP Server=" + server.plain.toUtf8() + "\nEmail=vendite@ditta.it\n");
        const Run run = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("1")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(1), QStringLiteral("HELO vendite"));
        QCOMPARE(lines.constLast(), QStringLiteral("Messaggio inviato con successo"));
        const auto received = server.received(QStringLiteral("Listino ") + mark);
        QVERIFY(received);
        QCOMPARE(received->json[QStringLiteral("rcpt_tos")].toArray().size(), 2);
        QVERIFY(received->body().contains("begin 664 listino.pdf"));
        QVERIFY(run.err.isEmpty());

        const QString refused = QStringLiteral("Rifiutato <rifiuta@example.it>: 550 5.1.1 Destinatario rifiutato: rifiuta@example.it");
        const Run partial = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("3")});
        QCOMPARE(partial.exitCode, 2);
        QCOMPARE(partial.err, QStringLiteral("Il messaggio è stato inviato solo a 1 dei 2 destinatari.\nDestinatari rifiutati:\n")
                                  + refused + u'\n');
        QVERIFY(partial.out.endsWith(QStringLiteral("Il messaggio è stato inviato solo a 1 dei 2 destinatari.\n")));
        const auto some = server.received(QStringLiteral("In parte ") + mark);
        QVERIFY(some);
        QCOMPARE(some->json[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{"bianchi@example.it"});

        const Run none = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("4")});
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.err, QStringLiteral("Il messaggio non è stato inviato.\nIl server non ha accettato nessun destinatario: il "
                                          "messaggio non viene inviato.\nDestinatari rifiutati:\n")
                               + refused + u'\n');
        QVERIFY(!server.received(QStringLiteral("Rifiutato ") + mark));

        // A message that cannot be read is not sent: the reason in the log, the words on error.
        const Run unknown = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("9")});
        QCOMPARE(unknown.exitCode, 1);
        QCOMPARE(unknown.out, QStringLiteral("Il messaggio n. 9 non esiste.\n"));
        QCOMPARE(unknown.err, QStringLiteral("Il messaggio non è stato inviato.\nIl messaggio n. 9 non esiste.\n"));
        const Run nobody = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("2")});
        QCOMPARE(nobody.exitCode, 1);
        QVERIFY(nobody.err.startsWith(QStringLiteral("Il messaggio non è stato inviato.\n")));

        // The attachment goes as the settings say, as from the mail editor.
        sandbox.writeSettings("[Email]\nSMTP Server=" + server.plain.toUtf8() + "\nEmail=vendite@ditta.it\nAllegati=MIME\n");
        const Run mime = sandbox.run({QStringLiteral("--send-mail"), QStringLiteral("5")});
        QVERIFY2(mime.exitCode == 0, qPrintable(mime.out + mime.err));
        const auto attached = server.received(QStringLiteral("MIME ") + mark);
        QVERIFY(attached);
        const QJsonArray attachments = attached->json[QStringLiteral("attachments")].toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first()[QStringLiteral("filename")].toString(), QStringLiteral("listino.pdf"));
    }

    // A supplier's file imported, a list exported and costs raised, from the command line.
    void supplierListsFromTheCommandLine()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n").exitCode == 0);
        const auto sql = [&](const QString &statement) { return sandbox.execute(statement); };
        const auto number = [&](const QString &select) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
            db.setDatabaseName(sandbox.databasePath());
            qint64 value = -1;
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(select) && query.next())
                    value = query.value(0).toLongLong();
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("read"));
            return value;
        };
        QVERIFY(sql(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolCodice\", \"bolCosto\") "
                                   "VALUES (1, 'Ferramenta', 1, 1)")));
        QVERIFY(sql(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                   "\"strDescrizione\", \"curRicarico\", \"curSconto\") VALUES (1, 0, 1, 'Viti', 200000, 0)")));
        QVERIFY(sql(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                   "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\") VALUES (1, 1, 'V1', 'Vite', 10000, 220000)")));
        const QString file = sandbox.path() + QStringLiteral("/fornitore.csv");
        {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write("Codice;Descrizione;Prezzo;IVA\r\nV1;Vite;1,50;22\r\nV2;Vite lunga;2,25;22\r\n");
        }
        const QStringList import{QStringLiteral("--import"), file, QStringLiteral("--level"), QStringLiteral("1"),
                                 QStringLiteral("--header-row")};

        const Run trial = sandbox.run(import + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(trial.exitCode == 0, qPrintable(trial.out + trial.err));
        QVERIFY2(trial.out.startsWith(QStringLiteral("Costo: virgola, come scrivono i numeri della colonna\n"
                                                     "Aliquota IVA: virgola (nessun numero della colonna lo indica; "
                                                     "si assume per un file separato da «;»)\n"
                                                     "Nuove: 1\nModificate: 1\nInvariate: 0\nRifiutate: 0\n"
                                                     "Riga 2 (codice V1): costo da 1 a 1,5, prezzo da 0 a 1,83\n")),
                 qPrintable(trial.out));
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\"")), 1);

        const Run written = sandbox.run(import);
        QVERIFY2(written.exitCode == 0, qPrintable(written.out + written.err));
        QCOMPARE(number(QStringLiteral("SELECT \"curCosto\" FROM \"tblVociListini\" WHERE \"strCodice\" = 'V2'")), 22500);

        // Columns named by number; a row whose cost is no number is refused, and says so.
        {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write("V1;2,00;22\r\nV3;molto;22\r\n");
        }
        const Run refused = sandbox.run({QStringLiteral("--import"), file, QStringLiteral("--level"), QStringLiteral("1"),
                                         QStringLiteral("--map"), QStringLiteral("code=1,cost=2,vat=3")});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.out.contains(QStringLiteral("Riga 2 (codice V3): il costo \"molto\" non è un numero")),
                 qPrintable(refused.out));
        QCOMPARE(number(QStringLiteral("SELECT \"curCosto\" FROM \"tblVociListini\" WHERE \"strCodice\" = 'V1'")), 20000);

        const Run raised = sandbox.run({QStringLiteral("--change-costs"), QStringLiteral("+10"), QStringLiteral("--level"),
                                        QStringLiteral("1")});
        QVERIFY2(raised.exitCode == 0, qPrintable(raised.out + raised.err));
        QCOMPARE(number(QStringLiteral("SELECT \"curCosto\" FROM \"tblVociListini\" WHERE \"strCodice\" = 'V1'")), 22000);

        const QString exported = sandbox.path() + QStringLiteral("/ferramenta.csv");
        const Run exportRun = sandbox.run({QStringLiteral("--export"), QStringLiteral("1"), QStringLiteral("--to"), exported});
        QVERIFY2(exportRun.exitCode == 0, qPrintable(exportRun.out + exportRun.err));
        QFile csv(exported);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY2(bytes.contains("V2;2,48"), bytes.constData());

        const Run unknown = sandbox.run({QStringLiteral("--change-costs"), QStringLiteral("5"), QStringLiteral("--list"),
                                         QStringLiteral("9")});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY(!unknown.err.trimmed().isEmpty());
    }

    // The worked example of the rounding rules, repriced from the command line: cost 10, VAT
    // 22 %, markup 30 %, discount 10 % is 14,274 before rounding.
    void repricingFromTheCommandLineRoundsByTheRuleInForce()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n").exitCode == 0);
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Casa')")));
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                              "\"strDescrizione\") VALUES (1, 0, 1, 'Tazze'), (2, 1, 1, 'Piattini')")));
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"curCosto\", "
                                              "\"curAliquotaIVA\", \"curRicaricoPercentuale\", \"curScontoPercentuale\") "
                                              "VALUES (1, 1, 100000, 220000, 300000, 100000), (2, 2, 100000, 220000, 300000, 100000)")));
        const struct {
            const char *rule;
            qint64 price;
        } cases[] = {{"", 142740}, {",99", 149900}, {"0,05", 142500}, {"1", 140000}, {"9,90", 199000}};
        for (const auto &c : cases) {
            QVERIFY(sandbox.execute(QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = '%1' WHERE \"IDLivello\" = 1")
                                        .arg(QLatin1String(c.rule))));
            const Run run = sandbox.run({QStringLiteral("--reprice"), QStringLiteral("--list"), QStringLiteral("1")});
            QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
            QCOMPARE(sandbox.number(QStringLiteral("SELECT \"curPrezzoValutaBase\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 1")),
                     c.price);
            // The level below keeps its own rule, none.
            QCOMPARE(sandbox.number(QStringLiteral("SELECT \"curPrezzoValutaBase\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 2")),
                     142740);
        }
        const Run level = sandbox.run({QStringLiteral("--reprice"), QStringLiteral("--level"), QStringLiteral("2")});
        QVERIFY2(level.exitCode == 0, qPrintable(level.out + level.err));
        const Run missing = sandbox.run({QStringLiteral("--reprice"), QStringLiteral("--level"), QStringLiteral("9")});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(!missing.err.trimmed().isEmpty());
    }

    // A repricing from the command line leaves its history, and the price changes since a
    // day come out as a sheet: the price before the first change, the price now.
    void priceChangesFromTheCommandLine()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n").exitCode == 0);
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Casa')")));
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                              "\"strDescrizione\") VALUES (1, 0, 1, 'Tazze')")));
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                              "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                                              "\"curScontoPercentuale\", \"curPrezzoValutaBase\") "
                                              "VALUES (1, 1, 'T1', 'Tazza', 100000, 220000, 300000, 100000, 100000)")));
        const Run reprice = sandbox.run({QStringLiteral("--reprice"), QStringLiteral("--list"), QStringLiteral("1")});
        QVERIFY2(reprice.exitCode == 0, qPrintable(reprice.out + reprice.err));
        QCOMPARE(sandbox.number(QStringLiteral("SELECT COUNT(*) FROM \"tblStoricoPrezzi\" WHERE \"strOrigine\" = 'Ricalcolo'")), 1);

        const QString file = sandbox.path() + QStringLiteral("/variazioni.csv");
        const Run changes = sandbox.run({QStringLiteral("--price-changes"), QStringLiteral("--list"), QStringLiteral("1"),
                                         QStringLiteral("--since"), QDate::currentDate().toString(Qt::ISODate),
                                         QStringLiteral("--to"), file});
        QVERIFY2(changes.exitCode == 0, qPrintable(changes.out + changes.err));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1), "T1;Tazza;10,00;14,27;42,74;" + QDate::currentDate().toString(Qt::ISODate).toLatin1() + '\r');

        // Nothing changed after tomorrow: a sheet of captions only.
        const Run none = sandbox.run({QStringLiteral("--price-changes"), QStringLiteral("--list"), QStringLiteral("1"),
                                      QStringLiteral("--since"), QDate::currentDate().addDays(1).toString(Qt::ISODate),
                                      QStringLiteral("--to"), file});
        QVERIFY2(none.exitCode == 0, qPrintable(none.out + none.err));
        written.close();
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().count('\n'), 1);
        const Run missing = sandbox.run({QStringLiteral("--price-changes"), QStringLiteral("--list"), QStringLiteral("9"),
                                         QStringLiteral("--to"), file});
        QCOMPARE(missing.exitCode, 1);
    }

    // A backup from the command line names every table's rows and never writes over a file; a
    // restore refuses a file that is no backup, leaving the database as it was, and puts back a
    // good one after saving the current state beside the database.
    void backupAndRestoreFromTheCommandLine()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n").exitCode == 0);
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Casa')")));
        const QString copy = sandbox.path() + QStringLiteral("/copie/oggi.db");
        const Run backup = sandbox.run({QStringLiteral("--backup"), copy});
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.out + backup.err));
        QVERIFY2(backup.out.contains(QStringLiteral("tblListini: 1 righe")), qPrintable(backup.out));
        QVERIFY2(backup.out.contains(QStringLiteral("tblUtenti: 1 righe")), qPrintable(backup.out));
        QVERIFY(QFileInfo::exists(copy));

        const Run again = sandbox.run({QStringLiteral("--backup"), copy});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("esiste già")), qPrintable(again.err));

        QVERIFY(sandbox.execute(QStringLiteral("DELETE FROM \"tblListini\"")));
        const QString foreign = sandbox.path() + QStringLiteral("/clienti.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(foreign);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE clienti (id INTEGER)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        const Run refused = sandbox.run({QStringLiteral("--restore"), foreign});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("non è un backup di Brenzola")), qPrintable(refused.err));
        QCOMPARE(sandbox.number(QStringLiteral("SELECT COUNT(*) FROM \"tblListini\"")), 0);
        QCOMPARE(QDir(QFileInfo(sandbox.databasePath()).absolutePath()).entryList(QDir::Files),
                 QStringList{QStringLiteral("LISTINI.db")});

        const Run restore = sandbox.run({QStringLiteral("--restore"), copy});
        QVERIFY2(restore.exitCode == 0, qPrintable(restore.out + restore.err));
        QCOMPARE(sandbox.number(QStringLiteral("SELECT COUNT(*) FROM \"tblListini\" WHERE \"strTitolo\" = 'Casa'")), 1);
        const QStringList beside = QDir(QFileInfo(sandbox.databasePath()).absolutePath())
                                       .entryList({QStringLiteral("LISTINI-prima-del-ripristino-*.db")}, QDir::Files);
        QCOMPARE(beside.size(), 1);
        QVERIFY2(restore.out.contains(beside.first()), qPrintable(restore.out));
    }

    // A long report says how far it is, a line every hundred pages, only when asked to.
    void aLongReportTellsItsProgressWhenAsked()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n").exitCode == 0);
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolCodice\", "
                                               "\"bolDescrizione\") VALUES (1, 'Ferramenta', 1, 1)")));
        QVERIFY(sandbox.execute(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                               "\"IDListino\", \"strDescrizione\") VALUES (1, 0, 1, 'Viti')")));
        QVERIFY(sandbox.execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) "
                                               "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                               "\"strDescrizione\") SELECT x, 1, 'V' || x, 'Vite ' || x FROM n")));

        const QString pdf = sandbox.path() + QStringLiteral("/viti.pdf");
        const QStringList report{QStringLiteral("--report"), QStringLiteral("rptListino.rpt"), QStringLiteral("--where"),
                                 QStringLiteral("{tblListini.IDListino} = 1"), QStringLiteral("--pdf"), pdf};
        const Run quiet = sandbox.run(report);
        QVERIFY2(quiet.exitCode == 0, qPrintable(quiet.err));
        QVERIFY2(!quiet.err.contains(QStringLiteral("Pagine scritte")), qPrintable(quiet.err));

        const Run told = sandbox.run(report + QStringList{QStringLiteral("--progress")});
        QVERIFY2(told.exitCode == 0, qPrintable(told.err));
        static const QRegularExpression line(QStringLiteral("^Pagine scritte: (\\d+) di (\\d+)$"),
                                             QRegularExpression::MultilineOption);
        QList<int> pages;
        int total = 0;
        for (auto match = line.globalMatch(told.err); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            pages.append(found.captured(1).toInt());
            total = found.captured(2).toInt();
        }
        QVERIFY2(total >= 100, qPrintable(told.err));
        QList<int> expected;
        for (int page = 100; page <= total; page += 100)
            expected.append(page);
        QCOMPARE(pages, expected);
    }

    void anUnusableDatabaseFolderIsNamed()
    {
        Sandbox sandbox;
        QFile blocker(sandbox.path() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        sandbox.setDatabase(sandbox.path() + QStringLiteral("/blocker/DATA/LISTINI.db"));
        const Run run = sandbox.run({QStringLiteral("--create-admin"), QStringLiteral("mario")}, "cannella\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(sandbox.path() + QStringLiteral("/blocker/DATA")), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
