#include "pricelist/frmStrutturaListini.h"

#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/HelpNumbers.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "pricelist/ListLoader.h"
#include "pricelist/NodeCommands.h"
#include "pricelist/PasteStore.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/UndoStore.h"
#include "pricelist/frmApriListini.h"
#include "ui/Helpers.h"
#include "ui/Pictures.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"
#include "ui/ReportPreview.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace brenzola {

namespace {

constexpr int texturePicture = 601;
constexpr int keyRole = Qt::UserRole;
// The progress bar is repainted at most this often while a large list is shown: often
// enough to be seen moving, rarely enough to cost nothing on small lists.
constexpr qint64 progressIntervalMs = 100;

int imageSlot(NodeKind kind)
{
    switch (kind) {
    case NodeKind::List:
        return 0;
    case NodeKind::Level:
        return 1;
    case NodeKind::Item:
        return 2;
    }
    return 0;
}

std::optional<NodeKind> kindOf(const QString &key)
{
    const auto parsed = parseNodeKey(key);
    return parsed ? std::optional<NodeKind>(parsed->kind) : std::nullopt;
}

// The drag's own data: the key of the dragged node, for this tree only.
constexpr char draggedNodeFormat[] = "application/x-brenzola-node";

// A node of the tree. Its key and picture follow from its kind and identifier, and its text
// is its only stored value: with a hundred thousand nodes shown, every value an item keeps
// for itself costs memory and time.
class NodeItem : public QTreeWidgetItem {
public:
    NodeItem(PackedNodeKey key, const QString &text, const QIcon *picture)
        : QTreeWidgetItem(UserType), m_key(key), m_text(text), m_picture(picture)
    {
        setFlags(flags() | Qt::ItemIsEditable);
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return m_text;
            case Qt::DecorationRole:
                return *m_picture;
            case keyRole:
                return QVariant::fromValue<qulonglong>(m_key);
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            m_text = value.toString();
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

    PackedNodeKey key() const { return m_key; }

private:
    PackedNodeKey m_key;
    QString m_text;
    const QIcon *m_picture;
};

// Hands a name typed in place to the pane, which stores it or refuses it; a refused name
// never reaches the node, so the old text stays.
class NodeNameDelegate : public QStyledItemDelegate {
public:
    explicit NodeNameDelegate(frmStrutturaListini *pane) : QStyledItemDelegate(pane), m_pane(pane) {}

