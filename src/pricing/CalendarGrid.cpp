/*
 * Builds the whole six-week grid once, in the constructor, and answers every later question from
 * the stored cells. Moving a month back or forward builds a new grid from a shifted date instead
 * of changing this one. Month and day names come from the locale that the interface texts name.
 * Dates are turned to and from the day/month/year text of the target fields.
 */
#include "pricing/CalendarGrid.h"

#include "core/LanguageStrings.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace brenzola {

namespace {

// The names of months and days, in the language of the texts, which names itself.
QLocale textsLocale()
{
    return QLocale(uiText({"CATALOGO MODERNO", "Lingua"}));
}

} // namespace

CalendarGrid::CalendarGrid(QDate shown)
    : m_shown(shown.isValid() ? shown : QDate::currentDate())
{
    const int year = m_shown.year();
    const int month = m_shown.month();
    // weekDay gives 1 for Sunday, so the number of days before the 1st is one less: May 2001 opens
    // on a Tuesday, weekDay 3, so two April days lead the grid.
    m_leading = weekDay(QDate(year, month, 1)) - 1;

    const int previousYear = month == 1 ? year - 1 : year;
    const int previousMonth = month == 1 ? 12 : month - 1;
    const int previousLength = daysInMonth(previousYear, previousMonth);
    const int length = daysInMonth(year, month);

    int cell = 0;
    // Takes the last m_leading days of the month before: for May 2001, previousLength 30 and
    // m_leading 2 put 29 and 30 April in cells 0 and 1.
    for (int day = previousLength - m_leading + 1; day <= previousLength; ++day)
        m_cells[cell++] = QDate(previousYear, previousMonth, day);
    for (int day = 1; day <= length; ++day)
        m_cells[cell++] = QDate(year, month, day);
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    // At most 6 leading days plus 31 fill 37 cells, so the days after always fit: May 2001 ends at
    // cell 32, and 1 to 9 June fill cells 33 to 41.
    for (int day = 1; cell < cellCount; ++day)
        m_cells[cell++] = QDate(nextYear, nextMonth, day);
}

bool CalendarGrid::isInShownMonth(int cell) const
{
    const QDate date = m_cells.at(cell);
    return date.year() == m_shown.year() && date.month() == m_shown.month();
}

int CalendarGrid::circledCell() const
{
    // The shown day sits right after the leading days: 15 May 2001 is cell 2 + 15 - 1 = 16.
    return m_leading + m_shown.day() - 1;
}

QString CalendarGrid::caption() const
{
    // Month names speak the language of the interface, whatever the machine's locale.
    const QString name = textsLocale().monthName(m_shown.month(), QLocale::LongFormat);
    QString text = QStringLiteral("%1 %2").arg(name).arg(m_shown.year(), 4, 10, QLatin1Char('0')).toLower();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

CalendarGrid CalendarGrid::monthBack() const
{
    return CalendarGrid(shifted(m_shown, -1));
}

CalendarGrid CalendarGrid::monthForward() const
{
    return CalendarGrid(shifted(m_shown, 1));
}

QDate CalendarGrid::shifted(QDate date, int months)
{
    int year = date.year();
    int month = date.month() + months;
    while (month < 1) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    // The loops bring any month count back into 1 to 12 and move the year with it. The day is then
    // clamped to the new month's length, so 31 March 2001 back one month gives 28 February.
    return QDate(year, month, std::min(date.day(), daysInMonth(year, month)));
}

bool CalendarGrid::isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CalendarGrid::daysInMonth(int year, int month)
{
    switch (month) {
    case 2:
        return isLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

int CalendarGrid::weekDay(QDate date)
{
    // QDate counts Monday as 1 and Sunday as 7.
    return date.dayOfWeek() % 7 + 1;
}

QStringList CalendarGrid::weekDayHeadings()
{
    QStringList headings;
    // Qt numbers the days Monday = 1 … Sunday = 7; the grid starts on Sunday.
    for (const int qtDay : {7, 1, 2, 3, 4, 5, 6})
        headings.append(textsLocale().dayName(qtDay, QLocale::ShortFormat).left(1).toUpper());
    return headings;
}

QString CalendarGrid::toolTip(QDate date)
{
    return QStringLiteral(" %1/ %2/ %3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString CalendarGrid::text(QDate date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QDate> CalendarGrid::fromText(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The captures run day, month, year, so QDate takes them in reverse order; a text such as
    // 31/02/2001 matches the form but makes an invalid date and gives nothing.
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace brenzola
