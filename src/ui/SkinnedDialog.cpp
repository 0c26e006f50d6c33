/*
 * Builds frameless modal dialogs whose frame is made of child widgets found by object name.
 * createFrame can create the standard pieces, and addPanel, addButtonLabel and addSectionHeading
 * add the dialog's own. layoutSkin runs from DrawSkin and from every resize: it fetches the
 * rectangles from skinLayout, fills in missing pictures, stacks the caption parts above the
 * content and the panels below it, and colours the window and the panels. Dragging uses the window
 * manager's move where it is available, with m_dragOffset kept only for the manual fallback. The
 * event filter turns a left press on imgClose into reject().
 */
#include "ui/SkinnedDialog.h"

#include "ui/Pictures.h"
#include "ui/SkinGeometry.h"
#include "ui/WindowHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

#include <iterator>

namespace brenzola {

namespace {

// These must match the names createFrame gives, since every later lookup goes through findChild.
const QString frameIconName = QStringLiteral("imgIcon");
const QString closeName = QStringLiteral("imgClose");
const QString titleName = QStringLiteral("lblIntestazioneFinestra");
const QString helpName = QStringLiteral("lblAiuto");

// Pairs an object name and a picture number with a pointer to the SkinLayout member that holds its
// place, so layoutSkin can loop over the pieces.
struct FramePiece {
    const char *name;
    int bitmap;
    QRect SkinLayout::*rect;
};

constexpr FramePiece framePieces[] = {
    {"imgTopLeft", 101, &SkinLayout::topLeft},       {"imgTop", 102, &SkinLayout::top},
    {"imgTopRight", 103, &SkinLayout::topRight},     {"imgLeft", 104, &SkinLayout::left},
    {"imgRight", 105, &SkinLayout::right},           {"imgBottomLeft", 106, &SkinLayout::bottomLeft},
    {"imgBottom", 107, &SkinLayout::bottom},         {"imgBottomRight", 108, &SkinLayout::bottomRight},
};

// Loaded as GIF pictures, unlike the frame pieces, which are loaded as bitmaps.
constexpr FramePiece captionButtons[] = {
    {"imgMinimize", 201, &SkinLayout::minimize},
    {"imgMaximize", 202, &SkinLayout::maximize},
    {"imgClose", 203, &SkinLayout::close},
};

void paintBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget paints its Window colour only when it fills its own background.
    widget->setAutoFillBackground(true);
}

// A frame image gets its own picture only when it has none: a dialog may bring its own.
void placePicture(QWidget *widget, int number, PictureKind kind, const QRect &rect)
{
    // A widget that is not a label gets only its geometry.
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->pixmap().isNull())
            label->setPixmap(cLoadResPicture::LoadResPicture(number, kind));
        // The edges are stretched along the window; the corners fit their picture anyway.
        label->setScaledContents(true);
    }
    widget->setGeometry(rect);
}

} // namespace

SkinnedDialog::SkinnedDialog(QWidget *parent) : QDialog(parent)
{
    // Without the system title bar, the frame and the window dragging come from this class's child
    // widgets and mouse handlers.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
}

void SkinnedDialog::createFrame(const QString &title)
{
    // Each label is parented to the dialog, which deletes it. Children created later stack above
    // earlier ones, so the caption pictures end up over the frame pieces.
    auto makeLabel = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    for (const FramePiece &piece : framePieces)
        makeLabel(piece.name);
    makeLabel("imgIcon");
    for (const FramePiece &button : captionButtons)
        makeLabel(button.name);
    // Gives imgClose the customPointer property, as addButtonLabel does for its labels.
    findChild<QLabel *>(closeName)->setProperty("customPointer", true);

    QLabel *heading = makeLabel("lblIntestazioneFinestra");
    heading->setText(title);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(palette);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWindowTitle(title);
}

void SkinnedDialog::setIconPicture(int gifNumber)
{
    // Does nothing when there is no imgIcon; the picture is taken at 16×16.
    if (auto *icon = findChild<QLabel *>(frameIconName))
        icon->setPixmap(pictures::icon(gifNumber).pixmap(QSize(16, 16)));
}

QLabel *SkinnedDialog::titleLabel() const
{
    return findChild<QLabel *>(titleName);
}

QFrame *SkinnedDialog::addPanel(const char *name, const QRect &geometry)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(geometry);
    // Without it the colour DrawSkin() puts into the panel's palette would not be painted.
    frame->setAutoFillBackground(true);
    return frame;
}

