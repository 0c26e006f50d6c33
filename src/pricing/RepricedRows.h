#pragma once

#include "core/Result.h"
#include "pricing/PriceCalculation.h"

#include <QFlags>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brenzola {

// The item columns a repricing may write beside the identifier.
enum class RepricedColumn : unsigned {
    Costo = 1u << 0,
    AliquotaIVA = 1u << 1,
    RicaricoPercentuale = 1u << 2,
    RicaricoImporto = 1u << 3,
    ScontoPercentuale = 1u << 4,
    ScontoImporto = 1u << 5,
    PrezzoValutaBase = 1u << 6,
    PrezzoValuta2 = 1u << 7,
    Descrizione = 1u << 8,    // from ItemTexts
    UnitaDiMisura = 1u << 9,  // from ItemTexts
};
Q_DECLARE_FLAGS(RepricedColumns, RepricedColumn)
Q_DECLARE_OPERATORS_FOR_FLAGS(RepricedColumns)

// The cost, the two amounts and both prices: what every repricing computes anew.
inline constexpr RepricedColumns repricedAmounts = RepricedColumn::RicaricoImporto | RepricedColumn::ScontoImporto
                                                 | RepricedColumn::PrezzoValutaBase | RepricedColumn::PrezzoValuta2;

struct RepricedRow {
    qint64 id = 0;
    RepricedItem item;
};

// The two texts a supplier's file may bring for an item it reprices.
struct ItemTexts {
    QString description;
    QString unit;
};

// Writes the chosen columns of each repriced item, by its identifier, inside the caller's
// transaction: a row another user deleted meanwhile is simply not there to write. texts is
// empty, or holds one entry per row when the columns name a text. After each batch
// step(rows written so far) is called; when it gives false the write stops there and fails
// with stoppedText(), and the caller's rollback undoes the batches before.
Status writeRepricedRows(QSqlDatabase db, RepricedColumns columns, std::span<const RepricedRow> rows,
                         std::span<const ItemTexts> texts = {},
                         const std::function<bool(qsizetype written)> &step = {});

// The items a repricing reaches, named in SQL: a condition on the item table (called v) and a
// WITH clause it may need (or nothing), their values bound in that order.
struct ItemSelection {
    QString with;
    QString condition;
    QVariantList values;
};

// What one stored item becomes: the columns to write and their new values. An item given no
// columns stays as it is.
struct RepricedValues {
    RepricedColumns columns;
    RepricedItem item;
};

// The new values of one item from the columns read for it, in the order they were named (an
// absent value for NULL). Called for every item selected; the same stored values always give
// the same result.
using Repricer = std::function<RepricedValues(std::span<const std::optional<qint64>> stored)>;

// An item whose cost or base price a repricing changed, in units, a missing value as 0.
struct PriceChange {
    qint64 id = 0;
    qint64 costBefore = 0;
    qint64 cost = 0;
    qint64 priceBefore = 0;
    qint64 price = 0;
};

// Writes the new values of every selected item, computed from its stored columns `reads`,
// inside the caller's transaction. `columns` holds every amount a repricer may write; texts
// cannot be written so. On SQLite the whole selection is one UPDATE whose new values the
// repricer computes row by row; elsewhere the items are read, repriced and written in
// batches as writeRepricedRows writes them. step(items handled so far) is called every few
// thousand items and at the end; when it gives false the write stops and fails with
// stoppedText().
// When `changes` is given, every item whose cost or base price the repricing changes is
// added to it as it is written: what the price history needs, without reading the items
// again.
Status repriceSelectedItems(QSqlDatabase db, RepricedColumns columns, const ItemSelection &items,
                            std::span<const std::string_view> reads, const Repricer &reprice,
                            const std::function<bool(qsizetype handled)> &step = {},
                            std::vector<PriceChange> *changes = nullptr);

// The same where the items' levels may round their prices by different rules: `repricerFor`
// gives the repricer of each rule met among the items' levels, and every item is repriced
// with the one of its own level. step() sees the items handled over all of them.
Status repriceSelectedItemsByRule(QSqlDatabase db, RepricedColumns columns, const ItemSelection &items,
                                  std::span<const std::string_view> reads,
                                  const std::function<Repricer(const RoundingRule &rule)> &repricerFor,
                                  const std::function<bool(qsizetype handled)> &step = {},
                                  std::vector<PriceChange> *changes = nullptr);

// How many items the selection names.
Result<qsizetype> countSelectedItems(QSqlDatabase db, const ItemSelection &items);

QString stoppedText();

} // namespace brenzola
