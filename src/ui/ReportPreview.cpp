#include "ui/ReportPreview.h"

#include "core/Database.h"
#include "ui/ReportEngine.h"
#include "ui/Services.h"
#include "ui/DesktopServices.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>

#include <optional>
#include <QToolBar>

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

void savePdf(report::ReportDocument &report, const QPrinter &printer)
{
    FileDialogOptions options;
    options.title = QStringLiteral("Salva PDF");
    options.filter = QStringLiteral("File PDF (*.pdf)");
    options.initialPath = suggestedPdfPath(report.title());
    const std::optional<QString> chosen = services::dialogs().saveFile(options);
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // The PDF gets the paper the preview shows, orientation included.
    if (Status s = report.writePdf(path, printer.pageLayout()); !s)
        services::messages().error(QStringLiteral("Brenzola"), s.error());
}

void addSavePdfAction(QPrintPreviewDialog &dialog, QPrinter &printer, report::ReportDocument &report)
{
    auto *action =
        new QAction(dialog.style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Salva PDF"), &dialog);
    action->setObjectName(QString::fromLatin1(reports::savePdfActionName));
    action->setToolTip(QStringLiteral("Salva PDF"));
    QObject::connect(action, &QAction::triggered, &dialog, [&report, &printer] { savePdf(report, printer); });
    if (auto *toolBar = dialog.findChild<QToolBar *>()) {
        toolBar->addSeparator();
        toolBar->addAction(action);
    } else {
        dialog.addAction(action);
    }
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
    report::ReportDocument &document = *built.value();

    QPrinter &printer = currentPrinter();
    printer.setDocName(windowTitle);
    // The paper the report was laid out for: the one of the printer set-up, or the template's.
    printer.setPageLayout(document.pageLayout());

    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(windowTitle);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter *target) {
        // The preview repaints whenever it likes; a failure here has no one to tell but the log.
        if (const Result<int> pages = document.paint(*target); !pages)
            qWarning().noquote() << pages.error();
    });
    addSavePdfAction(dialog, printer, document);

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
