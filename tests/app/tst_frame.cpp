// The small windows of the frame: about box, splash, general settings, first start.
#include "app/SingleInstance.h"
#include "app/frmAboutBox.h"
#include "app/frmImpostazioniGenerali.h"
#include "app/frmPrimoAvvio.h"
#include "app/frmSplashScreen.h"
#include "core/Accounts.h"
#include "core/Database.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Settings.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "ui/Helpers.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;
using test::ScriptedServices;

// Tests the frame's small windows and startup pieces: help pages for each window in both
// languages, the single-instance lock, the about box, the splash, the general settings window and
// the first-start dialog. Settings tests each get an empty INI file from freshStore, kept in the
// temporary folder m_dir. Windows that ask questions or open help are driven through
// ScriptedServices, where answers are queued before the click and every message or help page shown
// is recorded. init clears the global interface strings before each test, so no language loaded by
// one test changes the texts another one expects.
class TestFrame : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the stores handed out, so each call to freshStore names a new file (s1.ini, s2.ini,
    // ...) and every test starts from an empty store.
    int m_stores = 0;

    // The caller owns the store and passes the window a raw pointer to it, so the store is
    // declared before the window and is destroyed after it.
    std::unique_ptr<QSettings> freshStore()
    {
        return std::make_unique<QSettings>(m_dir.path() + QStringLiteral("/s%1.ini").arg(++m_stores),
                                           QSettings::IniFormat);
    }

private Q_SLOTS:
    // Runs before every test: the expected texts below are the Italian ones, and a language file
    // loaded by an earlier test must not stay in place.
    void init() { uiStrings() = LanguageStrings(); }

    void everyWindowHasItsHelpPage()
    {
        // Every help number a window can ask for; any number added to a window needs its page in
        // both folders for this test to pass.
        const int numbers[] = {help::index, help::mainWindow, help::login, help::treePane, help::listProperties,
                               help::levelProperties, help::itemProperties, help::openLists, help::calendar,
                               help::currencyPicker, help::generalSettings, help::aboutBox, help::users,
                               help::addressBook, help::internetAgenda, help::mailEditor, help::companyData,
                               help::currencies, help::search, help::explorer, help::htmlGenerator,
                               help::webPublishing, help::webBrowser, help::sitePicker, help::recipientPicker,
                               help::firstStart, help::supplierImport, help::listExport, help::costChange,
                               help::priceChanges, help::printPreview};
        // Every page in both languages: the English one is what the English language file finds.
        for (const char *language : {"ITALIANO.LNG", "ENGLISH.LNG"}) {
            // Each round starts from empty strings, not from the table the previous language left
            // behind.
            uiStrings() = LanguageStrings();
            uiStrings().load(QStringLiteral(BRENZOLA_SHARE_DIR "/LANGUAGE/STRINGS/") + QLatin1String(language));
            // Italian pages sit directly in Help/, English ones in Help/en/.
            const QString folder = QStringLiteral(BRENZOLA_SHARE_DIR "/Help/")
                + (QLatin1String(language) == QLatin1String("ENGLISH.LNG") ? QStringLiteral("en/") : QString());
            for (int number : numbers) {
                // The path depends only on the loaded language strings, since no language is
                // passed; that is why the strings are loaded first in each round.
                const QString page = helpPagePath(QStringLiteral(BRENZOLA_SHARE_DIR), number);
                // The page must lie directly in the expected folder: after the folder prefix, the
                // rest of the path holds no further slash.
                QVERIFY2(page.startsWith(folder) && page.mid(folder.size()).indexOf(QLatin1Char('/')) < 0, qPrintable(page));
                QVERIFY2(QFile::exists(page), qPrintable(page));
            }
        }
        // The style sheet is shared by the pages of both languages.
        QVERIFY(QFile::exists(QStringLiteral(BRENZOLA_SHARE_DIR "/Help/style.css")));
    }

    void aSecondCopyFindsTheLockOfTheFirst()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The first copy keeps its lock in first.lock for as long as it runs; a second take on the
        // same folder must find it.
        InstanceLock first = takeInstanceLock(folder.path());
        QCOMPARE(first.outcome, InstanceLock::Outcome::Acquired);
        QVERIFY(first.lock);
        QCOMPARE(takeInstanceLock(folder.path()).outcome, InstanceLock::Outcome::AlreadyRunning);

        // A copy that has been running for hours is still running.
        QFile lockFile(folder.filePath(QStringLiteral("brenzola.lock")));
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        // Backdates the lock file by 3 hours (3 × 3600 = 10800 seconds): age alone must not make a
        // live lock look abandoned, and no warning is given.
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3 * 3600), QFileDevice::FileModificationTime));
        lockFile.close();
        const InstanceLock late = takeInstanceLock(folder.path());
        QCOMPARE(late.outcome, InstanceLock::Outcome::AlreadyRunning);
        QVERIFY(late.warning.isEmpty());

        // Once the first copy ends, the next one starts.
        first.lock.reset();
        QCOMPARE(takeInstanceLock(folder.path()).outcome, InstanceLock::Outcome::Acquired);
    }

    // Without a place for the lock the program still starts, and says why on stderr.
    void noPlaceForTheLockStartsTheProgram_data()
    {
        QTest::addColumn<QString>("folder");
        // An empty folder name stands for a system with no runtime folder at all.
        QTest::newRow("no runtime folder") << QString();
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent/brenzola-runtime");
    }

    void noPlaceForTheLockStartsTheProgram()
    {
        QFETCH(QString, folder);
        const InstanceLock lock = takeInstanceLock(folder);
        QCOMPARE(lock.outcome, InstanceLock::Outcome::Unavailable);
        QVERIFY(!lock.warning.isEmpty());
        // The warning names the folder when there is one, so the user can see where the lock was
        // expected.
        if (!folder.isEmpty())
            QVERIFY2(lock.warning.contains(folder), qPrintable(lock.warning));
    }

    void theAboutBoxShowsTitleVersionAndNotice()
    {
        frmAboutBox box;
        // The version is passed in, so the texts can be checked against a known number.
        box.Init(ProgramVersion::parse(QStringLiteral("2.0.2")));
        QCOMPARE(box.windowTitle(), QStringLiteral("Informazioni su Brenzola"));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("lblTitolo"))->text(), QStringLiteral("Brenzola"));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("lblVersione"))->text(), QStringLiteral("Versione 2.0.2"));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("lblPerWindows"))->text(),
                 QStringLiteral("Per sistemi Windows a 32 bit"));
        QVERIFY(box.findChild<QLabel *>(QStringLiteral("lblAutore"))->text().startsWith(QLatin1String("Autore: ")));
        QCOMPARE(box.findChild<QPlainTextEdit *>()->toPlainText(), frmAboutBox::LegalNotice());
        QVERIFY(box.findChild<QPlainTextEdit *>()->isReadOnly());
        QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
    }

    void enterAndEscCloseTheAboutBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    void enterAndEscCloseTheAboutBox()
    {
        QFETCH(int, key);
        frmAboutBox box;
        box.Init();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The key goes to the box itself, with no widget focused first.
        QTest::keyClick(&box, Qt::Key(key));
        QVERIFY(!box.isVisible());
    }

    void theSplashSaysBetaOnlyForEarlyVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("beta");
        // These rows put the edge between beta and release between 1.9.3 and 2.0.2.
        QTest::newRow("0.1.0") << "0.1.0" << true;
        QTest::newRow("1.9.3") << "1.9.3" << true;
        QTest::newRow("2.0.2") << "2.0.2" << false;
    }

    void theSplashSaysBetaOnlyForEarlyVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, beta);
        frmSplashScreen splash(ProgramVersion::parse(version));
        QCOMPARE(splash.size(), QSize(400, 263));
        auto *label = splash.findChild<QLabel *>(QStringLiteral("lblBeta"));
        // The splash is never shown here, so isVisible would be false for every row; isHidden
        // tells whether the label itself was hidden.
        QCOMPARE(!label->isHidden(), beta);
        QCOMPARE(label->text(), QStringLiteral("BETA TEST VERSION"));
        // The label spans the whole splash, whatever its text.
        QCOMPARE(label->width(), splash.width());
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    }

    void settingsWindowStartsFromTheStore()
    {
        const auto store = freshStore();
        frmImpostazioniGenerali window(nullptr, store.get());
        window.Init();
        QCOMPARE(window.windowTitle(), QStringLiteral("Impostazioni Generali"));
        // Defaults of an empty store: no SMTP server, icon set Default, no security, attachments
        // as uuencode.
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("txtSmtp"))->text(), QString());
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("cmbSet"))->currentText(), QStringLiteral("Default"));

        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("cmbSicurezza"))->currentText(), QStringLiteral("Nessuna"));
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->echoMode(), QLineEdit::Password);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lblAllegati"))->text(), QStringLiteral("Formato degli allegati"));
        auto *allegati = window.findChild<QComboBox *>(QStringLiteral("cmbAllegati"));
        QCOMPARE(allegati->count(), 2);
        QCOMPARE(allegati->currentText(), QStringLiteral("uuencode"));

        // Init reads the store again each time it is called, so the values written here must
        // appear without a new window: "1" shows as Windows Standard, "tls" as TLS and "mime" as
        // MIME.
        settings::write(*store, Setting::SmtpServer, QStringLiteral("smtp.bottega.it"));
        settings::write(*store, Setting::IconSet, QStringLiteral("1"));
        settings::write(*store, Setting::SmtpSecurity, QStringLiteral("tls"));
        settings::write(*store, Setting::SmtpUser, QStringLiteral("bottega"));
        settings::write(*store, Setting::MailAttachments, QStringLiteral("mime"));
        window.Init();
        QCOMPARE(allegati->currentText(), QStringLiteral("MIME"));
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("txtSmtp"))->text(), QStringLiteral("smtp.bottega.it"));
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("cmbSicurezza"))->currentText(), QStringLiteral("TLS"));
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("txtUtente"))->text(), QStringLiteral("bottega"));
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("cmbSet"))->currentText(),
                 QStringLiteral("Windows Standard"));
    }

    void savingAsksAndWritesOnlyOnYes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void savingAsksAndWritesOnlyOnYes()
    {
        QFETCH(bool, yes);
        // The answer is queued before the click, because the confirmation is asked while the click
        // is handled.
        const ScriptedServices scripted = ScriptedServices::install();
        scripted.messages->answers.enqueue(yes ? MessageAnswer::Yes : MessageAnswer::No);
        const auto store = freshStore();
        frmImpostazioniGenerali window(nullptr, store.get());
        window.Init();
        window.show();
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtSmtp")), QStringLiteral("mail.negozio.it"));
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtNome")), QStringLiteral("Negozio Rossi"));
        // Index 1 of the icon set, security and attachments combos is saved below as "1",
        // "starttls" and "MIME".
        window.findChild<QComboBox *>(QStringLiteral("cmbSet"))->setCurrentIndex(1);
        window.findChild<QComboBox *>(QStringLiteral("cmbSicurezza"))->setCurrentIndex(1);
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtUtente")), QStringLiteral("negozio"));
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtPassword")), QStringLiteral("cannella"));
        window.findChild<QComboBox *>(QStringLiteral("cmbAllegati"))->setCurrentIndex(1);
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtCertificati")), QStringLiteral("/etc/bottega/ca.pem"));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdSalva")), Qt::LeftButton);

        // One question only, asked before anything is written.
        QCOMPARE(scripted.messages->shown.size(), 1);
        const Message asked = scripted.messages->shown.first();
        QCOMPARE(asked.caption, QStringLiteral("Brenzola [Salva]"));
        QCOMPARE(asked.text, QStringLiteral("Confermi l'operazione?"));
        QCOMPARE(asked.icon, MessageIcon::Question);
        // Yes saves and closes the window; No leaves it open and keeps the store at its defaults
        // ("none", "0", "uuencode").
        QCOMPARE(window.isVisible(), !yes);
        QCOMPARE(settings::read(*store, Setting::SmtpServer), yes ? QStringLiteral("mail.negozio.it") : QString());
        QCOMPARE(settings::read(*store, Setting::SmtpSecurity), yes ? QStringLiteral("starttls") : QStringLiteral("none"));
        QCOMPARE(settings::read(*store, Setting::SmtpUser), yes ? QStringLiteral("negozio") : QString());
        QCOMPARE(settings::read(*store, Setting::SmtpPassword), yes ? QStringLiteral("cannella") : QString());
        QCOMPARE(settings::read(*store, Setting::EmailFrom), yes ? QStringLiteral("Negozio Rossi") : QString());
        QCOMPARE(settings::read(*store, Setting::IconSet), yes ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(settings::read(*store, Setting::MailAttachments), yes ? QStringLiteral("MIME") : QStringLiteral("uuencode"));
        QCOMPARE(settings::read(*store, Setting::PublishingCaFile), yes ? QStringLiteral("/etc/bottega/ca.pem") : QString());
    }

    // Every message goes out from the address typed here: one that is not of the form
    // local@domain is refused before anything is asked or written. None at all is allowed.
    void theSenderAddressIsChecked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        // An empty sender address is allowed; only a typed one must have the local@domain form.
        QTest::newRow("none") << "" << true;
        QTest::newRow("an address") << "vendite@negozio.it" << true;
        QTest::newRow("no @") << "vendite" << false;
        QTest::newRow("no domain") << "vendite@negozio" << false;
    }

    void theSenderAddressIsChecked()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        const ScriptedServices scripted = ScriptedServices::install();
        scripted.messages->answers.enqueue(MessageAnswer::Yes);
        const auto store = freshStore();
        frmImpostazioniGenerali window(nullptr, store.get());
        window.Init();
        window.show();
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtSmtp")), QStringLiteral("mail.negozio.it"));
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtEmail")), address);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdSalva")), Qt::LeftButton);

        // Exactly one message either way: the confirmation when the address passes, the error when
        // it does not; the queued Yes goes unused on refusal.
        QCOMPARE(scripted.messages->shown.size(), 1);
        const Message told = scripted.messages->shown.first();
        QCOMPARE(window.isVisible(), !accepted);
        QCOMPARE(settings::read(*store, Setting::SmtpServer), accepted ? QStringLiteral("mail.negozio.it") : QString());
        // A refused address writes nothing, not even the valid SMTP server typed in the same
        // window.
        QCOMPARE(settings::read(*store, Setting::EmailAddress), accepted ? address : QString());
        if (accepted) {
            QCOMPARE(told.text, QStringLiteral("Confermi l'operazione?"));
            return;
        }
        QCOMPARE(told.caption, QStringLiteral("Brenzola [Indirizzo E-mail]"));
        QCOMPARE(told.icon, MessageIcon::Error);
        // The address the user typed is quoted back inside the message.
        QCOMPARE(told.text, QStringLiteral("L'indirizzo di posta elettronica «%1» non è valido: deve avere la forma "
                                           "nome@dominio, per esempio mario.rossi@esempio.it.")
                                .arg(address));
    }

    void cancelWritesNothing()
    {
        const ScriptedServices scripted = ScriptedServices::install();
        const auto store = freshStore();
        frmImpostazioniGenerali window(nullptr, store.get());
        window.Init();
        window.show();
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtEmail")), QStringLiteral("a@b.it"));
        // Escape closes the window without the confirmation question.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(scripted.messages->shown.isEmpty());
        // The raw key is checked directly in the store, so a value written under it by any path
        // would fail the test.
        QVERIFY(!store->contains(QStringLiteral("Email/Email")));
    }

    void f1OpensTheSettingsHelpPage()
    {
        const ScriptedServices scripted = ScriptedServices::install();
        const auto store = freshStore();
        frmImpostazioniGenerali window(nullptr, store.get());
        window.Init();
        window.show();
        // F1 pressed in a field inside the window still opens the window's own help page.
        QTest::keyClick(window.findChild<QLineEdit *>(QStringLiteral("txtSmtp")), Qt::Key_F1);
        QCOMPARE(scripted.help->shown.size(), 1);
        // One help request is recorded, and its path ends with the settings page's file.
        QVERIFY(scripted.help->shown.first().endsWith(QLatin1String("/Help/11.html")));
    }

    void theFirstStartCreatesTheAdministrator()
    {
        test::TestDatabase t;
        // An empty error means the test database is ready to use.
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        frmPrimoAvvio dialog(t.db());
        dialog.Init();
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("txtDenominazione")), QStringLiteral("Anna Bianchi"));
        // Capitals fold to lower case and digits are dropped, as in the login window.
        QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("txtUsername")), QStringLiteral("Anna1"));
        // The field folds and filters the text while it is typed, so only "anna" is left.
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("txtUsername"))->text(), QStringLiteral("anna"));
        QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("txtPassword")), QStringLiteral("basilico"));
        // The confirmation differs from the password on purpose, so the first click must be
        // refused.
        QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("txtConferma")), QStringLiteral("basilica"));
        auto *create = dialog.findChild<QPushButton *>(QStringLiteral("cmdCrea"));
        QTest::mouseClick(create, Qt::LeftButton);
        // After a mismatch the dialog stays open, shows the problem in its label and writes no
        // user.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblProblema"))->text().contains(QLatin1String("non coincidono")));
        QSqlDatabase db = t.db();
        QCOMPARE(accounts::hasAnyUser(db).value(), false);

        auto *again = dialog.findChild<QLineEdit *>(QStringLiteral("txtConferma"));
        // keyClicks appends to the text, so the wrong confirmation is cleared first.
        again->clear();
        QTest::keyClicks(again, QStringLiteral("basilico"));
        QTest::mouseClick(create, Qt::LeftButton);
        // With matching passwords the dialog is accepted and the first user exists.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(accounts::hasAnyUser(db).value(), true);
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT \"strUsername\", \"strDenominazione\", \"bolAdmin\" FROM \"tblUtenti\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("anna"));
        QCOMPARE(query.value(1).toString(), QStringLiteral("Anna Bianchi"));
        // The user made at first start is the administrator.
        QVERIFY(query.value(2).toBool());
    }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
