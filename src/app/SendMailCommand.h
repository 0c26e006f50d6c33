#pragma once

#include "app/CommandLine.h"

namespace brenzola::cli {

// "brenzola --send-mail ID": sends the stored message to its main recipients through the mail
// server of the settings, as the mail editor would, printing the session's log lines on
// standard output. Returns the process exit code: 0 only when the server took the message.
int sendMail(const Request &request);

} // namespace brenzola::cli
