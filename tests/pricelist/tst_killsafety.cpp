// Paste, delete, undo and drop each write in one transaction: a program killed at any moment
// leaves the tables as they were before the operation or as they are after it.
#include "core/Database.h"
#include "core/SqlSteps.h"
#include "pricelist/ListLoader.h"
#include "pricelist/PasteStore.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/UndoStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace brenzola;

namespace {

// These sizes set the shape of the one sub-tree that fill() builds. They also set the multiples
// that verifyConsistent divides the live and undo counts by, so both follow any change here.
constexpr int subLevels = 99;
constexpr int itemsPerLevel = 100;   // 1 + 99 levels and 9,900 items: 10,000 nodes
// These match the IDListino values that fill() inserts ('Casa' as 1, 'Altrove' as 2). Each
// operation moves or copies the sub-tree between these two lists.
constexpr qint64 homeList = 1;
constexpr qint64 otherList = 2;

// The setup, worker and check connections each open the same SQLite file through this description.
ConnectionDescription fileAt(const QString &path)
{
    ConnectionDescription description;
    description.engine = ConnectionDescription::Engine::SQLite;
    description.filePath = path;
    return description;
}

// Gives -1 when the query fails or returns no row. A NULL aggregate such as MIN over no rows reads
// as 0 through QVariant::toLongLong. Callers therefore treat any value of 0 or below as "nothing
// found".
qint64 number(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

// The top level of the moving sub-tree: the first top level of either list.
std::optional<std::pair<qint64, qint64>> topLevel(QSqlDatabase db)
{
    // Ordering by IDLivello with LIMIT 1 makes the choice stable from round to round when more
    // than one top level exists. With no top level in either list, the result is nullopt.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT \"IDLivello\", \"IDListino\" FROM \"tblLivelli\" WHERE \"IDLivelloSuperiore\" = 0 "
                                   "ORDER BY \"IDLivello\" LIMIT 1"))
        || !query.next())
        return std::nullopt;
    return std::pair{query.value(0).toLongLong(), query.value(1).toLongLong()};
}

// Gives 0 when the list has no top level and -1 when the query fails. runWorker rejects both.
qint64 topLevelOf(QSqlDatabase db, qint64 listId)
{
    return number(db, QStringLiteral("SELECT MIN(\"IDLivello\") FROM \"tblLivelli\" WHERE \"IDLivelloSuperiore\" = 0 "
                                     "AND \"IDListino\" = %1")
                          .arg(listId));
}

// Kind and ID are copied out of the loaded tree, so the list stays usable after the tree goes out
// of scope.
struct Node {
    NodeKind kind;
    qint64 id;
};

// The sub-tree of the level as the tree shows it, each node after those below it.
Result<QList<Node>> subtreeOf(QSqlDatabase db, qint64 listId, qint64 levelId)
{
    // The whole list is loaded with an empty title because only the nodes matter. A load failure
    // is passed on as its status.
    Result<PriceListTree> tree = listloader::loadListTree(db, listId, QString());
    if (!tree)
        return tree.status();
    TreeNode *start = tree->find(NodeKind::Level, levelId);
    QList<Node> nodes;
    // A level that is not in the tree gives an empty list, not an error.
    if (start) {
        tree.value().walk(*start, [&nodes](const TreeNode &node) {
            nodes.append({node.kind, node.id});
            return true;
        });
    }
    return nodes;
}