QLabel *SkinnedDialog::addButtonLabel(const char *name, const QRect &geometry)
{
    auto *button = new QLabel(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setAlignment(Qt::AlignCenter);
    button->setProperty("customPointer", true);
    // Only a left press on imgClose is handled by eventFilter; for any other label the event goes
    // on to QDialog.
    button->installEventFilter(this);
    return button;
}

QLabel *SkinnedDialog::addSectionHeading(const QRect &geometry)
{
    auto *heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("lblTitoloSezione"));
    heading->setGeometry(geometry);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(palette);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

void SkinnedDialog::DrawSkin()
{
    // Held for the duration of the layout, so the busy pointer ends when this returns.
    const BusyPointer busy;
    layoutSkin();
}

void SkinnedDialog::layoutSkin()
{
    // Recomputed from the current size on every call, so repeated calls just re-place everything.
    const SkinLayout layout = skinLayout(size());

    for (const FramePiece &piece : framePieces) {
        if (auto *widget = findChild<QWidget *>(QString::fromLatin1(piece.name)))
            placePicture(widget, piece.bitmap, PictureKind::Bitmap, layout.*piece.rect);
    }
    for (const FramePiece &button : captionButtons) {
        if (auto *widget = findChild<QWidget *>(QString::fromLatin1(button.name))) {
            placePicture(widget, button.bitmap, PictureKind::Gif, layout.*button.rect);
            // Raised above the dialog's own controls, so the caption pictures stay visible and
            // clickable.
            widget->raise();
        }
    }
    if (auto *close = findChild<QWidget *>(closeName))
        close->installEventFilter(this);   // installing twice keeps one filter

    if (auto *icon = findChild<QWidget *>(frameIconName)) {
        icon->move(layout.icon);
        if (auto *label = qobject_cast<QLabel *>(icon); label && !label->pixmap().isNull())
            label->resize(label->pixmap().deviceIndependentSize().toSize());
        icon->raise();
    }
    if (auto *help = findChild<QWidget *>(helpName)) {
        help->move(layout.help);
        help->raise();
    }
    if (auto *heading = findChild<QWidget *>(titleName)) {
        heading->setGeometry(layout.title);
        heading->raise();
    }

    paintBackground(this, skin::windowBackground());
    // Panels lie under every control, as painted shapes do; the background panels lowest.
    for (auto name = std::rbegin(skin::panelNames); name != std::rend(skin::panelNames); ++name) {
        const QString objectName = QString::fromLatin1(*name);
        // Every name in panelNames has an entry in panelColor's table, so the optional always
        // holds a colour here.
        const QColor colour = *skin::panelColor(objectName);
        const QList<QWidget *> panels = findChildren<QWidget *>(objectName);
        for (QWidget *panel : panels) {
            paintBackground(panel, colour);
            panel->lower();
        }
    }
    const QString printCheck = QStringLiteral("chkStampa");
    const QList<QWidget *> checks = findChildren<QWidget *>(printCheck);
    // The print checkboxes are coloured but not lowered; they keep their place among the controls.
    for (QWidget *check : checks)
        paintBackground(check, *skin::panelColor(printCheck));
}

void SkinnedDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The base handler runs first, then the frame is re-placed for the new size.
    layoutSkin();
}

void SkinnedDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // Accepting the press keeps it from reaching the parent widget.
    event->accept();
    // The window manager moves the window best where it can (and on Wayland only it can);
    // elsewhere the dialog follows the pointer itself.
    if (QWindow *window = windowHandle(); window && window->startSystemMove())
        return;
    // If the pointer is at (500,300) with the window at (450,280), the offset is (50,20); moving
    // the pointer to (600,310) then moves the window to (550,290).
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent *event)
{
    // The left button must still be held; the offset exists only for a manual drag.
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends a manual drag; a system move never set the offset.
    if (event->button() == Qt::LeftButton)
        m_dragOffset.reset();
    QDialog::mouseReleaseEvent(event);
}

bool SkinnedDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Handles only a left press on an object named imgClose, whether it is the one createFrame
    // made or one the dialog made itself.
    if (event->type() == QEvent::MouseButtonPress && watched->objectName() == closeName
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        reject();
        // The press is consumed, so the label itself never sees it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace brenzola
