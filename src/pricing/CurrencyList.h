#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace brenzola {

// One row of tblValute as the pickers show it.
struct CurrencyEntry {
    qint64 id = 0;
    QString name;        // strDenominazione
    Money rate;          // curCambio
    QDate date;          // datData; null when the rate has no date

    QString key() const;        // "VA" and the identifier in at least eight digits
    QString rateText() const;   // "1936,27"
    QString dateText() const;   // "01/05/2001", empty without a date
};

// Every currency in the order a person reads the names (Italian, blind to case, ties by
// identifier), whichever engine holds them.
Result<QList<CurrencyEntry>> readCurrencies(QSqlDatabase db);

} // namespace brenzola
