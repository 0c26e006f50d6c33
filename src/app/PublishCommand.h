#pragma once

#include "app/CommandLine.h"

namespace brenzola::cli {

// "brenzola --publish FOLDER --ftp ftp[s]|sftp://USER@HOST[:PORT]/PATH": sends the files of the
// folder into the remote folder as the publishing window would, reading the password from
// standard input and printing the window's log lines on standard output. Returns the process
// exit code: 0 only when every file was sent.
int publishFolder(const Request &request);

} // namespace brenzola::cli
