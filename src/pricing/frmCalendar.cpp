/*
 * A modal dialog for picking a date into a QLineEdit, laid out by fixed geometry measured in day
 * cells. CalendarGrid works out which date each cell shows, the caption and the date text.
 * showDate rebuilds the grid from one date and refreshes every label and the circle. Mouse presses
 * on the arrows and the day labels come in through eventFilter and move the grid. Init must run
 * before the dialog is shown: it sets the target, the pictures, the size, the texts and the
 * starting date, and OK writes the date text into the target.
 */
#include "pricing/frmCalendar.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/Pictures.h"
#include "ui/WindowPictures.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace brenzola {

namespace {

// Every position below is counted in 22-pixel cells from a 6-pixel margin; the grid measures one
// cell for each column across and one for each row down.
constexpr int cellSize = 22;
constexpr int circleRadius = 8;
constexpr int margin = 6;
constexpr int gridWidth = cellSize * CalendarGrid::columns;
constexpr int gridHeight = cellSize * CalendarGrid::rows;

// The colour of the days outside the month, and of the circle around the chosen day: muted,
// so that the month itself stands out.
QColor mutedColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

// The surface the day cells sit on; it draws the circle around the chosen day beneath them.
class DaySurface : public QWidget {
public:
    explicit DaySurface(QWidget *parent)
        : QWidget(parent)
    {
    }

    void setCircled(int cell)
    {
        // Any negative cell means no circle; update schedules a repaint so the change shows.
        m_circled = cell;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_circled < 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(mutedColour(this), 2));
        // The cell index splits into a column (index modulo the columns) and a row (index divided
        // by the columns), and the centre lies half a cell into that cell.
        const QPoint centre((m_circled % CalendarGrid::columns) * cellSize + cellSize / 2,
                            (m_circled / CalendarGrid::columns) * cellSize + cellSize / 2);
        // Drawn by the parent, the circle lies beneath the day labels, which are painted after it.
        painter.drawEllipse(centre, circleRadius, circleRadius);
    }

private:
    int m_circled = -1;
};

QLabel *arrow(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("customPointer", true);
    return label;
}

} // namespace

frmCalendar::frmCalendar(QWidget *parent)
    : QDialog(parent)
    , m_grid(QDate::currentDate())
    , m_lblMonthAndYear(new QLabel(this))
    , m_imgLeft(arrow(this, "imgLeft"))
    , m_imgRight(arrow(this, "imgRight"))
    , m_picContainer(new DaySurface(this))
    , m_lblDate(new QLabel(this))
    , m_cmdOK(new QPushButton(this))
    , m_cmdCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmCalendar"));
    setModal(true);
    setProperty(help::property, help::calendar);

    m_lblMonthAndYear->setObjectName(QStringLiteral("lbl_Month_and_Year"));
    m_lblMonthAndYear->setAlignment(Qt::AlignCenter);
    QFont bold = m_lblMonthAndYear->font();
    bold.setBold(true);
    m_lblMonthAndYear->setFont(bold);
    // The caption fills the width between the two arrows: one cell in from each side.
    m_lblMonthAndYear->setGeometry(margin + cellSize, margin, gridWidth - 2 * cellSize, cellSize);
    m_imgLeft->setGeometry(margin, margin, cellSize, cellSize);
    m_imgRight->setGeometry(margin + gridWidth - cellSize, margin, cellSize, cellSize);
    // Presses on the arrow labels are handled in eventFilter, since labels emit no click signal.
    m_imgLeft->installEventFilter(this);
    m_imgRight->installEventFilter(this);

    // The weekday headings sit two pixels below the caption row.
    const int headingTop = margin + cellSize + 2;
    for (int column = 0; column < CalendarGrid::columns; ++column) {
        auto *heading = new QLabel(this);
        heading->setObjectName(QStringLiteral("lbl_WeekDay_%1").arg(column));
        heading->setAlignment(Qt::AlignCenter);
        heading->setGeometry(margin + column * cellSize, headingTop, cellSize, cellSize);
        m_lblWeekDay[column] = heading;
    }
    // Sunday's heading is red, as on a wall calendar.
    QPalette sunday = m_lblWeekDay[0]->palette();
    sunday.setColor(QPalette::WindowText, Qt::red);
    m_lblWeekDay[0]->setPalette(sunday);

    m_picContainer->setObjectName(QStringLiteral("picContainer"));
    m_picContainer->setGeometry(margin, headingTop + cellSize, gridWidth, gridHeight);
    for (int cell = 0; cell < CalendarGrid::cellCount; ++cell) {
        // The day labels are children of the surface, so their geometry is relative to it and the
        // circle is drawn under them.
        auto *day = new QLabel(m_picContainer);
        day->setObjectName(QStringLiteral("lbl_Day_%1").arg(cell));
        day->setAlignment(Qt::AlignCenter);
        day->setGeometry((cell % CalendarGrid::columns) * cellSize, (cell / CalendarGrid::columns) * cellSize,
                         cellSize, cellSize);
        day->installEventFilter(this);
        m_lblDay[cell] = day;
    }

    const int dateTop = headingTop + cellSize + gridHeight + 4;
    m_lblDate->setObjectName(QStringLiteral("lblDate"));
    m_lblDate->setAlignment(Qt::AlignCenter);
    m_lblDate->setGeometry(margin, dateTop, gridWidth, cellSize);

    const int buttonTop = dateTop + cellSize + 6;
    // The two buttons share the grid's width, with six pixels between them.
    const int buttonWidth = (gridWidth - 6) / 2;
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdOK->setGeometry(margin, buttonTop, buttonWidth, 26);
    m_cmdCancel->setGeometry(margin + gridWidth - buttonWidth, buttonTop, buttonWidth, 26);
    // Enter confirms the dialog; Cancel is kept from becoming the default on focus.
    m_cmdOK->setDefault(true);
    m_cmdCancel->setAutoDefault(false);

    connect(m_cmdOK, &QPushButton::clicked, this, &frmCalendar::confirm);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmCalendar::Init(QLineEdit *target)
{
    // A null target is allowed: the dialog then starts on today, and OK writes nothing.
    m_target = target;
    setWindowIcon(pictures::windowIcon());
    m_imgLeft->setPixmap(cLoadResPicture::LoadResPicture(204));
    m_imgRight->setPixmap(cLoadResPicture::LoadResPicture(205));
    SetHandPointers(this, false);
    setFixedSize(167, 248);
    ApplyLanguage();

    // Text that fromText cannot read starts the dialog on today.
    const std::optional<QDate> held = target ? CalendarGrid::fromText(target->text()) : std::nullopt;
    showDate(held.value_or(QDate::currentDate()));
}

