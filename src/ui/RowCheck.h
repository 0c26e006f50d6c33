#pragma once

#include "core/Result.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

// Several people work on one database, so a window's copy of a row may be older than the
// table. A write of one row names the row as the window read it, column by column: when no
// row holds those values any more (another user changed or deleted it), nothing is written
// and the window says so, instead of overwriting the other user's work.
namespace brenzola::rowcheck {

// "col1 IS ? AND col2 IS ? …" for every field of `asRead`, NULLs included (PostgreSQL:
// IS NOT DISTINCT FROM); the values go to the end of `values`. An empty record gives "1 = 1".
QString unchanged(const QSqlDatabase &db, const QSqlRecord &asRead, QVariantList &values);

// The engine's own address of a physical row, for a table without identifier.
QString rowAddress(const QSqlDatabase &db);

// The failure of a write that did not find its row as read.
Status changedElsewhere();
bool isChangedElsewhere(const Status &status);

} // namespace brenzola::rowcheck
