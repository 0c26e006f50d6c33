#pragma once

#include "app/CommandLine.h"

// The supplier price-list commands for scripts: the same cores as the windows, on the
// database the settings name. Each returns the process exit code.
namespace brenzola::cli {

// "--import FILE --level LEVEL [--map …] [--header-row] [--decimal , | .] [--dry-run]": prints
// the decimal mark of each number column, the plan's counts and every refused row (with
// --dry-run also every changed row's cost and price, and nothing is written). 0 when every
// row was, or would be, written; 2 when some were and others were refused; 1 when nothing
// was: a bad argument, an unreadable file, a missing level, every row refused, a failure.
int importSupplierFile(const Request &request);

// "--export LIST --to FILE [--level LEVEL] [--level-column]": prints the file's path.
int exportList(const Request &request);

// "--change-costs PERCENT --level LEVEL | --list LIST": prints how many items changed.
int changeCosts(const Request &request);

// "--reprice --level LEVEL | --list LIST": prints how many items were repriced.
int reprice(const Request &request);

// "--price-changes --list LIST [--since YYYY-MM-DD] --to FILE": prints how many items and
// the file's path.
int priceChanges(const Request &request);

} // namespace brenzola::cli
