#pragma once

#include "ui/RecordEditor.h"

class QLabel;

namespace brenzola {

// The firm's own data: the one row of tblAnagraficaDitta, shown and changed in place.
class frmAnagraficaDitta : public RecordEditor {
    Q_OBJECT

public:
    explicit frmAnagraficaDitta(QSqlDatabase db, QWidget *parent = nullptr);
    // Puts the one row back if the table lost it, then sets the window up as every archive.
    void Init() override;

    static constexpr QSize smallestSize{520, 400};

protected:
    // The firm's row can be changed whenever it is there, its name still empty included: a
    // new installation enters its name through this very window.
    bool recordPresent() const override;

private:
    QLabel *m_lblDenominazione;
};

} // namespace brenzola
