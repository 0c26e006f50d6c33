#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brenzola {

class BackgroundWrite;

// The strip a window embeds (in its layout or above its status bar) while a long write runs:
// a bar, "n di m" and "Annulla", which cancels the write. It shows itself when the write it
// follows starts and hides when it ends; the window keeps the rest of its controls, and
// disables those that write.
class WriteProgressStrip : public QWidget {
    Q_OBJECT

public:
    explicit WriteProgressStrip(QWidget *parent = nullptr);

    // Follows one write from now on (a strip follows a single write object; following
    // another leaves the first).
    void follow(BackgroundWrite *write);

    QProgressBar *bar() const { return m_bar; }
    QLabel *counter() const { return m_counter; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void begin();
    void advance(int done, int total);
    void cancelling();

    QPointer<BackgroundWrite> m_write;
    QProgressBar *m_bar;
    QLabel *m_counter;
    QPushButton *m_cancel;
};

} // namespace brenzola
