#include "ui/WindowPlaces.h"

#include "core/Settings.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace brenzola::windowplaces {

namespace {

// A move or a drag sends many events; the place is written once things settle, and at once
// when the window closes.
constexpr int settleMs = 300;

class Keeper final : public QObject {
public:
    Keeper(QWidget *watched, std::function<void()> save) : QObject(watched), m_save(std::move(save))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(settleMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { m_save(); });
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                m_timer.start();
                break;
            case QEvent::Close:
                m_timer.stop();
                m_save();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    std::function<void()> m_save;
    QTimer m_timer;
};

// Only the place of a window as the user arranged it counts, not a minimised or maximised one.
bool isArranged(const QWidget *window)
{
    return window->isVisible() && !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QList<QToolBar *> toolBarsOf(const QWidget *window)
{
    QList<QToolBar *> bars;
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (bar->isVisibleTo(window))
            bars.append(bar);
    }
    return bars;
}

// How much wider the window must be for its widest-pressed tool bar to show every tool.
int missingWidth(const QWidget *window)
{
    int missing = 0;
    for (const QToolBar *bar : toolBarsOf(window)) {
        if (bar->orientation() == Qt::Horizontal)
            missing = std::max(missing, bar->sizeHint().width() - bar->width());
    }
    return missing;
}

void settle(QWidget *window)
{
    if (window->layout())
        window->layout()->activate();
    for (QToolBar *bar : toolBarsOf(window)) {
        if (bar->layout())
            bar->layout()->activate();
    }
}

// Widens the frame until every tool shows; a window whose tools sit beside other widgets
// gains less than the frame does, so this takes a few rounds. Never past `widest`.
void widenForTools(QWidget *frame, QWidget *window, int widest)
{
    for (int round = 0; round < 4; ++round) {
        settle(window);
        const int missing = missingWidth(window);
        if (missing <= 0 || frame->width() >= widest)
            return;
        frame->resize(std::min(widest, frame->width() + missing), frame->height());
    }
    settle(window);
}

} // namespace

void placeChildWindow(QMdiSubWindow *frame)
{
    QWidget *window = frame->widget();
    if (!window)
        return;
    const QString name = window->objectName();
    const QMdiArea *area = frame->mdiArea();
    const QRect room = area ? area->viewport()->rect() : QRect();

    if (const std::optional<QRect> place = settings::windowPlace(*settings::openStore(), name)) {
        // A second window of the same kind (the explorers) takes the size, not the place,
        // or it would hide the first one exactly.
        bool twin = false;
        if (area) {
            for (const QMdiSubWindow *other : area->subWindowList()) {
                twin = twin || (other != frame && other->isVisible() && other->widget()
                                && other->widget()->objectName() == name);
            }
        }
        QRect kept = *place;
        if (twin)
            kept.moveTopLeft(frame->pos());
        // A place that the client area, grown smaller since, no longer shows comes back into view.
        if (room.isValid() && !room.intersects(kept))
            kept.moveTopLeft(QPoint(0, 0));
        frame->setGeometry(kept);
    }
    widenForTools(frame, window, room.isValid() ? std::max(room.width(), frame->width()) : QWIDGETSIZE_MAX);

    QPointer<QMdiSubWindow> watched(frame);
    new Keeper(frame, [watched, name] {
        if (watched && isArranged(watched))
            settings::setWindowPlace(*settings::openStore(), name, watched->geometry());
    });
}

void placeWindow(QWidget *window)
{
    const QString name = window->objectName();
    if (const std::optional<QRect> place = settings::windowPlace(*settings::openStore(), name))
        window->setGeometry(*place);
    widenForTools(window, window, QWIDGETSIZE_MAX);
    QPointer<QWidget> watched(window);
    new Keeper(window, [watched, name] {
        if (watched && isArranged(watched))
            settings::setWindowPlace(*settings::openStore(), name, watched->geometry());
    });
}

int paneWidth(const QDockWidget *pane, int firstWidth)
{
    return settings::paneWidth(*settings::openStore(), pane->objectName()).value_or(firstWidth);
}

void rememberPaneWidth(QDockWidget *pane)
{
    QPointer<QDockWidget> watched(pane);
    new Keeper(pane, [watched] {
        // Only the width the pane has beside the child windows: a floating pane is a
        // window of its own, and a frame not yet shown has no width to keep.
        if (!watched || watched->isFloating() || !watched->isVisible() || !watched->window()->isVisible())
            return;
        settings::setPaneWidth(*settings::openStore(), watched->objectName(), watched->width());
    });
}

bool hidesTools(const QWidget *window)
{
    for (const QToolBar *bar : toolBarsOf(window)) {
        for (const QToolButton *button : bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
            if (button->isVisibleTo(bar))
                return true;
        }
    }
    return false;
}

} // namespace brenzola::windowplaces
