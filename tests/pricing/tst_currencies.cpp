/*
 * Tests the currency settings window, frmImpostazioniValute, by acting on it as a user would and
 * checking the results. Each test fills "tblValute" (and, for pricing, the list tables) with
 * direct SQL, then opens the window through ArchiveHarness and drives its tools, fields and date
 * link. It then checks the grid, the stored rows, the messages shown and the edit mode. init signs
 * in with every right and starts the harness before each test, and cleanup finishes it afterwards.
 * Stored rows are compared as "name|units|ISO date or NULL" strings, where 42500 units reads as
 * 4,25 in the window.
 */
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/Money.h"
#include "pricing/Repricing.h"
#include "pricing/frmImpostazioniValute.h"
#include "support/ArchiveHarness.h"
#include "support/OtherUser.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"
#include "ui/ReportPreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace brenzola;

namespace {

// Each flag adds one permission on top of Accesso and Lettura; the defaults sign in with all five.
struct Rights {
    bool scrittura = true;
    bool impostazioni = true;
    bool stampa = true;
};

// The permission list always starts with Accesso and Lettura, so even Rights{false,false,false}
// leaves the user able to open and read.
void signIn(Rights rights = {})
{
    QList<Permission> held{Permission::Accesso, Permission::Lettura};
    if (rights.scrittura)
        held.append(Permission::Scrittura);
    if (rights.impostazioni)
        held.append(Permission::Impostazioni);
    if (rights.stampa)
        held.append(Permission::Stampa);
    test::signInWith(held);
}

// rateUnits is stored as given, in ten-thousandths: 42500 is shown as 4,25000. Returns false after
// a warning so callers can wrap it in QVERIFY.
bool addCurrency(QSqlDatabase db, const QString &name, qint64 rateUnits, const QVariant &date = {})
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblValute\" (\"strDenominazione\", \"curCambio\", \"datData\") "
                                  "VALUES (?, ?, ?)"));
    insert.addBindValue(name);
    insert.addBindValue(rateUnits);
    // An invalid date binds a NULL typed as QDate, so a currency added without a date reads back
    // as NULL.
    insert.addBindValue(date.isValid() ? date : QVariant(QMetaType::fromType<QDate>()));
    if (!insert.exec()) {
        qWarning() << insert.lastError().text();
        return false;
    }
    return true;
}

// Each stored currency as name, rate in ten-thousandths and ISO date (or NULL).
QStringList storedCurrencies(QSqlDatabase db)
{
    QSqlQuery rows(db);
    // On failure the error text becomes the only entry, so a comparison shows the error instead of
    // a bare mismatch.
    if (!rows.exec(QStringLiteral("SELECT \"strDenominazione\", \"curCambio\", \"datData\" FROM \"tblValute\" "
                                  "ORDER BY \"IDValuta\"")))
        return {rows.lastError().text()};
    QStringList found;
    while (rows.next()) {
        // left(10) keeps only the yyyy-MM-dd part, whether the driver returns a date or a date
        // with a time.
        const QString date = rows.value(2).isNull() ? QStringLiteral("NULL") : rows.value(2).toString().left(10);
        found.append(
            QStringLiteral("%1|%2|%3").arg(rows.value(0).toString()).arg(rows.value(1).toLongLong()).arg(date));
    }
    return found;
}

// Returns 0 when the query fails or no row has that name; with duplicate names it returns the
// first row found.
qint64 currencyId(QSqlDatabase db, const QString &name)
{
    QSqlQuery row(db);
    row.prepare(QStringLiteral("SELECT \"IDValuta\" FROM \"tblValute\" WHERE \"strDenominazione\" = ?"));
    row.addBindValue(name);
    return row.exec() && row.next() ? row.value(0).toLongLong() : 0;
}

} // namespace

// The harness is bound to the currency window. m_picked records every field the fake calendar
// wrote into, in order.
class TestCurrencies : public QObject, public test::ArchiveHarness<frmImpostazioniValute> {
    Q_OBJECT

