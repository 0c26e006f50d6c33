#include "core/Money.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brenzola {

namespace {

constexpr quint64 unitsPerWhole = quint64(Money::unitsPerWhole);
// |INT64_MIN|: the largest magnitude a negative amount may have; a positive one stops one below.
constexpr quint64 negativeLimit = quint64(std::numeric_limits<qint64>::max()) + 1;

quint64 magnitude(qint64 units)
{
    return units < 0 ? 0 - quint64(units) : quint64(units);
}

std::optional<Money> fromMagnitude(quint64 mag, bool negative)
{
    if (mag > (negative ? negativeLimit : negativeLimit - 1))
        return std::nullopt;
    return Money::fromUnits(negative ? qint64(0 - mag) : qint64(mag));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype firstNonZero(QStringView digits)
{
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (digits[i] != QLatin1Char('0'))
            return i;
    }
    return -1;
}

// Appends decimal digits to an unsigned accumulator; false once it no longer fits.
bool appendDigits(quint64 &acc, QStringView digits)
{
    for (const QChar c : digits) {
        if (__builtin_mul_overflow(acc, quint64(10), &acc)
            || __builtin_add_overflow(acc, quint64(c.unicode() - u'0'), &acc))
            return false;
    }
    return true;
}

// The exact value of a text the Italian locale has already accepted as a finite number:
// sign, digits with "." groups and at most one ",", and perhaps an exponent. Going through a
// double instead would turn "0,1" into 0,1000000000000000055… and, past 2^53 units, lose digits.
std::optional<Money> exactMoney(QStringView text)
{
    const QChar decimal = italianLocale().decimalPoint().at(0);
    const QChar group = italianLocale().groupSeparator().at(0);

    qsizetype pos = 0;
    const qsizetype size = text.size();
    bool negative = false;
    if (pos < size && !isAsciiDigit(text[pos]) && text[pos] != decimal && text[pos] != group) {
        // The locale takes more than one minus sign ("-", "−"); the only plus it takes is "+".
        negative = text[pos] != QLatin1Char('+');
        ++pos;
    }

    QString digits;
    qsizetype fractionDigits = 0;
    bool inFraction = false;
    for (; pos < size; ++pos) {
        const QChar c = text[pos];
        if (isAsciiDigit(c)) {
            digits.append(c);
            if (inFraction)
                ++fractionDigits;
        } else if (c == decimal && !inFraction) {
            inFraction = true;
        } else if (c == group && !inFraction) {
            continue;
        } else if (c == QLatin1Char('e') || c == QLatin1Char('E')) {
            break;
        } else {
            return std::nullopt;
        }
    }

    qint64 exponent = 0;
    if (pos < size) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && !isAsciiDigit(text[pos])) {
            negativeExponent = text[pos] != QLatin1Char('+');
            ++pos;
        }
        if (pos == size)
            return std::nullopt;
        for (; pos < size; ++pos) {
            if (!isAsciiDigit(text[pos]))
                return std::nullopt;
            // Anything this far out is 0 or out of range either way; stop counting.
            exponent = std::min<qint64>(exponent * 10 + (text[pos].unicode() - u'0'), 100000);
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    const qsizetype firstSignificant = firstNonZero(digits);
    if (firstSignificant < 0)
        return Money();
    const QStringView significant = QStringView(digits).mid(firstSignificant);

    // Where the units digit of the result falls among the significant digits.
    const qint64 shift = 4 + exponent - fractionDigits;
    quint64 mag = 0;
    if (shift >= 0) {
        if (shift > 19 || !appendDigits(mag, significant))
            return std::nullopt;
        for (qint64 i = 0; i < shift; ++i) {
            if (__builtin_mul_overflow(mag, quint64(10), &mag))
                return std::nullopt;
        }
        return fromMagnitude(mag, negative);
    }

    const qint64 kept = qint64(significant.size()) + shift;
    if (kept < 0)
        return Money(); // the first dropped digit is one of the implicit zeros in front
    if (!appendDigits(mag, significant.left(kept)))
        return std::nullopt;
    const QChar first = significant[kept];
    const QStringView rest = significant.mid(kept + 1);
    const bool restIsZero = firstNonZero(rest) < 0;
    const bool roundUp = first > QLatin1Char('5')
        || (first == QLatin1Char('5') && (!restIsZero || (mag % 2) == 1));
    if (roundUp && __builtin_add_overflow(mag, quint64(1), &mag))
        return std::nullopt;
    return fromMagnitude(mag, negative);
}

QString decimalSeparator()
{
    return italianLocale().decimalPoint();
}

} // namespace

