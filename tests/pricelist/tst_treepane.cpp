/*
 * Tests the price-list tree pane and its dialog for opening closed lists against a real test
 * database. initTestCase opens that database once on the program's main connection. Before each
 * test, init empties and refills the list, level and item tables, grants a user every right, and
 * builds a fresh pane with its database, context menu and recording hooks. Each test drives a
 * command or simulated input and then checks the fully opened outline, the stored rows, the
 * recorded dialogs and command states, and the scripted messages. cleanup clears the global
 * preview hook and destroys the pane before its menu.
 */
#include "app/mdiMain.h"
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "pricelist/NodeCommands.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/frmApriListini.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/frmStrutturaListini.h"
#include "pricelist/ListReport.h"
#include "support/ScriptedServices.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "ui/Pictures.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"
#include "ui/ReportPreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <map>
#include <memory>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Builds the QString from UTF-8 bytes so accented literals such as the "Proprietà" command key and
// fixture names come through as written.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The commands whose enabled state follows the selection, the undo store and the clipboard.
const QStringList selectionCommands{
    "mnuFileChiudi",       "mnuFileAnteprimaDiStampa", "mnuFileStampa",       utf8("mnuFileProprietà"),
    "mnuNuovoListino",     "mnuNuovoLivello",          "mnuNuovoVoceListino", "mnuModificaAnnulla",
    "mnuModificaCopia",    "mnuModificaElimina",       "mnuModificaIncolla",  "mnuVisualizzaEsploraListino",
    "mnuStrumentiGeneratoreHTML",
};

using brenzola::test::exec;

// Returns the first column of the first row, or an invalid QVariant when the query fails or finds
// no row, so toInt() gives 0, toBool() false and toString() empty; a missing row and a stored zero
// look the same to callers.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    // Positional placeholders are bound in the order the values are listed.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

// Two open lists, three closed ones; list 1 has a sub-level that sorts before its upper
// level, a level with items and an empty level.
bool fillFixture(QSqlDatabase db)
{
    // Every list gets bolDescrizione true and the description "Descrizione"; only the open flag
    // and the heading differ, and the open flag decides whether Init shows the list.
    const auto list = [&](int id, const char *title, bool open, const char *heading) {
        return exec(db,
                    QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"strIntestazione\", "
                                   "\"bolAperto\", \"bolDescrizione\", \"strDescrizione\") VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, utf8(title), utf8(heading), open, true, QStringLiteral("Descrizione")});
    };
    // An upper of 0 puts the level directly under its list, as openAtStart shows for Bevande,
    // Frutta and Vuoto; level 2 with upper 1 sits under Bevande.
    const auto level = [&](int id, int upper, int listId, const char *text) {
        return exec(db,
                    QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                   "\"strDescrizione\") VALUES (?, ?, ?, ?)"),
                    {id, upper, listId, utf8(text)});
    };
    // Items hang from a level only; their list is reached through that level.
    const auto item = [&](int id, int levelId, const char *text) {
        return exec(db,
                    QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\") "
                                   "VALUES (?, ?, ?)"),
                    {id, levelId, utf8(text)});
    };
    // The && chain stops at the first failed insert and returns false, which fails init. It stores
    // 5 lists, 6 levels and 6 items. Level 20 and its item belong to closed list 4, so they appear
    // only once that list is opened.
    return list(1, "Listino Primavera", true, "Prezzi di primavera") && list(2, "Listino Estate", true, "")
           && list(3, "Listino Inverno", false, "Prezzi d'inverno") && list(4, "Listino Autunno", false, "Castagne")
           && list(5, "Listino Natale", false, "") && level(1, 0, 1, "Bevande") && level(2, 1, 1, "Acque")
           && level(3, 0, 1, "Frutta") && level(4, 0, 1, "Vuoto") && level(10, 0, 2, "Gelati")
           && level(20, 0, 4, "Zuppe") && item(1, 1, "Succo di arancia") && item(2, 2, "Naturale")
           && item(5, 3, "Mele") && item(6, 3, "Pere") && item(10, 10, "Cono") && item(20, 20, "Minestrone");
}

// The expected outline right after Init: only lists 1 and 2, whose bolAperto is true. Each key is
// a two-letter kind prefix and the identifier padded to eight digits, indented two spaces per
// depth. Indices 0–8 are list 1 and 9–11 are list 2, which is why mid(9) and mid(0, 9) stand for
// one list each.
const QStringList openAtStart{
    "LS00000001 Listino Primavera",
    "  LV00000001 Bevande",
    "    EL00000001 Succo di arancia",
    "    LV00000002 Acque",
    "      EL00000002 Naturale",
    "  LV00000003 Frutta",
    "    EL00000005 Mele",
    "    EL00000006 Pere",
    "  LV00000004 Vuoto",
    "LS00000002 Listino Estate",
    "  LV00000010 Gelati",
    "    EL00000010 Cono",
};

// Every node opened, the way a user who opens them all sees them.
void describe(QAbstractItemModel *model, const QModelIndex &node, int depth, QStringList &lines)
{
    // The invalid root index gives no line; only real nodes are written.
    if (node.isValid())
        lines.append(QString(depth * 2, u' ') + frmStrutturaListini::keyOf(node) + u' ' + node.data().toString());
    // Children may be read lazily, so rowCount can report zero until fetchMore has run; the loop
    // reads them all first.
    while (model->canFetchMore(node))
        model->fetchMore(node);
    // The root's children keep depth 0, so a list prints with no indent, its levels with 2 spaces
    // and their items with 4.
    for (int child = 0; child < model->rowCount(node); ++child)
        describe(model, model->index(child, 0, node), node.isValid() ? depth + 1 : 0, lines);
}

