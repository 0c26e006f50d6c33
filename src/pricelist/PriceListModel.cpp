/*
 * A lazily filled Qt item model of the price-list tree: an invisible root holds the shown lists,
 * each list its top levels, and each level its sub-levels and items, read from the database only
 * when a view fetches a node's children. Nodes are owned through their parent's children vector
 * and also found by packed kind and id in m_byKey, which adopt fills and forget empties. Write
 * commands run through runWrite, which raises m_writing so that a second write gets busy(), and
 * they then patch the tree instead of rebuilding it. m_changing is raised around each structural
 * begin/end pair, and canFetchMore refuses while it is set.
 */
#include "pricelist/PriceListModel.h"

#include "core/CurrentUser.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "pricelist/ListLoader.h"
#include "pricelist/NodeCommands.h"
#include "pricelist/PasteStore.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/Subtree.h"
#include "pricelist/UndoStore.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace brenzola {

// One row of the tree. listId is the list the node belongs to (a list's own id), so commands find
// it without a query; row must always equal the node's position in parent->children; fetched tells
// whether the children have been read.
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
    // The root is not a record: -1 is an id from which makeNodeKey makes no key, and the root is
    // never entered in m_byKey, because adopt enters only children.
    m_root->id = -1;
}

PriceListModel::~PriceListModel() = default;

PriceListModel::Node *PriceListModel::nodeAt(const QModelIndex &index) const
{
    // An invalid index stands for the root; every valid index carries its Node as the internal
    // pointer given to createIndex.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex PriceListModel::indexOf(const Node *node) const
{
    // The root and null both map to the invalid index, so the parent of a list row is the invalid
    // index, as Qt expects for top-level rows.
    return node == m_root.get() || !node ? QModelIndex() : createIndex(node->row, 0, const_cast<Node *>(node));
}

QModelIndex PriceListModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeAt(parent);
    // Only column 0 exists, and rows beyond the children read so far give an invalid index.
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[std::size_t(row)].get());
}

QModelIndex PriceListModel::parent(const QModelIndex &child) const
{
    return child.isValid() ? indexOf(nodeAt(child)->parent) : QModelIndex();
}

int PriceListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeAt(parent)->children.size());
}

int PriceListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool PriceListModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const Node *node = nodeAt(parent);
    // Items never have children: hasChildren says so here, and addNode refuses an item as parent.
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
    const Node *node = nodeAt(parent);
    // Each list, level or the root is fetched once; reload() clears fetched so that it can be read
    // again.
    return !node->fetched && (node == m_root.get() || node->kind != NodeKind::Item);
}

void PriceListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    Node *node = nodeAt(parent);
    std::vector<std::unique_ptr<Node>> children = readChildren(*node);
    // The node is marked fetched even when the read failed and returned nothing (the error is kept
    // in m_lastError), so a view does not ask again and again.
    node->fetched = true;
    if (children.empty())
        return;
    m_changing = true;
    // All children are announced in one insert of rows 0 to n-1, and adopt runs before
    // endInsertRows, so views reacting to the insert find parent, row and key already set.
    beginInsertRows(parent, 0, int(children.size()) - 1);
    node->children = std::move(children);
    adopt(*node, 0);
    endInsertRows();
    m_changing = false;
}

// The children from `from` on know their parent and their row, and can be found by key.
void PriceListModel::adopt(Node &parent, std::size_t from)
{
    // Starting at `from` lets callers that append or move one child to the end renumber only the
    // tail.
    for (std::size_t n = from; n < parent.children.size(); ++n) {
        Node *child = parent.children[n].get();
        child->parent = &parent;
        child->row = int(n);
        m_byKey.insert(packNodeKey(child->kind, child->id), child);
    }
}

