#pragma once

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

class QAction;
class QLineEdit;
class QStatusBar;
class QToolBar;
class QTreeWidget;

namespace brenzola {

// Picks a currency of tblValute: the chosen currency's identifier is written into the
// target field (a hidden field of the list dialog), whose change the caller follows.
class frmSelezioneValuta : public QDialog {
    Q_OBJECT

public:
    explicit frmSelezioneValuta(QSqlDatabase db, QWidget *parent = nullptr);
    void Init(QLineEdit *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FillList();
    // Writes the selected entry's identifier into the target and closes; false when no
    // entry is selected.
    bool chooseSelected();
    void selectTool();

    QSqlDatabase m_db;
    QPointer<QLineEdit> m_target;
    QToolBar *m_barToolbar;
    QAction *m_mnuSeleziona;
    QAction *m_mnuChiudi;
    QTreeWidget *m_lvwSeleziona;
    QStatusBar *m_sbrElementi;
};

} // namespace brenzola