// The tree with every node opened, one line per node: the same form as PriceListTree::outline.
QStringList outline(const QTreeView *tree)
{
    QStringList lines;
    describe(tree->model(), {}, 0, lines);
    return lines;
}

// The children of a node, read when they were not yet.
int childCount(QAbstractItemModel *model, const QModelIndex &node)
{
    // Reads lazily loaded children first so the count covers every child, not just those read so
    // far.
    while (model->canFetchMore(node))
        model->fetchMore(node);
    return model->rowCount(node);
}

// Icons are compared as 16×16 images because QImage equality compares size, format and pixels.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

} // namespace

// The database lives for the whole run; the pane, the menu, the recorded dialogs and the command
// states are rebuilt in init for each test.
class TestTreePane : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Reassigned in init; tests read messages->shown and help->shown and queue answers in
    // messages->answers.
    ScriptedServices m_services;
    // What the pane last said of each command; a command it never spoke of counts as enabled.
    QHash<QString, bool> m_wanted;
    // The default of true matches the rule that a command never reported counts as enabled.
    bool wanted(const QString &key) const { return m_wanted.value(key, true); }
    // Handed to the pane as its context menu; cleanup destroys the pane first so the pane never
    // outlives it.
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<frmStrutturaListini> m_pane;
    QStringList m_dialogs;   // "list 1 <key>", "level 2 <key>", "item 2 <key>"

    // The pane's tree view, whose model holds the nodes the tests look up by key.
    QTreeView *tree() const { return m_pane->tvwLivelli(); }
    QSqlDatabase db() const { return m_db->db(); }

    // An empty key clears the selection. Otherwise the node is made current, which the pane
    // handles as a change of selection, updating command states and emitting selectedNodeChanged.
    // A key naming no node records a failure.
    void select(const QString &key)
    {
        if (key.isEmpty()) {
            tree()->clearSelection();
            return;
        }
        const QModelIndex node = m_pane->findNode(key);
        QVERIFY2(node.isValid(), qPrintable(key));
        tree()->setCurrentIndex(node);
    }

    int count(const char *table)
    {
        // The table name is formatted into the SQL text; only literal names are passed in.
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))).toInt();
    }

    // Splits the key into kind and identifier and reads the name column of that kind's table, so a
    // rename can be checked as stored, apart from what the tree shows.
    QString storedName(const QString &key)
    {
        const auto node = parseNodeKey(key);
        switch (node->kind) {
        case NodeKind::List:
            return scalar(db(), QStringLiteral("SELECT \"strTitolo\" FROM \"tblListini\" WHERE \"IDListino\" = ?"), {node->id}).toString();
        case NodeKind::Level:
            return scalar(db(), QStringLiteral("SELECT \"strDescrizione\" FROM \"tblLivelli\" WHERE \"IDLivello\" = ?"), {node->id}).toString();
        case NodeKind::Item:
            return scalar(db(), QStringLiteral("SELECT \"strDescrizione\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = ?"), {node->id}).toString();
        }
        // Reached only for a kind value outside the three cases; it yields an empty name.
        return {};
    }

    // A list whose row is gone also reads as closed.
    bool isOpen(int listId)
    {
        return scalar(db(), QStringLiteral("SELECT \"bolAperto\" FROM \"tblListini\" WHERE \"IDListino\" = ?"), {listId}).toBool();
    }

    // Scrolls first so visualRect lies inside the viewport; a node off screen would give a point
    // where a click misses it.
    QPoint centreOf(const QString &key)
    {
        const QModelIndex node = m_pane->findNode(key);
        tree()->scrollTo(node);
        return tree()->visualRect(node).center();
    }

