#pragma once

#include "core/Result.h"
#include "pricelist/NodeKey.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace brenzola {

// Everything below a list or a level, found by the database in one recursive query over the
// levels, whatever their depth or names, without building the tree.
//
// The rules are the tree's: a list's levels are those whose chain of upper levels reaches
// the list inside the same list; a level whose upper level is gone, that hangs from another
// list's level or that belongs to a loop of levels is below nothing the list shows. A level
// has below it the levels whose chain of upper levels reaches it, inside its own list.

// Where a walk starts: a list or a level that exists.
struct SubtreeStart {
    NodeKind kind = NodeKind::List;
    qint64 id = 0;
    qint64 listId = 0;   // the list itself, or the level's list
    // The tree shows the start: always for a list; for a level, when its chain of upper
    // levels reaches its list. A level the tree leaves out still has the levels that hang
    // from it below it.
    bool shown = true;
};

// The start, or nothing when the list or level is no longer there. An item is not a start.
Result<std::optional<SubtreeStart>> locateSubtree(QSqlDatabase db, NodeKind kind, qint64 id);

// The levels a statement works on, as the first part of it: a "WITH RECURSIVE" clause that
// names subtreeLevelsTable() with the one column "IDLivello", holding the start level (when
// the start is a level) and every level below it. The statement goes on after `with`, and
// its own values follow `values`.
struct SubtreeSql {
    QString with;
    QVariantList values;
};
SubtreeSql subtreeLevelsSql(const SubtreeStart &start);
QString subtreeLevelsTable();

struct Subtree {
    SubtreeStart start;
    std::vector<qint64> levels;   // below the start, never the start itself
    std::vector<qint64> items;    // of the start level and of every level below
};

// The identifiers below a list or a level; nothing when it is not there.
Result<std::optional<Subtree>> subtree(QSqlDatabase db, NodeKind kind, qint64 id);

// A node and everything below it in the order the tree shows them, each node after those
// below it and the start last: the order in which a copy or a deletion takes the records.
// Nothing when the start is gone; an item is its own sub-tree.
struct SubtreeNode {
    NodeKind kind;
    qint64 id;
};
Result<std::optional<std::vector<SubtreeNode>>> subtreeInTreeOrder(QSqlDatabase db, NodeKind kind, qint64 id);

} // namespace brenzola