// The child process: the same operation again and again, until it is killed.
int runWorker(const QString &path, const QString &operation)
{
    // The worker holds its own named connection to the file. Each distinct failure returns its own
    // exit code (2 to 7). The parent sees any of them only as a worker that is no longer running
    // when it checks.
    const auto opened = database::open(fileAt(path), QStringLiteral("worker"));
    if (!opened)
        return 2;
    QSqlDatabase db = opened.value();
    // There is no normal exit: the loop ends only by one of the error returns or by the parent's
    // kill.
    for (int round = 0;; ++round) {
        // Paste and delete work on the home list's level; a drop takes it wherever it is.
        const auto top = operation == u"drop" ? topLevel(db) : std::optional(std::pair{topLevelOf(db, homeList), homeList});
        // This catches both -1 from a failed query and 0 from a list that has no top level left.
        if (!top || top->first <= 0)
            return 3;
        const auto nodes = subtreeOf(db, top->second, top->first);
        if (!nodes)
            return 4;
        Status done;
        if (operation == u"paste") {
            done = pastestore::paste(db, NodeKind::Level, top->first, {otherList, 0}).status();
            // Keep the file from growing without end: the pasted copy goes again at once,
            // as a deletion does.
            if (done) {
                const auto copy = subtreeOf(db, otherList, topLevelOf(db, otherList));
                if (!copy)
                    return 7;
                // Any node that is not a level lands in itemIds here. The delete-undo branch
                // instead drops kinds other than Level and Item.
                undostore::Subtree subtree;
                for (const Node &node : copy.value())
                    (node.kind == NodeKind::Level ? subtree.levelIds : subtree.itemIds).append(node.id);
                done = undostore::deleteSubtree(db, subtree);
            }
        } else if (operation == u"delete-undo") {
            undostore::Subtree subtree;
            for (const Node &node : nodes.value()) {
                if (node.kind == NodeKind::Level)
                    subtree.levelIds.append(node.id);
                else if (node.kind == NodeKind::Item)
                    subtree.itemIds.append(node.id);
            }
            // Delete and undo are separate calls. A kill between them leaves the sub-tree wholly
            // in the undo store with nothing live, and verifyConsistent accepts that state.
            done = undostore::deleteSubtree(db, subtree);
            if (done)
                done = undostore::undo(db).status();
        } else if (operation == u"drop") {
            // Only the level IDs are handed to moveLevel. Each round sends the sub-tree to
            // whichever list it is not in, so it swaps between the two lists back and forth.
            QList<qint64> levels;
            for (const Node &node : nodes.value()) {
                if (node.kind == NodeKind::Level)
                    levels.append(node.id);
            }
            done = pricelists::moveLevel(db, top->first, top->second == homeList ? otherList : homeList, 0, levels);
        } else {
            return 5;
        }
        // Any failed step ends the worker at once, so the parent's Running check reports the
        // failure instead of a kill.
        if (!done)
            return 6;
    }
}

} // namespace

