#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>

#include <optional>

namespace brenzola {

// The forms in which the property dialogs show a stored number when a row is loaded. From
// then on the texts are whatever the user or the price arithmetic writes.
enum class FieldFormat {
    Plain,               // "15,6": plainMoneyText
    OneDecimal,          // "#0.0": "33,3", "0,0"
    TwoDecimals,         // "0.00": "100,00"
    GroupedTwoDecimals,  // " #,##0.00": " 1.234,50" (the leading blank belongs to the form)
    GroupedWhole,        // " #,##0": " 1.235"
};

// Rounds half away from zero to the decimals the form shows.
QString formatLoaded(Money value, FieldFormat format);

// The discount of a list or a level is a percentage of the marked-up price: a text whose
// whole part (before the decimal comma) is 100 or more becomes "100"; anything else stays.
QString limitDiscountText(const QString &text);

// The date of a list as typed, "dd/MM/yyyy" (the calendar writes that form; single-digit day
// and month are taken too). An empty text is a list without a date (a null QDate); a text
// that is not a date on the calendar gives nothing.
std::optional<QDate> readListDate(const QString &text);
QString listDateText(const QDate &date);

} // namespace brenzola
