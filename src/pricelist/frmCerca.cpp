/*
 * Builds the search child window. The five fields feed itemsearch::search through search(), and
 * its rows go into a FoundItemsModel shown in the table. A double click on a row hands the item's
 * node key to the tree pane, which selects that node and opens its properties. The pane is held
 * through a QPointer: once it is gone, search falls back to the main database and openRow does
 * nothing. The constructor builds the widgets and layout, and Init sets the texts and the
 * keystroke filter. Enter runs the search and Esc closes, for key presses that reach the window
 * itself.
 */
#include "pricelist/frmCerca.h"

#include "core/Database.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "pricelist/FoundItemsModel.h"
#include "pricelist/NodeKey.h"
#include "pricelist/frmStrutturaListini.h"
#include "ui/WindowHelpers.h"
#include "ui/KeyValidator.h"
#include "ui/Services.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace brenzola {

namespace {

// Returns a sunken horizontal line owned by the given widget; the caller's layout places it.
QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

frmCerca::frmCerca(frmStrutturaListini *pane, QWidget *parent)
    : QWidget(parent)
    , m_pane(pane)
    , m_lblTitoloSezione(new QLabel(this))
    , m_lblCodice(new QLabel(this))
    , m_lblDescrizione(new QLabel(this))
    , m_lblAliquotaIVA(new QLabel(this))
    , m_lblRicarico(new QLabel(this))
    , m_lblSconto(new QLabel(this))
    , m_txtVocCodice(new QLineEdit(this))
    , m_txtVocDescrizione(new QLineEdit(this))
    , m_txtVocAliquotaIVA(new QLineEdit(this))
    , m_txtVocRicaricoPercentuale(new QLineEdit(this))
    , m_txtVocScontoPercentuale(new QLineEdit(this))
    , m_cmdAvvia(new QPushButton(this))
    , m_cmdChiudi(new QPushButton(this))
    , m_cmdStampa(new QPushButton(this))
    , m_grdElementi(new QTableView(this))
    , m_results(new FoundItemsModel(this))
{
    setObjectName(QStringLiteral("frmCerca"));
    setProperty(help::property, help::search);
    // The window never shrinks below 471 by 384 pixels.
    setMinimumSize(smallestSize);

    m_lblTitoloSezione->setObjectName(QStringLiteral("lblTitoloSezione"));
    // The heading stands on a grey bar across the whole window.
    m_lblTitoloSezione->setAutoFillBackground(true);
    m_lblTitoloSezione->setStyleSheet(QStringLiteral("background-color: #c0c0c0; font-weight: bold; padding: 3px;"));

    // One row per input field: its object name, its longest allowed text (code 16, description
    // 100, VAT rate 4, markup 6, discount 5 characters) and its tag for the key validator. The
    // description's tag is empty.
    const struct {
        QLineEdit *field;
        const char *name;
        int maxLength;
        QStringView tag;
    } fields[] = {
        {m_txtVocCodice, "txtVocCodice", 16, keytag::Serial},
        {m_txtVocDescrizione, "txtVocDescrizione", 100, {}},
        {m_txtVocAliquotaIVA, "txtVocAliquotaIVA", 4, keytag::Currency},
        {m_txtVocRicaricoPercentuale, "txtVocRicaricoPercentuale", 6, keytag::Currency},
        {m_txtVocScontoPercentuale, "txtVocScontoPercentuale", 5, keytag::Currency},
    };
    for (const auto &f : fields) {
        f.field->setObjectName(QString::fromLatin1(f.name));
        f.field->setMaxLength(f.maxLength);
        // Only fields with a tag get the validator property, so the description field gets none.
        if (!f.tag.isEmpty())
            f.field->setProperty(cKeyValidator::tagProperty, f.tag.toString());
    }
    m_cmdAvvia->setObjectName(QStringLiteral("cmdAvvia"));
    m_cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    m_cmdStampa->setObjectName(QStringLiteral("cmdStampa"));
    // The window counts no results, so its print button never has anything to print.
    m_cmdStampa->setEnabled(false);
    m_cmdStampa->hide();

    m_grdElementi->setObjectName(QStringLiteral("grdElementi"));
    // The table always shows m_results; search replaces its rows through setItems.
    m_grdElementi->setModel(m_results);
    m_grdElementi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdElementi->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdElementi->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdElementi->horizontalHeader()->setStretchLastSection(true);
    // Rows are six pixels taller than a line of the current font; a 13-pixel font gives 19-pixel
    // rows.
    m_grdElementi->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    auto *form = new QGridLayout;
    form->addWidget(m_lblCodice, 0, 0);
    form->addWidget(m_txtVocCodice, 0, 1);
    form->addWidget(m_lblDescrizione, 0, 2);
    // The description takes row 0, columns 3 to 5 (row span 1, column span 3).
    form->addWidget(m_txtVocDescrizione, 0, 3, 1, 3);
    form->addWidget(m_lblAliquotaIVA, 1, 0);
    form->addWidget(m_txtVocAliquotaIVA, 1, 1);
    form->addWidget(m_lblRicarico, 1, 2);
    form->addWidget(m_txtVocRicaricoPercentuale, 1, 3);
    form->addWidget(m_lblSconto, 1, 4);
    form->addWidget(m_txtVocScontoPercentuale, 1, 5);
    // The four short fields share the width alike; the description spans the last three
    // columns.
    for (const int column : {1, 3, 5})
        form->setColumnStretch(column, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdStampa);
    buttons->addWidget(m_cmdAvvia);
    buttons->addWidget(m_cmdChiudi);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_lblTitoloSezione);
    layout->addWidget(separator(this));
    layout->addWidget(separator(this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Stretch factor 1 gives all extra height to the table, while the heading, form and buttons
    // keep their natural size.
    layout->addWidget(m_grdElementi, 1);

    connect(m_cmdAvvia, &QPushButton::clicked, this, &frmCerca::search);
    connect(m_cmdChiudi, &QPushButton::clicked, this, &frmCerca::closeWindow);
    // Only the row reaches openRow, so a double click anywhere along a row opens the same item.
    connect(m_grdElementi, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
}

void frmCerca::Init()
{
    KeyFilter::install(this);
    setWindowTitle(uiText({"FINESTRA CERCA", "Titolo"}));
    m_lblTitoloSezione->setText(uiText({"FINESTRA CERCA", "Parametri"}));
    m_lblCodice->setText(uiText({"FINESTRA VOCI LISTINO", "Codice"}));
    m_lblDescrizione->setText(uiText({"FINESTRA VOCI LISTINO", "Descrizione"}));
    m_lblAliquotaIVA->setText(uiText({"FINESTRA VOCI LISTINO", "Aliquota IVA"}));
    m_lblRicarico->setText(uiText({"FINESTRA VOCI LISTINO", "Ricarico"}));
    m_lblSconto->setText(uiText({"FINESTRA VOCI LISTINO", "Sconto"}));
    m_cmdAvvia->setText(uiText({"FINESTRA CERCA", "Avvia"}));
    m_cmdChiudi->setText(uiText({"MENU FILE", "Chiudi"}));
    m_cmdStampa->setText(uiText({"MENU FILE", "Stampa"}));
    m_cmdStampa->setEnabled(false);
    SetHandPointers(this, true);
}

void frmCerca::search()
{
    // The raw texts go in the order code, description, VAT rate, markup, discount; an empty field
    // is passed as an empty string, and how it is matched is up to itemsearch.
    const itemsearch::Criteria criteria{m_txtVocCodice->text(), m_txtVocDescrizione->text(),
                                        m_txtVocAliquotaIVA->text(), m_txtVocRicaricoPercentuale->text(),
                                        m_txtVocScontoPercentuale->text()};
    // This uses the pane's own connection while the pane exists, otherwise the main database.
    const QSqlDatabase db = m_pane ? m_pane->database() : database::mainDatabase();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every exit, including the early return after an error.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    Result<QList<itemsearch::FoundItem>> found = itemsearch::search(db, criteria);
    // On failure the table keeps the previous search's rows.
    if (!found) {
        services::messages().error(uiText({"FINESTRA CERCA", "Titolo"}), found.error());
        return;
    }
    m_results->setItems(std::move(found).value());
    // Only the first column is fitted to its contents; the last one stretches to fill the rest.
    m_grdElementi->resizeColumnToContents(0);
}

void frmCerca::openRow(int row)
{
    // A row with no item, or a pane already destroyed, ends here without effect.
    const itemsearch::FoundItem *found = m_results->item(row);
    if (!found || !m_pane)
        return;
    // The key is built the same way the tree names its item nodes, from the kind Item and the
    // found id.
    const QString key = makeNodeKey(NodeKind::Item, found->id);
    // An item whose list is not open has no node: nothing happens.
    if (!m_pane->findNode(key).isValid())
        return;
    // ShowProperties selects the node again and opens the item dialog through the pane's opener.
    m_pane->ShowProperties(key);
}

void frmCerca::closeWindow()
{
    // Inside the main window the frame around the window is what closes.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        unloadWidget(this);
}

void frmCerca::keyPressEvent(QKeyEvent *event)
{
    // Both the main Return key and the keypad Enter run the search; accepting the event keeps it
    // from reaching the parent.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        search();
        event->accept();
        return;
    case Qt::Key_Escape:
        closeWindow();
        event->accept();
        return;
    default:
        // Any other key goes to QWidget's handler, which ignores it so the parent can take it.
        QWidget::keyPressEvent(event);
    }
}

} // namespace brenzola