void frmCalendar::ApplyLanguage()
{
    setWindowTitle(uiText({"FINESTRA CALENDARIO", "Titolo"}));
    const QStringList headings = CalendarGrid::weekDayHeadings();
    for (int column = 0; column < CalendarGrid::columns; ++column)
        m_lblWeekDay[column]->setText(headings.at(column));
    m_cmdOK->setText(uiText({"PULSANTI", "OK"}));
    m_cmdCancel->setText(uiText({"PULSANTI", "Annulla"}));
}

void frmCalendar::showDate(QDate date)
{
    m_grid = CalendarGrid(date);
    m_lblMonthAndYear->setText(m_grid.caption());
    m_lblDate->setText(m_grid.dateText());

    const QColor muted = mutedColour(this);
    const QColor month = palette().color(QPalette::ButtonText);
    for (int cell = 0; cell < CalendarGrid::cellCount; ++cell) {
        QLabel *day = m_lblDay[cell];
        const QDate cellDate = m_grid.cellDate(cell);
        day->setText(QString::number(cellDate.day()));
        day->setToolTip(CalendarGrid::toolTip(cellDate));
        QPalette colours = day->palette();
        // Days of the months before and after are drawn in the muted colour, and those of the
        // shown month in the button text colour.
        colours.setColor(QPalette::WindowText, m_grid.isInShownMonth(cell) ? month : muted);
        day->setPalette(colours);
    }
    // The cast holds because the constructor built m_picContainer as a DaySurface.
    static_cast<DaySurface *>(m_picContainer)->setCircled(m_grid.circledCell());
}

void frmCalendar::confirm()
{
    // The target receives the label's date text, that of the date last passed to showDate.
    if (m_target)
        m_target->setText(m_lblDate->text());
    accept();
}

bool frmCalendar::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button press moves the grid; every other event goes on to QDialog below.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_imgLeft) {
            // The grid is rebuilt from the date that monthBack shows, so the caption, the cells
            // and the circle all follow it.
            showDate(m_grid.monthBack().shown());
            return true;
        }
        if (watched == m_imgRight) {
            showDate(m_grid.monthForward().shown());
            return true;
        }
        for (int cell = 0; cell < CalendarGrid::cellCount; ++cell) {
            if (watched == m_lblDay[cell]) {
                // A grey day of the month before or after moves the grid to its month.
                showDate(m_grid.cellDate(cell));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace brenzola