// One database file is filled once in initTestCase. It is then shared by every data row, so the
// state one row leaves behind is where the next row starts.
class TestKillSafety : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The file path is passed to each worker on its command line.
    QString m_path;

    // Everything hangs where it must: no level without its list or its upper level, no item
    // without its level; the lists hold whole sub-trees only (one, or two while a pasted copy
    // waits to be deleted), and the undo store is empty or holds a whole one; nothing is lost.
    static void verifyConsistent(QSqlDatabase db)
    {
        // Every level's list must exist.
        QCOMPARE(number(db, QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\" l WHERE NOT EXISTS "
                                           "(SELECT 1 FROM \"tblListini\" t WHERE t.\"IDListino\" = l.\"IDListino\")")),
                 0);
        // An upper level must exist in the same list as the level under it, not merely anywhere.
        QCOMPARE(number(db, QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\" l WHERE l.\"IDLivelloSuperiore\" <> 0 AND "
                                           "NOT EXISTS (SELECT 1 FROM \"tblLivelli\" u WHERE u.\"IDLivello\" = l.\"IDLivelloSuperiore\" "
                                           "AND u.\"IDListino\" = l.\"IDListino\")")),
                 0);
        // Every item's level must exist.
        QCOMPARE(number(db, QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" v WHERE NOT EXISTS "
                                           "(SELECT 1 FROM \"tblLivelli\" l WHERE l.\"IDLivello\" = v.\"IDLivello\")")),
                 0);
        // With the constants above, levels is 100 and items is 9,900 per whole sub-tree.
        constexpr qint64 levels = 1 + subLevels;
        constexpr qint64 items = qint64(subLevels) * itemsPerLevel;
        const qint64 liveLevels = number(db, QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\""));
        const qint64 liveItems = number(db, QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\""));
        const qint64 undoLevels = number(db, QStringLiteral("SELECT COUNT(*) FROM \"tblUndoLivelli\""));
        const qint64 undoItems = number(db, QStringLiteral("SELECT COUNT(*) FROM \"tblUndoVociListini\""));
        const QString counts = QStringLiteral("live %1 levels, %2 items; undo store %3 levels, %4 items")
                                   .arg(liveLevels).arg(liveItems).arg(undoLevels).arg(undoItems);
        // Live rows must form whole sub-trees. For example, 200 live levels mean two sub-trees and
        // require exactly 19,800 live items; 150 levels fail the check.
        QVERIFY2(liveLevels % levels == 0 && liveItems == liveLevels / levels * items, qPrintable(counts));
        // The undo store is either empty or holds exactly one whole sub-tree, never a part of one.
        QVERIFY2((undoLevels == 0 && undoItems == 0) || (undoLevels == levels && undoItems == items), qPrintable(counts));
        // Nothing may vanish. For example, 0 live levels with 100 in the undo store passes, but 0
        // and 0 fails.
        QVERIFY2(liveLevels + undoLevels >= levels, qPrintable(counts));
    }

    // The home list: one level holding the sub-levels, each with its items.
    void fill()
    {
        auto opened = database::open(fileAt(m_path), QStringLiteral("setup"));
        QVERIFY2(opened, qPrintable(opened.error()));
        QSqlDatabase db = opened.value();
        // All 10,000 rows go in under one transaction, so the file starts either empty or full.
        QVERIFY(db.transaction());
        QVERIFY(sql::execute(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") "
                                                "VALUES (1, 'Casa', ?), (2, 'Altrove', ?)"),
                             {true, true}));
        QVERIFY(sql::execute(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                                "\"IDListino\", \"strDescrizione\") VALUES (1, 0, 1, 'Magazzino')")));
        // The IDs are fixed. Level 1 is the top level and levels 2 to 100 hang under it. Item k
        // belongs to level 2 + (k - 1) / 100, so items 1 to 100 sit in level 2.
        qint64 item = 0;
        for (int level = 2; level <= 1 + subLevels; ++level) {
            QVERIFY(sql::execute(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                                    "\"IDListino\", \"strDescrizione\") VALUES (?, 1, 1, ?)"),
                                 {level, QStringLiteral("Scaffale %1").arg(level)}));
            for (int i = 0; i < itemsPerLevel; ++i) {
                ++item;
                QVERIFY(sql::execute(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                                        "\"strCodice\", \"strDescrizione\", \"curCosto\") VALUES (?, ?, ?, ?, ?)"),
                                     {item, level, QStringLiteral("C-%1").arg(item), QStringLiteral("Voce %1").arg(item),
                                      item * 10000}));
            }
        }
        QVERIFY(db.commit());
        verifyConsistent(db);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The file lives inside the temporary directory, which QTemporaryDir removes by default
        // when the test object is destroyed.
        m_path = m_dir.filePath(QStringLiteral("LISTINI.db"));
        fill();
        // The setup connection is closed before any worker opens the file.
        database::close(QStringLiteral("setup"));
    }

    void killedAtAnyMomentLeavesBeforeOrAfter_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("paste") << "paste";
        QTest::newRow("delete and undo") << "delete-undo";
        QTest::newRow("drop") << "drop";
    }

    void killedAtAnyMomentLeavesBeforeOrAfter()
    {
        QFETCH(QString, operation);
        // Each round kills a fresh worker at a random moment, then checks the file before the next
        // worker starts.
        for (int kill = 0; kill < 20; ++kill) {
            QProcess worker;
            // The test binary re-runs itself. main recognises the four arguments and calls
            // runWorker instead of the tests.
            worker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--worker"), m_path, operation});
            QVERIFY(worker.waitForStarted());
            // From the start of the program to a few operations in.
            QThread::msleep(QRandomGenerator::global()->bounded(150, 3000));
            QCOMPARE(worker.state(), QProcess::Running);   // still working, not failed
            // On Unix QProcess::kill sends SIGKILL, so the worker gets no chance to finish or roll
            // back.
            worker.kill();
            QVERIFY(worker.waitForFinished());

            {
                // The scope ends the database handle before the connection is closed by name.
                const auto opened = database::open(fileAt(m_path), QStringLiteral("check"));
                QVERIFY2(opened, qPrintable(opened.error()));
                verifyConsistent(opened.value());
            }
            database::close(QStringLiteral("check"));
            // A failing QCOMPARE or QVERIFY inside verifyConsistent returns only from that helper.
            // The failure is therefore checked here to stop further rounds.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

int main(int argc, char **argv)
{
    // QCoreApplication is needed for applicationFilePath and QProcess in the parent, and for the
    // worker's own run.
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--worker") == 0)
        return runWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestKillSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killsafety.moc"
