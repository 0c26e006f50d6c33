#pragma once

#include "core/Result.h"
#include "supplier/SupplierFile.h"

#include <QString>

// Excel workbooks (.xlsx): a ZIP package of XML parts, of which the first sheet is read.
namespace brenzola::supplier {

// The first sheet's cells that hold something, numbers as the sheet stores them and texts as
// it shows them. A file that is not a readable workbook is an error naming fileName.
Result<Table> readWorkbook(const QString &path, const QString &fileName);

} // namespace brenzola::supplier
