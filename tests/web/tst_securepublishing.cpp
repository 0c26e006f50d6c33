#include "support/FtpTestServer.h"
#include "support/PublishingSession.h"
#include "web/FtpClient.h"
#include "web/FtpPublisher.h"
#include "web/PublishManifest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace brenzola;
using brenzola::test::PublishingSession;
using brenzola::test::everyLine;
using brenzola::test::readFile;
using brenzola::test::writeFile;

namespace {

// One of the loopback servers scripts/test.sh starts: where to connect, as the server box
// takes it, and the folder on this machine where what it receives lands.
struct Server {
    QString name;
    QString server;  // "ftps://127.0.0.1:port"
    QString user;
    QString password;
    QString root;    // on this machine
    QString remoteRoot; // the root as the session names it (SFTP: an absolute path)
    ftp::Security security;
};

QString missingVariable(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (qEnvironmentVariableIsEmpty(name))
            return QStringLiteral("%1 is not set: run the tests through scripts/test.sh").arg(QLatin1String(name));
    }
    return QString();
}

Server plainServer()
{
    const test::FtpTestServer ftp = test::FtpTestServer::fromEnvironment();
    return {QStringLiteral("ftp"), QStringLiteral("ftp://") + ftp.server, ftp.user, ftp.password, ftp.root, QString(), {}};
}

Server ftpsServer()
{
    const QUrl url(qEnvironmentVariable("BRENZOLA_TEST_FTPS_URL"));
    ftp::Security security;
    security.caFile = qEnvironmentVariable("BRENZOLA_TEST_FTPS_CA");
    return {QStringLiteral("ftps"),
            QStringLiteral("ftps://%1:%2").arg(url.host()).arg(url.port()),
            url.userName(),
            qEnvironmentVariable("BRENZOLA_TEST_FTP_PASSWORD"),
            qEnvironmentVariable("BRENZOLA_TEST_FTPS_ROOT"),
            QString(),
            security};
}

Server sftpServer()
{
    const QUrl url(qEnvironmentVariable("BRENZOLA_TEST_SFTP_URL"));
    ftp::Security security;
    security.keyFile = qEnvironmentVariable("BRENZOLA_TEST_SFTP_KEY");
    security.knownHostsFile = qEnvironmentVariable("BRENZOLA_TEST_SFTP_KNOWN_HOSTS");
    const QString root = qEnvironmentVariable("BRENZOLA_TEST_SFTP_ROOT");
    // The key needs no passphrase: the password unlocks nothing.
    return {QStringLiteral("sftp"), QStringLiteral("sftp://%1:%2").arg(url.host()).arg(url.port()), url.userName(),
            QString(), root, root, security};
}

Server serverNamed(const QString &name)
{
    if (name == QLatin1String("ftps"))
        return ftpsServer();
    if (name == QLatin1String("sftp"))
        return sftpServer();
    return plainServer();
}

} // namespace