    // The node a drag is over shows highlighted, whatever is selected.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shown = option;
        const QString highlighted = m_pane->dropHighlightKey();
        if (!highlighted.isEmpty()) {
            const ParsedNodeKey node = unpackNodeKey(index.data(keyRole).toULongLong());
            if (makeNodeKey(node.kind, node.id) == highlighted)
                shown.state |= QStyle::State_Selected;
        }
        QStyledItemDelegate::paint(painter, shown, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (auto *field = qobject_cast<QLineEdit *>(editor)) {
            const ParsedNodeKey node = unpackNodeKey(index.data(keyRole).toULongLong());
            m_pane->renameNode(makeNodeKey(node.kind, node.id), field->text());
        }
    }

private:
    frmStrutturaListini *m_pane;
};

} // namespace

frmStrutturaListini::frmStrutturaListini(QWidget *parent)
    : QWidget(parent), m_tvwLivelli(new QTreeWidget(this)), m_pbrLivelli(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmStrutturaListini"));
    setProperty(help::property, help::treePane);

    m_pbrLivelli->setObjectName(QStringLiteral("pbrLivelli"));
    m_pbrLivelli->setTextVisible(false);
    m_pbrLivelli->setRange(0, 1);
    m_pbrLivelli->setValue(0);
    m_pbrLivelli->setFixedHeight(6);

    m_tvwLivelli->setObjectName(QStringLiteral("tvwLivelli"));
    m_tvwLivelli->setHeaderHidden(true);
    m_tvwLivelli->setColumnCount(1);
    m_tvwLivelli->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of text beside a small picture; saying so spares the view from
    // measuring a hundred thousand rows one by one.
    m_tvwLivelli->setUniformRowHeights(true);
    m_tvwLivelli->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_tvwLivelli->setItemDelegate(new NodeNameDelegate(this));
    // The right button shows the main window's node menu itself, without selecting; the
    // context-menu event would otherwise reach the main window and offer its tool bars.
    m_tvwLivelli->setContextMenuPolicy(Qt::PreventContextMenu);
    // Dragging is the pane's own (Shift held, nodes only from this tree).
    m_tvwLivelli->viewport()->setAcceptDrops(true);
    m_tvwLivelli->viewport()->installEventFilter(this);
    m_tvwLivelli->installEventFilter(this);

    connect(m_tvwLivelli, &QTreeWidget::itemSelectionChanged, this, &frmStrutturaListini::ShowMenu);
    connect(m_tvwLivelli, &QTreeWidget::itemDoubleClicked, this, &frmStrutturaListini::onDoubleClick);

    // A thin margin lets the pane's texture frame the tree; the progress bar runs along the
    // top, as wide as the tree.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    layout->addWidget(m_pbrLivelli);
    layout->addWidget(m_tvwLivelli);

    // Before the settings are read (a pane made on its own) the default icon set stands.
    const TreeImageKeys keys = preferences().imageKeys.list.isEmpty() ? treeImageKeysFor(preferences().iconSet)
                                                                      : preferences().imageKeys;
    m_images[imageSlot(NodeKind::List)] = pictures::treeImage(keys.list);
    m_images[imageSlot(NodeKind::Level)] = pictures::treeImage(keys.level);
    m_images[imageSlot(NodeKind::Item)] = pictures::treeImage(keys.item);
}

frmStrutturaListini::~frmStrutturaListini()
{
    // The nodes point at the pane's pictures, and the tree would report its emptying to a
    // pane half gone: it goes first, silently.
    m_tvwLivelli->blockSignals(true);
    delete m_tvwLivelli;
}

void frmStrutturaListini::Init()
{
    m_texture = cLoadResPicture::LoadResPicture(texturePicture, PictureKind::Gif);
    update();

    m_tvwLivelli->clear();
    m_nodes.clear();
    const Result<QList<pricelists::ListEntry>> open = pricelists::lists(database(), true);
    if (!open) {
        showError(open.error());
    } else {
        const BusyPointer busy;
        for (const pricelists::ListEntry &list : open.value()) {
            addListNode(list.id, list.title);
            OpenListino(list.id);
        }
    }
    ShowMenu();
}

void frmStrutturaListini::setContextMenu(QMenu *menu)
{
    m_contextMenu = menu;
}

void frmStrutturaListini::setDatabase(const QSqlDatabase &db)
{
    m_database = db;
}

QSqlDatabase frmStrutturaListini::database() const
{
    return m_database ? *m_database : brenzola::database::mainDatabase();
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

// ---- nodes ---------------------------------------------------------------------------------

QTreeWidgetItem *frmStrutturaListini::makeNode(NodeKind kind, qint64 id, const QString &text)
{
    const PackedNodeKey key = packNodeKey(kind, id);
    auto *item = new NodeItem(key, text, &m_images[imageSlot(kind)]);
    m_nodes.insert(key, item);
    return item;
}

QString frmStrutturaListini::keyOf(const QTreeWidgetItem *item)
{
    if (!item || item->type() != QTreeWidgetItem::UserType)
        return QString();
    const ParsedNodeKey node = unpackNodeKey(static_cast<const NodeItem *>(item)->key());
    return makeNodeKey(node.kind, node.id);
}

QTreeWidgetItem *frmStrutturaListini::findNode(const QString &key) const
{
    const auto parsed = parseNodeKey(key);
    return parsed ? m_nodes.value(packNodeKey(parsed->kind, parsed->id)) : nullptr;
}

QTreeWidgetItem *frmStrutturaListini::selectedItem() const
{
    const QList<QTreeWidgetItem *> selected = m_tvwLivelli->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString frmStrutturaListini::selectedKey() const
{
    return keyOf(selectedItem());
}

QString frmStrutturaListini::nodeText(const QString &key) const
{
    const QTreeWidgetItem *item = findNode(key);
    return item ? item->text(0) : QString();
}

QString frmStrutturaListini::parentKey(const QString &key) const
{
    const QTreeWidgetItem *item = findNode(key);
    return item ? keyOf(item->parent()) : QString();
}

std::optional<qint64> frmStrutturaListini::rootListId(const QString &key) const
{
    const QTreeWidgetItem *item = findNode(key);
    if (!item)
        return std::nullopt;
    while (item->parent())
        item = item->parent();
    const auto root = parseNodeKey(keyOf(item));
    if (!root || root->kind != NodeKind::List)
        return std::nullopt;
    return root->id;
}

void frmStrutturaListini::addListNode(qint64 listId, const QString &title)
{
    if (m_nodes.contains(packNodeKey(NodeKind::List, listId)))
        return;
    m_tvwLivelli->addTopLevelItem(makeNode(NodeKind::List, listId, title));
}

void frmStrutturaListini::addNode(const QString &parentKey, NodeKind kind, qint64 id, const QString &text)
{
    QTreeWidgetItem *parent = findNode(parentKey);
    if (!parent || m_nodes.contains(packNodeKey(kind, id)))
        return;
    parent->addChild(makeNode(kind, id, text));
}

void frmStrutturaListini::setNodeText(const QString &key, const QString &text)
{
    if (QTreeWidgetItem *item = findNode(key))
        item->setText(0, text);
}

void frmStrutturaListini::forget(QTreeWidgetItem *item)
{
    std::vector<QTreeWidgetItem *> pending{item};
    while (!pending.empty()) {
        QTreeWidgetItem *current = pending.back();
        pending.pop_back();
        if (current->type() == QTreeWidgetItem::UserType)
            m_nodes.remove(static_cast<const NodeItem *>(current)->key());
        for (int child = 0; child < current->childCount(); ++child)
            pending.push_back(current->child(child));
    }
}

void frmStrutturaListini::removeNode(const QString &key)
{
    QTreeWidgetItem *item = findNode(key);
    if (!item)
        return;
    forget(item);
    delete item;
}

QProgressBar *frmStrutturaListini::pbrLivelli() const
{
    return m_pbrLivelli;
}

void frmStrutturaListini::setUndoAvailable(bool available)
{
    m_undoAvailable = available;
    ShowMenu();
}

void frmStrutturaListini::setClipboardKey(const QString &key)
{
    m_clipboardKey = key;
    ShowMenu();
}

void frmStrutturaListini::setListDialog(DialogOpener open)
{
    m_listDialog = std::move(open);
}

void frmStrutturaListini::setLevelDialog(DialogOpener open)
{
    m_levelDialog = std::move(open);
}

void frmStrutturaListini::setItemDialog(DialogOpener open)
{
    m_itemDialog = std::move(open);
}

void frmStrutturaListini::showError(const QString &text)
{
    services::messages().error(QStringLiteral("Brenzola"), text);
}

// ---- loading -------------------------------------------------------------------------------

void frmStrutturaListini::OpenListino(qint64 listId)
{
    QTreeWidgetItem *listItem = findNode(makeNodeKey(NodeKind::List, listId));
    if (!listItem)
        return;
    const BusyPointer busy;
    const Result<listloader::LoadedList> nodes = listloader::loadList(database(), listId, listItem->text(0));
    if (!nodes) {
        showError(nodes.error());
        return;
    }
    showList(listItem, nodes.value());
}

// The whole list is built in memory first and handed to the view in one go: one insertion
// under the list node instead of one per row keeps a large list quick to show.
void frmStrutturaListini::showList(QTreeWidgetItem *listItem, const listloader::LoadedList &nodes)
{
    const int count = int(nodes.size());
    m_pbrLivelli->setRange(0, std::max(1, count - 1));
    m_pbrLivelli->setValue(0);
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();

    // made[n] is the item of nodes[n]; a node whose key is already shown (a record is shown
    // once) is passed over with everything that hangs from it.
    std::vector<QTreeWidgetItem *> made(nodes.size(), nullptr);
    QList<QTreeWidgetItem *> tops;
    m_nodes.reserve(m_nodes.size() + count);
    for (int n = 1; n < count; ++n) {
        const listloader::LoadedNode &node = nodes[std::size_t(n)];
        const bool top = node.parent == 0;
        QTreeWidgetItem *parent = top ? nullptr : made[std::size_t(node.parent)];
        if (!top && !parent)
            continue;
        // One look-up both finds a node already shown and makes the slot for a new one.
        const PackedNodeKey key = packNodeKey(node.kind, node.id);
        QTreeWidgetItem *&slot = m_nodes[key];
        if (slot)
            continue;
        QTreeWidgetItem *item = new NodeItem(key, node.text, &m_images[imageSlot(node.kind)]);
        slot = item;
        made[std::size_t(n)] = item;
        if (top)
            tops.append(item);
        else
            parent->addChild(item);
        if ((n & 1023) == 0 && sinceRepaint.elapsed() >= progressIntervalMs) {
            m_pbrLivelli->setValue(n);
            m_pbrLivelli->repaint();
            sinceRepaint.restart();
        }
    }
    listItem->addChildren(tops);
    m_pbrLivelli->setValue(0);
}

// ---- commands ------------------------------------------------------------------------------

void frmStrutturaListini::ShowMenu()
{
    const QList<CommandState> states =
        menuStates(selectionKindOf(selectedKey()), m_undoAvailable, !m_clipboardKey.isEmpty());
    for (const CommandState &state : states)
        emit commandStateChanged(state.key, state.enabled);
    // The supplier commands follow the same selection: an import goes into a level, an
    // export or a cost change covers a list or a level.
    const SelectionKind kind = selectionKindOf(selectedKey());
    const bool listOrLevel = kind == SelectionKind::List || kind == SelectionKind::Level;
    emit commandStateChanged(QStringLiteral("mnuStrumentiImportaListino"), kind == SelectionKind::Level);
    emit commandStateChanged(QStringLiteral("mnuStrumentiEsporta"), listOrLevel);
    emit commandStateChanged(QStringLiteral("mnuStrumentiVariazioneCosti"), listOrLevel);
}

void frmStrutturaListini::AddFolder()
{
    if (m_addingLevel)
        return;
    const QString key = selectedKey();
    if (key.isEmpty()) {
        AddFile();
        return;
    }
    const std::optional<qint64> listId = rootListId(key);
    const auto kind = kindOf(key);
    if (kind == NodeKind::Item) {
        AddElement();
        return;
    }
    if (!listId || !kind)
        return;

    m_addingLevel = true;
    {
        const BusyPointer busy;
        QCoreApplication::processEvents();
        // What was selected may have gone while other work ran (a list closed meanwhile).
        if (findNode(key)) {
            const qint64 upper = kind == NodeKind::List ? 0 : parseNodeKey(key)->id;
            const Result<qint64> created = pricelists::insertNewLevel(database(), *listId, upper);
            if (created)
                addNode(key, NodeKind::Level, created.value(), newLevelName());
            else
                showError(created.error());
        }
    }
    m_addingLevel = false;
    QCoreApplication::processEvents();
    ShowMenu();
}

void frmStrutturaListini::AddFile()
{
    if (m_listDialog)
        m_listDialog(this, 1, QString());
    ShowMenu();
}

void frmStrutturaListini::AddElement()
{
    const SelectionKind selected = selectionKindOf(selectedKey());
    if (selected != SelectionKind::Level && selected != SelectionKind::Item)
        return;
    if (m_itemDialog)
        m_itemDialog(this, 1, QString());
    ShowMenu();
}

void frmStrutturaListini::ShowProperties(const QString &key)
{
    // A caller naming a node selects it first: the dialogs read the selected node.
    if (!key.isEmpty()) {
        QTreeWidgetItem *item = findNode(key);
        if (!item)
            return;
        m_tvwLivelli->setCurrentItem(item);
    }
    const QString selected = selectedKey();
    switch (selectionKindOf(selected)) {
    case SelectionKind::List:
        if (m_listDialog)
            m_listDialog(this, 2, selected);
        break;
    case SelectionKind::Level:
        if (m_levelDialog)
            m_levelDialog(this, 2, QString());
        break;
    case SelectionKind::Item:
        if (m_itemDialog)
            m_itemDialog(this, 2, QString());
        break;
    case SelectionKind::None:
        return;
    }
    ShowMenu();
}

void frmStrutturaListini::PrintCurrentItem(const QString &key)
{
    const QString target = key.isEmpty() ? selectedKey() : key;
    const auto node = parseNodeKey(target);
    if (!node)
        return;
    std::optional<qint64> itemLevel;
    if (node->kind == NodeKind::Item) {
        const auto level = parseNodeKey(parentKey(target));
        if (level && level->kind == NodeKind::Level)
            itemLevel = level->id;
    }
    const auto request = printRequest(*node, itemLevel);
    if (request)
        PrintReport(request->title, request->reportFile, request->formula);
}

void frmStrutturaListini::ChiudiListino()
{
    const QString key = selectedKey();
    const auto list = parseNodeKey(key);
    if (!list || list->kind != NodeKind::List)
        return;
    if (const Status closed = pricelists::setOpen(database(), list->id, false); !closed) {
        showError(closed.error());
        return;
    }
    removeNode(key);
    m_clipboardKey.clear();
    ShowMenu();
}

void frmStrutturaListini::RemoveSelectedItem()
{
    QTreeWidgetItem *selected = selectedItem();
    if (!selected)
        return;
    // The records the tree shows under the node, each after those below it.
    undostore::Subtree subtree;
    const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
        const auto node = parseNodeKey(keyOf(item));
        if (!node)
            return;
        switch (node->kind) {
        case NodeKind::List:
            subtree.listId = node->id;
            break;
        case NodeKind::Level:
            subtree.levelIds.append(node->id);
            break;
        case NodeKind::Item:
            subtree.itemIds.append(node->id);
            break;
        }
    };
    walk(selected);
    {
        const BusyPointer busy;
        if (const Status deleted = undostore::deleteSubtree(database(), subtree); !deleted) {
            showError(deleted.error());
            return;
        }
    }
    removeNode(keyOf(selected));
    m_clipboardKey.clear();
    setUndoAvailable(true);
}

void frmStrutturaListini::DoUndo()
{
    if (!m_undoAvailable)
        return;
    Result<undostore::Restored> restored = [this] {
        const BusyPointer busy;
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return undostore::undo(database());
    }();
    if (!restored) {
        // The undo store keeps its records: nothing was restored.
        showError(restored.error());
        return;
    }
    m_undoAvailable = false;
    m_clipboardKey.clear();
    // The list is shown again at the end of the tree, rebuilt with what came back.
    if (const qint64 listId = restored->listId; listId != 0) {
        removeNode(makeNodeKey(NodeKind::List, listId));
        addListNode(listId, restored->title);
        OpenListino(listId);
    }
    ShowMenu();
}

void frmStrutturaListini::CopiaNodo()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    m_clipboardKey = key;
    ShowMenu();
}

void frmStrutturaListini::IncollaNodo()
{
    QTreeWidgetItem *copiedItem = findNode(m_clipboardKey);
    const auto copied = parseNodeKey(m_clipboardKey);
    if (!copiedItem || !copied)
        return;

    // Where the duplicates go, for a level or an item.
    pastestore::Target target;
    QString targetText;
    if (copied->kind != NodeKind::List) {
        const QString selected = selectedKey();
        const auto node = parseNodeKey(selected);
        const std::optional<qint64> list = rootListId(selected);
        if (!node || !list)
            return;
        target.listId = *list;
        targetText = nodeText(makeNodeKey(NodeKind::List, *list));
        if (node->kind == NodeKind::Level) {
            target.upperLevelId = node->id;
        } else if (node->kind == NodeKind::Item && copied->kind == NodeKind::Item) {
            // An item pasted on an item goes into that item's level.
            const auto level = parseNodeKey(parentKey(selected));
            if (!level || level->kind != NodeKind::Level)
                return;
            target.upperLevelId = level->id;
        } else if (copied->kind == NodeKind::Item) {
            return;   // an item needs a level
        }
    }

    // The copied sub-tree as the tree shows it, each node after those below it.
    QList<pastestore::CopiedNode> nodes;
    const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
        if (const auto node = parseNodeKey(keyOf(item)))
            nodes.append({node->kind, node->id});
    };
    walk(copiedItem);