// The children in the loader's order (see listloader::arrangeChildren).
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
    // On any failed query the error is kept and no children are returned at all, even if the items
    // were already read, so a node is never shown partly filled.
    const auto failed = [&](const Status &status) {
        m_lastError = status.error();
        return std::vector<std::unique_ptr<Node>>();
    };

    // Under the root there are only lists, and each list's listId is its own id.
    if (&node == m_root.get()) {
        const Result<QList<pricelists::ListEntry>> lists = pricelists::lists(m_db, true);
        if (!lists)
            return failed(lists.status());
        for (const pricelists::ListEntry &list : *lists)
            add(NodeKind::List, list.id, list.id, list.title);
        return made;
    }

    std::vector<listloader::ItemRow> items;
    // Only a level holds items; a list's direct children are levels alone.
    if (node.kind == NodeKind::Level) {
        auto rows = sql::query(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                         .arg(q("IDVoceListino"), q("strDescrizione"), q("tblVociListini"),
                                              q("IDLivello")),
                               {node.id});
        if (!rows)
            return failed(rows.status());
        while (rows.value().next())
            items.push_back({rows.value().value(0).toLongLong(), node.id, rows.value().value(1).toString()});
    }

    // The upper level compared as it is stored, so that its index finds the rows; a top level
    // may store 0 or nothing.
    const bool underList = node.kind == NodeKind::List;
    // Example: under level 7 of list 3 the placeholders bind as IDListino = 3, IDLivelloSuperiore
    // = 7 and IDLivello <> 7, so a level naming itself as its upper level is not shown under
    // itself.
    const QString upper = underList ? QStringLiteral("(%1 = 0 OR %1 IS NULL)").arg(q("IDLivelloSuperiore"))
                                    : QStringLiteral("%1 = ? AND %2 <> ?").arg(q("IDLivelloSuperiore"), q("IDLivello"));
    const QVariantList values = underList ? QVariantList{node.listId} : QVariantList{node.listId, node.id, node.id};
    auto rows = sql::query(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5")
                                     .arg(q("IDLivello"), q("strDescrizione"), q("tblLivelli"), q("IDListino"), upper),
                           values);
    if (!rows)
        return failed(rows.status());
    std::vector<listloader::LevelRow> levels;
    while (rows.value().next())
        levels.push_back({rows.value().value(0).toLongLong(), node.id, rows.value().value(1).toString()});

    // The loader decides how items and levels are ordered together; here each row only becomes a
    // node of the parent's list.
    for (listloader::ChildRow &child :
         listloader::arrangeChildren(node.kind, node.id, node.text, std::move(items), std::move(levels)))
        add(child.kind, child.id, node.listId, std::move(child.text));
    return made;
}

QVariant PriceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeAt(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->text;
    case NodeKeyRole:
        // The key is rebuilt from kind and id on each call, for example "LS00000012" for list 12.
        return makeNodeKey(node->kind, node->id);
    case NodeKindRole:
        return int(node->kind);
    case PictureKeyRole:
        // One of the three picture keys handed in at construction, chosen by kind.
        return node->kind == NodeKind::List ? m_pictures.list
                                            : (node->kind == NodeKind::Level ? m_pictures.level : m_pictures.item);
    default:
        return {};
    }
}

QModelIndex PriceListModel::index(NodeKind kind, qint64 id) const
{
    // A node whose parent has not been read yet was never adopted, so it is not found here;
    // reveal() reads the way down when that matters.
    return indexOf(m_byKey.value(packNodeKey(kind, id)));
}

void PriceListModel::forget(Node &node)
{
    // Removes the keys of every descendant, depth first, but not the node's own key: removeNode
    // removes that one itself, and dropChildren keeps it because the node stays.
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
        // The children are destroyed only after forget has used their pointers to remove their
        // keys.
        node.children.clear();
        endRemoveRows();
        m_changing = false;
    }
}

