/*
 * Sends a stored message from the command line with the mail account read from the settings, and
 * turns the delivery report into an exit code. An account with no server address stops with 1
 * before the database is opened.
 */
#include "app/SendMailCommand.h"

#include "contacts/MailSending.h"
#include "core/LanguageStrings.h"
#include "core/Settings.h"

#include <QTextStream>

namespace brenzola::cli {

int exitCodeOf(const mail::Report &report)
{
    // Failed falls through to the return below, and so does any outcome value not listed here, so
    // all of them end with 1.
    switch (report.outcome) {
    case mail::Report::Outcome::Delivered:
        return 0;
    case mail::Report::Outcome::Partial:
        return 2;
    case mail::Report::Outcome::Failed:
        break;
    }
    return 1;
}

int sendMail(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto store = settings::openStore();
    const mail::Account account = mail::accountFromSettings(*store);
    if (account.server.address.isEmpty()) {
        err << uiText({"COMANDI WEB E POSTA", "Manca Server Posta"}) << '\n';
        return 1;
    }
    return onDatabase(QStringLiteral("brenzola-send-mail"), [&](QSqlDatabase db, const Preferences &) {
        const mail::Report report = mail::deliverStored(db, request.mailId, account, [&out](const QString &line) {
            // Flushed on each line so the session's log appears as it happens rather than at exit.
            out << line << '\n';
            out.flush();
        });
        // The same words the mail editor shows in its message box.
        if (const QString said = mail::summary(report); !said.isEmpty())
            err << said << '\n';
        return exitCodeOf(report);
    });
}

} // namespace brenzola::cli
