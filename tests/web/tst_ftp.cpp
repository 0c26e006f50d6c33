/*
 * Tests the FTP publisher and its reply parser against a live test server whose connection details
 * come from the environment, plus two bare local listeners that accept a connection and never
 * reply. Each test opens its own PublishingSession, whose log collects the lines the publisher
 * writes, and most give it a fresh remote folder from FtpTestServer::newFolder, so every check
 * reads the server's files on local disk. The publisher must connect before it can change folder,
 * list or send. Every logged line across the run also lands in everyLine, and the last step checks
 * that the password never appeared in it.
 */
#include "support/FtpTestServer.h"
#include "support/PublishingSession.h"
#include "web/FtpClient.h"
#include "web/FtpPublisher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QTest>

#include <thread>

using namespace brenzola;
using brenzola::test::PublishingSession;
using brenzola::test::everyLine;
using brenzola::test::readFile;
using brenzola::test::writeFile;
using brenzola::test::FtpTestServer;

class tst_Ftp : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test; a QFAIL here fails the whole run, so no test meets a
    // half-configured server.
    void initTestCase()
    {
        // Every send notes what it sent, in the user's data folder: a folder of the tests' own.
        QStandardPaths::setTestModeEnabled(true);
        // missing() returns a non-empty reason when the test server cannot be used.
        if (const QString missing = FtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        m_server = FtpTestServer::fromEnvironment();
    }

    void cleanupTestCase()
    {
        // An empty everyLine would make the password check below pass without checking anything.
        QVERIFY(!everyLine.isEmpty());
        // The password must appear in no logged line of any test, not even in error replies.
        QVERIFY(!everyLine.join(u'\n').contains(m_server.password));
    }

    void wrongPasswordIsRefusedWithTheServersReply()
    {
        // The log must hold exactly three lines, in this order: the summary, the coded error and
        // the server's own 530 reply.
        PublishingSession session;
        QVERIFY(!session.publisher.connectTo(m_server.server, m_server.user, QStringLiteral("sbagliata")));
        QCOMPARE(session.log, (QStringList{QStringLiteral("Non connesso!"),
                                           QStringLiteral("InternetConnect error code: 67 Message: Login denied"),
                                           QStringLiteral("530 Authentication failed.")}));
        QVERIFY(!session.publisher.connected());
    }

    // Each row holds something the server box refuses: a path, a user part, a blank instead of a
    // colon, and a port that is not a number.
    void serverBoxTakesAHostAndAPortOnly_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("path") << QStringLiteral("127.0.0.1/altro");
        QTest::newRow("user") << QStringLiteral("mario@127.0.0.1");
        QTest::newRow("blank") << QStringLiteral("127.0.0.1 21");
        QTest::newRow("port not a number") << QStringLiteral("127.0.0.1:ventuno");
    }

    // A refused box still logs the summary first and error code 3 second; the message text after
    // the code is not checked.
    void serverBoxTakesAHostAndAPortOnly()
    {
        QFETCH(QString, server);
        PublishingSession session;
        QVERIFY(!session.publisher.connectTo(server, m_server.user, m_server.password));
        QCOMPARE(session.log.value(0), QStringLiteral("Non connesso!"));
        QVERIFY2(session.log.value(1).startsWith(QStringLiteral("InternetConnect error code: 3 Message: ")),
                 qPrintable(session.log.join(u'\n')));
    }

    // The folder a PWD reply names, which the next CWD sends back: a folder that no command
    // line can carry is none.
    void pwdReplyNamesTheFolder_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("folder"); // empty: none
        QTest::newRow("plain") << QByteArray("257 \"/www/listino\" is the current directory") << QByteArray("/www/listino");
        // Inside the quotes a doubled quote stands for one: "/a ""b""" reads /a, then one quote,
        // then b, then one quote, and the lone quote after that closes the name, giving /a "b".
        QTest::newRow("doubled quotes") << QByteArray("257 \"/a \"\"b\"\"\" is current") << QByteArray("/a \"b\"");
        QTest::newRow("no quotes") << QByteArray("257 /www") << QByteArray();
        QTest::newRow("never closed") << QByteArray("257 \"/www") << QByteArray();
        // The whole reply is a quoted line feed followed by a tab; a name holding a line feed is
        // refused even without a 257 code in front.
        QTest::newRow("line feed") << QByteArray("\"\n\"\t") << QByteArray();
        QTest::newRow("carriage return") << QByteArray("257 \"/www\rDELE index.html\"") << QByteArray();
        // The explicit length 17 keeps the embedded NUL and the six bytes of "/altro" plus the
        // closing quote, which a C-string constructor would cut off at the NUL.
        QTest::newRow("NUL") << QByteArray("257 \"/www\0/altro\"", 17) << QByteArray();
    }

    void pwdReplyNamesTheFolder()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, folder);
        QCOMPARE(ftp::folderOfReply(reply), folder);
    }

    void connectingKeepsTheRootAndListsIt()
    {
        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QCOMPARE(session.log.value(0), QStringLiteral("Connesso!"));
        QVERIFY(session.publisher.connected());
        // At the server's root the relative folder is empty, not "/".
        QCOMPARE(session.publisher.relativeFolder(), QString());
        session.publisher.disconnect();
        QCOMPARE(session.log.constLast(), QStringLiteral("Disconnesso!"));
        QVERIFY(!session.publisher.connected());
    }

    // The kind of an entry comes from its name alone: a "." makes a file, a blank ends the name.
    void listingSplitsFoldersAndFilesByName()
    {
        const auto folder = m_server.newFolder();
        QDir here(folder->path());
        for (const char *name : {"cgi.bin", "images"})
            QVERIFY(here.mkdir(QString::fromLatin1(name)));
        // "a b.html" lists as "a": the blank cuts the name before its dot, so it counts as a
        // folder.
        for (const char *name : {"README", "a b.html", "Zeta.txt", "alpha.html"})
            writeFile(here.filePath(QString::fromLatin1(name)), "x");

        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QVERIFY(session.publisher.changeFolder(FtpTestServer::remoteName(*folder)));
        session.publisher.list();
        // Both lists sort without regard to case: README follows images, where a byte order would
        // put it first.
        QCOMPARE(session.publisher.folders(), (QStringList{"a", "images", "README"}));
        // cgi.bin is a real folder on disk but lists as a file because of its dot.
        QCOMPARE(session.publisher.files(), (QStringList{"alpha.html", "cgi.bin", "Zeta.txt"}));
    }

    void goingDownAndUp()
    {
        const auto folder = m_server.newFolder();
        const QString name = FtpTestServer::remoteName(*folder);
        QDir(folder->path()).mkdir(QStringLiteral("images"));
        QDir(folder->path()).mkdir(QStringLiteral("cgi.bin"));
        writeFile(QDir(folder->path()).filePath(QStringLiteral("README")), "x");

        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        // goDown both enters the folder and lists it, which fills folders().
        session.publisher.goDown(name);
        QCOMPARE(session.publisher.relativeFolder(), name);
        QCOMPARE(session.publisher.folders(), (QStringList{"images", "README"}));

        // A name with a dot cannot be entered: nothing happens, nothing is logged.
        session.log.clear();
        // cgi.bin lists as a file, so goDown ignores it without asking the server.
        session.publisher.goDown(QStringLiteral("cgi.bin"));
        QCOMPARE(session.log, QStringList());
        QCOMPARE(session.publisher.relativeFolder(), name);

        // A dot-less file is listed as a folder; the server refuses to enter it.
        session.publisher.goDown(QStringLiteral("README"));
        QCOMPARE(session.log.value(0), QStringLiteral("Impossibile assegnare la nuova cartella!"));
        QCOMPARE(session.log.value(1),
                 QStringLiteral("FtpSetCurrentDirectory error code: 21 Message: Quote command returned error"));
        // The third line is the server's own 550 refusal, whose wording varies; only its code is
        // checked.
        QVERIFY2(session.log.value(2).startsWith(QStringLiteral("550 ")), qPrintable(session.log.join(u'\n')));
        QCOMPARE(session.publisher.relativeFolder(), name);

        session.log.clear();
        session.publisher.goDown(QStringLiteral("images"));
        // The log shows the full path with a leading slash, while relativeFolder() holds it
        // without one.
        QCOMPARE(session.log, (QStringList{QStringLiteral("La cartella attuale è /") + name + QStringLiteral("/images"),
                                           QStringLiteral("La cartella in uso è vuota")}));
        QCOMPARE(session.publisher.relativeFolder(), name + QStringLiteral("/images"));

        session.log.clear();
        session.publisher.goUp();
        // Going up lists the parent again, so folders() is back to what it held before.
        QCOMPARE(session.log.value(0), QStringLiteral("La cartella attuale è /") + name);
        QCOMPARE(session.publisher.folders(), (QStringList{"images", "README"}));
        session.publisher.goUp();
        // A second goUp reaches the root, where the relative folder empties.
        QCOMPARE(session.log.constLast(), QStringLiteral("Cartella principale del server ..."));
        QCOMPARE(session.publisher.relativeFolder(), QString());
    }

    // Names ending in lower-case "html" go as text, so the server stores its own line ends;
    // everything else arrives byte for byte.
    void sendChoosesTextOrBinaryByName()
    {
        QTemporaryDir local;
        const QByteArray page = "<html>\r\n<body>\r\n</body>\r\n</html>\r\n";
        // The length 12 keeps the embedded NUL, and the bytes include a lone CR and LF a text
        // transfer would alter, so any conversion shows up.
        const QByteArray picture("\x89PNG\r\n\x1a\n\0\r\n\xff", 12);
        writeFile(local.filePath(QStringLiteral("index.html")), page);
        writeFile(local.filePath(QStringLiteral("EL00000001.html")), page);
        writeFile(local.filePath(QStringLiteral("PAGE.HTML")), page);
        writeFile(local.filePath(QStringLiteral("back.jpg")), picture);
        QDir(local.path()).mkdir(QStringLiteral("sub"));
        // A sub-folder and a dot-file sit among the files; neither may be sent, so the total below
        // is 4.
        writeFile(local.filePath(QStringLiteral(".nascosto")), "x");

        const auto remote = m_server.newFolder();
        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QVERIFY(session.publisher.changeFolder(FtpTestServer::remoteName(*remote)));
        session.log.clear();
        QList<std::pair<int, int>> steps;
        // The callback receives the number of files sent so far and the total.
        QVERIFY(session.publisher.send(local.path(), [&](int sent, int total) { steps.append({sent, total}); }));

        // Files go in case-insensitive name order (back, EL, index, PAGE) and one closing line
        // follows the last.
        QCOMPARE(session.log, (QStringList{QStringLiteral("[back.jpg] File trasferito con successo!"),
                                           QStringLiteral("[EL00000001.html] File trasferito con successo!"),
                                           QStringLiteral("[index.html] File trasferito con successo!"),
                                           QStringLiteral("[PAGE.HTML] File trasferito con successo!"),
                                           QStringLiteral("Listino transferito con successo!")}));
        // Progress arrives before each file and once more after the last, so 4 files give 5 steps,
        // from 0 to 4.
        QCOMPARE(steps, (QList<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
        const QByteArray unixPage = QByteArray(page).replace("\r\n", "\n");
        const QDir there(remote->path());
        QCOMPARE(readFile(there.filePath(QStringLiteral("index.html"))), unixPage);
        QCOMPARE(readFile(there.filePath(QStringLiteral("EL00000001.html"))), unixPage);
        // PAGE.HTML is upper-case, so it goes as binary and keeps its CR LF line ends.
        QCOMPARE(readFile(there.filePath(QStringLiteral("PAGE.HTML"))), page);
        QCOMPARE(readFile(there.filePath(QStringLiteral("back.jpg"))), picture);
        QVERIFY(!there.exists(QStringLiteral(".nascosto")));

        // Sending again replaces the files of the same name.
        writeFile(local.filePath(QStringLiteral("back.jpg")), "nuova");
        // The second send passes no callback, so the callback is optional.
        QVERIFY(session.publisher.send(local.path()));
        QCOMPARE(readFile(there.filePath(QStringLiteral("back.jpg"))), QByteArray("nuova"));
    }

    void interruptedSendStopsAfterTheCurrentFile()
    {
        QTemporaryDir local;
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            writeFile(local.filePath(QString::fromLatin1(name)), name);
        const auto remote = m_server.newFolder();
        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QVERIFY(session.publisher.changeFolder(FtpTestServer::remoteName(*remote)));
        session.log.clear();
        std::atomic_bool interrupted = false;
        // The callback raises the flag once one file has gone (sent == 1); the publisher checks
        // the flag before the next file, so only a.jpg arrives and send returns false.
        QVERIFY(!session.publisher.send(local.path(), [&](int sent, int) { interrupted = sent == 1; }, &interrupted));
        // Of three files only one arrived, so the closing line counts 2 of 3 not sent.
        QCOMPARE(session.log, (QStringList{QStringLiteral("[a.jpg] File trasferito con successo!"),
                                           QStringLiteral("Invio interrotto: 2 file su 3 non trasferiti.")}));
        QCOMPARE(QDir(remote->path()).entryList(QDir::Files), QStringList{"a.jpg"});
    }

    void failedFileStopsTheSend()
    {
        QTemporaryDir local;
        for (const char *name : {"a.jpg", "b.jpg"})
            writeFile(local.filePath(QString::fromLatin1(name)), name);
        auto remote = m_server.newFolder();
        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QVERIFY(session.publisher.changeFolder(FtpTestServer::remoteName(*remote)));
        session.log.clear();
        // Destroying the temporary folder deletes it on disk, so the server can store nothing
        // there.
        remote.reset(); // the remote folder vanishes under the session
        QVERIFY(!session.publisher.send(local.path()));
        QCOMPARE(session.log.value(0), QStringLiteral("[a.jpg] File non trasferito!"));
        QVERIFY2(session.log.value(1).startsWith(QStringLiteral("FtpPutFile error code: ")),
                 qPrintable(session.log.join(u'\n')));
        QVERIFY(session.log.value(2).startsWith(QStringLiteral("550 ")));
        // Exactly three lines: the send stops at a.jpg, with no line for b.jpg and no closing
        // summary.
        QCOMPARE(session.log.size(), 3);
    }

    // The server hangs up in the middle of a file (the test server does for a name that
    // begins with "chiudi-"): the log says so in words, naming the server and the file, the
    // send stops there and the session is over. A small file has left whole when the server
    // hangs up, so the library waits for the reply; a large one is still leaving.
    void aConnectionDroppedDuringAFileEndsTheSend_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("awaiting the reply") << QStringLiteral("chiudi-listino.html") << 100;
        // 8 << 20 is 8 MiB, large enough to be still in transit when the server hangs up.
        QTest::newRow("still leaving") << QStringLiteral("chiudi-foto.jpg") << (8 << 20);
    }

    void aConnectionDroppedDuringAFileEndsTheSend()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QTemporaryDir local;
        writeFile(local.filePath(QStringLiteral("a.jpg")), "a");
        // Names sort a.jpg, chiudi-..., z.jpg, so one good file goes before the dropped one and
        // one is left after it.
        writeFile(local.filePath(name), QByteArray(size, 'x'));
        writeFile(local.filePath(QStringLiteral("z.jpg")), "z");
        const auto remote = m_server.newFolder();
        const QString folder = FtpTestServer::remoteName(*remote);
        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QVERIFY(session.publisher.changeFolder(folder));
        session.log.clear();
        QList<int> progress;
        QVERIFY(!session.publisher.send(local.path(), [&](int sent, int) { progress.append(sent); }));

        QVERIFY2(session.log.size() == 4, qPrintable(session.log.join(u'\n')));
        QCOMPARE(session.log.value(0), QStringLiteral("[a.jpg] File trasferito con successo!"));
        QCOMPARE(session.log.value(1), u'[' + name + QStringLiteral("] File non trasferito!"));
        // Neither the time limit (28) nor the caller's stop (42) ended it.
        QVERIFY2(QRegularExpression(QStringLiteral("^FtpPutFile error code: (?!28 |42 )\\d+ Message: ")).match(session.log.value(2)).hasMatch(),
                 qPrintable(session.log.value(2)));
        QCOMPARE(session.log.value(3), QStringLiteral("Il collegamento con il server FTP %1 si è interrotto durante l'invio "
                                                      "del file %2: il file non è stato trasferito.")
                                           .arg(m_server.server, name));
        // Progress stops at 1: the callback ran before a.jpg and before the dropped file, never
        // after it.
        QCOMPARE(progress, (QList<int>{0, 1}));
        // A dropped connection ends the session, so a new connectTo is needed before anything
        // else.
        QVERIFY(!session.publisher.connected());
        QVERIFY(!QDir(remote->path()).exists(QStringLiteral("z.jpg")));

        // A new connection picks up where the broken one left off.
        QFile::remove(local.filePath(name));
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QVERIFY(session.publisher.changeFolder(folder));
        QVERIFY(session.publisher.send(local.path()));
        QCOMPARE(readFile(QDir(remote->path()).filePath(QStringLiteral("z.jpg"))), QByteArray("z"));
    }

    void missingLocalFolderIsNoSuccess()
    {
        PublishingSession session;
        QVERIFY(session.publisher.connectTo(m_server.server, m_server.user, m_server.password));
        QVERIFY(!session.publisher.send(QStringLiteral("/nessuna/cartella")));
        // A missing local folder is reported by its path as the last log line, and send returns
        // false.
        QCOMPARE(session.log.constLast(), QStringLiteral("Cartella locale non trovata: /nessuna/cartella"));
    }

    // A server that takes the connection and never speaks ends the call at the time limit.
    void silentServerEndsAtTheTimeLimit()
    {
        // The listener accepts connections at the TCP level but never writes a greeting, so the
        // publisher waits for the server to speak.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        PublishingSession session;
        session.publisher.setTimeLimit(2);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!session.publisher.connectTo(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), m_server.user,
                                             m_server.password));
        // The 15 s bound only proves that the time limit, not some longer wait, ended the call.
        QVERIFY2(clock.elapsed() < 15000, "the time limit did not end the call");
        QCOMPARE(session.log, (QStringList{QStringLiteral("Non connesso!"),
                                           QStringLiteral("InternetConnect error code: 28 Message: Timeout was reached")}));
    }

    void abortEndsAWaitingCall()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        PublishingSession session;
        // abort() comes from a second thread while connectTo blocks the test's own thread.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            session.publisher.abort();
        });
        QVERIFY(!session.publisher.connectTo(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), m_server.user,
                                             m_server.password));
        // Joining before the check keeps the thread from outliving the session it refers to.
        stopper.join();
        QCOMPARE(session.log.value(1), QStringLiteral("InternetConnect error code: 42 Message: Operation was aborted by an application callback"));
    }

private:
    FtpTestServer m_server;
};

QTEST_GUILESS_MAIN(tst_Ftp)
#include "tst_ftp.moc"
