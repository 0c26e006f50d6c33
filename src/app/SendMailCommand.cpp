#include "app/SendMailCommand.h"

#include "contacts/MailSettings.h"
#include "contacts/MailStore.h"
#include "core/Settings.h"

#include <QTextStream>

#include <optional>

namespace brenzola::cli {

int sendMail(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto store = settings::openStore();
    const mail::Server server = mail::serverFromSettings(*store);
    if (server.address.isEmpty()) {
        err << QStringLiteral("Manca il server di posta: impostare \"SMTP Server\" nelle impostazioni generali.") << '\n';
        return 1;
    }
    std::optional<mail::Outgoing> message;
    if (const int code = onDatabase(QStringLiteral("brenzola-send-mail"), [&](QSqlDatabase db, const Preferences &) {
            Result<mail::Outgoing> stored = mail::loadOutgoing(db, request.mailId, settings::read(*store, Setting::EmailAddress));
            if (!stored) {
                err << stored.error() << '\n';
                return 1;
            }
            message = std::move(stored).value();
            return 0;
        });
        code != 0)
        return code;
    const bool delivered = mail::deliver(*message, server, [&out](const QString &line) {
        out << line << '\n';
        out.flush();
    });
    return delivered ? 0 : 1;
}

} // namespace brenzola::cli
