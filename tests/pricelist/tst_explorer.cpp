/*
 * Tests the price-list explorer window and the row lookup behind it against a test database.
 * initTestCase seeds one list with nested levels and items once. Before each test, init installs
 * scripted services, signs in and builds a tree pane that shows that list; every explorer window
 * is then parented on this pane. cleanup clears the preview hook and drops the pane. The tests
 * move through the tree by emitting double clicks and triggering toolbar actions. They read the
 * grid through shown and row to check the current key, the row texts, which tools are enabled and
 * what a preview receives.
 */
#include "app/mdiMain.h"
#include "core/Database.h"
#include "pricelist/ExplorerRows.h"
#include "pricelist/ListReport.h"
#include "pricelist/frmEsploraListino.h"
#include "pricing/PropertyDialogFixture.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"
#include "ui/ReportPreviewWindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextDocument>
#include <QTreeWidget>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Flattens each top-level row into its four column texts joined by "|". For example, the level
// Chiodi, seeded with "12,5" and "2", becomes "Chiodi|Livello|12,5|2". Only top-level rows are
// read, so child items would never appear in the result.
QStringList shown(const frmEsploraListino &window)
{
    QStringList lines;
    QTreeWidget *view = window.lvwLivello();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = view->topLevelItem(i);
        lines.append(QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join(u'|'));
    }
    return lines;
}

