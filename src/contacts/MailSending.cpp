/*
 * Joins the message store to the SMTP session: the stored message is read, given the account's
 * attachment style, and handed to a session.
 */
#include "contacts/MailSending.h"

#include "contacts/MailStore.h"

namespace brenzola::mail {

void sendStored(SmtpSession &session, QSqlDatabase db, qint64 mailId, const Account &account)
{
    Result<Outgoing> message = loadOutgoing(db, mailId, account.senderAddress);
    if (!message) {
        session.refuse(message.error());
        return;
    }
    // The stored row carries no attachment style, so the account's style is set before start.
    message.value().attachmentStyle = account.attachments;
    session.start(message.value(), account.server);
}

Report deliverStored(QSqlDatabase db, qint64 mailId, const Account &account,
                     const std::function<void(const QString &)> &log)
{
    return runToEnd([&](SmtpSession &session) { sendStored(session, db, mailId, account); }, log);
}

} // namespace brenzola::mail
