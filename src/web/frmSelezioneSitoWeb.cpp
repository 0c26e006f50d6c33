#include "web/frmSelezioneSitoWeb.h"

#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "ui/Helpers.h"
#include "ui/Pictures.h"
#include "ui/WidgetKeyFilter.h"
#include "ui/WidgetPictures.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace brenzola {

namespace {

constexpr int minimumSide = 400;
// The list keeps the full width less 8 pixels and the full height less 53.
constexpr int listSideMargin = 4;
constexpr int listHeightTaken = 53;

constexpr int keyRole = Qt::UserRole;

} // namespace

frmSelezioneSitoWeb::frmSelezioneSitoWeb(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_barToolbar(new QToolBar(this))
    , m_mnuSeleziona(new QAction(this))
    , m_mnuChiudi(new QAction(this))
    , m_lvwSeleziona(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("frmSelezioneSitoWeb"));
    setModal(true);
    setProperty(help::property, help::sitePicker);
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
    m_lvwSeleziona->setHeaderLabels({QStringLiteral("Titolo"), QStringLiteral("Categoria"), QStringLiteral("Indirizzo")});
    m_lvwSeleziona->viewport()->installEventFilter(this);

    connect(m_mnuSeleziona, &QAction::triggered, this, &frmSelezioneSitoWeb::selectTool);
    connect(m_mnuChiudi, &QAction::triggered, this, &QDialog::reject);
    resize(520, minimumSide);
}

QAction *frmSelezioneSitoWeb::tool(const QString &name) const
{
    return name == m_mnuSeleziona->objectName() ? m_mnuSeleziona : name == m_mnuChiudi->objectName() ? m_mnuChiudi : nullptr;
}

void frmSelezioneSitoWeb::Init(QLineEdit *addressBox)
{
    m_addressBox = addressBox;
    KeyFilter::install(this);
    setWindowTitle(uiText({"FINESTRA SELEZIONA", "Titolo"}) + u' ' + uiText({"FINESTRA SELEZIONA", "Sito Web"}));
    SetHandPointers(this, true);
    m_mnuSeleziona->setText(uiText({"FINESTRA SELEZIONA", "Titolo"}));
    m_mnuSeleziona->setToolTip(StripAmpersand(m_mnuSeleziona->text()));
    m_mnuSeleziona->setIcon(pictures::icon(129));
    m_mnuChiudi->setText(uiText({"PULSANTI", "Chiudi"}));
    m_mnuChiudi->setToolTip(StripAmpersand(m_mnuChiudi->text()));
    m_mnuChiudi->setIcon(pictures::icon(103));
    FillList();
}

void frmSelezioneSitoWeb::FillList()
{
    m_lvwSeleziona->clear();
    m_sites.clear();
    // A table that cannot be read lists nothing, like an empty one: there is nothing to pick.
    const Result<QList<agenda::Site>> found = agenda::sites(m_db);
    if (!found) {
        qWarning("frmSelezioneSitoWeb: %s", qPrintable(found.error()));
        return;
    }
    m_sites = found.value();
    const QIcon picture = pictures::treeImage(QStringLiteral("Link"));
    for (const agenda::Site &site : std::as_const(m_sites)) {
        auto *entry = new QTreeWidgetItem(m_lvwSeleziona, {site.title, site.category, site.address});
        entry->setIcon(0, picture);
        entry->setData(0, keyRole, site.key());
    }
    // As in any list of choices, the first entry starts out selected.
    if (QTreeWidgetItem *first = m_lvwSeleziona->topLevelItem(0))
        m_lvwSeleziona->setCurrentItem(first);
    for (int column = 0; column < m_lvwSeleziona->columnCount(); ++column)
        m_lvwSeleziona->resizeColumnToContents(column);
}

void frmSelezioneSitoWeb::chooseSelected()
{
    const QList<QTreeWidgetItem *> selected = m_lvwSeleziona->selectedItems();
    if (selected.isEmpty())
        return;
    const std::optional<qint64> id = agenda::idOfKey(selected.first()->data(0, keyRole).toString());
    QString address;
    for (const agenda::Site &site : std::as_const(m_sites)) {
        if (id && site.id == *id)
            address = site.address;
    }
    if (m_addressBox)
        m_addressBox->setText(address);
    accept();
}

void frmSelezioneSitoWeb::selectTool()
{
    // Picking by double click needs no right; the tool does.
    if (!CurrentUser().bolScrittura || m_lvwSeleziona->topLevelItemCount() == 0)
        return;
    chooseSelected();
}

bool frmSelezioneSitoWeb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lvwSeleziona->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        chooseSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSelezioneSitoWeb::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(programFolder(), help::sitePicker);
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSelezioneSitoWeb::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int barHeight = m_barToolbar->sizeHint().height();
    m_barToolbar->setGeometry(0, 0, width(), barHeight);
    m_lvwSeleziona->setGeometry(listSideMargin, barHeight, width() - 2 * listSideMargin,
                                std::max(0, height() - listHeightTaken));
}

} // namespace brenzola