std::optional<Money> tryRound4(double value)
{
    const double scaled = value * double(Money::unitsPerWhole);
    if (!std::isfinite(scaled))
        return std::nullopt;

    // Rounding the magnitude keeps the rule symmetric, and a - floor(a) is exact for a ≥ 0,
    // so a tie is seen as a tie.
    const double a = std::fabs(scaled);
    double whole = std::floor(a);
    const double fraction = a - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;

    constexpr double limit = 9223372036854775808.0; // 2^63
    const bool negative = scaled < 0;
    if (whole > limit || (!negative && whole == limit))
        return std::nullopt;
    const quint64 mag = whole == limit ? negativeLimit : quint64(whole);
    return fromMagnitude(mag, negative);
}

Money round4(double value)
{
    if (const auto money = tryRound4(value))
        return *money;
    throw std::overflow_error("round4: value is not a finite amount within the range of Money");
}

QLocale italianLocale()
{
    static const QLocale locale(QLocale::Italian, QLocale::Italy);
    return locale;
}

std::optional<Money> parseMoney(const QString &text)
{
    // The locale decides what counts as a number (where "." may group, which signs and
    // exponents it takes); the digits are then read exactly.
    bool ok = false;
    const double checked = italianLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(checked))
        return std::nullopt;
    return exactMoney(QStringView(text).trimmed());
}

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double value = italianLocale().toDouble(text, &ok);
    // The locale reads "inf" and "nan"; no field means those.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Money readMoney(const QString &text)
{
    return parseMoney(text).value_or(Money());
}

double readNumber(const QString &text)
{
    return parseNumber(text).value_or(0.0);
}

QString plainMoneyText(Money value)
{
    const quint64 mag = magnitude(value.units());
    QString text = value.isNegative() ? QStringLiteral("-") : QString();
    text += QString::number(mag / unitsPerWhole);
    if (const quint64 fraction = mag % unitsPerWhole) {
        QString decimals = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += decimalSeparator() + decimals;
    }
    return text;
}

QString plainNumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0

    // The shortest correctly rounded 15 digits come from the scientific form; it is then laid
    // out without the exponent, so that a tiny percentage never reads as "1E-10".
    const QString scientific = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e).remove(QLatin1Char('.'));
    const int exponent = QStringView(scientific).mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    const qsizetype wholeDigits = exponent + 1;
    QString text = value < 0 ? QStringLiteral("-") : QString();
    if (wholeDigits <= 0)
        text += QStringLiteral("0") + decimalSeparator() + QString(-wholeDigits, QLatin1Char('0')) + digits;
    else if (wholeDigits >= digits.size())
        text += digits + QString(wholeDigits - digits.size(), QLatin1Char('0'));
    else
        text += digits.left(wholeDigits) + decimalSeparator() + digits.mid(wholeDigits);
    return text;
}

QString twoDecimalText(Money value)
{
    // Half away from zero on the exact four-decimal amount: 0,0050 → 0,01 and -0,0050 → -0,01.
    // The value is usually a quotient, so true ties are rare; this is what a person rounding
    // by hand would do.
    const quint64 mag = magnitude(value.units());
    const quint64 cents = mag / 100 + (mag % 100 >= 50 ? 1 : 0);

    QString whole = QString::number(cents / 100);
    const QString group = italianLocale().groupSeparator();
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, group);

    // An amount that rounds to nothing is written 0,00, not -0,00.
    QString text = value.isNegative() && cents != 0 ? QStringLiteral("-") : QString();
    text += whole + decimalSeparator() + QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
    return text;
}

QString twoDecimalText(double value)
{
    return twoDecimalText(round4(value));
}

QDebug operator<<(QDebug debug, Money value)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Money(" << plainMoneyText(value) << ')';
    return debug;
}

} // namespace brenzola
