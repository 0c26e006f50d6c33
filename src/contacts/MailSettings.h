#pragma once

#include "contacts/SmtpSession.h"

#include <QSettings>

namespace brenzola::mail {

// The mail server as the settings name it: "SMTP Server" (host or host:port), "SMTP Security"
// (none, starttls, tls; anything else counts as none), "SMTP User" and "SMTP Password".
Server serverFromSettings(const QSettings &store);

} // namespace brenzola::mail