    Result<pastestore::Pasted> pasted = [&] {
        const BusyPointer busy;
        return pastestore::paste(database(), nodes, target);
    }();
    if (!pasted) {
        showError(pasted.error());
        return;
    }
    // The target list is shown again at the end of the tree, with the duplicates in place.
    const qint64 listId = pasted->listId;
    if (copied->kind == NodeKind::List)
        targetText = copiedItem->text(0);
    else
        removeNode(makeNodeKey(NodeKind::List, listId));
    if (listId != 0) {
        addListNode(listId, targetText);
        OpenListino(listId);
    }
    m_clipboardKey.clear();
    ShowMenu();
}

bool frmStrutturaListini::canStartDrag(Qt::KeyboardModifiers modifiers) const
{
    const QTreeWidgetItem *selected = selectedItem();
    return selected && selected->parent() && modifiers == Qt::ShiftModifier;
}

void frmStrutturaListini::startDrag()
{
    m_draggedKey = selectedKey();
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(draggedNodeFormat), m_draggedKey.toLatin1());
    QDrag drag(m_tvwLivelli);
    drag.setMimeData(data);
    const QPixmap picture = cLoadResPicture::LoadResPicture(103, PictureKind::Icon);
    if (!picture.isNull())
        drag.setPixmap(picture);
    drag.exec(Qt::MoveAction);
    // Whatever happened, the drag is over.
    m_draggedKey.clear();
    setDropHighlight(QString());
}

