/*
 * Small window helpers: closing and disposing of a window so that its own close handling can
 * refuse, searching a list's item data for a number, a scoped busy pointer, and a window-wide F1
 * action that opens the window's help page.
 */
#include "ui/WindowHelpers.h"

#include "core/HelpNumbers.h"
#include "core/ProgramFolder.h"
#include "ui/Helpers.h"

#include <QAction>
#include <QGuiApplication>
#include <QListWidget>

namespace brenzola {

bool unloadWidget(QWidget *window)
{
    if (!window)
        return true;
    // close() runs the window's close event; when a handler ignores it, close() returns false and
    // the window is left as it was.
    if (!window->close())
        return false;
    // A window that deletes itself on close is already on its way; any other one is done
    // with once closed, like an unloaded form.
    if (!window->testAttribute(Qt::WA_DeleteOnClose))
        window->deleteLater();
    return true;
}

bool ListHasItemData(qint64 number, const QListWidget *list)
{
    if (!list)
        return false;
    for (int row = 0; row < list->count(); ++row) {
        bool ok = false;
        // Items with no data or non-numeric data give ok false and are skipped, so a stored 0
        // matches 0 but an empty item never does.
        const qint64 data = list->item(row)->data(Qt::UserRole).toLongLong(&ok);
        if (ok && data == number)
            return true;
    }
    return false;
}

BusyPointer::BusyPointer()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer()
{
    // Override cursors stack, so nested BusyPointers each pop their own.
    QGuiApplication::restoreOverrideCursor();
}

void InstallHelpKey(QWidget *window, int helpNumber)
{
    window->setProperty(help::property, helpNumber);
    auto *key = new QAction(window);
    key->setObjectName(QStringLiteral("mnuGuidaInLinea"));
    key->setShortcut(QKeySequence(Qt::Key_F1));
    // WindowShortcut fires F1 only while this window is the active one.
    key->setShortcutContext(Qt::WindowShortcut);
    window->addAction(key);
    QObject::connect(key, &QAction::triggered, window, [helpNumber] { OpenHelpPage(programFolder(), helpNumber); });
}

} // namespace brenzola