QString PriceListModel::reload(const QModelIndex &at)
{
    Node *node = nodeAt(at);
    m_lastError.clear();
    // For lists and levels the name is read again first; an item's name only comes back when its
    // level's children are read again.
    if (node != m_root.get() && node->kind != NodeKind::Item) {
        const bool fromList = node->kind == NodeKind::List;
        auto row = sql::query(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(q(fromList ? "strTitolo" : "strDescrizione"),
                                             q(fromList ? "tblListini" : "tblLivelli"),
                                             q(fromList ? "IDListino" : "IDLivello")),
                              {node->id});
        if (!row)
            return m_lastError = row.error();
        // A missing row leaves the text as it is, and dataChanged is sent only when the stored
        // name differs from the shown one.
        if (row.value().next() && row.value().value(0).toString() != node->text) {
            node->text = row.value().value(0).toString();
            Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
        }
    }
    // A node never opened has nothing to refresh; it will be read fresh when first fetched.
    if (!node->fetched)
        return {};
    dropChildren(*node, at);
    node->fetched = false;
    // Clearing fetched lets fetchMore read the children from scratch; any error it meets is
    // returned through m_lastError, cleared on entry.
    fetchMore(at);
    return m_lastError;
}

Qt::ItemFlags PriceListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Editable so that a view offers the rename in place; the name goes through rename().
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QModelIndex PriceListModel::index(const QString &key) const
{
    const auto node = parseNodeKey(key);
    // An unparsable key gives the invalid index.
    return node ? index(node->kind, node->id) : QModelIndex();
}

QString PriceListModel::keyOf(const QModelIndex &node)
{
    return node.isValid() ? node.data(NodeKeyRole).toString() : QString();
}

std::optional<ParsedNodeKey> PriceListModel::nodeOf(const QModelIndex &node)
{
    if (!node.isValid())
        return std::nullopt;
    // The index must belong to this model, since its internal pointer is taken as a Node.
    const auto *held = static_cast<const Node *>(node.internalPointer());
    return ParsedNodeKey{held->kind, held->id};
}

std::optional<qint64> PriceListModel::listIdOf(const QModelIndex &node) const
{
    if (!node.isValid())
        return std::nullopt;
    return nodeAt(node)->listId;
}

void PriceListModel::ensureListsRead()
{
    // Reads the lists once; later calls do nothing because the root is then fetched.
    if (canFetchMore({}))
        fetchMore({});
}

Status PriceListModel::busy()
{
    return Status::failure(uiText({"SCRITTURE IN CORSO", "Gia In Corso"}));
}

Status PriceListModel::runWrite(const Write &write)
{
    m_writing = true;
    // m_writing stays set for the whole call, so command methods that check it return busy() if
    // they are entered meanwhile. Without a runner, the write runs here on m_db with a default
    // WriteControl.
    const Status done = m_runner ? m_runner(write) : write(m_db, WriteControl{});
    m_writing = false;
    return done;
}

