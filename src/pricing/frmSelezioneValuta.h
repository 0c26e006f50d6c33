#pragma once

#include "ui/PickerDialog.h"

#include <QPointer>
#include <QSqlDatabase>

class QLineEdit;

namespace brenzola {

// Picks a currency of tblValute: the chosen currency's identifier is written into the
// target field (a hidden field of the list dialog), whose change the caller follows.
class frmSelezioneValuta : public PickerDialog {
    Q_OBJECT

public:
    explicit frmSelezioneValuta(QSqlDatabase db, QWidget *parent = nullptr);
    void Init(QLineEdit *target);

protected:
    void choose(QTreeWidgetItem *entry) override;

private:
    void FillList();

    QSqlDatabase m_db;
    QPointer<QLineEdit> m_target;
};

} // namespace brenzola
