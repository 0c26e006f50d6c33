/*
 * Checks the sign-in logic and its dialog against a fixture database. initTestCase fills tblUtenti
 * with six users whose passwords are hashed through accounts::hashPassword. The data-driven cases
 * then call checkLogin directly and compare the outcome kind and the access flag. The window tests
 * build frmLogin on the same database and install ScriptedServices so messages and help pages are
 * recorded instead of shown. They type through QTest, then check how the dialog ended, what it
 * reported and what CurrentUser holds afterwards. Every window test calls Init before show.
 */
#include "app/Login.h"
#include "app/frmLogin.h"
#include "core/Accounts.h"
#include "core/CurrentUser.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Users of the fixture: the hash of each password is made the way the program makes it.
bool addUser(QSqlDatabase db, const QString &userName, const QString &password, bool access, bool admin = false)
{
    // The ten placeholders are filled in the order of the addBindValue calls below, so that order
    // must match the column list exactly. The values travel as bound parameters and never become
    // part of the SQL text.
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblUtenti\" (\"strDenominazione\", \"strUsername\", \"strPassword\", "
                                  "\"bolAccesso\", \"bolLettura\", \"bolScrittura\", \"bolStampa\", \"bolImpostazioni\", "
                                  "\"bolRubrica\", \"bolAdmin\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The display name is "Utente " followed by the user name, e.g. "Utente mario", which
    // anAcceptedUserCarriesNameAndEveryFlag expects.
    insert.addBindValue(QStringLiteral("Utente ") + userName);
    insert.addBindValue(userName);
    // A null password is stored as NULL, an empty one as an empty text: neither is a hash.
    if (password.isNull())
        insert.addBindValue(QVariant(QMetaType(QMetaType::QString)));
    else if (password.isEmpty())
        insert.addBindValue(QStringLiteral(""));
    else
        insert.addBindValue(accounts::hashPassword(password).value());
    // Only the access and admin flags come from the arguments. Read, print and address book are
    // always true and write and settings always false, so every fixture user shares that pattern.
    insert.addBindValue(access);
    insert.addBindValue(true);
    insert.addBindValue(false);
    insert.addBindValue(true);
    insert.addBindValue(false);
    insert.addBindValue(true);
    insert.addBindValue(admin);
    // Returns false if the insert fails, for example on a duplicate key or a missing table, which
    // fails the QVERIFY in initTestCase.
    return insert.exec();
}

} // namespace

