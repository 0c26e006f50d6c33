// Loading a large price list into the tree pane against bare SELECTs of the same rows, on a
// list of 100,000 items in 2,000 levels five deep, each level named so that it sorts before
// its upper level: the shape that needs one pass per depth. The pane's path is measured
// whole: the two queries, the tree built in memory and the pane's tree widget filled (and the
// pending layout run). Two reads serve as the yardstick: the loader's own two queries with
// their rows read and nothing built, and plain scans of the two tables. Also printed: the
// memory the tree holds, in memory and shown.
//
// Items are entered level by level, as people do; BRENZOLA_BENCH_SCATTERED=1 spreads every
// level's items over the whole table instead (each next item in another level), the worst
// case for reading one list's items through the level index.
// Run it by hand to measure (build/bench/bench_loadlist); the ratios are printed at the end.
// With BRENZOLA_TEST_PG_URL set the same set also runs against that PostgreSQL server.

#include "BenchSupport.h"

#include "pricelist/ListLoader.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/frmStrutturaListini.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace brenzola;

namespace {

constexpr qint64 listId = 1;
constexpr int depth = 5;

int levelCount()
{
    return bench::smoke() ? 50 : 2000;
}

int itemCount()
{
    return bench::smoke() ? 500 : 100000;
}

bool scattered()
{
    return qEnvironmentVariableIsSet("BRENZOLA_BENCH_SCATTERED");
}

bool run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// Levels come in five bands of equal size, one per depth; a level of band k hangs from a
// level of band k - 1, spread over them. Band k's names begin with a letter before band
// k - 1's, so every level sorts before its upper level. Every level holds as many items,
// with names in mixed case and with accents.
bool fill(QSqlDatabase db)
{
    const int band = levelCount() / depth;
    const QString levels =
        QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
            "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", \"strDescrizione\") "
            "SELECT x, CASE WHEN (x - 1) / %2 = 0 THEN 0 ELSE ((x - 1) / %2 - 1) * %2 + 1 + (x * 7919) % %2 END, %3, "
            "CASE (x - 1) / %2 WHEN 0 THEN 'E livello ' WHEN 1 THEN 'd livello ' WHEN 2 THEN 'C livello ' "
            "WHEN 3 THEN 'b livello ' ELSE 'A livello ' END || x FROM n")
            .arg(levelCount())
            .arg(band)
            .arg(listId);
    const QString items =
        QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
            "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\") "
            "SELECT x, %2, "
            "CASE x %% 6 WHEN 0 THEN 'vite ' WHEN 1 THEN 'Bullone ' WHEN 2 THEN 'dado ' WHEN 3 THEN 'Rondella ' "
            "WHEN 4 THEN 'càvo ' ELSE 'CHIAVE ' END || ((x * 7919) %% 100003) FROM n")
            .arg(itemCount())
            .arg(scattered() ? QStringLiteral("(x - 1) %% %1 + 1").arg(levelCount())
                             : QStringLiteral("(x - 1) / %1 + 1").arg(itemCount() / levelCount()))
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QString list = QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") "
                                        "VALUES (%1, 'Listino grande', %2)")
                             .arg(listId)
                             .arg(db.driverName() == QLatin1String("QPSQL") ? QStringLiteral("true") : QStringLiteral("1"));
    if (!run(db, list) || !run(db, levels) || !run(db, items))
        return false;
    // The shape is what the measurement is about: every level holds its share of the items.
    QSqlQuery check(db);
    return check.exec(QStringLiteral("SELECT COUNT(DISTINCT \"IDLivello\") FROM \"tblVociListini\"")) && check.next()
           && check.value(0).toInt() == levelCount();
}

QSqlDatabase prepare(const QString &engine)
{
    return bench::prepare(engine, QStringLiteral("brz_loadlist"), fill, bench::Analyze::EveryEngine);
}

// The list shown in a pane and opened by the user, as the program shows it.
void showList(frmStrutturaListini &pane)
{
    const QModelIndex list = pane.model()->addList(listId, QStringLiteral("Listino grande"));
    pane.tvwLivelli()->expand(list);
    QApplication::processEvents();
}

