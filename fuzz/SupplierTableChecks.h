#pragma once

#include "FuzzCheck.h"

#include "supplier/NumberReading.h"
#include "supplier/SupplierFile.h"
#include "supplier/SupplierImport.h"

// What every reader of supplier files promises of the table it gives, and the amounts of the
// table read as the import reads them.
namespace brenzola::fuzz {

inline void checkTable(const supplier::Table &table)
{
    for (const supplier::Row &row : table.rows) {
        FUZZ_CHECK(row.line >= 1 && row.line <= supplier::maxRows);
        FUZZ_CHECK(!row.cells.isEmpty());
        int previous = -1;
        for (const supplier::Cell &cell : row.cells) {
            FUZZ_CHECK(cell.column > previous && cell.column < supplier::maxColumns);
            FUZZ_CHECK(cell.isNumber || !cell.text.isEmpty());
            previous = cell.column;
        }
    }
}

// The columns as the import window proposes them from the first row, and every amount of every
// column read with the mark the column's numbers tell.
inline void readAmounts(const supplier::Table &table)
{
    if (table.rows.isEmpty())
        return;
    const QMap<supplier::Field, int> proposed = supplier::guessMapping(table.rows.first().texts());
    for (const int column : proposed)
        FUZZ_CHECK(column >= 0 && column < table.rows.first().width());

    const supplier::Mapping asTheFileTells;
    for (const int column : table.usedColumns()) {
        const supplier::ColumnDecimal decimal = supplier::decimalOf(table, asTheFileTells, column, 0);
        FUZZ_CHECK(decimal.mark == u',' || decimal.mark == u'.');
        for (const supplier::Row &row : table.rows) {
            const supplier::Amount amount = supplier::amountOf(row, column, decimal.mark);
            const supplier::Cell *cell = row.cell(column);
            FUZZ_CHECK(cell || (amount.text.isEmpty() && !amount.value));
            // A text read with its column's mark reads as some number without it too: the
            // mark only settles which number.
            if (cell && !cell->isNumber && amount.value)
                FUZZ_CHECK(supplier::parseNumber(amount.text).has_value());
        }
    }
}

} // namespace brenzola::fuzz
