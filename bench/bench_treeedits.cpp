// Pasting a level that holds 100,000 items in 2,000 levels (sub-levels five deep, 50 items in
// every level), and deleting the same sub-tree and taking the deletion back, as the tree does
// them: the sub-tree found by the database below the picked level, then the paste or the
// deletion and its undo. Against the cheapest thing the database could do to the same rows:
// one bulk INSERT … SELECT per table for the paste; bulk statements that move the rows into
// the undo tables and back for the deletion and its undo. Run it by hand to measure
// (build/bench/bench_treeedits); the ratios are printed at the end (goal: at most 3 each).
// With BRENZOLA_TEST_PG_URL set the same pairs also run against that PostgreSQL server.

#include "BenchSupport.h"

#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/PasteStore.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/PriceListStore.h"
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

// The copied level with every level below it.
int levels()
{
    return bench::smoke() ? 20 : 2000;
}

int itemsPerLevel()
{
    return 50;
}

bool fill(QSqlDatabase db)
{
    bench::NestedList source;
    source.listId = sourceList;
    source.open = false;
    source.levels = source.levelsPerTop = levels();
    source.itemsPerLevel = itemsPerLevel();
    if (!bench::fillNestedList(db, source))
        return false;
    Transaction transaction(db);
    return sql::execute(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (?, 'Meta')"),
                        {targetList})
        && sql::execute(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                           "\"strDescrizione\") VALUES (?, 0, ?, 'Arrivi')"),
                        {targetLevel, targetList})
        && transaction.commit().ok();
}

QSqlDatabase prepare(const QString &engine)
{
    return bench::prepare(engine, QStringLiteral("brz_bench_treeedits"), fill, bench::Analyze::EveryEngine);
}

// The level the user picks: the top of the source list. An undo gives it a new identifier.
std::optional<qint64> pickedLevel(QSqlDatabase db)
{
    QSqlQuery top(db);
    top.prepare(QStringLiteral("SELECT MIN(\"IDLivello\") FROM \"tblLivelli\" WHERE \"IDListino\" = ? AND "
                               "\"IDLivelloSuperiore\" = 0"));
    top.addBindValue(sourceList);
    if (!top.exec() || !top.next() || top.value(0).isNull())
        return std::nullopt;
    return top.value(0).toLongLong();
}

int count(QSqlDatabase db, const char *table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The source list holds all its items: nothing was lost on the way to the undo store and back.
bool sourceComplete(QSqlDatabase db)
{
    QSqlQuery count(db);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" v JOIN \"tblLivelli\" l ON l.\"IDLivello\" = "
                                 "v.\"IDLivello\" WHERE l.\"IDListino\" = ?"));
    count.addBindValue(sourceList);
    return count.exec() && count.next() && count.value(0).toInt() == levels() * itemsPerLevel();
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

// The paste the tree pane runs: the model finds the copied level's sub-tree in the tree's
// order and writes the duplicates under the target level.
void BM_Paste(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    // The pane shows only open lists.
    if (!pricelists::setOpen(db, sourceList, true) || !pricelists::setOpen(db, targetList, true)) {
        state.SkipWithError("lists not opened");
        return;
    }
    PriceListModel model(db, treeImageKeysFor(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::optional<qint64> level = pickedLevel(db);
        const int before = count(db, "tblVociListini");
        state.ResumeTiming();
        if (!level) {
            state.SkipWithError("no level to copy");
            return;
        }
        model.copy(model.reveal(makeNodeKey(NodeKind::Level, *level)));
        const Result<bool> pasted = model.paste(model.reveal(makeNodeKey(NodeKind::Level, targetLevel)));
        state.PauseTiming();
        if (!pasted || !pasted.value() || count(db, "tblVociListini") - before != levels() * itemsPerLevel()
            || !clearTarget(db)) {
            state.SkipWithError(pasted ? "paste incomplete" : qPrintable(pasted.error()));
            return;
        }
        state.ResumeTiming();
    }
    state.counters["records"] = double(levels() * (itemsPerLevel() + 1));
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

// The deletion and its undo as the tree pane runs them, through the model.
void BM_DeleteUndo(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    // The pane shows only open lists.
    if (!pricelists::setOpen(db, sourceList, true) || !pricelists::setOpen(db, targetList, true)) {
        state.SkipWithError("lists not opened");
        return;
    }
    PriceListModel model(db, treeImageKeysFor(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::optional<qint64> level = pickedLevel(db);
        state.ResumeTiming();
        if (!level) {
            state.SkipWithError("no level to delete");
            return;
        }
        const Status deleted = model.remove(model.reveal(makeNodeKey(NodeKind::Level, *level)));
        if (!deleted || !model.undoAvailable()) {
            state.SkipWithError(deleted ? "nothing deleted" : qPrintable(deleted.error()));
            return;
        }
        if (const Status restored = model.undo(); !restored) {
            state.SkipWithError(qPrintable(restored.error()));
            return;
        }
    }
    if (!sourceComplete(db))
        state.SkipWithError("items lost on the way");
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
    const std::string scale = std::to_string(levels() * itemsPerLevel()) + " items in " + std::to_string(levels()) + " levels";
    return bench::runRatios(argc, argv,
                            {{"Paste", BM_Paste, "BulkPaste", BM_BulkPaste, "Paste / bulk", 3},
                             {"DeleteUndo", BM_DeleteUndo, "BulkDeleteUndo", BM_BulkDeleteUndo, "DeleteUndo / bulk", 3}},
                            scale);
}
