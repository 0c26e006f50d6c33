#pragma once

#include "app/CommandLine.h"

// Backup and restore for scripts: the same cores as the File menu's commands, on the database
// the settings name. Each returns the process exit code: 0 done, 1 nothing changed.
namespace brenzola::cli {

// "--backup FILE": a snapshot of every table into the new SQLite file FILE; prints the rows of
// each table.
int backupDatabase(const Request &request);

// "--restore FILE": checks FILE, saves the current state beside the database (a server's in
// the data folder's DATA/Backup) and replaces the content of every table; prints where the
// previous state went and the rows of each table.
int restoreDatabase(const Request &request);

} // namespace brenzola::cli
