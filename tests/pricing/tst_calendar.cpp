/*
 * Tests CalendarGrid, the date arithmetic behind the calendar dialog, and frmCalendar, the dialog
 * that edits a date held in a target QLineEdit. CalendarGrid lays the shown date out in rows that
 * start on Sunday, with days of the neighbouring months filling the first and last rows. The tests
 * pin down its cells, its month moves, its texts and its parsing. The dialog tests open it through
 * Opened, click its arrows and day labels, and check that OK and Return write the chosen date to
 * the target, while navigating, Annulla and Esc leave the target's text as it was.
 */
#include "pricing/CalendarGrid.h"
#include "pricing/frmCalendar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace brenzola;

namespace {

QDate date(int year, int month, int day)
{
    return QDate(year, month, day);
}

} // namespace

class TestCalendar : public QObject {
    Q_OBJECT

    // Opens the calendar on a target field holding `text`, shown but not modal, so the test
    // can drive it.
    struct Opened {
        // target is declared before calendar, so it is destroyed after it; the address that Init
        // hands the calendar therefore stays valid for the calendar's whole life.
        QLineEdit target;
        frmCalendar calendar;

        explicit Opened(const QString &text)
        {
            target.setText(text);
            calendar.Init(&target);
            calendar.show();
        }

        QLabel *label(const QString &name) const { return calendar.findChild<QLabel *>(name); }
        // Day labels are named by cell index, with lbl_Day_0 as the top left cell.
        QLabel *day(int cell) const { return label(QStringLiteral("lbl_Day_%1").arg(cell)); }
        void click(QWidget *widget) const { QTest::mouseClick(widget, Qt::LeftButton); }
    };

private Q_SLOTS:
    void leapYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        QTest::addColumn<int>("februaryDays");
        QTest::newRow("2000: divisible by 400") << 2000 << true << 29;
        QTest::newRow("1900: by 100, not by 400") << 1900 << false << 28;
        QTest::newRow("2100") << 2100 << false << 28;
        QTest::newRow("2024: by 4") << 2024 << true << 29;
        QTest::newRow("2004") << 2004 << true << 29;
        QTest::newRow("2023") << 2023 << false << 28;
    }

    // Every month is checked, not only February, against fixed lengths, with February's length
    // taken from the row.
    void leapYears()
    {
        QFETCH(int, year);
        QFETCH(bool, leap);
        QFETCH(int, februaryDays);
        QCOMPARE(CalendarGrid::isLeapYear(year), leap);
        QCOMPARE(CalendarGrid::daysInMonth(year, 2), februaryDays);
        const QList<int> lengths{31, februaryDays, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int month = 1; month <= 12; ++month)
            QCOMPARE(CalendarGrid::daysInMonth(year, month), lengths[month - 1]);
    }

    // The shown date; how many days of the month before open the grid; the first cell; the
    // cell of the month's last day; the last cell; the circled cell.
    void grid_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<int>("leading");
        QTest::addColumn<QDate>("firstCell");
        QTest::addColumn<int>("lastDayCell");
        QTest::addColumn<QDate>("lastCell");
        QTest::addColumn<int>("circled");
        // Worked case: 1 May 2001 is a Tuesday, so Sunday 29 and Monday 30 April fill cells 0 and
        // 1. 1 May is cell 2 and 31 May is cell 2 + 30 = 32. The last cell, 9 June, makes 42 cells
        // in six rows of seven.
        QTest::newRow("May 2001 starts on a Tuesday")
            << date(2001, 5, 1) << 2 << date(2001, 4, 29) << 32 << date(2001, 6, 9) << 2;
        // With no leading days, the 14th sits at cell 13 and the 28th at cell 27.
        QTest::newRow("February 2009 starts on a Sunday: no days before")
            << date(2009, 2, 14) << 0 << date(2009, 2, 1) << 27 << date(2009, 3, 14) << 13;
        QTest::newRow("January 2022 starts on a Saturday: December of the year before")
            << date(2022, 1, 31) << 6 << date(2021, 12, 26) << 36 << date(2022, 2, 5) << 36;
        QTest::newRow("December 2023: January of the year after")
            << date(2023, 12, 25) << 5 << date(2023, 11, 26) << 35 << date(2024, 1, 6) << 29;
        QTest::newRow("February 2000 has 29 days")
            << date(2000, 2, 29) << 2 << date(2000, 1, 30) << 30 << date(2000, 3, 11) << 30;
        QTest::newRow("February 1900 has 28")
            << date(1900, 2, 1) << 4 << date(1900, 1, 28) << 31 << date(1900, 3, 10) << 4;
        QTest::newRow("February 2024 has 29")
            << date(2024, 2, 29) << 4 << date(2024, 1, 28) << 32 << date(2024, 3, 9) << 32;
        QTest::newRow("February 2023 has 28")
            << date(2023, 2, 28) << 3 << date(2023, 1, 29) << 30 << date(2023, 3, 11) << 30;
    }

    void grid()
    {
        QFETCH(QDate, shown);
        QFETCH(int, leading);
        QFETCH(QDate, firstCell);
        QFETCH(int, lastDayCell);
        QFETCH(QDate, lastCell);
        QFETCH(int, circled);

        const CalendarGrid grid(shown);
        QCOMPARE(grid.leadingDays(), leading);
        QCOMPARE(grid.cellDate(0), firstCell);
        // The month's first day sits right after the leading days and its last day at lastDayCell;
        // the loop below uses these as the bounds of the shown month.
        QCOMPARE(grid.cellDate(leading), QDate(shown.year(), shown.month(), 1));
        QCOMPARE(grid.cellDate(lastDayCell), QDate(shown.year(), shown.month(), shown.daysInMonth()));
        QCOMPARE(grid.cellDate(CalendarGrid::cellCount - 1), lastCell);
        QCOMPARE(grid.circledCell(), circled);
        QCOMPARE(grid.cellDate(circled), shown);
        // Cells must be consecutive days and each row must open on a Sunday, which weekDay counts
        // as 1. Only cells from leading to lastDayCell belong to the shown month.
        for (int cell = 0; cell < CalendarGrid::cellCount; ++cell) {
            if (cell > 0)
                QCOMPARE(grid.cellDate(cell), grid.cellDate(cell - 1).addDays(1));
            if (cell % CalendarGrid::columns == 0)
                QCOMPARE(CalendarGrid::weekDay(grid.cellDate(cell)), 1); // every row starts on a Sunday
            QCOMPARE(grid.isInShownMonth(cell), cell >= leading && cell <= lastDayCell);
        }
    }

    void monthMoves_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("back");
        QTest::addColumn<QDate>("forward");
        QTest::newRow("a day every month has") << date(2023, 6, 15) << date(2023, 5, 15) << date(2023, 7, 15);
        // Moving a month keeps the day of the month, clamped to the target month's length. Back
        // from 31 March gives 28 February in 2023 and 29 February in 2024; forward gives 30 April.
        QTest::newRow("31 March back: end of February")
            << date(2023, 3, 31) << date(2023, 2, 28) << date(2023, 4, 30);
        QTest::newRow("31 March of a leap year") << date(2024, 3, 31) << date(2024, 2, 29) << date(2024, 4, 30);
        QTest::newRow("31 January forward: end of February")
            << date(2000, 1, 31) << date(1999, 12, 31) << date(2000, 2, 29);
        QTest::newRow("across the year") << date(2023, 12, 15) << date(2023, 11, 15) << date(2024, 1, 15);
    }

    void monthMoves()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, back);
        QFETCH(QDate, forward);
        QCOMPARE(CalendarGrid(from).monthBack().shown(), back);
        QCOMPARE(CalendarGrid(from).monthForward().shown(), forward);
    }

    void texts()
    {
        QCOMPARE(CalendarGrid(date(2001, 5, 1)).caption(), QStringLiteral("Maggio 2001"));
        QCOMPARE(CalendarGrid(date(2000, 2, 29)).caption(), QStringLiteral("Febbraio 2000"));
        QCOMPARE(CalendarGrid(date(2001, 5, 1)).dateText(), QStringLiteral("01/05/2001"));
        // Tool tips put a blank before each part and drop leading zeros, unlike dateText, which
        // writes dd/MM/yyyy.
        QCOMPARE(CalendarGrid::toolTip(date(2001, 5, 1)), QStringLiteral(" 1/ 5/ 2001"));
        QCOMPARE(CalendarGrid::toolTip(date(2023, 12, 25)), QStringLiteral(" 25/ 12/ 2023"));
        // The headings start on Sunday, like the grid rows.
        QCOMPARE(CalendarGrid::weekDayHeadings(), (QStringList{"D", "L", "M", "M", "G", "V", "S"}));
    }

    void targetTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // null: not a date
        QTest::newRow("as the calendar writes it") << "29/02/2000" << date(2000, 2, 29);
        QTest::newRow("without leading zeros") << "1/5/2001" << date(2001, 5, 1);
        QTest::newRow("blanks around") << " 01/05/2001 " << date(2001, 5, 1);
        QTest::newRow("29 February of a common year") << "29/02/1900" << QDate();
        QTest::newRow("31 April") << "31/04/2023" << QDate();
        QTest::newRow("two-digit year") << "01/05/01" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("words") << "domani" << QDate();
    }

    void targetTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        // fromText returns an optional, and value_or maps a refused text to a null QDate so one
        // column covers both outcomes. Blanks around the text are accepted and day and month need
        // no leading zeros, but a two-digit year is refused and the day must exist in its month.
        QCOMPARE(CalendarGrid::fromText(text).value_or(QDate()), expected);
    }

    void opensOnTheTargetsDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("circled");
        QTest::addColumn<int>("days");
        // February 2000 starts on a Tuesday, so two leading days put the 29th at cell 2 + 28 = 30.
        // February 2004 starts on a Sunday, which puts the 29th at 28. Circled 1 for the 1st of
        // February 2100 means one leading day.
        QTest::newRow("29/02/2000") << "29/02/2000" << "Febbraio 2000" << 30 << 29;
        QTest::newRow("29/02/2004") << "29/02/2004" << "Febbraio 2004" << 28 << 29;
        QTest::newRow("01/02/2100") << "01/02/2100" << "Febbraio 2100" << 1 << 28;
    }

    void opensOnTheTargetsDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(int, circled);
        QFETCH(int, days);
        Opened o(text);
        QCOMPARE(o.label(QStringLiteral("lbl_Month_and_Year"))->text(), caption);
        QCOMPARE(o.label(QStringLiteral("lblDate"))->text(), text);
        QCOMPARE(o.calendar.grid().circledCell(), circled);
        QCOMPARE(o.day(circled)->text(), QString::number(CalendarGrid::fromText(text)->day()));
        QCOMPARE(o.day(circled)->toolTip(), CalendarGrid::toolTip(*CalendarGrid::fromText(text)));
        const int leading = o.calendar.grid().leadingDays();
        // The cell of the month's last day shows its number and the next cell restarts at 1, so
        // the labels carry February's length.
        QCOMPARE(o.day(leading + days - 1)->text(), QString::number(days));
        QCOMPARE(o.day(leading + days)->text(), QStringLiteral("1"));
    }

    void opensOnTodayWithoutADate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not a date") << "30/02/2023";
    }

    void opensOnTodayWithoutADate()
    {
        QFETCH(QString, text);
        Opened o(text);
        // A text that is not a date, such as 30 February, opens on today just as an empty one
        // does. The target keeps its text because nothing was confirmed.
        QCOMPARE(o.calendar.grid().shown(), QDate::currentDate());
        QCOMPARE(o.label(QStringLiteral("lblDate"))->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(o.target.text(), text);
    }

    void theWindow()
    {
        Opened o(QStringLiteral("15/03/2023"));
        QCOMPARE(o.calendar.windowTitle(), QStringLiteral("Calendario"));
        QCOMPARE(o.calendar.size(), QSize(167, 248));
        QCOMPARE(o.calendar.findChild<QPushButton *>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
        QCOMPARE(o.calendar.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("Annulla"));
        QCOMPARE(o.label(QStringLiteral("lbl_WeekDay_0"))->text(), QStringLiteral("D"));
        QCOMPARE(o.label(QStringLiteral("lbl_WeekDay_0"))->palette().color(QPalette::WindowText), QColor(Qt::red));
        for (const char *name : {"imgLeft", "imgRight"}) {
            QLabel *arrow = o.label(QString::fromLatin1(name));
            QVERIFY(!arrow->pixmap().isNull());
            QCOMPARE(arrow->cursor().shape(), Qt::BitmapCursor);
        }
        // Days outside the month are drawn apart from the month's own.
        QVERIFY(o.day(0)->palette().color(QPalette::WindowText) != o.day(10)->palette().color(QPalette::WindowText));
    }

    void okWritesTheDateAfterNavigating()
    {
        Opened o(QStringLiteral("15/03/2023"));
        QSignalSpy changed(&o.target, &QLineEdit::textChanged);
        // Each arrow moves one month and keeps the 15th; the target stays unchanged until OK.
        o.click(o.label(QStringLiteral("imgRight")));
        o.click(o.label(QStringLiteral("imgRight")));
        QCOMPARE(o.label(QStringLiteral("lbl_Month_and_Year"))->text(), QStringLiteral("Maggio 2023"));
        o.click(o.label(QStringLiteral("imgLeft")));
        QCOMPARE(o.label(QStringLiteral("lblDate"))->text(), QStringLiteral("15/04/2023"));
        QCOMPARE(o.target.text(), QStringLiteral("15/03/2023"));

        o.click(o.calendar.findChild<QPushButton *>(QStringLiteral("cmdOK")));
        QCOMPARE(o.target.text(), QStringLiteral("15/04/2023"));
        // The target's text changes once, on OK, and not on each move.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(o.calendar.result(), int(QDialog::Accepted));
        QVERIFY(!o.calendar.isVisible());
    }

    void enterIsOk()
    {
        Opened o(QStringLiteral("15/03/2023"));
        // Waiting until the window is exposed lets the key click reach a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&o.calendar));
        // Cell 3 is 1 March, so cell 20 is 18 March. A click selects a day of the shown month, and
        // Return then confirms it as OK does.
        o.click(o.day(20)); // 18 March
        QTest::keyClick(&o.calendar, Qt::Key_Return);
        QCOMPARE(o.target.text(), QStringLiteral("18/03/2023"));
        QCOMPARE(o.calendar.result(), int(QDialog::Accepted));
    }

    void aGreyDayMovesToItsMonth()
    {
        Opened o(QStringLiteral("15/03/2023"));
        // March 2023 starts on a Wednesday: cell 35 is 2 April.
        o.click(o.day(35));
        // Clicking a grey day shows that day's own month, with the clicked day as the shown date.
        QCOMPARE(o.calendar.grid().shown(), date(2023, 4, 2));
        QCOMPARE(o.label(QStringLiteral("lbl_Month_and_Year"))->text(), QStringLiteral("Aprile 2023"));
        QCOMPARE(o.calendar.grid().circledCell(), 7); // April 2023 starts on a Saturday
        // Cell 0 of April 2023 is Sunday 26 March, so a grey day of the month before moves back as
        // well.
        o.click(o.day(0));
        QCOMPARE(o.calendar.grid().shown(), date(2023, 3, 26));
    }

    void cancelLeavesTheTarget_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Annulla") << false;
        QTest::newRow("Esc") << true;
    }

    void cancelLeavesTheTarget()
    {
        QFETCH(bool, byEscape);
        Opened o(QStringLiteral("15/03/2023"));
        QVERIFY(QTest::qWaitForWindowExposed(&o.calendar));
        QSignalSpy changed(&o.target, &QLineEdit::textChanged);
        // Going back to February and clicking cell 10, which is 8 February, changes only the
        // dialog. Whether by Annulla or by Esc, the dialog then rejects and the target is never
        // written.
        o.click(o.label(QStringLiteral("imgLeft")));
        o.click(o.day(10));
        if (byEscape)
            QTest::keyClick(&o.calendar, Qt::Key_Escape);
        else
            o.click(o.calendar.findChild<QPushButton *>(QStringLiteral("cmdCancel")));
        QCOMPARE(o.target.text(), QStringLiteral("15/03/2023"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(o.calendar.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN creates the full application that the dialog's widgets need.
QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
