/*
 * Reads the internet agenda's entries from the database and gives each one a picker key. idOfKey
 * turns such a key back into the identifier. sites selects every row of tblAgendaInternet and
 * sorts the rows with ReadingOrder on the title, with the ids passed beside the titles.
 */
#include "web/AgendaSites.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "ui/ReadingOrder.h"

#include <QSqlQuery>

#include <algorithm>

namespace brenzola::agenda {

QString Site::key() const
{
    // Pads to eight digits: id 12 gives "HT00000012"; an id of more than eight digits is written
    // in full, not cut.
    return QStringLiteral("HT%1").arg(id, 8, 10, QLatin1Char('0'));
}

Result<QList<Site>> sites(QSqlDatabase db)
{
    auto found = sql::query(db, QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                                    .arg(schema::quoted("IDAgendaInternet"), schema::quoted("strTitolo"),
                                         schema::quoted("strCategoria"), schema::quoted("strSitoWeb"),
                                         schema::quoted("tblAgendaInternet")));
    // A failing query returns its status and no list.
    if (!found)
        return found.status();
    QList<Site> all;
    QSqlQuery &rows = found.value();
    while (rows.next())
        all.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(), rows.value(3).toString()});
    const ReadingOrder order;
    std::sort(all.begin(), all.end(), [&order](const Site &a, const Site &b) { return order(a.title, a.id, b.title, b.id); });
    return all;
}

std::optional<qint64> idOfKey(const QString &key)
{
    if (!key.startsWith(QLatin1String("HT")))
        return std::nullopt;
    bool ok = false;
    // Everything after "HT" is parsed, so "HT12" and "HT00000012" both give 12, while "HT" alone
    // or "HTx" fails the parse and gives nothing.
    const qint64 id = key.mid(2).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace brenzola::agenda
