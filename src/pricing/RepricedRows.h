#pragma once

#include "core/Result.h"
#include "pricing/PriceCalculation.h"

#include <QFlags>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <span>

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

QString stoppedText();

} // namespace brenzola
