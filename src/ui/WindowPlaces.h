#pragma once

#include <QSize>

class QDockWidget;
class QMdiSubWindow;
class QWidget;

namespace brenzola::windowplaces {

// A child window of the client area, once shown: back where it was left the last time, and
// at its first opening as it made itself; either way at least wide enough for every tool of
// its tool bars (none behind the "»" button) as far as the client area allows. From then on
// its place is remembered under the window's object name, while it moves and when it closes.
void placeChildWindow(QMdiSubWindow *frame);

// A window of its own (not in the client area), likewise, by its object name.
void placeWindow(QWidget *window);

// A docked pane gets the width it had, or firstWidth the first time, and keeps it from then
// on under its object name.
int paneWidth(const QDockWidget *pane, int firstWidth);
void rememberPaneWidth(QDockWidget *pane);

// True when a tool bar of the window shows its extension button: some of its tools did not fit.
bool hidesTools(const QWidget *window);

} // namespace brenzola::windowplaces
