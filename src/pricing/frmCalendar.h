#pragma once

#include "pricing/CalendarGrid.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brenzola {

// Picks a date from a month grid; OK writes it into the target field as "dd/MM/yyyy",
// Cancel leaves the field as it was.
class frmCalendar : public QDialog {
    Q_OBJECT

public:
    explicit frmCalendar(QWidget *parent = nullptr);
    void Init(QLineEdit *target);

    // The month on show and its circled date.
    const CalendarGrid &grid() const { return m_grid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyLanguage();
    void showDate(QDate date);
    void confirm();

    QPointer<QLineEdit> m_target;
    CalendarGrid m_grid;
    QLabel *m_lblMonthAndYear;
    QLabel *m_imgLeft;
    QLabel *m_imgRight;
    std::array<QLabel *, CalendarGrid::columns> m_lblWeekDay{};
    QWidget *m_picContainer;
    std::array<QLabel *, CalendarGrid::cellCount> m_lblDay{};
    QLabel *m_lblDate;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
};

} // namespace brenzola
