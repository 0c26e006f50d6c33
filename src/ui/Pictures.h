#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace brenzola {

// The program's pictures, compiled in through the Qt resource system under their numbers:
// ":/gif/101", ":/bmp/101", ":/ico/101".
enum class PictureKind { Gif, Bitmap, Icon };

class cLoadResPicture {
public:
    // A null pixmap when there is no such picture.
    static QPixmap LoadResPicture(int number, PictureKind kind = PictureKind::Gif);
};

namespace pictures {

QIcon icon(int gifNumber);       // a tool or menu picture
QIcon windowIcon();              // icon 101
QCursor handCursor();            // icon 102

// Fills the rectangle with the picture repeated from its top-left corner.
void PatternFill(QPainter &painter, const QPixmap &pattern, const QRect &rect);

// The pictures of the price-list tree's image list, by key: "Listino", "Cartella Chiusa",
// "Cartella Aperta", "Cestino Vuoto", "Cestino Pieno", "Elemento", "Livello", "Prodotto" and
// "Valuta" (the currency picker's entries). A null icon for any other key; keys are exact.
QIcon treeImage(const QString &key);
QStringList treeImageKeys();

} // namespace pictures
} // namespace brenzola
