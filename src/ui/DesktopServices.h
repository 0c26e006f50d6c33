#pragma once

#include <QString>
#include <QUrl>

class QPrinter;
class QWidget;

namespace brenzola {

// The program's own answers to the service interfaces of ui/Services.h: message boxes, the
// file, colour and folder choosers, the printer set-up, the desktop's "open" and the help
// window.
void installWidgetServices();

// The help window, while one is open.
QWidget *helpWindow();

// The one printer the whole program prints on. The printer set-up edits it in place, so a
// confirmed set-up makes the chosen printer current for every later print.
QPrinter &currentPrinter();

// What the desktop is asked to open for a target: a local path becomes a file address, an
// address with a scheme ("mailto:", "http://…") is kept as it is, anything else is read the
// way a person types into a browser ("www.example.com" → "http://www.example.com").
QUrl shellUrl(const QString &target);

} // namespace brenzola
