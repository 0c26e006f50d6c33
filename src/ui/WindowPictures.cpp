/*
 * Connects windows' picture and file work to the shared services. Tool actions get their captions
 * and pictures from the language strings and picture set, and flagged child widgets get the hand
 * cursor. File and colour choosers and the scan's save dialog go through services::dialogs(),
 * which picks the parent window itself, so the widget arguments go unnamed. Each chooser answers
 * with an empty text or nothing for every kind of refusal, so callers test a single value.
 */
#include "ui/WindowPictures.h"

#include "core/LanguageStrings.h"
#include "ui/Pictures.h"
#include "ui/Scanner.h"
#include "ui/Services.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

namespace brenzola {

namespace {

// An open dialog whose answer must be an existing file, as the file choosers always asked.
QString chooseExistingFile(const QString &filter, const QString &kind)
{
    FileDialogOptions options;
    options.filter = filter;
    options.kind = kind;
    const std::optional<QString> chosen = services::dialogs().openFile(options);
    // An empty path, or one naming a folder or nothing on disk, counts as cancelled.
    if (!chosen || chosen->isEmpty() || !QFileInfo(*chosen).isFile())
        return {};
    return *chosen;
}

} // namespace

void DressTools(std::initializer_list<ToolLook> tools)
{
    for (const ToolLook &tool : tools) {
        tool.action->setText(uiText(tool.caption));
        tool.action->setToolTip(StripAmpersand(uiText(tool.caption)));
        tool.action->setIcon(pictures::icon(tool.picture));
    }
}

void SetHandPointers(QWidget *window, bool iconFlag)
{
    if (!window)
        return;
    const QCursor hand = pictures::handCursor();
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        // A widget without the property reads as false and keeps its own cursor.
        if (child->property("customPointer").toBool())
            child->setCursor(hand);
    }
    if (iconFlag)
        window->setWindowIcon(pictures::windowIcon());
}

QString ChooseImageFile(QWidget *)
{
    return chooseExistingFile(uiText({"IMMAGINI E SCANNER", "Filtro Immagini"}), QStringLiteral("Immagini"));
}

QString ChooseAnyFile(QWidget *)
{
    return chooseExistingFile(uiText({"IMMAGINI E SCANNER", "Filtro Tutti"}), QStringLiteral("Allegati"));
}

QList<QColor> greyRamp()
{
    QList<QColor> colours;
    // Steps of 16 down from white: i = 0 gives 255, i = 15 gives 15, close to black.
    for (int i = 0; i < 16; ++i)
        colours.append(QColor(255 - 16 * i, 255 - 16 * i, 255 - 16 * i));
    return colours;
}

std::optional<QColor> ChooseColor(QWidget *, const QColor &initial)
{
    // Only as many custom slots are preset as the dialog offers, capped at the sixteen given.
    const std::optional<QColor> chosen = services::dialogs().chooseColor(initial, greyRamp());
    if (!chosen || !chosen->isValid())
        return std::nullopt;
    return chosen;
}

QString AcquireScannerImage(QWidget *)
{
    FileDialogOptions options;
    options.filter = uiText({"IMMAGINI E SCANNER", "Filtro JPEG"});
    options.kind = QStringLiteral("Immagini");
    const std::optional<QString> chosen = services::dialogs().saveFile(options);
    if (!chosen || chosen->isEmpty())
        return {};
    // The file name is settled before scanning, so cancelling the save dialog never starts the
    // scanner.
    const QString jpegPath = scanner::jpegFileName(*chosen);

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const scanner::Scan scan = scanner::scanWhileEventsRun();
    // The pointer is restored before any outcome is handled, so the warning box below shows with
    // the normal pointer.
    QGuiApplication::restoreOverrideCursor();
    switch (scan.outcome) {
    case scanner::Scan::Outcome::NoDevice: {
        Message message;
        message.caption = QStringLiteral("Brenzola");
        message.text = uiText({"IMMAGINI E SCANNER", "Scanner Non Pronto"});
        message.icon = MessageIcon::Warning;
        services::messages().show(message);
        return {};
    }
    case scanner::Scan::Outcome::Failed:
        // A failed scan is only logged; the caller sees the same empty text as a cancel.
        qWarning("%s", qPrintable(uiText({"IMMAGINI E SCANNER", "Scansione Fallita"}).arg(scan.error)));
        return {};
    case scanner::Scan::Outcome::Scanned:
        break;
    }
    // On a failed save the error is logged and no path is returned, so a caller never gets the
    // name of a JPEG that was not written.
    if (const Status saved = scanner::saveScan(scan.image, jpegPath); !saved) {
        qWarning("%s", qPrintable(saved.error()));
        return {};
    }
    return jpegPath;
}

} // namespace brenzola
