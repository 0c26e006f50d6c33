#pragma once

#include "contacts/SmtpSession.h"

#include <QSettings>

namespace brenzola::mail {

// The mail server as the settings name it: "SMTP Server" (host or host:port), "SMTP Security"
// (none, starttls, tls; anything else counts as none), "SMTP User" and "SMTP Password".
Server serverFromSettings(const QSettings &store);

// What a stored message is sent with: the sender's address ("Email"), the server, and how an
// attached file travels ("Allegati").
struct Account {
    QString senderAddress;
    Server server;
    AttachmentStyle attachments = AttachmentStyle::UUEncode;
};

Account accountFromSettings(const QSettings &store);

} // namespace brenzola::mail
