#include "pricelist/PriceListModel.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "pricelist/ListLoader.h"
#include "pricelist/PriceListStore.h"

#include <algorithm>

namespace brenzola {

struct PriceListModel::Node {
    NodeKind kind = NodeKind::List;
    qint64 id = 0;
    qint64 listId = 0;
    QString text;
    Node *parent = nullptr;
    int row = 0;
    bool fetched = false;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

} // namespace

PriceListModel::PriceListModel(QSqlDatabase db, TreeImageKeys pictures, QObject *parent)
    : QAbstractItemModel(parent), m_db(std::move(db)), m_pictures(std::move(pictures)), m_root(std::make_unique<Node>())
{
    m_root->id = -1;
}

PriceListModel::~PriceListModel() = default;

PriceListModel::Node *PriceListModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex PriceListModel::indexOf(const Node *node) const
{
    return node == m_root.get() || !node ? QModelIndex() : createIndex(node->row, 0, const_cast<Node *>(node));
}

QModelIndex PriceListModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[std::size_t(row)].get());
}

QModelIndex PriceListModel::parent(const QModelIndex &child) const
{
    return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
}

int PriceListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int PriceListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool PriceListModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const Node *node = nodeOf(parent);
    if (node->kind == NodeKind::Item && node != m_root.get())
        return false;
    // A list or level not yet read may have children: saying so costs no query.
    return !node->fetched || !node->children.empty();
}

bool PriceListModel::canFetchMore(const QModelIndex &parent) const
{
    // Whoever reacts to rows being inserted or removed may not start reading more rows
    // inside that change; it can ask again once the change is over.
    if (m_changing || (parent.isValid() && parent.column() != 0))
        return false;
    const Node *node = nodeOf(parent);
    return !node->fetched && (node == m_root.get() || node->kind != NodeKind::Item);
}

void PriceListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    Node *node = nodeOf(parent);
    std::vector<std::unique_ptr<Node>> children = readChildren(*node);
    node->fetched = true;
    if (children.empty())
        return;
    m_changing = true;
    beginInsertRows(parent, 0, int(children.size()) - 1);
    node->children = std::move(children);
    for (std::size_t n = 0; n < node->children.size(); ++n) {
        Node *child = node->children[n].get();
        child->parent = node;
        child->row = int(n);
        m_byKey.insert(packNodeKey(child->kind, child->id), child);
    }
    endInsertRows();
    m_changing = false;
}

// The children in the loader's order: under a list its top levels; under a level its items
// first, then the sub-levels named after it, then those named before it (the loader attaches
// those one pass later), each group in reading order.
std::vector<std::unique_ptr<PriceListModel::Node>> PriceListModel::readChildren(const Node &node)
{
    std::vector<std::unique_ptr<Node>> made;
    const auto add = [&](NodeKind kind, qint64 id, qint64 listId, QString text) {
        auto child = std::make_unique<Node>();
        child->kind = kind;
        child->id = id;
        child->listId = listId;
        child->text = std::move(text);
        made.push_back(std::move(child));
    };
    const auto failed = [&](const Status &status) {
        m_lastError = status.error();
        return std::vector<std::unique_ptr<Node>>();
    };

    if (&node == m_root.get()) {
        const Result<QList<pricelists::ListEntry>> lists = pricelists::lists(m_db, true);
        if (!lists)
            return failed(lists.status());
        for (const pricelists::ListEntry &list : *lists)
            add(NodeKind::List, list.id, list.id, list.title);
        return made;
    }

    std::vector<listloader::ItemRow> items;
    if (node.kind == NodeKind::Level) {
        auto rows = sql::query(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                         .arg(q("IDVoceListino"), q("strDescrizione"), q("tblVociListini"),
                                              q("IDLivello")),
                               {node.id});
        if (!rows)
            return failed(rows.status());
        while (rows.value().next())
            items.push_back({rows.value().value(0).toLongLong(), node.id, rows.value().value(1).toString()});
        listloader::sortForReading(items);
    }

    const bool underList = node.kind == NodeKind::List;
    auto rows = sql::query(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND COALESCE(%5, 0) = ? AND %1 <> ?")
                                     .arg(q("IDLivello"), q("strDescrizione"), q("tblLivelli"), q("IDListino"),
                                          q("IDLivelloSuperiore")),
                           {node.listId, underList ? qint64(0) : node.id, underList ? qint64(0) : node.id});
    if (!rows)
        return failed(rows.status());
    std::vector<listloader::LevelRow> levels;
    while (rows.value().next())
        levels.push_back({rows.value().value(0).toLongLong(), node.id, rows.value().value(1).toString()});
    if (!underList)
        levels.push_back({node.id, -1, node.text});
    listloader::sortForReading(levels);
    if (!underList) {
        const auto self = std::find_if(levels.begin(), levels.end(), [](const auto &row) { return row.upperId == -1; });
        std::rotate(levels.begin(), self, levels.end());
        levels.erase(levels.begin());
    }

    for (listloader::ItemRow &item : items)
        add(NodeKind::Item, item.id, node.listId, std::move(item.text));
    for (listloader::LevelRow &level : levels)
        add(NodeKind::Level, level.id, node.listId, std::move(level.text));
    return made;
}

QVariant PriceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->text;
    case NodeKeyRole:
        return makeNodeKey(node->kind, node->id);
    case NodeKindRole:
        return int(node->kind);
    case PictureKeyRole:
        return node->kind == NodeKind::List ? m_pictures.list
                                            : (node->kind == NodeKind::Level ? m_pictures.level : m_pictures.item);
    default:
        return {};
    }
}

QModelIndex PriceListModel::index(NodeKind kind, qint64 id) const
{
    return indexOf(m_byKey.value(packNodeKey(kind, id)));
}

void PriceListModel::forget(Node &node)
{
    for (const std::unique_ptr<Node> &child : node.children) {
        forget(*child);
        m_byKey.remove(packNodeKey(child->kind, child->id));
    }
}

void PriceListModel::dropChildren(Node &node, const QModelIndex &at)
{
    if (!node.children.empty()) {
        m_changing = true;
        beginRemoveRows(at, 0, int(node.children.size()) - 1);
        forget(node);
        node.children.clear();
        endRemoveRows();
        m_changing = false;
    }
}

QString PriceListModel::reload(const QModelIndex &at)
{
    Node *node = nodeOf(at);
    m_lastError.clear();
    if (node != m_root.get() && node->kind != NodeKind::Item) {
        const bool fromList = node->kind == NodeKind::List;
        auto row = sql::query(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(q(fromList ? "strTitolo" : "strDescrizione"),
                                             q(fromList ? "tblListini" : "tblLivelli"),
                                             q(fromList ? "IDListino" : "IDLivello")),
                              {node->id});
        if (!row)
            return m_lastError = row.error();
        if (row.value().next() && row.value().value(0).toString() != node->text) {
            node->text = row.value().value(0).toString();
            Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
        }
    }
    if (!node->fetched)
        return {};
    dropChildren(*node, at);
    node->fetched = false;
    fetchMore(at);
    return m_lastError;
}

} // namespace brenzola
