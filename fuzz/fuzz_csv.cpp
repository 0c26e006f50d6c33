// A supplier's text file as the import reads it: the encoding, the separator and the quoting
// of any bytes, then the columns proposed from the first row and every amount read with the
// decimal mark its column's numbers tell.
#include "SupplierTableChecks.h"

#include "supplier/CsvReader.h"

using namespace brenzola;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Result<supplier::Table> table = supplier::readText(fuzz::bytesOf(data, size));
    if (!table) {
        FUZZ_CHECK(!table.error().isEmpty());
        return 0;
    }
    FUZZ_CHECK(table->encoding == u"UTF-8" || table->encoding == u"UTF-16" || table->encoding == u"Windows-1252");
    FUZZ_CHECK(QStringView(u";,\t|").contains(table->separator));
    fuzz::checkTable(*table);
    // A text file has no number cells, and its records follow one another down the file.
    int previousLine = 0;
    for (const supplier::Row &row : table->rows) {
        FUZZ_CHECK(row.line > previousLine);
        previousLine = row.line;
        for (const supplier::Cell &cell : row.cells)
            FUZZ_CHECK(!cell.isNumber);
    }
    fuzz::readAmounts(*table);
    return 0;
}
