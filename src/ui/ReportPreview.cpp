#include "ui/ReportPreview.h"

#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Transaction.h"
#include "ui/ReportEngine.h"
#include "ui/ReportPreviewWindow.h"
#include "ui/Services.h"
#include "ui/DesktopServices.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <optional>

namespace brenzola {

namespace {

reports::PreviewHook &previewHook()
{
    static reports::PreviewHook hook;
    return hook;
}

// The page confirmed in the printer set-up; until then every report prints on its
// template's page.
std::optional<QPageLayout> &chosenPage()
{
    static std::optional<QPageLayout> page;
    return page;
}

// A file name made from the report's title, for the save dialog to propose.
QString suggestedPdfPath(const QString &title)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]+"));
    QString name = QString(title).replace(unsafe, QStringLiteral("_")).simplified();
    if (name.isEmpty())
        name = QStringLiteral("Stampa");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (folder.isEmpty() ? name : folder + u'/' + name) + QStringLiteral(".pdf");
}

// The pages of a print as they are written, over the preview and modal to the whole program,
// so that nothing else starts meanwhile. Events are handled after each page, which keeps the
// windows painted and lets "Annulla" be seen; the printing stops at the end of the page in hand.
class PageProgressDialog {
public:
    explicit PageProgressDialog(QWidget &owner)
        : m_dialog(&owner)
    {
        m_dialog.setObjectName(QString::fromLatin1(reports::pageProgressName));
        m_dialog.setWindowTitle(owner.windowTitle());
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setCancelButtonText(uiText({"PULSANTI", "Annulla"}));
        // The dialog closes when the printing ends, not when its bar is full or on "Annulla":
        // until the report hands control back, the preview must stay covered.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setMinimumDuration(0);
        // Laying the pages out comes first and tells nothing until the first page is drawn.
        m_dialog.setRange(0, 0);
        m_dialog.setLabelText(uiText({"AVANZAMENTO STAMPA", "Impaginazione"}));
        m_dialog.show();
        if (mayHandleEvents())
            QCoreApplication::processEvents();
    }

    // Shows the page just written; false once the user has asked to stop.
    bool advance(int page, int pages)
    {
        if (!mayHandleEvents())
            return true;
        if (!m_dialog.wasCanceled()) {
            // The text before the bar: a modal progress handles events as its value changes.
            const QLocale locale;
            m_dialog.setLabelText(
                uiText({"STAMPA", "Pagine Scritte"}).arg(locale.toString(page), locale.toString(pages)));
            m_dialog.setRange(0, pages);
            m_dialog.setValue(page);
        }
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    }

private:
    // Printing only reads, and never starts inside a transaction; were it ever asked to, the
    // progress would stay as it is rather than let a click start other work inside it.
    static bool mayHandleEvents() { return Transaction::openOnThisThread() == 0; }

    QProgressDialog m_dialog;
};

bool stoppedByUser(const QString &error)
{
    return error == report::ReportDocument::stoppedText();
}

void savePdf(ReportPreviewWindow &preview, report::ReportDocument &report, const QPrinter &printer)
{
    FileDialogOptions options;
    options.title = uiText({"REPORT E ANTEPRIMA", "Salva Pdf"});
    options.filter = uiText({"REPORT E ANTEPRIMA", "Filtro Pdf"});
    options.initialPath = suggestedPdfPath(report.title());
    const std::optional<QString> chosen = services::dialogs().saveFile(options);
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    Status written;
    {
        PageProgressDialog progress(preview);
        // The PDF gets the paper the preview shows, orientation included.
        written = report.writePdf(path, printer.pageLayout(),
                                  [&progress](int page, int pages) { return progress.advance(page, pages); });
    }
    // A stopped PDF is not written and the file of that name is as it was: nothing to tell.
    if (!written && !stoppedByUser(written.error()))
        services::messages().error(QStringLiteral("Brenzola"), written.error());
}

void print(ReportPreviewWindow &preview, QPrinter &printer, report::ReportDocument &report)
{
    QPrintDialog dialog(&printer, &preview);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Result<int> printed = 0;
    {
        PageProgressDialog progress(preview);
        printed = report.paint(printer, [&](int page, int pages) {
            if (progress.advance(page, pages))
                return true;
            // Where the system can withdraw the job, the pages already drawn are not printed.
            printer.abort();
            return false;
        });
    }
    if (printed) {
        // As the preview does after printing: its work is done.
        preview.accept();
        return;
    }
    if (!stoppedByUser(printed.error())) {
        services::messages().error(QStringLiteral("Brenzola"), printed.error());
        return;
    }
    // A file printed to holds only the first pages of the report: no one wants it.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
}

void addActions(ReportPreviewWindow &window, QPrinter &printer, report::ReportDocument &report)
{
    auto *print = new QAction(window.style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                              StripAmpersand(uiText({"ANTEPRIMA DI STAMPA", "Stampa"})), &window);
    print->setObjectName(QString::fromLatin1(reports::printActionName));
    QObject::connect(print, &QAction::triggered, &window,
                     [&window, &printer, &report] { brenzola::print(window, printer, report); });
    window.addToolAction(print);

    auto *save = new QAction(window.style()->standardIcon(QStyle::SP_DialogSaveButton),
                             uiText({"REPORT E ANTEPRIMA", "Salva Pdf"}), &window);
    save->setObjectName(QString::fromLatin1(reports::savePdfActionName));
    save->setToolTip(uiText({"REPORT E ANTEPRIMA", "Salva Pdf"}));
    QObject::connect(save, &QAction::triggered, &window,
                     [&window, &report, &printer] { savePdf(window, report, printer); });
    window.addToolAction(save);
}

} // namespace

void PrintReport(const QString &title, const QString &reportFile, const QString &formula)
{
    const QString windowTitle = report::previewTitle(title);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result<report::ReportPointer> built =
        report::buildReport(database::mainDatabase(), reportFile, formula, windowTitle, chosenPage());
    QApplication::restoreOverrideCursor();
    if (!built) {
        services::messages().error(QStringLiteral("Brenzola"), built.error());
        return;
    }
    PreviewReport(title, *built.value());
}

void PreviewReport(const QString &title, report::ReportDocument &document)
{
    const QString windowTitle = report::previewTitle(title);
    QPrinter &printer = currentPrinter();
    printer.setDocName(windowTitle);
    // The paper the report was laid out for: the one of the printer set-up, or the template's.
    printer.setPageLayout(document.pageLayout());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReportPreviewWindow dialog(printer, document, QApplication::activeWindow());
    QApplication::restoreOverrideCursor();
    dialog.setWindowTitle(windowTitle);
    addActions(dialog, printer, document);

    if (previewHook())
        previewHook()(dialog, document);
    else
        dialog.exec();
}

void ShowPrinterSetup(QWidget *owner)
{
    // The dialog service finds its owner itself: the active window, which is the owner here.
    Q_UNUSED(owner);
    if (services::dialogs().printerSetup())
        chosenPage() = currentPrinter().pageLayout();
}

namespace reports {

void setPreviewHook(PreviewHook hook)
{
    previewHook() = std::move(hook);
}

void forgetChosenPage()
{
    chosenPage().reset();
}

} // namespace reports

} // namespace brenzola
