#pragma once

#include "core/Result.h"
#include "pricelist/NodeKey.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace brenzola {

class Transaction;

// The writes and small reads of the tree pane's commands on the price-list tables.
namespace pricelists {

// Several people may work on one list at once. A write that adds records below a list, or
// reads a sub-tree before it writes it, first holds the list inside its transaction
// (lockPriceList): until it ends, every other such write into the list waits, and then sees
// what this one wrote. Only then does it look for the place it writes to, which another user
// may have deleted since the window showed it; rowcheck::changedElsewhere() says so.

// The list of a list, a level or an item as stored now; nothing when the record is gone.
Result<std::optional<qint64>> listOf(QSqlDatabase db, NodeKind kind, qint64 id);
// Holds the list and gives it, for a list, a level or an item; nothing when the record is gone.
Result<std::optional<qint64>> holdListOf(Transaction &transaction, NodeKind kind, qint64 id);
// Holds several lists at once, in the one order every writer takes them in.
Status holdLists(Transaction &transaction, QList<qint64> listIds);
// Holds the list, which must still be there.
Status holdList(Transaction &transaction, qint64 listId);
// Holds the list of a level, which must still be there, and gives it.
Result<qint64> holdLevel(Transaction &transaction, qint64 levelId);
// Holds the place a new level or item, or a paste, goes: a level of the list or, with 0, the
// list's top. Both must still be there, the level still in that list.
Status holdPlace(Transaction &transaction, qint64 listId, qint64 levelId);

struct ListEntry {
    qint64 id = 0;
    QString title;

    friend bool operator==(const ListEntry &, const ListEntry &) = default;
};

// The lists marked open (shown in the tree) or not, by identifier: the order in which the
// lists were created, the same on every engine.
Result<QList<ListEntry>> lists(QSqlDatabase db, bool open);

struct ListPreview {
    QString title;
    QString heading;
};

// Title and heading of one list; nothing when the list is gone.
Result<std::optional<ListPreview>> preview(QSqlDatabase db, qint64 listId);

// Marks the list open or closed. A list that no longer exists is no error: there is simply
// nothing to mark.
Status setOpen(QSqlDatabase db, qint64 listId, bool open);

// Creates a level named newLevelName() in the list, under the given level or, with 0,
// directly under the list. Its identifier is the smallest free one, taken in the same
// transaction that writes the row. A list or level another user deleted meanwhile gets
// nothing (rowcheck::changedElsewhere()).
Result<qint64> insertNewLevel(QSqlDatabase db, qint64 listId, qint64 upperLevelId);

// Stores a new name of the node's record, cut to the length its column keeps.
Status storeName(QSqlDatabase db, const ParsedNodeKey &node, const QString &text);

// A dropped level: it hangs from `upperLevelId` (0: directly from the list) in `listId`, and
// every level of its sub-tree (`subtreeLevels`, the level itself included) moves to that list
// with it; items name their level and need no change. One transaction.
Status moveLevel(QSqlDatabase db, qint64 levelId, qint64 listId, qint64 upperLevelId, const QList<qint64> &subtreeLevels);

// A dropped item: it hangs from the level from now on.
Status moveItem(QSqlDatabase db, qint64 itemId, qint64 levelId);

} // namespace pricelists
} // namespace brenzola
