#pragma once

#include "ui/RecordEditor.h"

class QLineEdit;

namespace brenzola {

// The address book: the contacts of tblRubrica, listed by the initial of their name.
class frmRubrica : public RecordEditor {
    Q_OBJECT

public:
    explicit frmRubrica(QSqlDatabase db, QWidget *parent = nullptr);

    static constexpr QSize smallestSize{560, 480};

protected:
    // Beyond the required name: an e-mail address, when there is one, of the form local@domain.
    bool validate() override;

private:
    QLineEdit *m_email;
};

} // namespace brenzola
