// Paints the pictures the program draws itself (frame pieces, caption buttons, splash, about
// and wizard pictures, textures, the program icon and the hand pointer) into PNG files.
// The build runs it once and compiles the results in; nothing it writes is kept in the
// repository. Usage: brenzola_drawpictures <output folder>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The frame's steel blue, from the light top of the title bar down to its outline.
const QColor titleTop(0x6b, 0x8f, 0xbf);
const QColor titleBottom(0x2e, 0x4b, 0x73);
const QColor frameLight(0x5a, 0x7f, 0xaf);
const QColor frameMid(0x2e, 0x4b, 0x73);
const QColor frameShadow(0x23, 0x39, 0x5a);
const QColor outline(0x1b, 0x2d, 0x45);
const QColor highlight(0x9d, 0xb7, 0xda);
const QColor paper(0xfb, 0xf8, 0xf0);
const QColor tagGold(0xe8, 0xa3, 0x3d);
const QColor tagGoldDark(0xb0, 0x74, 0x1c);

// Set once by main from its single argument before any picture is drawn; save prefixes every
// picture name with it, so names such as "bmp/101" end up in subfolders of it.
QString g_folder;
// Counts the files that could not be written. Drawing goes on after a failure so that every other
// picture is still produced, and main turns a non-zero count into exit status 1.
int g_failures = 0;

