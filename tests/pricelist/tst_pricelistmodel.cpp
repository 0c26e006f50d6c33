#include "pricelist/ListLoader.h"
#include "pricelist/PriceListModel.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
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
    QStringList lines{QStringLiteral("%1 %2 %3").arg(depth).arg(node->key(), node->text)};
    for (const TreeNode *child : node->children)
        lines += linesOf(child, depth + 1);
    return lines;
}

QStringList linesOf(PriceListModel &model, const QModelIndex &at, int depth)
{
    QStringList lines;
    if (at.isValid()) {
        lines.append(QStringLiteral("%1 %2 %3")
                         .arg(depth)
                         .arg(at.data(PriceListModel::NodeKeyRole).toString(), at.data().toString()));
    }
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
    std::unique_ptr<PriceListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    QSqlDatabase db() const { return m_t->db(); }

    // What the loader gives for the open lists, in the same form.
    QStringList loaded()
    {
        QStringList lines;
        for (const auto &[list, title] : {std::pair{1, "Uno"}, std::pair{2, "Due"}}) {
            const Result<PriceListTree> tree = listloader::loadListTree(db(), list, QString::fromLatin1(title));
            if (!tree)
                return {tree.error()};
            lines += linesOf(tree->root(), 1);
        }
        return lines;
    }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        QVERIFY2(m_t->error().isEmpty(), qPrintable(m_t->error()));
        QVERIFY(buildFixture(db()));
        m_model = std::make_unique<PriceListModel>(db(), treeImageKeysFor(0));
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_t.reset();
    }

    void readsNothingBelowAClosedNode()
    {
        // A fresh model, without the tester that opens every node.
        PriceListModel fresh(db(), treeImageKeysFor(0));
        QCOMPARE(fresh.rowCount(), 0);
        QVERIFY(fresh.hasChildren());
        QVERIFY(fresh.canFetchMore({}));
        fresh.fetchMore({});
        QVERIFY(!fresh.canFetchMore({}));
        QCOMPARE(fresh.rowCount(), 2);
        const QModelIndex list = fresh.index(0, 0);
        QCOMPARE(list.data().toString(), QStringLiteral("Uno"));
        QVERIFY(fresh.hasChildren(list));
        QCOMPARE(fresh.rowCount(list), 0);
        QVERIFY(!fresh.index(NodeKind::Level, 10).isValid());
        QCOMPARE(fresh.index(NodeKind::List, 2), fresh.index(1, 0));

        fresh.fetchMore(list);
        QCOMPARE(fresh.rowCount(list), 2);
        const QModelIndex level = fresh.index(NodeKind::Level, 10);
        QVERIFY(level.isValid());
        QCOMPARE(level.parent(), list);
        QCOMPARE(fresh.rowCount(level), 0);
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
        QCOMPARE(linesOf(*m_model, {}, 0), loaded());
    }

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
        linesOf(*m_model, {}, 0);
        QVERIFY(run(db(), write));
        const QModelIndex node = id < 0 ? QModelIndex() : m_model->index(NodeKind(kind), id);
        QVERIFY(id < 0 || node.isValid());
        QCOMPARE(m_model->reload(node), QString());
        QStringList expected = loaded();
        if (id < 0)
            expected = expected.mid(0, expected.indexOf(QStringLiteral("1 LS00000002 Due")));
        QCOMPARE(linesOf(*m_model, {}, 0), expected);
    }
};

QTEST_GUILESS_MAIN(TestPriceListModel)
#include "tst_pricelistmodel.moc"
