#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace brenzola::explorer {

// One row of the explorer: a level or an item, with its own markup and discount.
struct Row {
    QString key;    // "LV…" or "EL…"
    QString text;
    bool level = false;
    Money markup;
    Money discount;

    friend bool operator==(const Row &, const Row &) = default;
};

// What the explorer shows for a key: a list's top levels; a level's sub-levels, then its
// items; each group as a person reads the names, ties by identifier. Nothing for any other key.
Result<QList<Row>> rows(QSqlDatabase db, const QString &key);

} // namespace brenzola::explorer
