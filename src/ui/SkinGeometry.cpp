/*
 * Turns the skin constants into concrete values: the grey of a panel by its object name, and the
 * rectangle or position of every frame piece for a given window size, anchored to the left, right,
 * top and bottom edges.
 */
#include "ui/SkinGeometry.h"

#include <algorithm>

namespace brenzola {

namespace skin {

std::optional<QColor> panelColor(const QString &objectName)
{
    struct Panel {
        const char *name;
        int grey;
    };
    // Names are matched exactly and case-sensitively; chkStampa is in this table but not in
    // panelNames.
    static constexpr Panel panels[] = {
        {"shpBackground", backgroundGrey}, {"shpTitoloSezione", sectionTitleGrey}, {"shpLabel", labelGrey},
        {"shpText", textGrey},             {"shpButton", buttonGrey},              {"chkStampa", printCheckGrey},
    };
    for (const Panel &panel : panels) {
        if (objectName == QLatin1String(panel.name))
            return QColor(panel.grey, panel.grey, panel.grey);
    }
    return std::nullopt;
}

} // namespace skin

SkinLayout skinLayout(const QSize &window)
{
    using namespace skin;
    const int w = window.width();
    const int h = window.height();
    // Only sizes are clamped at zero; positions may still go negative in a very small window.
    auto span = [](int length) { return std::max(0, length); };

    SkinLayout layout;
    layout.topLeft = QRect(0, 0, topCornerWidth, titleBarHeight);
    // For a 400-wide window, the top edge starts at 24 and is 400-141-24 = 235 wide, so it ends at
    // 259 where topRight begins; the 25-wide corner overlaps it by one pixel.
    layout.top = QRect(topEdgeLeft, 0, span(w - topRightWidth - topEdgeLeft), titleBarHeight);
    layout.topRight = QRect(w - topRightWidth, 0, topRightWidth, titleBarHeight);

    const int sideHeight = span(h - sideTop - bottomHeight);
    layout.left = QRect(0, sideTop, sideWidth, sideHeight);
    layout.right = QRect(w - sideWidth, sideTop, sideWidth, sideHeight);

    // For a window shorter than 5 pixels this is negative; the bottom pieces then start above the
    // window.
    const int bottomTop = h - bottomHeight;
    layout.bottomLeft = QRect(0, bottomTop, bottomLeftWidth, bottomHeight);
    // Starts one pixel inside the bottom-left corner; at width 400 its width is 400-145-24 = 231,
    // reaching 255 where bottomRight begins.
    layout.bottom = QRect(bottomLeftWidth - 1, bottomTop, span(w - bottomRightWidth - (bottomLeftWidth - 1)), bottomHeight);
    layout.bottomRight = QRect(w - bottomRightWidth, bottomTop, bottomRightWidth, bottomHeight);

    layout.icon = QPoint(iconLeft, iconTop);
    // At width 400, the help link sits at x 298, and minimize, maximize and close at x 337, 353
    // and 373, each 17 pixels square.
    layout.help = QPoint(w - helpFromRight, captionButtonTop);
    const QSize button(captionButtonSize, captionButtonSize);
    layout.minimize = QRect(QPoint(w - minimizeFromRight, captionButtonTop), button);
    layout.maximize = QRect(QPoint(w - maximizeFromRight, captionButtonTop), button);
    layout.close = QRect(QPoint(w - closeFromRight, captionButtonTop), button);
    // The title ends 4 pixels before the help link: at width 400 it is 400-102-4-26 = 268 wide.
    layout.title = QRect(titleLeft, captionButtonTop, span(w - helpFromRight - 4 - titleLeft), captionButtonSize);
    return layout;
}

} // namespace brenzola
