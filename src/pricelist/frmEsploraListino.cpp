#include "pricelist/frmEsploraListino.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "pricelist/ExplorerRows.h"
#include "pricelist/frmStrutturaListini.h"
#include "ui/Pictures.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brenzola {

frmEsploraListino::frmEsploraListino(frmStrutturaListini *pane, QWidget *parent)
    : QWidget(parent)
    , m_pane(pane)
    , m_atbChild(new QToolBar(this))
    , m_lvwLivello(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("frmEsploraListino"));
    setProperty(help::property, help::explorer);
    setMinimumSize(smallestSize);
    setAttribute(Qt::WA_DeleteOnClose);

    m_atbChild->setObjectName(QStringLiteral("barToolbar"));
    // Captions under the pictures: all four tools fit the window's smallest width.
    m_atbChild->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto tool = [this](const char *name) {
        QAction *action = m_atbChild->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_mnuAnteprimaDiStampa = tool("mnuAnteprimaDiStampa");
    m_mnuStampa = tool("mnuStampa");
    m_mnuLivelloSuperiore = tool("mnuLivelloSuperiore");
    m_mnuChiudi = tool("mnuChiudi");

    m_lvwLivello->setObjectName(QStringLiteral("lvwLivello"));
    m_lvwLivello->setRootIsDecorated(false);
    m_lvwLivello->setUniformRowHeights(true);
    m_lvwLivello->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwLivello->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwLivello->setHeaderLabels({uiText({"FINESTRA VOCI LISTINO", "Descrizione"}),
                                   uiText({"FINESTRE DEI LISTINI", "Colonna Tipo"}),
                                   uiText({"FINESTRA VOCI LISTINO", "Ricarico"}),
                                   uiText({"FINESTRA VOCI LISTINO", "Sconto"})});
    m_lvwLivello->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lvwLivello->header()->setStretchLastSection(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_atbChild);
    layout->addWidget(m_lvwLivello, 1);

    // Printing starts from the preview, so both tools show the same preview of the place shown.
    for (QAction *print : {m_mnuStampa, m_mnuAnteprimaDiStampa}) {
        connect(print, &QAction::triggered, this, [this] {
            if (m_pane)
                m_pane->PrintCurrentItem(m_currentKey);
            refreshTools();
        });
    }
    connect(m_mnuLivelloSuperiore, &QAction::triggered, this, [this] {
        walkUp();
        refreshTools();
    });
    connect(m_mnuChiudi, &QAction::triggered, this, &frmEsploraListino::closeWindow);
    connect(m_lvwLivello, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            walkInto(item->data(0, Qt::UserRole).toString());
    });
    connect(m_lvwLivello, &QTreeWidget::itemSelectionChanged, this, &frmEsploraListino::refreshTools);
}

void frmEsploraListino::Init(const QString &key)
{
    KeyFilter::install(this);
    m_currentKey = key;
    setWindowTitle(uiText({"FINESTRA ESPLORA LISTINO", "Titolo"}));
    DressTools({
        {m_mnuAnteprimaDiStampa, {"MENU FILE", "Anteprima di stampa"}, 105},
        {m_mnuStampa, {"MENU FILE", "Stampa"}, 106},
        {m_mnuLivelloSuperiore, {"FINESTRA PUBBLICAZIONE WEB", "Livello Superiore"}, 136},
        {m_mnuChiudi, {"MENU FILE", "Chiudi"}, 103},
    });
    SetHandPointers(this, true);
    FillList(key);
    refreshTools();
}

void frmEsploraListino::FillList(const QString &key)
{
    m_lvwLivello->clear();
    const QSqlDatabase db = m_pane ? m_pane->database() : QSqlDatabase();
    const Result<QList<explorer::Row>> found = explorer::rows(db, key);
    if (!found) {
        services::messages().error(uiText({"FINESTRA ESPLORA LISTINO", "Titolo"}), found.error());
        return;
    }
    // The pictures of the "Tipo" column are the explorer's own: they do not follow the tree's
    // icon set.
    const QIcon level = pictures::treeImage(QStringLiteral("Livello"));
    const QIcon item = pictures::treeImage(QStringLiteral("Prodotto"));
    const QString levelType = uiText({"FINESTRE DEI LISTINI", "Tipo Livello"});
    const QString itemType = uiText({"FINESTRE DEI LISTINI", "Tipo Voce"});
    QList<QTreeWidgetItem *> rows;
    rows.reserve(found->size());
    for (const explorer::Row &row : found.value()) {
        auto *entry = new QTreeWidgetItem({row.text, row.level ? levelType : itemType,
                                           plainMoneyText(row.markup), plainMoneyText(row.discount)});
        entry->setIcon(0, row.level ? level : item);
        entry->setData(0, Qt::UserRole, row.key);
        entry->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        entry->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(entry);
    }
    m_lvwLivello->addTopLevelItems(rows);
    for (int column = 1; column < 4; ++column)
        m_lvwLivello->resizeColumnToContents(column);
}

QAction *frmEsploraListino::tool(const QString &name) const
{
    for (QAction *action : m_atbChild->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

void frmEsploraListino::walkUp()
{
    // The place above is the tree's: when the node is no longer there (its list was closed
    // or deleted), the window stays as it is.
    if (!m_pane)
        return;
    const QString above = m_pane->parentKey(m_currentKey);
    if (above.isEmpty())
        return;
    m_currentKey = above;
    FillList(above);
}

void frmEsploraListino::walkInto(const QString &key)
{
    if (!key.startsWith(u"LV"))
        return;
    m_currentKey = key;
    FillList(key);
    refreshTools();
}

// The tools that act on the place shown are on exactly while a row is selected. Following
// the selection (not only the clicks) keeps them from being switched off for good by a
// click made while nothing was selected. Livello Superiore is on, besides, wherever there
// is a level above, so that a level with nothing in it to select is no dead end.
void frmEsploraListino::refreshTools()
{
    const bool selected = !m_lvwLivello->selectedItems().isEmpty();
    m_mnuAnteprimaDiStampa->setEnabled(selected);
    m_mnuStampa->setEnabled(selected);
    m_mnuLivelloSuperiore->setEnabled(selected || (m_pane && !m_pane->parentKey(m_currentKey).isEmpty()));
}

void frmEsploraListino::closeWindow()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        unloadWidget(this);
}

} // namespace brenzola