class tst_SecurePublishing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString missing =
            missingVariable({"BRENZOLA_TEST_FTP_URL", "BRENZOLA_TEST_FTPS_URL", "BRENZOLA_TEST_FTPS_CA",
                             "BRENZOLA_TEST_FTPS_OTHER_CA", "BRENZOLA_TEST_FTPS_CERTIFICATE", "BRENZOLA_TEST_SFTP_URL",
                             "BRENZOLA_TEST_SFTP_KEY", "BRENZOLA_TEST_SFTP_KNOWN_HOSTS",
                             "BRENZOLA_TEST_SFTP_OTHER_KNOWN_HOSTS", "BRENZOLA_TEST_SFTP_FINGERPRINT"});
        if (!missing.isEmpty())
            QFAIL(qPrintable(missing));
    }

    void cleanupTestCase()
    {
        // The passwords, and the private key's own text, never reach the log.
        const QString log = everyLine.join(u'\n');
        QVERIFY(!log.contains(ftpsServer().password));
        const QByteArray key = readFile(qEnvironmentVariable("BRENZOLA_TEST_SFTP_KEY"));
        for (const QByteArray &line : key.split('\n')) {
            if (line.size() > 20 && !line.startsWith("-----"))
                QVERIFY(!log.contains(QString::fromLatin1(line)));
        }
    }

    // A catalogue sent to each kind of server arrives byte for byte, and changes of folder
    // work as they do by plain FTP.
    void theBytesArrive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FTPS") << QStringLiteral("ftps");
        QTest::newRow("SFTP") << QStringLiteral("sftp");
    }

    void theBytesArrive()
    {
        QFETCH(QString, kind);
        const Server server = serverNamed(kind);
        QTemporaryDir remote(server.root + QStringLiteral("/test-XXXXXX"));
        QVERIFY(QDir(remote.path()).mkdir(QStringLiteral("www")));
        QTemporaryDir local;
        QTemporaryDir manifests;
        const QByteArray picture(300 * 1024, '\xff');
        writeFile(local.filePath(QStringLiteral("index.html")), "<html>\r\nàèì\r\n</html>\r\n");
        writeFile(local.filePath(QStringLiteral("foto.jpg")), picture);

        PublishingSession session;
        session.publisher.setManifestFolder(manifests.path());
        QVERIFY2(session.publisher.connectTo(server.server, server.user, server.password, server.security),
                 qPrintable(session.log.join(u'\n')));
        const QString folder = server.remoteRoot.isEmpty() ? QDir(remote.path()).dirName()
                                                           : remote.path();
        QVERIFY2(session.publisher.changeFolder(folder), qPrintable(session.log.join(u'\n')));
        session.publisher.list();
        QCOMPARE(session.publisher.folders(), QStringList{QStringLiteral("www")});
        session.publisher.goDown(QStringLiteral("www"));
        QVERIFY(session.publisher.relativeFolder().endsWith(QStringLiteral("/www")));
        QVERIFY2(session.publisher.send(local.path()), qPrintable(session.log.join(u'\n')));
        QCOMPARE(readFile(remote.filePath(QStringLiteral("www/foto.jpg"))), picture);
        // Text goes as text over FTPS as over FTP; SFTP has no text mode and sends it as it is.
        QCOMPARE(readFile(remote.filePath(QStringLiteral("www/index.html"))),
                 kind == QLatin1String("sftp") ? QByteArray("<html>\r\nàèì\r\n</html>\r\n")
                                               : QByteArray("<html>\nàèì\n</html>\n"));
        session.publisher.list();
        QCOMPARE(session.publisher.files(), (QStringList{QStringLiteral("foto.jpg"), QStringLiteral("index.html")}));
        session.publisher.goUp();
        QCOMPARE(session.publisher.folders(), QStringList{QStringLiteral("www")});
        session.publisher.disconnect();
    }

    // A certificate no given authority signed: no login, and the log names the reason and the
    // certificate, as the server's own file gives its fingerprint.
    void aCertificateOfAnotherAuthorityIsRefused()
    {
        Server server = ftpsServer();
        server.security.caFile = qEnvironmentVariable("BRENZOLA_TEST_FTPS_OTHER_CA");
        PublishingSession session;
        QVERIFY(!session.publisher.connectTo(server.server, server.user, server.password, server.security));
        QVERIFY(!session.publisher.connected());
        QCOMPARE(session.publisher.failure().refusal, ftp::Refusal::Certificate);
        // The fingerprint of a certificate is the SHA-256 of its DER form, which PEM wraps in base64.
        QByteArray der;
        for (const QByteArray &line : readFile(qEnvironmentVariable("BRENZOLA_TEST_FTPS_CERTIFICATE")).split('\n')) {
            if (!line.startsWith("-----"))
                der += line.trimmed();
        }
        const QString fingerprint = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromBase64(der), QCryptographicHash::Sha256).toHex(':').toUpper());
        QCOMPARE(session.publisher.failure().fingerprint, fingerprint);
        const QString refusal = session.log.constLast();
        QVERIFY2(refusal.contains(fingerprint) && refusal.contains(QStringLiteral("unable to get local issuer certificate"))
                     && refusal.contains(server.server),
                 qPrintable(session.log.join(u'\n')));

        // What that server showed says nothing of the next, even one never reached.
        session.log.clear();
        QVERIFY(!session.publisher.connectTo(QStringLiteral("ftps://127.0.0.1/altro"), server.user, server.password,
                                             server.security));
        QCOMPARE(session.publisher.failure().refusal, ftp::Refusal::None);
        QCOMPARE(session.publisher.failure().fingerprint, QString());
        QCOMPARE(session.log.size(), 2);
    }

    // A server without TLS gets no password from an ftps:// address.
    void aPlainServerIsRefusedForFtps()
    {
        Server server = plainServer();
        server.server.replace(QStringLiteral("ftp://"), QStringLiteral("ftps://"));
        PublishingSession session;
        QVERIFY(!session.publisher.connectTo(server.server, server.user, server.password, ftpsServer().security));
        QCOMPARE(session.publisher.failure().code, 64); // CURLE_USE_SSL_FAILED
    }

    // The host key: a known one is taken; an unknown one or a changed one refused, naming the
    // key's fingerprint as ssh-keygen gives it. An unknown key the user accepted is stored,
    // and known from then on; accepting one fingerprint never lets another key in, and a
    // changed key cannot be accepted.
    void theHostKeyIsChecked()
    {
        const Server server = sftpServer();
        const QString fingerprint = qEnvironmentVariable("BRENZOLA_TEST_SFTP_FINGERPRINT");
        QTemporaryDir home;
        const QString known = home.filePath(QStringLiteral("ssh/known_hosts"));
        const auto connectWith = [&](const QString &knownHosts, const QString &accepted) {
            ftp::Security security = server.security;
            security.knownHostsFile = knownHosts;
            security.acceptedHostKey = accepted;
            auto session = std::make_unique<PublishingSession>();
            session->publisher.connectTo(server.server, server.user, server.password, security);
            return session;
        };

        const auto unknown = connectWith(known, QString());
        QVERIFY(!unknown->publisher.connected());
        QCOMPARE(unknown->publisher.failure().refusal, ftp::Refusal::UnknownHostKey);
        QCOMPARE(unknown->publisher.failure().fingerprint, fingerprint);
        QVERIFY2(unknown->log.constLast().contains(fingerprint), qPrintable(unknown->log.join(u'\n')));
        QVERIFY(!QFile::exists(known));

        const auto otherAccepted = connectWith(known, QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        QVERIFY(!otherAccepted->publisher.connected());
        QVERIFY(!QFile::exists(known));

        const auto accepted = connectWith(known, fingerprint);
        QVERIFY2(accepted->publisher.connected(), qPrintable(accepted->log.join(u'\n')));
        QVERIFY(readFile(known).contains("ssh-ed25519"));
        const auto later = connectWith(known, QString());
        QVERIFY2(later->publisher.connected(), qPrintable(later->log.join(u'\n')));

        const QString otherKnown = qEnvironmentVariable("BRENZOLA_TEST_SFTP_OTHER_KNOWN_HOSTS");
        const auto changed = connectWith(otherKnown, fingerprint);
        QVERIFY(!changed->publisher.connected());
        QCOMPARE(changed->publisher.failure().refusal, ftp::Refusal::ChangedHostKey);
        QVERIFY2(changed->log.constLast().contains(fingerprint), qPrintable(changed->log.join(u'\n')));
    }

    // A second send of changes only sends nothing; a changed file goes, an unchanged one
    // stays, a file the catalogue dropped is deleted, and a file no send of this catalogue
    // put there is left alone. Each is named in the log.
    void onlyTheChangesAreSent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FTP") << QStringLiteral("ftp");
        QTest::newRow("SFTP") << QStringLiteral("sftp");
    }

    void onlyTheChangesAreSent()
    {
        QFETCH(QString, kind);
        const Server server = serverNamed(kind);
        QTemporaryDir remote(server.root + QStringLiteral("/test-XXXXXX"));
        QTemporaryDir local;
        QTemporaryDir manifests;
        writeFile(local.filePath(QStringLiteral("a.jpg")), "a");
        writeFile(local.filePath(QStringLiteral("b.jpg")), "b");
        writeFile(local.filePath(QStringLiteral("c.jpg")), "c");
        writeFile(remote.filePath(QStringLiteral("altrui.txt")), "someone else's");
        const QString folder = server.remoteRoot.isEmpty() ? QDir(remote.path()).dirName() : remote.path();
        const auto sendOnce = [&](bool changedOnly) {
            PublishingSession session;
            session.publisher.setManifestFolder(manifests.path());
            const bool sent = session.publisher.connectTo(server.server, server.user, server.password, server.security)
                && session.publisher.changeFolder(folder) && session.publisher.send(local.path(), {}, nullptr, changedOnly);
            if (!sent)
                return QStringList{QStringLiteral("FAILED")} + session.log;
            return session.log.filter(QRegularExpression(QStringLiteral("^\\[|^Nessuna")));
        };

        QCOMPARE(sendOnce(false).size(), 3);
        QCOMPARE(sendOnce(true), (QStringList{QStringLiteral("Nessuna modifica da pubblicare."),
                                              QStringLiteral("[a.jpg] Invariato, non inviato."),
                                              QStringLiteral("[b.jpg] Invariato, non inviato."),
                                              QStringLiteral("[c.jpg] Invariato, non inviato.")}));

        writeFile(local.filePath(QStringLiteral("b.jpg")), "bb");
        QVERIFY(QFile::remove(local.filePath(QStringLiteral("c.jpg"))));
        writeFile(local.filePath(QStringLiteral("d.jpg")), "d");
        QCOMPARE(sendOnce(true), (QStringList{QStringLiteral("[a.jpg] Invariato, non inviato."),
                                              QStringLiteral("[b.jpg] File trasferito con successo!"),
                                              QStringLiteral("[d.jpg] File trasferito con successo!"),
                                              QStringLiteral("[c.jpg] Eliminato dal server: il catalogo non lo contiene più.")}));
        QCOMPARE(readFile(remote.filePath(QStringLiteral("b.jpg"))), QByteArray("bb"));
        QVERIFY(!QFile::exists(remote.filePath(QStringLiteral("c.jpg"))));
        QCOMPARE(readFile(remote.filePath(QStringLiteral("altrui.txt"))), QByteArray("someone else's"));

        // A file someone took away from the server meanwhile is as good as deleted.
        QVERIFY(QFile::remove(local.filePath(QStringLiteral("d.jpg"))));
        QVERIFY(QFile::remove(remote.filePath(QStringLiteral("d.jpg"))));
        const QStringList gone = sendOnce(true);
        QVERIFY2(!gone.contains(QStringLiteral("FAILED")), qPrintable(gone.join(u'\n')));
        QCOMPARE(sendOnce(true).constFirst(), QStringLiteral("Nessuna modifica da pubblicare."));
    }

    // What an earlier send noted is only trusted when it reads whole and names this place.
    void aManifestThatCannotBeReadCountsAsNone()
    {
        QTemporaryDir folder;
        const QString place = QStringLiteral("ftp://mario@127.0.0.1:21/www");
        ftp::Manifest written = ftp::Manifest::load(folder.path(), place);
        written.files.insert(QStringLiteral("a.jpg"), {1, QByteArray(64, 'a')});
        QVERIFY(written.save());
        QCOMPARE(ftp::Manifest::load(folder.path(), place).files, written.files);
        QVERIFY(ftp::Manifest::load(folder.path(), place + QStringLiteral("/altro")).files.isEmpty());

        const QStringList stored = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        QFile file(folder.filePath(stored.first()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray whole = file.readAll();
        file.resize(0);
        file.write(whole.left(whole.size() / 2));
        file.close();
        QVERIFY(ftp::Manifest::load(folder.path(), place).files.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SecurePublishing)
#include "tst_securepublishing.moc"
