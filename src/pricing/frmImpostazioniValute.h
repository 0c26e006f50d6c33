#pragma once

#include "ui/RecordEditor.h"

#include <functional>

class QLabel;
class QLineEdit;

namespace brenzola {

// The currencies of tblValute with their exchange rates. Writing takes the settings right on
// top of the right to write; deleting only the right to write.
class frmImpostazioniValute : public RecordEditor {
    Q_OBJECT

public:
    explicit frmImpostazioniValute(QSqlDatabase db, QWidget *parent = nullptr);

    // What the date link does with the date field: by default the calendar, modally.
    using DatePicker = std::function<void(QLineEdit *target)>;
    void setDatePicker(DatePicker picker) { m_pickDate = std::move(picker); }

    static constexpr QSize smallestSize{480, 400};

protected:
    QList<Permission> needs(const QString &tool) const override;
    bool validate() override;
    void memberStates() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_txtCambio;
    QLineEdit *m_txtData;
    QLabel *m_lblLinkData;
    DatePicker m_pickDate;
};

} // namespace brenzola
