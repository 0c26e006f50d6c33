/*
 * Turns rows of the currency table into entries for the pickers. readCurrencies reads every row in
 * one forward pass and then sorts the entries by name, and each entry gives its key, rate and date
 * as text.
 */
#include "pricing/CurrencyList.h"
#include "core/Database.h"

#include "core/Schema.h"
#include "ui/ReadingOrder.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace brenzola {

QString CurrencyEntry::key() const
{
    // The identifier is padded with zeros to eight digits: 42 gives "VA00000042", and a longer
    // identifier keeps all its digits.
    return QStringLiteral("VA%1").arg(id, 8, 10, QLatin1Char('0'));
}

QString CurrencyEntry::rateText() const
{
    return plainMoneyText(rate);
}

QString CurrencyEntry::dateText() const
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

Result<QList<CurrencyEntry>> readCurrencies(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                            .arg(schema::quoted("IDValuta"), schema::quoted("strDenominazione"),
                                 schema::quoted("curCambio"), schema::quoted("datData"), schema::quoted("tblValute"));
    if (!query.exec(sql))
        return Result<QList<CurrencyEntry>>::failure(database::errorText(query));
    QList<CurrencyEntry> currencies;
    while (query.next()) {
        CurrencyEntry entry;
        entry.id = query.value(0).toLongLong();
        entry.name = query.value(1).toString();
        // curCambio is read as an integer count of Money's units.
        entry.rate = Money::fromUnits(query.value(2).toLongLong());
        // SQLite keeps the date as ISO text, PostgreSQL as a date: both read back as a QDate.
        entry.date = query.value(3).toDate();
        currencies.append(entry);
    }
    const ReadingOrder order;
    // The sort is stable, and ReadingOrder is given both names and identifiers to decide ties.
    std::stable_sort(currencies.begin(), currencies.end(), [&](const CurrencyEntry &a, const CurrencyEntry &b) {
        return order(a.name, a.id, b.name, b.id);
    });
    return currencies;
}

} // namespace brenzola
