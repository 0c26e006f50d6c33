#pragma once

#include "ui/RecordEditor.h"

class QCheckBox;
class QLineEdit;

namespace brenzola {

// The users of tblUtenti: their contact data, the login name, the password (kept only as a
// hash) and the rights. Open to administrators only.
class frmGestioneUtenti : public RecordEditor {
    Q_OBJECT

public:
    explicit frmGestioneUtenti(QSqlDatabase db, QWidget *parent = nullptr);

    static constexpr QSize smallestSize{560, 520};
    // What the password field shows for a stored password: never the hash, and nothing the
    // keystroke filter lets a user type, so an untouched mask is told from a new password.
    static const QString &passwordMask();

protected:
    Saved save() override;
    // Re-reads the row in its own transaction: an administrator is never deleted.
    Status remove() override;
    void presetNewRecord() override;
    bool deletable() const override;

private:
    bool administratorRow() const;
    // The rights' rules, run for a user's click on a box and for every box a rule changes.
    void boxClicked(QCheckBox *box);
    void setBox(QCheckBox *box, bool checked);

    QLineEdit *m_username;
    QLineEdit *m_password;
    QCheckBox *m_accesso;
    QCheckBox *m_lettura;
    QCheckBox *m_scrittura;
    QCheckBox *m_stampa;
    QCheckBox *m_impostazioni;
    QCheckBox *m_rubrica;
};

} // namespace brenzola
