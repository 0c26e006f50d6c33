// Printing a long price list to PDF, the way --report does it, against the plainest PDF of the
// same rows: QPdfWriter on the same paper, the same font and as many lines on a page as the
// report has, with no layout at all. The list holds 100,000 items in levels of 50 (set another
// size with BRENZOLA_BENCH_ITEMS: 4000 and 40000 compare the time per item and, run one after
// the other under /usr/bin/time -v, the memory). Run by hand (build/bench/bench_report); the
// ratio is printed at the end.

#include "BenchSupport.h"

#include "pricelist/ListReport.h"
#include "ui/ReportEngine.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace brenzola;

namespace {

constexpr qint64 listId = 1;

int itemCount()
{
    if (bench::smoke())
        return 300;
    const int asked = qEnvironmentVariableIntValue("BRENZOLA_BENCH_ITEMS");
    return asked > 0 ? asked : 100000;
}

bool fill(QSqlDatabase db)
{
    return bench::fillPrintedList(db, listId, itemCount());
}

QSqlDatabase prepare(const QString &engine)
{
    return bench::prepare(engine, QStringLiteral("brz_bench_report"), fill, bench::Analyze::ServerOnly,
                          QString::number(itemCount()));
}

// The report's pages, for the plain dump to fill as many.
int reportPages = 0;

void BM_ReportPdf(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listino.pdf"));
    for (auto _ : state) {
        Result<report::ReportPointer> built = report::buildReport(
            db, QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = %1").arg(listId),
            QStringLiteral("Listino"));
        if (!built) {
            state.SkipWithError(qPrintable(built.error()));
            return;
        }
        int pages = 0;
        const Status written = built.value()->writePdf(pdf, std::nullopt, [&pages](int page, int) {
            pages = page;
            return true;
        });
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            return;
        }
        reportPages = pages;
    }
    state.counters["items"] = itemCount();
    state.counters["pages"] = reportPages;
}

// The same rows' text, line after line, in the report's font, page after page.
void BM_PlainPdf(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen() || reportPages <= 0) {
        state.SkipWithError("the report did not run first");
        return;
    }
    QTemporaryDir dir;
    const int linesPerPage = int(std::ceil(double(itemCount()) / reportPages));
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("semplice.pdf")));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        painter.setFont(font);
        const double lineHeight = double(writer.height()) / (linesPerPage + 1);
        const double width = writer.width();
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        rows.exec(QStringLiteral("SELECT v.\"strCodice\", v.\"strDescrizione\", v.\"strUnitàDiMisura\", "
                                 "v.\"curPrezzoValutaBase\" FROM \"tblVociListini\" v JOIN \"tblLivelli\" l "
                                 "ON l.\"IDLivello\" = v.\"IDLivello\" WHERE l.\"IDListino\" = %1")
                      .arg(listId));
        int line = 0;
        while (rows.next()) {
            if (line == linesPerPage) {
                writer.newPage();
                line = 0;
            }
            const double y = (line + 1) * lineHeight;
            painter.drawText(QPointF(0, y), rows.value(0).toString());
            painter.drawText(QPointF(width * 0.15, y), rows.value(1).toString());
            painter.drawText(QPointF(width * 0.70, y), rows.value(2).toString());
            painter.drawText(QPointF(width * 0.85, y), QString::number(rows.value(3).toLongLong() / 10000.0, 'f', 2));
            ++line;
        }
    }
    state.counters["items"] = itemCount();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    listreport::install();
    const std::string scale = std::to_string(itemCount()) + " items";
    return bench::runRatios(argc, argv, {{"ReportPdf", BM_ReportPdf, "PlainPdf", BM_PlainPdf, "report / plain PDF", 3}},
                            scale);
}
