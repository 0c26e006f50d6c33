#include "ui/DesktopServices.h"

#include "core/Settings.h"

#include "ui/Services.h"
#include "ui/WindowPlaces.h"
#include "ui/frmGuida.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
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

// Gives the keyboard back to the window that was in use once a dialog over it closes: the
// window's shortcuts (Ctrl+Z after a confirmed Canc) work only in the active window, and
// without a window manager, or with one that does not restore it, nothing else would
// activate it again.
class GivesFocusBack {
public:
    GivesFocusBack() : m_window(ownerWindow()) {}
    ~GivesFocusBack()
    {
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
    }
    GivesFocusBack(const GivesFocusBack &) = delete;
    GivesFocusBack &operator=(const GivesFocusBack &) = delete;

    QWidget *window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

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
        const GivesFocusBack owner;
        QMessageBox box(boxIcon(message.icon), message.caption, message.text,
                        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner.window());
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

QString startIn(const FileDialogOptions &options)
{
    return options.initialPath.isEmpty() ? settings::startFolder(options.kind) : options.initialPath;
}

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
        const GivesFocusBack owner;
        const std::optional<QString> chosen = chosenPath(QFileDialog::getOpenFileName(
            owner.window(), options.title, startIn(options), options.filter));
        if (chosen)
            settings::rememberFolder(options.kind, *chosen);
        return chosen;
    }

    std::optional<QString> saveFile(const FileDialogOptions &options) override
    {
        const GivesFocusBack owner;
        QFileDialog dialog(owner.window(), options.title, startIn(options), options.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt's own dialog adds the suffix before it asks about an existing file, so the
        // question is about the file that will be written; a desktop's dialog may ask
        // about the name as typed.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const auto followFilter = [&dialog](const QString &filter) { dialog.setDefaultSuffix(filterSuffix(filter)); };
        followFilter(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const std::optional<QString> chosen = chosenPath(dialog.selectedFiles().constFirst());
        if (chosen)
            settings::rememberFolder(options.kind, *chosen);
        return chosen;
    }

    std::optional<QColor> chooseColor(const QColor &initial, const QList<QColor> &customColors) override
    {
        const int count = std::min<int>(QColorDialog::customCount(), int(customColors.size()));
        for (int i = 0; i < count; ++i)
            QColorDialog::setCustomColor(i, customColors.at(i));
        const GivesFocusBack owner;
        const QColor chosen = QColorDialog::getColor(initial, owner.window());
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }

    QString chooseFolder(const QString &title) override
    {
        // The catalogue's prompt holds a line break; a window title shows it as a space.
        const GivesFocusBack owner;
        const QString chosen = QFileDialog::getExistingDirectory(
            owner.window(), title.simplified(), settings::startFolder(QStringLiteral("Cartelle")), QFileDialog::ShowDirsOnly);
        if (!chosen.isEmpty())
            settings::rememberFolder(QStringLiteral("Cartelle"), chosen);
        return chosen;
    }

    bool printerSetup() override
    {
        // The set-up form: paper, orientation and margins, with no "Print" button that would
        // print nothing from here.
        const GivesFocusBack owner;
        QPageSetupDialog dialog(&currentPrinter(), owner.window());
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

QPointer<frmGuida> &helpWindowSlot()
{
    static QPointer<frmGuida> window;
    return window;
}

class HelpWindow final : public HelpService {
public:
    void show(const QString &page) override
    {
        QPointer<frmGuida> &window = helpWindowSlot();
        QWidget *modal = QApplication::activeModalWidget();
        if (!window) {
            window = new frmGuida(modal);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->Init();
            window->followModalWindow(modal);
            windowplaces::placeWindow(window);
        } else {
            window->followModalWindow(modal);
        }
        window->showPage(page);
        window->show();
        window->raise();
        window->activateWindow();
    }
};

} // namespace

void installWidgetServices()
{
    services::install(std::make_unique<WidgetMessages>());
    services::install(std::make_unique<WidgetDialogs>());
    services::install(std::make_unique<DesktopShell>());
    services::install(std::make_unique<HelpWindow>());
}

QWidget *helpWindow()
{
    return helpWindowSlot().data();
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
