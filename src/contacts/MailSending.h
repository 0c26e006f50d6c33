#pragma once

#include "contacts/MailSettings.h"
#include "contacts/SmtpSession.h"

#include <QSqlDatabase>

#include <functional>

// Sending a stored message, the one way the mail editor and the command line both send.
namespace brenzola::mail {

// Starts sending the stored message `mailId` on `session`: read as loadOutgoing() gives it,
// with the account's sender address and attachment style, to the account's server. The
// session's one finished() tells how it ended; a message that cannot be read (gone, nobody to
// go to) ends it too, its reason logged, without dialling any server.
void sendStored(SmtpSession &session, QSqlDatabase db, qint64 mailId, const Account &account);

// The same, run to its end on a local event loop: for the command line.
Report deliverStored(QSqlDatabase db, qint64 mailId, const Account &account,
                     const std::function<void(const QString &)> &log);

} // namespace brenzola::mail
