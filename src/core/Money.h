#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>
#include <stdexcept>

class QDebug;

namespace brenzola {

// Every amount, price and exchange rate of the program: a signed count of ten-thousandths in
// 64 bits (about ±922 337 203 685 477,5807). Sums, differences and integer multiples are
// exact; anything that would leave the range throws std::overflow_error instead of wrapping,
// so a repricing can catch it and leave the item as it was.
class Money {
public:
    static constexpr qint64 unitsPerWhole = 10000;

    constexpr Money() noexcept = default;

    static constexpr Money fromUnits(qint64 units) noexcept
    {
        Money m;
        m.m_units = units;
        return m;
    }

    static constexpr Money fromInteger(qint64 whole)
    {
        Money m;
        if (__builtin_mul_overflow(whole, unitsPerWhole, &m.m_units))
            throw std::overflow_error("Money: amount out of range");
        return m;
    }

    constexpr qint64 units() const noexcept { return m_units; }
    constexpr bool isZero() const noexcept { return m_units == 0; }
    constexpr bool isNegative() const noexcept { return m_units < 0; }

    // The nearest double; exact for every amount below 2^53 ten-thousandths.
    double toDouble() const noexcept { return double(m_units) / double(unitsPerWhole); }

    friend constexpr bool operator==(Money, Money) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Money, Money) noexcept = default;

    friend constexpr Money operator+(Money a, Money b)
    {
        Money r;
        if (__builtin_add_overflow(a.m_units, b.m_units, &r.m_units))
            throw std::overflow_error("Money: sum out of range");
        return r;
    }

    friend constexpr Money operator-(Money a, Money b)
    {
        Money r;
        if (__builtin_sub_overflow(a.m_units, b.m_units, &r.m_units))
            throw std::overflow_error("Money: difference out of range");
        return r;
    }

    constexpr Money operator-() const { return Money() - *this; }

    friend constexpr Money operator*(Money a, qint64 factor)
    {
        Money r;
        if (__builtin_mul_overflow(a.m_units, factor, &r.m_units))
            throw std::overflow_error("Money: product out of range");
        return r;
    }

    friend constexpr Money operator*(qint64 factor, Money a) { return a * factor; }

    constexpr Money &operator+=(Money other) { return *this = *this + other; }
    constexpr Money &operator-=(Money other) { return *this = *this - other; }
    constexpr Money &operator*=(qint64 factor) { return *this = *this * factor; }

private:
    qint64 m_units = 0;
};

// The nearest ten-thousandth of a double, a tie going to the even last digit. NaN, an
// infinity or a value outside the range of Money throws std::overflow_error.
Money round4(double value);
std::optional<Money> tryRound4(double value);

// To the nearest cent, a half cent away from zero (1,045 → 1,05; -1,045 → -1,05): how new
// costs are stored, as a supplier invoices them.
constexpr Money roundToCent(Money value)
{
    constexpr qint64 cent = Money::unitsPerWhole / 100;
    const qint64 units = value.units();
    const qint64 rest = units % cent;
    const qint64 down = units - rest;
    if (rest >= cent / 2)
        return Money::fromUnits(down + cent);
    if (rest <= -cent / 2)
        return Money::fromUnits(down - cent);
    return Money::fromUnits(down);
}

// The locale every number of the interface is read and written in, whatever the machine's
// own locale is: decimal comma, "." for thousands.
QLocale italianLocale();

// Reading a field. Empty text, text the Italian locale does not read as a number (and, for
// money, a number outside the range of Money) count as 0. Money is taken from the digits
// themselves, never through a double; digits past the fourth decimal round half to even.
Money readMoney(const QString &text);
double readNumber(const QString &text);
// The same readings, but telling "unreadable" apart from a real 0.
std::optional<Money> parseMoney(const QString &text);

// A stored amount as the database holds it, in ten-thousandths; nothing for NULL.
inline std::optional<Money> storedMoney(const std::optional<qint64> &units)
{
    return units ? std::optional<Money>(Money::fromUnits(*units)) : std::nullopt;
}
std::optional<double> parseNumber(const QString &text);

// "120", "15,6", "0,0725": decimal comma, no grouping, no trailing zeros.
QString plainMoneyText(Money value);
// Up to 15 significant digits in the same form as plainMoneyText, never with an exponent
// (100/3 → "33,3333333333333"). NaN and infinities give an empty text.
QString plainNumberText(double value);
// Two decimals, a leading zero, "." grouping and a leading minus: 1234.5 → "1.234,50".
QString twoDecimalText(Money value);
// Goes through round4 first, so it throws std::overflow_error where round4 does.
QString twoDecimalText(double value);

QDebug operator<<(QDebug debug, Money value);

} // namespace brenzola

Q_DECLARE_TYPEINFO(brenzola::Money, Q_PRIMITIVE_TYPE);
