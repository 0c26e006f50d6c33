/*
 * Builds the server and account from their named settings, converting the security and attachment
 * words to their enums.
 */
#include "contacts/MailSettings.h"

#include "core/Settings.h"

namespace brenzola::mail {

Server serverFromSettings(const QSettings &store)
{
    Server server;
    // Only the address is trimmed; blanks around the user or password are kept as stored.
    server.address = settings::read(store, Setting::SmtpServer).trimmed();
    server.security = securityFromText(settings::read(store, Setting::SmtpSecurity));
    server.user = settings::read(store, Setting::SmtpUser);
    server.password = settings::read(store, Setting::SmtpPassword);
    return server;
}

Account accountFromSettings(const QSettings &store)
{
    Account account;
    account.senderAddress = settings::read(store, Setting::EmailAddress);
    account.server = serverFromSettings(store);
    account.attachments = attachmentStyleFromText(settings::read(store, Setting::MailAttachments));
    return account;
}

} // namespace brenzola::mail
