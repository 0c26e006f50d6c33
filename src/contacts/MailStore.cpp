/*
 * Reads and writes tblMail and tblMailTo with parameterised SQL, every table and column name
 * quoted through the schema. Lists come back stably sorted by name and contact identifier. Each
 * write runs in one Transaction and checks the row as read with rowcheck, so a message and its
 * recipients change together or not at all. loadOutgoing reuses recipients() to assemble the
 * message the SMTP session sends.
 */
#include "contacts/MailStore.h"

#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "ui/ReadingOrder.h"
#include "ui/RowCheck.h"

#include <QSqlQuery>

#include <algorithm>

namespace brenzola::mail {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

template <typename T, typename ContactOf>
void sortByName(QList<T> &rows, ContactOf contactOf)
{
    // stable_sort keeps rows that the order ranks equal in the order the query returned them.
    const ReadingOrder order;
    std::stable_sort(rows.begin(), rows.end(), [&](const T &a, const T &b) {
        const Recipient &x = contactOf(a);
        const Recipient &y = contactOf(b);
        return order(x.name, x.contactId, y.name, y.contactId);
    });
}

} // namespace

QString keyOf(qint64 contactId)
{
    // The identifier is padded to at least eight digits, never cut: 12 gives "CL00000012",
    // 123456789 gives "CL123456789".
    return QStringLiteral("CL%1").arg(contactId, 8, 10, QLatin1Char('0'));
}

std::optional<qint64> idOfKey(const QString &key)
{
    if (!key.startsWith(QLatin1String("CL")))
        return std::nullopt;
    bool ok = false;
    // "CL00000012" parses to 12; a bare "CL" or "CLx" fails the conversion and yields nothing.
    const qint64 id = key.mid(2).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Result<QList<Recipient>> contactsWithAddress(QSqlDatabase db)
{
    // The comparison with '' leaves out empty addresses, and NULL ones too, since a comparison
    // with NULL is never true.
    auto found = sql::query(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %3 <> ''")
                                    .arg(q("IDRubrica"), q("strDenominazione"), q("strEmail"), q("tblRubrica")));
    if (!found)
        return found.status();
    QList<Recipient> contacts;
    QSqlQuery &rows = found.value();
    while (rows.next())
        contacts.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString()});
    sortByName(contacts, [](const Recipient &contact) -> const Recipient & { return contact; });
    return contacts;
}

// The table keeps no order of its own, and the engines would hand the rows back each in its
// own; the picker writes them in reading order, so that is the order they are read back in.
Result<QList<StoredRecipient>> recipients(QSqlDatabase db, qint64 mailId)
{
    auto found = sql::query(db,
                            QStringLiteral("SELECT t.%1, r.%2, r.%3, r.%4 FROM %5 t JOIN %6 r ON r.%2 = t.%2 WHERE t.%7 = ?")
                                .arg(q("strTipo"), q("IDRubrica"), q("strDenominazione"), q("strEmail"), q("tblMailTo"),
                                     q("tblRubrica"), q("IDMail")),
                            {mailId});
    if (!found)
        return found.status();
    QList<StoredRecipient> all;
    QSqlQuery &rows = found.value();
    while (rows.next()) {
        all.append({rows.value(0).toString(),
                    {rows.value(1).toLongLong(), rows.value(2).toString(), rows.value(3).toString()}});
    }
    sortByName(all, [](const StoredRecipient &recipient) -> const Recipient & { return recipient.contact; });
    return all;
}

