/*
 * Checks subtree(), which from a list or level collects the ids of every level and item below it,
 * the start's list and whether the loaded tree shows the start. The fixture adds every wrong way a
 * level can hang beside a normal tree. below checks each start case by case, sameAsTheLoadedTree
 * compares every start shown by the loader with its walk of the loaded tree, and the last two
 * tests cover missing starts, which give an empty optional, and an item start, which gives an
 * error.
 */
#include "pricelist/ListLoader.h"
#include "pricelist/Subtree.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <algorithm>
#include <memory>

using namespace brenzola;
using brenzola::test::run;
using brenzola::test::TestDatabase;

// Lets NodeKind be used as a QTest data column.
Q_DECLARE_METATYPE(brenzola::NodeKind)

namespace {

using Ids = QList<qint64>;

// Every way a level can hang wrong, beside a tree named so that children sort before
// their parents. Item n0 (and n1 for level 10) belongs to level n.
//
//   list 1 ── 10 Zeta ── 11 Mezzo ── 12 Beta
//          │         └─ 14 Omega
//          └─ 20 Top due
//   30 Orfano (upper 99, missing) ── 31 Sotto orfano
//   50 Giro A <-> 51 Giro B, 52 hangs from 50        53 hangs from itself
//   45 hangs from 40, a level of list 2
//   list 2 ── 40 Altro;  41 (list 2) hangs from 10 of list 1
//   item 770 of level 77 (missing)
bool buildFixture(QSqlDatabase db)
{
    // Returns false at the first insert that fails; the later ones are then not run.
    if (!run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Uno'), (2, 'Due')")))
        return false;
    if (!run(db, QStringLiteral(
                     "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                     "\"strDescrizione\") VALUES "
                     "(10, 0, 1, 'Zeta'), (11, 10, 1, 'Mezzo'), (12, 11, 1, 'Beta'), (14, 10, 1, 'Omega'), "
                     "(20, 0, 1, 'Top due'), (30, 99, 1, 'Orfano'), (31, 30, 1, 'Sotto orfano'), "
                     "(50, 51, 1, 'Giro A'), (51, 50, 1, 'Giro B'), (52, 50, 1, 'Appeso al giro'), "
                     "(53, 53, 1, 'Se stesso'), (45, 40, 1, 'Altro listino sopra'), "
                     "(40, 0, 2, 'Altro'), (41, 10, 2, 'Sopra in altro listino')")))
        return false;
    // Item 770 names level 77, which is never inserted.
    return run(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\") "
                                  "VALUES (100, 10, 'a'), (101, 10, 'b'), (110, 11, 'c'), (120, 12, 'd'), "
                                  "(140, 14, 'e'), (200, 20, 'f'), (300, 30, 'g'), (310, 31, 'h'), (500, 50, 'i'), "
                                  "(510, 51, 'j'), (520, 52, 'k'), (530, 53, 'l'), (450, 45, 'm'), (400, 40, 'n'), "
                                  "(410, 41, 'o'), (770, 77, 'p')"));
}

// Copies any container of ids and sorts it, so comparisons ignore the walk's order; duplicates are
// kept.
template <typename T>
Ids sorted(const T &ids)
{
    Ids list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class TestSubtree : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;

    QSqlDatabase db() const { return m_t->db(); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        QVERIFY2(m_t->error().isEmpty(), qPrintable(m_t->error()));
        QVERIFY(buildFixture(db()));
    }

    void cleanup() { m_t.reset(); }

    void below_data()
    {
        QTest::addColumn<NodeKind>("kind");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("list");
        // Whether the loader's tree shows the start.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<Ids>("levels");
        QTest::addColumn<Ids>("items");
        using K = NodeKind;
        // Levels 30, 31, 45 and 50 to 53 are in list 1 too but are left out, since none hangs from
        // the list's top.
        QTest::newRow("a list: only what hangs from it") << K::List << qint64(1) << qint64(1) << true
                                                         << Ids{10, 11, 12, 14, 20} << Ids{100, 101, 110, 120, 140, 200};
        // Level 41 is in list 2 but hangs from level 10 of list 1, so it is not below list 2.
        QTest::newRow("another list: never a level of the first") << K::List << qint64(2) << qint64(2) << true
                                                                  << Ids{40} << Ids{400};
        // The level's own items 100 and 101 are counted with those of 11, 12 and 14.
        QTest::newRow("a level with sub-levels") << K::Level << qint64(10) << qint64(1) << true << Ids{11, 12, 14}
                                                 << Ids{100, 101, 110, 120, 140};
        QTest::newRow("the deepest level") << K::Level << qint64(12) << qint64(1) << true << Ids{} << Ids{120};
        QTest::newRow("another top level") << K::Level << qint64(20) << qint64(1) << true << Ids{}
                                                               << Ids{200};
        // The tree leaves these out; what hangs from them is still below them.
        QTest::newRow("an orphan") << K::Level << qint64(30) << qint64(1) << false << Ids{31} << Ids{300, 310};
        QTest::newRow("below an orphan") << K::Level << qint64(31) << qint64(1) << false << Ids{} << Ids{310};
        // 51 and 52 are found; the way back from 51 to 50 is not followed again.
        QTest::newRow("in a loop: the walk stops at the start") << K::Level << qint64(50) << qint64(1) << false
                                                               << Ids{51, 52} << Ids{500, 510, 520};
        // Hanging from itself, 53 has no level below it, only its item 530.
        QTest::newRow("hanging from itself") << K::Level << qint64(53) << qint64(1) << false << Ids{} << Ids{530};
        QTest::newRow("upper level in another list") << K::Level << qint64(45) << qint64(1) << false << Ids{}
                                                     << Ids{450};
        // The list is the level's own, 2, not that of level 10 it hangs from.
        QTest::newRow("in another list than its upper level's") << K::Level << qint64(41) << qint64(2) << false
                                                                << Ids{} << Ids{410};
    }

    void below()
    {
        QFETCH(NodeKind, kind);
        QFETCH(qint64, id);
        QFETCH(qint64, list);
        QFETCH(bool, shown);
        QFETCH(Ids, levels);
        QFETCH(Ids, items);
        // Three outcomes: an error, no start found, or the collected subtree.
        const Result<std::optional<Subtree>> found = subtree(db(), kind, id);
        QVERIFY2(found.ok(), qPrintable(found.error()));
        QVERIFY(found->has_value());
        const Subtree &tree = **found;
        QCOMPARE(tree.start.listId, list);
        QCOMPARE(tree.start.shown, shown);
        QCOMPARE(sorted(tree.levels), levels);
        QCOMPARE(qsizetype(tree.levels.size()), levels.size()); // none twice
        QCOMPARE(sorted(tree.items), items);
    }

    // Whatever the tree shows, the walk finds exactly what the loader puts below the same
    // node: the levels and items, none more, none less.
    void sameAsTheLoadedTree_data()
    {
        QTest::addColumn<qint64>("list");
        QTest::newRow("list 1") << qint64(1);
        QTest::newRow("list 2") << qint64(2);
    }

    void sameAsTheLoadedTree()
    {
        QFETCH(qint64, list);
        // The title is not needed for the ids compared.
        const Result<PriceListTree> tree = listloader::loadListTree(db(), list, QString());
        QVERIFY2(tree.ok(), qPrintable(tree.error()));
        // Gathers the root and every level of the loaded tree as starts; indexing rather than
        // iterating keeps the loop correct while push_back grows the vector.
        std::vector<const TreeNode *> starts{tree->root()};
        for (std::size_t n = 0; n < starts.size(); ++n) {
            for (const TreeNode *child : starts[n]->children) {
                if (child->kind == NodeKind::Level)
                    starts.push_back(child);
            }
        }
        for (const TreeNode *start : starts) {
            Ids levels;
            Ids items;
            // Collects every level and item below the start with an explicit stack.
            std::vector<const TreeNode *> pending{start};
            while (!pending.empty()) {
                const TreeNode *node = pending.back();
                pending.pop_back();
                for (const TreeNode *child : node->children) {
                    (child->kind == NodeKind::Item ? items : levels).append(child->id);
                    if (child->kind == NodeKind::Level)
                        pending.push_back(child);
                }
            }
            const Result<std::optional<Subtree>> found = subtree(db(), start->kind, start->id);
            QVERIFY2(found.ok(), qPrintable(found.error()));
            QVERIFY(found->has_value());
            // Every start taken from the loaded tree must be one the tree shows.
            QVERIFY((*found)->start.shown);
            QCOMPARE(sorted((*found)->levels), sorted(levels));
            QCOMPARE(sorted((*found)->items), sorted(items));
        }
    }

    void startsThatAreNotThere_data()
    {
        QTest::addColumn<NodeKind>("kind");
        QTest::addColumn<qint64>("id");
        // Level 77 is not stored although item 770 still names it; list 9 was never inserted.
        QTest::newRow("a deleted level") << NodeKind::Level << qint64(77);
        QTest::newRow("a deleted list") << NodeKind::List << qint64(9);
    }

    // Nothing is below them, not even the items that still name a deleted level.
    void startsThatAreNotThere()
    {
        QFETCH(NodeKind, kind);
        QFETCH(qint64, id);
        const Result<std::optional<Subtree>> found = subtree(db(), kind, id);
        QVERIFY2(found.ok(), qPrintable(found.error()));
        // A missing start is no error, just an empty optional.
        QVERIFY(!found->has_value());
    }

    void anItemIsNoStart()
    {
        // Only lists and levels can start a walk; an item gives a failed Result.
        QVERIFY(!subtree(db(), NodeKind::Item, 100).ok());
    }
};

QTEST_GUILESS_MAIN(TestSubtree)
#include "tst_subtree.moc"