// Holds one TestDatabase shared by every test function. The rows added in initTestCase are never
// removed, so every case sees the same six users.
class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_db = std::make_unique<TestDatabase>();
        // A non-empty error() means the fixture could not be built; its text becomes the failure
        // message.
        QVERIFY2(m_db->error().isEmpty(), qPrintable(m_db->error()));
        // Each user backs rows in the tables below: mario is the admin, Luigi has a capital in the
        // stored name, ospite lacks the access right, vuoto and vecchio have no usable hash, and
        // cifre has digits in the password.
        QVERIFY(addUser(m_db->db(), QStringLiteral("mario"), QStringLiteral("cannella"), true, true));
        QVERIFY(addUser(m_db->db(), QStringLiteral("Luigi"), QStringLiteral("zenzero"), true));
        QVERIFY(addUser(m_db->db(), QStringLiteral("ospite"), QStringLiteral("ospite"), false));
        // QString() is null, so addUser binds NULL; the next line passes an empty but non-null
        // string, which is stored as empty text.
        QVERIFY(addUser(m_db->db(), QStringLiteral("vuoto"), QString(), true));
        QVERIFY(addUser(m_db->db(), QStringLiteral("vecchio"), QStringLiteral(""), true));
        QVERIFY(addUser(m_db->db(), QStringLiteral("cifre"), QStringLiteral("Segreta1"), true));
    }

    // Destroys the fixture once, after the last test function has run.
    void cleanupTestCase() { m_db.reset(); }

    void loginCases_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Holds LoginOutcome::Kind cast to int; loginCases compares it back as an int.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("access");
        using K = LoginOutcome::Kind;
        QTest::newRow("right") << "mario" << "cannella" << int(K::Accepted) << true;
        QTest::newRow("unknown user") << "giovanni" << "cannella" << int(K::Refused) << false;
        QTest::newRow("wrong password") << "mario" << "cannelle" << int(K::Refused) << false;
        // Together with the two capitals rows below: user names match without regard to case in
        // either direction, but the password must match exactly.
        QTest::newRow("password case counts") << "mario" << "Cannella" << int(K::Refused) << false;
        QTest::newRow("user name typed in capitals") << "MARIO" << "cannella" << int(K::Accepted) << true;
        QTest::newRow("stored name in capitals") << "luigi" << "zenzero" << int(K::Accepted) << true;
        // Quotes in both fields must be treated as plain text, so this row is refused like any
        // unknown user.
        QTest::newRow("apostrophe") << "mario' OR '1'='1" << "x' OR '1'='1" << int(K::Refused) << false;
        // Accepted only says the password matched. The access right travels separately in
        // bolAccesso, so a caller must check both.
        QTest::newRow("no access right") << "ospite" << "ospite" << int(K::Accepted) << false;
        // A user without a stored hash is refused whatever is typed, even an empty password
        // against a NULL or empty column.
        QTest::newRow("no stored password, nothing typed") << "vuoto" << "" << int(K::Refused) << false;
        QTest::newRow("no stored password, anything typed") << "vuoto" << "qualcosa" << int(K::Refused) << false;
        QTest::newRow("empty stored password") << "vecchio" << "" << int(K::Refused) << false;
        QTest::newRow("empty user name") << "" << "" << int(K::Refused) << false;
        QTest::newRow("stored password with digits") << "cifre" << "Segreta1" << int(K::Accepted) << true;
    }

    void loginCases()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, kind);
        QFETCH(bool, access);
        // Calls the check directly, without the window, so the outcome shows exactly what
        // checkLogin decided.
        const LoginOutcome outcome = checkLogin(m_db->db(), user, password);
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.user.bolAccesso, access);
        // A refused outcome must carry an empty user record: no display name and the read flag
        // cleared, even though the fixture sets that flag for every user.
        if (outcome.kind == LoginOutcome::Kind::Refused) {
            QVERIFY(outcome.user.displayName.isEmpty());
            QVERIFY(!outcome.user.bolLettura);
        }
    }

    // The expected flags mirror addUser's fixed pattern, plus mario's admin flag.
    void anAcceptedUserCarriesNameAndEveryFlag()
    {
        const LoginOutcome outcome = checkLogin(m_db->db(), QStringLiteral("mario"), QStringLiteral("cannella"));
        QCOMPARE(int(outcome.kind), int(LoginOutcome::Kind::Accepted));
        QCOMPARE(outcome.user.displayName, QStringLiteral("Utente mario"));
        QCOMPARE(outcome.user.userName, QStringLiteral("mario"));
        QVERIFY(outcome.user.bolAccesso);
        QVERIFY(outcome.user.bolLettura);
        QVERIFY(!outcome.user.bolScrittura);
        QVERIFY(outcome.user.bolStampa);
        QVERIFY(!outcome.user.bolImpostazioni);
        QVERIFY(outcome.user.bolRubrica);
        QVERIFY(outcome.user.bolAdmin);
    }

    void aDatabaseThatCannotBeReadIsNotAWrongPassword()
    {
        // A default-constructed QSqlDatabase is invalid and not open, so nothing can be read. The
        // outcome must be DatabaseError with a text, never Refused.
        const LoginOutcome closed = checkLogin(QSqlDatabase(), QStringLiteral("mario"), QStringLiteral("cannella"));
        QCOMPARE(int(closed.kind), int(LoginOutcome::Kind::DatabaseError));
        QVERIFY(!closed.databaseError.isEmpty());
    }

    void theWindowShowsItsTitlesAndFoldsTheTyping()
    {
        ScriptedServices::install();
        frmLogin login(m_db->db());
        login.Init();
        login.show();
        QCOMPARE(login.windowTitle(), QStringLiteral("Login Utente"));
        QCOMPARE(login.findChild<QLabel *>(QStringLiteral("lblIntestazioneFinestra"))->text(), QStringLiteral("Login Utente"));
        QCOMPARE(login.findChild<QLabel *>(QStringLiteral("lblTitoloSezione"))->text(), QStringLiteral("Accesso primario"));
        QCOMPARE(login.findChild<QLabel *>(QStringLiteral("lblAiuto"))->text(), QStringLiteral("Aiuto?"));
        QVERIFY(login.windowFlags() & Qt::FramelessWindowHint);
        auto *user = login.findChild<QLineEdit *>(QStringLiteral("txtUsername"));
        // Typing "MaRio 1." leaves "mario": the field lowers the capitals and drops the space, the
        // digit and the dot.
        QTest::keyClicks(user, QStringLiteral("MaRio 1."));
        QCOMPARE(user->text(), QStringLiteral("mario"));
        QCOMPARE(user->maxLength(), 50);
        QCOMPARE(login.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->echoMode(), QLineEdit::Password);
    }

    void windowCases_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The expected flags that follow: closed means the dialog is hidden, accepted means its
        // result is QDialog::Accepted, and refusalShown means exactly one error message was
        // recorded.
        QTest::addColumn<QString>("how");          // "shift+enter", "enter", "ok", "esc", "close", "cancel"
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("refusalShown");
        QTest::newRow("shift+enter signs in") << "mario" << "cannella" << "shift+enter" << true << true << false;
        QTest::newRow("OK signs in") << "mario" << "cannella" << "ok" << true << true << false;
        // checkLogin is case-sensitive on passwords (the "password case counts" row), so
        // acceptance here means the password field also lowers what is typed.
        QTest::newRow("capitals typed") << "MARIO" << "CANNELLA" << "ok" << true << true << false;
        // Only Shift+Return signs in from the keyboard; a plain Return neither closes nor signs
        // in.
        QTest::newRow("enter alone does nothing") << "mario" << "cannella" << "enter" << false << false << false;
        QTest::newRow("wrong password") << "mario" << "pepe" << "ok" << false << false << true;
        QTest::newRow("unknown user") << "anna" << "cannella" << "shift+enter" << false << false << true;
        // The field drops the apostrophe, so "mario" reaches the check and is accepted.
        QTest::newRow("apostrophe never arrives") << "mar'io" << "cannella" << "ok" << true << true << false;
        QTest::newRow("no access right") << "ospite" << "ospite" << "ok" << true << true << false;
        QTest::newRow("empty stored password") << "vecchio" << "" << "ok" << false << false << true;
        QTest::newRow("esc cancels") << "mario" << "cannella" << "esc" << true << false << false;
        QTest::newRow("close picture cancels") << "mario" << "cannella" << "close" << true << false << false;
        QTest::newRow("Annulla cancels") << "mario" << "cannella" << "cancel" << true << false << false;
    }

    void windowCases()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, how);
        QFETCH(bool, closed);
        QFETCH(bool, accepted);
        QFETCH(bool, refusalShown);
        // Kept so that its recorded messages can be read after the interaction.
        const ScriptedServices scripted = ScriptedServices::install();
        // CurrentUser is reset and then marked "prima". This lets the checks tell apart a user
        // written on acceptance, cleared on refusal, or left untouched on cancel.
        CurrentUser() = CurrentUserRecord();
        CurrentUser().displayName = QStringLiteral("prima");

        frmLogin login(m_db->db());
        login.Init();
        login.show();
        // The window must be exposed before key and mouse events are sent to its fields.
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        auto *userField = login.findChild<QLineEdit *>(QStringLiteral("txtUsername"));
        auto *passwordField = login.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        QTest::keyClicks(userField, user);
        QTest::keyClicks(passwordField, password);
        // Return goes to the password field and Escape to the user field. The OK, Annulla and
        // close buttons are QLabels, pressed with a left mouse press.
        if (how == QLatin1String("shift+enter"))
            QTest::keyClick(passwordField, Qt::Key_Return, Qt::ShiftModifier);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(passwordField, Qt::Key_Return);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(userField, Qt::Key_Escape);
        else if (how == QLatin1String("ok"))
            QTest::mousePress(login.findChild<QLabel *>(QStringLiteral("lblBtnOK")), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mousePress(login.findChild<QLabel *>(QStringLiteral("lblBtnAnnulla")), Qt::LeftButton);
        else if (how == QLatin1String("close"))
            QTest::mousePress(login.findChild<QLabel *>(QStringLiteral("imgClose")), Qt::LeftButton);

        // A hidden dialog counts as closed.
        QCOMPARE(!login.isVisible(), closed);
        QCOMPARE(login.result() == QDialog::Accepted, accepted);
        QCOMPARE(scripted.messages->shown.size(), refusalShown ? 1 : 0);
        if (refusalShown) {
            const Message shown = scripted.messages->shown.first();
            QCOMPARE(shown.caption, QStringLiteral("Login Utente"));
            QCOMPARE(shown.text, QStringLiteral("Username o Password errata!"));
            QCOMPARE(shown.icon, MessageIcon::Error);
            // The typed texts stay for another try, and the user is cleared.
            QVERIFY(!userField->text().isEmpty());
            QVERIFY(CurrentUser().displayName.isEmpty());
        }
        if (accepted) {
            // After acceptance the stored user name equals the field text, that is the folded
            // name: typing "MARIO" gives "mario".
            QCOMPARE(CurrentUser().userName, userField->text());
            QVERIFY(!CurrentUser().displayName.isEmpty());
        } else if (!refusalShown) {
            // Cancelling leaves the user as it was.
            QCOMPARE(CurrentUser().displayName, QStringLiteral("prima"));
        }
    }

    // Shows that a run of refusals does not stop a later right password from being accepted.
    void anotherTryAfterARefusalSucceeds()
    {
        const ScriptedServices scripted = ScriptedServices::install();
        frmLogin login(m_db->db());
        login.Init();
        login.show();
        auto *passwordField = login.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        QTest::keyClicks(login.findChild<QLineEdit *>(QStringLiteral("txtUsername")), QStringLiteral("mario"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTest::keyClicks(passwordField, QStringLiteral("sale"));
            QTest::keyClick(passwordField, Qt::Key_Return, Qt::ShiftModifier);
            // keyClicks appends to the field, so it is cleared before the next try; otherwise the
            // password would read "salesale" and so on.
            passwordField->clear();
        }
        // One refusal message per failed try, so five in all.
        QCOMPARE(scripted.messages->shown.size(), 5);
        QTest::keyClicks(passwordField, QStringLiteral("cannella"));
        QTest::keyClick(passwordField, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        // mario is the only admin in the fixture, so this flag shows that the window stored the
        // accepted user's record in CurrentUser.
        QVERIFY(CurrentUser().bolAdmin);
    }

    void helpOpensTheLoginPage()
    {
        const ScriptedServices scripted = ScriptedServices::install();
        frmLogin login(m_db->db());
        login.Init();
        login.show();
        QTest::mousePress(login.findChild<QLabel *>(QStringLiteral("lblAiuto")), Qt::LeftButton);
        QCOMPARE(scripted.help->shown.size(), 1);
        // The help page is the one whose path ends in /Help/3.html, and opening it leaves the
        // dialog open.
        QVERIFY(scripted.help->shown.first().endsWith(QLatin1String("/Help/3.html")));
        QVERIFY(login.isVisible());
    }

    void aDatabaseErrorIsSaidAsSuch()
    {
        const ScriptedServices scripted = ScriptedServices::install();
        // Brace initialisation is needed: with parentheses, `frmLogin login(QSqlDatabase());`
        // would declare a function instead of an object.
        frmLogin login{QSqlDatabase()};
        login.Init();
        login.show();
        QTest::keyClicks(login.findChild<QLineEdit *>(QStringLiteral("txtUsername")), QStringLiteral("mario"));
        // signIn is called directly, with only a user name typed and an empty password.
        login.signIn();
        QCOMPARE(scripted.messages->shown.size(), 1);
        // The message must mention the database and differ from the wrong-password text, so that a
        // broken database is never reported as a wrong password.
        QVERIFY(scripted.messages->shown.first().text.contains(QLatin1String("database")));
        QVERIFY(scripted.messages->shown.first().text != QLatin1String("Username o Password errata!"));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
