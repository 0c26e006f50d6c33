#include "app/ReportCommand.h"

#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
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

    const auto store = settings::openStore();
    const Preferences prefs = readPreferences(*store);
    if (!prefs.connection) {
        err << prefs.connection.error() << '\n';
        return 1;
    }
    LoadLanguage(programFolder(), prefs.languageFile);

    const QString connectionName = QStringLiteral("brenzola-report");
    int code = 0;
    {
        Result<QSqlDatabase> db = database::open(prefs.connection.value(), connectionName);
        if (!db) {
            err << db.error() << '\n';
            return 1;
        }
        Result<report::ReportPointer> built =
            report::buildReport(db.value(), reportTemplate.value(), parsed.value(), reportTemplate->title);
        if (!built) {
            err << built.error() << '\n';
            code = 1;
        } else if (Status s = built.value()->writePdf(QFileInfo(pdfPath).absoluteFilePath()); !s) {
            err << s.error() << '\n';
            code = 1;
        }
    }
    database::close(connectionName);
    return code;
}

} // namespace brenzola::cli
