// How soon the print preview of a 40,000-item price list shows its first page: the report is
// built, laid out and its first page drawn on the screen. Run by hand
// (build/bench/bench_reportpreview); the time is printed at the end (goal: at most 1 s).

#include "BenchSupport.h"

#include "pricelist/ListReport.h"
#include "ui/ReportEngine.h"
#include "ui/ReportPreviewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace brenzola;

namespace {

constexpr qint64 listId = 1;

int itemCount()
{
    return bench::smoke() ? 400 : 40000;
}

QSqlDatabase prepare(const QString &engine)
{
    const auto fill = [](QSqlDatabase db) { return bench::fillPrintedList(db, listId, itemCount()); };
    return bench::prepare(engine, QStringLiteral("brz_bench_reportscale_%1").arg(itemCount()), fill,
                          bench::Analyze::ServerOnly, QString::number(itemCount()));
}

double slowest = 0;

void BM_PreviewFirstPage(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Result<report::ReportPointer> built = report::buildReport(
            db, QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = %1").arg(listId),
            QStringLiteral("Listino"));
        if (!built) {
            state.SkipWithError(qPrintable(built.error()));
            return;
        }
        QPrinter printer;
        printer.setPageLayout(built.value()->pageLayout());
        ReportPreviewWindow preview(printer, *built.value());
        preview.show();
        preview.grab();
        slowest = std::max(slowest, timer.elapsed() / 1000.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    listreport::install();
    benchmark::Initialize(&argc, argv);
    for (const QString &engine : bench::engineNames())
        benchmark::RegisterBenchmark(("PreviewFirstPage/" + engine.toStdString()).c_str(), BM_PreviewFirstPage, engine)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("preview of %d items: first page after %.2f s (goal: at most 1 s)\n", itemCount(), slowest);
    benchmark::Shutdown();
    return 0;
}
