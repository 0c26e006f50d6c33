// What the open price lists cost a view that reads them lazily through the price-list model,
// on one open list of 1,000,000 items in 20,000 levels (200 top levels, each heading 100
// levels three deep, 50 items in every level) against the same shape with 1,000 items:
//  - start-up: the open lists read, the list node expanded and its rows read as a view
//    paints them; the ratio of the two sizes, and the resident memory the large list adds;
//  - expanding one level of 50 items three levels down (goal: at most 20 ms).
// Run it by hand to measure (build/bench/bench_pricelistmodel); the figures are printed at
// the end. With BRENZOLA_TEST_PG_URL set the same set also runs against that PostgreSQL
// server. The SQLite files are kept under the temporary folder between runs.

#include "BenchSupport.h"

#include "core/Settings.h"
#include "pricelist/PriceListModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace brenzola;

namespace {

constexpr double expandGoalMs = 20;

bench::NestedList shape(bool large)
{
    return bench::openListShape(large);
}

QSqlDatabase prepare(const QString &engine, bool large)
{
    return bench::prepareOpenList(engine, large);
}

// The open lists read and the list node expanded, with what a view asks of each row it shows.
// False when the model does not show the one list with its top levels.
bool showOpenLists(PriceListModel &model, const bench::NestedList &list)
{
    model.fetchMore({});
    if (model.rowCount() != 1)
        return false;
    const QModelIndex listNode = model.index(0, 0);
    model.fetchMore(listNode);
    const int rows = model.rowCount(listNode);
    qint64 read = 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex node = model.index(row, 0, listNode);
        read += model.data(node).toString().size() + model.data(node, PriceListModel::PictureKeyRole).toString().size()
                + int(model.hasChildren(node));
    }
    benchmark::DoNotOptimize(read);
    return rows == list.topLevels();
}

void BM_ShowOpenLists(benchmark::State &state, const QString &engine, bool large)
{
    QSqlDatabase db = prepare(engine, large);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    const bench::NestedList list = shape(large);
    const TreeImageKeys pictures = treeImageKeysFor(0);
    for (auto _ : state) {
        PriceListModel model(db, pictures);
        if (!showOpenLists(model, list)) {
            state.SkipWithError(model.lastError().isEmpty() ? "wrong tree" : qPrintable(model.lastError()));
            return;
        }
    }
    state.counters["items"] = list.items();
}

// Expands, one after the other, the levels that lead from the list to `levelId`.
QModelIndex expandTo(PriceListModel &model, const std::vector<qint64> &path)
{
    QModelIndex node = model.index(0, 0);
    for (const qint64 levelId : path) {
        model.fetchMore(node);
        node = model.index(NodeKind::Level, levelId);
        if (!node.isValid())
            break;
    }
    return node;
}

// A level without sub-levels three deep (the head of a tree, its first sub-level, that one's
// first), in another tree each time so that the runs do not read the same rows.
void BM_ExpandDeepLevel(benchmark::State &state, const QString &engine, bool large)
{
    QSqlDatabase db = prepare(engine, large);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    const bench::NestedList list = shape(large);
    const TreeImageKeys pictures = treeImageKeysFor(0);
    int top = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<PriceListModel>(db, pictures);
        model->fetchMore({});
        const int fanOut = list.fanOut;
        const QModelIndex level =
            expandTo(*model, {list.levelId(top), list.levelId(top, 1), list.levelId(top, fanOut + 1)});
        top = (top + 1) % list.topLevels();
        if (!level.isValid()) {
            state.SkipWithError("deep level not found");
            return;
        }
        state.ResumeTiming();

        model->fetchMore(level);
        qint64 read = 0;
        for (int row = 0; row < model->rowCount(level); ++row)
            read += model->data(model->index(row, 0, level)).toString().size();
        benchmark::DoNotOptimize(read);

        state.PauseTiming();
        if (model->rowCount(level) != list.itemsPerLevel) {
            state.SkipWithError("wrong level");
            return;
        }
        model.reset();
        state.ResumeTiming();
    }
}

// The memory a model holds once it shows the open lists: what the large list adds to it.
// Both databases are there before anything is counted.
void reportMemory(const QString &engine)
{
    if (!prepare(engine, false).isOpen() || !prepare(engine, true).isOpen()) {
        std::printf("%s: memory not measured: database not available\n", qPrintable(engine));
        return;
    }
    long held[2] = {-1, -1};
    for (const bool large : {false, true}) {
        const long before = bench::settledResidentKiB();
        PriceListModel model(prepare(engine, large), treeImageKeysFor(0));
        if (!showOpenLists(model, shape(large))) {
            std::printf("%s: memory not measured: wrong tree %s\n", qPrintable(engine), qPrintable(model.lastError()));
            return;
        }
        held[large ? 1 : 0] = bench::settledResidentKiB() - before;
    }
    std::printf("%s: resident memory after start-up, %d items - %d items = %+.1f MiB\n", qPrintable(engine),
                shape(true).items(), shape(false).items(), (held[1] - held[0]) / 1024.0);
}

std::string name(const char *what, bool large, const QString &engine)
{
    return std::string(what) + "/" + std::to_string(shape(large).items()) + "/" + engine.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList available = bench::engineNames();
    for (const QString &engine : available) {
        for (const bool large : {false, true}) {
            benchmark::RegisterBenchmark(name("ShowOpenLists", large, engine).c_str(), BM_ShowOpenLists, engine, large)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(name("ExpandDeepLevel", large, engine).c_str(), BM_ExpandDeepLevel, engine, large)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    // With repetitions, the figures come from the medians.
    bench::RatioReporter reporter(bench::RatioReporter::Pick::PreferMedian);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    const int large = shape(true).items();
    const int small = shape(false).items();
    for (const QString &engine : available) {
        const auto time = [&](const char *what, bool big) { return reporter.time(name(what, big, engine)); };
        const auto showLarge = time("ShowOpenLists", true), showSmall = time("ShowOpenLists", false);
        const auto expand = time("ExpandDeepLevel", true);
        if (!showLarge && !showSmall && !expand)
            continue; // left out by --benchmark_filter
        if (!showLarge || !showSmall || !expand) {
            std::printf("%s: no result\n", qPrintable(engine));
            status = 1;
            continue;
        }
        // Times are in milliseconds, the unit every benchmark here is registered with.
        std::printf("%s: show the open lists and expand the list node, %d items / %d items = %.2f\n"
                    "%s: expand one level of 50 items three deep in %d items = %.2f ms (goal: at most %g ms): %s\n",
                    qPrintable(engine), large, small, *showLarge / *showSmall, qPrintable(engine), large, *expand,
                    expandGoalMs, *expand <= expandGoalMs ? "met" : "NOT met");
    }
    for (const QString &engine : available)
        reportMemory(engine);
    bench::cleanup();
    benchmark::Shutdown();
    return status;
}
