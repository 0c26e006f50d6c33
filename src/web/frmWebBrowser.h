#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;
class QWebEngineView;

namespace brenzola {

// Shows web pages inside the program: a published catalogue or a site of the internet
// agenda, without leaving it. An address box with its go button, a tool band (back, forward,
// stop, home, refresh, favourites, close), the page area and a status line.
class frmWebBrowser : public QWidget {
    Q_OBJECT

public:
    explicit frmWebBrowser(QSqlDatabase db, QWidget *parent = nullptr);

    // Texts, tool pictures, the keystroke filter, hand pointers and the window's icon. The
    // page area is left as it is: a window opened again keeps its page.
    void Init();

    // Vai: the page area goes to the address in the box; an empty box goes nowhere.
    void go();

    QAction *tool(const QString &name) const;
    QLineEdit *txtURL() const { return m_txtURL; }
    QPushButton *cmdVai() const { return m_cmdVai; }
    QWebEngineView *webMain() const { return m_webMain; }
    QString statusText() const;

    static constexpr QSize smallestSize{400, 400};
    // What the address box and the page area leave of the window's width and height.
    static constexpr int addressWidthTaken = 76;
    static constexpr int pageWidthTaken = 15;
    static constexpr int pageHeightTaken = 114;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where Home goes: the firm's own web site; failing that, the index page of the catalogue
    // written last, when it is still there; failing that, an empty page.
    QString homeAddress() const;
    void stop();
    void home();
    void chooseFavourite();
    void refreshTools();
    void closeWindow();

    QSqlDatabase m_db;
    QToolBar *m_atbChild;
    QAction *m_mnuIndietro;
    QAction *m_mnuAvanti;
    QAction *m_mnuStop;
    QAction *m_mnuHome;
    QAction *m_mnuAggiorna;
    QAction *m_mnuPreferiti;
    QAction *m_mnuChiudi;
    QLineEdit *m_txtURL;
    QPushButton *m_cmdVai;
    QWebEngineView *m_webMain;
    QStatusBar *m_stbBrowser;
    QLabel *m_status;
};

} // namespace brenzola
