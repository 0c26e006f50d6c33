/*
 * Tests the list properties dialog against a seeded test database: each test clears the tables,
 * installs scripted message, file, help and scanner services, seeds one list with two levels and
 * two items, and shows a pane with that list selected. A test opens the dialog as new (kind 1) or
 * on the seeded list (kind 2), types into its fields, and saves with Shift+Enter, which shows a
 * confirmation answered from a queue filled beforehand. It then checks the shown messages, the
 * rows in the database and the pane's tree. Other tests check a concurrent change from a second
 * connection, the logo, pickers and help links, and the limits on the discount.
 */
#include "pricing/PropertyDialogFixture.h"
#include "pricing/frmCalendar.h"
#include "pricing/frmProprietaListino.h"
#include "pricing/frmProprietaVoceListino.h"
#include "pricing/frmSelezioneValuta.h"
#include "support/OtherUser.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QModelIndex>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// The seeded list's identifier; because it is 4, identifier 1 stays free, and the new-list test
// expects the save to take it.
constexpr qint64 listId = 4;

using fixture::edit;
using fixture::label;

// The eleven check boxes and name fields share their names and carry their index.
template <typename T>
T *indexed(QWidget &dialog, const char *name, int index)
{
    // Every match is fetched, since the names alone do not tell the eleven widgets apart; the loop
    // returns the first whose "index" property equals the asked index, or null if none does.
    const QList<T *> all = dialog.findChildren<T *>(QString::fromLatin1(name));
    for (T *widget : all) {
        if (widget->property("index").toInt() == index)
            return widget;
    }
    return nullptr;
}

} // namespace

class TestListDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    // Recreated by init for each test and reset by cleanup; it is the parent of every dialog and
    // gives them its model, and tests read its tree to see saved lists.
    std::unique_ptr<frmStrutturaListini> m_pane;
    // Reinstalled by init for each test, so the queued answers, shown messages, chosen files and
    // help pages start empty.
    ScriptedServices m_services;
    // Kept for the whole run because initTestCase points the test scanner at it and the scan test
    // needs it later.
    QTemporaryDir m_saneConfig;

    QSqlDatabase db() const { return m_database->db(); }

    template <typename Dialog>
    static void showDialog(Dialog &dialog)
    {
        // Focus-driven behaviour (leaving a field, Shift+Enter in the focused field) needs a shown
        // and active window, so both are awaited; a timeout only warns and lets the test's own
        // checks fail.
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            qWarning("the dialog was not exposed");
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("the dialog did not become active");
    }

    std::unique_ptr<frmProprietaListino> open(int kind)
    {
        auto dialog = std::make_unique<frmProprietaListino>(db(), m_pane.get());
        // Kind 2 edits the seeded list and passes its node key; kind 1 makes a new list and passes
        // an empty key.
        dialog->Init(m_pane->model(), kind == 2 ? makeNodeKey(NodeKind::List, listId) : QString(), kind);
        showDialog(*dialog);
        return dialog;
    }

    void save(QWidget &dialog, MessageAnswer answer = MessageAnswer::Yes)
    {
        // The answer is queued before the keystroke because the save asks its question during the
        // key handling; a missing answer would leave the question with no scripted reply.
        m_services.messages->answers.enqueue(answer);
        fixture::shiftEnter(edit(dialog, "txtLisTitolo"));
    }

    QString listText(const char *column) const
    {
        // The column name is put into the quoted identifier, while the list identifier is bound as
        // a parameter.
        return fixture::value(db(), QStringLiteral("SELECT \"%1\" FROM \"tblListini\" WHERE \"IDListino\" = ?")
                                        .arg(QString::fromUtf8(column)),
                              {listId})
            .toString();
    }

    // A second modal window opened by a link: check what it is, then close it.
    static void closeNextModal(QString *seen)
    {
        // The zero timer fires only once the event loop runs, which is inside the picker's modal
        // loop after the click, so the picker is then the active modal widget. Its class name is
        // recorded and it is rejected, which lets the click return; with no modal window, seen
        // stays empty and the caller's comparison fails.
        QTimer::singleShot(0, [seen] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                *seen = QString::fromLatin1(modal->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            }
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A database is created once for the whole run and its error text must be empty; the
        // scanner is pointed at the temporary directory before any test runs.
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        QVERIFY(fixture::useTestScanner(m_saneConfig));
    }

    // "Listino Estate" (markup 30, discount 10, no second currency) holds the level "Sedie",
    // whose sub-level "Panche" holds an item with a markup of its own.
    void init()
    {
        // The order matters: tables are cleared and services installed before seeding, the user
        // signs in with the write right, and the pane is built last so that it shows the seeded
        // rows.
        fixture::clearTables(db());
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
        QVERIFY(fixture::addList(db(), listId, QStringLiteral("Listino Estate"), 0, "30", "10"));
        QVERIFY(fixture::addLevel(db(), 40, listId, 0, QStringLiteral("Sedie"), "30", "10"));
        QVERIFY(fixture::addLevel(db(), 41, listId, 40, QStringLiteral("Panche"), "30", "10"));
        // Item 50 has cost 100, 20 % tax, markup 30 and discount 10, as the repricing checks
        // trace: 100 + 20 % = 120, + 30 % = 156, less 10 % = 140,4.
        QVERIFY(fixture::addItem(db(), 50, 40, QStringLiteral("Sedia pieghevole"), "100", "20", "30", "10"));
        // Item 51 under "Panche" carries a markup of 45 and a discount of 0 of its own, and keeps
        // a base price of 0 until something reprices it.
        QVERIFY(fixture::addItem(db(), 51, 41, QStringLiteral("Panca"), "10000", "20", "45", "0"));
        // Sets item 50's second-currency price to the value its base price takes after repricing,
        // so the currency test sees only the division change.
        QVERIFY(fixture::exec(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"curPrezzoValuta2\" = ? "
                                                   "WHERE \"IDVoceListino\" = 50"),
                              {fixture::money("140,4")}));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Listino Estate"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Listino Estate")));
    }

    // Dropping the pane also destroys any dialog still parented to it, so the next test starts
    // with no open windows.
    void cleanup() { m_pane.reset(); }

    void cleanupTestCase() { m_database.reset(); }

    void aNewListShowsEveryColumnUnderItsDefaultName()
    {
        auto dialog = open(1);
        QCOMPARE(label(*dialog, "lblIntestazioneFinestra")->text(), QStringLiteral("Autocomposizione Listino"));
        QCOMPARE(label(*dialog, "lblTitoloSezione")->text(), QStringLiteral("Proprietà Listino"));
        QCOMPARE(label(*dialog, "lblRicarico")->text(), QStringLiteral("Ricarico %"));
        // The same eleven defaults serve as check box text and as rename field text; the rename
        // field at an index names the column the check box at that index prints.
        const QStringList defaults = {"Codice", "Descrizione", "Unità di Misura", "Costo", "Aliquota I.V.A.", "Ricarico",
                                      "Sconto", "Prezzo", "Prezzo Val. 2", "Annotazioni", "Immagine"};
        for (int i = 0; i < 11; ++i) {
            QCheckBox *check = indexed<QCheckBox>(*dialog, "chkStampa", i);
            QVERIFY(check);
            QVERIFY(check->isChecked());
            QCOMPARE(check->text(), defaults[i]);
            QCOMPARE(indexed<QLineEdit>(*dialog, "txtRinomina", i)->text(), defaults[i]);
        }
        // A new list starts with no base currency and no second currency.
        QCOMPARE(edit(*dialog, "txtLisValutaBase")->text(), QString());
        QCOMPARE(edit(*dialog, "txtLisValuta2")->text(), QString());
    }

    void savingANewListAddsItOpenAtTheRoot()
    {
        auto dialog = open(1);
        // The trailing spaces are typed on purpose: the stored title is expected trimmed.
        fixture::type(edit(*dialog, "txtLisTitolo"), QStringLiteral("Listino Inverno   "));
        fixture::type(edit(*dialog, "txtLisIntestazione"), QStringLiteral("Prezzi validi da novembre"));
        save(*dialog);

        QCOMPARE(fixture::captions(m_services), QStringList{"Brenzola [Salva]"});
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Question);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The smallest free identifier: list 4 is taken, 1 is not.
        const QVariantList row = {
            fixture::value(db(), QStringLiteral("SELECT \"strTitolo\" FROM \"tblListini\" WHERE \"IDListino\" = 1")),
            fixture::value(db(), QStringLiteral("SELECT \"bolAperto\" FROM \"tblListini\" WHERE \"IDListino\" = 1")).toBool(),
            fixture::value(db(), QStringLiteral("SELECT \"bolImmagine\" FROM \"tblListini\" WHERE \"IDListino\" = 1")).toBool(),
            fixture::value(db(), QStringLiteral("SELECT \"strValuta2\" FROM \"tblListini\" WHERE \"IDListino\" = 1")),
            fixture::value(db(), QStringLiteral("SELECT \"datData\" FROM \"tblListini\" WHERE \"IDListino\" = 1")).isNull(),
        };
        // The new list is stored open, with images printed, the second-currency column under its
        // default name and no date.
        QCOMPARE(row, (QVariantList{QStringLiteral("Listino Inverno"), true, true, QStringLiteral("Prezzo Val. 2"), true}));
        const QModelIndex root = fixture::node(*m_pane, QStringLiteral("Listino Inverno"));
        QVERIFY(root.isValid());
        // An invalid parent means the new list sits at the tree's root.
        QVERIFY(!root.parent().isValid());
    }

    void requiredFieldsAreCheckedInOrder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no title") << "" << "" << "Brenzola [Titolo]";
        // Spaces alone count as an omitted field, and the title is checked before the heading, so
        // a blank title is reported even with a heading filled in.
        QTest::newRow("blank title") << "   " << "Intestazione" << "Brenzola [Titolo]";
        QTest::newRow("no heading") << "Listino" << "  " << "Brenzola [Intestazione]";
    }

    void requiredFieldsAreCheckedInOrder()
    {
        QFETCH(QString, title);
        QFETCH(QString, heading);
        QFETCH(QString, caption);
        auto dialog = open(1);
        fixture::type(edit(*dialog, "txtLisTitolo"), title);
        fixture::type(edit(*dialog, "txtLisIntestazione"), heading);
        save(*dialog);
        QCOMPARE(fixture::captions(m_services), QStringList{caption});
        QCOMPARE(m_services.messages->shown.first().text, QStringLiteral("E' stato omesso un campo obbligatorio!"));
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
        // A refused save keeps the dialog open and adds no row: only the seeded list remains.
        QVERIFY(dialog->isVisible());
        QCOMPARE(fixture::count(db(), "tblListini"), 1);
    }

    void theDateMustBeADate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QDate>("stored");
        // Dates are typed day/month/year; leading zeros are optional.
        QTest::newRow("a date") << "05/03/2024" << true << QDate(2024, 3, 5);
        QTest::newRow("short day and month") << "5/3/2024" << true << QDate(2024, 3, 5);
        // An empty field is accepted and clears the date to null.
        QTest::newRow("empty: no date") << "" << true << QDate();
        // An impossible or unreadable date is refused and leaves the stored 1 December 2023 in
        // place.
        QTest::newRow("no such day") << "31/02/2024" << false << QDate(2023, 12, 1);
        QTest::newRow("not a date") << "domani" << false << QDate(2023, 12, 1);
    }

    void theDateMustBeADate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QDate, stored);
        QVERIFY(fixture::exec(db(), QStringLiteral("UPDATE \"tblListini\" SET \"datData\" = ?"), {QDate(2023, 12, 1)}));
        auto dialog = open(2);
        QCOMPARE(edit(*dialog, "txtLisData")->text(), QStringLiteral("01/12/2023"));
        fixture::type(edit(*dialog, "txtLisData"), typed);
        // For the empty row the field is cleared explicitly, so the save sees no text at all.
        if (typed.isEmpty())
            edit(*dialog, "txtLisData")->clear();
        save(*dialog);
        if (accepted) {
            QCOMPARE(fixture::captions(m_services), QStringList{"Brenzola [Salva]"});
        } else {
            QCOMPARE(fixture::captions(m_services), QStringList{"Brenzola [Data]"});
            QCOMPARE(m_services.messages->shown.first().text, QStringLiteral("Il formato inserito nel campo non è valido!"));
            QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
            QVERIFY(dialog->isVisible());
        }
        const QVariant date = fixture::value(db(), QStringLiteral("SELECT \"datData\" FROM \"tblListini\""));
        // Only the first ten characters, the ISO yyyy-MM-dd part, are compared, so any time part
        // the database returns is ignored.
        QCOMPARE(date.isNull() ? QDate() : QDate::fromString(date.toString().left(10), Qt::ISODate), stored);
    }

    // A new second currency reprices every item of the list with the list's percentages,
    // replacing those typed on single items and levels, and divides by the new rate.
    void changingTheSecondCurrencyRepricesTheWholeList()
    {
        // The dollar is added with a rate of 2, the divisor for every second-currency price.
        const qint64 dollar = fixture::addCurrency(db(), QStringLiteral("Dollaro"), "2");
        auto dialog = open(2);
        // The list's markup of 30 is shown with one decimal and a comma.
        QCOMPARE(edit(*dialog, "txtRicarico")->text(), QStringLiteral("30,0"));
        // The picker writes the chosen identifier into the hidden field; the name follows.
        edit(*dialog, "txtIDValuta2")->setText(QString::number(dollar));
        // Setting the hidden identifier is enough to fill in the currency name.
        QCOMPARE(edit(*dialog, "txtLisValuta2")->text(), QStringLiteral("Dollaro"));
        save(*dialog);

        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(listText("IDValuta2").toLongLong(), dollar);
        QCOMPARE(fixture::itemAmount(db(), 50, "curPrezzoValutaBase"), QStringLiteral("140,4"));
        // Item 50: its base price stays 140,4, and 140,4 / 2 = 70,2.
        QCOMPARE(fixture::itemAmount(db(), 50, "curPrezzoValuta2"), QStringLiteral("70,2"));
        QCOMPARE(fixture::itemAmount(db(), 51, "curRicaricoPercentuale"), QStringLiteral("30"));
        QCOMPARE(fixture::itemAmount(db(), 51, "curScontoPercentuale"), QStringLiteral("10"));
        // Item 51 loses its own 45 and 0 to the list's 30 and 10: 10000 + 20 % tax = 12000, + 30 %
        // = 15600, less 10 % = 14040, and 14040 / 2 = 7020.
        QCOMPARE(fixture::itemAmount(db(), 51, "curPrezzoValutaBase"), QStringLiteral("14040"));
        QCOMPARE(fixture::itemAmount(db(), 51, "curPrezzoValuta2"), QStringLiteral("7020"));
    }

    void changingTheMarkupRepricesTheWholeList()
    {
        auto dialog = open(2);
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("25"));
        fixture::type(edit(*dialog, "txtSconto"), QStringLiteral("5"));
        save(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::amount(db(), "tblListini", "curRicarico", "IDListino", listId), QStringLiteral("25"));
        // The new markup reaches the sub-level "Panche" too, not only the list.
        QCOMPARE(fixture::levelAmount(db(), 41, "curRicarico"), QStringLiteral("25"));
        // 12000 + 25 % = 15000, less 5 % = 14250; no second currency: divided by 1.
        QCOMPARE(fixture::itemAmount(db(), 51, "curPrezzoValutaBase"), QStringLiteral("14250"));
        QCOMPARE(fixture::itemAmount(db(), 51, "curPrezzoValuta2"), QStringLiteral("14250"));
    }

    void changingOnlyTheTitleTouchesNothingBelow()
    {
        auto dialog = open(2);
        // An existing list shows the edit heading instead of "Autocomposizione Listino".
        QCOMPARE(label(*dialog, "lblIntestazioneFinestra")->text(), QStringLiteral("Modifica Proprietà Listino"));
        fixture::type(edit(*dialog, "txtLisTitolo"), QStringLiteral("Listino Estate 2025"));
        save(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(listText("strTitolo"), QStringLiteral("Listino Estate 2025"));
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Listino Estate 2025")).isValid());
        // Item 51 keeps its own markup of 45 and its base price of 0, both of which a repricing
        // would replace.
        QCOMPARE(fixture::itemAmount(db(), 51, "curRicaricoPercentuale"), QStringLiteral("45"));
        QCOMPARE(fixture::itemAmount(db(), 51, "curPrezzoValutaBase"), QStringLiteral("0"));
    }

    // A list another user changed or deleted while the dialog was open gets nothing, and
    // nothing below it is repriced: the dialog says so and stays open with what was typed.
    // A tree opening or closing the list meanwhile is no change to its properties.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("other");          // the other user's statement
        QTest::addColumn<QString>("stored");         // title|header of the list; empty: none
        QTest::addColumn<QString>("itemMarkup");     // of the item below
        QTest::addColumn<bool>("refused");
        // The change row alters only the heading, so the stored row still has the old title and
        // the changed heading, and item 51 keeps its 45.
        QTest::newRow("change") << "UPDATE \"tblListini\" SET \"strIntestazione\" = 'Altra'"
                                << "Listino Estate|Altra" << "45" << true;
        // After a delete no list row is left, and the query's missing value reads as an empty
        // string.
        QTest::newRow("delete") << "DELETE FROM \"tblListini\"" << "" << "45" << true;
        // Flipping only the open flag lets the save through: the typed title is stored, and item
        // 51 is repriced to the typed markup of 25.
        QTest::newRow("closed in a tree") << "UPDATE \"tblListini\" SET \"bolAperto\" = NOT \"bolAperto\""
                                          << "Listino Inverno|Intestazione di Listino Estate" << "25" << false;
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, other);
        QFETCH(QString, stored);
        QFETCH(QString, itemMarkup);
        QFETCH(bool, refused);
        auto dialog = open(2);
        fixture::type(edit(*dialog, "txtLisTitolo"), QStringLiteral("Listino Inverno"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("25"));
        // The second connection changes the row after the dialog has read it and before the save,
        // as a second user would.
        test::OtherUser otherUser(*m_database);
        QVERIFY(otherUser.exec(other));
        save(*dialog);

        const QString found = fixture::value(db(), QStringLiteral("SELECT \"strTitolo\" || '|' || \"strIntestazione\" "
                                                                  "FROM \"tblListini\"")).toString();
        QCOMPARE(found, stored);
        QCOMPARE(fixture::itemAmount(db(), 51, "curRicaricoPercentuale"), itemMarkup);
        QCOMPARE(test::toldChangedElsewhere(m_services.messages->shown), refused);
        if (!refused) {
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            return;
        }
        // On refusal the last message shown carries the save caption; the dialog keeps what was
        // typed and the tree keeps the old title.
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Salva]"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(*dialog, "txtLisTitolo")->text(), QStringLiteral("Listino Inverno"));
        QCOMPARE(edit(*dialog, "txtRicarico")->text(), QStringLiteral("25"));
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Listino Estate")).isValid());
    }

    // What the list names and switches off is what the item dialog then shows.
    void renamedAndHiddenColumnsReachTheItemDialog()
    {
        auto dialog = open(2);
        // Index 3 is the cost column and index 5 the markup column, as the default names list
        // them.
        fixture::type(indexed<QLineEdit>(*dialog, "txtRinomina", 3), QStringLiteral("Prezzo d'acquisto"));
        indexed<QCheckBox>(*dialog, "chkStampa", 5)->setChecked(false);
        save(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(listText("strCosto"), QStringLiteral("Prezzo d'acquisto"));
        QVERIFY(!fixture::value(db(), QStringLiteral("SELECT \"bolRicarico\" FROM \"tblListini\"")).toBool());

        QVERIFY(fixture::select(*m_pane, QStringLiteral("Panca")));
        // The item dialog opens on "Panca" in edit mode, so its labels and visibility come from
        // the list just saved.
        frmProprietaVoceListino item(db(), m_pane.get());
        item.Init(m_pane->model(), 2, m_pane->selectedKey());
        showDialog(item);
        QCOMPARE(label(item, "lblLngCosto")->text(), QStringLiteral("Prezzo d'acquisto"));
        // Each missing label or field is named in the failure message; the discount label stays
        // visible, showing that only the switched-off column is hidden.
        for (const char *hidden : {"lblLngRicarico", "lblPercent1", "txtVocRicaricoPercentuale", "txtVocRicaricoImporto"})
            QVERIFY2(!item.findChild<QWidget *>(QString::fromLatin1(hidden))->isVisible(), hidden);
        QVERIFY(label(item, "lblLngSconto")->isVisible());
    }

    void theDiscountIsLimitedWhenLeft()
    {
        auto dialog = open(2);
        // Typing into the markup field moves the focus off the discount, which is then limited to
        // 100.
        fixture::type(edit(*dialog, "txtSconto"), QStringLiteral("150"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("150"));
        QCOMPARE(edit(*dialog, "txtSconto")->text(), QStringLiteral("100"));
        // Leaving the markup field does not limit it: a markup above 100 is allowed.
        edit(*dialog, "txtLisTitolo")->setFocus();
        QCOMPARE(edit(*dialog, "txtRicarico")->text(), QStringLiteral("150"));
    }

    // Saved with Shift+Enter while the focus is still in the discount field, the list hands
    // down 100 %, never more: no price turns negative.
    void theDiscountIsLimitedWhenSavedFromItsField()
    {
        auto dialog = open(2);
        QLineEdit *discount = edit(*dialog, "txtSconto");
        fixture::type(discount, QStringLiteral("150"));
        QVERIFY(discount->hasFocus());
        // The answer is queued by hand because the keystroke goes to the discount field, not the
        // title field the save helper uses.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(discount);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::amount(db(), "tblListini", "curSconto", "IDListino", listId), QStringLiteral("100"));
        QCOMPARE(fixture::levelAmount(db(), 41, "curSconto"), QStringLiteral("100"));
        QCOMPARE(fixture::itemAmount(db(), 51, "curScontoPercentuale"), QStringLiteral("100"));
        // A 100 % discount is handed down to the level and the item, and leaves item 51 at a price
        // of 0.
        QCOMPARE(fixture::itemAmount(db(), 51, "curPrezzoValutaBase"), QStringLiteral("0"));
    }

    void aChosenLogoIsStoredOnlyOnSave_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("cancelled with the close box") << false;
        QTest::newRow("saved") << true;
    }

    void aChosenLogoIsStoredOnlyOnSave()
    {
        // The local flag hides the member function of the same name, hence this->save below.
        QFETCH(bool, save);
        const QByteArray old("vecchio logo");
        // An old logo is stored first, so a cancelled dialog can be seen to leave it untouched.
        QVERIFY(fixture::exec(db(), QStringLiteral("UPDATE \"tblListini\" SET \"oleLogo\" = ?"), {old}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.bmp"));
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path, "BMP"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's bytes are read now, to compare with what the save stores.
        const QByteArray chosen = file.readAll();

        auto dialog = open(2);
        // The scripted file dialog returns this path when the logo link asks for a file.
        m_services.dialogs->files.enqueue(path);
        QTest::mouseClick(label(*dialog, "lblLinkLogo"), Qt::LeftButton);
        QCOMPARE(edit(*dialog, "txtLisLogo")->text(), path);
        // Choosing a file fills the path field and the preview at once, but the database changes
        // only on save.
        QVERIFY(!label(*dialog, "imgLogo")->pixmap().isNull());
        if (save)
            this->save(*dialog);
        else
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("imgClose")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"oleLogo\" FROM \"tblListini\"")).toByteArray(),
                 save ? chosen : old);
        // Cancelling also leaves the stored path empty.
        QCOMPARE(listText("strLogo"), save ? path : QString());
    }

    void aScannedLogoIsStoredOnSave()
    {
        QTemporaryDir dir;
        auto dialog = open(2);
        // The chosen name has no extension; the scan is written to that name with ".jpg" added.
        m_services.dialogs->files.enqueue(dir.filePath(QStringLiteral("logo")));
        QTest::mouseClick(label(*dialog, "imgScan"), Qt::LeftButton);
        const QString scanned = dir.filePath(QStringLiteral("logo.jpg"));
        QCOMPARE(edit(*dialog, "txtLisLogo")->text(), scanned);
        QVERIFY(!label(*dialog, "imgLogo")->pixmap().isNull());
        QFile file(scanned);
        // The file is opened before the save and read after it, for the comparison with the stored
        // bytes.
        QVERIFY(file.open(QIODevice::ReadOnly));
        save(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(listText("strLogo"), scanned);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"oleLogo\" FROM \"tblListini\"")).toByteArray(), file.readAll());
    }

    void noOrNoRightWritesNothing_data()
    {
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<int>("messages");
        // With the write right, answering No to the question shows one message and stores nothing.
        QTest::newRow("answer No") << true << 1;
        // Without the write right the save button is checked as disabled and Shift+Enter shows no
        // message at all.
        QTest::newRow("no write right") << false << 0;
    }

    void noOrNoRightWritesNothing()
    {
        QFETCH(bool, mayWrite);
        QFETCH(int, messages);
        fixture::signInWith(mayWrite);
        auto dialog = open(1);
        fixture::checkSaveButton(*dialog, "lblButtonSalva", mayWrite);
        fixture::type(edit(*dialog, "txtLisTitolo"), QStringLiteral("Listino Inverno"));
        fixture::type(edit(*dialog, "txtLisIntestazione"), QStringLiteral("Intestazione"));
        save(*dialog, MessageAnswer::No);
        QCOMPARE(m_services.messages->shown.size(), messages);
        QVERIFY(dialog->isVisible());
        QCOMPARE(fixture::count(db(), "tblListini"), 1);
        // The pane gains no node, in line with the single list row that remains.
        QVERIFY(!fixture::node(*m_pane, QStringLiteral("Listino Inverno")).isValid());
    }

    void theLinksOpenTheirPickers_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("window");
        // Each link must open its picker as a modal window; the class names carry their namespace,
        // as the meta-object reports them.
        QTest::newRow("date") << "lblLinkData" << "brenzola::frmCalendar";
        QTest::newRow("base currency") << "lblLinkValutaBase" << "brenzola::frmSelezioneValuta";
        QTest::newRow("second currency") << "lblLinkValuta2" << "brenzola::frmSelezioneValuta";
    }

    void theLinksOpenTheirPickers()
    {
        QFETCH(QString, link);
        QFETCH(QString, window);
        auto dialog = open(2);
        QString seen;
        closeNextModal(&seen);
        QTest::mouseClick(dialog->findChild<QWidget *>(link), Qt::LeftButton);
        QCOMPARE(seen, window);
        // Closing the picker with reject leaves the properties dialog open.
        QVERIFY(dialog->isVisible());
    }

    void theHelpLinkOpensPageFive()
    {
        auto dialog = open(2);
        QTest::mouseClick(label(*dialog, "lblAiuto"), Qt::LeftButton);
        QCOMPARE(m_services.help->shown.size(), 1);
        // One help page is requested, and its path ends with page 5.
        QVERIFY(m_services.help->shown.first().endsWith(QLatin1String("/Help/5.html")));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestListDialog)
#include "tst_listdialog.moc"
