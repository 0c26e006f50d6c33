// Pasting a level of 10,000 items in 200 sub-levels, and deleting the same sub-tree and taking
// the deletion back, against the cheapest thing the database could do to the same rows: one
// bulk INSERT … SELECT per table for the paste; bulk statements that move the rows into the
// undo tables and back for the deletion and its undo. Run it by hand to measure
// (build/bench/bench_treeedits); the ratios are printed at the end (goal: at most 3 each).

#include "BenchSupport.h"

#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/ListLoader.h"
#include "pricelist/PasteStore.h"
#include "pricelist/UndoStore.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace brenzola;

namespace {

constexpr qint64 sourceList = 1;
constexpr qint64 targetList = 2;
constexpr qint64 targetLevel = 900000;   // the level of the target list the copies hang from
constexpr qint64 bulkOffset = 1000000;   // identifiers of the bulk copies, clear of every other

int subLevels()
{
    return bench::smoke() ? 10 : 200;
}

int itemsPerLevel()
{
    return 50;
}

bool fill(QSqlDatabase db)
{
    Transaction transaction(db);
    return sql::execute(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Fonte'), (2, 'Meta')"))
        && sql::execute(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                           "\"strDescrizione\") VALUES (1, 0, 1, 'Magazzino'), (?, 0, 2, 'Arrivi')"),
                        {targetLevel})
        && sql::execute(db,
                        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                       "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                       "\"strDescrizione\") SELECT x, 1, 1, 'Scaffale' FROM n"),
                        {subLevels() + 1})
        && sql::execute(db,
                        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                       "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                       "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\") "
                                       "SELECT x, (x - 1) / ? + 2, 'C', 'Voce', 10000 * x, 220000 FROM n"),
                        {subLevels() * itemsPerLevel(), itemsPerLevel()})
        && transaction.commit().ok();
}

QSqlDatabase prepare(const QString &engine)
{
    return bench::prepare(engine, QStringLiteral("brz_bench_treeedits"), fill, bench::Analyze::EveryEngine);
}

// The source level's sub-tree as the tree shows it, each node after those below it.
QList<pastestore::CopiedNode> sourceSubtree(QSqlDatabase db, qint64 listId)
{
    QList<pastestore::CopiedNode> nodes;
    Result<PriceListTree> tree = listloader::loadListTree(db, listId, QString());
    QSqlQuery top(db);
    top.exec(QStringLiteral("SELECT MIN(\"IDLivello\") FROM \"tblLivelli\" WHERE \"IDListino\" = %1 AND "
                            "\"IDLivelloSuperiore\" = 0").arg(listId));
    if (!tree || !top.next())
        return nodes;
    if (TreeNode *start = tree->find(NodeKind::Level, top.value(0).toLongLong())) {
        tree.value().walk(*start, [&nodes](const TreeNode &node) {
            nodes.append({node.kind, node.id});
            return true;
        });
    }
    return nodes;
}

// Takes every copy out of the target list again, outside the measured time.
bool clearTarget(QSqlDatabase db)
{
    Transaction transaction(db);
    return sql::execute(db, QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDLivello\" IN (SELECT \"IDLivello\" "
                                           "FROM \"tblLivelli\" WHERE \"IDListino\" = 2)"))
        && sql::execute(db, QStringLiteral("DELETE FROM \"tblLivelli\" WHERE \"IDListino\" = 2 AND \"IDLivello\" <> ?"),
                        {targetLevel})
        && transaction.commit().ok();
}

void BM_Paste(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    const QList<pastestore::CopiedNode> nodes = sourceSubtree(db, sourceList);
    for (auto _ : state) {
        const auto pasted = pastestore::paste(db, nodes, {targetList, targetLevel});
        state.PauseTiming();
        if (!pasted || pasted->records != nodes.size() || !clearTarget(db)) {
            state.SkipWithError(pasted ? "paste incomplete" : qPrintable(pasted.error()));
            return;
        }
        state.ResumeTiming();
    }
    state.counters["records"] = double(nodes.size());
}

