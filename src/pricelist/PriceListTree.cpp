/*
 * Keeps one price list in memory as nodes held in a deque, whose push_back leaves earlier elements
 * where they are, so the parent, children, root and index pointers into it stay valid. The
 * constructor and append put each node both in the deque and in the index under its packed key.
 * remove and walk take nodes out of the shape and the index but leave them allocated, with their
 * text cleared. walk visits a sub-tree bottom-up while it takes it apart, and outline reads what
 * is left back as indented lines.
 */
#include "pricelist/PriceListTree.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace brenzola {

PriceListTree::PriceListTree(qint64 listId, const QString &title) : m_listId(listId)
{
    m_nodes.push_back(TreeNode{NodeKind::List, listId, title, nullptr, {}});
    m_root = &m_nodes.back();
    m_index.insert(m_root->packedKey(), m_root);
}

PriceListTree::PriceListTree(PriceListTree &&other) noexcept
    : m_listId(other.m_listId),
      m_nodes(std::move(other.m_nodes)),
      m_index(std::move(other.m_index)),
      m_root(std::exchange(other.m_root, nullptr))
{
    // Leaves the source with no root and an empty index, so its size() is 0 and find() gives
    // nullptr.
    other.m_index.clear();
}

PriceListTree &PriceListTree::operator=(PriceListTree &&other) noexcept
{
    // Without this guard a self-move would end by clearing this tree's own index.
    if (this != &other) {
        m_listId = other.m_listId;
        m_nodes = std::move(other.m_nodes);
        m_index = std::move(other.m_index);
        m_root = std::exchange(other.m_root, nullptr);
        other.m_index.clear();
    }
    return *this;
}

TreeNode *PriceListTree::find(const QString &key) const
{
    const auto parsed = parseNodeKey(key);
    return parsed ? find(parsed->kind, parsed->id) : nullptr;
}

TreeNode *PriceListTree::append(TreeNode &parent, NodeKind kind, qint64 id, const QString &text)
{
    const PackedNodeKey key = packNodeKey(kind, id);
    // The key is checked before anything is stored, so a refused key adds nothing to the deque.
    if (m_index.contains(key))
        return nullptr;
    m_nodes.push_back(TreeNode{kind, id, text, &parent, {}});
    TreeNode *node = &m_nodes.back();
    parent.children.push_back(node);
    m_index.insert(key, node);
    return node;
}

void PriceListTree::unindex(TreeNode &node)
{
    m_index.remove(node.packedKey());
    node.text = QString();
    if (&node == m_root)
        m_root = nullptr;
}

void PriceListTree::detach(TreeNode &node)
{
    if (!node.parent)
        return;
    auto &siblings = node.parent->children;
    // The node must be among its parent's children, which append and the walks keep true.
    siblings.erase(std::find(siblings.begin(), siblings.end(), &node));
    node.parent = nullptr;
}

void PriceListTree::remove(TreeNode &node)
{
    // Detached first, so the parent outside the removed part no longer lists the node.
    detach(node);
    // Iterative: a chain of levels may be deeper than the stack likes.
    std::vector<TreeNode *> pending{&node};
    while (!pending.empty()) {
        TreeNode *current = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), current->children.begin(), current->children.end());
        current->children.clear();
        current->parent = nullptr;
        unindex(*current);
    }
}

// Children are visited from the last back to the first, so a visited node is always the last child
// of its parent and comes off with pop_back, with no search. For S holding A (A1, A2) and B: S
// goes down to A1, which hands over to A2; A2 is visited and popped, then A1; A hands over to B, B
// is visited, then A, then S.
bool PriceListTree::walk(TreeNode &start, const Visit &visit)
{
    TreeNode *current = &start;
    for (;;) {
        while (!current->children.empty())
            current = current->children.front();
        // A node with siblings after it hands over to the last of them, which goes down to
        // its own first child in turn; a node is visited only once nothing follows it.
        if (current != &start && current->parent->children.back() != current) {
            current = current->parent->children.back();
            continue;
        }
        if (!visit(*current))
            return false;
        if (current == &start) {
            // remove rather than pop_back: the start need not be its parent's last child, and that
            // parent is not part of the walk.
            remove(start);
            return true;
        }
        // The visited node is the last child of its parent, so it comes off the end.
        TreeNode *visited = current;
        current = visited->parent;
        current->children.pop_back();
        visited->parent = nullptr;
        unindex(*visited);
    }
}

QStringList PriceListTree::outline() const
{
    QStringList lines;
    if (!m_root)
        return lines;
    std::vector<std::pair<const TreeNode *, int>> pending{{m_root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        lines.append(QString(depth * 2, u' ') + node->key() + u' ' + node->text);
        // Pushed in reverse, so the first child is popped and printed first.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
    return lines;
}

} // namespace brenzola
