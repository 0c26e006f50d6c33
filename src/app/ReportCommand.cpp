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

int reportToPdf(const QString &reportName, const QString &formula, const QString &pdfPath)
{
    QTextStream err(stderr);
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err << "La stampa in PDF richiede un'applicazione grafica (QGuiApplication).\n";
        return 1;
    }
    if (pdfPath.isEmpty()) {
        err << "Manca il nome del file PDF da scrivere.\n";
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
        if (Status s = built.value()->writePdf(QFileInfo(pdfPath).absoluteFilePath()); !s) {
            err << s.error() << '\n';
            return 1;
        }
        return 0;
    });
}

} // namespace brenzola::cli
