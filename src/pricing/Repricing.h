#pragma once

#include "core/Money.h"
#include "core/BackgroundWrite.h"
#include "core/Result.h"
#include "pricing/PriceCalculation.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The repricing in storage: the rates it divides by and the hand-down of a list's or a
// level's markup and discount to everything below it.
namespace brenzola {

class Transaction;

namespace rates {
// curCambio of the list's stored second currency, or whenMissing.
Money listSecondCurrencyRate(QSqlDatabase db, qint64 listId, Money whenMissing);
// curCambio of a currency, or whenMissing.
Money currencyRate(QSqlDatabase db, qint64 currencyId, Money whenMissing);
} // namespace rates

// Where a hand-down starts: a whole list or one level.
struct RepricingStart {
    enum class Kind { List, Level } kind;
    qint64 id;
};

// The rounding rule in force for what hangs from a level, or directly from the list when
// the level is 0: the level's own, or the list's.
RoundingRule roundingRuleAt(QSqlDatabase db, qint64 listId, qint64 levelId);

// Hands a list's or a level's markup, discount and rounding rule down to every level and item below it,
// at any depth whatever the names, and reprices every item reached; the start's own row is
// left to its dialog. All of it in one transaction, in batches; the progress is reported
// between batches so a window can keep its progress bar moving, and a cancel seen there
// stops the work (the caller's transaction then rolls it back).
Status UpdateSubLevels(QSqlDatabase db, RepricingStart start, const QString &markupText, const QString &discountText,
                       const RoundingRule &rounding, Money rate, const WriteControl &control = {});
// The same inside a transaction the caller holds and commits. It holds the list against
// every other writer of its items first (pricelists::holdListOf); a caller that writes rows of
// the list before, in the same transaction, holds it before those.
Status UpdateSubLevels(Transaction &transaction, RepricingStart start, const QString &markupText,
                       const QString &discountText, const RoundingRule &rounding, Money rate,
                       const WriteControl &control = {});

// Reprices every item below a list or a level (the level's own items included) with its own
// stored cost, VAT and percentages, the rounding rule of its level and the list's rate, in
// one transaction: what a list looks like after its rules changed. Gives the items reached.
Result<int> RepriceBelow(QSqlDatabase db, RepricingStart start, const WriteControl &control = {});

// Inside the save of an item whose prices were worked out by `used`, the rule of its level
// when its window read it: holds the level's list, so that no hand-down changes the rule
// before the save commits, and refuses the save as another user's change when the level
// rounds by another rule now, or is gone.
Status holdRoundingRule(Transaction &transaction, qint64 levelId, const RoundingRule &used);

// What a paste does to the duplicate of a copied item: when the level it now hangs from rounds
// by another rule than the level of the item it copies, its price is worked out again with
// its own stored percentages and the new rule. Runs inside the paste's transaction. With a
// fromLevelId of 0 (an item an undo put back in its level, whose rule may have changed while
// the item was deleted) the price is always worked out by the level's rule of now.
Status RoundPastedItem(QSqlDatabase db, qint64 itemId, qint64 fromLevelId);

// What the list and level dialogs save: their own row (saveOwnRow, run on the connection it
// is given) and the hand-down below it, in one transaction, all or nothing. The list is held
// before the row is written; a row another user changed or deleted meanwhile fails as
// saveOwnRow says, and nothing below it is touched.
Status saveAndHandDown(QSqlDatabase db, RepricingStart start, const QString &markupText, const QString &discountText,
                       const RoundingRule &rounding, Money rate, const std::function<Status(QSqlDatabase db)> &saveOwnRow,
                       const WriteControl &control = {});

} // namespace brenzola