    QList<QLineEdit *> m_picked;

    // The calendar answers at once with a date of its own.
    void open()
    {
        // The callback receives the window before the test touches it, so every test opened this
        // way uses the fake picker in place of the real calendar.
        ArchiveHarness::open([this](frmImpostazioniValute &window) {
            window.setDatePicker([this](QLineEdit *target) {
                m_picked.append(target);
                target->setText(QStringLiteral("15/01/2024"));
            });
        });
    }
    // findChild returns null for an unknown name, and callers dereference it, so a renamed label
    // crashes the test instead of failing it.
    QLabel *label(const char *name) const { return m_window->findChild<QLabel *>(QString::fromUtf8(name)); }

    // Reads the display text of every column of one model row. For example, row 0 in
    // theGridListsEveryCurrency gives Zloty, 4,25000, 15/01/2024.
    QStringList gridRow(int row) const
    {
        const QAbstractItemModel *model = m_window->grid()->model();
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts.append(model->index(row, column).data().toString());
        return texts;
    }

    // Types a text as a person would, through the field's filter; "paste:" sends it whole.
    static void enter(QLineEdit *target, const QString &text)
    {
        // mid(6) drops the six characters of "paste:", so "paste:1,2,3" puts 1,2,3 on the
        // clipboard. The field gets the whole text in one paste instead of one key at a time.
        if (text.startsWith(QLatin1String("paste:"))) {
            QApplication::clipboard()->setText(text.mid(6));
            target->setFocus();
            QTest::keySequence(target, QKeySequence::Paste);
        } else {
            QTest::keyClicks(target, text);
        }
    }

private Q_SLOTS:
    void init()
    {
        // Runs before every test. The user is signed in before start so the window reads these
        // rights; m_picked is emptied so a test sees only its own calendar picks.
        BRENZOLA_REQUIRE_ENGINE();
        signIn();
        m_picked.clear();
        const QString error = start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Runs after every test, whether it passed or failed.
    void cleanup() { finish(); }

    // The whole table in the order it was entered, with the rate and the date in the forms
    // the people who keep the rates read.
    void theGridListsEveryCurrency()
    {
        // 42500 units show as 4,25000 and 19362700 as 1936,27000, always with five decimals and a
        // comma. A NULL date shows as an empty cell.
        QVERIFY(addCurrency(db(), QStringLiteral("Zloty"), 42500, QDate(2024, 1, 15)));
        QVERIFY(addCurrency(db(), QStringLiteral("Euro"), 19362700));
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Impostazioni Valute"));
        QCOMPARE(m_window->grid()->objectName(), QStringLiteral("grdValute"));
        QCOMPARE(label("lblDenominazione")->text(), QStringLiteral("Denom."));
        QCOMPARE(label("lblLinkData")->text(), QStringLiteral("Data"));
        const QAbstractItemModel *model = m_window->grid()->model();
        QStringList captions;
        for (int column = 0; column < model->columnCount(); ++column)
            captions.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        QCOMPARE(captions, (QStringList{"Denominazione", "Cambio", "Data"}));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(gridRow(0), (QStringList{"Zloty", "4,25000", "15/01/2024"}));
        QCOMPARE(gridRow(1), (QStringList{"Euro", "1936,27000", ""}));

        // After opening, the first row is current, so the detail fields show the Zloty record.
        QCOMPARE(field("txtCambio")->text(), QStringLiteral("4,25000"));
        QCOMPARE(field("txtData")->text(), QStringLiteral("15/01/2024"));
        // While browsing, the rate and note fields cannot be edited.
        QVERIFY(field("txtCambio")->isReadOnly());
        QVERIFY(m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"))->isReadOnly());
        // Moving the grid's current index refills the detail fields. Euro has a NULL date, so
        // txtData empties.
        m_window->grid()->setCurrentIndex(model->index(1, 0));
        QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("Euro"));
        QCOMPARE(field("txtData")->text(), QString());
    }

    void theSaveChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("date");
        // The empty checks are done in order: name first, then rate, then date. A row missing
        // several fields is refused for the first one.
        QTest::addColumn<QString>("refusedFor");   // the bracket of the message; empty: stored
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");       // name|ten-thousandths|ISO date or NULL
        QTest::addColumn<QString>("shownRate");

        const QString omitted = QStringLiteral("E' stato omesso un campo obbligatorio!");
        const QString format = QStringLiteral("Il formato inserito nel campo non è valido!");
        QTest::newRow("no name") << "" << "1936,27" << "" << "Denominazione" << omitted << "" << "";
        QTest::newRow("the name is checked first") << "" << "" << "31/02/2001" << "Denominazione" << omitted << ""
                                                   << "";
        QTest::newRow("no rate") << "Lira" << "" << "" << "Cambio" << omitted << "" << "";
        QTest::newRow("the rate before the date") << "Lira" << "" << "31/02/2001" << "Cambio" << omitted << "" << "";
        QTest::newRow("31 February") << "Lira" << "1936,27" << "31/02/2001" << "Data" << format << "" << "";
        // 1900 is divisible by 100 but not by 400, so 29 February does not exist that year.
        QTest::newRow("1900 was not a leap year") << "Lira" << "1" << "29/02/1900" << "Data" << format << "" << "";
        // Only a paste can bring in a second comma, and it is refused as a format error on the
        // rate.
        QTest::newRow("pasted commas") << "Lira" << "paste:1,2,3" << "" << "Cambio" << format << "" << "";
        // A rate is only worth the day it was taken on.
        QTest::newRow("no date") << "Lira" << "1936,27" << "" << "Data" << format << "" << "";
        QTest::newRow("exact rate") << "Lira" << "1936,27" << "01/05/2001" << "" << "" << "Lira|19362700|2001-05-01"
                                    << "1936,27000";
        QTest::newRow("rate of 0") << "Gratis" << "0" << "02/01/2002" << "" << "" << "Gratis|0|2002-01-02" << "0,00000";
        // A point is taken as the decimal separator: 0.9234 becomes 9234 units.
        QTest::newRow("keypad point") << "Dollaro" << "0.9234" << "02/01/2002" << "" << "" << "Dollaro|9234|2002-01-02"
                                      << "0,92340";
        // A trailing comma with no digits after it is a whole rate: 12 becomes 120000 units.
        QTest::newRow("comma without decimals") << "Yen" << "12," << "02/01/2002" << "" << "" << "Yen|120000|2002-01-02"
                                                << "12,00000";
        // 0,00005 is half a unit. Rounding half to even takes it to 0, so 0 is stored and 0,00000
        // is shown.
        QTest::newRow("fifth decimal rounds to even") << "Rublo" << "0,00005" << "02/01/2002" << "" << ""
                                                      << "Rublo|0|2002-01-02" << "0,00000";
        // A single-digit day and month are accepted, and 2000 is a leap year because it is
        // divisible by 400.
        QTest::newRow("leap day, single digits") << "Marco" << "1" << "29/2/2000" << "" << ""
                                                 << "Marco|10000|2000-02-29" << "1,00000";
        // Ten whole digits leave no room for decimals in the field: the rate is still whole.
        QTest::newRow("ten digits") << "Lira" << "9999999999" << "02/01/2002" << "" << ""
                                    << "Lira|99999999990000|2002-01-02" << "9999999999";
    }

