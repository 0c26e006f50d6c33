#pragma once

#include "contacts/SmtpSession.h"
#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

// The stored messages of tblMail and their recipients in tblMailTo, the contacts they point
// at, and the message as it goes out. The mail editor, its recipient picker and the command
// line's sending all read and write through here.
namespace brenzola::mail {

// The kinds of recipient rows; the editor writes only main recipients.
inline constexpr char kindTo[] = "TO";
inline constexpr char kindCopy[] = "CC";
inline constexpr char kindBlindCopy[] = "BC";

// "CL" and the contact's identifier in eight digits, the key of the picker's entries.
QString keyOf(qint64 contactId);
// The identifier in a picker key ("CL00000012" → 12), or nothing for another key.
std::optional<qint64> idOfKey(const QString &key);

// The contacts that can receive a message (an address that is not empty), by name as a
// person reads them.
Result<QList<Recipient>> contactsWithAddress(QSqlDatabase db);

struct StoredRecipient {
    QString kind;   // kindTo, kindCopy or kindBlindCopy as stored; any other word is kept
    Recipient contact;
};

// The recipients of a message whose contacts still exist, by name as a person reads them:
// the order the picker wrote them in.
Result<QList<StoredRecipient>> recipients(QSqlDatabase db, qint64 mailId);

struct Message {
    std::optional<qint64> id;   // none: a new message, which gets the first free identifier
    // The stored row as the editor read it: a changed message is written only while its row
    // still holds these values.
    QSqlRecord asRead;
    QString from;
    QString subject;
    QString body;
    QString attachment;
};

// Stores the message and replaces every recipient row of it with one main-recipient row per
// contact of `to` that still exists, all in one transaction. Gives the message's identifier.
// A message another user changed or deleted since it was read is not written
// (rowcheck::changedElsewhere()), nor are its recipients.
Result<qint64> saveMessage(QSqlDatabase db, const Message &message, const QList<qint64> &to);

// Deletes the message of the row as read, with every recipient row of it whatever the kind,
// in one transaction; a message changed or deleted meanwhile stays as the other user left it.
Status deleteMessage(QSqlDatabase db, const QSqlRecord &asRead);

// The stored message as it is sent: the sender's name from the message, the address given
// (the settings' one), and the main recipients whose contacts still exist and have an
// address. A message that is not there, or has nobody to go to, is an error.
Result<Outgoing> loadOutgoing(QSqlDatabase db, qint64 mailId, const QString &senderAddress);

} // namespace brenzola::mail
