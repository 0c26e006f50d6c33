#pragma once

#include "ui/SkinnedDialog.h"

#include <QSqlDatabase>

class QLabel;
class QLineEdit;

namespace brenzola {

// Signs a user in: fills CurrentUser() and closes on success; shows the refusal and stays
// open on failure, as many times as the user tries. Shift+Enter signs in, Esc and the close
// picture cancel, Enter alone does nothing.
class frmLogin : public SkinnedDialog {
    Q_OBJECT

public:
    explicit frmLogin(QSqlDatabase db, QWidget *parent = nullptr);
    void Init();

    // The OK button: the same as a left click on it.
    void signIn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSqlDatabase m_db;
    QLabel *m_lblTitoloSezione;
    QLabel *m_lblUsername;
    QLabel *m_lblPassword;
    QLineEdit *m_txtUsername;
    QLineEdit *m_txtPassword;
    QLabel *m_lblBtnOK;
    QLabel *m_lblBtnAnnulla;
    QLabel *m_lblAiuto;
};

} // namespace brenzola
