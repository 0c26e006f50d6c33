/*
 * Builds SQL fragments that let a row write find its row only while every column still holds the
 * value read. The choice depends on the driver: SQLite uses "IS" and rowid, any other driver uses
 * "IS NOT DISTINCT FROM" and ctid.
 */
#include "ui/RowCheck.h"

#include "core/LanguageStrings.h"

#include <QSqlField>
#include <QStringList>

namespace brenzola::rowcheck {

namespace {

bool isSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

} // namespace

QString unchanged(const QSqlDatabase &db, const QSqlRecord &asRead, QVariantList &values)
{
    // A plain "=" would never match a NULL, and a row with an empty date could not be saved.
    const QString same = isSqlite(db) ? QStringLiteral("\"%1\" IS ?") : QStringLiteral("\"%1\" IS NOT DISTINCT FROM ?");
    QStringList terms;
    // Placeholders and values are appended in the same field order, after any values the caller
    // already put in the list.
    for (int i = 0; i < asRead.count(); ++i) {
        terms.append(same.arg(asRead.fieldName(i)));
        values.append(asRead.value(i));
    }
    return terms.isEmpty() ? QStringLiteral("1 = 1") : terms.join(QStringLiteral(" AND "));
}

QString rowAddress(const QSqlDatabase &db)
{
    return isSqlite(db) ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

Status changedElsewhere()
{
    return Status::failure(uiText({"CONCORRENZA", "Record Modificato"}));
}

bool isChangedElsewhere(const Status &status)
{
    // Matching is by message text, so only a failure carrying exactly this language text is
    // recognised.
    return !status && status.error() == changedElsewhere().error();
}

} // namespace brenzola::rowcheck
