#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace brenzola {

namespace report {
class ReportDocument;
}
class ReportPreviewWindow;

// Shows a report of REPORTS/ for the rows the selection formula picks, read on the
// program's own connection, in a preview window titled with the caller's title, " - " and
// "Anteprima di stampa". From the preview the user prints on the program's current printer
// or saves a PDF, watching the pages as they are written; "Annulla" there stops the work and
// is no failure (a PDF stopped is not written). A missing template, a formula that is not
// valid and a selection without rows are told to the user (caption "Brenzola") and nothing
// is shown.
void PrintReport(const QString &title, const QString &reportFile, const QString &formula);

// The same preview for a report a window built itself.
void PreviewReport(const QString &title, report::ReportDocument &document);

// The page set-up of the printer every report prints on. A confirmed choice (paper,
// orientation, margins) is kept for every report printed afterwards, which is laid out for
// it; cancelling changes nothing and says nothing.
void ShowPrinterSetup(QWidget *owner);

namespace reports {

// What PrintReport does with a ready preview window: by default it runs it modally. A
// test installs a hook that receives the window, complete but not shown, together with the
// report, and returns at once; an empty hook restores the default.
using PreviewHook = std::function<void(ReportPreviewWindow &preview, report::ReportDocument &report)>;
void setPreviewHook(PreviewHook hook);

// Forgets the page of the printer set-up: reports print on their templates' pages again.
void forgetChosenPage();

// The object name of the preview's "Salva PDF" action.
inline constexpr char savePdfActionName[] = "actionSalvaPDF";
// The object name of the preview's print action.
inline constexpr char printActionName[] = "actionStampa";
// The object name of the progress shown while a PDF is saved or the report printed.
inline constexpr char pageProgressName[] = "dlgAvanzamentoStampa";

} // namespace reports

} // namespace brenzola
