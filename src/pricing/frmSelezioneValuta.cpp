#include "pricing/frmSelezioneValuta.h"

#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "pricing/CurrencyList.h"
#include "ui/Helpers.h"
#include "ui/Pictures.h"
#include "ui/WidgetKeyFilter.h"
#include "ui/WidgetPictures.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

namespace brenzola {

namespace {

constexpr int minimumSide = 400;
// The list leaves 4 pixels at either side, and 53 pixels of height to the tool band above
// it and the status bar below it.
constexpr int listSideMargin = 4;
constexpr int listHeightTaken = 53;

constexpr int keyRole = Qt::UserRole;

} // namespace

frmSelezioneValuta::frmSelezioneValuta(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_barToolbar(new QToolBar(this))
    , m_mnuSeleziona(new QAction(this))
    , m_mnuChiudi(new QAction(this))
    , m_lvwSeleziona(new QTreeWidget(this))
    , m_sbrElementi(new QStatusBar(this))
{
    setObjectName(QStringLiteral("frmSelezioneValuta"));
    setModal(true);
    // The picker belongs to the list dialog, and so does its help page.
    setProperty(help::property, help::listProperties);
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
    m_lvwSeleziona->setHeaderLabels({QStringLiteral("Denominazione"), QStringLiteral("Tipo"), QStringLiteral("Cambio"),
                                     QStringLiteral("Data Cambio")});
    m_lvwSeleziona->viewport()->installEventFilter(this);

    m_sbrElementi->setObjectName(QStringLiteral("sbrElementi"));

    connect(m_mnuSeleziona, &QAction::triggered, this, &frmSelezioneValuta::selectTool);
    connect(m_mnuChiudi, &QAction::triggered, this, &QDialog::reject);
    resize(480, minimumSide);
}

void frmSelezioneValuta::Init(QLineEdit *target)
{
    m_target = target;
    KeyFilter::install(this);
    setWindowTitle(uiText({"FINESTRA SELEZIONA", "Titolo"}) + u' ' + uiText({"FINESTRA SELEZIONA", "Valuta"}));
    SetHandPointers(this, true);
    m_mnuSeleziona->setText(uiText({"FINESTRA SELEZIONA", "Titolo"}));
    m_mnuSeleziona->setToolTip(StripAmpersand(m_mnuSeleziona->text()));
    m_mnuSeleziona->setIcon(pictures::icon(129));
    m_mnuChiudi->setText(uiText({"PULSANTI", "Chiudi"}));
    m_mnuChiudi->setToolTip(StripAmpersand(m_mnuChiudi->text()));
    m_mnuChiudi->setIcon(pictures::icon(103));
    FillList();
}

void frmSelezioneValuta::FillList()
{
    m_lvwSeleziona->clear();
    // A table that cannot be read lists nothing, like an empty one: there is nothing to pick.
    const Result<QList<CurrencyEntry>> currencies = readCurrencies(m_db);
    if (!currencies) {
        qWarning("frmSelezioneValuta: %s", qPrintable(currencies.error()));
        return;
    }
    const QIcon picture = pictures::treeImage(QStringLiteral("Valuta"));
    for (const CurrencyEntry &currency : *currencies) {
        auto *entry = new QTreeWidgetItem(m_lvwSeleziona,
                                          {currency.name, QStringLiteral("Valuta"), currency.rateText(), currency.dateText()});
        entry->setIcon(0, picture);
        entry->setData(0, keyRole, currency.key());
    }
    // As in any list of choices, the first entry starts out selected.
    if (QTreeWidgetItem *first = m_lvwSeleziona->topLevelItem(0))
        m_lvwSeleziona->setCurrentItem(first);
    for (int column = 0; column < m_lvwSeleziona->columnCount(); ++column)
        m_lvwSeleziona->resizeColumnToContents(column);
}

bool frmSelezioneValuta::chooseSelected()
{
    const QList<QTreeWidgetItem *> selected = m_lvwSeleziona->selectedItems();
    if (selected.isEmpty())
        return false;
    const QString key = selected.first()->data(0, keyRole).toString();
    if (m_target)
        m_target->setText(QString::number(key.mid(2).toLongLong()));
    accept();
    return true;
}

void frmSelezioneValuta::selectTool()
{
    // Picking by double click needs no right; the tool does.
    if (!CurrentUser().bolScrittura || m_lvwSeleziona->topLevelItemCount() == 0)
        return;
    chooseSelected();
}

bool frmSelezioneValuta::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lvwSeleziona->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        chooseSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSelezioneValuta::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(programFolder(), help::listProperties);
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSelezioneValuta::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int barHeight = m_barToolbar->sizeHint().height();
    m_barToolbar->setGeometry(0, 0, width(), barHeight);
    const int listHeight = std::max(0, height() - listHeightTaken);
    m_lvwSeleziona->setGeometry(listSideMargin, barHeight, width() - 2 * listSideMargin, listHeight);
    const int statusTop = barHeight + listHeight;
    m_sbrElementi->setGeometry(0, statusTop, width(), std::max(0, height() - statusTop));
}

} // namespace brenzola
