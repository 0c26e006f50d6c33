#pragma once

#include "core/Money.h"
#include "pricing/Rounding.h"

#include <QString>

#include <optional>

// The price arithmetic: pure functions of the amounts, no storage (see Repricing.h for the
// repricing that reads and writes the items).
namespace brenzola {

// The six price inputs of the item dialog, as the user sees them (Italian text).
struct ItemPriceTexts {
    QString costo;                // txtVocCosto
    QString aliquotaIVA;          // txtVocAliquotaIVA
    QString ricaricoPercentuale;  // txtVocRicaricoPercentuale
    QString ricaricoImporto;      // txtVocRicaricoImporto
    QString scontoPercentuale;    // txtVocScontoPercentuale
    QString scontoImporto;        // txtVocScontoImporto
};

// The field the user is typing in; the dialog names Costo when it opens.
enum class DrivingField { Costo, AliquotaIVA, RicaricoPercentuale, RicaricoImporto, ScontoPercentuale, ScontoImporto };

// What the item dialog shows after a recalculation: the six inputs (rewritten only where a
// clamp or the other member of a pair says so) and the four results.
struct RecalculatedPrices {
    ItemPriceTexts inputs;
    QString prezzoConIVA;        // txtPrezzoConIVA, plain money text
    QString prezzoConRicarico;   // txtPrezzoConRicarico, plain money text
    QString prezzoValutaBase;    // txtVocPrezzoValutaBase, plain money text, rounded by the rule
    QString prezzoNonArrotondato; // the same before the rounding; empty when the rule changed nothing
    QString prezzoValuta2;       // txtVocPrezzoValuta2, two-decimal text ("0,00" when the rate is 0)
};

// The live recalculation of the item dialog: VAT on the cost, the markup on the
// VAT-inclusive price, the discount on the marked-up price, the base price rounded by the
// rule of the item's level, the second price = base / rate.
RecalculatedPrices RecalculatePrices(const ItemPriceTexts &texts, DrivingField driving, Money rate,
                                     const RoundingRule &rounding = {});

// The stored item columns a repricing writes.
struct RepricedItem {
    Money curCosto;
    Money curAliquotaIVA;
    Money curRicaricoImporto;
    Money curRicaricoPercentuale;
    Money curScontoImporto;
    Money curScontoPercentuale;
    Money curPrezzoValutaBase;
    Money curPrezzoValuta2;
};

// One stored item repriced with the markup and discount texts handed down from a list or a
// level. Nothing (the item keeps its amounts) when the cost or the VAT is missing or a step
// overflows; a rate of 0 gives a second price of 0.
std::optional<RepricedItem> RepriceItem(std::optional<Money> cost, std::optional<Money> vat,
                                        const QString &markupText, const QString &discountText, Money rate,
                                        const RoundingRule &rounding = {});

// The same with the two percentages as a level stores them.
std::optional<RepricedItem> RepriceItem(std::optional<Money> cost, std::optional<Money> vat, Money markupPercent,
                                        Money discountPercent, Money rate, const RoundingRule &rounding = {});

// The same with the two percentages already read as numbers, so that a walk over thousands
// of items reads the texts once.
std::optional<RepricedItem> repriceWithNumbers(std::optional<Money> cost, std::optional<Money> vat,
                                               double markupPercent, double discountPercent, Money rate,
                                               const RoundingRule &rounding = {});

namespace rates {
// The divisor the item dialog and every repricing use when the list or its second currency
// is missing: the second price is then the base price, whichever of them works it out.
inline constexpr Money repricingDefault = Money::fromUnits(10000); // 1
} // namespace rates

} // namespace brenzola
