#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QRect;

namespace brenzola {

// The small modal dialogs with a frame of their own instead of the system's title bar: the
// login, the open-price-lists dialog and the property dialogs of lists, levels and items.
//
// The frame is made of child controls found by object name, each optional: the pieces
// imgTopLeft … imgBottomRight, the icon imgIcon, the caption pictures imgMinimize,
// imgMaximize and imgClose, the help link lblAiuto, the title lblIntestazioneFinestra, and
// panels named shpBackground, shpTitoloSezione, shpLabel, shpText and shpButton (several
// panels may share a name). A dialog either builds the standard controls with createFrame()
// or makes its own; DrawSkin() places whatever is there and skips what is not.
//
// The left button pressed on the dialog's background, a panel or a frame piece drags the
// window; a press on imgClose cancels the dialog, as Esc does.
class SkinnedDialog : public QDialog {
    Q_OBJECT

public:
    explicit SkinnedDialog(QWidget *parent = nullptr);

    // Creates the eight frame pieces, imgIcon, imgMinimize, imgMaximize (decoration only),
    // imgClose and the title label with the given text. Call it before the dialog's own
    // controls are created, so that they stand above the frame.
    void createFrame(const QString &title);

    // Puts the picture of a tool (GIF number) into imgIcon, at the size the title bar holds.
    void setIconPicture(int gifNumber);

    QLabel *titleLabel() const;

    // Lays the frame out for the current size, gives frame pieces without a picture their
    // own, and colours the window and the panels; the busy pointer shows meanwhile. It runs
    // again by itself whenever the dialog is resized.
    void DrawSkin();

protected:
    // A coloured panel (one of the shp… names) at the given place; DrawSkin() gives it its
    // colour. Create panels before the controls that stand on them.
    QFrame *addPanel(const char *name, const QRect &geometry);
    // A label that serves as a button: centred text, the hand pointer, and clicks seen by
    // this dialog's eventFilter().
    QLabel *addButtonLabel(const char *name, const QRect &geometry);
    // The section heading lblTitoloSezione: white bold text, to stand on the shpTitoloSezione
    // panel at the same place.
    QLabel *addSectionHeading(const QRect &geometry);

    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutSkin();

    // Where the pointer held the window when the drag began, relative to its top-left corner.
    std::optional<QPoint> m_dragOffset;
};

} // namespace brenzola
