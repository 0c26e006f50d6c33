#pragma once

#include <QPointer>
#include <QWidget>
#include <QtGlobal>

#include <type_traits>

class QListWidget;

namespace brenzola {

// Closes a window the way its close button would, so its own close handling runs (and may
// refuse); a closed window is then deleted. Returns false when the window refused to close.
bool unloadWidget(QWidget *window);

// Closes the window and drops the caller's reference to it. A window that refuses to close
// stays open and stays referenced, so the caller never loses track of a live window.
template <typename Window>
bool UnloadWindow(QPointer<Window> &window)
{
    static_assert(std::is_base_of_v<QWidget, Window>, "UnloadWindow closes widgets");
    if (window && !unloadWidget(window.data()))
        return false;
    window = nullptr;
    return true;
}

// Shows the busy pointer for as long as it lives.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

// F1 in the window opens its help page. A dialog needs its own key: the main window's F1
// does not reach a modal window, nor a top-level one that has the keyboard.
void InstallHelpKey(QWidget *window, int helpNumber);

// True when any entry of the list carries the number as its item data (Qt::UserRole).
bool ListHasItemData(qint64 number, const QListWidget *list);

} // namespace brenzola
