/*
 * Builds the shared body of the small modal pickers: a fixed tool band with a choosing and a
 * closing action above a read-only, single-selection list, laid out by hand in resizeEvent rather
 * than by a layout. A double click on the list's viewport and the choosing tool both end in
 * chooseSelected, which passes the selected entry to the subclass's choose and then accepts the
 * dialog. setUpTexts gives the captions and decides from the current user's write right whether
 * the tool is usable. listFilled only has an effect once rows exist, so it belongs after the list
 * is filled.
 */
#include "ui/PickerDialog.h"

#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/ProgramFolder.h"
#include "ui/Helpers.h"
#include "ui/Pictures.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"

#include <QAction>
#include <QKeyEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace brenzola {

namespace {

// Used as both the minimum width and the minimum height, and as the starting height in the
// constructor.
constexpr int minimumSide = 400;
// The list leaves 4 pixels at either side, and 53 pixels of height to the tool band above
// it (and the status bar below it, where there is one).
constexpr int listSideMargin = 4;
// Taken from the whole dialog height whatever the tool band's real height is; a 400-pixel-high
// window always gets a 347-pixel list.
constexpr int listHeightTaken = 53;

} // namespace

PickerDialog::PickerDialog(const QString &objectName, int helpPage, const QStringList &columns, QWidget *parent)
    : QDialog(parent)
    , m_helpPage(helpPage)
    , m_barToolbar(new QToolBar(this))
    , m_mnuSeleziona(new QAction(this))
    , m_mnuChiudi(new QAction(this))
    , m_lvwSeleziona(new QTreeWidget(this))
{
    setObjectName(objectName);
    setModal(true);
    // The page is kept twice: as a property under help::property, and in m_helpPage, which
    // keyPressEvent reads for F1.
    setProperty(help::property, helpPage);
    setMinimumSize(minimumSide, minimumSide);

    m_barToolbar->setObjectName(QStringLiteral("barToolbar"));
    m_barToolbar->setMovable(false);
    m_barToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_mnuSeleziona->setObjectName(QStringLiteral("mnuSeleziona"));
    m_mnuChiudi->setObjectName(QStringLiteral("mnuChiudi"));
    m_barToolbar->addAction(m_mnuSeleziona);
    m_barToolbar->addAction(m_mnuChiudi);

    m_lvwSeleziona->setObjectName(QStringLiteral("lvwSeleziona"));
    m_lvwSeleziona->setRootIsDecorated(false);
    m_lvwSeleziona->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwSeleziona->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwSeleziona->setHeaderLabels(columns);
    // Mouse events for the rows arrive at the viewport, not at the tree itself, so the filter goes
    // there; eventFilter compares against this same viewport.
    m_lvwSeleziona->viewport()->installEventFilter(this);

    connect(m_mnuSeleziona, &QAction::triggered, this, &PickerDialog::selectTool);
    // Closing through the tool rejects the dialog, so choose is never called on that path.
    connect(m_mnuChiudi, &QAction::triggered, this, &QDialog::reject);
    // A starting size of 480 by 400; resizeEvent places the bar and the list for it.
    resize(480, minimumSide);
}

QAction *PickerDialog::tool(const QString &name) const
{
    // Only the two object names set in the constructor find an action; any other name gives
    // nullptr.
    return name == m_mnuSeleziona->objectName() ? m_mnuSeleziona : name == m_mnuChiudi->objectName() ? m_mnuChiudi : nullptr;
}

void PickerDialog::setUpTexts(UiString what)
{
    KeyFilter::install(this);
    setWindowTitle(uiText({"FINESTRA SELEZIONA", "Titolo"}) + u' ' + uiText(what));
    SetHandPointers(this, true);
    m_mnuSeleziona->setText(uiText({"FINESTRA SELEZIONA", "Titolo"}));
    // Choosing by double click needs no right; the tool does, and without it stays grey.
    const bool mayWrite = CurrentUser().bolScrittura;
    // Both the enabled state and the tool tip follow mayWrite; without the right, the tip comes
    // from deniedToolTip with Permission::Scrittura.
    m_mnuSeleziona->setEnabled(mayWrite);
    m_mnuSeleziona->setToolTip(mayWrite ? StripAmpersand(m_mnuSeleziona->text())
                                        : deniedToolTip(StripAmpersand(m_mnuSeleziona->text()), Permission::Scrittura));
    m_mnuSeleziona->setIcon(pictures::icon(129));
    m_mnuChiudi->setText(uiText({"PULSANTI", "Chiudi"}));
    m_mnuChiudi->setToolTip(StripAmpersand(m_mnuChiudi->text()));
    m_mnuChiudi->setIcon(pictures::icon(103));
}

QStatusBar *PickerDialog::addStatusBar(const QString &objectName)
{
    // A new status bar on each call; m_statusBar holds the latest, and that is the one resizeEvent
    // places under the list.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(objectName);
    return m_statusBar;
}

void PickerDialog::listFilled()
{
    // As in any list of choices, the first entry starts out selected.
    if (QTreeWidgetItem *first = m_lvwSeleziona->topLevelItem(0))
        m_lvwSeleziona->setCurrentItem(first);
    // Fitting the columns needs the rows in place, which is why this waits for the list to be
    // filled.
    for (int column = 0; column < m_lvwSeleziona->columnCount(); ++column)
        m_lvwSeleziona->resizeColumnToContents(column);
}

void PickerDialog::chooseSelected()
{
    // With SingleSelection there is at most one selected item; when there is none, the dialog
    // stays open and nothing is chosen.
    const QList<QTreeWidgetItem *> selected = m_lvwSeleziona->selectedItems();
    if (selected.isEmpty())
        return;
    choose(selected.first());
    // accept comes after choose, so the subclass acts while the dialog is still open.
    accept();
}

// The write right is read again when the tool fires, not taken from the enabled state set in
// setUpTexts; an empty list also stops it here.
void PickerDialog::selectTool()
{
    // Picking by double click needs no right; the tool does.
    if (!CurrentUser().bolScrittura || m_lvwSeleziona->topLevelItemCount() == 0)
        return;
    chooseSelected();
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lvwSeleziona->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        chooseSelected();
        // Returning true keeps the double click from also going through the view's own handling.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PickerDialog::keyPressEvent(QKeyEvent *event)
{
    // F1 is consumed here; every other key goes on to QDialog, which handles Escape and Return as
    // usual.
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(programFolder(), m_helpPage);
        return;
    }
    QDialog::keyPressEvent(event);
}

void PickerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int barHeight = m_barToolbar->sizeHint().height();
    m_barToolbar->setGeometry(0, 0, width(), barHeight);
    // Example: a 400-pixel-high window with a 30-pixel bar puts the list at y 30, 347 pixels tall;
    // a status bar then starts at 377 and gets the last 23 pixels.
    const int listHeight = std::max(0, height() - listHeightTaken);
    m_lvwSeleziona->setGeometry(listSideMargin, barHeight, width() - 2 * listSideMargin, listHeight);
    if (m_statusBar) {
        const int statusTop = barHeight + listHeight;
        // std::max keeps the height at zero or more when the bar and the list already fill the
        // window.
        m_statusBar->setGeometry(0, statusTop, width(), std::max(0, height() - statusTop));
    }
}

} // namespace brenzola
