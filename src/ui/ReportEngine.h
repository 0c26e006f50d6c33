#pragma once

#include "core/Result.h"
#include "ui/ReportDocument.h"
#include "ui/ReportFormula.h"
#include "ui/ReportTemplate.h"

#include <QPageLayout>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brenzola::report {

using ReportPointer = std::unique_ptr<ReportDocument>;

// The title of a report and of its preview window: the caller's title, " - " and
// "Anteprima di stampa" of the language file without its accelerator marks.
QString previewTitle(const QString &callerTitle);

// Builds a report from a template of REPORTS/ and the rows its selection formula picks,
// read on the given connection (the program's own). Fails, with a message for the user,
// when the template is missing or not valid, when the formula is not valid or names a table
// the template does not print, and when no row matches.
//
// A record template prints every selected row of its table, one after the other. A
// price-list template is printed by the builder the price lists install (pricelist/ListReport).
//
// `paper` replaces the template's page (size, orientation, margins): the page the user chose
// in the printer set-up, for which the columns are then planned.
Result<ReportPointer> buildReport(QSqlDatabase db, const QString &reportFile, const QString &formula,
                                  const QString &documentTitle, const std::optional<QPageLayout> &paper = std::nullopt);
Result<ReportPointer> buildReport(QSqlDatabase db, const ReportTemplate &reportTemplate, const Formula &formula,
                                  const QString &documentTitle);

// What prints the templates of price lists: the engine knows the pieces of a report, the
// price lists know their tree and their columns.
using KindBuilder = std::function<Result<ReportPointer>(QSqlDatabase &db, const ReportTemplate &reportTemplate,
                                                        const Formula &formula, const QString &documentTitle)>;
void setPriceListBuilder(KindBuilder builder);

} // namespace brenzola::report
