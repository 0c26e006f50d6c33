#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brenzola {

// The first start of a database without users: the administrator is created here, with the
// same character rules the login window applies, before anybody can sign in.
class frmPrimoAvvio : public QDialog {
    Q_OBJECT

public:
    explicit frmPrimoAvvio(QSqlDatabase db, QWidget *parent = nullptr);
    void Init();

private:
    void create();
    void showProblem(const QString &text);

    QSqlDatabase m_db;
    QLabel *m_lblSpiegazione;
    QLineEdit *m_txtDenominazione;
    QLineEdit *m_txtUsername;
    QLineEdit *m_txtPassword;
    QLineEdit *m_txtConferma;
    QLabel *m_lblProblema;
    QPushButton *m_cmdCrea;
    QPushButton *m_cmdAnnulla;
};

} // namespace brenzola
