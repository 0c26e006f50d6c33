#pragma once

#include "app/CommandLine.h"
#include "contacts/SmtpSession.h"

namespace brenzola::cli {

// "brenzola --send-mail ID": sends the stored message to its main recipients through the mail
// server of the settings, as the mail editor does, printing the session's log lines on standard
// output and, when it did not reach everyone, the editor's words for it on standard error.
// Returns the process exit code (exitCodeOf()).
int sendMail(const Request &request);

// 0: the server took the message for every recipient; 2: for some, and refused the others;
// 1: nobody gets it.
int exitCodeOf(const mail::Report &report);

} // namespace brenzola::cli