QModelIndex PriceListModel::reveal(const QString &key)
{
    const auto wanted = parseNodeKey(key);
    if (!wanted)
        return {};
    // A node already read is returned at once, with no query.
    if (const QModelIndex known = index(wanted->kind, wanted->id); known.isValid())
        return known;
    ensureListsRead();

    // The way down from the list: the node, then each level above it.
    std::vector<ParsedNodeKey> path{*wanted};
    qint64 level = 0;
    qint64 listId = wanted->kind == NodeKind::List ? wanted->id : 0;
    if (wanted->kind == NodeKind::Item) {
        auto row = sql::query(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(q("IDLivello"), q("tblVociListini"), q("IDVoceListino")),
                              {wanted->id});
        // An item that is no longer stored, or a failed query, reveals nothing.
        if (!row || !row.value().next())
            return {};
        level = row.value().value(0).toLongLong();
        path.push_back({NodeKind::Level, level});
    } else if (wanted->kind == NodeKind::Level) {
        level = wanted->id;
    }
    QSet<qint64> seen;
    while (wanted->kind != NodeKind::List) {
        if (seen.contains(level))
            return {};   // levels hanging from one another: never shown
        seen.insert(level);
        auto row = sql::query(m_db, QStringLiteral("SELECT %1, COALESCE(%2, 0) FROM %3 WHERE %4 = ?")
                                        .arg(q("IDListino"), q("IDLivelloSuperiore"), q("tblLivelli"), q("IDLivello")),
                              {level});
        if (!row || !row.value().next())
            return {};
        listId = row.value().value(0).toLongLong();
        const qint64 upper = row.value().value(1).toLongLong();
        // 0, including NULL turned into 0 by COALESCE, ends the climb: this level hangs straight
        // from its list.
        if (upper == 0)
            break;
        level = upper;
        path.push_back({NodeKind::Level, level});
    }

    QModelIndex at = index(NodeKind::List, listId);
    // The list must already be shown under the root; otherwise nothing is revealed.
    if (!at.isValid())
        return {};
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        if (step->kind == NodeKind::List)
            continue;
        // Each step opens the current node if needed, so that the next node on the path can be
        // found by key.
        if (canFetchMore(at))
            fetchMore(at);
        const QModelIndex below = index(step->kind, step->id);
        // The next node must be a child of the current one; if the stored links and the tree
        // disagree, nothing is revealed.
        if (!below.isValid() || below.parent() != at)
            return {};
        at = below;
    }
    return at;
}

QModelIndex PriceListModel::addList(qint64 listId, const QString &title)
{
    // The lists are read first, so an already shown list is found instead of being added a second
    // time.
    ensureListsRead();
    if (const QModelIndex known = index(NodeKind::List, listId); known.isValid())
        return known;
    return addNode({}, NodeKind::List, listId, title);
}

QModelIndex PriceListModel::addNode(const QModelIndex &parent, NodeKind kind, qint64 id, const QString &text)
{
    Node *above = nodeAt(parent);
    // Lists go only under the root, and levels and items only under a list or a level; any other
    // combination adds nothing.
    if (parent.isValid() != (kind != NodeKind::List) || (parent.isValid() && above->kind == NodeKind::Item))
        return {};
    if (const QModelIndex known = index(kind, id); known.isValid())
        return known;
    // The new record is already stored, so reading the parent brings it in with its siblings in
    // the loader's order; it is then moved to the end.
    if (!above->fetched) {
        // Read with everything else below the node; a new node still comes last, as it does
        // under a node already open.
        fetchMore(parent);
        const QModelIndex read = index(kind, id);
        const int last = int(above->children.size()) - 1;
        if (read.isValid() && read.row() != last) {
            const int row = read.row();
            m_changing = true;
            // beginMoveRows takes as destination the row before which the node lands, so last + 1
            // places it after the current last child.
            beginMoveRows(parent, row, row, parent, last + 1);
            std::unique_ptr<Node> taken = std::move(above->children[std::size_t(row)]);
            above->children.erase(above->children.begin() + row);
            above->children.push_back(std::move(taken));
            // Renumbers every sibling that moved up by one, and the moved node at the end.
            adopt(*above, std::size_t(row));
            endMoveRows();
            m_changing = false;
        }
        // If the read did not bring the node, this returns the invalid index.
        return index(kind, id);
    }
    auto child = std::make_unique<Node>();
    child->kind = kind;
    child->id = id;
    // A list is its own list; anything else inherits its parent's listId.
    child->listId = kind == NodeKind::List ? id : above->listId;
    child->text = text;
    // An item is marked fetched because it never has children; a new list or level is read when
    // first opened.
    child->fetched = kind == NodeKind::Item;
    const int row = int(above->children.size());
    m_changing = true;
    beginInsertRows(parent, row, row);
    above->children.push_back(std::move(child));
    adopt(*above, std::size_t(row));
    endInsertRows();
    m_changing = false;
    return index(row, 0, parent);
}

