#pragma once

#include "web/AgendaSites.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

class QAction;
class QLineEdit;
class QToolBar;
class QTreeWidget;

namespace brenzola {

// Picks a web address of the internet agenda for the browser window: the chosen entry's
// address goes into the browser's address box.
class frmSelezioneSitoWeb : public QDialog {
    Q_OBJECT

public:
    explicit frmSelezioneSitoWeb(QSqlDatabase db, QWidget *parent = nullptr);
    void Init(QLineEdit *addressBox);

    QTreeWidget *lvwSeleziona() const { return m_lvwSeleziona; }
    QAction *tool(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FillList();
    // Puts the selected entry's address into the box and closes; nothing without a selection.
    void chooseSelected();
    void selectTool();

    QSqlDatabase m_db;
    QPointer<QLineEdit> m_addressBox;
    QList<agenda::Site> m_sites;
    QToolBar *m_barToolbar;
    QAction *m_mnuSeleziona;
    QAction *m_mnuChiudi;
    QTreeWidget *m_lvwSeleziona;
};

} // namespace brenzola