private slots:
    // Runs once before any test.
    void initTestCase()
    {
        listreport::install();
        BRENZOLA_REQUIRE_ENGINE();
        // Sets the program folder to the shared data folder; the help pages checked later are
        // expected under it.
        qputenv("BRENZOLA_PROGRAM_FOLDER", BRENZOLA_SHARE_DIR);
        // Printing reads the program's own connection, so the test database is that one.
        m_db = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        // An empty error string means the test database opened; otherwise every test would fail
        // against it.
        QVERIFY2(m_db->error().isEmpty(), qPrintable(m_db->error()));
    }

    // Runs before each test, so every test starts from the same fixture and a fresh pane.
    void init()
    {
        // Items go first, then levels, then lists, so rows that point at a level or a list are
        // removed before what they point at.
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblVociListini\"")));
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblLivelli\"")));
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblListini\"")));
        QVERIFY(fillFixture(db()));

        // A fresh install each time, so messages, help pages and queued answers never carry over
        // between tests.
        m_services = ScriptedServices::install();
        uiStrings() = LanguageStrings();
        CurrentUserRecord user;
        user.displayName = QStringLiteral("Mario Rossi");
        // All four rights are on; single tests turn off bolScrittura or bolStampa to check the
        // refusals.
        user.bolAccesso = user.bolLettura = user.bolScrittura = user.bolStampa = true;
        CurrentUser() = user;

        m_dialogs.clear();
        m_wanted.clear();
        // The menu only has to appear; its single action is never triggered.
        m_menu = std::make_unique<QMenu>();
        m_menu->addAction(QStringLiteral("Nuovo"));
        m_pane = std::make_unique<frmStrutturaListini>();
        m_pane->setDatabase(db());
        // Connected before Init, so the states sent during Init and on every later selection all
        // land in m_wanted.
        connect(m_pane.get(), &frmStrutturaListini::commandStateChanged, this,
                [this](const QString &key, bool enabled) { m_wanted.insert(key, enabled); });
        m_pane->setContextMenu(m_menu.get());
        // Makes a recorder per dialog kind. Each checks that the pane passes its own model and
        // appends "<dialog> <kind> <key>" in place of opening a real dialog.
        const auto record = [this](const char *dialog) {
            return [this, dialog](PriceListModel *model, int kind, const QString &key) {
                QCOMPARE(model, m_pane->model());
                m_dialogs.append(QStringLiteral("%1 %2 %3").arg(QLatin1String(dialog)).arg(kind).arg(key));
            };
        };
        m_pane->setListDialog(record("list"));
        m_pane->setLevelDialog(record("level"));
        m_pane->setItemDialog(record("item"));
        // Shown and exposed before Init, so visual rectangles, editors and mouse events have a
        // laid-out view to work on.
        m_pane->resize(320, 480);
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
        // Init comes last, after the database, the hooks and the menu are set.
        m_pane->Init();
    }

    void cleanup()
    {
        // The preview hook is global, so it is cleared before a later test could reach one that
        // captured this test's locals.
        reports::setPreviewHook({});
        m_pane.reset();
        m_menu.reset();
    }

    // Whoever follows the pane hears of each new selection, also when the selected node goes
    // and the tree moves the selection on.
    void theSelectionIsSignalled()
    {
        // The spy counts every selectedNodeChanged the pane emits from here on.
        QSignalSpy selected(m_pane.get(), &frmStrutturaListini::selectedNodeChanged);
        select(QStringLiteral("LV00000003"));
        select(QStringLiteral("EL00000006"));
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("LV00000003"));
        QCOMPARE(selected.at(1).at(0).toString(), QStringLiteral("EL00000006"));
        // Closing with an item selected removes nothing, so no selection signal follows.
        m_pane->ChiudiListino();   // an item selected: nothing to close
        QCOMPARE(selected.size(), 2);
        select(QStringLiteral("LS00000001"));
        // Closing list 1 removes its nodes; the selection moves elsewhere, and the last signal
        // carries the key now selected.
        m_pane->ChiudiListino();
        QVERIFY(m_pane->selectedKey() != QStringLiteral("LS00000001"));
        QCOMPARE(selected.last().at(0).toString(), m_pane->selectedKey());
    }

    // Init on the fixture shows lists 1 and 2 with every node, raises no message, and gives each
    // kind its tree picture.
    void initShowsTheOpenLists()
    {
        QCOMPARE(outline(tree()), openAtStart);
        QVERIFY(m_services.messages->shown.isEmpty());
        QCOMPARE(picture(m_pane->pictureOf(m_pane->findNode(QStringLiteral("LS00000001")))),
                 picture(pictures::treeImage(QStringLiteral("Listino"))));
        QCOMPARE(picture(m_pane->pictureOf(m_pane->findNode(QStringLiteral("LV00000002")))),
                 picture(pictures::treeImage(QStringLiteral("Livello"))));
        QCOMPARE(picture(m_pane->pictureOf(m_pane->findNode(QStringLiteral("EL00000010")))),
                 picture(pictures::treeImage(QStringLiteral("Prodotto"))));

        // Again, as at a second start: the same tree, not two copies.
        m_pane->Init();
        QCOMPARE(outline(tree()), openAtStart);
        // Item 2 sits in level 2, under level 1, under list 1, so its root list is 1.
        QCOMPARE(m_pane->rootListId(QStringLiteral("EL00000002")), std::optional<qint64>(1));
        // The parent of a sub-level is its upper level, not its list.
        QCOMPARE(m_pane->parentKey(QStringLiteral("LV00000002")), QStringLiteral("LV00000001"));
    }

    // Each row sets the selection, the undo and clipboard flags, and the full set of selection
    // commands that must be on. anyNode holds those on for every kind of node; with nothing
    // selected only a new list is possible, plus undo and paste when they are available.
    void showMenuFollowsTheSelection_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<QStringList>("enabled");

        const QStringList anyNode{"mnuFileAnteprimaDiStampa", "mnuFileStampa", utf8("mnuFileProprietà"),
                                  "mnuNuovoListino", "mnuModificaCopia", "mnuModificaElimina"};
        QTest::newRow("nothing") << "" << false << false << QStringList{"mnuNuovoListino"};
        QTest::newRow("nothing, undo and clipboard")
            << "" << true << true << QStringList{"mnuNuovoListino", "mnuModificaAnnulla", "mnuModificaIncolla"};
        // A list adds close, new level, explore and the web catalogue; paste stays off because the
        // clipboard is empty in this row.
        QTest::newRow("list") << "LS00000002" << false << false
                              << anyNode + QStringList{"mnuFileChiudi", "mnuNuovoLivello", "mnuVisualizzaEsploraListino",
                                                       "mnuStrumentiGeneratoreHTML"};
        QTest::newRow("level") << "LV00000002" << false << false
                               << anyNode + QStringList{"mnuNuovoLivello", "mnuNuovoVoceListino",
                                                        "mnuVisualizzaEsploraListino"};
        // The empty level is used with the clipboard to show paste switching on for a level.
        QTest::newRow("level, clipboard") << "LV00000004" << false << true
                                          << anyNode + QStringList{"mnuNuovoLivello", "mnuNuovoVoceListino",
                                                                   "mnuVisualizzaEsploraListino", "mnuModificaIncolla"};
        // An item adds only a new item; it cannot take a new level or be closed.
        QTest::newRow("item") << "EL00000005" << false << false << anyNode + QStringList{"mnuNuovoVoceListino"};
        QTest::newRow("item, undo") << "EL00000005" << true << false
                                    << anyNode + QStringList{"mnuNuovoVoceListino", "mnuModificaAnnulla"};
    }

    void showMenuFollowsTheSelection()
    {
        QFETCH(QString, selected);
        QFETCH(bool, undo);
        QFETCH(bool, clipboard);
        QFETCH(QStringList, enabled);

        // The clipboard holds item 10 when the row asks for it, and nothing otherwise.
        m_pane->setUndoAvailable(undo);
        m_pane->setClipboardKey(clipboard ? QStringLiteral("EL00000010") : QString());
        // Selecting is enough: the pane updates the commands on every change of the selection.
        select(selected);
        // Checks both ways: each listed command must be on and each unlisted one off, including
        // commands the pane never reported.
        for (const QString &key : selectionCommands)
            QVERIFY2(wanted(key) == enabled.contains(key), qPrintable(key));
        // The commands that do not depend on the selection stay as they were.
        QVERIFY(wanted(QStringLiteral("mnuFileApri")));
        // Passes when the pane reported them enabled or never reported them at all.
        QVERIFY(wanted(QStringLiteral("mnuFileNuovo")));
    }

    // Each row gives a node, the typed text, the write right, F2 or the command, and the expected
    // shown and stored names.
    void renameInPlace_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("writer");
        QTest::addColumn<bool>("byKey");   // F2 on the tree instead of the command
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");

        const QString bevande = QStringLiteral("Bevande");
        // Each text here is turned away: a slash, a backslash, a percent sign, angle brackets, a
        // bracket at either end, or nothing. Both shown and stored names stay "Bevande".
        for (const char *refused : {"Acqua/Gas", "Acqua\\Gas", "100%", "<b>", "a>b", "[Bibite", "Bibite]", ""})
            QTest::newRow(qPrintable(QStringLiteral("refused «%1»").arg(utf8(refused))))
                << "LV00000001" << utf8(refused) << true << false << bevande << bevande;
        QTest::newRow("no right to write") << "LV00000001" << "Bibite" << false << false << bevande << bevande;
        QTest::newRow("level") << "LV00000001" << "Bibite" << true << false << "Bibite" << "Bibite";
        QTest::newRow("level by F2") << "LV00000001" << "Bibite" << true << true << "Bibite" << "Bibite";
        const QString sixty = QStringLiteral("Listino generale 2025 - prezzi al pubblico IVA inclusa, Asti");
        // The tree shows all 60 characters while a list or level name is stored cut to 50; an item
        // name is stored cut to 100.
        QTest::newRow("list of 60 characters") << "LS00000001" << sixty << true << false << sixty << sixty.left(50);
        QTest::newRow("level of 60 characters") << "LV00000002" << sixty << true << false << sixty << sixty.left(50);
        // Replacing the first four of 120 'x' keeps the length at 120.
        const QString long120 = QString(120, u'x').replace(0, 4, QStringLiteral("Vino"));
        QTest::newRow("item of 120 characters") << "EL00000001" << long120 << true << false << long120 << long120.left(100);
        QTest::newRow("accents") << "EL00000002" << utf8("Acqua frizzante è più cara") << true << false
                                 << utf8("Acqua frizzante è più cara") << utf8("Acqua frizzante è più cara");
    }

    void renameInPlace()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(bool, writer);
        QFETCH(bool, byKey);
        QFETCH(QString, shown);
        QFETCH(QString, stored);

        // Set before the rename, so the pane sees the right as it stands when the text comes back.
        CurrentUser().bolScrittura = writer;
        // Every node is expanded so the one being renamed is shown in the tree.
        tree()->expandAll();
        select(key);
        if (byKey) {
            tree()->setFocus();
            QTest::keyClick(tree(), Qt::Key_F2);
        } else {
            m_pane->Rename();
        }
        QLineEdit *editor = nullptr;
        // Polls, since the editor can appear only after pending events; it opens even without the
        // right to write, and the text is refused when handed back.
        QTRY_VERIFY((editor = tree()->viewport()->findChild<QLineEdit *>()) != nullptr);
        editor->selectAll();
        editor->setText(typed);
        // Return commits the text to the model.
        QTest::keyClick(editor, Qt::Key_Return);
        // The view hands the text over and closes the editor once the key has been handled.
        QTRY_VERIFY(!tree()->viewport()->findChild<QLineEdit *>());

        // nodeText is what the tree now shows, which for long names differs from the stored text.
        QCOMPARE(m_pane->nodeText(key), shown);
        QCOMPARE(storedName(key), stored);
        // Refused names and missing rights leave no message: the old name simply stays.
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    void aNewLevelGoesUnderTheSelectedNode_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("upper");

        // The upper level is 0 under a list and the selected level's identifier otherwise; every
        // row stays inside list 1.
        QTest::newRow("under a list") << "LS00000001" << 0;
        QTest::newRow("under a level") << "LV00000001" << 1;
        QTest::newRow("under a sub-level") << "LV00000002" << 2;
    }

    void aNewLevelGoesUnderTheSelectedNode()
    {
        QFETCH(QString, selected);
        QFETCH(int, upper);
        select(selected);
        // Adds a level named "Nuovo livello" under the selected list or level.
        m_pane->AddFolder();

        // 5 is the smallest identifier no level uses.
        QSqlQuery row(db());
        row.prepare(QStringLiteral("SELECT \"IDLivelloSuperiore\", \"IDListino\", \"strDescrizione\", \"curRicarico\" "
                                   "FROM \"tblLivelli\" WHERE \"IDLivello\" = 5"));
        QVERIFY(row.exec() && row.next());
        QCOMPARE(row.value(0).toInt(), upper);
        // The new level belongs to list 1 whichever node was chosen, and its curRicarico starts at
        // 0.
        QCOMPARE(row.value(1).toInt(), 1);
        QCOMPARE(row.value(2).toString(), QStringLiteral("Nuovo livello"));
        QCOMPARE(row.value(3).toLongLong(), 0);

        const QModelIndex parent = m_pane->findNode(selected);
        const QModelIndex added = m_pane->findNode(QStringLiteral("LV00000005"));
        QVERIFY(added.isValid());
        QCOMPARE(added.parent(), parent);
        // The new level is the last child of its parent.
        QCOMPARE(m_pane->model()->index(m_pane->model()->rowCount(parent) - 1, 0, parent), added);
        QCOMPARE(added.data().toString(), QStringLiteral("Nuovo livello"));
        // The selection stays on the parent, and the in-progress flag is clear once AddFolder
        // returns.
        QCOMPARE(m_pane->selectedKey(), selected);
        QVERIFY(!m_pane->isAddingLevel());
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    void aNewLevelWithoutAListOrLevelOpensADialog_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("dialog");
        // With nothing selected the list dialog opens with kind 1 and no key; with an item
        // selected the item dialog opens for that item.
        QTest::newRow("nothing selected: a new list") << "" << "list 1 ";
        QTest::newRow("an item selected: a new item") << "EL00000006" << "item 1 EL00000006";
    }

    void aNewLevelWithoutAListOrLevelOpensADialog()
    {
        QFETCH(QString, selected);
        QFETCH(QString, dialog);
        select(selected);
        m_pane->AddFolder();
        QCOMPARE(m_dialogs, QStringList{dialog});
        // No level is added: the count stays at the fixture's six and the tree is unchanged.
        QCOMPARE(count("tblLivelli"), 6);
        QCOMPARE(outline(tree()), openAtStart);
    }

    void aSecondNewLevelRequestIsIgnoredWhileOneRuns()
    {
        select(QStringLiteral("LS00000002"));
        bool arrivedWhileRunning = false;
        // Arrives while the first request lets pending work run, as a second click would.
        QTimer::singleShot(0, m_pane.get(), [this, &arrivedWhileRunning] {
            // Runs from inside the first AddFolder while it processes events; isAddingLevel is
            // true then, and this second call is ignored.
            arrivedWhileRunning = m_pane->isAddingLevel();
            m_pane->AddFolder();
        });
        m_pane->AddFolder();
        QVERIFY(arrivedWhileRunning);
        // List 2 went from its single level to two, and the table from 6 levels to 7: one level
        // for two requests.
        QCOMPARE(childCount(m_pane->model(), m_pane->findNode(QStringLiteral("LS00000002"))), 2);
        QCOMPARE(count("tblLivelli"), 7);

        // Once it has finished, the next request is served.
        m_pane->AddFolder();
        QCOMPARE(childCount(m_pane->model(), m_pane->findNode(QStringLiteral("LS00000002"))), 3);
        QCOMPARE(count("tblLivelli"), 8);
    }

    void doubleClickOpensOnlyLeaves_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("toggles");

        // An item or an empty level opens its properties dialog with kind 2; a level with items or
        // a list toggles its expansion and opens nothing.
        QTest::newRow("item") << "EL00000005" << QStringList{"item 2 EL00000005"} << false;
        QTest::newRow("empty level") << "LV00000004" << QStringList{"level 2 LV00000004"} << false;
        QTest::newRow("level with items") << "LV00000003" << QStringList{} << true;
        QTest::newRow("list") << "LS00000002" << QStringList{} << true;
    }

    void doubleClickOpensOnlyLeaves()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, toggles);
        // Everything starts expanded, so a node that toggles ends up collapsed.
        tree()->expandAll();
        const QModelIndex node = m_pane->findNode(key);
        const bool expanded = tree()->isExpanded(node);
        const QPoint where = centreOf(key);
        // A double click is the second press of two, as the window system delivers it.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, where);
        QCOMPARE(m_pane->selectedKey(), key);
        QCOMPARE(m_dialogs, dialogs);
        // Toggling rows must flip the expansion; the others must leave it as it was.
        QCOMPARE(tree()->isExpanded(node), toggles ? !expanded : expanded);
    }

    void propertiesOpenTheDialogOfTheKind_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("dialogs");

        // Properties always reach the dialog of the selected node's kind with kind 2; nothing
        // selected opens nothing.
        QTest::newRow("list") << "LS00000001" << "" << QStringList{"list 2 LS00000001"};
        QTest::newRow("level") << "LV00000001" << "" << QStringList{"level 2 LV00000001"};
        QTest::newRow("item") << "EL00000002" << "" << QStringList{"item 2 EL00000002"};
        QTest::newRow("nothing") << "" << "" << QStringList{};
        // A caller naming a node (the search window) gets it selected first.
        QTest::newRow("named item") << "" << "EL00000010" << QStringList{"item 2 EL00000010"};
    }

    void propertiesOpenTheDialogOfTheKind()
    {
        QFETCH(QString, selected);
        QFETCH(QString, argument);
        QFETCH(QStringList, dialogs);
        select(selected);
        // An empty argument means the current selection; a key selects that node first.
        m_pane->ShowProperties(argument);
        QCOMPARE(m_dialogs, dialogs);
        if (!argument.isEmpty())
            QCOMPARE(m_pane->selectedKey(), argument);
    }

    // The web catalogue wizard opens for a list node only, with the list's identifier.
    void theCatalogueWizardOpensForAList_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QList<qint64>>("opened");
        QTest::newRow("list") << "LS00000001" << QList<qint64>{1};
        QTest::newRow("level") << "LV00000001" << QList<qint64>{};
        QTest::newRow("nothing") << "" << QList<qint64>{};
    }

    void theCatalogueWizardOpensForAList()
    {
        QFETCH(QString, selected);
        QFETCH(QList<qint64>, opened);
        QList<qint64> lists;
        // The captured list lives until the end of the test, and the pane that holds this opener
        // is destroyed in cleanup.
        m_pane->setHtmlGeneratorOpener([&lists](qint64 listId) { lists.append(listId); });
        select(selected);
        m_pane->ShowHTMLGenerator();
        QCOMPARE(lists, opened);
    }

    void closingAListTakesItOut()
    {
        select(QStringLiteral("LS00000001"));
        // The clipboard holds a level of list 1 and undo is available before the list is closed.
        m_pane->setClipboardKey(QStringLiteral("LV00000004"));
        m_pane->setUndoAvailable(true);
        m_pane->ChiudiListino();

        // Only list 2 stays, and bolAperto of list 1 is stored as false.
        QCOMPARE(outline(tree()), openAtStart.mid(9));
        QVERIFY(!m_pane->findNode(QStringLiteral("LV00000002")).isValid());
        QVERIFY(!isOpen(1));
        // The clipboard is emptied because its node left with the list; undo is left as it was.
        QVERIFY(m_pane->clipboardKey().isEmpty());
        QVERIFY(!wanted(QStringLiteral("mnuModificaIncolla")));
        QVERIFY(m_pane->undoAvailable());
        QVERIFY(wanted(QStringLiteral("mnuModificaAnnulla")));

        // At the next start it stays closed, and the open dialog offers it again.
        m_pane->Init();
        QCOMPARE(outline(tree()), openAtStart.mid(9));
        // Reads the closed lists; list 1 now comes first among them, with its title.
        const auto closed = pricelists::lists(db(), false);
        QVERIFY(closed.ok());
        QCOMPARE(closed->first(), (pricelists::ListEntry{1, QStringLiteral("Listino Primavera")}));
    }

    void commandsWithoutTheirSelectionDoNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selected");
        // Closing needs a list, a new item needs a level or an item, and printing and renaming
        // need a node; without one each call must leave everything as it was.
        QTest::newRow("close a level") << "ChiudiListino" << "LV00000001";
        QTest::newRow("close nothing") << "ChiudiListino" << "";
        QTest::newRow("new item on a list") << "AddElement" << "LS00000001";
        QTest::newRow("new item on nothing") << "AddElement" << "";
        QTest::newRow("print nothing") << "PrintCurrentItem" << "";
        QTest::newRow("rename nothing") << "Rename" << "";
    }

    void commandsWithoutTheirSelectionDoNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, selected);
        // Maps each data row's command name to the pane call it stands for.
        const std::map<QString, std::function<void()>> commands{
            {"ChiudiListino", [this] { m_pane->ChiudiListino(); }},
            {"AddElement", [this] { m_pane->AddElement(); }},
            {"PrintCurrentItem", [this] { m_pane->PrintCurrentItem(QString()); }},
            {"Rename", [this] { m_pane->Rename(); }},
        };
        bool previewed = false;
        // Any preview raised would set the flag instead of showing a window.
        reports::setPreviewHook([&previewed](ReportPreviewWindow &, report::ReportDocument &) { previewed = true; });
        select(selected);
        commands.at(command)();

        // Checks that nothing moved: the tree, list 1 still open, no dialog, no preview, no editor
        // and no message.
        QCOMPARE(outline(tree()), openAtStart);
        QVERIFY(isOpen(1));
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(!previewed);
        QVERIFY(!tree()->viewport()->findChild<QLineEdit *>());
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    void printShowsTheReportOfTheNode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("left");

        // An item prints only itself; other items of its level and of other levels stay out.
        QTest::newRow("item") << "EL00000005" << utf8("Proprietà Voce Listino - Anteprima di stampa")
                              << QStringList{"Mele"} << QStringList{"Pere", "Succo di arancia"};
        // A level prints its own items, not those of its sub-levels.
        QTest::newRow("level") << "LV00000001" << utf8("Proprietà Livello - Anteprima di stampa")
                               << QStringList{"Succo di arancia"} << QStringList{"Naturale", "Mele"};
        // A list prints the items of all its levels, sub-levels included, and none of list 2, such
        // as "Cono".
        QTest::newRow("list") << "LS00000001" << "Titolo - Anteprima di stampa"
                              << QStringList{"Succo di arancia", "Naturale", "Mele", "Pere"} << QStringList{"Cono"};
    }

    void printShowsTheReportOfTheNode()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, left);
        QStringList titles;
        QString text;
        // The hook takes the preview window's title and the report's plain text instead of showing
        // them.
        reports::setPreviewHook([&](ReportPreviewWindow &preview, report::ReportDocument &report) {
            titles.append(preview.windowTitle());
            text = report.plainText();
        });
        select(key);
        // An empty argument prints the selected node.
        m_pane->PrintCurrentItem(QString());

        QVERIFY(m_services.messages->shown.isEmpty());
        QCOMPARE(titles, QStringList{title});
        for (const QString &name : shown)
            QVERIFY2(text.contains(name), qPrintable(name));
        for (const QString &name : left)
            QVERIFY2(!text.contains(name), qPrintable(name));
    }

    void printFormulas_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QString>("formula");
        // An item filters on its own identifier and on its level; a level filters on its
        // identifier; a list on its identifier. "LS00000012" gives 12, and a key with nine digits
        // parses too.
        QTest::newRow("item 5 in level 3") << "EL00000005" << qint64(3)
                                           << "{tblVociListini.IDVoceListino} = 5 And {tblVociListini.IDLivello} = 3";
        QTest::newRow("level") << "LV00000003" << qint64(0) << "{tblVociListini.IDLivello} = 3";
        QTest::newRow("list") << "LS00000012" << qint64(0) << "{tblListini.IDListino} = 12";
        QTest::newRow("long identifier") << "EL123456789" << qint64(100000000)
                                         << "{tblVociListini.IDVoceListino} = 123456789 And {tblVociListini.IDLivello} = 100000000";
    }

    void printFormulas()
    {
        QFETCH(QString, key);
        QFETCH(qint64, level);
        QFETCH(QString, formula);
        // A level of 0 in the data stands for no level, passed as nullopt; no database is
        // involved.
        const auto request = printRequest(*parseNodeKey(key), level ? std::optional<qint64>(level) : std::nullopt);
        QVERIFY(request);
        QCOMPARE(request->formula, formula);
        QCOMPARE(request->reportFile, QStringLiteral("rptListino.rpt"));
    }

    void theOpenDialogOpensTheTickedLists_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens");
        // Three ways accept and tick lists open; three ways reject and change nothing.
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Enter in the preview") << "enter in preview" << true;
        QTest::newRow("Annulla") << "annulla" << false;
        QTest::newRow("Esc") << "escape" << false;
        QTest::newRow("close picture") << "close" << false;
    }

    void theOpenDialogOpensTheTickedLists()
    {
        QFETCH(QString, how);
        QFETCH(bool, opens);
        // Built on the pane's model, so lists opened here appear in the pane's tree.
        frmApriListini dialog(m_pane->model());
        dialog.Init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QListWidget *entries = dialog.lstListini();
        QStringList titles;
        for (int row = 0; row < entries->count(); ++row)
            titles.append(entries->item(row)->text());
        // Only the closed lists 3, 4 and 5 are offered, in that order.
        QCOMPARE(titles, (QStringList{"Listino Inverno", "Listino Autunno", "Listino Natale"}));
        // Ticked in the other order: they open in the order of the entries.
        entries->item(1)->setCheckState(Qt::Checked);
        entries->item(0)->setCheckState(Qt::Checked);

        if (how == QLatin1String("ok"))
            QTest::mouseClick(dialog.findChild<QLabel *>(QStringLiteral("lblButtonOK")), Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(entries, Qt::Key_Return);
        else if (how == QLatin1String("enter in preview"))
            QTest::keyClick(dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtLisIntestazione")), Qt::Key_Enter);
        else if (how == QLatin1String("annulla"))
            QTest::mouseClick(dialog.findChild<QLabel *>(QStringLiteral("lblButtonAnnulla")), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(entries, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<QLabel *>(QStringLiteral("imgClose")), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), opens ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (opens) {
            // Lists 3 and 4 follow the open ones; list 4 brings its level and item, and list 3 has
            // no levels.
            const QStringList added{"LS00000003 Listino Inverno", "LS00000004 Listino Autunno", "  LV00000020 Zuppe",
                                    "    EL00000020 Minestrone"};
            QCOMPARE(outline(tree()), openAtStart + added);
        } else {
            QCOMPARE(outline(tree()), openAtStart);
        }
        QCOMPARE(isOpen(3), opens);
        QCOMPARE(isOpen(4), opens);
        // List 5 was not ticked, so it stays closed either way.
        QVERIFY(!isOpen(5));
    }

    // The read-only title and heading fields follow the current entry of the list.
    void theOpenDialogPreviewsTheCurrentEntry()
    {
        frmApriListini dialog(m_pane->model());
        dialog.Init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *title = dialog.findChild<QLineEdit *>(QStringLiteral("txtLisTitolo"));
        auto *heading = dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtLisIntestazione"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblIntestazioneFinestra"))->text(), QStringLiteral("Apri Listini"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblTitolo"))->text(), QStringLiteral("Titolo"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblIntestazione"))->text(), QStringLiteral("Intestazione"));
        QCOMPARE(picture(QIcon(dialog.findChild<QLabel *>(QStringLiteral("imgIcon"))->pixmap())),
                 picture(QIcon(pictures::icon(102).pixmap(QSize(16, 16)))));
        QVERIFY(title->isReadOnly() && heading->isReadOnly());

        // The first entry, list 3, is previewed from the start.
        QCOMPARE(title->text(), QStringLiteral("Listino Inverno"));
        QCOMPARE(heading->toPlainText(), QStringLiteral("Prezzi d'inverno"));

        QListWidget *entries = dialog.lstListini();
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(1)).center());
        QCOMPARE(title->text(), QStringLiteral("Listino Autunno"));
        QCOMPARE(heading->toPlainText(), QStringLiteral("Castagne"));

        // A list gone from the database meanwhile shows nothing.
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblListini\" WHERE \"IDListino\" = 5")));
        // The entry for list 5 stays although its row was just deleted, and choosing it empties
        // both fields.
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(2)).center());
        QVERIFY(title->text().isEmpty());
        QVERIFY(heading->toPlainText().isEmpty());

        // The help label and F1 both show the same page, so it is recorded twice.
        QTest::mouseClick(dialog.findChild<QLabel *>(QStringLiteral("lblAiuto")), Qt::LeftButton);
        QTest::keyClick(entries, Qt::Key_F1);
        const QString page = QStringLiteral(BRENZOLA_SHARE_DIR "/Help/8.html");
        QCOMPARE(m_services.help->shown, (QStringList{page, page}));
    }

    // ApriListini does not return until the dialog closes, so the answer runs from the event loop.
    void apriListiniShowsTheDialogModally()
    {
        bool wasModal = false;
        // Retries every 10 ms until the dialog is the active modal widget, then ticks list 5 and
        // accepts with Return; the function is captured by reference while ApriListini blocks.
        const std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<frmApriListini *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, answer);
                return;
            }
            wasModal = dialog->isModal();
            dialog->lstListini()->item(2)->setCheckState(Qt::Checked);
            QTest::keyClick(dialog->lstListini(), Qt::Key_Return);
        };
        QTimer::singleShot(0, answer);
        m_pane->ApriListini();
        QVERIFY(wasModal);
        // List 5 has no levels, so it adds a single line at the end.
        QCOMPARE(outline(tree()), openAtStart + QStringList("LS00000005 Listino Natale"));
    }

    // A right click over another node shows the menu without moving the selection.
    void theRightButtonShowsTheMenuAndKeepsTheSelection()
    {
        tree()->expandAll();
        select(QStringLiteral("LV00000001"));
        // Level 1 allows a new item, so the pane must set this back to true when it shows the
        // menu.
        m_wanted.insert(QStringLiteral("mnuNuovoVoceListino"), false);   // ShowMenu puts it right
        const QPoint where = centreOf(QStringLiteral("EL00000006"));
        QTest::mousePress(tree()->viewport(), Qt::RightButton, {}, where);
        QTRY_VERIFY(m_menu->isVisible());
        QTest::mouseRelease(tree()->viewport(), Qt::RightButton, {}, where);
        QCOMPARE(m_pane->selectedKey(), QStringLiteral("LV00000001"));
        QCOMPARE(frmStrutturaListini::keyOf(tree()->currentIndex()), QStringLiteral("LV00000001"));
        QVERIFY(wanted(QStringLiteral("mnuNuovoVoceListino")));
        m_menu->close();
    }

    // Docked in the main window: the pane's F1 and the main window's commands.
    void insideTheMainWindow()
    {
        // The pane built by init is dropped so only the main window's pane is present.
        m_pane.reset();
        mdiMain window;
        window.Init();
        // The main window owns this pane; it is given the test database before Init, as in init.
        frmStrutturaListini *pane = window.treePane();
        pane->setDatabase(db());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        pane->Init();
        QCOMPARE(outline(pane->tvwLivelli()), openAtStart);

        // With nothing selected, closing, printing and preview are off while a new list is on.
        QVERIFY(!window.action(QStringLiteral("mnuFileChiudi"))->isEnabled());
        QVERIFY(window.action(QStringLiteral("mnuNuovoListino"))->isEnabled());
        QAction *print = window.action(QStringLiteral("mnuFileStampa"));
        QAction *preview = window.action(QStringLiteral("mnuFileAnteprimaDiStampa"));
        QVERIFY(!print->isEnabled());
        QVERIFY(!preview->isEnabled());
        pane->tvwLivelli()->setCurrentIndex(pane->findNode(QStringLiteral("LS00000002")));
        QVERIFY(window.action(QStringLiteral("mnuFileChiudi"))->isEnabled());

        // Anteprima di stampa is on whenever Stampa is, and shows the same preview.
        QVERIFY(print->isEnabled());
        QVERIFY(preview->isEnabled());
        QStringList titles;
        reports::setPreviewHook(
            [&titles](ReportPreviewWindow &dialog, report::ReportDocument &) { titles.append(dialog.windowTitle()); });
        preview->trigger();
        print->trigger();
        // Each trigger gives one preview titled like a list report.
        QCOMPARE(titles, QStringList(2, QStringLiteral("Titolo - Anteprima di stampa")));
        // Without the right to print, neither does anything.
        CurrentUser().bolStampa = false;
        preview->trigger();
        print->trigger();
        CurrentUser().bolStampa = true;
        reports::setPreviewHook({});
        QCOMPARE(titles.size(), 2);

        // Closing goes through the command, which asks first.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // The queued Yes answers the question; list 2 goes, and the nine lines of list 1 remain.
        window.action(QStringLiteral("mnuFileChiudi"))->trigger();
        QCOMPARE(outline(pane->tvwLivelli()), openAtStart.mid(0, 9));

        // Focus is awaited so the F1 reaches the tree, which shows the main window's help page,
        // not the dialog's.
        pane->tvwLivelli()->setFocus();
        QTRY_VERIFY(pane->tvwLivelli()->hasFocus());
        QTest::keyClick(pane->tvwLivelli(), Qt::Key_F1);
        QCOMPARE(m_services.help->shown, QStringList{QStringLiteral(BRENZOLA_SHARE_DIR "/Help/4.html")});
    }
};

// Creates the application and runs each private slot as a test, feeding every _data row to the
// test of the same name.
QTEST_MAIN(TestTreePane)
#include "tst_treepane.moc"
