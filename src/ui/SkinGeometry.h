#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace brenzola {

// Where the pieces of a skinned dialog's frame go, for a window of a given size. Everything
// is measured from the window's edges, so the frame follows the window when it grows.
struct SkinLayout {
    QRect topLeft;       // imgTopLeft
    QRect top;           // imgTop
    QRect topRight;      // imgTopRight
    QRect left;          // imgLeft
    QRect right;         // imgRight
    QRect bottomLeft;    // imgBottomLeft
    QRect bottom;        // imgBottom
    QRect bottomRight;   // imgBottomRight
    QPoint icon;         // imgIcon keeps its own size
    QPoint help;         // lblAiuto keeps its own size
    QRect minimize;      // imgMinimize
    QRect maximize;      // imgMaximize
    QRect close;         // imgClose
    QRect title;         // lblIntestazioneFinestra: from beside the icon up to the help link
};

namespace skin {

constexpr int titleBarHeight = 25;
constexpr int topCornerWidth = 25;
constexpr int topEdgeLeft = 24;
constexpr int topRightWidth = 141;
constexpr int sideWidth = 5;
constexpr int sideTop = 24;
constexpr int bottomHeight = 5;
constexpr int bottomLeftWidth = 25;
constexpr int bottomRightWidth = 145;
constexpr int captionButtonSize = 17;
constexpr int captionButtonTop = 4;
constexpr int minimizeFromRight = 63;
constexpr int maximizeFromRight = 47;
constexpr int closeFromRight = 27;
constexpr int helpFromRight = 102;
constexpr int iconLeft = 4;
constexpr int iconTop = 4;
constexpr int titleLeft = 26;

// The greys of the panels (red, green and blue alike).
constexpr int backgroundGrey = 224;      // shpBackground
constexpr int sectionTitleGrey = 105;    // shpTitoloSezione
constexpr int labelGrey = 245;           // shpLabel
constexpr int textGrey = 255;            // shpText
constexpr int buttonGrey = 192;          // shpButton
constexpr int printCheckGrey = 224;      // chkStampa

// The names of the panel groups, in the order they are stacked from the bottom up.
inline const char *const panelNames[] = {"shpBackground", "shpTitoloSezione", "shpLabel", "shpText", "shpButton"};

// The colour of a panel group or of chkStampa, by object name; nothing for any other name.
std::optional<QColor> panelColor(const QString &objectName);

// The window behind everything.
inline QColor windowBackground() { return Qt::white; }

} // namespace skin

// The frame for a window of the given size. Widths and heights never go below zero, so a
// window smaller than its frame gives empty middle pieces instead of negative ones.
SkinLayout skinLayout(const QSize &window);

} // namespace brenzola
