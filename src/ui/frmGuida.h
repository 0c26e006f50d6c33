#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;
class QToolBar;

namespace brenzola {

// The program's own help window: the pages of the help folder in a text browser, with back,
// forward, the index and close. One window serves every F1 and the help menu; it stays open
// beside the windows the user works in, and over a modal window it belongs to that window
// for as long as it is open, so that it can still be read, scrolled and followed.
class frmGuida : public QWidget {
    Q_OBJECT

public:
    explicit frmGuida(QWidget *parent = nullptr);

    // Caption, tool texts and pictures.
    void Init();

    // Shows a page of the help folder; the folder of the page is the help folder, whose
    // index.html the index tool opens.
    void showPage(const QString &path);
    void showIndex();

    // Belongs to the modal window in front, or to none: a window that a modal one blocks
    // could not be used until the modal one closes. It goes back to none when that window
    // is done, staying where it is.
    void followModalWindow(QWidget *modal);

    QAction *tool(const QString &name) const;
    QTextBrowser *txtGuida() const { return m_txtGuida; }
    // The page shown, as a local path.
    QString currentPage() const;

private:
    void refreshTools();
    void leaveModalWindow();

    QToolBar *m_barToolbar;
    QAction *m_mnuIndietro;
    QAction *m_mnuAvanti;
    QAction *m_mnuSommario;
    QAction *m_mnuChiudi;
    QTextBrowser *m_txtGuida;
    QString m_folder;
    QPointer<QWidget> m_modal;
};

} // namespace brenzola