Result<qint64> saveMessage(QSqlDatabase db, const Message &message, const QList<qint64> &to)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Result<qint64>::failure(transaction.error());
    // Same order as the SET list and the INSERT columns that follow the identifier.
    const QVariantList fields{message.from, message.subject, message.body, message.attachment};
    qint64 id = 0;
    if (message.id) {
        id = *message.id;
        // The identifier is bound after the four field values because WHERE follows SET in the
        // statement.
        QVariantList bound = fields + QVariantList{id};
        const QString unchanged = rowcheck::unchanged(db, message.asRead, bound);
        auto updated = sql::query(db,
                                  QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ? AND %7")
                                      .arg(q("tblMail"), q("strDa"), q("strOggetto"), q("strCorpo"), q("strAllegato"), q("IDMail"),
                                           unchanged),
                                  bound);
        if (!updated)
            return updated.status();
        // The recipients go with their message: when the message is not as read, neither
        // is written.
        if (updated.value().numRowsAffected() != 1)
            return rowcheck::changedElsewhere();
    } else {
        // The free identifier is taken inside the same transaction as the insert that uses it.
        const Result<int> free = GetFreeID(transaction, QStringLiteral("tblMail"), QStringLiteral("IDMail"));
        if (!free)
            return free.status();
        id = free.value();
        if (Status s = sql::execute(db,
                                    QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                                        .arg(q("tblMail"), q("IDMail"), q("strDa"), q("strOggetto"), q("strCorpo"), q("strAllegato")),
                                    QVariantList{id} + fields);
            !s)
            return s;
    }
    // Every recipient row of the message goes, whatever its kind: a message with two TO rows and
    // one CC row, saved with to = {5}, ends with one TO row for contact 5.
    if (Status s = sql::execute(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q("tblMailTo"), q("IDMail")), {id}); !s)
        return s;
    // Read inside the transaction, so a contact deleted just before is not written.
    for (const qint64 contact : to) {
        auto exists = sql::query(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(q("tblRubrica"), q("IDRubrica")), {contact});
        if (!exists)
            return exists.status();
        // A contact that no longer exists is skipped without an error.
        if (!exists.value().next())
            continue;
        // The SELECT's result is released before the INSERT runs on the same connection.
        exists.value().finish();
        if (Status s = sql::execute(db,
                                    QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                        .arg(q("tblMailTo"), q("IDMail"), q("IDRubrica"), q("strTipo")),
                                    {id, contact, QString::fromLatin1(kindTo)});
            !s)
            return s;
    }
    // If the commit fails, its status is returned and no identifier is given.
    if (Status s = transaction.commit(); !s)
        return s;
    return id;
}

Status deleteMessage(QSqlDatabase db, const QSqlRecord &asRead)
{
    // A null IDMail means the row was never stored, so there is nothing to delete.
    const QVariant mailId = asRead.value(schema::name("IDMail"));
    if (mailId.isNull())
        return Status::failure(uiText({"FINESTRE POSTA E RUBRICA", "Nessun Record Da Eliminare"}));
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    QVariantList bound{mailId};
    const QString unchanged = rowcheck::unchanged(db, asRead, bound);
    auto removed = sql::query(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3").arg(q("tblMail"), q("IDMail"), unchanged), bound);
    if (!removed)
        return removed.status();
    // One row affected is the only success; zero covers both a row that was changed and one
    // already deleted.
    if (removed.value().numRowsAffected() != 1)
        return rowcheck::changedElsewhere();
    // Recipient rows are removed only after the message delete hit its row.
    if (Status s = sql::execute(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q("tblMailTo"), q("IDMail")), {mailId}); !s)
        return s;
    return transaction.commit();
}

Result<Outgoing> loadOutgoing(QSqlDatabase db, qint64 mailId, const QString &senderAddress)
{
    auto found = sql::query(db,
                            QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ?")
                                .arg(q("strDa"), q("strOggetto"), q("strCorpo"), q("strAllegato"), q("tblMail"), q("IDMail")),
                            {mailId});
    if (!found)
        return found.status();
    QSqlQuery &row = found.value();
    // No row: the error names the identifier that was asked for.
    if (!row.next())
        return Result<Outgoing>::failure(uiText({"POSTA E SMTP", "Messaggio Inesistente"}).arg(mailId));
    Outgoing message;
    message.senderName = row.value(0).toString();
    // The address comes from the caller, not from the stored row.
    message.senderAddress = senderAddress;
    message.subject = row.value(1).toString();
    message.body = row.value(2).toString();
    message.attachmentPath = row.value(3).toString();
    // The result is released before recipients() runs its own query.
    row.finish();

    const Result<QList<StoredRecipient>> stored = recipients(db, mailId);
    if (!stored)
        return stored.status();
    for (const StoredRecipient &recipient : stored.value()) {
        // CC and BC rows are skipped, as is an address of blanks only.
        if (recipient.kind != QLatin1String(kindTo) || recipient.contact.address.trimmed().isEmpty())
            continue;
        message.to.append(recipient.contact);
    }
    // A message with only copy recipients, or only blank addresses, fails here.
    if (message.to.isEmpty()) {
        return Result<Outgoing>::failure(uiText({"POSTA E SMTP", "Senza Indirizzi"}).arg(mailId));
    }
    return message;
}

} // namespace brenzola::mail
