/*
 * Checks PriceListModel, an item model that reads lists, levels and items only when a node is
 * fetched, against the tree the loader builds from the same records. Each test gets a fresh
 * database filled by buildFixture, a current user with every right, and a model watched throughout
 * by QAbstractItemModelTester in fatal mode. Trees are compared as flat "depth key text" lines,
 * made either from the loader's TreeNode trees of the open lists or from the model after fetching
 * every node. Each edit is checked against table row counts and against a fresh read of the stored
 * records.
 */
#include "core/CurrentUser.h"
#include "pricelist/ListLoader.h"
#include "pricelist/NodeCommands.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/PriceListStore.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace brenzola;
using brenzola::test::run;
using brenzola::test::TestDatabase;

namespace {

// Lists 1 and 2 open, 3 closed. Sub-levels named before and after their upper level, items
// beside sub-levels, and the levels the loader leaves out.
//
//   list 1 ── 10 Mezzo ── items 100 "b", 101 "A", 102 "c"
//          │          ├─ 11 Alfa (before Mezzo) ── 13 Zeta ── item 130
//          │          ├─ 12 Zeta (after Mezzo)
//          │          └─ 14 mezzo (same name but case, id after)
//          └─ 20 Beta
//   30 Orfano (upper 99) ── item 300;  50 <-> 51 loop;  41 (list 2) hangs from 10
//   list 2 ── 40 Altro ── item 400
//   list 3 (closed) ── 60 Chiuso
bool buildFixture(QSqlDatabase db)
{
    // Each insert runs only if the one before it succeeded, so the result is false at the first
    // failing statement.
    return run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") VALUES "
                                  "(1, 'Uno', TRUE), (2, 'Due', TRUE), (3, 'Tre', FALSE)"))
        && run(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                  "\"strDescrizione\") VALUES (10, 0, 1, 'Mezzo'), (11, 10, 1, 'Alfa'), "
                                  "(12, 10, 1, 'Zeta'), (13, 11, 1, 'Zeta'), (14, 10, 1, 'mezzo'), (20, 0, 1, 'Beta'), "
                                  "(30, 99, 1, 'Orfano'), (50, 51, 1, 'Giro A'), (51, 50, 1, 'Giro B'), "
                                  "(41, 10, 2, 'Altro listino'), (40, 0, 2, 'Altro'), (60, 0, 3, 'Chiuso')"))
        && run(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\") "
                                  "VALUES (100, 10, 'b'), (101, 10, 'A'), (102, 10, 'c'), (130, 13, 'x'), "
                                  "(300, 30, 'o'), (400, 40, 'y')"));
}

// A tree as lines "depth key text", depth first in the order of the children.
QStringList linesOf(const TreeNode *node, int depth)
{
    // One line per node, for example "1 LS00000001 Uno" for list 1 at depth 1, then its children
    // depth first.
    QStringList lines{QStringLiteral("%1 %2 %3").arg(depth).arg(node->key(), node->text)};
    for (const TreeNode *child : node->children)
        lines += linesOf(child, depth + 1);
    return lines;
}

// The invisible root gives no line, so starting at depth 0 makes the lists depth 1, the same as
// the loader's lines. Walking also fetches every node, which later lookups by kind and id depend
// on.
QStringList linesOf(PriceListModel &model, const QModelIndex &at, int depth)
{
    QStringList lines;
    if (at.isValid()) {
        lines.append(QStringLiteral("%1 %2 %3")
                         .arg(depth)
                         .arg(at.data(PriceListModel::NodeKeyRole).toString(), at.data().toString()));
    }
    // Rows appear only after fetchMore, so rowCount would be too low without this loop.
    while (model.canFetchMore(at))
        model.fetchMore(at);
    for (int row = 0; row < model.rowCount(at); ++row)
        lines += linesOf(model, model.index(row, 0, at), depth + 1);
    return lines;
}

} // namespace

class TestPriceListModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;
    // Built with a database and picture keys; tests read nodes through it by key or by kind and
    // id.
    std::unique_ptr<PriceListModel> m_model;
    // Watches every signal of the model and aborts the test at its first inconsistency.
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    QSqlDatabase db() const { return m_t->db(); }

    // What the loader gives for the open lists, in the same form.
    QStringList loaded()
    {
        // The open lists, each loaded in the order lists() returns them; any error becomes the
        // single line returned, so the comparison fails and shows it.
        QStringList lines;
        const Result<QList<pricelists::ListEntry>> open = pricelists::lists(db(), true);
        if (!open)
            return {open.error()};
        for (const pricelists::ListEntry &list : *open) {
            const Result<PriceListTree> tree = listloader::loadListTree(db(), list.id, list.title);
            if (!tree)
                return {tree.error()};
            lines += linesOf(tree->root(), 1);
        }
        return lines;
    }

    // The same nodes under the same parents as the stored records give, whatever the order
    // among siblings: a node added or moved comes last until its list is read again.
    void verifySameRecords()
    {
        // Both sides are sorted before comparing, so only nodes, depths and texts count, not
        // sibling order.
        QStringList shown = linesOf(*m_model, {}, 0);
        QStringList stored = loaded();
        shown.sort();
        stored.sort();
        QCOMPARE(shown, stored);
    }

    // Gives -1 when the query fails, so a comparison with an expected count fails instead of
    // passing by chance.
    int count(const char *table)
    {
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    // reveal reads the levels above the node as needed, so the node can be found without opening
    // the whole tree first.
    QModelIndex node(const QString &key) { return m_model->reveal(key); }

    // How many children of the node carry that text, its children read first.
    int childrenNamed(const QString &parentKey, const QString &text)
    {
        // Each matching child adds 1 through the bool-to-int conversion.
        const QModelIndex parent = node(parentKey);
        while (m_model->canFetchMore(parent))
            m_model->fetchMore(parent);
        int found = 0;
        for (int row = 0; row < m_model->rowCount(parent); ++row)
            found += m_model->index(row, 0, parent).data().toString() == text;
        return found;
    }

    // Fetches every child first, so the last row really is the last child and not just the last
    // one read so far.
    QString lastChildKey(const QModelIndex &parent)
    {
        while (m_model->canFetchMore(parent))
            m_model->fetchMore(parent);
        return PriceListModel::keyOf(m_model->index(m_model->rowCount(parent) - 1, 0, parent));
    }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        QVERIFY2(m_t->error().isEmpty(), qPrintable(m_t->error()));
        QVERIFY(buildFixture(db()));
        CurrentUser() = CurrentUserRecord();
        CurrentUser().bolAccesso = CurrentUser().bolLettura = CurrentUser().bolScrittura = true;
        // The tester is created right after the model, so it sees every change from the first
        // fetch onwards.
        m_model = std::make_unique<PriceListModel>(db(), treeImageKeysFor(0));
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void cleanup()
    {
        // Torn down in reverse order of creation: the tester before the model it watches, the
        // model before the database.
        m_tester.reset();
        m_model.reset();
        m_t.reset();
    }

    void readsNothingBelowAClosedNode()
    {
        // A fresh model, without the tester that opens every node.
        PriceListModel fresh(db(), treeImageKeysFor(0));
        // Nothing is read yet, but hasChildren is already true, so a view still offers to expand
        // the root.
        QCOMPARE(fresh.rowCount(), 0);
        QVERIFY(fresh.hasChildren());
        QVERIFY(fresh.canFetchMore({}));
        fresh.fetchMore({});
        QVERIFY(!fresh.canFetchMore({}));
        // Two rows after the fetch: lists 1 and 2; list 3 is closed and left out.
        QCOMPARE(fresh.rowCount(), 2);
        const QModelIndex list = fresh.index(0, 0);
        QCOMPARE(list.data().toString(), QStringLiteral("Uno"));
        QVERIFY(fresh.hasChildren(list));
        // The list has children but none are read until its own fetchMore.
        QCOMPARE(fresh.rowCount(list), 0);
        // Looking up by kind and id finds only nodes already read, so level 10 is not found yet.
        QVERIFY(!fresh.index(NodeKind::Level, 10).isValid());
        QCOMPARE(fresh.index(NodeKind::List, 2), fresh.index(1, 0));

        fresh.fetchMore(list);
        // Only levels 10 and 20 hang from list 1's top; orphan 30 and the 50/51 loop are left out.
        QCOMPARE(fresh.rowCount(list), 2);
        const QModelIndex level = fresh.index(NodeKind::Level, 10);
        QVERIFY(level.isValid());
        QCOMPARE(level.parent(), list);
        QCOMPARE(fresh.rowCount(level), 0);
        // Level 10 is read but not fetched, so its item 100 is still unknown.
        QVERIFY(!fresh.index(NodeKind::Item, 100).isValid());
    }

    void roles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("picture");
        QTest::newRow("list") << int(NodeKind::List) << qint64(1) << "LS00000001" << "Listino";
        QTest::newRow("level") << int(NodeKind::Level) << qint64(13) << "LV00000013" << "Livello";
        QTest::newRow("item") << int(NodeKind::Item) << qint64(130) << "EL00000130" << "Prodotto";
    }

    void roles()
    {
        QFETCH(int, kind);
        QFETCH(qint64, id);
        QFETCH(QString, key);
        QFETCH(QString, picture);
        // Reads every node so that the lookup by kind and id below can find level 13 and item 130.
        linesOf(*m_model, {}, 0);
        const QModelIndex node = m_model->index(NodeKind(kind), id);
        QVERIFY(node.isValid());
        QCOMPARE(node.data(PriceListModel::NodeKeyRole).toString(), key);
        QCOMPARE(node.data(PriceListModel::NodeKindRole).toInt(), kind);
        QCOMPARE(node.data(PriceListModel::PictureKeyRole).toString(), picture);
    }

    // Opened all the way down, the model holds what the loader gives: same nodes, same
    // order, same texts, none of the levels the loader leaves out, no closed list.
    void sameTreeAsTheLoader()
    {
        // Compared without sorting: after the first full read the model keeps the loader's order
        // among siblings.
        QCOMPARE(linesOf(*m_model, {}, 0), loaded());
    }

    // The kind and id name the node to reload; a negative id reloads everything from the root.
    void reloadAfterWrites_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("id");
        QTest::newRow("a level added") << "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                          "\"IDListino\", \"strDescrizione\") VALUES (15, 10, 1, 'Aaa')"
                                       << int(NodeKind::Level) << qint64(10);
        QTest::newRow("an item removed") << "DELETE FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 101"
                                         << int(NodeKind::Level) << qint64(10);
        QTest::newRow("a sub-tree removed") << "DELETE FROM \"tblLivelli\" WHERE \"IDLivello\" = 11"
                                            << int(NodeKind::Level) << qint64(10);
        QTest::newRow("a level renamed") << "UPDATE \"tblLivelli\" SET \"strDescrizione\" = 'Nuovo' WHERE \"IDLivello\" = 10"
                                         << int(NodeKind::Level) << qint64(10);
        // bolAperto becomes true only for list 1, so this write also closes list 2 behind the
        // model's back.
        QTest::newRow("a list renamed, one closed") << "UPDATE \"tblListini\" SET \"strTitolo\" = CASE \"IDListino\" "
                                                       "WHEN 1 THEN 'Uno' ELSE 'Due' END, \"bolAperto\" = "
                                                       "(\"IDListino\" = 1)"
                                                    << int(NodeKind::List) << qint64(-1);
        QTest::newRow("a top level added") << "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                              "\"IDListino\", \"strDescrizione\") VALUES (21, 0, 1, 'Aaa')"
                                           << int(NodeKind::List) << qint64(1);
    }

    // After a write the reloaded part matches the loader again, the rest unchanged.
    void reloadAfterWrites()
    {
        QFETCH(QString, write);
        QFETCH(int, kind);
        QFETCH(qint64, id);
        // Every node is read before the write, so the reload must replace nodes already shown.
        linesOf(*m_model, {}, 0);
        QVERIFY(run(db(), write));
        const QModelIndex node = id < 0 ? QModelIndex() : m_model->index(NodeKind(kind), id);
        QVERIFY(id < 0 || node.isValid());
        // An empty string from reload means success.
        QCOMPARE(m_model->reload(node), QString());
        QStringList expected = loaded();
        if (id < 0)
            expected = expected.mid(0, expected.indexOf(QStringLiteral("1 LS00000002 Due")));
        // Compared in exact order, since the reloaded part is read again from the store.
        QCOMPARE(linesOf(*m_model, {}, 0), expected);
    }

    // Every edit, one after the other, with the tester watching the model throughout: after
    // each the model shows what is stored.
    void everyEditKeepsTheModelSound()
    {
        // Reads the whole tree first so every node the edits name is found.
        linesOf(*m_model, {}, 0);
        // Creates a level under level 20; it is named newLevelName() and comes last among its
        // siblings until the list is read again.
        const Result<QModelIndex> level = m_model->createLevel(node(QStringLiteral("LV00000020")));
        QVERIFY2(level, qPrintable(level.error()));
        QCOMPARE(level->data().toString(), newLevelName());
        QCOMPARE(lastChildKey(node(QStringLiteral("LV00000020"))), PriceListModel::keyOf(*level));
        verifySameRecords();

        // A Result whose value is true means the rename was done, not just that no error occurred.
        QCOMPARE(m_model->rename(node(QStringLiteral("LV00000013")), QStringLiteral("Zorro")).value(), true);
        verifySameRecords();
        // Item 130 leaves level 13 for level 20.
        QCOMPARE(m_model->move(node(QStringLiteral("EL00000130")), node(QStringLiteral("LV00000020"))).value(), true);
        verifySameRecords();
        // Level 11 moves to list 2, taking level 13 and whatever is below it.
        QCOMPARE(m_model->move(node(QStringLiteral("LV00000011")), node(QStringLiteral("LS00000002"))).value(), true);
        verifySameRecords();
        // Copy only marks the node; the paste onto list 2 duplicates level 10 and everything below
        // it there.
        m_model->copy(node(QStringLiteral("LV00000010")));
        QCOMPARE(m_model->paste(node(QStringLiteral("LS00000002"))).value(), true);
        verifySameRecords();
        // After the removal the key can no longer be revealed.
        QVERIFY(m_model->remove(node(QStringLiteral("LV00000010"))));
        QVERIFY(!node(QStringLiteral("LV00000010")).isValid());
        verifySameRecords();
        QVERIFY(m_model->undo());
        verifySameRecords();
        // Closing list 2 and opening it again by id and title must both leave the model agreeing
        // with the stored records.
        QVERIFY(m_model->closeList(node(QStringLiteral("LS00000002"))));
        verifySameRecords();
        QVERIFY(m_model->openList(2, QStringLiteral("Due")));
        verifySameRecords();
        m_model->copy(node(QStringLiteral("LS00000001")));
        // A copied list pasted with nothing selected duplicates the whole list.
        QCOMPARE(m_model->paste({}).value(), true);
        verifySameRecords();
        // A full reload reads every list again, so even the exact sibling order now matches the
        // loader.
        QCOMPARE(m_model->reload(), QString());
        QCOMPARE(linesOf(*m_model, {}, 0), loaded());
    }

    // levels and items are the rows each table gains, traced from the fixture.
    void pasteFollowsTheTargetRules_data()
    {
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("home");   // where the duplicate of the copied node hangs
        QTest::addColumn<int>("levels");     // records gained
        QTest::addColumn<int>("items");

        // List 1 shows levels 10, 11, 12, 13, 14 and 20, which is 6, and items 100, 101, 102 and
        // 130, which is 4.
        QTest::newRow("a list anywhere") << "LS00000001" << "" << true << "" << 6 << 4;
        // Level 11 brings level 13 with it, so 2 levels, and item 130, so 1 item.
        QTest::newRow("a level onto a level") << "LV00000011" << "LV00000020" << true << "LV00000020" << 2 << 1;
        QTest::newRow("a level onto a list") << "LV00000013" << "LS00000002" << true << "LS00000002" << 1 << 1;
        // A level dropped on an item goes to the top of the item's list: item 400 is in list 2.
        QTest::newRow("a level onto an item: its list's top") << "LV00000013" << "EL00000400" << true << "LS00000002"
                                                              << 1 << 1;
        QTest::newRow("a level onto itself") << "LV00000013" << "LV00000013" << true << "LV00000013" << 1 << 1;
        QTest::newRow("an item onto a level") << "EL00000130" << "LV00000040" << true << "LV00000040" << 0 << 1;
        // An item pasted onto another item joins that item's level, here level 10.
        QTest::newRow("an item onto an item: its level") << "EL00000130" << "EL00000100" << true << "LV00000010" << 0
                                                         << 1;
        // An item cannot hang directly from a list, and only a list can be pasted with nothing
        // selected.
        QTest::newRow("an item onto a list") << "EL00000130" << "LS00000002" << false << "" << 0 << 0;
        QTest::newRow("a level, nothing selected") << "LV00000013" << "" << false << "" << 0 << 0;
        QTest::newRow("an item, nothing selected") << "EL00000130" << "" << false << "" << 0 << 0;
    }

    void pasteFollowsTheTargetRules()
    {
        QFETCH(QString, copied);
        QFETCH(QString, target);
        QFETCH(bool, pasted);
        QFETCH(QString, home);
        QFETCH(int, levels);
        QFETCH(int, items);
        const int levelsBefore = count("tblLivelli");
        const int itemsBefore = count("tblVociListini");
        const QString text = node(copied).data().toString();
        // Counted before the paste, so the duplicate shows up as exactly one more child with the
        // same text.
        const int namedBefore = home.isEmpty() ? 0 : childrenNamed(home, text);

        m_model->copy(node(copied));
        const Result<bool> done = m_model->paste(target.isEmpty() ? QModelIndex() : node(target));
        // A refused paste still succeeds as a Result; only its value is false.
        QVERIFY2(done, qPrintable(done.error()));
        QCOMPARE(done.value(), pasted);
        QCOMPARE(count("tblLivelli"), levelsBefore + levels);
        QCOMPARE(count("tblVociListini"), itemsBefore + items);
        // A paste empties the clipboard; one that duplicates nothing keeps it.
        QCOMPARE(m_model->clipboardKey(), pasted ? QString() : copied);
        if (!home.isEmpty())
            QCOMPARE(childrenNamed(home, text), namedBefore + 1);
        // A pasted list comes third among the top rows, after lists 1 and 2, with the same title.
        if (pasted && copied.startsWith(QLatin1String("LS"))) {
            QCOMPARE(m_model->rowCount(), 3);
            QCOMPARE(m_model->index(2, 0).data().toString(), text);
        } else if (pasted) {
            // The list that received the duplicates is shown again, last.
            const QModelIndex list = node(home).isValid() ? node(home) : QModelIndex();
            qint64 listId = m_model->listIdOf(list).value_or(0);
            QCOMPARE(PriceListModel::keyOf(m_model->index(m_model->rowCount() - 1, 0)),
                     makeNodeKey(NodeKind::List, listId));
        }
        verifySameRecords();
    }

    void dropFollowsTheRules_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("writer");
        // An empty parentAfter means the move is refused and nothing changes.
        QTest::addColumn<QString>("parentAfter");   // empty: nothing moves

        QTest::newRow("an item into a level") << "EL00000130" << "LV00000020" << true << "LV00000020";
        QTest::newRow("an item into another list's level") << "EL00000130" << "LV00000040" << true << "LV00000040";
        QTest::newRow("a level into a level") << "LV00000011" << "LV00000020" << true << "LV00000020";
        QTest::newRow("a level to the top of its list") << "LV00000013" << "LS00000001" << true << "LS00000001";
        QTest::newRow("a level into another list") << "LV00000011" << "LS00000002" << true << "LS00000002";
        QTest::newRow("an item onto a list") << "EL00000130" << "LS00000001" << true << "";
        QTest::newRow("onto an item") << "LV00000020" << "EL00000100" << true << "";
        // Level 13 hangs from 11, which hangs from 10, so this would put 10 inside itself.
        QTest::newRow("into its own sub-tree") << "LV00000010" << "LV00000013" << true << "";
        QTest::newRow("onto itself") << "LV00000010" << "LV00000010" << true << "";
        QTest::newRow("a list") << "LS00000002" << "LV00000010" << true << "";
        QTest::newRow("without the right to write") << "EL00000130" << "LV00000020" << false << "";
    }

    void dropFollowsTheRules()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, writer);
        QFETCH(QString, parentAfter);
        // The write right is set per row before the move is tried.
        CurrentUser().bolScrittura = writer;
        const QString parentBefore = PriceListModel::keyOf(node(dragged).parent());
        const QStringList before = loaded();

        // The Result fails only on an error; a refused move gives the value false.
        const Result<bool> moved = m_model->move(node(dragged), node(target));
        QVERIFY2(moved, qPrintable(moved.error()));
        QCOMPARE(moved.value(), !parentAfter.isEmpty());
        // A refused move leaves the node's parent and every stored record as they were.
        if (parentAfter.isEmpty()) {
            QCOMPARE(PriceListModel::keyOf(node(dragged).parent()), parentBefore);
            QCOMPARE(loaded(), before);
            return;
        }
        QCOMPARE(PriceListModel::keyOf(node(dragged).parent()), parentAfter);
        // The moved node comes last under its new parent.
        QCOMPARE(lastChildKey(node(parentAfter)), dragged);
        verifySameRecords();
        // What is stored says the same to a model that reads it afresh.
        PriceListModel fresh(db(), treeImageKeysFor(0));
        QCOMPARE(PriceListModel::keyOf(fresh.reveal(dragged).parent()), parentAfter);
    }

    void closeAndOpenAList()
    {
        // With list 1 closed only list 2 is left at the top, and nothing of list 1 can be
        // revealed.
        QVERIFY(m_model->closeList(node(QStringLiteral("LS00000001"))));
        QCOMPARE(m_model->rowCount(), 1);
        QVERIFY(!node(QStringLiteral("LV00000010")).isValid());
        QVERIFY(m_model->openList(3, QStringLiteral("Tre")));
        QVERIFY(m_model->openList(1, QStringLiteral("Uno")));
        // Opened lists are appended in the order of opening, so list 2 comes first, then 3, then
        // 1; the "^1 " filter keeps only the top lines.
        QCOMPARE(linesOf(*m_model, {}, 0).filter(QRegularExpression(QStringLiteral("^1 "))),
                 (QStringList{"1 LS00000002 Due", "1 LS00000003 Tre", "1 LS00000001 Uno"}));
        // verifySameRecords then requires the stored records to agree with the three shown lists.
        verifySameRecords();
    }

    // A deletion takes the node and everything below it, as stored, into the undo store; the
    // undo brings it back and shows its list again, last.
    void deleteAndUndo()
    {
        const int levels = count("tblLivelli");
        const int items = count("tblVociListini");
        QVERIFY(!m_model->undoAvailable());
        QVERIFY(m_model->remove(node(QStringLiteral("LV00000011"))));   // with 13 and item 130
        QVERIFY(m_model->undoAvailable());
        // Removing level 11 also took level 13 and item 130: two levels and one item fewer.
        QCOMPARE(count("tblLivelli"), levels - 2);
        QCOMPARE(count("tblVociListini"), items - 1);
        QVERIFY(!node(QStringLiteral("LV00000011")).isValid());
        verifySameRecords();

        QVERIFY(m_model->undo());
        QVERIFY(!m_model->undoAvailable());
        QCOMPARE(count("tblLivelli"), levels);
        QCOMPARE(count("tblVociListini"), items);
        // Shown again last, list 1 now sits after list 2 at row 1.
        QCOMPARE(PriceListModel::keyOf(m_model->index(1, 0)), QStringLiteral("LS00000001"));
        // Alfa is back under level 10 exactly once, not duplicated.
        QCOMPARE(childrenNamed(QStringLiteral("LV00000010"), QStringLiteral("Alfa")), 1);
        verifySameRecords();
    }

    void renameFollowsTheRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("writer");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("a plain name") << "Nuovo nome" << true << true;
        QTest::newRow("empty") << "" << true << false;
        // A name with a slash is refused, as is an empty one.
        QTest::newRow("a forbidden mark") << "Uno/Due" << true << false;
        QTest::newRow("without the right to write") << "Nuovo nome" << false << false;
    }

    void renameFollowsTheRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, writer);
        QFETCH(bool, renamed);
        CurrentUser().bolScrittura = writer;
        const QModelIndex level = node(QStringLiteral("LV00000012"));
        const Result<bool> done = m_model->rename(level, text);
        QVERIFY(done);
        QCOMPARE(done.value(), renamed);
        // The text is read through the index taken before the rename.
        QCOMPARE(level.data().toString(), renamed ? text : QStringLiteral("Zeta"));
        verifySameRecords();
    }

    // A node deep in a list is found from its key alone, reading only the levels above it.
    void revealReadsTheWayDown()
    {
        // A fresh model has read nothing yet, so reveal must fetch list 1 and levels 10, 11 and 13
        // on the way down.
        PriceListModel fresh(db(), treeImageKeysFor(0));
        const QModelIndex item = fresh.reveal(QStringLiteral("EL00000130"));
        QVERIFY(item.isValid());
        QCOMPARE(PriceListModel::keyOf(item.parent()), QStringLiteral("LV00000013"));
        // Three steps up from item 130: level 13, then 11, then 10.
        QCOMPARE(PriceListModel::keyOf(item.parent().parent().parent()), QStringLiteral("LV00000010"));
        // Level 20 is off the way down, so it is either unknown or still unfetched.
        QVERIFY(!fresh.index(NodeKind::Level, 20).isValid() || fresh.canFetchMore(fresh.index(NodeKind::Level, 20)));
        // Keys of the orphan and its item, the loop, the level hanging across lists, the closed
        // list's level and an item that does not exist.
        for (const char *hidden : {"LV00000030", "EL00000300", "LV00000050", "LV00000041", "LV00000060", "EL00009999"})
            QVERIFY2(!fresh.reveal(QString::fromLatin1(hidden)).isValid(), hidden);
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPriceListModel)
#include "tst_pricelistmodel.moc"