void PriceListModel::setNodeText(const QModelIndex &node, const QString &text)
{
    // An unchanged text sends no dataChanged.
    if (!node.isValid() || nodeAt(node)->text == text)
        return;
    nodeAt(node)->text = text;
    Q_EMIT dataChanged(node, node, {Qt::DisplayRole, Qt::EditRole});
}

void PriceListModel::removeNode(const QModelIndex &node)
{
    if (!node.isValid())
        return;
    Node *gone = nodeAt(node);
    Node *above = gone->parent;
    // The parent index is taken before the rows change.
    const QModelIndex parent = node.parent();
    const int row = gone->row;
    m_changing = true;
    beginRemoveRows(parent, row, row);
    forget(*gone);
    // forget drops only the descendants' keys, so the node's own key is removed here.
    m_byKey.remove(packNodeKey(gone->kind, gone->id));
    // Erasing the unique_ptr destroys the node together with its whole sub-tree.
    above->children.erase(above->children.begin() + row);
    // The later siblings each move up one row and are renumbered, keeping row equal to the
    // position in children.
    for (std::size_t n = std::size_t(row); n < above->children.size(); ++n)
        above->children[n]->row = int(n);
    endRemoveRows();
    m_changing = false;
}

Result<QModelIndex> PriceListModel::createLevel(const QModelIndex &under)
{
    if (m_writing)
        return busy();
    const auto node = nodeOf(under);
    // An item cannot hold levels: nothing is written and an invalid index is returned without an
    // error.
    if (!node || node->kind == NodeKind::Item)
        return QModelIndex();
    // Kept as a persistent index, which Qt keeps pointing at the node if rows change before
    // addNode uses it.
    const QPersistentModelIndex parent(under);
    const qint64 listId = nodeAt(under)->listId;
    // A level created under a list gets upper level 0, the top of that list.
    const qint64 upper = node->kind == NodeKind::List ? 0 : node->id;
    qint64 created = 0;
    const Status written = runWrite([&](QSqlDatabase &db, const WriteControl &) {
        const Result<qint64> inserted = pricelists::insertNewLevel(db, listId, upper);
        if (inserted)
            created = inserted.value();
        return inserted.status();
    });
    if (!written)
        return written;
    return addNode(parent, NodeKind::Level, created, newLevelName());
}

Result<bool> PriceListModel::rename(const QModelIndex &node, const QString &text)
{
    const auto key = nodeOf(node);
    // A refusal returns false with no error: the index is not a node, a write is running, the
    // current user may not write, or the name is empty or holds a forbidden character.
    if (!key || m_writing || !CurrentUser().bolScrittura || !isAcceptableNodeName(text))
        return false;
    if (const Status stored = pricelists::storeName(m_db, *key, text); !stored)
        return stored;
    // The node shows the text as typed.
    setNodeText(node, text);
    return true;
}

Status PriceListModel::openList(qint64 listId, const QString &title)
{
    if (m_writing)
        return busy();
    // The list is marked open in the database first; if that fails, the tree stays as it is.
    if (const Status marked = pricelists::setOpen(m_db, listId, true); !marked)
        return marked;
    addList(listId, title);
    return {};
}

Status PriceListModel::closeList(const QModelIndex &list)
{
    if (m_writing)
        return busy();
    const auto node = nodeOf(list);
    if (!node || node->kind != NodeKind::List)
        return {};
    if (const Status closed = pricelists::setOpen(m_db, node->id, false); !closed)
        return closed;
    removeNode(list);
    // The copied node may have been in this list; once the list is gone from the tree, reveal
    // could no longer find it.
    m_clipboardKey.clear();
    return {};
}

