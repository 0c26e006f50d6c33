/*
 * Drives the supplier price-list import window end to end against a test database, with file
 * dialogs and message boxes replaced by scripted services. Each test starts from init(), which
 * empties the tables, forgets remembered mappings and builds one list holding level Utensili with
 * one item, then shows that list in a structure pane. A test writes a CSV into a temporary folder,
 * opens the window on the level and feeds it the file through the scripted file dialog. It then
 * clicks Anteprima and Importa by object name and reads the database back to see what was written.
 * Confirmation answers must be queued before the click that asks for them.
 */
#include "core/Settings.h"
#include "supplier/frmImportaListino.h"
#include "pricing/PropertyDialogFixture.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "support/WriteBlocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Id of the one list that init() builds; the level and the item it creates hang under it.
constexpr qint64 listId = 3;

// One row of each outcome the window counts, but an unchanged one: an item in an existing
// code with a new cost, a new code, and a cost that is no number.
const QByteArray supplierRows = "codice;descrizione;um;costo;iva\r\n"
                                "COD-30;Martello grande;PZ;110;22\r\n"
                                "P-1;Pinza;PZ;15,5;22\r\n"
                                "P-2;Tenaglia;PZ;abc;22\r\n";

} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    // The structure pane showing the list; the window is opened on it, and the tree is checked
    // through it after an import. It is rebuilt in each init() and dropped in cleanup().
    std::unique_ptr<frmStrutturaListini> m_pane;
    // Fresh for each test, so files written by one test never reach another; its contents go when
    // it is reset.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Replaced in every init() by a newly installed set, so queued answers and shown messages
    // start empty in each test.
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

    // A failed write only warns and still returns the path, so the test goes on and fails later,
    // where the window reads the file.
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        const QString path = m_folder->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qWarning("could not write %s", qPrintable(path));
        return path;
    }

    // The path is queued before cmdSfoglia is clicked because the click takes the next queued
    // answer from the scripted file dialog; when this returns, the window has the file loaded and
    // its mapping guessed.
    std::unique_ptr<frmImportaListino> open(const QString &path)
    {
        auto window = fixture::openOn<frmImportaListino>(db(), *m_pane, QStringLiteral("Utensili"));
        m_services.dialogs->files.enqueue(path);
        button(*window, "cmdSfoglia")->click();
        return window;
    }

    // These lookups return null when no child has that name, and the tests dereference the result
    // without checking it.
    static QPushButton *button(QWidget &window, const char *name)
    {
        return window.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static QComboBox *box(QWidget &window, const char *name)
    {
        return window.findChild<QComboBox *>(QString::fromLatin1(name));
    }
    static QCheckBox *check(QWidget &window, const char *name)
    {
        return window.findChild<QCheckBox *>(QString::fromLatin1(name));
    }
    // Each mapping box's choice as the column number it stands for, -1 for none.
    static QList<int> columns(QWidget &window)
    {
        QList<int> chosen;
        // The box order fixes the order of the returned list: code, description, unit, cost, VAT.
        for (const char *name : {"cboCodice", "cboDescrizione", "cboUnita", "cboCosto", "cboIVA"})
            chosen.append(box(window, name)->currentData().toInt());
        return chosen;
    }

    QString itemCost(const QString &code) const
    {
        const QVariant units = fixture::value(
            db(), QStringLiteral("SELECT \"curCosto\" FROM \"tblVociListini\" WHERE \"strCodice\" = ?"), {code});
        return units.isNull() ? QStringLiteral("<none>") : plainMoneyText(Money::fromUnits(units.toLongLong()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The window remembers mappings in the settings: a test store, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
    }

    void init()
    {
        fixture::clearTables(db());
        // Mappings are remembered under this settings group, so removing it keeps one test's
        // choices from being found by the next.
        settings::openStore()->remove(QStringLiteral("Importazioni"));
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(fixture::addList(db(), listId, QStringLiteral("Attrezzi")));
        // Level 20 is named Utensili, the name open() passes, so the window imports into this
        // level.
        QVERIFY(fixture::addLevel(db(), 20, listId, 0, QStringLiteral("Utensili"), "20", "0"));
        // Item 30 costs 100 with VAT 22; the tests read it back under code COD-30, which
        // supplierRows matches to produce its one modified row.
        QVERIFY(fixture::addItem(db(), 30, 20, QStringLiteral("Martello"), "100", "22"));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Attrezzi"));
    }

    void cleanup()
    {
        // The pane goes before the folder; both are rebuilt by the next init().
        m_pane.reset();
        m_folder.reset();
    }

    void cleanupTestCase() { m_database.reset(); }

    void theMappingIsGuessedFromTheFirstRow_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<bool>("heading");

        // With a heading row, each box takes the column whose caption names it, here in file
        // order.
        QTest::newRow("heading row") << supplierRows << QList<int>{0, 1, 2, 3, 4} << true;
        // Captions are matched by what they say, not by where they stand: Cod. Art. at 1 goes to
        // code, Descrizione articolo at 2 to description and Prezzo netto at 0 to cost, while unit
        // and VAT find no caption and stay -1.
        QTest::newRow("heading in another order")
            << QByteArray("Prezzo netto;Cod. Art.;Descrizione articolo\r\nA;1;x\r\n") << QList<int>{1, 2, -1, 0, -1}
            << true;
        // A data row names nothing: every box is left for the person to set.
        QTest::newRow("no heading") << QByteArray("X-30;Vite;PZ;110;22\r\n") << QList<int>{-1, -1, -1, -1, -1}
                                    << false;
    }

    void theMappingIsGuessedFromTheFirstRow()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<int>, columns);
        QFETCH(bool, heading);
        auto window = open(writeFile(QStringLiteral("fornitore.csv"), content));
        // Qualified because the local columns fetched above hides the member function.
        QCOMPARE(TestImportWindow::columns(*window), columns);
        QCOMPARE(check(*window, "chkIntestazioni")->isChecked(), heading);
        // The file grid shows the first row as read, so its first cell is the text before the
        // first semicolon, whether or not that row is a heading.
        QCOMPARE(window->findChild<QTableWidget *>(QStringLiteral("grdFile"))->item(0, 0)->text(),
                 QString::fromUtf8(content.left(content.indexOf(';'))));
        // No preview has been made yet, so Importa stays off.
        QVERIFY(!button(*window, "cmdImporta")->isEnabled());
    }

    void aFileThatCannotBeReadIsReported()
    {
        // A file that cannot be read as a table gives exactly one error message, and no preview
        // can be asked for.
        auto window = open(writeFile(QStringLiteral("listino.pdf"), "%PDF"));
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QVERIFY(!button(*window, "cmdAnteprima")->isEnabled());
    }

    void thePreviewCountsEveryOutcomeAndWritesNothing()
    {
        auto window = open(writeFile(QStringLiteral("fornitore.csv"), supplierRows));
        button(*window, "cmdAnteprima")->click();
        // From supplierRows: COD-30 exists at 100 and arrives at 110, so it is modified; P-1 is
        // new; P-2's cost abc is refused; nothing is unchanged.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblConteggi"))->text(),
                 QStringLiteral("Nuove: 1   Modificate: 1   Invariate: 0   Rifiutate: 1"));
        auto *grid = window->findChild<QTableWidget *>(QStringLiteral("grdAnteprima"));
        QCOMPARE(grid->rowCount(), 3);
        // The first preview row, COD-30, is labelled 2 in column 0, and column 4 shows the cost
        // before and after.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("2"));
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Modificata"));
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("100 → 110"));
        QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("Rifiutata"));
        // A refused row carries its reason in column 6.
        QVERIFY(!grid->item(2, 6)->text().isEmpty());
        // The preview leaves the database as it was: the cost is still 100 and only the one item
        // exists.
        QCOMPARE(itemCost(QStringLiteral("COD-30")), QStringLiteral("100"));
        QCOMPARE(fixture::count(db(), "tblVociListini"), 1);
        QVERIFY(button(*window, "cmdImporta")->isEnabled());

        // A preview stands for the mapping it was made with.
        box(*window, "cboCosto")->setCurrentIndex(0);
        // Changing the cost mapping drops the preview and turns Importa off until a new preview is
        // made.
        QVERIFY(!button(*window, "cmdImporta")->isEnabled());
        QCOMPARE(grid->rowCount(), 0);
        // Without a cost column there is nothing to plan: the reason is shown, nothing else.
        button(*window, "cmdAnteprima")->click();
        // One message in all, so the first preview showed none.
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QVERIFY(!button(*window, "cmdImporta")->isEnabled());
    }

    void aRefusedConfirmationWritesNothing()
    {
        auto window = open(writeFile(QStringLiteral("fornitore.csv"), supplierRows));
        button(*window, "cmdAnteprima")->click();
        // Queued before the click, so the confirmation the click raises takes No.
        m_services.messages->answers.enqueue(MessageAnswer::No);
        button(*window, "cmdImporta")->click();
        QCOMPARE(m_services.messages->shown.size(), 1);
        // The question repeats the preview's counts; the skipped rows are the unchanged ones plus
        // the refused ones, here 0 + 1.
        QCOMPARE(m_services.messages->shown.last().text,
                 QStringLiteral("Importare nel livello «Utensili» 1 voci nuove e 1 voci modificate? "
                                "1 righe saranno saltate: 0 invariate e 1 rifiutate."));
        QCOMPARE(itemCost(QStringLiteral("COD-30")), QStringLiteral("100"));
        QCOMPARE(fixture::count(db(), "tblVociListini"), 1);
    }

    void theImportWritesAndTheTreeShowsTheNewItem()
    {
        auto window = open(writeFile(QStringLiteral("fornitore.csv"), supplierRows));
        button(*window, "cmdAnteprima")->click();
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        button(*window, "cmdImporta")->click();
        // The information icon marks a finished import: COD-30 takes the new cost and P-1 is added
        // as a second item, while P-2 is left out.
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        QCOMPARE(itemCost(QStringLiteral("COD-30")), QStringLiteral("110"));
        QCOMPARE(itemCost(QStringLiteral("P-1")), QStringLiteral("15,5"));
        QCOMPARE(fixture::count(db(), "tblVociListini"), 2);
        // The description of an existing item stays unless the box says otherwise.
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Martello")).isValid());
        // The new item shows in the tree under its description.
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Pinza")).isValid());
        // After the import the pane's selection is the key ending in 20, the level the window
        // imported into.
        QCOMPARE(m_pane->selectedKey(), QStringLiteral("LV00000020"));
        // Importa is off after writing, so the same preview cannot be imported twice.
        QVERIFY(!button(*window, "cmdImporta")->isEnabled());
        // What became of each row stays in view, ten rows of it at least.
        auto *grid = window->findChild<QTableWidget *>(QStringLiteral("grdAnteprima"));
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("Nuova"));
        QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("Rifiutata"));
        QVERIFY(grid->minimumHeight() >= 10 * grid->verticalHeader()->defaultSectionSize());
        // The progress bar is hidden again once the import is over.
        QVERIFY(!window->findChild<QProgressBar *>(QStringLiteral("pbrImporta"))->isVisible());
    }

    void annullaDuringTheImportWritesNothing()
    {
        auto window = open(writeFile(QStringLiteral("fornitore.csv"), supplierRows));
        button(*window, "cmdAnteprima")->click();
        // Both flags are set from inside the timer, the only point at which the running import can
        // be observed.
        bool annullaWasEnabled = false;
        bool barWasShown = false;
        auto *bar = window->findChild<QProgressBar *>(QStringLiteral("pbrImporta"));
        QVERIFY(!bar->isVisible());
        // Another user holds the list meanwhile, so the import is still waiting to write when
        // Annulla is pressed, however fast the machine; he lets go right after.
        test::WriteBlocker other(*m_database);
        // Without the hold, the import could finish before the timer fires and the test would
        // never see it cancelled.
        QVERIFY(other.isHolding());
        // A zero timer runs on the first turn of the event loop, which comes while Importa's click
        // is still waiting on the held list; it records whether Annulla was live and the bar
        // shown, presses Annulla, then frees the list so the import can see the cancel and return.
        QTimer::singleShot(0, window.get(), [&] {
            annullaWasEnabled = window->isImporting() && button(*window, "cmdAnnulla")->isEnabled();
            barWasShown = bar->isVisible();
            QTest::mouseClick(button(*window, "cmdAnnulla"), Qt::LeftButton);
            other.release();
        });
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // The click returns only after the import has ended, so the flags are set by the time they
        // are checked.
        button(*window, "cmdImporta")->click();
        QVERIFY(annullaWasEnabled);
        QVERIFY(barWasShown);
        // After a cancel the bar is hidden, the cost is still 100, no item was added, and Importa
        // is on again, so the same preview can still be imported.
        QVERIFY(!bar->isVisible());
        QCOMPARE(m_services.messages->shown.last().text, supplier::cancelledText());
        QCOMPARE(itemCost(QStringLiteral("COD-30")), QStringLiteral("100"));
        QCOMPARE(fixture::count(db(), "tblVociListini"), 1);
        QVERIFY(!button(*window, "cmdAnnulla")->isEnabled());
        QVERIFY(button(*window, "cmdImporta")->isEnabled());
    }

    // The mark each number column was read with is shown; when the file does not tell, the
    // window says what it assumed, and a choice overrides it, and is remembered.
    void theDecimalMarkIsShownAndCanBeChosen()
    {
        // In a file separated by semicolons, 1.234 holds no comma, so nothing in the column tells
        // the mark and comma is assumed: the point is taken as grouping, and the cost shows 1234.
        const QString path = writeFile(QStringLiteral("mille.csv"), "codice;descrizione;um;costo;iva\r\n"
                                                                    "P-1;Pinza;PZ;1.234;22\r\n");
        auto window = open(path);
        auto *marks = window->findChild<QLabel *>(QStringLiteral("lblDecimali"));
        auto *grid = window->findChild<QTableWidget *>(QStringLiteral("grdAnteprima"));
        button(*window, "cmdAnteprima")->click();
        QCOMPARE(marks->text(), QStringLiteral("Costo: virgola (nessun numero della colonna lo indica; si assume per un "
                                               "file separato da «;»)\nAliquota IVA: virgola (nessun numero della "
                                               "colonna lo indica; si assume per un file separato da «;»)"));
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("1234"));

        // Choosing punto clears the marks label at once, because the label described the previous
        // preview.
        box(*window, "cboDecimale")->setCurrentIndex(box(*window, "cboDecimale")->findText(QStringLiteral("punto")));
        QVERIFY(marks->text().isEmpty());
        button(*window, "cmdAnteprima")->click();
        QVERIFY2(marks->text().startsWith(QStringLiteral("Costo: punto, come scelto\n")), qPrintable(marks->text()));
        // Read with a point, 1.234 shows as 1,23, and the same value is what the import stores.
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("1,23"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        button(*window, "cmdImporta")->click();
        QCOMPARE(itemCost(QStringLiteral("P-1")), QStringLiteral("1,23"));

        // Reopening the same file brings back the chosen mark.
        auto again = open(path);
        QCOMPARE(box(*again, "cboDecimale")->currentText(), QStringLiteral("punto"));
    }

    // Another user changes an item between the preview and the import: nothing is written,
    // the reason is shown, and the preview shows the list as it now is.
    void aPreviewOutdatedByAnotherUserIsMadeAgain()
    {
        auto window = open(writeFile(QStringLiteral("fornitore.csv"), supplierRows));
        button(*window, "cmdAnteprima")->click();
        {
            // The second connection lives in an inner block so that its handle is gone before
            // removeDatabase, which Qt needs in order to drop a named connection without a
            // warning.
            QSqlDatabase other = m_database->open(QStringLiteral("altro utente"));
            // 1050000 units is expected to read back as 105, so the 100 the preview was made from
            // no longer holds.
            QVERIFY(fixture::exec(other, QStringLiteral("UPDATE \"tblVociListini\" SET \"curCosto\" = 1050000 "
                                                        "WHERE \"IDVoceListino\" = 30")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("altro utente"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        button(*window, "cmdImporta")->click();
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_services.messages->shown.last().text, supplier::changedSincePreviewText());
        // The other user's 105 stands, and the new item was not added.
        QCOMPARE(itemCost(QStringLiteral("COD-30")), QStringLiteral("105"));
        QCOMPARE(fixture::count(db(), "tblVociListini"), 1);
        auto *grid = window->findChild<QTableWidget *>(QStringLiteral("grdAnteprima"));
        // The preview was made again from the database as it now is, and Importa is on for it.
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("105 → 110"));
        QVERIFY(button(*window, "cmdImporta")->isEnabled());
    }

    void theLastMappingIsRememberedByFileName()
    {
        const QString path = writeFile(QStringLiteral("fornitore.csv"), supplierRows);
        {
            auto window = open(path);
            // Index 0 leaves the column unmapped; reopening shows -1 for it.
            box(*window, "cboDescrizione")->setCurrentIndex(0);
            check(*window, "chkUnita")->setChecked(true);
            button(*window, "cmdAnteprima")->click();
            m_services.messages->answers.enqueue(MessageAnswer::Yes);
            button(*window, "cmdImporta")->click();
            // The mapping is stored by the import, so this checks that the import ran before the
            // window is destroyed at the end of the block.
            QCOMPARE(itemCost(QStringLiteral("COD-30")), QStringLiteral("110"));
        }
        auto again = open(path);
        // Restored by file name: description unmapped, unit update checked, description update
        // unchecked, heading flag kept.
        QCOMPARE(columns(*again), (QList<int>{0, -1, 2, 3, 4}));
        QVERIFY(check(*again, "chkUnita")->isChecked());
        QVERIFY(!check(*again, "chkDescrizione")->isChecked());
        QVERIFY(check(*again, "chkIntestazioni")->isChecked());

        // Another supplier's file is guessed afresh.
        auto other = open(writeFile(QStringLiteral("altro.csv"), supplierRows));
        // A different file name gets the guessed mapping and a cleared unit checkbox.
        QCOMPARE(columns(*other), (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(!check(*other, "chkUnita")->isChecked());
    }

    // The tree's commands for the supplier windows follow the selection.
    void theCommandsFollowTheSelection_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("enabled");
        // A selected list enables export and cost change, a level adds the import before them, and
        // an item enables none of these.
        QTest::newRow("list") << "Attrezzi" << QStringList{"mnuStrumentiEsporta", "mnuStrumentiVariazioneCosti"};
        QTest::newRow("level") << "Utensili"
                               << QStringList{"mnuStrumentiImportaListino", "mnuStrumentiEsporta",
                                              "mnuStrumentiVariazioneCosti"};
        QTest::newRow("item") << "Martello" << QStringList{};
    }

    void theCommandsFollowTheSelection()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, enabled);
        // The spy is created before the selection so that every state change the selection causes
        // is caught.
        QSignalSpy states(m_pane.get(), &frmStrutturaListini::commandStateChanged);
        QVERIFY(fixture::select(*m_pane, node));
        QStringList shown;
        // Each emission holds the command name and whether it is enabled; only enabled tools
        // commands are kept, except mnuStrumentiGeneratoreHTML, in emission order, so the
        // comparison checks their order too.
        for (const QList<QVariant> &state : states) {
            if (state.at(0).toString().startsWith(QLatin1String("mnuStrumenti")) && state.at(1).toBool()
                && state.at(0).toString() != QLatin1String("mnuStrumentiGeneratoreHTML"))
                shown.append(state.at(0).toString());
        }
        QCOMPARE(shown, enabled);
    }
};

// QTEST_MAIN builds the application object that the widgets need.
QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
