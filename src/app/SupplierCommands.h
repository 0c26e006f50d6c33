#pragma once

#include "app/CommandLine.h"

// The supplier price-list commands for scripts: the same cores as the windows, on the
// database the settings name. Each returns the process exit code.
namespace brenzola::cli {

// "--import FILE --level LEVEL [--map …] [--header-row] [--dry-run]": prints the plan's counts
// and every refused row; without --dry-run writes the new and changed items. 1 when a row was
// refused or anything failed.
int importSupplierFile(const Request &request);

// "--export LIST --to FILE [--level LEVEL] [--level-column]": prints the file's path.
int exportList(const Request &request);

// "--change-costs PERCENT --level LEVEL | --list LIST": prints how many items changed.
int changeCosts(const Request &request);

} // namespace brenzola::cli
