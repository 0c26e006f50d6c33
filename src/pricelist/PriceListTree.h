#pragma once

#include "pricelist/NodeKey.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace brenzola {

// A node key packed into one integer: the kind in the top bits, the identifier below. Indexes
// of many thousands of nodes stay small and fast this way, and the text form of the key is
// made only when someone asks for it.
using PackedNodeKey = quint64;

inline PackedNodeKey packNodeKey(NodeKind kind, qint64 id)
{
    return (PackedNodeKey(kind) << 56) | (PackedNodeKey(id) & ((PackedNodeKey(1) << 56) - 1));
}

inline ParsedNodeKey unpackNodeKey(PackedNodeKey key)
{
    return {NodeKind(key >> 56), qint64(key & ((PackedNodeKey(1) << 56) - 1))};
}

struct TreeNode {
    NodeKind kind;
    qint64 id;
    QString text;
    TreeNode *parent = nullptr;
    std::vector<TreeNode *> children;   // in the order they were added

    QString key() const { return makeNodeKey(kind, id); }
    PackedNodeKey packedKey() const { return packNodeKey(kind, id); }
};

// One price list held in memory: the list node at the root, its levels and items below,
// each node found by its key. Nodes are only ever appended as the last child of their
// parent, so the order of the children is the order in which they were added.
class PriceListTree {
public:
    PriceListTree(qint64 listId, const QString &title);
    // Moving keeps every node where it is, so pointers to nodes stay good.
    PriceListTree(PriceListTree &&other) noexcept;
    PriceListTree &operator=(PriceListTree &&other) noexcept;
    PriceListTree(const PriceListTree &) = delete;
    PriceListTree &operator=(const PriceListTree &) = delete;

    qint64 listId() const { return m_listId; }
    // The list node; nullptr once a walk or a removal has taken it away.
    TreeNode *root() const { return m_root; }
    bool isEmpty() const { return m_root == nullptr; }
    // Nodes currently in the tree, the list node included.
    qsizetype size() const { return m_index.size(); }

    // Room for that many nodes in the index, for a tree about to be filled.
    void reserve(qsizetype nodes) { m_index.reserve(nodes); }

    TreeNode *find(NodeKind kind, qint64 id) const { return m_index.value(packNodeKey(kind, id)); }
    TreeNode *find(const QString &key) const;

    // Appends a node as the last child of parent. A key already in the tree is refused
    // (nullptr): a record is shown once.
    TreeNode *append(TreeNode &parent, NodeKind kind, qint64 id, const QString &text);

    // Takes the node and everything below it out of the tree.
    void remove(TreeNode &node);

    // Visits every node of the sub-tree under start once, each after all the nodes below it
    // and start last, and takes each visited node out of the tree right after its visit. For
    // a start S holding A (with A1, A2) and B the order is A2, A1, B, A, S. The visit may stop
    // the walk by returning false: the nodes not yet visited stay in the tree, the one that
    // refused among them. True when the whole sub-tree was visited.
    using Visit = std::function<bool(const TreeNode &)>;
    bool walk(TreeNode &start, const Visit &visit);

    // A copy of the shape, for comparisons: one line per node, indented two blanks per depth,
    // "key text", in the order a person reads the tree.
    QStringList outline() const;

private:
    void unindex(TreeNode &node);
    void detach(TreeNode &node);

    qint64 m_listId;
    // Stable addresses: nodes are never moved once made. A removed node stays allocated
    // until the tree goes, which suits trees built for one task and then dropped.
    std::deque<TreeNode> m_nodes;
    QHash<PackedNodeKey, TreeNode *> m_index;
    TreeNode *m_root = nullptr;
};

} // namespace brenzola
