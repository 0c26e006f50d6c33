// Printing a price list to PDF at two sizes, 4,000 and 40,000 items, the way --report does it:
// the time of the large list against ten times that of the small one (the time per item, goal
// at most 1.3), and how much more memory the large one holds while it is written (printed at
// the end, goal at most 100 MiB). Run by hand (build/bench/bench_reportscale).

#include "BenchSupport.h"

#include "pricelist/ListReport.h"
#include "ui/ReportEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace brenzola;

namespace {

constexpr qint64 listId = 1;

int smallList()
{
    return bench::smoke() ? 40 : 4000;
}

int largeList()
{
    return bench::smoke() ? 400 : 40000;
}

QSqlDatabase prepare(const QString &engine, int items)
{
    const auto fill = [items](QSqlDatabase db) { return bench::fillPrintedList(db, listId, items); };
    return bench::prepare(engine, QStringLiteral("brz_bench_reportscale_%1").arg(items), fill,
                          bench::Analyze::ServerOnly, QString::number(items));
}

// The memory the process has in use now, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The most memory a list's printing held above what the process held before it, per size.
std::map<int, qint64> &heldBytes()
{
    static std::map<int, qint64> held;
    return held;
}

// Prints the list `times` times, noting the most memory any of the printings held.
bool printList(benchmark::State &state, QSqlDatabase db, int items, int times)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listino.pdf"));
    for (int i = 0; i < times; ++i) {
        const qint64 before = residentBytes();
        qint64 peak = before;
        Result<report::ReportPointer> built = report::buildReport(
            db, QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = %1").arg(listId),
            QStringLiteral("Listino"));
        if (!built) {
            state.SkipWithError(qPrintable(built.error()));
            return false;
        }
        peak = std::max(peak, residentBytes());
        const Status written = built.value()->writePdf(pdf, std::nullopt, [&peak](int page, int) {
            if (page % 10 == 0)
                peak = std::max(peak, residentBytes());
            return true;
        });
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            return false;
        }
        peak = std::max(peak, residentBytes());
        heldBytes()[items] = std::max(heldBytes()[items], peak - before);
    }
    return true;
}

void BM_LargeList(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine, largeList());
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        if (!printList(state, db, largeList(), 1))
            return;
    }
    state.counters["items"] = largeList();
}

// The small list ten times: as many items as the large one.
void BM_SmallListTenTimes(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine, smallList());
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        if (!printList(state, db, smallList(), largeList() / smallList()))
            return;
    }
    state.counters["items"] = largeList();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    listreport::install();
    const std::string scale = std::to_string(largeList()) + " items against " + std::to_string(smallList());
    const int status = bench::runRatios(
        argc, argv,
        {{"LargeList", BM_LargeList, "SmallListTenTimes", BM_SmallListTenTimes, "time per item, large / small", 1.3}},
        scale);
    const auto &held = heldBytes();
    if (held.count(smallList()) && held.count(largeList())) {
        const double more = double(held.at(largeList()) - held.at(smallList())) / (1024.0 * 1024.0);
        std::printf("memory: %d items held %.1f MiB more than %d (goal: at most 100)\n", largeList(), more,
                    smallList());
    }
    return status;
}
