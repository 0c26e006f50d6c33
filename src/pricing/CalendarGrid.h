#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brenzola {

// The month the calendar shows as six weeks of seven days, Sunday first: the last days of
// the month before, every day of the month, then the first days of the month after, until
// the 42 cells are full. One date of the month is circled.
class CalendarGrid {
public:
    static constexpr int columns = 7;
    static constexpr int rows = 6;
    static constexpr int cellCount = columns * rows;

    // The grid of the month of `shown`, with `shown` circled. An invalid date gives today's month.
    explicit CalendarGrid(QDate shown);

    QDate shown() const { return m_shown; }
    QDate cellDate(int cell) const { return m_cells.at(cell); }
    bool isInShownMonth(int cell) const;
    int circledCell() const;
    // How many days of the month before open the grid: 0 when the month starts on a Sunday.
    int leadingDays() const { return m_leading; }

    // "Maggio 2001": the month's name and the year, first letter in capitals, the rest small.
    QString caption() const;
    // "01/05/2001", the form written into the target field.
    QString dateText() const { return text(m_shown); }

    // The same date a month before or after; a day the other month lacks becomes its last
    // day (31 March back one month is the end of February).
    CalendarGrid monthBack() const;
    CalendarGrid monthForward() const;

    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);
    // 1 for Sunday to 7 for Saturday.
    static int weekDay(QDate date);

    // The headings of the seven columns, Sunday first: the capital first letter of each
    // day's short name ("D", "L", "M", "M", "G", "V", "S").
    static QStringList weekDayHeadings();
    // " 1/ 5/ 2001": day, month and year, each after a blank and without leading zeros;
    // the tool tip of a day cell.
    static QString toolTip(QDate date);
    static QString text(QDate date);
    // The date a target field holds, written day/month/year with or without leading zeros;
    // nothing for an empty text or one that is not a date.
    static std::optional<QDate> fromText(const QString &text);

private:
    static QDate shifted(QDate date, int months);

    QDate m_shown;
    int m_leading = 0;
    std::array<QDate, cellCount> m_cells;
};

} // namespace brenzola
