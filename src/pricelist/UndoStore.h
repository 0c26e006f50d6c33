#pragma once

#include "core/BackgroundWrite.h"
#include "core/Result.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PasteStore.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Deleting a sub-tree of a price list into the undo store, and taking the last deletion back.
namespace brenzola::undostore {

// The records of a sub-tree as the tree pane shows it.
struct Subtree {
    std::optional<qint64> listId;
    QList<qint64> levelIds;
    QList<qint64> itemIds;
};

// Empties the undo store and moves the records into it, every column as it is: one
// transaction, so that a failure part-way leaves every table as it was.
// A cancel seen through `control` rolls everything back.
Status deleteSubtree(QSqlDatabase db, const Subtree &subtree, const WriteControl &control = {});

// What one deletion put into the undo store, by which an undo knows that the store still holds
// it: the deleted node under its old identifier, and how many records went with it.
struct Deletion {
    NodeKind kind = NodeKind::Item;
    qint64 id = 0;
    int records = 0;

    friend bool operator==(const Deletion &, const Deletion &) = default;
};

// The same for a node of the tree and every record below it as they are stored now: what
// the tree's delete runs. A node another user deleted meanwhile deletes nothing and leaves the
// undo store as it was (rowcheck::changedElsewhere()).
Result<Deletion> deleteNode(QSqlDatabase db, NodeKind kind, qint64 id, const WriteControl &control = {});

// What an undo brought back: the list whose node the pane shows again (0 when nothing could
// be restored: a lone item whose level is gone meanwhile) and its title.
struct Restored {
    qint64 listId = 0;
    QString title;
};

// Puts the last deletion back under the smallest free identifiers, every other column as it
// was, the links following the new identifiers: a deleted list with its levels and items; or
// levels (with their items and sub-levels) under their old upper level in their list (at the
// top of the list when another user deleted that level meanwhile), when the list still exists;
// or items alone in their level, when that level still exists. The list is marked open, since
// the tree shows it again. The undo store is emptied. One transaction: all or nothing.
//
// Items that go back alone into a level that is still there are handed, inside the same
// transaction, to `restoredItem` with a level of 0: their level may round prices by another
// rule now, which the pricing above this layer knows how to apply.
Result<Restored> undo(QSqlDatabase db, const WriteControl &control = {}, const pastestore::PastedItemHook &restoredItem = {});

// The same, only while the store still holds `deletion`. Everybody's deletions go into the one
// undo store: after another user's, it holds theirs, which is not this person's to take back.
// Then nothing is restored, the store keeps their records, and the failure is replacedText().
Result<Restored> undo(QSqlDatabase db, const Deletion &deletion, const WriteControl &control = {},
                      const pastestore::PastedItemHook &restoredItem = {});
QString replacedText();

// Whether the undo store holds anything.
Result<bool> holdsRecords(QSqlDatabase db);

} // namespace brenzola::undostore
