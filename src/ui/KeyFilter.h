#pragma once

#include <QObject>

class QLineEdit;
class QPoint;
class QWidget;

namespace brenzola {

// The keystroke filter of one window: every text field and editable combo box inside it hands
// each typed character to cKeyValidator before the field sees it, according to the field's
// "tag" property. Text that arrives whole, by any road (Ctrl+V or Shift+Ins, the context
// menu's "Incolla", the middle button's paste, a drop), is judged as a paste. Anything else
// in the window (buttons, check boxes, lists, combo boxes that only offer a choice) is left
// alone.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    // Filters the fields already inside `window` and returns the window's filter, which the
    // window owns. Calling it again returns the same filter and picks up fields added since.
    static KeyFilter *install(QWidget *window);

    // Filters `widget` and the fields inside it; for fields created after install().
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyFilter(QWidget *window);
    // The field's menu of the right button, with "Incolla" judged as a paste and, in a
    // locked field, every entry that would change the text disabled.
    void showContextMenu(QLineEdit *edit, const QPoint &globalPosition);

    // True while a replacement event is on its way to a field, so it is not judged twice.
    bool m_delivering = false;
};

} // namespace brenzola