// Writes name + ".png" under the output folder. It creates the subfolder named in the picture's
// name (bmp, gif, ico, icons) first, since QImage::save does not create folders.
void save(const QImage &image, const QString &name)
{
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

QImage canvas(int width, int height, const QColor &fill = Qt::transparent)
{
    // Premultiplied ARGB32 is the raster format QPainter draws into most directly, and it keeps an
    // alpha channel so unpainted corners stay see-through in the PNG.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QImage paint(int width, int height, const std::function<void(QPainter &)> &draw)
{
    // Every painted picture starts fully transparent and gets antialiased shapes and text; the
    // caller's lambda does all the drawing in the image's own pixel coordinates.
    QImage image = canvas(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    return image;
}

// The same few pseudo-random numbers on every build, so the textures never change by chance.
class Noise {
public:
    explicit Noise(quint32 start) : m_state(start) {}
    int next(int range)
    {
        // A linear congruential step: quint32 arithmetic wraps modulo 2^32. For start 601 the
        // first state is 601 * 1664525 + 1013904223 = 2014283748, which still fits in 32 bits.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods, so the result is taken from
        // bit 16 up. Continuing the example, 2014283748 >> 16 = 30735, and next(7) gives 30735 % 7
        // = 5.
        return int((m_state >> 16) % quint32(range));
    }

private:
    quint32 m_state;
};

QColor titleAt(int y)
{
    // t runs from 0 at the top row to 1 at row 24, the last row of the 25-pixel-high title pieces,
    // so that row gets titleBottom exactly and row 12 gets the colour halfway between the two.
    const double t = y / 24.0;
    return QColor::fromRgbF(titleTop.redF() + (titleBottom.redF() - titleTop.redF()) * t,
                            titleTop.greenF() + (titleBottom.greenF() - titleTop.greenF()) * t,
                            titleTop.blueF() + (titleBottom.blueF() - titleTop.blueF()) * t);
}

// The title bar: a vertical gradient with a highlight under the outline.
void fillTitle(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        // Rows 0 and 1 are overridden with the outline and the highlight; the gradient only shows
        // from row 2 down, but it is still sampled at the row's own y so every piece with this
        // height matches row by row.
        const QColor c = y == 0 ? outline : y == 1 ? highlight : titleAt(y);
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, c);
    }
}

// Across a side edge from the outside in: outline, light bevel, body, body, inner shadow.
const QColor edgeColumns[5] = {outline, frameLight, frameMid, frameMid, frameShadow};

void frameLeftStrip(QImage &image, int fromY)
{
    // Needs an image at least 5 pixels wide. Column 0 is the outside, so the outline ends up on
    // the image's left border.
    for (int y = fromY; y < image.height(); ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixelColor(x, y, edgeColumns[x]);
}

void frameRightStrip(QImage &image, int fromY)
{
    const int w = image.width();
    // The same five columns mirrored: x = 0 writes the last column, so the outline is again on the
    // outside edge.
    for (int y = fromY; y < image.height(); ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixelColor(w - 1 - x, y, edgeColumns[x]);
}

void frameBottomRows(QImage &image)
{
    const int h = image.height();
    // Row index y counts from the bottom, so the outline is the image's last row and the inner
    // shadow sits four rows above it.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < 5; ++y)
            image.setPixelColor(x, h - 1 - y, edgeColumns[y]);
}

void drawFramePieces()
{
    // 101 top-left corner: the title bar, closed by the outline on the left.
    QImage topLeft = canvas(25, 25);
    fillTitle(topLeft);
    // Column 0 is outlined on every row; column 1 keeps the highlight on row 1 so the highlight
    // line turns the corner, and takes the light bevel below it.
    for (int y = 0; y < 25; ++y)
        topLeft.setPixelColor(0, y, outline);
    for (int y = 1; y < 25; ++y)
        topLeft.setPixelColor(1, y, y == 1 ? highlight : frameLight);
    save(topLeft, QStringLiteral("bmp/101"));

    // 102 top edge: stretched sideways, so a narrow slice is enough.
    QImage top = canvas(8, 25);
    fillTitle(top);
    save(top, QStringLiteral("bmp/102"));

    // 103 top-right corner: behind the help link and the three caption buttons, with a
    // slightly darker tray that holds the buttons together.
    QImage topRight = canvas(141, 25);
    // The tray's rectangle sits on half-pixel coordinates so its 1-pixel pen falls on whole
    // pixels. It spans x 74.5 to 137.5, stopping short of the two edge columns drawn below.
    fillTitle(topRight);
    {
        QPainter p(&topRight);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.setBrush(QColor(0, 0, 0, 28));
        p.drawRoundedRect(QRectF(74.5, 2.5, 63, 20), 4, 4);
    }
    // The right border is set after the tray is painted so nothing drawn by the painter covers it;
    // row 0 of column 139 keeps the outline from fillTitle because that loop starts at y = 1.
    for (int y = 0; y < 25; ++y)
        topRight.setPixelColor(140, y, outline);
    for (int y = 1; y < 25; ++y)
        topRight.setPixelColor(139, y, frameShadow);
    save(topRight, QStringLiteral("bmp/103"));

    // 104, 105 left and right edges, stretched downwards.
    QImage left = canvas(5, 8);
    frameLeftStrip(left, 0);
    save(left, QStringLiteral("bmp/104"));
    QImage right = canvas(5, 8);
    frameRightStrip(right, 0);
    save(right, QStringLiteral("bmp/105"));

    // 106 bottom-left corner, 107 bottom edge, 108 bottom-right corner with a small grip.
    QImage bottomLeft = canvas(25, 5);
    frameBottomRows(bottomLeft);
    // After the bottom rows and the left strip, the 5 by 5 corner is drawn again below.
    frameLeftStrip(bottomLeft, 0);
    // Each corner pixel takes the colour of the edge that is nearer to the outside: x = 3, y = 1
    // gives min = 1, the light bevel. The bands of the two edges therefore meet on the diagonal
    // instead of one edge cutting across the other.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            bottomLeft.setPixelColor(x, 4 - y, edgeColumns[std::min(x, y)]);
    save(bottomLeft, QStringLiteral("bmp/106"));

    QImage bottom = canvas(8, 5);
    frameBottomRows(bottom);
    save(bottom, QStringLiteral("bmp/107"));

    QImage bottomRight = canvas(145, 5);
    frameBottomRows(bottomRight);
    // The same mitred corner as in 106, mirrored into columns 140 to 144.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            bottomRight.setPixelColor(144 - x, 4 - y, edgeColumns[std::min(x, y)]);
    // Grip dots at x = 110, 114, ... 134, seven in all, on row 2, the middle of the bottom band,
    // counted from the top.
    for (int x = 110; x < 138; x += 4)
        bottomRight.setPixelColor(x, 2, highlight);
    save(bottomRight, QStringLiteral("bmp/108"));
}

// A caption button of the frame: rounded, lit from above, with a white glyph.
QImage captionButton(const QColor &light, const QColor &dark, const std::function<void(QPainter &)> &glyph)
{
    // The button body runs from 0.5 to 16.5 so the 1-pixel outline is crisp. Before the glyph is
    // called the pen is reset to 2-pixel white and the brush cleared; a glyph may set its own pen,
    // as the second and third do.
    return paint(17, 17, [&](QPainter &p) {
        QLinearGradient body(0, 0, 0, 17);
        body.setColorAt(0, light);
        body.setColorAt(1, dark);
        p.setPen(QPen(outline, 1));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(0.5, 0.5, 16, 16), 3, 3);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.drawLine(QPointF(3, 1.5), QPointF(14, 1.5));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    });
}

void drawCaptionButtons()
{
    const QColor blueLight(0x8a, 0xa9, 0xd3);
    const QColor blueDark(0x45, 0x65, 0x92);
    // A short white bar near the bottom of the button.
    save(captionButton(blueLight, blueDark, [](QPainter &p) { p.drawLine(QPointF(5, 12), QPointF(12, 12)); }),
         QStringLiteral("gif/201"));
    // A thin square whose top edge is drawn again with a 2-pixel pen, so it reads as a window with
    // a title bar.
    save(captionButton(blueLight, blueDark,
                       [](QPainter &p) {
                           p.setPen(QPen(Qt::white, 1.2));
                           p.drawRect(QRectF(4.5, 4.5, 8, 8));
                           p.setPen(QPen(Qt::white, 2));
                           p.drawLine(QPointF(4.5, 5.5), QPointF(12.5, 5.5));
                       }),
         QStringLiteral("gif/202"));
    // Red body with a white diagonal cross and round caps.
    save(captionButton(QColor(0xe3, 0x7b, 0x6d), QColor(0xa8, 0x32, 0x2a),
                       [](QPainter &p) {
                           p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
                           p.drawLine(QPointF(5.5, 5.5), QPointF(11.5, 11.5));
                           p.drawLine(QPointF(11.5, 5.5), QPointF(5.5, 11.5));
                       }),
         QStringLiteral("gif/203"));
}

// The calendar's month arrows: 204 back, 205 forward.
void drawCalendarArrows()
{
    auto arrow = [](bool forward) {
        // Both arrows are closed triangles spanning y 2.5 to 13.5. The gradient runs from 2 to 14
        // so it covers the shape with the title colours from top to bottom.
        return paint(16, 16, [forward](QPainter &p) {
            QPainterPath path;
            if (forward) {
                path.moveTo(5, 2.5);
                path.lineTo(12.5, 8);
                path.lineTo(5, 13.5);
            } else {
                path.moveTo(11, 2.5);
                path.lineTo(3.5, 8);
                path.lineTo(11, 13.5);
            }
            path.closeSubpath();
            QLinearGradient body(0, 2, 0, 14);
            body.setColorAt(0, titleTop);
            body.setColorAt(1, titleBottom);
            p.setPen(QPen(outline, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(body);
            p.drawPath(path);
        });
    };
    save(arrow(false), QStringLiteral("gif/204"));
    save(arrow(true), QStringLiteral("gif/205"));
}

// A price tag with its hole and string, pointing left, centred on (0, 0) before the caller
// moves and turns the painter.
void drawPriceTag(QPainter &p, double width, double height, const QString &text)
{
    // With the notch at half the height, the two slanted edges rise and fall by height / 2 over
    // height / 2, so the point is a right angle. For the icon, width 52 and height 27, the point
    // lies at x = -26 and the straight part starts at -12.5.
    const double notch = height / 2;
    QPainterPath tag;
    tag.moveTo(-width / 2, 0);
    tag.lineTo(-width / 2 + notch, -height / 2);
    tag.lineTo(width / 2, -height / 2);
    tag.lineTo(width / 2, height / 2);
    tag.lineTo(-width / 2 + notch, height / 2);
    tag.closeSubpath();
    QLinearGradient body(0, -height / 2, 0, height / 2);
    body.setColorAt(0, tagGold.lighter(115));
    body.setColorAt(1, tagGold);
    // The outline thickens with the tag's size but never drops below 1 pixel: a height of 40 gives
    // about 1.67, and 27 gives 1.125.
    p.setPen(QPen(tagGoldDark, std::max(1.0, height / 24)));
    p.setBrush(body);
    p.drawPath(tag);

    // The hole's radius is a ninth of the height. It sits at 85 % of the notch from the point: for
    // the icon that is radius 3 at x = -14.525.
    const double hole = height / 9;
    const QPointF holeCentre(-width / 2 + notch * 0.85, 0);
    p.setBrush(Qt::white);
    p.drawEllipse(holeCentre, hole, hole);

    // The text box starts 1.3 notches from the point, clear of the hole. The bold font is half the
    // tag's height, truncated to whole pixels: 13 for a height of 27.
    if (!text.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(int(height * 0.5));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(-width / 2 + notch * 1.3, -height / 2, width - notch * 1.3, height), Qt::AlignCenter, text);
    }
}

// A sheet of a price list: a heading bar, then rows of description, dotted leader and price.
void drawPriceSheet(QPainter &p, const QRectF &sheet, int rows, bool withPrices)
{
    // A translucent copy shifted 3 right and 4 down is painted first, as the drop shadow the paper
    // then covers.
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(sheet.translated(3, 4), 3, 3);
    p.setPen(QPen(QColor(0xc9, 0xc2, 0xb0), 1));
    p.setBrush(paper);
    p.drawRoundedRect(sheet, 3, 3);

    const double margin = sheet.width() * 0.09;
    const double heading = sheet.height() * 0.11;
    p.setPen(Qt::NoPen);
    p.setBrush(titleBottom);
    p.drawRect(QRectF(sheet.left() + margin, sheet.top() + margin, sheet.width() - 2 * margin, heading));

    QFont priceFont(QStringLiteral("DejaVu Sans Mono"));
    // The rows share what is left after both margins and 1.6 heading heights. For the splash
    // sheet, 156 by 200 with 8 rows, the margin is 14.04 and the heading 22, so each row gets (200
    // - 28.08 - 35.2) / 8 ≈ 17.09 and the font int(9.4) = 9 pixels.
    const double rowHeight = (sheet.height() - 2 * margin - heading * 1.6) / rows;
    priceFont.setPixelSize(std::max(6, int(rowHeight * 0.55)));
    p.setFont(priceFont);
    static const char *const prices[] = {"12,50", "8,90", "149,00", "3,75", "27,40", "64,00", "1,95", "19,99"};
    for (int i = 0; i < rows; ++i) {
        const double y = sheet.top() + margin + heading * 1.6 + i * rowHeight + rowHeight / 2;
        // The grey bar that stands for a description cycles through 30, 45, 40 and 35 % of the
        // inner width for rows 0 to 3, because (i * 7) % 4 gives 0, 3, 2, 1, then repeats.
        const double descriptionWidth = (sheet.width() - 2 * margin) * (0.30 + 0.05 * ((i * 7) % 4));
        p.setPen(QPen(QColor(0x8a, 0x8f, 0x99), std::max(1.5, rowHeight * 0.22), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(sheet.left() + margin, y), QPointF(sheet.left() + margin + descriptionWidth, y));
        // Real prices need the wider right column (26 % of the sheet). Without them, a gold bar in
        // a 16 % column stands for the price. The dotted leader fills the gap between the bar and
        // that column.
        const double priceLeft = sheet.right() - margin - (withPrices ? sheet.width() * 0.26 : sheet.width() * 0.16);
        p.setPen(QPen(QColor(0xb8, 0xb8, 0xb8), 1, Qt::DotLine));
        p.drawLine(QPointF(sheet.left() + margin + descriptionWidth + 4, y + 1), QPointF(priceLeft - 3, y + 1));
        if (withPrices) {
            p.setPen(QColor(0x2a, 0x2a, 0x2a));
            // The price strings repeat every eight rows via i % 8.
            p.drawText(QRectF(priceLeft, y - rowHeight / 2, sheet.right() - margin - priceLeft, rowHeight),
                       Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(prices[i % 8]));
        } else {
            p.setPen(QPen(tagGoldDark, std::max(1.5, rowHeight * 0.22), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(priceLeft, y), QPointF(sheet.right() - margin, y));
        }
    }
}

void fillBackdrop(QPainter &p, const QRectF &area)
{
    // A diagonal dark-blue gradient, lightened by a white glow centred at 20 % across and 10 %
    // down. The glow's radius is 0.9 of the width and it fades to fully transparent.
    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0, QColor(0x3d, 0x5f, 0x8c));
    sky.setColorAt(1, QColor(0x16, 0x28, 0x42));
    p.fillRect(area, sky);
    QRadialGradient glow(area.left() + area.width() * 0.2, area.top() + area.height() * 0.1, area.width() * 0.9);
    glow.setColorAt(0, QColor(255, 255, 255, 45));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(area, glow);
}

void drawSplash()
{
    save(paint(400, 263,
               [](QPainter &p) {
                   fillBackdrop(p, QRectF(0, 0, 400, 263));

                   // save and restore keep each translate and rotate to the one shape, so the next
                   // shape starts again from the image's own coordinates.
                   p.save();
                   p.translate(310, 130);
                   p.rotate(6);
                   drawPriceSheet(p, QRectF(-78, -100, 156, 200), 8, true);
                   p.restore();

                   p.save();
                   p.translate(236, 204);
                   p.rotate(-18);
                   drawPriceTag(p, 92, 40, QStringLiteral("€"));
                   p.restore();

                   QFont title(QStringLiteral("DejaVu Serif"));
                   title.setBold(true);
                   title.setPixelSize(40);
                   p.setFont(title);
                   // The title is drawn twice: a translucent black copy 2 pixels right and down
                   // serves as its shadow, then the white text on top.
                   p.setPen(QColor(0, 0, 0, 90));
                   p.drawText(QPointF(26, 98), QStringLiteral("Brenzola"));
                   p.setPen(Qt::white);
                   p.drawText(QPointF(24, 96), QStringLiteral("Brenzola"));

                   p.setPen(QPen(tagGold, 2));
                   p.drawLine(QPointF(26, 110), QPointF(178, 110));

                   QFont subtitle(QStringLiteral("DejaVu Sans"));
                   subtitle.setPixelSize(15);
                   p.setFont(subtitle);
                   p.setPen(QColor(0xdd, 0xe6, 0xf2));
                   p.drawText(QPointF(26, 134), QStringLiteral("Listini prezzi di vendita"));
               }),
         QStringLiteral("gif/501"));
}

void drawAbout()
{
    save(paint(120, 230,
               [](QPainter &p) {
                   fillBackdrop(p, QRectF(0, 0, 120, 230));
                   p.save();
                   p.translate(60, 98);
                   p.rotate(-4);
                   drawPriceSheet(p, QRectF(-40, -62, 80, 124), 6, false);
                   p.restore();
                   p.save();
                   p.translate(62, 178);
                   p.rotate(-14);
                   drawPriceTag(p, 64, 28, QStringLiteral("€"));
                   p.restore();
               }),
         QStringLiteral("gif/502"));
}

// The two wizard strips share a backdrop; the catalogue generator shows a web page built from
// a price list, the FTP window the pages going up to a server.
void drawWizardStrips()
{
    const int width = 140;
    const int height = 300;
    save(paint(width, height,
               [&](QPainter &p) {
                   fillBackdrop(p, QRectF(0, 0, width, height));
                   // a browser window around a price sheet
                   const QRectF window(14, 60, 112, 150);
                   p.setPen(QPen(outline, 1));
                   p.setBrush(QColor(0xe9, 0xee, 0xf5));
                   p.drawRoundedRect(window, 4, 4);
                   p.setBrush(frameLight);
                   // A 16-pixel title bar over the window's top, then a white address field and
                   // three small dots on its left.
                   p.drawRoundedRect(QRectF(window.left(), window.top(), window.width(), 16), 4, 4);
                   p.setBrush(Qt::white);
                   p.drawRoundedRect(QRectF(window.left() + 22, window.top() + 3.5, window.width() - 28, 9), 2, 2);
                   for (int i = 0; i < 3; ++i)
                       p.drawEllipse(QPointF(window.left() + 6 + i * 5, window.top() + 8), 1.6, 1.6);
                   drawPriceSheet(p, QRectF(window.left() + 10, window.top() + 24, window.width() - 20, window.height() - 32), 6, false);
                   QFont font(QStringLiteral("DejaVu Sans"));
                   font.setBold(true);
                   font.setPixelSize(20);
                   p.setFont(font);
                   p.setPen(Qt::white);
                   p.drawText(QRectF(0, 230, width, 40), Qt::AlignCenter, QStringLiteral("Web"));
               }),
         QStringLiteral("gif/503"));

    save(paint(width, height,
               [&](QPainter &p) {
                   fillBackdrop(p, QRectF(0, 0, width, height));
                   // the server
                   const QRectF server(40, 40, 60, 78);
                   QLinearGradient metal(server.topLeft(), server.topRight());
                   metal.setColorAt(0, QColor(0xd9, 0xdd, 0xe3));
                   metal.setColorAt(1, QColor(0x9a, 0xa3, 0xaf));
                   p.setPen(QPen(outline, 1));
                   p.setBrush(metal);
                   p.drawRoundedRect(server, 4, 4);
                   for (int i = 0; i < 3; ++i) {
                       const double y = server.top() + 12 + i * 20;
                       p.setBrush(QColor(0x5b, 0x63, 0x6e));
                       p.drawRect(QRectF(server.left() + 8, y, server.width() - 22, 8));
                       p.setBrush(QColor(0x7c, 0xd6, 0x5a));
                       p.drawEllipse(QPointF(server.right() - 8, y + 4), 2.5, 2.5);
                   }
                   // the upward arrow
                   QPainterPath arrow;
                   arrow.moveTo(70, 128);
                   arrow.lineTo(90, 152);
                   arrow.lineTo(78, 152);
                   arrow.lineTo(78, 176);
                   arrow.lineTo(62, 176);
                   arrow.lineTo(62, 152);
                   arrow.lineTo(50, 152);
                   arrow.closeSubpath();
                   p.setBrush(tagGold);
                   p.setPen(QPen(tagGoldDark, 1));
                   p.drawPath(arrow);
                   // the pages going up
                   for (int i = 2; i >= 0; --i)
                       drawPriceSheet(p, QRectF(34 + i * 8, 186 + i * 6, 56, 68), 4, false);
                   QFont font(QStringLiteral("DejaVu Sans"));
                   font.setBold(true);
                   font.setPixelSize(20);
                   p.setFont(font);
                   p.setPen(Qt::white);
                   p.drawText(QRectF(0, 262, width, 34), Qt::AlignCenter, QStringLiteral("FTP"));
               }),
         QStringLiteral("gif/504"));
}

// A tile repeats without seams when every feature repeats within it: per-pixel grain and
// diagonal lines whose period divides the tile's side.
QImage textureTile(int side, const QColor &base, int grain, int linePeriod, int lineShade, quint32 start)
{
    // RGB32 has no alpha channel because the texture is always opaque.
    QImage tile(side, side, QImage::Format_RGB32);
    Noise noise(start);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Grain is uniform in -grain to +grain: next(2 * grain + 1) gives 0 to 2 * grain. In
            // the 601 tile the first pixel draws 5 - 3 = +2, then adds the line shade of -5
            // because (0 + 0) % 8 == 0. That gives -3, so 0xee becomes 235.
            int shade = noise.next(2 * grain + 1) - grain;
            if ((x + y) % linePeriod == 0)
                shade += lineShade;
            // Clamping keeps each channel in 0 to 255 when the grain and the line shade push a
            // channel past either end.
            tile.setPixelColor(x, y, QColor(std::clamp(base.red() + shade, 0, 255), std::clamp(base.green() + shade, 0, 255),
                                            std::clamp(base.blue() + shade, 0, 255)));
        }
    }
    return tile;
}

void drawTextures()
{
    // 601: the bars and the tree pane, light and quiet behind text.
    save(textureTile(32, QColor(0xee, 0xec, 0xe6), 3, 8, -5, 601), QStringLiteral("gif/601"));
    // 602: the client area behind the child windows, darker so that they stand out.
    save(textureTile(64, QColor(0x8e, 0x9a, 0xa8), 4, 16, 6, 602), QStringLiteral("gif/602"));
}

void drawProgramIcon()
{
    save(paint(64, 64,
               [](QPainter &p) {
                   p.translate(32, 32);
                   p.rotate(-35);
                   // A negative angle turns the tag anticlockwise on screen, because y points down
                   // in QPainter.
                   drawPriceTag(p, 52, 27, QStringLiteral("B"));
               }),
         QStringLiteral("ico/101"));
}

// The same icon for the desktop's menus: the sizes of the icon theme, painted rather than
// scaled, and the scalable one as SVG with the letter turned into a path, so that no font on
// the user's machine changes it.
void drawDesktopIcons()
{
    for (const int side : {48, 128, 256}) {
        save(paint(side, side,
                   [side](QPainter &p) {
                       // Scaling by side / 64 reuses the 64-pixel geometry unchanged: a factor of
                       // 0.75 for 48, 2 for 128 and 4 for 256. The shapes are painted at the
                       // target size, not resampled.
                       p.scale(side / 64.0, side / 64.0);
                       p.translate(32, 32);
                       p.rotate(-35);
                       drawPriceTag(p, 52, 27, QStringLiteral("B"));
                   }),
             QStringLiteral("icons/%1").arg(side));
    }

    // These values repeat drawPriceTag's sizes for the icon so that the SVG matches the PNGs:
    // notch 13.5, text box starting at -8.45 and 34.45 wide, font 13 pixels.
    const double width = 52, height = 27, notch = height / 2;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(height * 0.5));
    const QRectF letterBox(-width / 2 + notch * 1.3, -height / 2, width - notch * 1.3, height);
    QPainterPath letter;
    // addText puts the baseline at y = 0. The path is then moved so the centre of its bounding box
    // lands on the text box's centre.
    letter.addText(0, 0, font, QStringLiteral("B"));
    const QRectF drawn = letter.boundingRect();
    letter.translate(letterBox.center() - drawn.center());

    QString pathData;
    for (int i = 0; i < letter.elementCount(); ++i) {
        const QPainterPath::Element e = letter.elementAt(i);
        // A curve's two control points follow its CurveTo as data elements, written after it.
        const char *command = e.type == QPainterPath::MoveToElement   ? "M"
                              : e.type == QPainterPath::LineToElement ? "L"
                              : e.type == QPainterPath::CurveToElement ? "C"
                                                                       : " ";
        // Each element is written as its command letter followed by x and y with three decimals.
        // The two control points after a CurveTo get only a blank as separator, so "C" ends up
        // followed by the three coordinate pairs SVG's C command expects.
        pathData += QStringLiteral("%1%2 %3").arg(QLatin1String(command)).arg(e.x, 0, 'f', 3).arg(e.y, 0, 'f', 3);
    }

    const QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
        "<defs><linearGradient id=\"body\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\" gradientUnits=\"userSpaceOnUse\">"
        "<stop offset=\"0\" stop-color=\"%3\"/><stop offset=\"1\" stop-color=\"%4\"/></linearGradient></defs>\n"
        "<g transform=\"translate(32 32) rotate(-35)\">\n"
        "<path d=\"M%5 0L%6 %1L%7 %1L%7 %2L%6 %2Z\" fill=\"url(#body)\" stroke=\"%8\" stroke-width=\"%9\"/>\n"
        "<circle cx=\"%10\" cy=\"0\" r=\"%11\" fill=\"#ffffff\" stroke=\"%8\" stroke-width=\"%9\"/>\n"
        "<path d=\"%12\" fill=\"#ffffff\" fill-rule=\"nonzero\"/>\n"
        "</g>\n</svg>\n")
        .arg(-height / 2).arg(height / 2)
        .arg(tagGold.lighter(115).name(), tagGold.name())
        .arg(-width / 2).arg(-width / 2 + notch).arg(width / 2)
        .arg(tagGoldDark.name())
        .arg(std::max(1.0, height / 24))
        .arg(-width / 2 + notch * 0.85)
        .arg(height / 9)
        .arg(pathData);
    const QString path = g_folder + QStringLiteral("/icons/scalable.svg");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate drops a longer file left by an earlier run. A failed open, write or flush counts as
    // a failure like a failed PNG.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

// The pointer of clickable controls: a hand with the index finger up; the finger's tip is
// the pointer's hot spot (12, 1), which the program knows.
void drawHandPointer()
{
    save(paint(32, 32,
               [](QPainter &p) {
                   QPainterPath hand;
                   hand.addRoundedRect(QRectF(9.5, 0.5, 5.5, 17), 2.75, 2.75);          // index finger
                   hand.addRoundedRect(QRectF(14.5, 9.5, 5, 10), 2.5, 2.5);            // middle finger
                   hand.addRoundedRect(QRectF(19, 10.5, 5, 9), 2.5, 2.5);              // ring finger
                   hand.addRoundedRect(QRectF(23.5, 12, 4.5, 8), 2.25, 2.25);          // little finger
                   QPainterPath palm;
                   palm.addRoundedRect(QRectF(9.5, 14, 18.5, 14.5), 4, 4);
                   QPainterPath thumb;
                   thumb.moveTo(10, 17);
                   thumb.lineTo(5, 12.5);
                   thumb.cubicTo(3, 11, 1, 13, 2.5, 15.5);
                   thumb.lineTo(10, 25);
                   thumb.closeSubpath();
                   // The finger, palm and thumb shapes overlap. Uniting them and simplifying
                   // leaves one outline, so the black pen traces only the silhouette and draws no
                   // lines inside the hand.
                   const QPainterPath whole = hand.united(palm).united(thumb).simplified();
                   p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                   p.setBrush(Qt::white);
                   p.drawPath(whole);
                   p.setPen(QPen(QColor(0x70, 0x70, 0x70), 0.8));
                   // Short grey creases where the fingers meet the palm, at the boundaries between
                   // neighbouring fingers.
                   p.drawLine(QPointF(14.8, 14), QPointF(14.8, 18));
                   p.drawLine(QPointF(19.3, 14), QPointF(19.3, 18.5));
                   p.drawLine(QPointF(23.8, 15), QPointF(23.8, 19));
               }),
         QStringLiteral("ico/102"));
}

} // namespace

int main(int argc, char **argv)
{
    // Painting text needs a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform must be set before QGuiApplication is constructed, because the constructor
    // loads the platform plugin. It also strips the options Qt recognises from argc and argv, so
    // the count checked next is the remaining arguments.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        // Exit status 2 marks wrong usage, kept apart from 1, which main returns when pictures
        // could not be written.
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);

    // Each function writes its own files and only shares the folder and the failure count, so the
    // order of these calls does not affect the output.
    drawFramePieces();
    drawCaptionButtons();
    drawCalendarArrows();
    drawSplash();
    drawAbout();
    drawWizardStrips();
    drawTextures();
    drawProgramIcon();
    drawDesktopIcons();
    drawHandPointer();
    return g_failures == 0 ? 0 : 1;
}
