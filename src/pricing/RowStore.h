#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string_view>

namespace brenzola {
class Transaction;
}

namespace brenzola::rows {

// The property dialogs keep the row they edit in memory as a QSqlRecord and touch the
// database only when the user confirms the save: cancelling then needs no undoing, stored
// picture bytes included. A field is written when it was set here (its "generated" flag);
// a loaded field left alone keeps what the database holds.

// A new row of one of the schema's tables: 0 for amounts, identifiers and references, no for
// flags, nothing for texts, dates and pictures. Every field but a counter will be written.
QSqlRecord newRow(std::string_view table);

// The row whose identifier column holds id; nothing when there is none. No field is marked
// for writing.
Result<std::optional<QSqlRecord>> loadRow(QSqlDatabase db, std::string_view table, std::string_view idColumn,
                                          qint64 id);

// Setting a field marks it for writing. Amounts go in as counts of ten-thousandths, dates as
// dates (a null date clears the column), pictures as bytes.
void set(QSqlRecord &row, const QString &column, const QVariant &value);
void setMoney(QSqlRecord &row, const QString &column, Money value);
void setDate(QSqlRecord &row, const QString &column, const QDate &date);

// Reading a field the way both engines hand it back; a missing or null field reads as 0,
// no, an empty text or a null date.
Money money(const QSqlRecord &row, const QString &column);
bool flag(const QSqlRecord &row, const QString &column);
QString text(const QSqlRecord &row, const QString &column);
qint64 id(const QSqlRecord &row, const QString &column);
QDate date(const QSqlRecord &row, const QString &column);
QByteArray bytes(const QSqlRecord &row, const QString &column);
bool isNull(const QSqlRecord &row, const QString &column);

// Inserts the row under the smallest free identifier, taken in the same transaction. A level
// or an item whose list or level another user deleted meanwhile gets nothing
// (rowcheck::changedElsewhere()). For an item, `listId` is the list in which the window found
// its level: a level found in another list now (its identifier given to a new level since)
// gets nothing either, as the window's captions and rate were those of the other list.
// `whileHeld`, when given, runs once the place is held, before anything is written: a check
// that refuses the insert fails it whole.
Result<qint64> insertWithFreeId(QSqlDatabase db, std::string_view table, std::string_view idColumn, QSqlRecord row,
                                std::optional<qint64> listId = std::nullopt,
                                const std::function<Status(Transaction &transaction)> &whileHeld = {});

// Writes the fields of `row` set since loading into the row `asRead` names by its identifier,
// only while the table holds every field of `asRead` unchanged; a row another user changed
// or deleted meanwhile gets nothing (rowcheck::changedElsewhere()). A field left out of
// `asRead` may change under the dialog without stopping it.
Status update(QSqlDatabase db, std::string_view table, std::string_view idColumn, const QSqlRecord &asRead,
              const QSqlRecord &row);

// The list a level belongs to, and the level an item hangs from, when the row exists.
std::optional<qint64> listOfLevel(QSqlDatabase db, qint64 levelId);
std::optional<qint64> levelOfItem(QSqlDatabase db, qint64 itemId);

// strDenominazione of a currency, when there is one with that identifier.
std::optional<QString> currencyName(QSqlDatabase db, qint64 currencyId);

} // namespace brenzola::rows
