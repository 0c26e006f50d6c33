#pragma once

#include "core/Result.h"
#include "pricelist/PriceListTree.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace brenzola {

// Loading one price list into a tree.
//
// The tree a user has always seen is the one an attach-by-passes loader builds: the list's
// levels in reading order, run through again and again, each level attached (as the last
// child of its upper level) once its upper level is in the tree, and a level's items added
// right when the level is. So a level's items come before its sub-levels, and a sub-level
// whose name sorts before its upper level's is attached one pass later than its siblings
// named after it, landing after them. Levels whose upper level never arrives (it is missing,
// or the levels point at one another) are left out with their items.
//
// Here the same tree is built from two queries and one pass in memory: a level's pass is
// its upper level's pass, plus one when its name sorts before the upper level's, and the
// levels are attached in order of (pass, reading order).
namespace listloader {

struct LevelRow {
    qint64 id = 0;
    qint64 upperId = 0;   // 0: a top level, directly under the list
    QString text;
};

struct ItemRow {
    qint64 id = 0;
    qint64 levelId = 0;
    QString text;
};

struct ListRows {
    std::vector<LevelRow> levels;   // the list's levels, in any order
    std::vector<ItemRow> items;     // the items of those levels, in any order
};

// Names in the order a person reads them: Italian collation, blind to letter case, ties
// broken by identifier. Done here rather than by the engines, whose text orders differ.
void sortForReading(std::vector<LevelRow> &levels);
void sortForReading(std::vector<ItemRow> &items);

// The children of one node, in the order the tree shows them: under a list its top levels;
// under a level its items first, then the sub-levels named after it, then those named before
// it (the loader attaches those one pass later), each group in reading order. `levels` are the
// node's sub-levels (never the level itself, whose name is `levelText`).
struct ChildRow {
    NodeKind kind;
    qint64 id;
    QString text;
};
std::vector<ChildRow> arrangeChildren(NodeKind nodeKind, qint64 nodeId, const QString &levelText,
                                      std::vector<ItemRow> items, std::vector<LevelRow> levels);

// One node of a loaded list. The nodes of a list come in the order the loader attaches them:
// the list node first, every node after its parent, and the children of each node in their
// order; parent is the position of the parent node (-1 for the list node).
struct LoadedNode {
    NodeKind kind;
    qint64 id;
    QString text;
    int parent;
};
using LoadedList = std::vector<LoadedNode>;

// The list's tree from its rows, as a flat sequence of nodes.
LoadedList arrangeList(qint64 listId, const QString &title, ListRows rows);
// The same as a tree to work on.
PriceListTree treeOf(qint64 listId, const LoadedList &nodes);
PriceListTree buildListTree(qint64 listId, const QString &title, ListRows rows);

// The list's levels and the items of those levels: two queries, whatever the depth.
Result<ListRows> readListRows(QSqlDatabase db, qint64 listId);

// All of the above: the whole list, ready to be shown or worked on.
Result<LoadedList> loadList(QSqlDatabase db, qint64 listId, const QString &title);
Result<PriceListTree> loadListTree(QSqlDatabase db, qint64 listId, const QString &title);

} // namespace listloader
} // namespace brenzola
