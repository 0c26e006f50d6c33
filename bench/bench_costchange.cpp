// A cost change of a whole list against the cheapest thing the database could do to the same
// rows: one plain UPDATE of the same five item columns. The list holds 1,000,000 items in
// 20,000 levels five deep, each level named so that it sorts before its parent. Run it by
// hand to measure (build/bench/bench_costchange); the ratio is printed at the end. With
// BRENZOLA_TEST_PG_URL set the same pair also runs against that PostgreSQL server.

#include "BenchSupport.h"

#include "core/Transaction.h"
#include "supplier/CostChange.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace brenzola;

namespace {

constexpr int depth = 5;
constexpr qint64 listId = 1;

int levelCount()
{
    return bench::smoke() ? 20 : 20000;
}

int itemsPerLevel()
{
    return bench::smoke() ? 15 : 50;
}

int itemCount()
{
    return levelCount() * itemsPerLevel();
}

using bench::run;

bool fill(QSqlDatabase db)
{
    return bench::fillChainedList(db, {listId, levelCount(), itemsPerLevel(), depth, true});
}

QSqlDatabase prepare(const QString &engine)
{
    // A million items take a while to write: the filled SQLite file is kept between runs.
    return bench::prepare(engine, QStringLiteral("brz_bench_costchange"), fill, bench::Analyze::ServerOnly,
                          QString::number(itemCount()));
}

// Every item of the list reached and repriced: checked once per engine after the runs, so
// that a fast but incomplete cost change cannot pass for a good one.
bool everyItemRepriced(QSqlDatabase db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"curPrezzoValutaBase\" > \"curCosto\" "
                                     "AND \"curRicaricoImporto\" > 0"))
        && query.next() && query.value(0).toInt() == itemCount();
}

void BM_ChangeCosts(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    // Up and down in turn, so that every run really changes every row and the costs stay
    // where they were.
    bool up = true;
    for (auto _ : state) {
        const Status status = ChangeCosts(db, {RepricingStart::Kind::List, listId},
                                          Money::fromInteger(up ? 10 : -10))
                                  .status();
        if (!status) {
            state.SkipWithError(qPrintable(status.error()));
            return;
        }
        up = !up;
    }
    if (!everyItemRepriced(db))
        state.SkipWithError("not every item was repriced");
    state.counters["items"] = itemCount();
}

// The same rows and columns in one statement, with arithmetic the engine does by itself.
void BM_BulkUpdate(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    bool up = true;
    for (auto _ : state) {
        Transaction transaction(db);
        const int percent = up ? 110 : 91;
        const bool done = run(
            db,
            QStringLiteral(
                "UPDATE \"tblVociListini\" SET \"curCosto\" = \"curCosto\" * ? / 100, "
                "\"curRicaricoImporto\" = \"curCosto\" * 3 / 10, \"curScontoImporto\" = \"curCosto\" / 10, "
                "\"curPrezzoValutaBase\" = \"curCosto\" * 2, \"curPrezzoValuta2\" = \"curCosto\" * 2 "
                "WHERE \"IDLivello\" IN (SELECT \"IDLivello\" FROM \"tblLivelli\" WHERE \"IDListino\" = ?)"),
            {percent, listId});
        if (!done || !transaction.commit()) {
            state.SkipWithError("update failed");
            return;
        }
        up = !up;
    }
    state.counters["items"] = itemCount();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string scale = std::to_string(itemCount()) + " items in " + std::to_string(levelCount()) + " levels";
    return bench::runRatios(argc, argv, {{"ChangeCosts", BM_ChangeCosts, "BulkUpdate", BM_BulkUpdate,
                                          "ChangeCosts / bulk UPDATE", 2}},
                            scale);
}
