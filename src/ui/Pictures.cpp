#include "ui/Pictures.h"

#include <QFile>
#include <QPainter>

namespace brenzola {

namespace {

QString resourcePath(const char *folder, int number)
{
    return QStringLiteral(":/%1/%2").arg(QLatin1String(folder)).arg(number);
}

const char *folderOf(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Gif:
        return "gif";
    case PictureKind::Bitmap:
        return "bmp";
    case PictureKind::Icon:
        return "ico";
    }
    return "gif";
}

// The tip of the index finger in the hand picture: where a click lands.
constexpr int handHotSpotX = 12;
constexpr int handHotSpotY = 1;

struct TreeImage {
    const char *key;
    const char *resource;
};

// The keys are the ones the settings and the windows use; the resource names avoid blanks.
constexpr TreeImage treeImages[] = {
    {"Listino", ":/tree/listino"},
    {"Cartella Chiusa", ":/tree/cartella-chiusa"},
    {"Cartella Aperta", ":/tree/cartella-aperta"},
    {"Cestino Vuoto", ":/tree/cestino-vuoto"},
    {"Cestino Pieno", ":/tree/cestino-pieno"},
    {"Elemento", ":/tree/elemento"},
    {"Livello", ":/tree/livello"},
    {"Prodotto", ":/tree/prodotto"},
    {"Valuta", ":/tree/valuta"},
    {"Link", ":/tree/link"},
};

} // namespace

QPixmap cLoadResPicture::LoadResPicture(int number, PictureKind kind)
{
    const QString path = resourcePath(folderOf(kind), number);
    if (!QFile::exists(path))
        return {};
    return QPixmap(path);
}

namespace pictures {

QIcon icon(int gifNumber)
{
    const QString large = resourcePath("gif", gifNumber);
    if (!QFile::exists(large))
        return {};
    QIcon result(large);
    // Menus ask for 16 pixels: the set's own small drawing reads better than a shrunk one.
    const QString small = resourcePath("gif16", gifNumber);
    if (QFile::exists(small))
        result.addFile(small);
    return result;
}

QIcon windowIcon()
{
    return QIcon(resourcePath("ico", 101));
}

QCursor handCursor()
{
    const QPixmap hand = cLoadResPicture::LoadResPicture(102, PictureKind::Icon);
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, handHotSpotX, handHotSpotY);
}

void PatternFill(QPainter &painter, const QPixmap &pattern, const QRect &rect)
{
    if (pattern.isNull() || rect.isEmpty())
        return;
    painter.drawTiledPixmap(rect, pattern);
}

QIcon treeImage(const QString &key)
{
    for (const TreeImage &image : treeImages) {
        if (key == QLatin1String(image.key))
            return QIcon(QString::fromLatin1(image.resource));
    }
    return {};
}

QStringList treeImageKeys()
{
    QStringList keys;
    for (const TreeImage &image : treeImages)
        keys.append(QString::fromLatin1(image.key));
    return keys;
}

} // namespace pictures
} // namespace brenzola
