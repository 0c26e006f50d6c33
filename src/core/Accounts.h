#pragma once

#include "core/Result.h"

#include <QSqlDatabase>
#include <QString>

namespace brenzola::accounts {

// Passwords are kept only as salted Argon2id hashes (libsodium's crypto_pwhash_str); the
// password itself is never stored.
Result<QString> hashPassword(const QString &password);
// False for an empty or malformed hash: a row without a password cannot sign in.
bool verifyPassword(const QString &storedHash, const QString &password);

// The rules of the login fields: lower-case letters only (those the keystroke filter lets
// through), at most 20 of them. An empty text is the caller's error to report.
inline constexpr int maxUserNameLength = 20;
inline constexpr int maxPasswordLength = 20;
inline constexpr int maxDisplayNameLength = 50;
bool isLoginText(const QString &text);

// Checks the three texts; the message says what is wrong, in the user's language.
Status validateNewUser(const QString &userName, const QString &displayName, const QString &password);

// Whether tblUtenti holds a row; a failure when the table cannot be read.
Result<bool> hasAnyUser(QSqlDatabase &db);

// Adds the first user, with all seven rights, in a transaction that finds the table empty;
// refused when the database already has users.
Status createFirstAdministrator(QSqlDatabase &db, const QString &userName, const QString &displayName,
                                const QString &password);

} // namespace brenzola::accounts
