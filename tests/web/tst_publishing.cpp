/*
 * Drives the publishing window the way a user does, clicking its buttons and double-clicking
 * entries in its folder list. It works against an FTP test server whose account comes from the
 * environment and, in one test, an SFTP server. ScriptedServices is installed before each window;
 * the tests read the boxes the window showed from messages->shown and queue the user's answers in
 * messages->answers, so a Yes must be enqueued before any click that asks for confirmation. A
 * click that starts network work is followed by a wait for stepFinished. The helpers read the
 * window's state back by object name: the log list, the list of server entries and which controls
 * are enabled.
 */
#include "support/FtpTestServer.h"
#include "support/ScriptedServices.h"
#include "web/frmPubblicazioneWeb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace brenzola;
using brenzola::test::FtpTestServer;
using brenzola::test::ScriptedServices;

// The publishing window against the FTP test server, through its own buttons and lists.
class TestPublishing : public QObject {
    Q_OBJECT

    FtpTestServer m_server;
    // Installed afresh in init before each window is created, so recorded boxes and queued answers
    // belong to the current test.
    ScriptedServices m_services;
    std::unique_ptr<QTemporaryDir> m_local;
    // cleanup destroys the window before the local folder, so the window never outlives the folder
    // it was given in Init.
    std::unique_ptr<frmPubblicazioneWeb> m_window;