void frmStrutturaListini::setDropHighlight(const QString &key)
{
    if (key == m_dropHighlight)
        return;
    m_dropHighlight = key;
    m_tvwLivelli->viewport()->update();
}

bool frmStrutturaListini::dropNode(const QString &draggedKey, const QString &targetKey)
{
    if (!CurrentUser().bolScrittura)
        return false;
    QTreeWidgetItem *dragged = findNode(draggedKey);
    QTreeWidgetItem *target = findNode(targetKey);
    if (!dragged || !target || dragged == target || !dragged->parent())
        return false;
    // Never into its own sub-tree: a level would become its own ancestor.
    for (const QTreeWidgetItem *above = target->parent(); above; above = above->parent()) {
        if (above == dragged)
            return false;
    }
    const auto from = parseNodeKey(draggedKey);
    const auto to = parseNodeKey(targetKey);
    const std::optional<qint64> targetList = rootListId(targetKey);
    if (!from || !to || !targetList || to->kind == NodeKind::Item)
        return false;

    Status moved;
    if (from->kind == NodeKind::Level) {
        // Its own list or another one: every level below it goes where it goes.
        QList<qint64> subtree;
        const std::function<void(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *item) {
            if (const auto node = parseNodeKey(keyOf(item)); node && node->kind == NodeKind::Level)
                subtree.append(node->id);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        walk(dragged);
        moved = pricelists::moveLevel(database(), from->id, *targetList, to->kind == NodeKind::Level ? to->id : 0, subtree);
    } else if (from->kind == NodeKind::Item && to->kind == NodeKind::Level) {
        moved = pricelists::moveItem(database(), from->id, to->id);
    } else {
        return false;
    }
    if (!moved) {
        showError(moved.error());
        return false;
    }
    dragged->parent()->removeChild(dragged);
    target->addChild(dragged);
    return true;
}

void frmStrutturaListini::BrowseLevel()
{
    const QString key = selectedKey();
    const SelectionKind kind = selectionKindOf(key);
    if ((kind == SelectionKind::List || kind == SelectionKind::Level) && m_explorerOpener)
        m_explorerOpener(key);
}

void frmStrutturaListini::ShowHTMLGenerator()
{
    const std::optional<ParsedNodeKey> node = parseNodeKey(selectedKey());
    if (node && node->kind == NodeKind::List && m_htmlGeneratorOpener)
        m_htmlGeneratorOpener(node->id);
}

void frmStrutturaListini::setHtmlGeneratorOpener(HtmlGeneratorOpener open)
{
    m_htmlGeneratorOpener = std::move(open);
}

void frmStrutturaListini::ImportSupplierList()
{
    if (selectionKindOf(selectedKey()) == SelectionKind::Level && m_importOpener)
        m_importOpener(this);
    ShowMenu();
}

void frmStrutturaListini::ExportList()
{
    const SelectionKind kind = selectionKindOf(selectedKey());
    if ((kind == SelectionKind::List || kind == SelectionKind::Level) && m_exportOpener)
        m_exportOpener(this);
}

void frmStrutturaListini::ChangeCosts()
{
    const SelectionKind kind = selectionKindOf(selectedKey());
    if ((kind == SelectionKind::List || kind == SelectionKind::Level) && m_costChangeOpener)
        m_costChangeOpener(this);
    ShowMenu();
}

void frmStrutturaListini::setImportOpener(PaneWindowOpener open)
{
    m_importOpener = std::move(open);
}

void frmStrutturaListini::setExportOpener(PaneWindowOpener open)
{
    m_exportOpener = std::move(open);
}

void frmStrutturaListini::setCostChangeOpener(PaneWindowOpener open)
{
    m_costChangeOpener = std::move(open);
}

void frmStrutturaListini::ReloadListino(qint64 listId)
{
    const QString listKey = makeNodeKey(NodeKind::List, listId);
    QTreeWidgetItem *listItem = findNode(listKey);
    if (!listItem)
        return;
    const QString selected = selectedKey();
    // Rebuilt in place, so that the list keeps its position among the others.
    forget(listItem);
    qDeleteAll(listItem->takeChildren());
    m_nodes.insert(packNodeKey(NodeKind::List, listId), listItem);
    OpenListino(listId);
    listItem->setExpanded(true);
    if (QTreeWidgetItem *again = findNode(selected)) {
        m_tvwLivelli->setCurrentItem(again);
        m_tvwLivelli->scrollToItem(again);
    }
    ShowMenu();
}

void frmStrutturaListini::setExplorerOpener(ExplorerOpener open)
{
    m_explorerOpener = std::move(open);
}

void frmStrutturaListini::ApriListini()
{
    frmApriListini dialog(this, window());
    dialog.Init();
    dialog.exec();
    ShowMenu();
}

bool frmStrutturaListini::renameNode(const QString &key, const QString &text)
{
    const auto node = parseNodeKey(key);
    if (!node || !findNode(key) || !CurrentUser().bolScrittura || !isAcceptableNodeName(text))
        return false;
    if (const Status stored = pricelists::storeName(database(), *node, text); !stored) {
        showError(stored.error());
        return false;
    }
    setNodeText(key, text);
    return true;
}

void frmStrutturaListini::Rename()
{
    if (QTreeWidgetItem *item = selectedItem()) {
        m_tvwLivelli->scrollToItem(item);
        m_tvwLivelli->editItem(item, 0);
    }
}

// ---- events --------------------------------------------------------------------------------

void frmStrutturaListini::onDoubleClick(QTreeWidgetItem *item)
{
    // A node with children only opens or closes, which the tree does by itself.
    if (item && item == selectedItem() && item->childCount() == 0)
        ShowProperties(QString());
}

void frmStrutturaListini::popUpContextMenu(const QPoint &globalPosition)
{
    ShowMenu();
    if (m_contextMenu)
        m_contextMenu->popup(globalPosition);
}

bool frmStrutturaListini::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tvwLivelli->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!m_mayDrag || !(mouse->buttons() & Qt::LeftButton)
                || (mouse->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
                break;
            m_mayDrag = false;
            if (!canStartDrag(mouse->modifiers()))
                break;
            startDrag();
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->source() != m_tvwLivelli || !drag->mimeData()->hasFormat(QString::fromLatin1(draggedNodeFormat))) {
                drag->ignore();
                return true;
            }
            setDropHighlight(keyOf(m_tvwLivelli->itemAt(drag->position().toPoint())));
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            setDropHighlight(QString());
            break;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() == m_tvwLivelli) {
                dropNode(m_draggedKey, m_dropHighlight);
                drop->acceptProposedAction();
            }
            setDropHighlight(QString());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            // Any button but the left leaves the selection alone; going down, it shows the menu.
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (event->type() == QEvent::MouseButtonPress) {
                    m_draggedKey.clear();
                    m_pressPosition = mouse->position().toPoint();
                    m_mayDrag = true;
                }
                break;
            }
            if (event->type() == QEvent::MouseButtonPress)
                popUpContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
        default:
            break;
        }
    } else if (watched == m_tvwLivelli) {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
                // F1 on the tree is the pane's own page, not the main window's help command.
                if (event->type() == QEvent::KeyPress)
                    OpenHelpPage(programFolder(), help::treePane);
                event->accept();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brenzola
