/*
 * Accounts: passwords are hashed and checked with libsodium, the login texts are validated against
 * a fixed alphabet and length limits, and the first administrator is created.
 * createFirstAdministrator runs the steps in order: it validates the three texts, hashes the
 * password, opens a transaction, locks the table on a server, checks that no user exists yet, and
 * inserts the row. Every failure comes back as a Status or Result whose message is taken from the
 * "AVVIO E UTENTI" texts, or from the database section for an unreadable table.
 */
#include "core/Accounts.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sodium.h>

namespace brenzola::accounts {

namespace {

bool sodiumReady()
{
    // A function-local static is initialised once, even across threads. sodium_init returns 1 when
    // the library is already set up, so ">= 0" counts that case as ready too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const QString loginLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzàèéìòù");

} // namespace

Result<QString> hashPassword(const QString &password)
{
    if (!sodiumReady())
        return Result<QString>::failure(uiText({"AVVIO E UTENTI", "Crittografia Mancante"}));
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES covers the whole encoded hash string, including its terminating zero.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        return Result<QString>::failure(uiText({"AVVIO E UTENTI", "Memoria Insufficiente"}));
    }
    // The encoded hash is plain ASCII ending in a zero, so Latin-1 reads it unchanged;
    // verifyPassword turns it back with toLatin1.
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QString &storedHash, const QString &password)
{
    if (storedHash.isEmpty() || !sodiumReady())
        return false;
    const QByteArray hash = storedHash.toLatin1();
    // A text that fills STRBYTES or more could not be a string the library wrote, so it is refused
    // before libsodium reads it.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

bool isLoginText(const QString &text)
{
    // An empty text passes here, because the loop never runs; validateNewUser checks for emptiness
    // before calling this.
    for (const QChar c : text) {
        if (!loginLetters.contains(c))
            return false;
    }
    return true;
}

Status validateNewUser(const QString &userName, const QString &displayName, const QString &password)
{
    // Checks run display name, user name, password, and the first failure is the one reported.
    // Emptiness is judged on the trimmed name, the length on the name as typed.
    if (displayName.trimmed().isEmpty())
        return Status::failure(uiText({"AVVIO E UTENTI", "Nome Obbligatorio"}));
    if (displayName.size() > maxDisplayNameLength)
        return Status::failure(uiText({"AVVIO E UTENTI", "Nome Troppo Lungo"}).arg(maxDisplayNameLength));
    if (userName.isEmpty())
        return Status::failure(uiText({"AVVIO E UTENTI", "Username Obbligatorio"}));
    if (userName.size() > maxUserNameLength || !isLoginText(userName)) {
        return Status::failure(uiText({"AVVIO E UTENTI", "Username Lettere"})
                                   .arg(maxUserNameLength));
    }
    if (password.isEmpty())
        return Status::failure(uiText({"AVVIO E UTENTI", "Password Obbligatoria"}));
    if (password.size() > maxPasswordLength || !isLoginText(password)) {
        return Status::failure(uiText({"AVVIO E UTENTI", "Password Lettere"})
                                   .arg(maxPasswordLength));
    }
    return {};
}

Result<bool> hasAnyUser(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // A read that fails is not an empty table: taking it for one would offer to create an
    // administrator on a database full of users.
    if (!query.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(schema::quoted("tblUtenti"))))
        return Result<bool>::failure(uiText({"MESSAGGI DEL DATABASE", "Utenti Illeggibili"})
                                         .arg(database::errorText(query)));
    // next() is true only when the query found a row.
    return query.next();
}

Status createFirstAdministrator(QSqlDatabase &db, const QString &userName, const QString &displayName,
                                const QString &password)
{
    if (Status s = validateNewUser(userName, displayName, password); !s)
        return s;
    const Result<QString> hash = hashPassword(password);
    if (!hash)
        return hash.status();

    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());

    // SQLite's transaction already holds the write lock; on a server, two first starts at once
    // must not both find the table empty and both add an administrator.
    if (db.driverName() != QLatin1String("QSQLITE")) {
        QSqlQuery lock(db);
        // Other sessions can still read the table, but their writes wait until this transaction
        // ends.
        if (!lock.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(schema::quoted("tblUtenti"))))
            return Status::failure(database::errorText(lock));
    }
    const Result<bool> anyUser = hasAnyUser(db);
    if (!anyUser)
        return anyUser.status();
    if (anyUser.value()) {
        return Status::failure(uiText({"AVVIO E UTENTI", "Utenti Esistenti"})
                                   .arg(userName));
    }

    // The order of the names must match the order of the bound values below: three texts, then the
    // seven rights.
    const char *const columns[] = {"strDenominazione", "strUsername", "strPassword", "bolAccesso",
                                   "bolLettura", "bolScrittura", "bolStampa", "bolImpostazioni",
                                   "bolRubrica", "bolAdmin"};
    QStringList names;
    QStringList marks;
    for (const char *column : columns) {
        names.append(schema::quoted(column));
        marks.append(QStringLiteral("?"));
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(schema::quoted("tblUtenti"), names.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", "))));
    insert.addBindValue(displayName.trimmed());
    insert.addBindValue(userName);
    insert.addBindValue(hash.value());
    // Seven true values, one for each column from bolAccesso to bolAdmin, which brings the bound
    // values to the ten columns named above.
    for (int flag = 0; flag < 7; ++flag)
        insert.addBindValue(true);
    if (!insert.exec())
        return Status::failure(database::errorText(insert));
    return transaction.commit();
}

} // namespace brenzola::accounts