void BM_BulkPaste(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        Transaction transaction(db);
        const bool done =
            sql::execute(db,
                         QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                        "\"strDescrizione\", \"curRicarico\", \"curSconto\", \"strAnnotazioni\") "
                                        "SELECT \"IDLivello\" + ?, \"IDLivelloSuperiore\" + ?, 2, \"strDescrizione\", "
                                        "\"curRicarico\", \"curSconto\", \"strAnnotazioni\" FROM \"tblLivelli\" WHERE \"IDListino\" = 1"),
                         {bulkOffset, bulkOffset})
            && sql::execute(db,
                            QStringLiteral("INSERT INTO \"tblVociListini\" SELECT \"IDVoceListino\" + ?, \"IDLivello\" + ?, "
                                           "\"strCodice\", \"strUnitàDiMisura\", \"strDescrizione\", \"curCosto\", "
                                           "\"curAliquotaIVA\", \"curRicaricoPercentuale\", \"curRicaricoImporto\", "
                                           "\"curScontoPercentuale\", \"curScontoImporto\", \"curPrezzoValutaBase\", "
                                           "\"curPrezzoValuta2\", \"strAnnotazioni\", \"strImmagine\", \"oleImmagine\" "
                                           "FROM \"tblVociListini\" WHERE \"IDLivello\" IN (SELECT \"IDLivello\" FROM "
                                           "\"tblLivelli\" WHERE \"IDListino\" = 1)"),
                            {bulkOffset, bulkOffset})
            && transaction.commit().ok();
        state.PauseTiming();
        if (!done || !clearTarget(db)) {
            state.SkipWithError("bulk insert failed");
            return;
        }
        state.ResumeTiming();
    }
}

void BM_DeleteUndo(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        // The pane knows the sub-tree already: finding it is not part of the deletion.
        state.PauseTiming();
        undostore::Subtree subtree;
        for (const pastestore::CopiedNode &node : sourceSubtree(db, sourceList))
            (node.kind == NodeKind::Level ? subtree.levelIds : subtree.itemIds).append(node.id);
        state.ResumeTiming();
        const Status deleted = undostore::deleteSubtree(db, subtree);
        const auto restored = deleted ? undostore::undo(db) : Result<undostore::Restored>(deleted);
        if (!restored || restored->listId != sourceList) {
            state.SkipWithError(restored ? "nothing restored" : qPrintable(restored.error()));
            return;
        }
    }
}

// The same rows into the undo tables and back, by whole statements.
void BM_BulkDeleteUndo(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    const QString itemsOfList = QStringLiteral("\"IDLivello\" IN (SELECT \"IDLivello\" FROM \"tblLivelli\" WHERE \"IDListino\" = 1)");
    for (auto _ : state) {
        bool done = true;
        {
            Transaction transaction(db);
            done = sql::execute(db, QStringLiteral("INSERT INTO \"tblUndoVociListini\" SELECT * FROM \"tblVociListini\" WHERE ") + itemsOfList)
                && sql::execute(db, QStringLiteral("INSERT INTO \"tblUndoLivelli\" SELECT * FROM \"tblLivelli\" WHERE \"IDListino\" = 1"))
                && sql::execute(db, QStringLiteral("DELETE FROM \"tblVociListini\" WHERE ") + itemsOfList)
                && sql::execute(db, QStringLiteral("DELETE FROM \"tblLivelli\" WHERE \"IDListino\" = 1"))
                && transaction.commit().ok();
        }
        {
            Transaction transaction(db);
            done = done && sql::execute(db, QStringLiteral("INSERT INTO \"tblLivelli\" SELECT * FROM \"tblUndoLivelli\""))
                && sql::execute(db, QStringLiteral("INSERT INTO \"tblVociListini\" SELECT * FROM \"tblUndoVociListini\""))
                && sql::execute(db, QStringLiteral("DELETE FROM \"tblUndoLivelli\""))
                && sql::execute(db, QStringLiteral("DELETE FROM \"tblUndoVociListini\""))
                && transaction.commit().ok();
        }
        if (!done) {
            state.SkipWithError("bulk move failed");
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string scale = std::to_string(subLevels() * itemsPerLevel()) + " items in "
                              + std::to_string(subLevels() + 1) + " levels";
    return bench::runRatios(argc, argv,
                            {{"Paste", BM_Paste, "BulkPaste", BM_BulkPaste, "Paste / bulk", 3},
                             {"DeleteUndo", BM_DeleteUndo, "BulkDeleteUndo", BM_BulkDeleteUndo, "DeleteUndo / bulk", 3}},
                            scale);
}
