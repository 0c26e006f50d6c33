#pragma once

#include "core/CurrentUser.h"

#include <QSqlDatabase>
#include <QString>

namespace brenzola {

struct LoginOutcome {
    enum class Kind {
        Accepted,       // the user is known and the password matches (bolAccesso may still be false)
        Refused,        // unknown user, wrong password, or a row that cannot sign in
        DatabaseError,  // the users could not be read: not the user's fault, said as such
    };
    Kind kind = Kind::Refused;
    CurrentUserRecord user;
    QString databaseError;
};

// Checks a typed user name and password against tblUtenti. User names match without regard
// to letter case; the password is checked against the stored Argon2id hash, so a row
// without a password never signs in.
LoginOutcome checkLogin(QSqlDatabase db, const QString &typedUserName, const QString &typedPassword);

} // namespace brenzola
