#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace brenzola {

class Transaction;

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
    QString prezzoValutaBase;    // txtVocPrezzoValutaBase, plain money text
    QString prezzoValuta2;       // txtVocPrezzoValuta2, two-decimal text ("0,00" when the rate is 0)
};

// The live recalculation of the item dialog: VAT on the cost, the markup on the
// VAT-inclusive price, the discount on the marked-up price, the second price = base / rate.
RecalculatedPrices RecalculatePrices(const ItemPriceTexts &texts, DrivingField driving, Money rate);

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
                                        const QString &markupText, const QString &discountText, Money rate);

// The same with the two percentages as a level stores them.
std::optional<RepricedItem> RepriceItem(std::optional<Money> cost, std::optional<Money> vat, Money markupPercent,
                                        Money discountPercent, Money rate);

namespace rates {
// The divisor the item dialog and every repricing use when the list or its second currency
// is missing: the second price is then the base price, whichever of them works it out.
inline constexpr Money repricingDefault = Money::fromUnits(10000); // 1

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

// Hands a list's or a level's markup and discount down to every level and item below it,
// at any depth whatever the names, and reprices every item reached; the start's own row is
// left to its dialog. All of it in one transaction, in batches; progress(done, total) is
// called between batches so a window can keep its progress bar moving.
Status UpdateSubLevels(QSqlDatabase db, RepricingStart start, const QString &markupText, const QString &discountText,
                       Money rate, const std::function<void(int done, int total)> &progress = {});
// The same inside a transaction the caller holds and commits, so that the dialog's own row is
// saved in the same all-or-nothing unit as everything handed down below it.
Status UpdateSubLevels(Transaction &transaction, RepricingStart start, const QString &markupText,
                       const QString &discountText, Money rate,
                       const std::function<void(int done, int total)> &progress = {});

} // namespace brenzola
