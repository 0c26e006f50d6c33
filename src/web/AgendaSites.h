#pragma once

#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace brenzola::agenda {

struct Site {
    qint64 id = 0;
    QString title;
    QString category;
    QString address;

    // "HT" and the identifier in eight digits.
    QString key() const;
};

// Every entry of the internet agenda, by title as a person reads it, whatever letter the
// agenda window shows.
Result<QList<Site>> sites(QSqlDatabase db);

// The identifier in a picker key ("HT00000012" → 12), or nothing for another key.
std::optional<qint64> idOfKey(const QString &key);

} // namespace brenzola::agenda
