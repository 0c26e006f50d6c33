#include "app/frmGestioneUtenti.h"
#include "core/Accounts.h"
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "support/ArchiveHarness.h"
#include "support/OtherUser.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

using namespace brenzola;

namespace {

// The six boxes in window order, each written as one letter in the tests' patterns:
// "ALSP.R" is every right but Impostazioni.
const char *const boxNames[] = {"chkAccesso", "chkLettura", "chkScrittura", "chkStampa", "chkImpostazioni", "chkRubrica"};
const char *const rightColumns[] = {"bolAccesso", "bolLettura", "bolScrittura", "bolStampa", "bolImpostazioni", "bolRubrica"};
const QString rightLetters = QStringLiteral("ALSPIR");

QString pattern(const QList<bool> &rights)
{
    QString text;
    for (int i = 0; i < 6; ++i)
        text.append(rights.at(i) ? rightLetters.at(i) : u'.');
    return text;
}

void signInAdministrator()
{
    test::signInWith({Permission::Accesso, Permission::Lettura, Permission::Scrittura, Permission::Stampa,
                      Permission::Impostazioni, Permission::Rubrica, Permission::Admin});
}

// A user as the database may hold it; `rights` has the letters of the rights it holds.
bool addUser(QSqlDatabase db, const QString &userName, const QString &rights = QStringLiteral("ALSPIR"),
             bool administrator = false, const QString &password = QStringLiteral("segreta"))
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblUtenti\" (\"strDenominazione\", \"strUsername\", \"strPassword\", "
                                  "\"bolAccesso\", \"bolLettura\", \"bolScrittura\", \"bolStampa\", \"bolImpostazioni\", "
                                  "\"bolRubrica\", \"bolAdmin\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(QStringLiteral("Utente ") + userName);
    insert.addBindValue(userName);
    insert.addBindValue(accounts::hashPassword(password).value());
    for (const QChar letter : rightLetters)
        insert.addBindValue(rights.contains(letter));
    insert.addBindValue(administrator);
    return insert.exec();
}

struct StoredUser {
    QString name;
    QString hash;
    QString cap;
    QString rights;
    bool administrator = false;
};

std::optional<StoredUser> stored(QSqlDatabase db, const QString &userName)
{
    QSqlQuery row(db);
    row.prepare(QStringLiteral("SELECT \"strDenominazione\", \"strPassword\", \"strCap\", \"bolAccesso\", \"bolLettura\", "
                               "\"bolScrittura\", \"bolStampa\", \"bolImpostazioni\", \"bolRubrica\", \"bolAdmin\" "
                               "FROM \"tblUtenti\" WHERE \"strUsername\" = ?"));
    row.addBindValue(userName);
    if (!row.exec() || !row.next())
        return std::nullopt;
    QList<bool> rights;
    for (int i = 0; i < 6; ++i)
        rights.append(row.value(3 + i).toBool());
    return StoredUser{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), pattern(rights),
                      row.value(9).toBool()};
}

qint64 userId(QSqlDatabase db, const QString &userName)
{
    QSqlQuery row(db);
    row.prepare(QStringLiteral("SELECT \"IDUtente\" FROM \"tblUtenti\" WHERE \"strUsername\" = ?"));
    row.addBindValue(userName);
    return row.exec() && row.next() ? row.value(0).toLongLong() : 0;
}

// Every user name with its display name, in code order: what a refused write must leave.
QStringList table(QSqlDatabase db)
{
    QSqlQuery rows(db);
    rows.exec(QStringLiteral("SELECT \"strUsername\", \"strDenominazione\" FROM \"tblUtenti\" ORDER BY \"IDUtente\""));
    QStringList all;
    while (rows.next())
        all.append(rows.value(0).toString() + u'/' + rows.value(1).toString());
    return all;
}

} // namespace

class TestUsers : public QObject, public test::ArchiveHarness<frmGestioneUtenti> {
    Q_OBJECT

    void saveAnsweringYes()
    {
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
    }

    QCheckBox *box(QChar letter) const
    {
        return m_window->findChild<QCheckBox *>(QString::fromLatin1(boxNames[rightLetters.indexOf(letter)]));
    }

