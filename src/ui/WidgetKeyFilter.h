#pragma once

#include <QObject>

class QWidget;

namespace brenzola {

// The keystroke filter of one window: every text field and editable combo box inside it hands
// each typed character to cKeyValidator before the field sees it, according to the field's
// "tag" property. Anything else in the window (buttons, check boxes, lists, combo boxes that
// only offer a choice) is left alone.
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

    // True while a replacement event is on its way to a field, so it is not judged twice.
    bool m_delivering = false;
};

} // namespace brenzola
