// What every benchmark here shares: the engines it runs against, the smaller sizes of a smoke
// run, and a reporter that keeps the times of one run so that a benchmark can print ratios.

#pragma once

#include "core/ConnectionDescription.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brenzola::bench {

// Set by the CTest smoke runs (BRENZOLA_BENCH_SMOKE): only show that the benchmark still works,
// on data small enough to be quick.
bool smoke();

// "sqlite" always; "postgresql" too when BRENZOLA_TEST_PG_URL names a server.
QStringList engineNames();

// Which engines get fresh statistics (ANALYZE) once the data is in.
enum class Analyze { ServerOnly, EveryEngine };

// The filled database of one engine and prefix, made on first use and kept for the rest of
// the run: SQLite in a temporary file, PostgreSQL as a throw-away database named
// databasePrefix_<pid> on the server of BRENZOLA_TEST_PG_URL (password in
// BRENZOLA_TEST_PG_PASSWORD). A closed database when it cannot be made or fill() fails.
//
// With a cacheKey, a filled SQLite file is also kept under the temporary folder and later
// runs start from a copy of it instead of filling again. The key must name everything fill()
// depends on; the cache also follows the schema, so a changed table, index or trigger fills
// anew.
QSqlDatabase prepare(const QString &engine, const QString &databasePrefix,
                     const std::function<bool(QSqlDatabase)> &fill, Analyze analyze = Analyze::ServerOnly,
                     const QString &cacheKey = {});

// How to reach a database prepare() made, for opening a connection of one's own to it (as
// the program's main connection, say); nothing when it was not prepared.
std::optional<ConnectionDescription> preparedDescription(const QString &engine, const QString &databasePrefix);

// Runs one statement with its values; on failure prints the statement and the error.
bool run(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// One price list of chains of levels: level n hangs from n − 1 unless it starts a chain of
// `depth`, and the deeper a level the earlier its letter, so that a walk in name order would
// meet children before parents. Each level holds itemsPerLevel items with costs of their own
// and VAT 22 %; with itemPercentages each item also has its own markup (30 %) and discount
// (10 %). All in one transaction.
struct ChainedList {
    qint64 listId = 1;
    int levels = 0;
    int itemsPerLevel = 0;
    int depth = 5;
    bool itemPercentages = false;
};
bool fillChainedList(QSqlDatabase db, const ChainedList &shape);

// One price list as people build a large one: top levels, each heading a tree of
// levelsPerTop levels filled breadth first with fanOut sub-levels a level (so 100 levels with
// a fan-out of 10 are three deep), every level holding itemsPerLevel items. Level x of the
// list (from 1) has the identifier firstLevelId + x − 1, and the top levels are levels 1,
// levelsPerTop + 1, …; items are numbered from firstItemId, level by level. All in one
// transaction.
struct NestedList {
    qint64 listId = 1;
    bool open = true;
    int levels = 0;
    int itemsPerLevel = 50;
    int levelsPerTop = 100;
    int fanOut = 10;
    qint64 firstLevelId = 1;
    qint64 firstItemId = 1;

    // The level of the list that heads tree `top` (from 0), and the one that is `index` (from
    // 0, the head itself) inside that tree.
    qint64 levelId(int top, int index = 0) const { return firstLevelId + qint64(top) * levelsPerTop + index; }
    int topLevels() const { return levels / levelsPerTop; }
    int items() const { return levels * itemsPerLevel; }
};
bool fillNestedList(QSqlDatabase db, const NestedList &shape);

// A list of `items` items in levels of 50 (a NestedList) printed with four columns, as a
// shop prints its list: code, description, unit and price.
bool fillPrintedList(QSqlDatabase db, qint64 listId, int items);

// The open list the start-up benchmarks show: 1,000,000 items in 20,000 levels (200 top
// levels, each heading 100 levels three deep, 50 items in every level) when large, else the
// same shape with 1,000 items (one top level heading 20). A smoke run's large list holds
// 10,000 items. Prepared under its own prefix per size, and the SQLite files are cached.
NestedList openListShape(bool large);
QString openListPrefix(bool large);
QSqlDatabase prepareOpenList(const QString &engine, bool large);

// The process's resident memory in KiB (VmRSS), -1 when it cannot be read.
long residentKiB();
// The same once freed memory is handed back, so that what stays counted is what is held.
long settledResidentKiB();

// Closes every prepared database and drops the throw-away ones; call it before exiting.
void cleanup();

// Keeps each benchmark's time per iteration so that the ratios come from this one run. With
// PreferMedian and repetitions, the median of them; otherwise the last repetition's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Pick { LastRun, PreferMedian };

    explicit RatioReporter(Pick pick = Pick::LastRun);

    void ReportRuns(const std::vector<Run> &runs) override;

    // The time per iteration of the benchmark registered as name, if it ran without error.
    std::optional<double> time(const std::string &name) const;

private:
    Pick m_pick;
    std::map<std::string, double> m_times;
    std::set<std::string> m_medians;
};

using Benchmark = void (*)(benchmark::State &, const QString &);

// One goal of the project: ours, doing the work as the program does it, against a reference
// doing the same work the plainest way, timed on the same data.
struct Ratio {
    const char *ours;        // the benchmark's name; "/" and the engine follow it
    Benchmark oursRun;
    const char *reference;
    Benchmark referenceRun;
    const char *label;       // how the ratio reads: "catalogue / plain writes"
    double goal;
};

// Registers every pair on every engine, runs what the command line selects (the medians when
// it asks for repetitions), prints "<engine>, <scale>: <label> = <ratio> (goal: at most
// <goal>)" for every pair that ran, and cleans up. The exit status is 1 when only one half
// of a pair gave a time.
int runRatios(int &argc, char **argv, std::initializer_list<Ratio> ratios, const std::string &scale,
              benchmark::TimeUnit unit = benchmark::kMillisecond);

} // namespace brenzola::bench
