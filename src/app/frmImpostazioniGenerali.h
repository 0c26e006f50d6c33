#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;

namespace brenzola {

// The mail account (with how attached files travel) and the icon set of the tree. It writes only
// the settings store: what it saves takes effect at the next start.
class frmImpostazioniGenerali : public QDialog {
    Q_OBJECT

public:
    // The store defaults to the program's own.
    explicit frmImpostazioniGenerali(QWidget *parent = nullptr, QSettings *store = nullptr);
    ~frmImpostazioniGenerali() override;

    void Init();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void save();

    QSettings *m_store;
    bool m_ownsStore;
    QLabel *m_lblSezione1;
    QLabel *m_lblSmtp;
    QLabel *m_lblNome;
    QLabel *m_lblEmail;
    QLabel *m_lblSicurezza;
    QLabel *m_lblUtente;
    QLabel *m_lblPassword;
    QLabel *m_lblAllegati;
    QLabel *m_lblSezione2;
    QLabel *m_lblSet;
    QLineEdit *m_txtSmtp;
    QLineEdit *m_txtNome;
    QLineEdit *m_txtEmail;
    QComboBox *m_cmbSicurezza;
    QLineEdit *m_txtUtente;
    QLineEdit *m_txtPassword;
    QComboBox *m_cmbAllegati;
    QComboBox *m_cmbSet;
    QLabel *m_lblBackup;
    QSpinBox *m_spnBackup;
    QLabel *m_lblCertificati;
    QLineEdit *m_txtCertificati;
    QPushButton *m_cmdSalva;
    QPushButton *m_cmdAnnulla;
};

} // namespace brenzola
