/*
 * Turns a named report template and a selection formula into a PDF file from the command line. It
 * checks in turn that a graphical application exists, that a PDF path was given, that the template
 * loads and that the formula parses, all before the database is opened. Each failure writes its
 * message to standard error and returns 1. Inside onDatabase it loads the language file the
 * preferences name, builds the report and writes it.
 */
#include "app/ReportCommand.h"

#include "app/CommandLine.h"

#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "pricelist/ListReport.h"
#include "ui/ReportEngine.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace brenzola::cli {

int reportToPdf(const QString &reportName, const QString &formula, const QString &pdfPath, bool progress)
{
    QTextStream err(stderr);
    // qobject_cast yields null when the instance is a plain QCoreApplication or there is none, so
    // this stops before any template or database work.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err << uiText({"REPORT E ANTEPRIMA", "Serve Applicazione Grafica"}) << '\n';
        return 1;
    }
    if (pdfPath.isEmpty()) {
        err << uiText({"REPORT E ANTEPRIMA", "Manca Pdf"}) << '\n';
        return 1;
    }
    listreport::install();
    const Result<report::ReportTemplate> reportTemplate = report::loadTemplate(reportName);
    if (!reportTemplate) {
        err << reportTemplate.error() << '\n';
        return 1;
    }
    const Result<report::Formula> parsed = report::parseFormula(formula);
    if (!parsed) {
        err << parsed.error() << '\n';
        return 1;
    }

    return onDatabase(QStringLiteral("brenzola-report"), [&](QSqlDatabase db, const Preferences &prefs) {
        LoadLanguage(programFolder(), prefs.languageFile);
        Result<report::ReportPointer> built =
            report::buildReport(db, reportTemplate.value(), parsed.value(), reportTemplate->title);
        if (!built) {
            err << built.error() << '\n';
            return 1;
        }
        // A line per hundred pages: enough to see a long report move, not a flood.
        const report::PageProgress pages = [&err](int page, int total) {
            // Only exact multiples of a hundred print: a 250-page report gives lines for pages 100
            // and 200 and nothing for the last 50.
            if (page % 100 == 0) {
                err << uiText({"STAMPA", "Pagine Scritte"}).arg(page).arg(total) << '\n';
                err.flush();
            }
            return true;
        };
        // A relative path is resolved against the current directory; without `progress` an empty
        // PageProgress is passed, so no page lines are written.
        if (Status s = built.value()->writePdf(QFileInfo(pdfPath).absoluteFilePath(), std::nullopt,
                                               progress ? pages : report::PageProgress());
            !s) {
            err << s.error() << '\n';
            return 1;
        }
        return 0;
    });
}

} // namespace brenzola::cli
