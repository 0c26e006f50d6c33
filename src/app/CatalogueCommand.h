#pragma once

#include "app/CommandLine.h"

namespace brenzola::cli {

// "brenzola --catalogue LIST --to FOLDER --header TEXT …": writes the list's web catalogue
// exactly as the wizard would with the same fields, on the database the preferences name,
// and prints the catalogue folder's path. Messages go to standard error. Returns the process
// exit code: 0 when the catalogue is written, 1 otherwise (an unknown list included).
int writeCatalogue(const Request &request);

} // namespace brenzola::cli
