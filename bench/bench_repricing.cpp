// Handing a list's markup and discount down to all its items against the cheapest thing the
// database could do to the same rows: one plain UPDATE of the same eight item columns.
// The list holds 100,000 items in 2,000 levels five deep, each level named so that it sorts
// before its parent. Run it by hand to measure (build/bench/bench_repricing); the ratio is
// printed at the end. With BRENZOLA_TEST_PG_URL set the same pair also runs against that
// PostgreSQL server.
//
// Every hand-down also writes the price history of the items it changes. What that costs is
// measured on the hand-down's own pass over the items, run as it runs it, with its history and
// without, in pairs: the levels' part of the hand-down is the same in both, so the whole
// hand-down with history takes at most this ratio times its time without. Beside each pair a
// whole hand-down runs, and its own ratio is its time over its time less what the history
// added to the pair's pass. The history a run writes is emptied, untimed, before the next,
// so that every run starts with none. The connection is set up as the windows' hand-down
// sets up its own.

#include "BenchSupport.h"

#include "core/BackgroundWrite.h"
#include "core/Transaction.h"
#include "pricing/PriceHistory.h"
#include "pricing/Repricing.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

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
    QSqlDatabase db = bench::prepare(engine, QStringLiteral("brz_bench_repricing_%1").arg(levelCount()), fill,
                                     bench::Analyze::ServerOnly, QString::number(itemCount()));
    // As the windows' hand-down writes, on a connection of its own.
    if (db.isOpen() && !BackgroundWrite::prepareConnection(db))
        return QSqlDatabase();
    return db;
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
// same history, as UpdateSubLevels gives them. The time of one pass, or nothing when it failed.
class ItemPass {
public:
    explicit ItemPass(QSqlDatabase db)
        : m_db(std::move(db))
    {
    }

    std::optional<double> run(bool withHistory)
    {
        // Untimed: the rows the last pass added to the history go again.
        if (!bench::run(m_db, QStringLiteral("DELETE FROM \"tblStoricoPrezzi\"")))
            return std::nullopt;
        const ItemSelection items = history::itemsOfList(listId);
        static constexpr std::string_view reads[] = {"curCosto", "curAliquotaIVA"};
        const RepricedColumns written =
            RepricedColumn::RicaricoPercentuale | RepricedColumn::ScontoPercentuale | repricedAmounts;
        const auto money = [](const std::optional<qint64> &units) {
            return units ? std::optional(Money::fromUnits(*units)) : std::nullopt;
        };
        const int markup = m_markup;
        const Repricer reprice = [&](std::span<const std::optional<qint64>> stored) -> RepricedValues {
            const std::optional<RepricedItem> item =
                repriceWithNumbers(money(stored[0]), money(stored[1]), markup, 10, Money::fromInteger(1), RoundingRule());
            return item ? RepricedValues{written, *item} : RepricedValues{};
        };
        // A different markup each time, so every pass really changes every row.
        m_markup = m_markup == 30 ? 31 : 30;

        const auto started = std::chrono::steady_clock::now();
        Transaction transaction(m_db);
        std::optional<history::Recorder> recorder;
        if (withHistory) {
            Result<history::Recorder> begun = history::Recorder::start(m_db, items);
            if (!begun)
                return std::nullopt;
            recorder.emplace(std::move(begun.value()));
        }
        Status done = repriceSelectedItems(m_db, written, items, reads, reprice, {}, recorder ? recorder->changes() : nullptr);
        if (done && recorder)
            done = recorder->record(history::origin::list);
        if (!done || !transaction.commit())
            return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

private:
    QSqlDatabase m_db;
    int m_markup = 30;
};

// One hand-down of the whole list from a history emptied untimed; its time, or nothing.
std::optional<double> handDown(QSqlDatabase db, int markup)
{
    if (!run(db, QStringLiteral("DELETE FROM \"tblStoricoPrezzi\"")))
        return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    const Status status = UpdateSubLevels(db, {RepricingStart::Kind::List, listId}, QString::number(markup),
                                          QStringLiteral("10"), RoundingRule(), Money::fromInteger(1));
    if (!status)
        return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The pass with its history against the same pass without, in pairs, each pair in the other
// order than the one before: a machine whose speed drifts during the run then weighs on both
// halves of a pair alike, where two runs one after the other would each catch a different
// moment. The ratio is the median of the pairs' ratios; the time shown is the pass with
// history.
void BM_HistoryCost(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    ItemPass pass(db);
    // Untimed: the file's pages, or the server's cache, warmed by one pass of each kind.
    if (!pass.run(true) || !pass.run(false)) {
        state.SkipWithError("repricing failed");
        return;
    }
    std::vector<double> ratios;
    std::vector<double> wholeRatios;
    int handedDown = 32;
    for (auto _ : state) {
        const bool historyFirst = ratios.size() % 2 == 0;
        const std::optional<double> first = pass.run(historyFirst);
        const std::optional<double> second = pass.run(!historyFirst);
        // The whole hand-down, with its history, beside them: without its history it would
        // take its time less what the history added to the pass.
        const std::optional<double> whole = handDown(db, handedDown);
        handedDown = handedDown == 32 ? 33 : 32;
        if (!first || !second || !whole) {
            state.SkipWithError("repricing failed");
            return;
        }
        const double with = historyFirst ? *first : *second;
        const double without = historyFirst ? *second : *first;
        state.SetIterationTime(with);
        ratios.push_back(with / without);
        wholeRatios.push_back(*whole / (*whole - (with - without)));
    }
    const auto medianOf = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t half = values.size() / 2;
        return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
    };
    const double median = medianOf(ratios);
    const double wholeMedian = medianOf(wholeRatios);
    std::sort(ratios.begin(), ratios.end());
    state.counters["items"] = itemCount();
    state.counters["pass"] = median;
    state.counters["hand-down"] = wholeMedian;
    std::printf("%s, %d items: hand-down's item pass with history / without = %.2f "
                "(median of %zu pairs, from %.2f to %.2f); the whole hand-down's = %.2f (goal: at most 1.5)\n",
                engine.toUtf8().constData(), itemCount(), median, ratios.size(), ratios.front(), ratios.back(),
                wholeMedian);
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
    for (const QString &engine : bench::engineNames()) {
        benchmark::RegisterBenchmark(("HistoryCost/" + engine).toUtf8().constData(), BM_HistoryCost, engine)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(bench::smoke() ? 2 : 15);
    }
    const std::string scale = std::to_string(itemCount()) + " items in " + std::to_string(levelCount()) + " levels";
    return bench::runRatios(argc, argv,
                            {{"UpdateSubLevels", BM_UpdateSubLevels, "BulkUpdate", BM_BulkUpdate,
                              "UpdateSubLevels / bulk UPDATE", goal}},
                            scale);
}
