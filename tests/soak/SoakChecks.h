#pragma once

// What must hold of the price lists however many people worked on them at once.

#include "core/Money.h"
#include "soak/SoakWorker.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

#include <optional>

namespace brenzola::soak {

// What an item's prices depend on beyond its own row: its list's second-currency rate. A
// rule the list or level sets for its prices belongs here too.
struct PriceTerms {
    Money rate;
};

// The amounts and prices an item must hold, from its stored cost, VAT and percentages.
// The second price may be held to the cent: the item dialog stores it as it shows it.
struct ExpectedPrices {
    Money markupAmount;
    Money discountAmount;
    Money basePrice;
    QList<Money> secondPrices;
};

// Nothing when the row cannot be priced (no cost or no VAT), as a repricing leaves it.
std::optional<ExpectedPrices> expectedPrices(const QSqlRecord &item, const PriceTerms &terms);

// Every rule the stored price lists break, each as a line that names the records; empty when
// they hold:
// - every identifier is used once, in the live tables and in the undo store;
// - every level hangs from a list that exists and is reached from it, every item from a level
//   that exists;
// - every item's amounts and prices follow from its cost and percentages;
// - the undo store holds one whole deletion or nothing;
// - no code is twice in a supplier's list.
QStringList brokenRules(QSqlDatabase db, const Setup &setup);

} // namespace brenzola::soak
