#include "ui/WidgetServices.h"

#include "ui/Services.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QWidget>

#include <algorithm>

namespace brenzola {

namespace {

// Dialogs belong to whatever the user is looking at: an open modal dialog first, then the
// active window, so that they centre on it and stay above it.
QWidget *ownerWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

class WidgetMessages final : public MessageService {
public:
    MessageAnswer show(const Message &message) override
    {
        const bool question = message.buttons == MessageButtons::YesNo;
        QMessageBox box(boxIcon(message.icon), message.caption, message.text,
                        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, ownerWindow());
        // Texts come from language files and from the database (names, error descriptions);
        // none of them is meant as markup.
        box.setTextFormat(Qt::PlainText);
        if (!question) {
            box.exec();
            return MessageAnswer::Ok;
        }
        // Yes first and as default, as the confirmations always were; Esc or closing the box
        // answers No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
};

std::optional<QString> chosenPath(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

class WidgetDialogs final : public DialogService {
public:
    std::optional<QString> openFile(const FileDialogOptions &options) override
    {
        return chosenPath(QFileDialog::getOpenFileName(ownerWindow(), options.title, options.initialPath, options.filter));
    }

    std::optional<QString> saveFile(const FileDialogOptions &options) override
    {
        return chosenPath(QFileDialog::getSaveFileName(ownerWindow(), options.title, options.initialPath, options.filter));
    }

    std::optional<QColor> chooseColor(const QColor &initial, const QList<QColor> &customColors) override
    {
        const int count = std::min<int>(QColorDialog::customCount(), int(customColors.size()));
        for (int i = 0; i < count; ++i)
            QColorDialog::setCustomColor(i, customColors.at(i));
        const QColor chosen = QColorDialog::getColor(initial, ownerWindow());
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }

    QString chooseFolder(const QString &title) override
    {
        // The catalogue's prompt holds a line break; a window title shows it as a space.
        return QFileDialog::getExistingDirectory(ownerWindow(), title.simplified(), QString(),
                                                 QFileDialog::ShowDirsOnly);
    }

    bool printerSetup() override
    {
        // The set-up form: paper, orientation and margins, with no "Print" button that would
        // print nothing from here.
        QPageSetupDialog dialog(&currentPrinter(), ownerWindow());
        return dialog.exec() == QDialog::Accepted;
    }
};

class DesktopShell final : public ShellService {
public:
    void open(const QString &target) override
    {
        QDesktopServices::openUrl(shellUrl(target));
    }
};

} // namespace

void installWidgetServices()
{
    services::install(std::make_unique<WidgetMessages>());
    services::install(std::make_unique<WidgetDialogs>());
    services::install(std::make_unique<DesktopShell>());
}

QPrinter &currentPrinter()
{
    // Never destroyed: the printer must outlive every window that prints, and tearing down a
    // print engine after the application object is gone is not safe.
    static QPrinter *printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

QUrl shellUrl(const QString &target)
{
    if (QDir::isAbsolutePath(target))
        return QUrl::fromLocalFile(target);
    const QUrl url(target);
    // A one-letter "scheme" would be a drive letter, not an address.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    const QFileInfo file(target);
    if (file.exists())
        return QUrl::fromLocalFile(file.absoluteFilePath());
    return QUrl::fromUserInput(target);
}

} // namespace brenzola
