#include "pricelist/frmStrutturaListini.h"

#include "app/HelpNumbers.h"
#include "ui/Pictures.h"

#include <QMenu>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brenzola {

namespace {
constexpr int texturePicture = 601;
} // namespace

frmStrutturaListini::frmStrutturaListini(QWidget *parent)
    : QWidget(parent), m_tvwLivelli(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("frmStrutturaListini"));
    setProperty(help::property, help::treePane);

    m_tvwLivelli->setObjectName(QStringLiteral("tvwLivelli"));
    m_tvwLivelli->setHeaderHidden(true);
    m_tvwLivelli->setColumnCount(1);
    m_tvwLivelli->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tvwLivelli, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (m_contextMenu)
            m_contextMenu->popup(m_tvwLivelli->viewport()->mapToGlobal(at));
    });

    // A thin margin lets the pane's texture frame the tree.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_tvwLivelli);
}

void frmStrutturaListini::Init()
{
    m_texture = cLoadResPicture::LoadResPicture(texturePicture, PictureKind::Gif);
    update();
}

void frmStrutturaListini::setContextMenu(QMenu *menu)
{
    m_contextMenu = menu;
}

void frmStrutturaListini::paintEvent(QPaintEvent *event)
{
    if (m_texture.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    pictures::PatternFill(painter, m_texture, rect());
}

// The node operations arrive with the loading of the price lists into the tree.
void frmStrutturaListini::AddFolder() {}
void frmStrutturaListini::AddFile() {}
void frmStrutturaListini::AddElement() {}
void frmStrutturaListini::ApriListini() {}
void frmStrutturaListini::ChiudiListino() {}
void frmStrutturaListini::PrintCurrentItem(const QString &) {}
void frmStrutturaListini::ShowProperties(const QString &) {}
void frmStrutturaListini::DoUndo() {}
void frmStrutturaListini::CopiaNodo() {}
void frmStrutturaListini::IncollaNodo() {}
void frmStrutturaListini::RemoveSelectedItem() {}
void frmStrutturaListini::BrowseLevel() {}
void frmStrutturaListini::ShowHTMLGenerator() {}
void frmStrutturaListini::Rename() {}

} // namespace brenzola