    // Typed key by key; QTest::keyClicks knows only ASCII.
    void retype(const char *name, const QString &text)
    {
        QLineEdit *edit = field(name);
        edit->selectAll();
        for (const QChar c : text) {
            const auto key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, edit, key, QString(c), Qt::NoModifier);
        }
    }

    QString boxes() const
    {
        QList<bool> rights;
        for (const QChar letter : rightLetters)
            rights.append(box(letter)->isChecked());
        return pattern(rights);
    }

    QStringList listedUserNames() const { return gridColumn(2); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        signInAdministrator();
        const QString error = start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup() { finish(); }

    // The users come in the table's order, not by name, and the stored password shows as the
    // mask, never as its hash.
    void theWindowListsTheUsersByCode()
    {
        QVERIFY(addUser(db(), QStringLiteral("zeta")));
        QVERIFY(addUser(db(), QStringLiteral("alfa")));
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Gestione Utenti"));
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lblSezione1"))->text(), QStringLiteral("Autorizzazioni"));
        QCOMPARE(box(u'A')->text(), QStringLiteral("Accesso all'applicazione"));
        QStringList headers;
        for (int column = 0; column < 3; ++column)
            headers.append(m_window->grid()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        QCOMPARE(headers, (QStringList{"Codice", "Denominazione", "UserName"}));
        QCOMPARE(listedUserNames(), (QStringList{"zeta", "alfa"}));
        QCOMPARE(field("txtUsername")->text(), QStringLiteral("zeta"));
        QCOMPARE(field("txtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(field("txtPassword")->text(), frmGestioneUtenti::passwordMask());
        QVERIFY(!box(u'A')->isEnabled());
    }

    // Clicks on the boxes of a new user (presets "ALSP.R"), an ordinary stored row and an
    // administrator's row; each letter of `clicks` is one click on that box.
    void rightsFollowTheClicks_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new user presets") << "new" << "" << "" << "ALSP.R";
        QTest::newRow("new user is no administrator") << "new" << "" << "A" << "......";
        QTest::newRow("no access clears all six") << "ordinary" << "ALSPIR" << "A" << "......";
        QTest::newRow("access brings reading") << "ordinary" << "" << "A" << "AL....";
        QTest::newRow("reading needs access") << "ordinary" << "" << "L" << "......";
        QTest::newRow("writing without access") << "ordinary" << "" << "S" << "......";
        QTest::newRow("writing brings reading") << "ordinary" << "A" << "S" << "ALS...";
        QTest::newRow("no reading, no writing") << "ordinary" << "ALS" << "L" << "A.....";
        QTest::newRow("writing goes alone") << "ordinary" << "ALS" << "S" << "AL....";
        QTest::newRow("the free three without access") << "ordinary" << "" << "PIR" << "...PIR";
        QTest::newRow("the free three unchecked") << "ordinary" << "ALSPIR" << "PIR" << "ALS...";
        QTest::newRow("back and forth") << "ordinary" << "" << "ASAS" << "......";
        QTest::newRow("administrator keeps all") << "administrator" << "ALSPIR" << "ALSPIR" << "ALSPIR";
        QTest::newRow("administrator gains rights") << "administrator" << "A" << "SIA" << "ALS.I.";
        // Stored without access: the administrator's rule wins over reading's need of access.
        QTest::newRow("administrator without access, reading") << "administrator" << "" << "L" << ".L....";
        QTest::newRow("administrator without access, writing") << "administrator" << "" << "SL" << ".LS...";
        QTest::newRow("administrator without access, access") << "administrator" << "" << "AA" << "AL....";
    }

    void rightsFollowTheClicks()
    {
        QFETCH(QString, row);
        QFETCH(QString, rights);
        QFETCH(QString, clicks);
        QFETCH(QString, expected);
        if (row == QLatin1String("new")) {
            open();
            click("mnuNuovo");
        } else {
            QVERIFY(addUser(db(), QStringLiteral("utente"), rights, row == QLatin1String("administrator")));
            open();
            click("mnuModifica");
            // Showing a row is no click.
            QCOMPARE(boxes(), pattern({rights.contains(u'A'), rights.contains(u'L'), rights.contains(u'S'),
                                       rights.contains(u'P'), rights.contains(u'I'), rights.contains(u'R')}));
        }
        for (const QChar letter : clicks) {
            QCheckBox *target = box(letter);
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
        }
        QCOMPARE(boxes(), expected);
    }

    // What is typed is stored: the password as an Argon2id hash of the filtered text, the
    // postal code as the characters typed.
    void aNewUserIsStored_data()
    {
        QTest::addColumn<QString>("cap");
        QTest::newRow("leading zeros") << "00184";
        QTest::newRow("no postal code") << "";
    }

    void aNewUserIsStored()
    {
        QFETCH(QString, cap);
        QVERIFY(addUser(db(), QStringLiteral("capo"), QStringLiteral("ALSPIR"), true));
        open();
        click("mnuNuovo");
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("Anna Neri"));
        QTest::keyClicks(field("txtUsername"), QStringLiteral("Anna"));
        QTest::keyClicks(field("txtPassword"), QStringLiteral("Nuova"));
        QTest::keyClicks(field("txtCap"), cap);
        saveAnsweringYes();
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QCOMPARE(m_services.messages->shown.size(), 1);
        const std::optional<StoredUser> user = stored(db(), QStringLiteral("anna"));
        QVERIFY(user);
        QVERIFY2(user->hash.startsWith(QLatin1String("$argon2id$")), qPrintable(user->hash));
        QVERIFY(accounts::verifyPassword(user->hash, QStringLiteral("nuova")));
        QCOMPARE(user->cap, cap);
        QCOMPARE(user->rights, QStringLiteral("ALSP.R"));
        QVERIFY(!user->administrator);
        QCOMPARE(listedUserNames(), (QStringList{"capo", "anna"}));
        QCOMPARE(field("txtPassword")->text(), frmGestioneUtenti::passwordMask());
        // The window stands on the new user, under the code the database gave it.
        expectCurrent(userId(db(), QStringLiteral("anna")), "txtUsername", QStringLiteral("anna"));
        QCOMPARE(field("txtCodice")->text(), QString::number(userId(db(), QStringLiteral("anna"))));
    }

    // A changed user stays current, among others listed before and after it.
    void aChangedUserStaysCurrent()
    {
        for (const char *name : {"anna", "bruno", "carla"})
            QVERIFY(addUser(db(), QString::fromLatin1(name)));
        open();
        click("mnuSuccessivo");
        click("mnuModifica");
        retype("txtDenominazione", QStringLiteral("Bruno Bianchi"));
        saveAnsweringYes();
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        expectCurrent(userId(db(), QStringLiteral("bruno")), "txtDenominazione", QStringLiteral("Bruno Bianchi"));
        QCOMPARE(m_window->source().current(), 1);
    }

    void aDeleteLeavesItsNeighbourCurrent_data() { neighbourCases(); }

    void aDeleteLeavesItsNeighbourCurrent()
    {
        checkNeighbourAfterDelete([this](const QString &name) { return addUser(db(), name) ? userId(db(), name) : qint64(0); },
                                  "txtUsername");
    }

    // An untouched mask keeps the stored hash; typing replaces the mask, and a mask rubbed
    // out leaves the password missing.
    void theMaskStandsForTheStoredPassword()
    {
        QVERIFY(addUser(db(), QStringLiteral("luigi")));
        const QString oldHash = stored(db(), QStringLiteral("luigi"))->hash;
        open();
        QVERIFY(!field("txtPassword")->text().contains(oldHash));

        click("mnuModifica");
        retype("txtDenominazione", QStringLiteral("Luigi Verdi"));
        saveAnsweringYes();
        QCOMPARE(stored(db(), QStringLiteral("luigi"))->name, QStringLiteral("Luigi Verdi"));
        QCOMPARE(stored(db(), QStringLiteral("luigi"))->hash, oldHash);

        click("mnuModifica");
        field("txtPassword")->end(false);
        QTest::keyClicks(field("txtPassword"), QStringLiteral("nuova"));
        QCOMPARE(field("txtPassword")->text(), QStringLiteral("nuova"));
        saveAnsweringYes();
        const QString newHash = stored(db(), QStringLiteral("luigi"))->hash;
        QVERIFY(accounts::verifyPassword(newHash, QStringLiteral("nuova")));
        QVERIFY(!accounts::verifyPassword(newHash, QStringLiteral("segreta")));

        click("mnuModifica");
        field("txtPassword")->end(false);
        QTest::keyClick(field("txtPassword"), Qt::Key_Backspace);
        QVERIFY(field("txtPassword")->text().isEmpty());
        saveAnsweringYes();
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Password]"));
        QCOMPARE(m_window->editMode(), int(RecordEditor::Changing));
        QCOMPARE(stored(db(), QStringLiteral("luigi"))->hash, newHash);
    }

    // The first empty field of name, user name and password is named; nothing is asked or stored.
    void requiredFieldsInOrder_data()
    {
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QString>("caption");
        QTest::newRow("nothing") << QStringList{} << "Brenzola [Denominazione]";
        QTest::newRow("no name") << QStringList{"txtUsername", "txtPassword"} << "Brenzola [Denominazione]";
        QTest::newRow("name only") << QStringList{"txtDenominazione"} << "Brenzola [Username]";
        QTest::newRow("no user name") << QStringList{"txtDenominazione", "txtPassword"} << "Brenzola [Username]";
        QTest::newRow("no password") << QStringList{"txtDenominazione", "txtUsername"} << "Brenzola [Password]";
    }

    void requiredFieldsInOrder()
    {
        QFETCH(QStringList, filled);
        QFETCH(QString, caption);
        QVERIFY(addUser(db(), QStringLiteral("capo")));
        const QStringList before = table(db());
        open();
        click("mnuNuovo");
        for (const QString &name : filled)
            QTest::keyClicks(field(name.toUtf8().constData()), QStringLiteral("pippo"));
        saveAnsweringYes();
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().caption, caption);
        QCOMPARE(m_services.messages->shown.first().text, QStringLiteral("E' stato omesso un campo obbligatorio!"));
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        for (const QString &name : filled)
            QCOMPARE(field(name.toUtf8().constData())->text(), QStringLiteral("pippo"));
        QCOMPARE(table(db()), before);
    }

    // User names are one whatever their case, accented capitals included; a user keeps
    // their own name when changed.
    void aTakenUserNameIsRefused_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new, other case") << "new" << "mario" << true;
        QTest::newRow("new, accented capital") << "new" << "èva" << true;
        QTest::newRow("new, free name") << "new" << "marioa" << false;
        QTest::newRow("renamed to a taken name") << "luigi" << "mario" << true;
        QTest::newRow("own name kept") << "luigi" << "luigi" << false;
    }

    void aTakenUserNameIsRefused()
    {
        QFETCH(QString, who);
        QFETCH(QString, userName);
        QFETCH(bool, refused);
        for (const QString &name : {QStringLiteral("Mario"), QStringLiteral("Èva"), QStringLiteral("luigi")})
            QVERIFY(addUser(db(), name));
        const QStringList before = table(db());
        open();
        if (who == QLatin1String("new")) {
            click("mnuNuovo");
            QTest::keyClicks(field("txtPassword"), QStringLiteral("segreta"));
        } else {
            click("mnuUltimo");
            click("mnuModifica");
        }
        retype("txtDenominazione", QStringLiteral("Nome Nuovo"));
        retype("txtUsername", userName);
        QCOMPARE(field("txtUsername")->text(), userName);
        saveAnsweringYes();
        if (refused) {
            const Message &message = m_services.messages->shown.last();
            QCOMPARE(message.icon, MessageIcon::Error);
            QCOMPARE(message.caption, QStringLiteral("Brenzola [Gestione Utenti]"));
            QVERIFY2(message.text.contains(QStringLiteral("\"%1\" è già usato").arg(userName)), qPrintable(message.text));
            QVERIFY(m_window->editMode() != RecordEditor::Browsing);
            QCOMPARE(field("txtUsername")->text(), userName);
            QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("Nome Nuovo"));
            QCOMPARE(table(db()), before);
        } else {
            QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
            QCOMPARE(stored(db(), userName)->name, QStringLiteral("Nome Nuovo"));
        }
    }

    void administratorRowsOfferNoDelete()
    {
        QVERIFY(addUser(db(), QStringLiteral("capo"), QStringLiteral("ALSPIR"), true));
        QVERIFY(addUser(db(), QStringLiteral("luigi")));
        open();
        QVERIFY(!m_window->tool(QStringLiteral("mnuElimina"))->isEnabled());
        QVERIFY(m_window->tool(QStringLiteral("mnuModifica"))->isEnabled());
        click("mnuSuccessivo");
        QVERIFY(m_window->tool(QStringLiteral("mnuElimina"))->isEnabled());
        click("mnuPrimo");
        click("mnuElimina");
        QVERIFY(m_services.messages->shown.isEmpty());
        QCOMPARE(listedUserNames(), (QStringList{"capo", "luigi"}));
    }

    // The delete reads the row again: one made an administrator since the window read it
    // is kept, the last administrator above all.
    void theDeleteReadsTheRowAgain_data()
    {
        QTest::addColumn<bool>("otherAdministrator");
        QTest::addColumn<bool>("madeAdministrator");
        QTest::newRow("ordinary") << true << false;
        QTest::newRow("the last administrator") << false << true;
        QTest::newRow("one of two administrators") << true << true;
    }

    void theDeleteReadsTheRowAgain()
    {
        QFETCH(bool, otherAdministrator);
        QFETCH(bool, madeAdministrator);
        QVERIFY(addUser(db(), QStringLiteral("luigi")));
        QVERIFY(addUser(db(), QStringLiteral("mario"), QStringLiteral("ALSPIR"), otherAdministrator));
        open();
        QVERIFY(m_window->tool(QStringLiteral("mnuElimina"))->isEnabled());
        click("mnuElimina");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Elimina]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Warning);
        QCOMPARE(listedUserNames(), (QStringList{"luigi", "mario"}));
        if (madeAdministrator) {
            QSqlQuery promote(db());
            QVERIFY(promote.exec(QStringLiteral("UPDATE \"tblUtenti\" SET \"bolAdmin\" = %1 WHERE \"strUsername\" = 'luigi'")
                                     .arg(m_database->isPostgres() ? QStringLiteral("true") : QStringLiteral("1"))));
        }
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuElimina");
        if (madeAdministrator) {
            QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
            QVERIFY2(m_services.messages->shown.last().text.contains(QStringLiteral("amministratore")),
                     qPrintable(m_services.messages->shown.last().text));
            QVERIFY(stored(db(), QStringLiteral("luigi")));
        } else {
            QVERIFY(!stored(db(), QStringLiteral("luigi")));
            QCOMPARE(listedUserNames(), (QStringList{"mario"}));
            QCOMPARE(field("txtUsername")->text(), QStringLiteral("mario"));
            QVERIFY(!m_window->tool(QStringLiteral("mnuElimina"))->isEnabled());
        }
    }

    // A user another administrator changed or deleted since the window read it is neither
    // overwritten nor deleted: the window says so and keeps what was typed.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("other");          // the other user's statement; empty: none
        QTest::addColumn<QStringList>("stored");
        const QString change = QStringLiteral("UPDATE \"tblUtenti\" SET \"strDenominazione\" = 'Luigi Verdi'");
        const QString remove = QStringLiteral("DELETE FROM \"tblUtenti\"");
        QTest::newRow("save") << "mnuSalva" << "" << QStringList{"luigi/Luigi Rossi"};
        QTest::newRow("save over a change") << "mnuSalva" << change << QStringList{"luigi/Luigi Verdi"};
        QTest::newRow("save over a delete") << "mnuSalva" << remove << QStringList{};
        QTest::newRow("delete over a change") << "mnuElimina" << change << QStringList{"luigi/Luigi Verdi"};
        QTest::newRow("delete over a delete") << "mnuElimina" << remove << QStringList{};
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, tool);
        QFETCH(QString, other);
        QFETCH(QStringList, stored);
        QVERIFY(addUser(db(), QStringLiteral("luigi")));
        open();
        const bool saving = tool == QLatin1String("mnuSalva");
        if (saving) {
            click("mnuModifica");
            retype("txtDenominazione", QStringLiteral("Luigi Rossi"));
        }
        test::OtherUser otherUser(*m_database);
        if (!other.isEmpty())
            QVERIFY(otherUser.exec(other));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        m_window->tool(tool)->trigger();

        QCOMPARE(table(db()), stored);
        QCOMPARE(test::toldChangedElsewhere(m_services.messages->shown), !other.isEmpty());
        if (other.isEmpty())
            return;
        QCOMPARE(m_window->editMode(), int(saving ? RecordEditor::Changing : RecordEditor::Browsing));
        if (saving)
            QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("Luigi Rossi"));
    }

    // A save the database refuses shows its message; the window keeps the mode and the text.
    void aRefusedSaveLosesNothingTyped()
    {
        open();
        click("mnuNuovo");
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("Anna Neri"));
        QTest::keyClicks(field("txtUsername"), QStringLiteral("anna"));
        QTest::keyClicks(field("txtPassword"), QStringLiteral("segreta"));
        QSqlQuery rename(db());
        QVERIFY(rename.exec(QStringLiteral("ALTER TABLE \"tblUtenti\" RENAME TO \"tblUtentiAltrove\"")));
        saveAnsweringYes();
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QCOMPARE(field("txtUsername")->text(), QStringLiteral("anna"));
        QCOMPARE(field("txtPassword")->text(), QStringLiteral("segreta"));
        QVERIFY(rename.exec(QStringLiteral("ALTER TABLE \"tblUtentiAltrove\" RENAME TO \"tblUtenti\"")));
    }

    void printShowsTheCurrentUser()
    {
        QVERIFY(addUser(db(), QStringLiteral("luigi")));
        QVERIFY(addUser(db(), QStringLiteral("mario")));
        open();
        click("mnuSuccessivo");
        const QString printed = printedBy("mnuStampa");
        QVERIFY2(printed.contains(QStringLiteral("Utente mario")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("Utente luigi")));
        QVERIFY(!printed.contains(QStringLiteral("$argon2")));
    }
};

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
