/*
 * Exercises the dialog that edits one item of a price list, through QtTest. One test database
 * serves the whole run; init empties its tables, installs scripted message, file-dialog and help
 * services, signs in with the write right, and builds a pane showing list 1 with its level 10,
 * "Viti", selected. Each test seeds rows through the fixture helpers and opens the dialog with
 * open(), as the pane does: kind 1 for a new item, kind 2 for the selected one. It types into
 * named fields, then saves with Shift+Enter after queueing a Yes for the confirmation. The checks
 * read the fields, the messages and help pages the scripted services recorded, the stored row and
 * the pane's nodes.
 */
#include "pricing/PropertyDialogFixture.h"
#include "pricing/PriceHistory.h"
#include "pricing/frmProprietaVoceListino.h"
#include "support/OtherUser.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "ui/PictureOperations.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QModelIndex>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// The list and the level that init builds for every test; items hang under levelId unless a test
// adds its own level.
constexpr qint64 listId = 1;
constexpr qint64 levelId = 10;

using fixture::edit;
using fixture::label;

QString text(QWidget &dialog, const char *name)
{
    QLineEdit *field = edit(dialog, name);
    // A missing field gives a text that names it instead of a null dereference, so a failing
    // QCOMPARE shows the field's name in its output.
    return field ? field->text() : QStringLiteral("<missing %1>").arg(QString::fromUtf8(name));
}

} // namespace

class TestItemDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    // Tests that add items after init rebuild it with paneShowing before selecting them; cleanup
    // resets it before the next init.
    std::unique_ptr<frmStrutturaListini> m_pane;
    // Replaced by init for each test. Its answers and files queues feed the next confirmation and
    // file choice, and its shown lists record every message or help page.
    ScriptedServices m_services;
    // The directory handed to fixture::useTestScanner once per run; as a member it lives as long
    // as the test object.
    QTemporaryDir m_saneConfig;

    QSqlDatabase db() const { return m_database->db(); }

    // An item as a repricing of the list leaves it: every amount worked out and stored.
    bool addPricedItem(qint64 id, const QString &name, const char *cost, const char *vat, const char *markup,
                       const char *discount)
    {
        // RepriceItem works out every amount from the four inputs. When it gives no value nothing
        // is inserted and the helper returns false; otherwise each Money is written as units(),
        // the integer form the amount columns hold.
        const std::optional<RepricedItem> p =
            RepriceItem(readMoney(QString::fromLatin1(cost)), readMoney(QString::fromLatin1(vat)),
                        readMoney(QString::fromLatin1(markup)), readMoney(QString::fromLatin1(discount)),
                        rates::repricingDefault);
        return p
            && fixture::exec(db(),
                             QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                            "\"strCodice\", \"strDescrizione\", \"curCosto\", \"curAliquotaIVA\", "
                                            "\"curRicaricoPercentuale\", \"curRicaricoImporto\", \"curScontoPercentuale\", "
                                            "\"curScontoImporto\", \"curPrezzoValutaBase\", \"curPrezzoValuta2\") "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {id, levelId, QStringLiteral("COD-%1").arg(id), name, p->curCosto.units(),
                              p->curAliquotaIVA.units(), p->curRicaricoPercentuale.units(),
                              p->curRicaricoImporto.units(), p->curScontoPercentuale.units(),
                              p->curScontoImporto.units(), p->curPrezzoValutaBase.units(), p->curPrezzoValuta2.units()});
    }

    // The item's description and every amount, as stored.
    QStringList storedRow(qint64 id) const
    {
        // The description comes first, so a test can replace entry 0 and compare the rest
        // unchanged; the eight amounts follow in a fixed column order, each read through
        // fixture::itemAmount.
        QStringList row{fixture::value(db(), QStringLiteral("SELECT \"strDescrizione\" FROM \"tblVociListini\" "
                                                            "WHERE \"IDVoceListino\" = ?"),
                                       {id})
                            .toString()};
        for (const char *column : {"curCosto", "curAliquotaIVA", "curRicaricoPercentuale", "curRicaricoImporto",
                                   "curScontoPercentuale", "curScontoImporto", "curPrezzoValutaBase", "curPrezzoValuta2"})
            row.append(fixture::itemAmount(db(), id, column));
        return row;
    }

    // Opens the dialog as the pane does, shown and ready for typing.
    std::unique_ptr<frmProprietaVoceListino> open(int kind, const QString &key = QString())
    {
        // The pane is the parent and supplies the model. An empty key means the pane's current
        // selection, which every call in this file relies on.
        auto dialog = std::make_unique<frmProprietaVoceListino>(db(), m_pane.get());
        dialog->Init(m_pane->model(), kind, key.isEmpty() ? m_pane->selectedKey() : key);
        dialog->show();
        // A window that fails to show or become active only logs a warning; a test that then types
        // into it fails on its own checks.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("the item dialog was not exposed");
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qWarning("the dialog did not become active");
        return dialog;
    }

    // The picture an item already holds, with the path it came from (gone since).
    inline static const QByteArray storedPicture = QByteArrayLiteral("vecchia immagine");

    // An item that holds storedPicture, selected in a pane that shows its list.
    void selectItemWithStoredPicture()
    {
        QVERIFY(fixture::addItem(db(), 7, levelId, QStringLiteral("Vite 4x40"), "100", "20"));
        // The UPDATE has no WHERE clause, and at this point only the one item exists. The pane is
        // rebuilt afterwards so that it lists the new item.
        QVERIFY(fixture::exec(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"oleImmagine\" = ?, \"strImmagine\" = ?"),
                              {storedPicture, QStringLiteral("/non/esiste.jpg")}));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Vite 4x40")));
    }

    // Code and description, so that a save gets as far as the confirmation.
    static void fillRequired(QWidget &dialog)
    {
        fixture::type(edit(dialog, "txtVocCodice"), QStringLiteral("ART-1"));
        fixture::type(edit(dialog, "txtVocDescrizione"), QStringLiteral("Vite a legno"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The database is created once; init clears its tables instead of building a new one for
        // each test.
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        QVERIFY(fixture::useTestScanner(m_saneConfig));
    }

    void init()
    {
        // Tables are cleared before anything else, and the pane is built last so it reads the list
        // and the level just inserted.
        fixture::clearTables(db());
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
        QVERIFY(fixture::addList(db(), listId, QStringLiteral("Ferramenta")));
        QVERIFY(fixture::addLevel(db(), levelId, listId, 0, QStringLiteral("Viti")));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Viti")));
    }

    // The pane goes here, before the next init builds another; the database stays for the whole
    // run.
    void cleanup() { m_pane.reset(); }

    void cleanupTestCase() { m_database.reset(); }

    void aNewItemStartsEmptyAndShowsZeroPrices()
    {
        // Kind 1 opens an empty new item under the selected level Viti: the inputs are blank,
        // while the computed prices show zero and the second price already has its two-decimal
        // form.
        auto dialog = open(1);
        for (const char *input : {"txtVocCosto", "txtVocAliquotaIVA", "txtVocRicaricoPercentuale", "txtVocScontoPercentuale"})
            QCOMPARE(text(*dialog, input), QString());
        QCOMPARE(text(*dialog, "txtPrezzoConIVA"), QStringLiteral("0"));
        QCOMPARE(text(*dialog, "txtPrezzoConRicarico"), QStringLiteral("0"));
        QCOMPARE(text(*dialog, "txtVocPrezzoValutaBase"), QStringLiteral("0"));
        QCOMPARE(text(*dialog, "txtVocPrezzoValuta2"), QStringLiteral("0,00"));
        QCOMPARE(label(*dialog, "lblIntestazioneFinestra")->text(), QStringLiteral("Proprietà Voce Listino [Viti]"));
        QCOMPARE(label(*dialog, "lblTitoloSezione")->text(), QStringLiteral("Inserimento Nuova Voce"));
    }

    // Each field is typed as a user types it; the field typed in drives the recalculation.
    void typedPricesAreRecalculated_data()
    {
        // Each list alternates field name and text. The loops below walk the entries in pairs, so
        // an odd entry left at the end is ignored.
        QTest::addColumn<QStringList>("typing");   // field, text, field, text, …
        QTest::addColumn<QStringList>("expected"); // field, text, …
        // Worked example: cost 100 with 20 % VAT gives 120; 30 % of 120 is 36, so 156; 10 % off
        // 156 is 15,6, which leaves 140,4, shown with two decimals as the second price.
        QTest::newRow("percentages") << QStringList{"txtVocCosto", "100", "txtVocAliquotaIVA", "20",
                                                    "txtVocRicaricoPercentuale", "30", "txtVocScontoPercentuale", "10"}
                                     << QStringList{"txtPrezzoConIVA", "120", "txtVocRicaricoImporto", "36",
                                                    "txtPrezzoConRicarico", "156", "txtVocScontoImporto", "15,6",
                                                    "txtVocPrezzoValutaBase", "140,4", "txtVocPrezzoValuta2", "140,40"};
        // Typing the amount makes it drive: 60 on 120 is 50 %, giving 180, and 10 % off that is
        // 18, which leaves 162.
        QTest::newRow("markup amount typed") << QStringList{"txtVocCosto", "100", "txtVocAliquotaIVA", "20",
                                                            "txtVocRicaricoImporto", "60", "txtVocScontoPercentuale", "10"}
                                             << QStringList{"txtVocRicaricoPercentuale", "50", "txtPrezzoConRicarico", "180",
                                                            "txtVocScontoImporto", "18", "txtVocPrezzoValutaBase", "162"};
        // A cost of 5 allows at most 50 of markup, so the typed 80 becomes 50 and the percentage
        // 1000; with no VAT, the marked-up price is 55.
        QTest::newRow("markup amount capped at ten times the cost")
            << QStringList{"txtVocCosto", "5", "txtVocAliquotaIVA", "0", "txtVocRicaricoImporto", "80"}
            << QStringList{"txtVocRicaricoImporto", "50", "txtVocRicaricoPercentuale", "1000", "txtPrezzoConRicarico", "55"};
        // 50 off 156 is a discount of 50 / 156 = 32,0512820512821 %, which leaves 106.
        QTest::newRow("discount amount typed") << QStringList{"txtVocCosto", "100", "txtVocAliquotaIVA", "20",
                                                              "txtVocRicaricoPercentuale", "30", "txtVocScontoImporto", "50"}
                                               << QStringList{"txtVocScontoPercentuale", "32,0512820512821",
                                                              "txtVocPrezzoValutaBase", "106"};
        // The discount cannot exceed the marked-up 156, so 200 becomes 156, the percentage 100 and
        // the final price 0.
        QTest::newRow("discount amount capped at the marked-up price")
            << QStringList{"txtVocCosto", "100", "txtVocAliquotaIVA", "20", "txtVocRicaricoPercentuale", "30",
                           "txtVocScontoImporto", "200"}
            << QStringList{"txtVocScontoImporto", "156", "txtVocScontoPercentuale", "100", "txtVocPrezzoValutaBase", "0"};
        // The cost field keeps nine characters and the markup field keeps 12,345; the tenth
        // character and the fourth decimal are dropped as they are typed.
        QTest::newRow("typing stops at the field's length")
            << QStringList{"txtVocCosto", "1234567890", "txtVocRicaricoPercentuale", "12,3456"}
            << QStringList{"txtVocCosto", "123456789", "txtVocRicaricoPercentuale", "12,345"};
        // 150 % is cut to 100 while it is typed, so a cost of 10 becomes 20 with VAT.
        QTest::newRow("VAT over 100 is limited as it is typed")
            << QStringList{"txtVocCosto", "10", "txtVocAliquotaIVA", "150"}
            << QStringList{"txtVocAliquotaIVA", "100", "txtPrezzoConIVA", "20"};
    }

    void typedPricesAreRecalculated()
    {
        QFETCH(QStringList, typing);
        QFETCH(QStringList, expected);
        auto dialog = open(1);
        // Each text is typed into its field before the next field is touched, so the order of the
        // list decides which field drives each step.
        for (qsizetype i = 0; i + 1 < typing.size(); i += 2)
            fixture::type(edit(*dialog, qPrintable(typing[i])), typing[i + 1]);
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            QCOMPARE(text(*dialog, qPrintable(expected[i])), expected[i + 1]);
    }

    // In a level that rounds, the price shown is the rounded one, what it was before beside
    // it; the second price follows the rounded one. What is saved is what is shown.
    void theLevelsRuleRoundsThePriceShown()
    {
        // The rule ",99" is set on every level row, and Viti is the only one, so the new item
        // falls under it.
        QVERIFY(fixture::exec(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = ',99'")));
        auto dialog = open(1);
        // Before anything is typed there is no unrounded price to report, so the label is empty.
        QCOMPARE(label(*dialog, "lblNonArrotondato")->text(), QString());
        fillRequired(*dialog);
        for (const auto &[field, typed] : {std::pair{"txtVocCosto", "10"}, {"txtVocAliquotaIVA", "22"},
                                           {"txtVocRicaricoPercentuale", "30"}, {"txtVocScontoPercentuale", "10"}})
            fixture::type(edit(*dialog, field), QString::fromLatin1(typed));
        // Worked example: 10 plus 22 % is 12,2; 30 % more is 15,86; 10 % off leaves 14,274, which
        // the rule ",99" turns into 14,99.
        QCOMPARE(text(*dialog, "txtVocPrezzoValutaBase"), QStringLiteral("14,99"));
        QCOMPARE(text(*dialog, "txtVocPrezzoValuta2"), QStringLiteral("14,99"));
        QCOMPARE(label(*dialog, "lblNonArrotondato")->text(), QStringLiteral("Prima dell'arrotondamento (,99): 14,274"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocDescrizione"));
        // 149900 in the column's integer units is the rounded 14,99, not the 14,274 computed
        // before rounding.
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"curPrezzoValutaBase\" FROM \"tblVociListini\"")).toLongLong(),
                 149900);
    }

    // Text that arrives without a key (the menu's "Incolla", a drop) is filtered like typed
    // text and recalculates at once: what is saved is what is shown.
    void pastedAndDroppedPricesAreFilteredAndRecalculated()
    {
        auto dialog = open(1);
        fillRequired(*dialog);
        fixture::type(edit(*dialog, "txtVocAliquotaIVA"), QStringLiteral("20"));
        QLineEdit *cost = edit(*dialog, "txtVocCosto");

        // Pastes through the field's own context menu: the newest QMenu child is the one that
        // event opened, and its paste action is found by object name. The lambda returns whether
        // that action was offered enabled, and triggers it whenever it exists, so a refused paste
        // is also shown to leave the text alone.
        const auto pasteFromMenu = [cost](const QString &clipboard) {
            QGuiApplication::clipboard()->setText(clipboard);
            // The whole text is selected, so an accepted paste replaces the cost instead of
            // inserting into it.
            cost->selectAll();
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), cost->mapToGlobal(QPoint(3, 3)));
            QApplication::sendEvent(cost, &event);
            QMenu *menu = cost->findChildren<QMenu *>().last();
            QAction *paste = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->objectName() == u"edit-paste")
                    paste = action;
            }
            const bool offered = paste && paste->isEnabled();
            if (paste)
                paste->trigger();
            menu->close();
            return offered;
        };
        QVERIFY(pasteFromMenu(QStringLiteral("100")));
        QCOMPARE(text(*dialog, "txtPrezzoConIVA"), QStringLiteral("120"));
        // A negative number, letters, and a dot used as the decimal separator are each refused:
        // paste is not offered, and the cost stays 100.
        for (const QString refused : {"-50", "abc", "1.5"}) {
            QVERIFY2(!pasteFromMenu(refused), qPrintable(refused));
            QCOMPARE(cost->text(), QStringLiteral("100"));
        }

        QMimeData dropped;
        dropped.setText(QStringLiteral("200"));
        // Cleared first so the drop alone sets the text; the drag-enter event is sent before the
        // drop, as a real drag sends them.
        cost->clear();
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cost, &enter);
        QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cost, &drop);
        QCOMPARE(cost->text(), QStringLiteral("200"));
        // With 20 % VAT, the dropped 200 gives 240 straight away, without any key being pressed.
        QCOMPARE(text(*dialog, "txtPrezzoConIVA"), QStringLiteral("240"));

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(cost);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The new item takes identifier 1 in the cleared table.
        QCOMPARE(fixture::itemAmount(db(), 1, "curCosto"), QStringLiteral("200"));
        QCOMPARE(fixture::itemAmount(db(), 1, "curPrezzoValutaBase"), QStringLiteral("240"));
    }

    void aSecondCurrencyDividesTheSecondPrice()
    {
        // A rate of 1,5 on list 1's second currency: a cost of 3 with no VAT or markup gives a
        // price of 3, and 3 / 1,5 is the 2,00 shown.
        const qint64 dollar = fixture::addCurrency(db(), QStringLiteral("Dollaro"), "1,5");
        QVERIFY(fixture::setListColumn(db(), listId, "IDValuta2", dollar));
        auto dialog = open(1);
        fixture::type(edit(*dialog, "txtVocCosto"), QStringLiteral("3"));
        QCOMPARE(text(*dialog, "txtVocPrezzoValuta2"), QStringLiteral("2,00"));
    }

    void savingANewItemWritesTheRowAndAddsItsNode()
    {
        auto dialog = open(1);
        fillRequired(*dialog);
        fixture::type(edit(*dialog, "txtVocUnitàDiMisura"), QStringLiteral("pz"));
        for (const auto &[field, typed] : {std::pair{"txtVocCosto", "100"}, std::pair{"txtVocAliquotaIVA", "20"},
                                           std::pair{"txtVocRicaricoPercentuale", "30"},
                                           std::pair{"txtVocScontoPercentuale", "10"}})
            fixture::type(edit(*dialog, field), QString::fromLatin1(typed));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // Shift+Enter from the discount field saves; the queued Yes answers the single
        // confirmation checked below.
        fixture::shiftEnter(edit(*dialog, "txtVocScontoPercentuale"));

        QCOMPARE(m_services.messages->shown.size(), 1);
        const Message asked = m_services.messages->shown.first();
        QCOMPARE(asked.caption, QStringLiteral("Brenzola [Salva]"));
        QCOMPARE(asked.text, QStringLiteral("Confermi l'operazione?"));
        QCOMPARE(asked.icon, MessageIcon::Question);
        QCOMPARE(asked.buttons, MessageButtons::YesNo);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());

        // The first free identifier, under the selected level.
        QCOMPARE(fixture::count(db(), "tblVociListini"), 1);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"IDLivello\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 1"))
                     .toLongLong(),
                 levelId);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strCodice\" FROM \"tblVociListini\"")).toString(),
                 QStringLiteral("ART-1"));
        // The unit is stored upper-cased: the typed "pz" is read back as "PZ".
        QCOMPARE(fixture::value(db(), QString::fromUtf8("SELECT \"strUnitàDiMisura\" FROM \"tblVociListini\"")).toString(),
                 QStringLiteral("PZ"));
        const QStringList stored = {fixture::itemAmount(db(), 1, "curCosto"), fixture::itemAmount(db(), 1, "curAliquotaIVA"),
                                    fixture::itemAmount(db(), 1, "curRicaricoPercentuale"),
                                    fixture::itemAmount(db(), 1, "curRicaricoImporto"),
                                    fixture::itemAmount(db(), 1, "curScontoPercentuale"),
                                    fixture::itemAmount(db(), 1, "curScontoImporto"),
                                    fixture::itemAmount(db(), 1, "curPrezzoValutaBase"),
                                    fixture::itemAmount(db(), 1, "curPrezzoValuta2")};
        // The second price is stored as shown, with two decimals; without a second currency the
        // list's rate is 1, as every repricing takes it.
        QCOMPARE(stored, (QStringList{"100", "20", "30", "36", "10", "15,6", "140,4", "140,4"}));

        // The pane gains a node for the new item, under the level it was saved into.
        const QModelIndex added = fixture::node(*m_pane, QStringLiteral("Vite a legno"));
        QVERIFY(added.isValid());
        QCOMPARE(added.parent(), fixture::node(*m_pane, QStringLiteral("Viti")));
    }

    void aNewItemBesideASelectedItemGoesIntoItsLevel()
    {
        // A second level, 11, holding item 5; selecting that item rather than a level makes 11 the
        // new item's level.
        QVERIFY(fixture::addLevel(db(), 11, listId, 0, QStringLiteral("Bulloni")));
        QVERIFY(fixture::addItem(db(), 5, 11, QStringLiteral("Bullone M6"), "1", "22"));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Bullone M6")));

        auto dialog = open(1);
        fillRequired(*dialog);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocDescrizione"));

        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"IDLivello\" FROM \"tblVociListini\" WHERE \"strDescrizione\" = ?"),
                                {QStringLiteral("Vite a legno")})
                     .toLongLong(),
                 qint64(11));
        const QModelIndex added = fixture::node(*m_pane, QStringLiteral("Vite a legno"));
        QVERIFY(added.isValid());
        QCOMPARE(added.parent(), fixture::node(*m_pane, QStringLiteral("Bulloni")));
    }

    // Loading shows each stored number in its field's form; the amounts follow from the
    // numbers as stored, not as their forms round them; a field left alone keeps its stored
    // value when the item is saved.
    void anExistingItemLoadsInItsFormsAndKeepsWhatWasNotTouched()
    {
        // Cost 12345,67 with 20 % VAT is 14814,804; 33,3333 % of that is about 4938,263, giving
        // the 19753,0671 checked below.
        QVERIFY(addPricedItem(7, QStringLiteral("Vite 4x40"), "12345,67", "20", "33,3333", "7,5"));
        const QStringList before = storedRow(7);
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Vite 4x40")));

        auto dialog = open(2);
        QCOMPARE(label(*dialog, "lblTitoloSezione")->text(), QStringLiteral("Modifica Voce Esistente"));
        QCOMPARE(text(*dialog, "txtVocCosto"), QStringLiteral("12345,67"));
        // The VAT form pads to two decimals with a leading space; the markup form keeps one
        // decimal, so 33,3333 shows as 33,3.
        QCOMPARE(text(*dialog, "txtVocAliquotaIVA"), QStringLiteral(" 20,00"));
        QCOMPARE(text(*dialog, "txtVocRicaricoPercentuale"), QStringLiteral("33,3"));
        QCOMPARE(text(*dialog, "txtVocScontoPercentuale"), QStringLiteral("7,5"));
        // The amounts follow from the stored 33,3333 %, not from the 33,3 shown.
        QCOMPARE(text(*dialog, "txtPrezzoConRicarico"), QStringLiteral("19753,0671"));
        // The stored amount agrees with them, so its field keeps its form.
        QCOMPARE(text(*dialog, "txtVocRicaricoImporto"), QStringLiteral("4938,26"));

        // Only the description changes, so the saved row must equal the one read before, with just
        // its first entry replaced.
        fixture::type(edit(*dialog, "txtVocDescrizione"), QStringLiteral("Vite 4x45"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocDescrizione"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QStringList after = before;
        after[0] = QStringLiteral("Vite 4x45");
        QCOMPARE(storedRow(7), after);
        QCOMPARE(fixture::count(db(), "tblVociListini"), 1);
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Vite 4x45")).isValid());
    }

    // An item opened and saved as it is stays exactly as it was, whatever the forms of its
    // fields round: a cost of 1296,2250 shows as 1296,23 but keeps its price of 1581,3945.
    void anItemSavedUnchangedStaysAsItWas_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("discount");
        QTest::newRow("a cost with four decimals") << "1296,225" << "22" << "0" << "0";
        QTest::newRow("percentages with four decimals") << "99,9999" << "22" << "33,3333" << "12,3456";
        QTest::newRow("no percentages at all") << "0,0001" << "0" << "0" << "0";
    }

    void anItemSavedUnchangedStaysAsItWas()
    {
        QFETCH(QString, cost);
        QFETCH(QString, vat);
        QFETCH(QString, markup);
        QFETCH(QString, discount);
        QVERIFY(addPricedItem(7, QStringLiteral("Vite"), qPrintable(cost), qPrintable(vat), qPrintable(markup),
                              qPrintable(discount)));
        const QStringList before = storedRow(7);
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Vite")));
        // Opened and saved with no field touched, the stored row must match the one read before,
        // entry for entry.
        auto dialog = open(2);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocCodice"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(storedRow(7), before);

        // A percentage typed afterwards works from the cost as stored, which stays.
        auto again = open(2);
        fixture::type(edit(*again, "txtVocRicaricoPercentuale"), QStringLiteral("10"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*again, "txtVocCodice"));
        QCOMPARE(again->result(), int(QDialog::Accepted));
        // The reference price is recomputed with RepriceItem from the stored inputs, with the
        // markup replaced by 10, so any use of the rounded cost shown would make the prices
        // differ.
        const std::optional<RepricedItem> expected =
            RepriceItem(readMoney(cost), readMoney(vat), Money::fromInteger(10), readMoney(discount), rates::repricingDefault);
        QCOMPARE(fixture::itemAmount(db(), 7, "curCosto"), plainMoneyText(readMoney(cost)));
        QCOMPARE(fixture::itemAmount(db(), 7, "curPrezzoValutaBase"), plainMoneyText(expected->curPrezzoValutaBase));
    }

    // An item another user changed or deleted while the dialog was open gets nothing: the
    // dialog says so and stays open with what was typed. Without the other user the same
    // save writes, the stored picture compared as it was read.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("other");     // the other user's statement; empty: none
        QTest::addColumn<QString>("stored");    // description|cost of the item; empty: none
        QTest::newRow("save") << "" << "Vite 4x45|100";
        // 1500000 in the column's integer units is a cost of 150, which the change row expects to
        // survive the save.
        QTest::newRow("change") << "UPDATE \"tblVociListini\" SET \"curCosto\" = 1500000" << "Vite 4x40|150";
        QTest::newRow("delete") << "DELETE FROM \"tblVociListini\"" << "";
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, other);
        QFETCH(QString, stored);
        // The item carries storedPicture, so each row also checks that the picture column is
        // neither lost nor overwritten.
        selectItemWithStoredPicture();
        auto dialog = open(2);
        fixture::type(edit(*dialog, "txtVocDescrizione"), QStringLiteral("Vite 4x45"));
        // A second connection that acts between opening and saving; for the save row it runs
        // nothing.
        test::OtherUser otherUser(*m_database);
        if (!other.isEmpty())
            QVERIFY(otherUser.exec(other));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocDescrizione"));

        const QString description = fixture::value(db(), QStringLiteral("SELECT \"strDescrizione\" FROM \"tblVociListini\"")).toString();
        // Joins description and cost with '|' as in the stored column, or gives an empty string
        // when the row is gone, as the delete row expects.
        QCOMPARE(description.isEmpty() ? QString() : description + u'|' + fixture::itemAmount(db(), 7, "curCosto"), stored);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"oleImmagine\" FROM \"tblVociListini\"")).toByteArray(),
                 stored.isEmpty() ? QByteArray() : storedPicture);
        // The changed-elsewhere message appears exactly when another user acted.
        QCOMPARE(test::toldChangedElsewhere(m_services.messages->shown), !other.isEmpty());
        if (other.isEmpty()) {
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            return;
        }
        // After a refused save, the dialog stays open, keeps the typed description, and the pane
        // still shows the old name.
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(*dialog, "txtVocDescrizione")->text(), QStringLiteral("Vite 4x45"));
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Vite 4x40")).isValid());
    }

    // The Tab key is released in the field it moves to: entering the markup amount makes it
    // the driving field, and the percentage follows from the amount shown.
    void tabbingIntoTheMarkupAmountDrivesFromTheAmount()
    {
        // A stored markup of 33,3 % on cost 12345,67 with 20 % VAT.
        QVERIFY(fixture::addItem(db(), 7, levelId, QStringLiteral("Vite 4x40"), "12345,67", "20", "33,3", "0"));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Vite 4x40")));
        auto dialog = open(2);

        QTest::keyPress(edit(*dialog, "txtVocRicaricoPercentuale"), Qt::Key_Tab);
        QTest::keyRelease(edit(*dialog, "txtVocRicaricoImporto"), Qt::Key_Tab);
        // Computed back from the amount as it is shown, rounded, the percentage differs slightly
        // from the stored 33,3.
        QCOMPARE(text(*dialog, "txtVocRicaricoPercentuale"), QStringLiteral("33,2999997839998"));
    }

    void requiredFieldsAreCheckedInOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("caption");
        // The code is checked before the description, so with both empty only Codice is reported;
        // spaces alone count as empty.
        QTest::newRow("both empty") << "" << "" << "Brenzola [Codice]";
        QTest::newRow("description empty") << "A1" << "" << "Brenzola [Descrizione]";
        QTest::newRow("description blank") << "A1" << "   " << "Brenzola [Descrizione]";
    }

    void requiredFieldsAreCheckedInOrder()
    {
        QFETCH(QString, code);
        QFETCH(QString, description);
        QFETCH(QString, caption);
        // The list's own names for the columns do not change the message.
        QVERIFY(fixture::setListColumn(db(), listId, "strCodice", QStringLiteral("Articolo")));
        auto dialog = open(1);
        QCOMPARE(label(*dialog, "lblLngCodice")->text(), QStringLiteral("Articolo"));
        fixture::type(edit(*dialog, "txtVocCodice"), code);
        fixture::type(edit(*dialog, "txtVocDescrizione"), description);
        // A Yes is queued, yet the only message shown is the error, because the confirmation is
        // never reached.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QTest::mouseClick(label(*dialog, "lblBtnSalva"), Qt::LeftButton);

        QCOMPARE(fixture::captions(m_services), QStringList{caption});
        const Message shown = m_services.messages->shown.first();
        QCOMPARE(shown.text, QStringLiteral("E' stato omesso un campo obbligatorio!"));
        QCOMPARE(shown.icon, MessageIcon::Error);
        QVERIFY(dialog->isVisible());
        QCOMPARE(fixture::count(db(), "tblVociListini"), 0);
    }

    void noOrNoRightWritesNothing_data()
    {
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<int>("messages");
        // With the right, each of the two save attempts below shows one message, no answer is
        // queued, and nothing is stored; without the right, neither attempt shows anything.
        QTest::newRow("answer No") << true << 1;
        QTest::newRow("no write right") << false << 0;
    }

    void noOrNoRightWritesNothing()
    {
        QFETCH(bool, mayWrite);
        QFETCH(int, messages);
        fixture::signInWith(mayWrite);
        auto dialog = open(1);
        // Checks the save label's state against the right, then tries both Shift+Enter and a click
        // on that label.
        fixture::checkSaveButton(*dialog, "lblBtnSalva", mayWrite);
        fillRequired(*dialog);
        fixture::shiftEnter(edit(*dialog, "txtVocDescrizione"));
        QTest::mouseClick(label(*dialog, "lblBtnSalva"), Qt::LeftButton);
        QCOMPARE(m_services.messages->shown.size(), 2 * messages);
        QVERIFY(dialog->isVisible());
        QCOMPARE(fixture::count(db(), "tblVociListini"), 0);
        QVERIFY(!fixture::node(*m_pane, QStringLiteral("Vite a legno")).isValid());
    }

    void shiftEnterSavesFromTheNotesAndEnterAloneDoesNot()
    {
        auto dialog = open(1);
        fillRequired(*dialog);
        QLineEdit *notes = edit(*dialog, "txtVocAnnotazioni");
        fixture::type(notes, QStringLiteral("Confezione da 100"));
        // Return and Enter alone neither ask nor save: no message appears and the dialog stays
        // open.
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClick(notes, Qt::Key_Enter);
        QVERIFY(m_services.messages->shown.isEmpty());
        QVERIFY(dialog->isVisible());

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(notes);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strAnnotazioni\" FROM \"tblVociListini\"")).toString(),
                 QStringLiteral("Confezione da 100"));
    }

    void hiddenColumnsHideTheirFields_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("markup") << "bolRicarico"
                                << QStringList{"lblLngRicarico", "lblPercent1", "txtVocRicaricoPercentuale",
                                               "txtVocRicaricoImporto"};
        QTest::newRow("discount") << "bolSconto"
                                  << QStringList{"lblLngSconto", "lblPercent2", "txtVocScontoPercentuale",
                                                 "txtVocScontoImporto"};
        QTest::newRow("picture") << "bolImmagine" << QStringList{"lblLngImmagine", "txtVocImmagine", "imgVocImmagine"};
        QTest::newRow("unit") << QString::fromUtf8("bolUnitàDiMisura")
                              << QStringList{QString::fromUtf8("lblLngUnitàDiMisura"), QString::fromUtf8("txtVocUnitàDiMisura")};
    }

    void hiddenColumnsHideTheirFields()
    {
        QFETCH(QString, flag);
        QFETCH(QStringList, hidden);
        // The flag column is set to false for list 1, so each named widget must exist but be
        // hidden.
        QVERIFY(fixture::setListColumn(db(), listId, flag.toUtf8().constData(), false));
        auto dialog = open(1);
        for (const QString &name : hidden) {
            auto *widget = dialog->findChild<QWidget *>(name);
            QVERIFY2(widget, qPrintable(name));
            QVERIFY2(!widget->isVisible(), qPrintable(name));
        }
        // Everything else, and the always visible computed prices and scanner button, shows.
        for (const char *shown : {"lblLngCosto", "txtVocCosto", "txtPrezzoConIVA", "txtPrezzoConRicarico", "imgScan"})
            QVERIFY2(dialog->findChild<QWidget *>(QString::fromUtf8(shown))->isVisible(), shown);
    }

    void aHiddenMarkupStillCountsAndIsSavedUnchanged()
    {
        // Stored as 100, 20 %, 30 % and 10 %: the price 140,4 still counts the hidden 30 % markup,
        // and saving keeps its percentage of 30 and amount of 36.
        QVERIFY(addPricedItem(7, QStringLiteral("Vite 4x40"), "100", "20", "30", "10"));
        QVERIFY(fixture::setListColumn(db(), listId, "bolRicarico", false));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Vite 4x40")));
        auto dialog = open(2);
        QCOMPARE(text(*dialog, "txtVocPrezzoValutaBase"), QStringLiteral("140,4"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocCodice"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::itemAmount(db(), 7, "curRicaricoPercentuale"), QStringLiteral("30"));
        QCOMPARE(fixture::itemAmount(db(), 7, "curRicaricoImporto"), QStringLiteral("36"));
        QCOMPARE(fixture::itemAmount(db(), 7, "curPrezzoValutaBase"), QStringLiteral("140,4"));
    }

    void captionsComeFromTheList()
    {
        // The captions for the cost and for the second price are read from the list's columns.
        QVERIFY(fixture::setListColumn(db(), listId, "strCosto", QStringLiteral("Prezzo d'acquisto")));
        QVERIFY(fixture::setListColumn(db(), listId, "strValuta2", QStringLiteral("Dollari")));
        auto dialog = open(1);
        QCOMPARE(label(*dialog, "lblLngCosto")->text(), QStringLiteral("Prezzo d'acquisto"));
        QCOMPARE(label(*dialog, "lblLngPrezzoValuta2")->text(), QStringLiteral("Dollari"));
        // A caption the list leaves empty keeps its default.
        QCOMPARE(label(*dialog, "lblLngAliquotaIVA")->text(), QStringLiteral("Aliquota I.V.A."));
    }

    // Choosing a picture stores its bytes in the edited row only; cancelling leaves the
    // stored picture as it was, and saving stores the file exactly.
    void aChosenPictureIsStoredOnlyOnSave_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("cancelled with Esc") << false;
        QTest::newRow("saved") << true;
    }

    void aChosenPictureIsStoredOnlyOnSave()
    {
        QFETCH(bool, save);
        const QByteArray old = storedPicture;
        selectItemWithStoredPicture();
        // The QVERIFY checks inside selectItemWithStoredPicture only return from that helper, so
        // this stops the test when one of them failed.
        if (QTest::currentTestFailed())
            return;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vite.jpg"));
        // A real JPEG is written and its file read back, so the stored bytes can be compared with
        // the file exactly.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(path, "JPG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray chosen = file.readAll();

        auto dialog = open(2);
        m_services.dialogs->files.enqueue(path);
        // Clicking the picture caption opens the scripted file dialog, which hands back the queued
        // path; the preview loads and focus moves to the path field.
        QTest::mouseClick(label(*dialog, "lblLngImmagine"), Qt::LeftButton);
        QCOMPARE(text(*dialog, "txtVocImmagine"), path);
        QVERIFY(!label(*dialog, "imgVocImmagine")->pixmap().isNull());
        QCOMPARE(QApplication::focusWidget(), edit(*dialog, "txtVocImmagine"));

        if (save) {
            m_services.messages->answers.enqueue(MessageAnswer::Yes);
            fixture::shiftEnter(edit(*dialog, "txtVocImmagine"));
        } else {
            // Escape cancels, so the old picture and path must stay.
            QTest::keyClick(edit(*dialog, "txtVocImmagine"), Qt::Key_Escape);
        }
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(save ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"oleImmagine\" FROM \"tblVociListini\"")).toByteArray(),
                 save ? chosen : old);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strImmagine\" FROM \"tblVociListini\"")).toString(),
                 save ? path : QStringLiteral("/non/esiste.jpg"));
    }

    // A file over 20 MB is refused before it is read: the message names it, and the path,
    // the picture shown and the picture stored stay as they were, even after saving.
    void aPictureFileTooLargeIsRefused()
    {
        const QByteArray old = storedPicture;
        selectItemWithStoredPicture();
        if (QTest::currentTestFailed())
            return;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("enorme.jpg"));
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte over the limit, so the size check has a file to refuse.
        QVERIFY(huge.resize(maxPictureFileSize + 1));   // sparse: nothing is written
        huge.close();

        auto dialog = open(2);
        m_services.dialogs->files.enqueue(path);
        QTest::mouseClick(label(*dialog, "lblLngImmagine"), Qt::LeftButton);
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
        QVERIFY2(m_services.messages->shown.first().text.contains(path), qPrintable(m_services.messages->shown.first().text));
        QVERIFY(m_services.messages->shown.first().text.contains(QLatin1String("troppo grande")));
        // The path field keeps the stored path, and the save that follows keeps the stored
        // picture.
        QCOMPARE(text(*dialog, "txtVocImmagine"), QStringLiteral("/non/esiste.jpg"));

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocImmagine"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"oleImmagine\" FROM \"tblVociListini\"")).toByteArray(), old);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strImmagine\" FROM \"tblVociListini\"")).toString(),
                 QStringLiteral("/non/esiste.jpg"));
    }

    void aScannedPictureIsStoredOnSave()
    {
        QTemporaryDir dir;
        auto dialog = open(1);
        fillRequired(*dialog);
        // The queued name has no extension; the scan is written as scansione.jpg beside it, which
        // is the path the field shows and the file whose bytes are saved.
        m_services.dialogs->files.enqueue(dir.filePath(QStringLiteral("scansione")));
        QTest::mouseClick(label(*dialog, "imgScan"), Qt::LeftButton);
        const QString scanned = dir.filePath(QStringLiteral("scansione.jpg"));
        QCOMPARE(text(*dialog, "txtVocImmagine"), scanned);
        QCOMPARE(QApplication::focusWidget(), edit(*dialog, "txtVocImmagine"));
        QFile file(scanned);
        QVERIFY(file.open(QIODevice::ReadOnly));

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(edit(*dialog, "txtVocImmagine"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strImmagine\" FROM \"tblVociListini\"")).toString(), scanned);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"oleImmagine\" FROM \"tblVociListini\"")).toByteArray(),
                 file.readAll());
    }

    void theCloseBoxAndCancelLabelCancel_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("imgClose") << "imgClose";
        QTest::newRow("lblBtnAnnulla") << "lblBtnAnnulla";
    }

    void theCloseBoxAndCancelLabelCancel()
    {
        QFETCH(QString, control);
        auto dialog = open(1);
        fillRequired(*dialog);
        // Either control cancels with no message and writes nothing, even though the required
        // fields are filled.
        QTest::mouseClick(dialog->findChild<QWidget *>(control), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        QVERIFY(m_services.messages->shown.isEmpty());
        QCOMPARE(fixture::count(db(), "tblVociListini"), 0);
    }

    // A save that moves the cost and the price leaves a row in the item's history, which the
    // dialog shows the next time it opens; a new item has no history to show.
    void aSavedPriceChangeShowsInTheItemsHistory()
    {
        // History rows are removed so that the one entry checked is the one this save writes,
        // recorded under the user name mario.
        QVERIFY(fixture::exec(db(), QStringLiteral("DELETE FROM \"tblStoricoPrezzi\"")));
        CurrentUser().userName = QStringLiteral("mario");
        QVERIFY(addPricedItem(7, QStringLiteral("Vite 4x40"), "100", "20", "30", "10"));
        const QString priceBefore = fixture::itemAmount(db(), 7, "curPrezzoValutaBase");
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Ferramenta"));
        QVERIFY(fixture::select(*m_pane, QStringLiteral("Vite 4x40")));
        {
            auto dialog = open(2);
            fixture::type(edit(*dialog, "txtVocCosto"), QStringLiteral("200"));
            m_services.messages->answers.enqueue(MessageAnswer::Yes);
            fixture::shiftEnter(edit(*dialog, "txtVocCodice"));
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        const Result<QList<history::Entry>> entries = history::ofItem(db(), 7);
        // One entry from the item dialog, holding the price before the change and the new cost of
        // 200.
        QCOMPARE(entries->size(), 1);
        QCOMPARE(entries->constFirst().origin, history::origin::item);
        QCOMPARE(plainMoneyText(entries->constFirst().priceBefore), priceBefore);
        QCOMPARE(entries->constFirst().cost, Money::fromInteger(200));

        auto dialog = open(2);
        QVERIFY(label(*dialog, "lblStoricoPrezzi")->isVisible());
        QTest::mouseClick(label(*dialog, "lblStoricoPrezzi"), Qt::LeftButton);
        auto *window = dialog->findChild<QDialog *>(QStringLiteral("frmStoricoPrezzi"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *table = window->findChild<QTableWidget *>(QStringLiteral("grdStoricoPrezzi"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 1);
        // Column 1 holds the user, column 3 the cost with two decimals, and column 6 the origin as
        // Voce.
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("mario"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("200,00"));
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("Voce"));
        // Screenshots of both windows are saved only when BRENZOLA_SCREENSHOTS names a directory.
        if (const QString shot = qEnvironmentVariable("BRENZOLA_SCREENSHOTS"); !shot.isEmpty()) {
            dialog->grab().save(shot + QStringLiteral("/voce.png"));
            window->grab().save(shot + QStringLiteral("/storico.png"));
        }

        // A new item has no history, so its history label is hidden.
        auto fresh = open(1);
        QVERIFY(!label(*fresh, "lblStoricoPrezzi")->isVisible());
    }

    void theHelpLinkOpensPageSeven()
    {
        auto dialog = open(1);
        // The help label requests page 7, checked through the end of the path the scripted help
        // recorded.
        QTest::mouseClick(label(*dialog, "lblAiuto"), Qt::LeftButton);
        QCOMPARE(m_services.help->shown.size(), 1);
        QVERIFY2(m_services.help->shown.first().endsWith(QLatin1String("/Help/7.html")),
                 qPrintable(m_services.help->shown.first()));
    }
};

// QTEST_MAIN creates the application object that the widgets, the clipboard and the drag events
// need, and runs each private slot as a test.
QTEST_MAIN(TestItemDialog)
#include "tst_itemdialog.moc"