// Matches the exact text in column 0 among top-level rows only. It returns the first match, or
// nullptr when no row has that text.
QTreeWidgetItem *row(const frmEsploraListino &window, const QString &text)
{
    const QList<QTreeWidgetItem *> found = window.lvwLivello()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TestExplorer : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    // Rebuilt in init and reset in cleanup, so each test starts from a fresh pane.
    // eachExplorerIsAWindowOfItsOwn resets it early because it uses the main window's own pane
    // instead.
    std::unique_ptr<frmStrutturaListini> m_pane;
    // Reassigned in init, so each test runs with freshly installed services rather than the
    // previous test's ones.
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        listreport::install();
        m_database = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        // Stops the whole case with the error text before any fixture insert runs against a
        // database that failed to open.
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        // Names sort as a person reads them: "bulloni" before "Chiodi" before "Élite".
        QVERIFY(fixture::addList(db(), 1, QStringLiteral("Ferramenta")));
        // Levels 10 to 14 all belong to list 1. The fourth argument is the parent level, with 0
        // for a top level. The two amounts given for Chiodi show up as its third and fourth
        // columns.
        QVERIFY(fixture::addLevel(db(), 10, 1, 0, QStringLiteral("Chiodi"), "12,5", "2"));
        QVERIFY(fixture::addLevel(db(), 11, 1, 0, QStringLiteral("bulloni")));
        // Zincati and Acciaio sit under Chiodi. Vuoto sits under bulloni and holds nothing, which
        // anEmptyLevelIsNoDeadEnd relies on.
        QVERIFY(fixture::addLevel(db(), 12, 1, 10, QStringLiteral("Zincati")));
        QVERIFY(fixture::addLevel(db(), 13, 1, 10, QStringLiteral("Acciaio")));
        QVERIFY(fixture::addLevel(db(), 14, 1, 11, QStringLiteral("Vuoto")));
        // Items 100 and 101 belong to Chiodi and item 102 to Zincati. The last two amounts appear
        // as the grid's third and fourth columns, for example "30|10". Item 102 gives neither, so
        // it shows "0|0".
        QVERIFY(fixture::addItem(db(), 100, 10, QStringLiteral("Élite 20 mm"), "1", "22", "30", "10"));
        QVERIFY(fixture::addItem(db(), 101, 10, QStringLiteral("Chiodo 30 mm"), "1", "22", "25", "0"));
        QVERIFY(fixture::addItem(db(), 102, 12, QStringLiteral("Chiodo zincato"), "1", "22"));
    }

    void init()
    {
        // Services are installed and the user signed in before the pane is built, so the pane is
        // created under that session.
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
        m_pane = fixture::paneShowing(db(), 1, QStringLiteral("Ferramenta"));
    }

    void cleanup()
    {
        // The hook is cleared after every test so that a lambda capturing a test's local variable,
        // as in printShowsTheCurrentLevel, cannot outlive that test.
        reports::setPreviewHook({});
        m_pane.reset();
    }

    void cleanupTestCase() { m_database.reset(); }

    void rowsOfAListAndOfALevel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("texts");
        // A key is a prefix followed by an eight-digit id: LS for a list, LV for a level, EL for
        // an item. "bulloni" before "Chiodi" shows that the sort ignores case. Within a level,
        // sub-levels come before items, and each group is sorted on its own.
        QTest::newRow("list: its top levels") << "LS00000001" << QStringList{"bulloni", "Chiodi"};
        QTest::newRow("level: sub-levels, then items")
            << "LV00000010" << QStringList{"Acciaio", "Zincati", "Chiodo 30 mm", "Élite 20 mm"};
        // An item key and an unknown prefix both succeed with no rows, since the test still
        // requires the result to be truthy.
        QTest::newRow("an item shows nothing") << "EL00000100" << QStringList{};
        QTest::newRow("not a key") << "XX1" << QStringList{};
    }

    void rowsOfAListAndOfALevel()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, texts);
        // The result is truthy on success and carries the rows in value(); on failure, error()
        // holds the message.
        const auto found = explorer::rows(db(), key);
        QVERIFY2(found, qPrintable(found.error()));
        QStringList got;
        for (const explorer::Row &row : found.value())
            got.append(row.text);
        QCOMPARE(got, texts);
    }

    // Down by a double click, up by Livello Superiore; nothing above the list's own rows.
    void walkingDownAndUp()
    {
        // Parented on the pane so the window reads the tree that the pane shows.
        frmEsploraListino window(m_pane.get());
        window.Init(QStringLiteral("LS00000001"));
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Esplora Listino"));
        QVERIFY(window.minimumSize().width() >= 400 && window.minimumSize().height() >= 400);
        QCOMPARE(shown(window), (QStringList{"bulloni|Livello|0|0", "Chiodi|Livello|12,5|2"}));

        // The view's signal is emitted directly rather than by simulated mouse clicks, so the test
        // does not depend on row geometry or on the window being exposed.
        emit window.lvwLivello()->itemDoubleClicked(row(window, QStringLiteral("Chiodi")), 0);
        QCOMPARE(window.currentKey(), QStringLiteral("LV00000010"));
        QCOMPARE(shown(window), (QStringList{"Acciaio|Livello|0|0", "Zincati|Livello|0|0",
                                             "Chiodo 30 mm|Voce Listino|25|0", "Élite 20 mm|Voce Listino|30|10"}));
        // An item leads nowhere.
        emit window.lvwLivello()->itemDoubleClicked(row(window, QStringLiteral("Chiodo 30 mm")), 0);
        QCOMPARE(window.currentKey(), QStringLiteral("LV00000010"));

        QAction *up = window.tool(QStringLiteral("mnuLivelloSuperiore"));
        QAction *print = window.tool(QStringLiteral("mnuStampa"));
        QAction *preview = window.tool(QStringLiteral("mnuAnteprimaDiStampa"));
        QCOMPARE(up->toolTip(), QStringLiteral("Livello Superiore"));
        // The printing tools are on exactly while a row is selected; the way up is open
        // from a level whatever is selected.
        QVERIFY(up->isEnabled() && !print->isEnabled() && !preview->isEnabled());
        window.lvwLivello()->setCurrentItem(row(window, QStringLiteral("Acciaio")));
        QVERIFY(up->isEnabled() && print->isEnabled() && preview->isEnabled());
        // The preview leaves the place and the selection as they were.
        reports::setPreviewHook([](ReportPreviewWindow &, report::ReportDocument &) {});
        preview->trigger();
        QCOMPARE(window.currentKey(), QStringLiteral("LV00000010"));
        QVERIFY(print->isEnabled() && preview->isEnabled());

        up->trigger();
        QCOMPARE(window.currentKey(), QStringLiteral("LS00000001"));
        // Back at the list there is no selection, so all three tools are off, including the way
        // up.
        QCOMPARE(shown(window).size(), 2);
        QVERIFY(!up->isEnabled() && !print->isEnabled() && !preview->isEnabled());
        window.lvwLivello()->setCurrentItem(row(window, QStringLiteral("bulloni")));
        // At the list, selecting a row turns the up tool on even though triggering it then changes
        // nothing. Enablement follows the selection here, not whether a place above exists.
        QVERIFY(up->isEnabled() && print->isEnabled());
        // Nothing above a list: the click changes nothing.
        up->trigger();
        QCOMPARE(window.currentKey(), QStringLiteral("LS00000001"));
        QCOMPARE(shown(window).size(), 2);
    }

    // A level with nothing in it has no row to select; the way back up is open all the same.
    void anEmptyLevelIsNoDeadEnd()
    {
        frmEsploraListino window(m_pane.get());
        window.Init(QStringLiteral("LS00000001"));
        window.show();
        emit window.lvwLivello()->itemDoubleClicked(row(window, QStringLiteral("bulloni")), 0);
        // bulloni holds only Vuoto, which in turn holds nothing.
        QCOMPARE(shown(window), QStringList{"Vuoto|Livello|0|0"});
        emit window.lvwLivello()->itemDoubleClicked(row(window, QStringLiteral("Vuoto")), 0);
        QCOMPARE(window.currentKey(), QStringLiteral("LV00000014"));
        QCOMPARE(shown(window), QStringList{});

        QAction *up = window.tool(QStringLiteral("mnuLivelloSuperiore"));
        QVERIFY(up->isEnabled());
        QVERIFY(!window.tool(QStringLiteral("mnuStampa"))->isEnabled());
        QVERIFY(!window.tool(QStringLiteral("mnuAnteprimaDiStampa"))->isEnabled());
        up->trigger();
        // Up from Vuoto stops at its parent level 11 instead of returning straight to the list.
        QCOMPARE(window.currentKey(), QStringLiteral("LV00000011"));
        QCOMPARE(shown(window), QStringList{"Vuoto|Livello|0|0"});
        QVERIFY(up->isEnabled());
        up->trigger();
        QCOMPARE(window.currentKey(), QStringLiteral("LS00000001"));
        QCOMPARE(shown(window), (QStringList{"bulloni|Livello|0|0", "Chiodi|Livello|12,5|2"}));
        QVERIFY(!up->isEnabled());
    }

    // With its node gone from the tree, the place above is unknown: the window stays as it is.
    void upWithTheNodeGoneChangesNothing()
    {
        frmEsploraListino window(m_pane.get());
        // Opens directly on a level key; no list is shown first.
        window.Init(QStringLiteral("LV00000012"));
        // With the list's node removed from the pane, the level's parent can no longer be found.
        // The selection keeps the up tool enabled, but triggering it leaves both the key and the
        // rows unchanged.
        m_pane->removeNode(QStringLiteral("LS00000001"));
        window.lvwLivello()->setCurrentItem(row(window, QStringLiteral("Chiodo zincato")));
        QAction *up = window.tool(QStringLiteral("mnuLivelloSuperiore"));
        up->trigger();
        QCOMPARE(window.currentKey(), QStringLiteral("LV00000012"));
        QCOMPARE(shown(window), QStringList{"Chiodo zincato|Voce Listino|0|0"});
        // Without a selection nothing keeps the tool on: there is no level above to go to.
        window.lvwLivello()->clearSelection();
        // Unlike an empty level whose node still exists, a level whose node is gone loses the up
        // tool once the selection is cleared.
        QVERIFY(!up->isEnabled());
    }

    // Stampa and Anteprima di stampa show the place shown: a level, its own items only.
    void printShowsTheCurrentLevel_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("Stampa") << QStringLiteral("mnuStampa");
        QTest::newRow("Anteprima di stampa") << QStringLiteral("mnuAnteprimaDiStampa");
    }

    void printShowsTheCurrentLevel()
    {
        QFETCH(QString, tool);
        QString printed;
        // Both tools end in the preview hook, so one capture covers Stampa and Anteprima alike. If
        // the hook never runs, printed stays empty and the first check fails, showing that empty
        // text.
        reports::setPreviewHook([&printed](ReportPreviewWindow &, report::ReportDocument &report) {
            printed = report.plainText();
        });
        frmEsploraListino window(m_pane.get());
        window.Init(QStringLiteral("LV00000012"));
        window.lvwLivello()->setCurrentItem(row(window, QStringLiteral("Chiodo zincato")));
        window.tool(tool)->trigger();
        QVERIFY2(printed.contains(QStringLiteral("Chiodo zincato")), qPrintable(printed));
        // Chiodo 30 mm belongs to Chiodi, the level above, so its absence shows that only the
        // current level's own items are reported.
        QVERIFY(!printed.contains(QStringLiteral("Chiodo 30 mm")));
    }

    // Every Esplora opens a window of its own, which keeps its own place.
    void eachExplorerIsAWindowOfItsOwn()
    {
        // The fixture pane is dropped so that only the main window's pane shows the list.
        m_pane.reset();
        mdiMain main;
        main.registerProgramWindows();
        frmStrutturaListini *pane = main.treePane();
        pane->setDatabase(db());
        main.Init();
        fixture::showList(*pane, 1, QStringLiteral("Ferramenta"));
        QAction *explore = main.action(QStringLiteral("mnuVisualizzaEsploraListino"));
        QVERIFY(fixture::select(*pane, QStringLiteral("Ferramenta")));
        explore->trigger();
        QVERIFY(fixture::select(*pane, QStringLiteral("Zincati")));
        explore->trigger();
        // Not for an item.
        QVERIFY(fixture::select(*pane, QStringLiteral("Chiodo zincato")));
        QVERIFY(!explore->isEnabled());
        explore->trigger();

        // subWindowList returns windows in creation order by default, so the first frame is the
        // one opened on the list.
        const QList<QMdiSubWindow *> frames = main.mdiArea()->subWindowList();
        QCOMPARE(frames.size(), 2);
        QStringList places;
        for (QMdiSubWindow *frame : frames)
            places.append(qobject_cast<frmEsploraListino *>(frame->widget())->currentKey());
        QCOMPARE(places, (QStringList{"LS00000001", "LV00000012"}));

        auto *first = qobject_cast<frmEsploraListino *>(frames.first()->widget());
        // Moving the first window down one level must leave the second window's place untouched.
        emit first->lvwLivello()->itemDoubleClicked(row(*first, QStringLiteral("Chiodi")), 0);
        QCOMPARE(first->currentKey(), QStringLiteral("LV00000010"));
        QCOMPARE(qobject_cast<frmEsploraListino *>(frames.last()->widget())->currentKey(), QStringLiteral("LV00000012"));

        first->tool(QStringLiteral("mnuChiudi"))->trigger();
        // QTRY_COMPARE keeps processing events while it re-checks, so a frame that closes only
        // later still passes.
        QTRY_COMPARE(main.mdiArea()->subWindowList().size(), 1);
    }
};

QTEST_MAIN(TestExplorer)
#include "tst_explorer.moc"