    // Types the row's three values into a new record and saves. It then checks either the refusal
    // or the stored row and the way it is shown.
    void theSaveChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QString, date);
        QFETCH(QString, refusedFor);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QFETCH(QString, shownRate);

        open();
        click("mnuNuovo");
        // The name and date are typed directly. Only the rate goes through enter, so the "paste:"
        // rows reach the field's filter whole.
        QTest::keyClicks(field("txtDenominazione"), name);
        enter(field("txtCambio"), rate);
        QTest::keyClicks(field("txtData"), date);
        // The rate is read after typing because the field's filter may change the keystrokes. A
        // refusal must leave the field exactly as it stood.
        const QString typedRate = field("txtCambio")->text();
        click("mnuSalva");

        // A refusal shows one error message, with the field's label in the caption brackets. The
        // window stays in Adding with every field intact, and nothing is stored.
        if (!refusedFor.isEmpty()) {
            QCOMPARE(m_services.messages->shown.size(), 1);
            QCOMPARE(m_services.messages->shown.first().caption, QStringLiteral("Brenzola [%1]").arg(refusedFor));
            QCOMPARE(m_services.messages->shown.first().text, message);
            QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
            QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
            QCOMPARE(field("txtDenominazione")->text(), name);
            QCOMPARE(field("txtCambio")->text(), typedRate);
            QCOMPARE(field("txtData")->text(), date);
            QCOMPARE(storedCurrencies(db()), QStringList());
            return;
        }
        // Saved at once: no question asked.
        QCOMPARE(m_services.messages->shown.size(), 0);
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QCOMPARE(storedCurrencies(db()), QStringList{stored});
        QCOMPARE(field("txtCambio")->text(), shownRate);
        // The date comes back in the calendar's form, whatever form it was typed in.
        const QDate storedDate = QDate::fromString(stored.section(u'|', 2), Qt::ISODate);
        QCOMPARE(field("txtData")->text(),
                 storedDate.isValid() ? storedDate.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    }

    // A shown rate saved again unchanged is the same rate.
    void aChangeKeepsTheRateAsShown()
    {
        // Only the note is changed. The rate field, showing 1936,27000, is read back on save and
        // must still give 19362700 units.
        QVERIFY(addCurrency(db(), QStringLiteral("Lira"), 19362700, QDate(2001, 5, 1)));
        open();
        click("mnuModifica");
        QTest::keyClicks(m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtNote")), QStringLiteral("fissato"));
        click("mnuSalva");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QCOMPARE(storedCurrencies(db()), QStringList{"Lira|19362700|2001-05-01"});
        QCOMPARE(m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"))->toPlainText(),
                 QStringLiteral("fissato"));
    }

    // A rate another user changed, or a currency another user deleted, since the window
    // read it is neither overwritten nor deleted: the window says so and keeps what was typed.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("other");          // the other user's statement; empty: none
        QTest::addColumn<QStringList>("stored");
        const QString change = QStringLiteral("UPDATE \"tblValute\" SET \"curCambio\" = 20000000");
        const QString remove = QStringLiteral("DELETE FROM \"tblValute\"");
        // With no other user, the window's own values are stored: 1900 becomes 19000000 units, and
        // the date becomes 2002-01-02.
        QTest::newRow("save") << "mnuSalva" << "" << QStringList{"Lira|19000000|2002-01-02"};
        // The other user's update sets every rate to 20000000. The window's save is refused, and
        // the row keeps that rate and its old date.
        QTest::newRow("save over a change") << "mnuSalva" << change << QStringList{"Lira|20000000|2001-05-01"};
        QTest::newRow("save over a delete") << "mnuSalva" << remove << QStringList{};
        QTest::newRow("delete over a change") << "mnuElimina" << change << QStringList{"Lira|20000000|2001-05-01"};
        QTest::newRow("delete over a delete") << "mnuElimina" << remove << QStringList{};
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, tool);
        QFETCH(QString, other);
        QFETCH(QStringList, stored);
        QVERIFY(addCurrency(db(), QStringLiteral("Lira"), 19362700, QDate(2001, 5, 1)));
        open();
        // When saving, the edit is made before the other user's statement runs. The window
        // therefore holds values read before the change.
        const bool saving = tool == QLatin1String("mnuSalva");
        if (saving) {
            click("mnuModifica");
            field("txtCambio")->selectAll();
            QTest::keyClicks(field("txtCambio"), QStringLiteral("1900"));
            field("txtData")->selectAll();
            QTest::keyClicks(field("txtData"), QStringLiteral("02/01/2002"));
        }
        // The other user's statement runs on the same database through test::OtherUser, outside
        // the window's own editing.
        test::OtherUser otherUser(*m_database);
        if (!other.isEmpty())
            QVERIFY(otherUser.exec(other));
        // click takes a C string, so the tool name from the data row is converted to Latin-1.
        click(tool.toLatin1().constData());

        QCOMPARE(storedCurrencies(db()), stored);
        // The window reports the conflict exactly when another statement ran, and stays silent
        // otherwise.
        QCOMPARE(test::toldChangedElsewhere(m_services.messages->shown), !other.isEmpty());
        if (other.isEmpty())
            return;
        // A refused save stays in Changing with 1900 and 02/01/2002 still typed. A refused delete
        // goes back to Browsing.
        QCOMPARE(m_window->editMode(), int(saving ? RecordEditor::Changing : RecordEditor::Browsing));
        if (saving) {
            QCOMPARE(field("txtCambio")->text(), QStringLiteral("1900"));
            QCOMPARE(field("txtData")->text(), QStringLiteral("02/01/2002"));
        }
    }

    // Writing takes the settings right on top of the right to write, printing on top of the
    // right to print; deleting only the right to write. A tool the user has no right to is
    // greyed out, its tool tip naming the first right missing, and reached anyway it does
    // nothing and says nothing.
    void theRightsCombineWithTheSettingsRight_data()
    {
        QTest::addColumn<bool>("scrittura");
        QTest::addColumn<bool>("impostazioni");
        QTest::addColumn<bool>("stampa");
        QTest::addColumn<QStringList>("usable");
        // Entries follow the order of RecordEditor::standardTools, because the test builds its own
        // list by walking that order.
        QTest::addColumn<QStringList>("denied");   // "tool=right missing"
        const QStringList moves{"mnuPrimo", "mnuPrecedente", "mnuSuccessivo", "mnuUltimo", "mnuChiudi"};
        // New, change and save always share one missing right, so one helper builds all three
        // entries.
        const auto writes = [](const char *right) {
            return QStringList{QStringLiteral("mnuNuovo=%1").arg(right), QStringLiteral("mnuModifica=%1").arg(right),
                               QStringLiteral("mnuSalva=%1").arg(right)};
        };
        const auto prints = [](const char *right) {
            return QStringList{QStringLiteral("mnuAnteprimaDiStampa=%1").arg(right), QStringLiteral("mnuStampa=%1").arg(right)};
        };
        QTest::newRow("every right") << true << true << true
                                     << QStringList{"mnuNuovo", "mnuModifica", "mnuElimina", "mnuAnteprimaDiStampa", "mnuStampa"} + moves
                                     << QStringList{};
        QTest::newRow("write and settings") << true << true << false
                                            << QStringList{"mnuNuovo", "mnuModifica", "mnuElimina"} + moves << prints("Stampa");
        // Writing needs Impostazioni too, so Scrittura alone still greys the writing tools.
        // Printing names Stampa because it is checked before Impostazioni.
        QTest::newRow("write only") << true << false << false << QStringList{"mnuElimina"} + moves
                                    << writes("Impostazioni") + prints("Stampa");
        // Holding Stampa without Impostazioni makes the print tools name Impostazioni as the first
        // right missing.
        QTest::newRow("write and print") << true << false << true << QStringList{"mnuElimina"} + moves
                                         << writes("Impostazioni") + prints("Impostazioni");
        // Delete needs only Scrittura, so it is greyed here even though Impostazioni is held.
        QTest::newRow("settings and print") << false << true << true
                                            << QStringList{"mnuAnteprimaDiStampa", "mnuStampa"} + moves
                                            << writes("Scrittura") + QStringList{"mnuElimina=Scrittura"};
        QTest::newRow("print only") << false << false << true << moves
                                    << writes("Scrittura") + QStringList{"mnuElimina=Scrittura"} + prints("Impostazioni");
        // With no rights, the writing tools name Scrittura and the print tools name Stampa, which
        // are the first rights each check finds missing.
        QTest::newRow("none") << false << false << false << moves
                              << writes("Scrittura") + QStringList{"mnuElimina=Scrittura"} + prints("Stampa");
    }

    void theRightsCombineWithTheSettingsRight()
    {
        QFETCH(bool, scrittura);
        QFETCH(bool, impostazioni);
        QFETCH(bool, stampa);
        QFETCH(QStringList, usable);
        QFETCH(QStringList, denied);
        QVERIFY(addCurrency(db(), QStringLiteral("Lira"), 19362700));
        int previews = 0;
        // The hook counts each preview instead of showing it, so the test can prove that greyed
        // print tools open nothing.
        reports::setPreviewHook([&previews](ReportPreviewWindow &, report::ReportDocument &) { ++previews; });
        // Signing in again replaces init's full rights before the window opens and reads them.
        signIn({scrittura, impostazioni, stampa});
        open();
        QCOMPARE(enabledTools(), usable);
        QStringList greyed;
        // Each tooltip is either the tool's text without its ampersand, or that text followed by "
        // - non consentito senza il permesso «right»". chopped(1) drops the closing » to leave the
        // right's name.
        for (const QString &key : RecordEditor::standardTools()) {
            const QString tip = m_window->tool(key)->toolTip();
            const QString prefix = StripAmpersand(m_window->tool(key)->text()) + QStringLiteral(" - non consentito senza il permesso «");
            if (tip.startsWith(prefix) && tip.endsWith(u'»'))
                greyed.append(key + u'=' + tip.mid(prefix.size()).chopped(1));
            else
                QCOMPARE(tip, StripAmpersand(m_window->tool(key)->text()));
        }
        QCOMPARE(greyed, denied);

        // Each denied tool is forced back on and triggered. The window must still refuse it
        // without changing mode, previewing, storing or showing a message.
        for (const QString &greyedTool : std::as_const(denied)) {
            QAction *action = m_window->tool(greyedTool.section(u'=', 0, 0));
            action->setEnabled(true);
            action->trigger();
        }
        // The hook is cleared so later tests get normal previews.
        reports::setPreviewHook({});
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QCOMPARE(previews, 0);
        QCOMPARE(storedCurrencies(db()), QStringList{"Lira|19362700|NULL"});
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    // The rights let through, each tool does its work: new and change open their modes, the
    // save stores, both print tools preview, the delete deletes.
    void aUserWithTheRightsActs()
    {
        // Lira is added without a date, which is why it reads back as NULL.
        QVERIFY(addCurrency(db(), QStringLiteral("Lira"), 19362700));
        int previews = 0;
        reports::setPreviewHook([&previews](ReportPreviewWindow &, report::ReportDocument &) { ++previews; });
        open();
        click("mnuModifica");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Changing));
        // Cancel leaves Changing so that New can start.
        click("mnuAnnulla");
        click("mnuNuovo");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("Dollaro"));
        QTest::keyClicks(field("txtCambio"), QStringLiteral("1"));
        QTest::keyClicks(field("txtData"), QStringLiteral("01/05/2001"));
        // After saving, Dollaro is current, so both print tools print it and the final delete
        // removes it and leaves only Lira.
        click("mnuSalva");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        click("mnuAnteprimaDiStampa");
        click("mnuStampa");
        reports::setPreviewHook({});
        QCOMPARE(previews, 2);
        click("mnuElimina");
        QCOMPARE(storedCurrencies(db()), QStringList{"Lira|19362700|NULL"});
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    // After a save the editor stands on the currency just written: a new one by the
    // identifier the database gave it, a changed one where it was.
    void theCurrencyJustSavedStaysCurrent_data()
    {
        // row is the expected position in the source. The new Dollaro is appended after the three
        // seeded currencies, at 3; the renamed Marco stays at 1.
        QTest::addColumn<QString>("tool");   // on "Marco"
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::newRow("new") << "mnuNuovo" << "Dollaro" << 3;
        QTest::newRow("changed") << "mnuModifica" << "Marco tedesco" << 1;
    }

    void theCurrencyJustSavedStaysCurrent()
    {
        QFETCH(QString, tool);
        QFETCH(QString, name);
        QFETCH(int, row);
        // The three are inserted in this order, so they sit at rows 0, 1 and 2.
        for (const char *currency : {"Lira", "Marco", "Franco"})
            QVERIFY(addCurrency(db(), QString::fromUtf8(currency), 10000, QDate(2001, 5, 1)));
        open();
        QVERIFY(moveTo(currencyId(db(), QStringLiteral("Marco"))));
        m_window->tool(tool)->trigger();
        // Selecting everything first makes typing replace the name rather than extend it.
        field("txtDenominazione")->selectAll();
        QTest::keyClicks(field("txtDenominazione"), name);
        if (tool == QLatin1String("mnuNuovo")) {
            QTest::keyClicks(field("txtCambio"), QStringLiteral("1"));
            QTest::keyClicks(field("txtData"), QStringLiteral("01/05/2001"));
        }
        click("mnuSalva");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        expectCurrent(currencyId(db(), name), "txtDenominazione", name);
        // Besides standing on the right identifier, the editor must stand on the expected row of
        // its source.
        QCOMPARE(m_window->source().current(), row);
    }

    // The data rows come from the harness, which shares them with other windows' delete tests.
    void aDeleteLeavesItsNeighbourCurrent_data() { neighbourCases(); }

    void aDeleteLeavesItsNeighbourCurrent()
    {
        // The callback adds a currency by name and returns its identifier, or 0 if the insert
        // failed.
        checkNeighbourAfterDelete([this](const QString &name) {
            return addCurrency(db(), name, 10000) ? currencyId(db(), name) : qint64(0);
        }, "txtDenominazione", false);
    }

    void printShowsTheCurrentCurrency()
    {
        QVERIFY(addCurrency(db(), QStringLiteral("Sterlina"), 11700));
        QVERIFY(addCurrency(db(), QStringLiteral("Dollaro USA"), 9200, QDate(2024, 1, 15)));
        open();
        // The second currency, Dollaro USA, becomes current, so only it and its date may appear in
        // the printed text.
        click("mnuSuccessivo");
        const QString printed = printedBy("mnuStampa");
        QVERIFY2(printed.contains(QStringLiteral("Dollaro USA")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("15/01/2024")));
        QVERIFY(!printed.contains(QStringLiteral("Sterlina")));
    }

    // Cancel and delete act at once; only closing with a change in progress still asks.
    void nothingIsAskedButTheClosePrompt()
    {
        // Two currencies are added so that a delete leaves one to stand on.
        QVERIFY(addCurrency(db(), QStringLiteral("Lira"), 19362700));
        QVERIFY(addCurrency(db(), QStringLiteral("Euro"), 10000));
        open();
        click("mnuModifica");
        field("txtCambio")->selectAll();
        QTest::keyClicks(field("txtCambio"), QStringLiteral("2000"));
        // Cancel throws away the typed 2000 without asking, and the stored 1936,27000 shows again.
        click("mnuAnnulla");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QCOMPARE(field("txtCambio")->text(), QStringLiteral("1936,27000"));

        // Delete removes Lira at once without a prompt, and the remaining Euro becomes current.
        click("mnuElimina");
        QCOMPARE(storedCurrencies(db()), QStringList{"Euro|10000|NULL"});
        QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("Euro"));
        QCOMPARE(m_services.messages->shown.size(), 0);

        click("mnuNuovo");
        // Closing with a new record in progress shows one warning titled Esci, and the window is
        // still visible afterwards.
        click("mnuChiudi");
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().caption, QStringLiteral("Brenzola [Esci]"));
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Warning);
    }

    void theDateLinkWorksOnlyWhileEditing()
    {
        QVERIFY(addCurrency(db(), QStringLiteral("Lira"), 19362700));
        open();
        QLabel *link = label("lblLinkData");
        // While browsing, the date link is disabled, so a left click opens no picker and leaves
        // the date empty.
        QVERIFY(!link->isEnabled());
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(m_picked.isEmpty());
        QCOMPARE(field("txtData")->text(), QString());

        for (const char *tool : {"mnuModifica", "mnuNuovo"}) {
            m_picked.clear();
            click(tool);
            QVERIFY(link->isEnabled());
            // Only the left button opens the picker; a right click leaves m_picked empty.
            QTest::mouseClick(link, Qt::RightButton);
            QVERIFY(m_picked.isEmpty());
            QTest::mouseClick(link, Qt::LeftButton);
            QCOMPARE(m_picked, QList<QLineEdit *>{field("txtData")});
            QCOMPARE(field("txtData")->text(), QStringLiteral("15/01/2024"));
            // A new record needs a name and a rate to pass the save checks. "1" is stored as 10000
            // units.
            if (m_window->editMode() == RecordEditor::Adding) {
                QTest::keyClicks(field("txtDenominazione"), QStringLiteral("Euro"));
                QTest::keyClicks(field("txtCambio"), QStringLiteral("1"));
            }
            click("mnuSalva");
            QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
            QVERIFY(!link->isEnabled());
        }
        // Both the changed Lira and the new Euro carry the fake picker's date.
        QCOMPARE(storedCurrencies(db()), (QStringList{"Lira|19362700|2024-01-15", "Euro|10000|2024-01-15"}));
    }

    // The rate is read when an item is priced: changing it leaves the stored prices alone,
    // and a list whose second currency is deleted falls back to the old lira rate.
    void ratesAreReadWhenPricing()
    {
        // List 1 takes Lira as its second currency. Its item stores a second-currency price of 516
        // units, which must survive any rate change.
        QVERIFY(addCurrency(db(), QStringLiteral("Lira"), 19362700, QDate(2001, 5, 1)));
        const qint64 lira = currencyId(db(), QStringLiteral("Lira"));
        QSqlQuery setUp(db());
        setUp.prepare(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"IDValuta2\") "
                                     "VALUES (1, 'Listino', ?)"));
        setUp.addBindValue(lira);
        QVERIFY2(setUp.exec(), qPrintable(setUp.lastError().text()));
        QVERIFY2(setUp.exec(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                           "\"curPrezzoValuta2\") VALUES (1, 1, 516)")),
                 qPrintable(setUp.lastError().text()));
        open();
        click("mnuModifica");
        field("txtCambio")->selectAll();
        QTest::keyClicks(field("txtCambio"), QStringLiteral("2000"));
        click("mnuSalva");
        // The list's rate is read from the currency now, so the rate saved as 2000 comes back as
        // Money::fromInteger(2000).
        QCOMPARE(rates::listSecondCurrencyRate(db(), 1, rates::repricingDefault), Money::fromInteger(2000));
        QVERIFY(setUp.exec(QStringLiteral("SELECT \"curPrezzoValuta2\" FROM \"tblVociListini\"")));
        QVERIFY(setUp.next());
        // The stored price is not recomputed when the rate changes.
        QCOMPARE(setUp.value(0).toLongLong(), 516);

        click("mnuElimina");
        QCOMPARE(storedCurrencies(db()), QStringList());
        // With the list's second currency deleted, the lookup returns the default passed in.
        QCOMPARE(rates::listSecondCurrencyRate(db(), 1, rates::repricingDefault), rates::repricingDefault);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCurrencies)
#include "tst_currencies.moc"
