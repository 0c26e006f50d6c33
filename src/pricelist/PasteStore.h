#pragma once

#include "core/BackgroundWrite.h"
#include "core/Result.h"
#include "pricelist/NodeKey.h"

#include <QList>
#include <functional>
#include <QSqlDatabase>
#include <QString>

// Pasting a copied list, level or item: its records duplicated under the smallest free
// identifiers, every other column copied, and the links re-made where the paste puts them.
namespace brenzola::pastestore {

// Where the duplicates go: for a copied level or item, the target list and the level they
// hang from (0: the top of the list). A copied list ignores both and becomes a new list.
struct Target {
    qint64 listId = 0;
    qint64 upperLevelId = 0;
};

struct Pasted {
    qint64 listId = 0;   // the list whose node the pane shows again: the new one for a copied list
    int records = 0;     // duplicates written
};

// Run inside the paste's transaction on the duplicate of a copied item, which now hangs from
// another level than the item it copies (fromLevelId): what its price owes to the level it
// hangs from is worked out again there. Prices are reckoned above this layer, so the caller
// hands the work in.
using PastedItemHook = std::function<Status(QSqlDatabase db, qint64 duplicateId, qint64 fromLevelId)>;

// Pastes the list, level or item and everything below it as they are stored at the moment of
// the paste. The whole paste runs in one transaction through the working table tblCopia: a
// failure part-way leaves every table as it was. A copied node another user deleted meanwhile
// pastes nothing; a target list or level another user deleted meanwhile gets nothing
// (rowcheck::changedElsewhere()). A cancel seen through `control` rolls it back.
Result<Pasted> paste(QSqlDatabase db, NodeKind kind, qint64 id, const Target &target, const WriteControl &control = {},
                     const PastedItemHook &pastedItem = {});

} // namespace brenzola::pastestore
