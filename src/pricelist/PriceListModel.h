#pragma once

#include "core/BackgroundWrite.h"
#include "core/Result.h"
#include "core/Settings.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PasteStore.h"
#include "pricelist/PriceListTree.h"
#include "pricelist/UndoStore.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSqlDatabase>

#include <memory>
#include <optional>
#include <vector>

namespace brenzola {

// The open price lists, their levels and items, as one item model read lazily: a list or a
// level reads its children the first time a view asks for them, in the order and with the
// texts the loader gives, and nothing below a node that was never opened is held. Levels the
// loader leaves out (an upper level that is gone, levels that hang from one another) are
// never reached, since every level is read from its upper level down.
//
// Every edit of the tree is one call here: it writes through the stores, in one transaction,
// and then shows the result. A call that the tree's rules refuse changes nothing and says so.
class PriceListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        NodeKeyRole = Qt::UserRole + 1,   // "LS00000001"
        NodeKindRole,                     // int(NodeKind)
        PictureKeyRole,                   // the image key of the node's kind
    };

    PriceListModel(QSqlDatabase db, TreeImageKeys pictures, QObject *parent = nullptr);
    ~PriceListModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QSqlDatabase database() const { return m_db; }

    // The node of that key, when it has been read; an invalid index otherwise.
    QModelIndex index(NodeKind kind, qint64 id) const;
    QModelIndex index(const QString &key) const;
    // The node of that key, reading the levels above it first when they were never read; an
    // invalid index when the tree does not show it (gone, in a closed list, or left out).
    QModelIndex reveal(const QString &key);

    static QString keyOf(const QModelIndex &node);
    static std::optional<ParsedNodeKey> nodeOf(const QModelIndex &node);
    // The list the node belongs to.
    std::optional<qint64> listIdOf(const QModelIndex &node) const;

    // Reads the node's text and its children again after a write, the open lists for the
    // invalid index. Children that were read are dropped and read anew; a node whose
    // children were never read stays so. Gives the database's error, if any; the node then
    // shows no children until reloaded.
    QString reload(const QModelIndex &node = {});

    // The last read that failed, for the pane to show; empty when every read went well.
    QString lastError() const { return m_lastError; }

    // ---- edits -------------------------------------------------------------------------------

    // The writes of the tree (a new level, paste, delete, undo) go through the runner, which may run them on a
    // worker thread with a connection of its own and wait for them; without one they run on
    // the model's connection. While one runs, every other edit is refused.
    using Write = BackgroundWrite::ControlledJob;
    using WriteRunner = std::function<Status(const Write &write)>;
    void setWriteRunner(WriteRunner runner) { m_runner = std::move(runner); }
    // What a paste does to a copied item's duplicate where it lands (see pastestore).
    void setPastedItemHook(pastestore::PastedItemHook hook) { m_pastedItem = std::move(hook); }
    bool isWriting() const { return m_writing; }

    // Shows a record another window has just written: a list after the lists shown, a level
    // or an item as the last child of its node (when that node's children were read; else
    // they are read with it). The node of an existing key stays as it is.
    QModelIndex addList(qint64 listId, const QString &title);
    QModelIndex addNode(const QModelIndex &parent, NodeKind kind, qint64 id, const QString &text);
    void setNodeText(const QModelIndex &node, const QString &text);
    // Takes the node and everything below it out of the tree; nothing is written.
    void removeNode(const QModelIndex &node);

    // A new level named newLevelName() under a list or a level, shown as its last child.
    Result<QModelIndex> createLevel(const QModelIndex &under);

    // The rename of a node: refused (false, nothing changes) without the right to write, for
    // an empty name or one holding % < > \ / [ ]; otherwise the record keeps as much of the
    // name as its column holds and the node shows all of it.
    Result<bool> rename(const QModelIndex &node, const QString &text);

    // Marks the lists open and shows them after the others; closes a list.
    Status openList(qint64 listId, const QString &title);
    Status closeList(const QModelIndex &list);

    // Deletes the node with everything below it into the undo store, and takes the last
    // deletion back (the list it restores is shown again at the end of the tree).
    Status remove(const QModelIndex &node);
    Status undo();
    bool undoAvailable() const { return m_undoAvailable; }
    // The deletion an undo takes back: the last one made here, when known. Without it an undo
    // takes back whatever the shared undo store holds.
    std::optional<undostore::Deletion> lastDeletion() const { return m_lastDeletion; }
    void setUndoAvailable(bool available, std::optional<undostore::Deletion> deletion = std::nullopt)
    {
        m_undoAvailable = available;
        m_lastDeletion = available ? deletion : std::nullopt;
    }

    // Copy remembers a node; paste duplicates its records as they are then, where the target
    // says: a list as a new list; a level under the target level (or at the top of the target
    // list or of the target item's list); an item into the target level or the target item's
    // level. A level or an item with no target, or an item onto a list node, duplicates
    // nothing and keeps the copied node (false). The list that received the duplicates is
    // shown again at the end of the tree.
    void copy(const QModelIndex &node);
    QString clipboardKey() const { return m_clipboardKey; }
    void setClipboardKey(const QString &key) { m_clipboardKey = key; }
    Result<bool> paste(const QModelIndex &target);

    // A drop: a level moves within its list or into another one (with everything below it),
    // an item into a level. Onto an item, onto the dragged node itself or into its own
    // sub-tree, a list dragged, and an item onto a list, nothing happens (false); so too
    // without the right to write.
    Result<bool> move(const QModelIndex &dragged, const QModelIndex &target);

private:
    struct Node;

    Node *nodeAt(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    std::vector<std::unique_ptr<Node>> readChildren(const Node &node);
    void adopt(Node &parent, std::size_t from);
    void forget(Node &node);
    void dropChildren(Node &node, const QModelIndex &at);
    void ensureListsRead();
    Status runWrite(const Write &write);
    static Status busy();

    QSqlDatabase m_db;
    TreeImageKeys m_pictures;
    std::unique_ptr<Node> m_root;
    QHash<PackedNodeKey, Node *> m_byKey;
    QString m_lastError;
    QString m_clipboardKey;
    bool m_undoAvailable = false;
    std::optional<undostore::Deletion> m_lastDeletion;
    bool m_changing = false;   // between a begin… and its end…
    WriteRunner m_runner;
    pastestore::PastedItemHook m_pastedItem;
    bool m_writing = false;
};

} // namespace brenzola
