// Handing a list's markup and discount down to all its items against the cheapest thing the
// database could do to the same rows: one plain UPDATE of the same eight item columns.
// The list holds 100,000 items in 2,000 levels five deep, each level named so that it sorts
// before its parent. Run it by hand to measure (build/bench/bench_repricing); the ratio is
// printed at the end. With BRENZOLA_TEST_PG_URL set the same pair also runs against that
// PostgreSQL server.
//
// Every hand-down also writes the price history of the items it changes. What that costs is
// measured on the hand-down's own pass over the items, run as it runs it, with its history and
// without: the levels' part of the hand-down is the same in both, so the whole hand-down with
// history takes at most this ratio times its time without. The history a run writes is
// emptied, untimed, before the next, so that every run starts as a shop's first hand-down of
// the day would.

#include "BenchSupport.h"

#include "core/Transaction.h"
#include "pricing/PriceHistory.h"
#include "pricing/Repricing.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

using namespace brenzola;

namespace {

constexpr int depth = 5;
constexpr qint64 listId = 1;

// BRENZOLA_BENCH_LEVELS sets another size: 20000 levels give a wholesaler's million items.
int levelCount()
{
    if (bench::smoke())
        return 20;
    const int asked = qEnvironmentVariableIntValue("BRENZOLA_BENCH_LEVELS");
    return asked > 0 ? asked : 2000;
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
    return bench::fillChainedList(db, {listId, levelCount(), itemsPerLevel(), depth, false});
}

QSqlDatabase prepare(const QString &engine)
{
    // A million items take a while to write: the filled SQLite file is kept between runs.
    return bench::prepare(engine, QStringLiteral("brz_bench_repricing_%1").arg(levelCount()), fill,
                          bench::Analyze::ServerOnly, QString::number(itemCount()));
}

// Every item of the list reached and written: checked once per engine after the first run,
// so that a fast but incomplete hand-down cannot pass for a good one.
bool everyItemRepriced(QSqlDatabase db, const QString &markup)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"curRicaricoPercentuale\" = ? "
                                 "AND \"curPrezzoValutaBase\" > \"curCosto\""));
    query.addBindValue(readMoney(markup).units());
    return query.exec() && query.next() && query.value(0).toInt() == itemCount();
}

// Untimed: the rows the last run added to the history go again.
bool emptyHistory(benchmark::State &state, QSqlDatabase db)
{
    state.PauseTiming();
    const bool done = run(db, QStringLiteral("DELETE FROM \"tblStoricoPrezzi\""));
    state.ResumeTiming();
    return done;
}

void BM_UpdateSubLevels(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    // A different markup each time, so every run really changes every row.
    int markup = 30;
    for (auto _ : state) {
        if (!emptyHistory(state, db)) {
            state.SkipWithError("the history could not be emptied");
            return;
        }
        const Status status = UpdateSubLevels(db, {RepricingStart::Kind::List, listId}, QString::number(markup),
                                              QStringLiteral("10"), RoundingRule(), Money::fromInteger(1));
        if (!status) {
            state.SkipWithError(qPrintable(status.error()));
            return;
        }
        markup = markup == 30 ? 31 : 30;
    }
    if (!everyItemRepriced(db, QString::number(markup == 30 ? 31 : 30)))
        state.SkipWithError("not every item was repriced");
    state.counters["items"] = itemCount();
}

bool bulkUpdate(QSqlDatabase db, int markup)
{
    return run(db,
               QStringLiteral(
                   "UPDATE \"tblVociListini\" SET \"curCosto\" = \"curCosto\", \"curAliquotaIVA\" = \"curAliquotaIVA\", "
                   "\"curRicaricoImporto\" = \"curCosto\" * ? / 100, \"curRicaricoPercentuale\" = ? * 10000, "
                   "\"curScontoImporto\" = \"curCosto\" / 10, \"curScontoPercentuale\" = 100000, "
                   "\"curPrezzoValutaBase\" = \"curCosto\" * ? / 100, \"curPrezzoValuta2\" = \"curCosto\" * 2 "
                   "WHERE \"IDLivello\" IN (SELECT \"IDLivello\" FROM \"tblLivelli\" WHERE \"IDListino\" = ?)"),
               {markup, markup, 200 + markup, listId});
}

// The hand-down's pass over the items: the same selection, columns and arithmetic, and the
// same history, as UpdateSubLevels gives them.
void itemPass(benchmark::State &state, const QString &engine, bool withHistory)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    const ItemSelection items = history::itemsOfList(listId);
    static constexpr std::string_view reads[] = {"curCosto", "curAliquotaIVA"};
    const RepricedColumns written = RepricedColumn::RicaricoPercentuale | RepricedColumn::ScontoPercentuale | repricedAmounts;
    const auto money = [](const std::optional<qint64> &units) {
        return units ? std::optional(Money::fromUnits(*units)) : std::nullopt;
    };
    int markup = 30;
    for (auto _ : state) {
        if (!emptyHistory(state, db)) {
            state.SkipWithError("the history could not be emptied");
            return;
        }
        const Repricer reprice = [&](std::span<const std::optional<qint64>> stored) -> RepricedValues {
            const std::optional<RepricedItem> item =
                repriceWithNumbers(money(stored[0]), money(stored[1]), markup, 10, Money::fromInteger(1), RoundingRule());
            return item ? RepricedValues{written, *item} : RepricedValues{};
        };
        Transaction transaction(db);
        std::optional<history::Recorder> recorder;
        if (withHistory) {
            Result<history::Recorder> started = history::Recorder::start(db, items);
            if (!started) {
                state.SkipWithError(qPrintable(started.error()));
                return;
            }
            recorder.emplace(std::move(started.value()));
        }
        Status done = repriceSelectedItems(db, written, items, reads, reprice, {}, recorder ? recorder->changes() : nullptr);
        if (done && recorder)
            done = recorder->record(history::origin::list);
        if (!done || !transaction.commit()) {
            state.SkipWithError("repricing failed");
            return;
        }
        markup = markup == 30 ? 31 : 30;
    }
    state.counters["items"] = itemCount();
}

void BM_ItemPassWithHistory(benchmark::State &state, const QString &engine)
{
    itemPass(state, engine, true);
}

void BM_ItemPass(benchmark::State &state, const QString &engine)
{
    itemPass(state, engine, false);
}

// The same rows and columns in one statement, with arithmetic the engine does by itself.
void BM_BulkUpdate(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    int markup = 30;
    for (auto _ : state) {
        Transaction transaction(db);
        const bool done = bulkUpdate(db, markup);
        if (!done || !transaction.commit()) {
            state.SkipWithError("update failed");
            return;
        }
        markup = markup == 30 ? 31 : 30;
    }
    state.counters["items"] = itemCount();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A wholesaler's million items are held to a tighter ratio than a shop's hundred thousand.
    const double goal = itemCount() >= 1000000 ? 2 : 3;
    const std::string scale = std::to_string(itemCount()) + " items in " + std::to_string(levelCount()) + " levels";
    return bench::runRatios(argc, argv,
                            {{"UpdateSubLevels", BM_UpdateSubLevels, "BulkUpdate", BM_BulkUpdate,
                              "UpdateSubLevels / bulk UPDATE", goal},
                             {"ItemPassWithHistory", BM_ItemPassWithHistory, "ItemPass", BM_ItemPass,
                              "hand-down's item pass with history / without", 1.5}},
                            scale);
}