void BM_LoadIntoPane(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    frmStrutturaListini pane;
    pane.setDatabase(db);
    pane.resize(300, 600);
    pane.show();
    QApplication::processEvents();
    for (auto _ : state) {
        showList(pane);
        state.PauseTiming();
        if (pane.model()->rowCount(pane.model()->index(0, 0)) != levelCount() / depth) {
            state.SkipWithError("wrong tree");
            return;
        }
        pane.removeNode(makeNodeKey(NodeKind::List, listId));
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The headless part alone: the two queries and the tree in memory.
void BM_LoadTree(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        const Result<PriceListTree> tree = listloader::loadListTree(db, listId, QStringLiteral("Listino grande"));
        if (!tree || tree->size() != 1 + levelCount() + itemCount()) {
            state.SkipWithError("wrong tree");
            return;
        }
    }
}

qint64 readAll(QSqlQuery &query)
{
    qint64 sum = 0;
    while (query.next())
        sum += query.value(0).toLongLong() + query.value(1).toLongLong() + query.value(2).toString().size();
    return sum;
}

// The loader's two queries, every row read and nothing else done with it.
void BM_SelectListRows(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        QSqlQuery levels(db);
        levels.setForwardOnly(true);
        levels.prepare(QStringLiteral("SELECT \"IDLivello\", \"IDLivelloSuperiore\", \"strDescrizione\" "
                                      "FROM \"tblLivelli\" WHERE \"IDListino\" = ?"));
        levels.addBindValue(listId);
        QSqlQuery items(db);
        items.setForwardOnly(true);
        items.prepare(QStringLiteral("SELECT v.\"IDVoceListino\", v.\"IDLivello\", v.\"strDescrizione\" "
                                     "FROM \"tblVociListini\" v JOIN \"tblLivelli\" l ON l.\"IDLivello\" = v.\"IDLivello\" "
                                     "WHERE l.\"IDListino\" = ?"));
        items.addBindValue(listId);
        // Each query is read to its end before the next runs, as the loader does: a PostgreSQL
        // connection streams one result at a time and would drop the unread rows.
        if (!levels.exec()) {
            state.SkipWithError("select failed");
            return;
        }
        qint64 sum = readAll(levels);
        if (!items.exec()) {
            state.SkipWithError("select failed");
            return;
        }
        sum += readAll(items);
        benchmark::DoNotOptimize(sum);
    }
}

// The cheapest read of the same rows: both tables scanned whole (they hold this one list).
void BM_ScanTables(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        QSqlQuery levels(db);
        levels.setForwardOnly(true);
        QSqlQuery items(db);
        items.setForwardOnly(true);
        if (!levels.exec(QStringLiteral("SELECT \"IDLivello\", \"IDLivelloSuperiore\", \"strDescrizione\" FROM \"tblLivelli\""))) {
            state.SkipWithError("select failed");
            return;
        }
        qint64 sum = readAll(levels);
        if (!items.exec(QStringLiteral("SELECT \"IDVoceListino\", \"IDLivello\", \"strDescrizione\" FROM \"tblVociListini\""))) {
            state.SkipWithError("select failed");
            return;
        }
        sum += readAll(items);
        benchmark::DoNotOptimize(sum);
    }
}

void reportMemory(const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        std::printf("%s: database not available\n", qPrintable(engine));
        return;
    }
    const int nodes = levelCount() + itemCount();
    {
        const long before = bench::settledResidentKiB();
        const Result<PriceListTree> tree = listloader::loadListTree(db, listId, QStringLiteral("Listino grande"));
        const long after = bench::settledResidentKiB();
        std::printf("%s: tree of %d nodes in memory: %.1f MiB\n", qPrintable(engine), nodes, (after - before) / 1024.0);
    }
    frmStrutturaListini pane;
    pane.setDatabase(db);
    pane.resize(300, 600);
    pane.show();
    QApplication::processEvents();
    const long before = bench::settledResidentKiB();
    showList(pane);
    const long after = bench::settledResidentKiB();
    std::printf("%s: tree of %d nodes shown in the pane: %.1f MiB (goal: at most 150)\n", qPrintable(engine), nodes,
                (after - before) / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    // The pane needs a GUI application, but no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList available = bench::engineNames();
    for (const QString &engine : available) {
        const std::string suffix = engine.toStdString();
        benchmark::RegisterBenchmark(("LoadIntoPane/" + suffix).c_str(), BM_LoadIntoPane, engine)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadTree/" + suffix).c_str(), BM_LoadTree, engine)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SelectListRows/" + suffix).c_str(), BM_SelectListRows, engine)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ScanTables/" + suffix).c_str(), BM_ScanTables, engine)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // With repetitions, the ratios come from the medians.
    bench::RatioReporter reporter(bench::RatioReporter::Pick::PreferMedian);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    for (const QString &engine : available) {
        const std::string suffix = engine.toStdString();
        const auto time = [&](const char *name) {
            return reporter.time(name + ("/" + suffix)).value_or(0.0);
        };
        const double pane = time("LoadIntoPane"), tree = time("LoadTree");
        const double select = time("SelectListRows"), scan = time("ScanTables");
        if (pane <= 0 || tree <= 0 || select <= 0 || scan <= 0) {
            std::printf("%s: no result\n", suffix.c_str());
            status = 1;
            continue;
        }
        std::printf("%s, %d items in %d levels, items %s:\n"
                    "  load into the pane / the same two SELECTs, rows read = %.2f (goal: at most 3)\n"
                    "  load into the pane / plain scans of both tables    = %.2f\n"
                    "  tree in memory only / the same two SELECTs         = %.2f\n",
                    suffix.c_str(), itemCount(), levelCount(), scattered() ? "scattered" : "level by level",
                    pane / select, pane / scan, tree / select);
    }
    for (const QString &engine : available)
        reportMemory(engine);
    bench::cleanup();
    benchmark::Shutdown();
    return status;
}
