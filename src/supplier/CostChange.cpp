#include "supplier/CostChange.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/Transaction.h"
#include "pricing/PriceHistory.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/Subtree.h"
#include "pricing/RepricedRows.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <vector>

namespace brenzola {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

// The start of a cost change: the list or level must be there, and a level must be one the
// tree shows (the loader leaves out levels whose upper level is gone or that hang from one
// another, and so does a cost change).
Result<SubtreeStart> startOf(QSqlDatabase db, RepricingStart start)
{
    const bool fromList = start.kind == RepricingStart::Kind::List;
    const Result<std::optional<SubtreeStart>> located =
        locateSubtree(db, fromList ? NodeKind::List : NodeKind::Level, start.id);
    if (!located)
        return located.status();
    if (!located->has_value()) {
        return Result<SubtreeStart>::failure(fromList ? uiText({"ARROTONDAMENTO", "Listino Mancante"}).arg(start.id)
                                                      : uiText({"ARROTONDAMENTO", "Livello Mancante"}).arg(start.id));
    }
    if (!(*located)->shown)
        return Result<SubtreeStart>::failure(
            uiText({"FINESTRA VARIAZIONE COSTI", "Livello Fuori Listino"}).arg(start.id));
    return **located;
}

// The new cost: the change is a percentage of the cost, applied the way every percentage of
// an amount is (double precision, then to the nearest ten-thousandth), added exactly, and the
// sum stored to the cent as a supplier invoices it.
std::optional<Money> changedCost(Money cost, Money percent)
{
    try {
        return roundToCent(cost + round4(cost.toDouble() * percent.toDouble() / 100.0));
    } catch (const std::overflow_error &) {
        return std::nullopt;
    }
}

// The items below the start: those of the levels of its sub-tree.
ItemSelection itemsOf(const SubtreeStart &start)
{
    const SubtreeSql levels = subtreeLevelsSql(start);
    return {levels.with, QStringLiteral("v.%1 IN (SELECT %1 FROM %2)").arg(q("IDLivello"), subtreeLevelsTable()),
            levels.values};
}

} // namespace

Result<int> countItemsBelow(QSqlDatabase db, RepricingStart start)
{
    const Result<SubtreeStart> from = startOf(db, start);
    if (!from)
        return from.status();
    const Result<qsizetype> counted = countSelectedItems(db, itemsOf(*from));
    if (!counted)
        return counted.status();
    return int(*counted);
}

Result<int> ChangeCosts(QSqlDatabase db, RepricingStart start, Money percent, const WriteControl &control)
{
    // At -100 % every cost would be 0, below it negative: no price list means that.
    if (percent <= Money::fromInteger(-100)) {
        return Status::failure(
            uiText({"FINESTRA VARIAZIONE COSTI", "Riduzione Eccessiva"}).arg(plainMoneyText(percent)));
    }

    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    // Held before the sub-tree is looked for: another user's delete or paste in the list waits,
    // and this one sees the list whole, not half-way through theirs.
    if (const auto held = pricelists::holdListOf(
            transaction, start.kind == RepricingStart::Kind::List ? NodeKind::List : NodeKind::Level, start.id);
        !held)
        return held.status();
    const Result<SubtreeStart> from = startOf(db, start);
    if (!from)
        return from.status();
    if (percent.isZero()) {
        const Result<qsizetype> counted = countSelectedItems(db, itemsOf(*from));
        return counted ? Result<int>(int(*counted)) : Result<int>(counted.status());
    }

    const Money rate = rates::listSecondCurrencyRate(db, from->listId, rates::repricingDefault);
    const ItemSelection items = itemsOf(*from);
    // Counting a wholesaler's items takes a noticeable while: only for someone who watches.
    const Result<qsizetype> total = control.progress ? countSelectedItems(db, items) : Result<qsizetype>(0);
    if (!total)
        return total.status();
    control.report(0, int(*total));

    // The item keeps its own percentages, as its dialog keeps them when the cost is typed
    // anew; a missing one reads as 0 there too. Its price ends as its level's rule says.
    const auto repricerFor = [&](const RoundingRule &rounding) -> Repricer {
        return [&, rounding](std::span<const std::optional<qint64>> stored) -> RepricedValues {
            const std::optional<Money> cost = storedMoney(stored[0]);
            const std::optional<Money> newCost = cost ? changedCost(*cost, percent) : std::nullopt;
            if (!newCost)
                return {};
            const std::optional<RepricedItem> repriced =
                RepriceItem(newCost, storedMoney(stored[1]), storedMoney(stored[2]).value_or(Money()),
                            storedMoney(stored[3]).value_or(Money()), rate, rounding);
            if (!repriced)
                return {};
            return {RepricedColumn::Costo | repricedAmounts, *repriced};
        };
    };
    static constexpr std::string_view reads[] = {"curCosto", "curAliquotaIVA", "curRicaricoPercentuale",
                                                 "curScontoPercentuale"};
    Result<history::PricesBefore> pricesBefore = history::PricesBefore::take(db, items);
    if (!pricesBefore)
        return pricesBefore.status();
    qsizetype reached = 0;
    if (Status s = repriceSelectedItemsByRule(db, RepricedColumn::Costo | repricedAmounts, items, reads, repricerFor,
                                              [&](qsizetype handled) {
                                                  reached = handled;
                                                  control.report(int(handled), int(*total));
                                                  return !control.stopped();
                                              });
        !s)
        return control.stopped() ? BackgroundWrite::cancelledStatus() : s;
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    if (Status s = pricesBefore.value().record(history::origin::costChange); !s)
        return s;
    if (Status committed = transaction.commit(); !committed)
        return committed;
    return int(reached);
}

std::optional<Money> parsePercent(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+\\-\\x{2212}]?)\\s*([0-9]*)(?:[.,]([0-9]+))?\\s*%?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || (match.capturedView(2).isEmpty() && match.capturedView(3).isEmpty()))
        return std::nullopt;
    const bool negative = !match.capturedView(1).isEmpty() && match.capturedView(1) != u"+";
    QString number = negative ? QStringLiteral("-") : QString();
    number += match.capturedView(2).isEmpty() ? QStringLiteral("0") : match.captured(2);
    if (!match.capturedView(3).isEmpty())
        number += italianLocale().decimalPoint() + match.captured(3);
    return parseMoney(number);
}

} // namespace brenzola
