#pragma once

#include "core/LanguageStrings.h"

#include <QColor>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

class QAction;
class QWidget;

namespace brenzola {

// Every child widget of the window whose property "customPointer" is true gets the hand
// pointer (icon 102); with iconFlag the window's icon becomes the program's (icon 101).
void SetHandPointers(QWidget *window, bool iconFlag);

// A window's own tools: each gets its caption from the language strings, the caption without
// its "&" as tool tip, and its numbered picture.
struct ToolLook {
    QAction *action;
    UiString caption;
    int picture;
};
void DressTools(std::initializer_list<ToolLook> tools);

// The file choosers of the picture fields and the mail attachment. Both open in the program
// folder and give the chosen file's path, or an empty text when the user cancels or what comes
// back is not an existing file. The dialog belongs to the window in front (the owner in every
// caller), which the dialog service finds by itself.
QString ChooseImageFile(QWidget *owner);   // "File Immagine (*.jpg *.gif *.bmp)"
QString ChooseAnyFile(QWidget *owner);     // "Tutti i file (*)"

// The colour chooser of the catalogue's page colours, its custom colours preset to a grey
// ramp from white down. The chosen colour, or nothing when the user cancels; callers that
// need the colour as HTML or as the old decimal number make it from the QColor.
std::optional<QColor> ChooseColor(QWidget *owner, const QColor &initial);

// The sixteen custom colours: colour i has red, green and blue all 255 − 16·i.
QList<QColor> greyRamp();

// Asks for a JPEG file name (".jpg" is added unless the name ends so, in that letter case),
// scans one page from the first scanner, keeps the scan as that name + ".bmp" and writes the
// JPEG at quality 100. The window keeps painting meanwhile, under the busy pointer. Gives the
// JPEG's path, or an empty text when the user cancels, no scanner is ready (after saying so)
// or the scan fails.
QString AcquireScannerImage(QWidget *owner);

} // namespace brenzola