Status PriceListModel::remove(const QModelIndex &node)
{
    const auto start = nodeOf(node);
    if (!start)
        return {};
    if (m_writing)
        return busy();
    // After the write, the node is found again by this key.
    const QString key = keyOf(node);
    undostore::Deletion deletion;
    const Status deleted = runWrite([&](QSqlDatabase &db, const WriteControl &control) -> Status {
        const Result<undostore::Deletion> done = undostore::deleteNode(db, start->kind, start->id, control);
        if (done)
            deletion = done.value();
        return done.status();
    });
    if (!deleted)
        return deleted;
    removeNode(index(key));
    // The copied node may be among the deleted records.
    m_clipboardKey.clear();
    // The deletion just made is the one undo() takes back.
    setUndoAvailable(true, deletion);
    return {};
}

Status PriceListModel::undo()
{
    // Nothing to undo is not an error.
    if (!m_undoAvailable)
        return {};
    if (m_writing)
        return busy();
    undostore::Restored restored;
    const Status undone = runWrite([&](QSqlDatabase &db, const WriteControl &control) {
        // Items back alone in their level are priced by its rule as a pasted item is.
        Result<undostore::Restored> done = m_lastDeletion ? undostore::undo(db, *m_lastDeletion, control, m_pastedItem)
                                                          : undostore::undo(db, control, m_pastedItem);
        if (done)
            restored = done.value();
        return done.status();
    });
    if (!undone) {
        // The undo store keeps its records: nothing was restored. When they are another
        // user's, this deletion can no longer be taken back.
        if (undone.error() == undostore::replacedText())
            setUndoAvailable(false);
        return undone;
    }
    setUndoAvailable(false);
    m_clipboardKey.clear();
    // The list of the restored records is replaced by a freshly read node at the end of the tree.
    // If that list was not shown, removeNode does nothing and addList shows it; a listId of 0
    // changes no node.
    if (const qint64 listId = restored.listId; listId != 0) {
        removeNode(index(NodeKind::List, listId));
        addList(listId, restored.title);
    }
    return {};
}

void PriceListModel::copy(const QModelIndex &node)
{
    // Only the key is kept; the records are read when pasting, so a paste copies what is stored at
    // that moment.
    if (node.isValid())
        m_clipboardKey = keyOf(node);
}

Result<bool> PriceListModel::paste(const QModelIndex &targetNode)
{
    if (m_writing)
        return busy();
    // reveal opens the tree down to the copied node; an empty clipboard, or a key whose record is
    // no longer stored, gives false.
    const QModelIndex copiedNode = reveal(m_clipboardKey);
    const auto copied = nodeOf(copiedNode);
    if (!copied)
        return false;

    // Where the duplicates go, for a level or an item.
    pastestore::Target target;
    QString targetText;
    if (copied->kind != NodeKind::List) {
        const auto node = nodeOf(targetNode);
        if (!node)
            return false;
        target.listId = nodeAt(targetNode)->listId;
        targetText = index(NodeKind::List, target.listId).data().toString();
        // A level target takes the copy under itself; on a list, upperLevelId stays 0, the top of
        // the list. A level dropped on an item also keeps 0 and goes to the top of that item's
        // list.
        if (node->kind == NodeKind::Level) {
            target.upperLevelId = node->id;
        } else if (node->kind == NodeKind::Item && copied->kind == NodeKind::Item) {
            // An item pasted on an item goes into that item's level.
            const auto level = nodeOf(targetNode.parent());
            if (!level || level->kind != NodeKind::Level)
                return false;
            target.upperLevelId = level->id;
        } else if (copied->kind == NodeKind::Item) {
            return false;   // an item needs a level
        }
    } else {
        // A copied list becomes a new list, shown under the copied list's title.
        targetText = copiedNode.data().toString();
    }

    pastestore::Pasted pasted;
    const Status done = runWrite([&](QSqlDatabase &db, const WriteControl &control) -> Status {
        Result<pastestore::Pasted> written = pastestore::paste(db, copied->kind, copied->id, target, control, m_pastedItem);
        if (written)
            pasted = written.value();
        return written.status();
    });
    if (!done)
        return done;

    // The list with the duplicates is shown again at the end of the tree.
    const qint64 listId = pasted.listId;
    if (copied->kind != NodeKind::List)
        removeNode(index(NodeKind::List, listId));
    if (listId != 0)
        addList(listId, targetText);
    m_clipboardKey.clear();
    return true;
}

