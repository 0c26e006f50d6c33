#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "pricing/Repricing.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace brenzola {

// How many items a cost change from this start would reach: those of every level below a
// list, or of a level and every level below it, at any depth, as the tree shows them. A list
// or level that is not there is an error.
Result<int> countItemsBelow(QSqlDatabase db, RepricingStart start);

// Raises or lowers the cost of every item below a list or a level by a percentage (cost ×
// (1 + percent / 100), the change rounded to the ten-thousandth as every percentage is) and
// reprices each item as its own dialog would on a new cost: its own VAT, markup and discount
// percentages kept, their amounts and both prices computed again, the second price at the
// list's second-currency rate. A percent of -100 or less is refused; 0 changes nothing. An
// item whose cost, VAT or new prices cannot be stored (missing, out of range) is left
// entirely as it was. All of it in one transaction, in batches; progress(done, total) is
// called between batches.
// A cancel seen through `control` between batches rolls everything back. The answer is the
// number of items reached, changed or left as they were.
Result<int> ChangeCosts(QSqlDatabase db, RepricingStart start, Money percent, const WriteControl &control = {});

// A percentage as people type it: "+4,5 %", "-3", "4.5%", "−10". Either decimal separator,
// an optional sign and "%", blanks around; no grouping. Nothing for anything else.
std::optional<Money> parsePercent(const QString &text);

} // namespace brenzola
