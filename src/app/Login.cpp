/*
 * Signs in a user by reading every row of tblUtenti in IDUtente order and matching the name in
 * C++, ignoring letter case. The first row whose name matches decides the outcome. That row must
 * pass password verification and have a non-null display name. Its permission flags are then
 * copied into the outcome. A closed database or a failed query gives DatabaseError with the
 * reason.
 */
#include "app/Login.h"
#include "core/Database.h"

#include "core/Accounts.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace brenzola {

LoginOutcome checkLogin(QSqlDatabase db, const QString &typedUserName, const QString &typedPassword)
{
    LoginOutcome outcome;
    QSqlQuery query(db);
    // The users table is small, and comparing the names here rather than in SQL keeps the
    // case-blind match the same on both engines, accented letters included.
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9, %10 FROM %11 ORDER BY %12")
                            .arg(schema::quoted("strUsername"), schema::quoted("strPassword"),
                                 schema::quoted("strDenominazione"), schema::quoted("bolAccesso"),
                                 schema::quoted("bolLettura"), schema::quoted("bolScrittura"),
                                 schema::quoted("bolStampa"), schema::quoted("bolImpostazioni"),
                                 schema::quoted("bolRubrica"), schema::quoted("bolAdmin"))
                            .arg(schema::quoted("tblUtenti"), schema::quoted("IDUtente"));
    // Checks isOpen first so that a closed connection reports the language-file message rather
    // than the query's error text.
    if (!db.isOpen() || !query.exec(sql)) {
        outcome.kind = LoginOutcome::Kind::DatabaseError;
        outcome.databaseError =
            db.isOpen() ? database::errorText(query) : uiText({"AVVIO E UTENTI", "Database Non Aperto"});
        return outcome;
    }
    while (query.next()) {
        // For example, typing "ADMIN" matches a stored "admin"; rows with other names are skipped.
        if (query.value(0).toString().compare(typedUserName, Qt::CaseInsensitive) != 0)
            continue;
        // The first row of that name decides, as it always has.
        if (!accounts::verifyPassword(query.value(1).toString(), typedPassword))
            return outcome;
        // A row without a display name is refused even when the password matches.
        if (query.value(2).isNull())
            return outcome;
        outcome.kind = LoginOutcome::Kind::Accepted;
        outcome.user.displayName = query.value(2).toString();
        // Keeps the name as typed, which may differ in case from the stored one.
        outcome.user.userName = typedUserName;
        outcome.user.bolAccesso = query.value(3).toBool();
        outcome.user.bolLettura = query.value(4).toBool();
        outcome.user.bolScrittura = query.value(5).toBool();
        outcome.user.bolStampa = query.value(6).toBool();
        outcome.user.bolImpostazioni = query.value(7).toBool();
        outcome.user.bolRubrica = query.value(8).toBool();
        outcome.user.bolAdmin = query.value(9).toBool();
        return outcome;
    }
    // No row had the typed name, so the outcome stays Refused.
    return outcome;
}

} // namespace brenzola