Result<bool> PriceListModel::move(const QModelIndex &draggedNode, const QModelIndex &targetNode)
{
    if (m_writing || !CurrentUser().bolScrittura)
        return false;
    const auto from = nodeOf(draggedNode);
    const auto to = nodeOf(targetNode);
    // Refused: a list (its parent is the root, the invalid index), a drop onto itself, or a drop
    // onto an item.
    if (!from || !to || draggedNode == targetNode || !draggedNode.parent().isValid() || to->kind == NodeKind::Item)
        return false;
    // Never into its own sub-tree: a level would become its own ancestor.
    for (QModelIndex above = targetNode.parent(); above.isValid(); above = above.parent()) {
        if (above == draggedNode)
            return false;
    }
    const qint64 targetList = nodeAt(targetNode)->listId;
    // The target's children are read first, so that the moved node comes last among them, as
    // it does in a target already open.
    if (canFetchMore(targetNode))
        fetchMore(targetNode);

    if (from->kind == NodeKind::Level) {
        // Its own list or another one: every level below it goes where it goes.
        const Result<std::optional<Subtree>> below = subtree(m_db, NodeKind::Level, from->id);
        if (!below)
            return below.status();
        // The dragged level and each level under it; when subtree finds nothing, only the dragged
        // level is passed.
        QList<qint64> levels{from->id};
        if (below->has_value())
            levels.append(QList<qint64>((*below)->levels.cbegin(), (*below)->levels.cend()));
        // Upper level 0 when the drop is on a list.
        if (const Status moved = pricelists::moveLevel(m_db, from->id, targetList, to->kind == NodeKind::Level ? to->id : 0, levels);
            !moved)
            return moved;
    } else if (from->kind == NodeKind::Item && to->kind == NodeKind::Level) {
        if (const Status moved = pricelists::moveItem(m_db, from->id, to->id); !moved)
            return moved;
    } else {
        // An item dropped on a list is refused, because items hang only from levels.
        return false;
    }

    // The node follows: the last child of the target when the target's children were read,
    // read with them later otherwise.
    Node *moving = nodeAt(draggedNode);
    Node *oldParent = moving->parent;
    Node *newParent = nodeAt(targetNode);
    // listId is stored in each node, so a node that changes list must pass the new list to its
    // whole sub-tree.
    const std::function<void(Node &)> relist = [&](Node &node) {
        node.listId = targetList;
        for (const std::unique_ptr<Node> &child : node.children)
            relist(*child);
    };
    if (!newParent->fetched) {
        removeNode(draggedNode);
        return true;
    }
    const int fromRow = moving->row;
    const int toRow = int(newParent->children.size());
    // Already the last child of the same parent: only the list ids change, because beginMoveRows
    // refuses a move onto the node's own place.
    if (oldParent == newParent && fromRow == toRow - 1) {
        relist(*moving);
        return true;   // already the last child
    }
    m_changing = true;
    // toRow is the number of children, so the node lands after the last child.
    beginMoveRows(draggedNode.parent(), fromRow, fromRow, targetNode, toRow);
    std::unique_ptr<Node> taken = std::move(oldParent->children[std::size_t(fromRow)]);
    oldParent->children.erase(oldParent->children.begin() + fromRow);
    // The old siblings after the gap move up one row and are renumbered.
    for (std::size_t n = std::size_t(fromRow); n < oldParent->children.size(); ++n)
        oldParent->children[n]->row = int(n);
    relist(*taken);
    newParent->children.push_back(std::move(taken));
    // adopt sets the new parent and row; the moved node's key and its children's keys stay valid.
    adopt(*newParent, newParent->children.size() - 1);
    endMoveRows();
    m_changing = false;
    return true;
}

} // namespace brenzola
