#pragma once

#include "core/Result.h"
#include "supplier/SupplierFile.h"

#include <QByteArray>
#include <QString>

// Text files as suppliers' spreadsheets write them: CSV and its kin.
namespace brenzola::supplier {

// Text as it comes from a file. UTF-8 when the bytes are valid UTF-8 (a byte-order mark is
// dropped), UTF-16 when they start with its byte-order mark, otherwise Windows-1252. The
// separator is whichever of ";", ",", tab and "|" splits the first records most consistently.
// Quoting follows RFC 4180; a quoted line break reads as "\n". A field that starts with an
// apostrophe before "=", "+", "-", "@", a tab or a carriage return (apostrophes between them
// aside) is read without it: that is how an exported list keeps a spreadsheet from taking its
// texts for formulas. The errors
// are a quote that is never closed and more rows, columns or cells than a file may hold.
Result<Table> readText(const QByteArray &bytes);

// The text a CSV cell is written as so that no spreadsheet runs it as a formula: a leading
// apostrophe before "=", "+", "-", "@", a tab or a carriage return, and before a text that
// already starts with apostrophes before one of them; any other text as it is.
QString defusedCsvText(const QString &text);

} // namespace brenzola::supplier