    // Finds a widget by object name. The callers use the result without checking it, so every name
    // used in these tests must exist in the window.
    template <typename T>
    T *child(const char *name) const { return m_window->findChild<T *>(QString::fromLatin1(name)); }
    QLineEdit *box(const char *name) const { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    // The tests expect the log to restart at each connection attempt: after a dropped send, the
    // first line is "Connesso!" again.
    QStringList log() const
    {
        QStringList lines;
        const QListWidget *list = child<QListWidget>("lstLOG");
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines;
    }
    QStringList entries() const
    {
        QStringList names;
        const QListWidget *list = child<QListWidget>("lvwHost");
        for (int i = 0; i < list->count(); ++i)
            names.append(list->item(i)->text());
        return names;
    }
    // Names come back in this fixed order and only when enabled, so expected lists follow this
    // order, not the order of the clicks.
    QStringList enabled() const
    {
        QStringList names;
        for (const char *name : {"txtServer", "txtUtente", "txtPassword", "cmdSali", "cmdConnetti", "cmdDisconnetti",
                                 "cmdInterrompi", "cmdInvia", "cmdChiudi"}) {
            if (child<QWidget>(name)->isEnabled())
                names.append(QString::fromLatin1(name));
        }
        return names;
    }
    // Pages of the catalogue folder to send, each "riga" and a Windows line end.
    bool writeLocal(std::initializer_list<const char *> names) const
    {
        // Each file gets the 6 bytes "riga" plus CR LF. A short write or a failed open returns
        // false.
        for (const char *name : names) {
            QFile page(QDir(m_local->path()).filePath(QString::fromLatin1(name)));
            if (!page.open(QIODevice::WriteOnly) || page.write("riga\r\n") != 6)
                return false;
        }
        return true;
    }
    // Clicks and waits until the step the click started has ended.
    bool clickAndWait(const char *name)
    {
        // The spy is created before the click so an emission during the click is recorded. wait
        // gives up after 20 seconds and then returns false.
        QSignalSpy finished(m_window.get(), &frmPubblicazioneWeb::stepFinished);
        QTest::mouseClick(button(name), Qt::LeftButton);
        return finished.wait(20000);
    }
    // Server and user come from the test server; only the password varies between tests.
    bool connectAs(const QString &password)
    {
        box("txtServer")->setText(m_server.server);
        box("txtUtente")->setText(m_server.user);
        box("txtPassword")->setText(password);
        return clickAndWait("cmdConnetti");
    }
    // Emits itemDoubleClicked directly in place of a real double-click. It returns false when no
    // entry has exactly that name, or when no step ends within 20 seconds, as happens for an entry
    // the window takes for a file.
    bool enter(const QString &name)
    {
        QListWidget *list = child<QListWidget>("lvwHost");
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        QSignalSpy finished(m_window.get(), &frmPubblicazioneWeb::stepFinished);
        emit list->itemDoubleClicked(found.first());
        return finished.wait(20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every send notes what it sent, in the user's data folder: a folder of the tests' own.
        QStandardPaths::setTestModeEnabled(true);
        // A missing server setup fails the whole run with its description instead of skipping it.
        if (const QString missing = FtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        m_server = FtpTestServer::fromEnvironment();
    }

    void init()
    {
        m_services = ScriptedServices::install();
        m_local = std::make_unique<QTemporaryDir>();
        m_window = std::make_unique<frmPubblicazioneWeb>();
        // The list name passed here appears in the window title between brackets.
        m_window->Init(m_local->path(), QStringLiteral("Giardino"));
        // Shown so that isVisible checks and mouse clicks work on real widgets.
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        m_local.reset();
    }

    void itOpensNotConnected()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pubblicazione Listino sul Web [Giardino]"));
        // Only the account fields, Connetti and Chiudi are enabled. txtCD shows the current remote
        // folder and is never typed into.
        QCOMPARE(enabled(), (QStringList{"txtServer", "txtUtente", "txtPassword", "cmdConnetti", "cmdChiudi"}));
        QVERIFY(!child<QProgressBar>("pbrUpload")->isVisible());
        QCOMPARE(box("txtPassword")->echoMode(), QLineEdit::Password);
        QVERIFY(box("txtCD")->isReadOnly());
    }

    // Each row leaves one field empty, in the order the window checks them. The password is never
    // filled in, so the last row reaches the password check with both server and user present.
    void connectAsksForTheAccountInOrder_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no server") << QString() << QStringLiteral("mario") << QStringLiteral("Indirizzo del Server FTP");
        QTest::newRow("no user") << QStringLiteral("ftp.example.it") << QString() << QStringLiteral("Utente");
        QTest::newRow("no password") << QStringLiteral("ftp.example.it") << QStringLiteral("mario")
                                     << QStringLiteral("Password");
    }

    void connectAsksForTheAccountInOrder()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, caption);
        box("txtServer")->setText(server);
        box("txtUtente")->setText(user);
        QTest::mouseClick(button("cmdConnetti"), Qt::LeftButton);
        // Exactly one box: the window stops at the first empty field, and the caption names that
        // field in brackets.
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown[0].caption, QStringLiteral("Brenzola [") + caption + u']');
        QCOMPARE(m_services.messages->shown[0].text, QStringLiteral("E' stato omesso un campo obbligatorio!"));
        // No step starts and nothing is logged.
        QVERIFY(!m_window->busy());
        QCOMPARE(log(), QStringList());
    }

    void wrongPasswordLeavesItNotConnected()
    {
        // connectAs still returns true, because a refused login ends its step.
        QVERIFY(connectAs(QStringLiteral("sbagliata")));
        // The window's own line comes first, then the client error with its code, then the
        // server's reply.
        QCOMPARE(log(), (QStringList{QStringLiteral("Non connesso!"),
                                     QStringLiteral("InternetConnect error code: 67 Message: Login denied"),
                                     QStringLiteral("530 Authentication failed.")}));
        QCOMPARE(enabled(), (QStringList{"txtServer", "txtUtente", "txtPassword", "cmdConnetti", "cmdChiudi"}));
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    void browsingTheServersFolders()
    {
        const auto remote = m_server.newFolder();
        const QString name = FtpTestServer::remoteName(*remote);
        // The remote folder holds a folder "www" and an empty file "cgi.bin", whose name has a
        // dot.
        QDir(remote->path()).mkdir(QStringLiteral("www"));
        QFile(QDir(remote->path()).filePath(QStringLiteral("cgi.bin"))).open(QIODevice::WriteOnly);

        QVERIFY(connectAs(m_server.password));
        QCOMPARE(log().value(0), QStringLiteral("Connesso!"));
        QCOMPARE(enabled(), (QStringList{"cmdDisconnetti", "cmdInvia", "cmdChiudi"}));
        QVERIFY(entries().contains(name));

        QVERIFY(enter(name));
        QCOMPARE(box("txtCD")->text(), name);
        QCOMPARE(entries(), (QStringList{"www", "cgi.bin"}));
        // Sali becomes enabled once the current folder is below the root.
        QCOMPARE(enabled(), (QStringList{"cmdSali", "cmdDisconnetti", "cmdInvia", "cmdChiudi"}));

        // An entry with a dot is taken for a file: the double-click does nothing.
        const int lines = static_cast<int>(log().size());
        QListWidget *list = child<QListWidget>("lvwHost");
        // Emitted directly rather than through enter, which would wait 20 seconds for a step that
        // never comes. Not busy right afterwards and an unchanged log show that no step began.
        emit list->itemDoubleClicked(list->findItems(QStringLiteral("cgi.bin"), Qt::MatchExactly).first());
        QVERIFY(!m_window->busy());
        QCOMPARE(log().size(), lines);

        QVERIFY(enter(QStringLiteral("www")));
        QCOMPARE(box("txtCD")->text(), name + QStringLiteral("/www"));
        // Entering an empty folder logs that it is empty.
        QCOMPARE(log().constLast(), QStringLiteral("La cartella in uso è vuota"));
        QVERIFY(clickAndWait("cmdSali"));
        // Two steps up lead from "…/www" to the root. The root shows as an empty txtCD, "Cartella
        // principale" is logged only on reaching it, and Sali is disabled there.
        QVERIFY(clickAndWait("cmdSali"));
        QCOMPARE(box("txtCD")->text(), QString());
        QCOMPARE(log().filter(QStringLiteral("Cartella principale")).size(), 1);
        QVERIFY(!button("cmdSali")->isEnabled());

        QVERIFY(clickAndWait("cmdDisconnetti"));
        QCOMPARE(log().constLast(), QStringLiteral("Disconnesso!"));
        QCOMPARE(enabled(), (QStringList{"txtServer", "txtUtente", "txtPassword", "cmdConnetti", "cmdChiudi"}));
        // The password must never appear in the log.
        QVERIFY(!log().join(u'\n').contains(m_server.password));
    }

    void sendingTheCatalogue()
    {
        QVERIFY(writeLocal({"index.html", "EL00000001.html", "back.jpg"}));
        const auto remote = m_server.newFolder();
        QVERIFY(connectAs(m_server.password));
        QVERIFY(enter(FtpTestServer::remoteName(*remote)));

        // Not confirmed: nothing is sent.
        QTest::mouseClick(button("cmdInvia"), Qt::LeftButton);
        QVERIFY(!m_window->busy());
        QCOMPARE(QDir(remote->path()).entryList(QDir::Files), QStringList());

        // Cleared so that index 0 is this send's confirmation and index 1 its success box.
        m_services.messages->shown.clear();
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QVERIFY(clickAndWait("cmdInvia"));
        QCOMPARE(m_services.messages->shown.value(0).caption, QStringLiteral("Brenzola [Invia]"));
        QCOMPARE(m_services.messages->shown.value(0).text, QStringLiteral("Confermi l'operazione?"));
        QCOMPARE(m_services.messages->shown.value(1).text, QStringLiteral("Operazione eseguita con successo!"));
        // One line per file, in case-insensitive name order (back, EL…, index), then the summary
        // line.
        QCOMPARE(log().mid(log().size() - 4),
                 (QStringList{QStringLiteral("[back.jpg] File trasferito con successo!"),
                              QStringLiteral("[EL00000001.html] File trasferito con successo!"),
                              QStringLiteral("[index.html] File trasferito con successo!"),
                              QStringLiteral("Listino transferito con successo!")}));
        QCOMPARE(QDir(remote->path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
                 (QStringList{"back.jpg", "EL00000001.html", "index.html"}));
        QVERIFY(!child<QProgressBar>("pbrUpload")->isVisible());
        // After the send the window stays connected inside the same folder.
        QCOMPARE(enabled(), (QStringList{"cmdSali", "cmdDisconnetti", "cmdInvia", "cmdChiudi"}));
    }

    void interruptingASend()
    {
        // 300 files of 2000 bytes each, named F0000 to F0299, so the send is still running when
        // Interrompi is clicked.
        for (int i = 0; i < 300; ++i) {
            QFile file(QDir(m_local->path()).filePath(QStringLiteral("F%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(2000, 'x'));
        }
        const auto remote = m_server.newFolder();
        QVERIFY(connectAs(m_server.password));
        QVERIFY(enter(FtpTestServer::remoteName(*remote)));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // Created before the click, because the step ends long after mouseClick returns.
        QSignalSpy finished(m_window.get(), &frmPubblicazioneWeb::stepFinished);
        QTest::mouseClick(button("cmdInvia"), Qt::LeftButton);
        // The window answers while the files go: the progress bar shows and the stop is there.
        QVERIFY(m_window->busy());
        QVERIFY(child<QProgressBar>("pbrUpload")->isVisible());
        // The progress bar's maximum is the number of files to send.
        QCOMPARE(child<QProgressBar>("pbrUpload")->maximum(), 300);
        QCOMPARE(enabled(), (QStringList{"cmdInterrompi", "cmdChiudi"}));
        QTest::mouseClick(button("cmdInterrompi"), Qt::LeftButton);
        // Once clicked, Interrompi disables itself until the step ends.
        QVERIFY(!button("cmdInterrompi")->isEnabled());
        QVERIFY(finished.wait(60000));
        QVERIFY2(log().constLast().startsWith(QStringLiteral("Invio interrotto: ")), qPrintable(log().constLast()));
        const qsizetype sent = QDir(remote->path()).entryList(QDir::Files).size();
        QVERIFY2(sent < 300, qPrintable(QString::number(sent)));
        // Every file that reached the server has exactly one success line.
        QCOMPARE(log().filter(QStringLiteral("File trasferito con successo!")).size(), sent);
        // No success message after an interrupted send.
        QCOMPARE(m_services.messages->shown.size(), 1);
        QVERIFY(!child<QProgressBar>("pbrUpload")->isVisible());
    }

    // The server hangs up in the middle of a file (the test server does for a name that begins
    // with "chiudi-"): the log says so, the window comes back from its busy state not
    // connected and without a success message, and connecting again sends the rest.
    void aConnectionDroppedDuringASend()
    {
        const QDir here(m_local->path());
        // The middle file is 8 << 20, that is 8,388,608 bytes, so the transfer is still under way
        // when the server hangs up. The other two files are one byte each.
        const QList<std::pair<QString, QByteArray>> files{{QStringLiteral("a.jpg"), "a"},
                                                          {QStringLiteral("chiudi-foto.jpg"), QByteArray(8 << 20, 'x')},
                                                          {QStringLiteral("z.jpg"), "z"}};
        for (const auto &[name, bytes] : files) {
            QFile file(here.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const auto remote = m_server.newFolder();
        const QString folder = FtpTestServer::remoteName(*remote);
        QVERIFY(connectAs(m_server.password));
        QVERIFY(enter(folder));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // Returns true although the send fails, because the step still ends.
        QVERIFY(clickAndWait("cmdInvia"));

        QCOMPARE(log().constLast(), QStringLiteral("Il collegamento con il server FTP %1 si è interrotto durante l'invio del "
                                                   "file chiudi-foto.jpg: il file non è stato trasferito.")
                                        .arg(m_server.server));
        QVERIFY(log().contains(QStringLiteral("[chiudi-foto.jpg] File non trasferito!")));
        QVERIFY(!log().contains(QStringLiteral("Listino transferito con successo!")));
        QVERIFY(!m_window->busy());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!child<QProgressBar>("pbrUpload")->isVisible());
        QCOMPARE(m_services.messages->shown.size(), 1);   // the confirmation, no success
        // Back to not connected: only the account fields, Connetti and Chiudi are enabled, and the
        // current folder and server listing are cleared.
        QCOMPARE(enabled(), (QStringList{"txtServer", "txtUtente", "txtPassword", "cmdConnetti", "cmdChiudi"}));
        QCOMPARE(box("txtCD")->text(), QString());
        QCOMPARE(entries(), QStringList());
        // The send stops at the dropped file, so z.jpg, which comes after it, never arrives.
        QVERIFY(!QDir(remote->path()).exists(QStringLiteral("z.jpg")));

        QVERIFY(QFile::remove(here.filePath(QStringLiteral("chiudi-foto.jpg"))));
        // The account fields keep their text after the drop, so Connetti works without filling
        // them in again.
        QVERIFY(clickAndWait("cmdConnetti"));
        QCOMPARE(log().value(0), QStringLiteral("Connesso!"));
        QVERIFY(enter(folder));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QVERIFY(clickAndWait("cmdInvia"));
        QCOMPARE(m_services.messages->shown.last().text, QStringLiteral("Operazione eseguita con successo!"));
        QVERIFY(QDir(remote->path()).exists(QStringLiteral("z.jpg")));
    }

    // Closing during a step does not wait for a server that says nothing.
    // With "Pubblica solo le modifiche" a second send of the same catalogue sends nothing.
    void sendingOnlyTheChanges()
    {
        QVERIFY(writeLocal({"index.html", "back.jpg"}));
        const auto remote = m_server.newFolder();
        QVERIFY(connectAs(m_server.password));
        QVERIFY(enter(FtpTestServer::remoteName(*remote)));
        QCheckBox *changedOnly = child<QCheckBox>("chkSoloModifiche");
        QCOMPARE(changedOnly->text(), QStringLiteral("Pubblica solo le modifiche"));
        // The "changes only" box starts unchecked.
        QVERIFY(!changedOnly->isChecked());
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QVERIFY(clickAndWait("cmdInvia"));
        // The first send transfers both files.
        QCOMPARE(log().filter(QStringLiteral("File trasferito con successo!")).size(), 2);

        changedOnly->setChecked(true);
        const qsizetype before = log().size();
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QVERIFY(clickAndWait("cmdInvia"));
        // With the box checked, the second send logs a summary line first, then each unchanged
        // file in name order, then the usual success line; nothing is transferred.
        QCOMPARE(log().mid(before), (QStringList{QStringLiteral("Nessuna modifica da pubblicare."),
                                                 QStringLiteral("[back.jpg] Invariato, non inviato."),
                                                 QStringLiteral("[index.html] Invariato, non inviato."),
                                                 QStringLiteral("Listino transferito con successo!")}));
    }

    // An SFTP server whose host key is unknown: the window asks, naming the fingerprint. No
    // stores nothing; Yes stores the key in ~/.ssh/known_hosts and connects again, and from
    // then on the key is known and nobody is asked.
    void anUnknownHostKeyIsAcceptedOnlyWhenTheUserSaysSo()
    {
        if (qEnvironmentVariableIsEmpty("BRENZOLA_TEST_SFTP_URL"))
            QFAIL("BRENZOLA_TEST_SFTP_URL is not set: run the tests through scripts/test.sh");
        const QUrl url(qEnvironmentVariable("BRENZOLA_TEST_SFTP_URL"));
        const QString fingerprint = qEnvironmentVariable("BRENZOLA_TEST_SFTP_FINGERPRINT");
        // HOME points at an empty temporary folder, so known_hosts starts absent and the real one
        // is never touched. The scope guard restores HOME even when a QVERIFY returns early.
        QTemporaryDir home;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
        const QString known = home.filePath(QStringLiteral(".ssh/known_hosts"));

        // The test server takes keys only: the password is refused once the host is trusted.
        box("txtServer")->setText(QStringLiteral("sftp://%1:%2").arg(url.host()).arg(url.port()));
        box("txtUtente")->setText(url.userName());
        box("txtPassword")->setText(QStringLiteral("segreta"));
        // No answer is queued, so the host-key question is declined: the fingerprint appears in
        // both the box and the log, and no known_hosts file is written.
        QVERIFY(clickAndWait("cmdConnetti"));
        QCOMPARE(m_services.messages->shown.size(), 1);
        QVERIFY2(m_services.messages->shown[0].text.contains(fingerprint), qPrintable(m_services.messages->shown[0].text));
        QVERIFY(log().constLast().contains(fingerprint));
        QVERIFY(!QFile::exists(known));
        QVERIFY(!m_window->busy());

        m_services.messages->shown.clear();
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QSignalSpy finished(m_window.get(), &frmPubblicazioneWeb::stepFinished);
        QTest::mouseClick(button("cmdConnetti"), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        // Yes stores the key and starts a second connection, so two stepFinished emissions are
        // expected. If both came during the first wait, the size check avoids waiting for a third.
        QVERIFY(finished.size() == 2 || finished.wait(20000));
        // Only the host-key question is shown; the second connection asks nothing.
        QCOMPARE(m_services.messages->shown.size(), 1);
        QVERIFY2(log().contains(QStringLiteral("Chiave dell'host sftp://%1:%2 accettata e memorizzata: %3")
                                    .arg(url.host()).arg(url.port()).arg(fingerprint)),
                 qPrintable(log().join(u'\n')));
        QFile stored(known);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The stored line must hold the server's ed25519 key.
        QVERIFY(stored.readAll().contains("ssh-ed25519"));

        m_services.messages->shown.clear();
        // A third connection finds the key known: no box, and no refusal in the log.
        QVERIFY(clickAndWait("cmdConnetti"));
        QVERIFY(m_services.messages->shown.isEmpty());
        QVERIFY2(!log().join(u'\n').contains(QStringLiteral("rifiutata")), qPrintable(log().join(u'\n')));
        QVERIFY(!log().join(u'\n').contains(QStringLiteral("segreta")));
    }

    void closingEndsAWaitingStep()
    {
        // Accepts connections but never replies, so the connection step stays busy waiting for the
        // server.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        box("txtServer")->setText(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        box("txtUtente")->setText(QStringLiteral("mario"));
        box("txtPassword")->setText(QStringLiteral("segreta"));
        QTest::mouseClick(button("cmdConnetti"), Qt::LeftButton);
        QVERIFY(m_window->busy());
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button("cmdChiudi"), Qt::LeftButton);
        // Closing must return within 5 seconds, not wait for the silent server.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!m_window->isVisible());
        QVERIFY(!m_window->busy());
    }
};

// The window's widgets need a full QApplication.
QTEST_MAIN(TestPublishing)
#include "tst_publishing.moc"
