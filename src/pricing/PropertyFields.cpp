/*
 * Turns stored amounts into the texts the property dialogs show when a row is loaded, caps
 * discount texts at 100, and reads and writes list dates. Rounding works on the amount's integer
 * units with its sign taken apart, so negative amounts round away from zero just as positive ones
 * do.
 */
#include "pricing/PropertyFields.h"

#include <QStringList>

namespace brenzola {

namespace {

constexpr qint64 powerOfTen(int exponent)
{
    qint64 result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

QString grouped(const QString &digits)
{
    QString text;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A dot goes before each digit that has a multiple of three digits left: "1234" gives
        // "1.234".
        if (i > 0 && (n - i) % 3 == 0)
            text += u'.';
        text += digits[i];
    }
    return text;
}

// Works on the exact count of ten-thousandths, so that 0,05 shown with one decimal is 0,1 and
// never 0,0 through a binary fraction just below the half.
QString fixedText(Money value, int decimals, bool grouping)
{
    // Two decimals: step 100, so 12345 units become (12345 + 50) / 100 = 123, shown as "1,23".
    const qint64 step = powerOfTen(4 - decimals);
    // Negated in unsigned arithmetic, so even the most negative amount has a magnitude without
    // overflow.
    const quint64 magnitude = value.isNegative() ? quint64(0) - quint64(value.units()) : quint64(value.units());
    const quint64 rounded = (magnitude + quint64(step) / 2) / quint64(step);
    const quint64 scale = quint64(powerOfTen(decimals));
    const QString whole = QString::number(rounded / scale);
    // No sign when the amount rounds to zero, so a tiny negative amount shows as "0,00".
    QString text = value.isNegative() && rounded != 0 ? QStringLiteral("-") : QString();
    text += grouping ? grouped(whole) : whole;
    if (decimals > 0)
        text += u',' + QString::number(rounded % scale).rightJustified(decimals, u'0');
    return text;
}

} // namespace

QString formatLoaded(Money value, FieldFormat format)
{
    switch (format) {
    case FieldFormat::Plain:
        return plainMoneyText(value);
    case FieldFormat::OneDecimal:
        return fixedText(value, 1, false);
    case FieldFormat::TwoDecimals:
        return fixedText(value, 2, false);
    case FieldFormat::GroupedTwoDecimals:
        return u' ' + fixedText(value, 2, true);
    case FieldFormat::GroupedWhole:
        return u' ' + fixedText(value, 0, true);
    }
    Q_UNREACHABLE();
}

QString limitDiscountText(const QString &text)
{
    // Only the part before the first comma counts; a sign, blank or other letter there leaves the
    // text as it is.
    const QString whole = text.section(u',', 0, 0).trimmed();
    if (whole.isEmpty())
        return text;
    for (const QChar c : whole) {
        if (!c.isDigit())
            return text;
    }
    // Counted by digits, so that a long run of nines cannot overflow on its way to "100".
    qsizetype first = 0;
    // The last digit is always kept, so "000" becomes "0" and still counts as a number.
    while (first < whole.size() - 1 && whole[first] == u'0')
        ++first;
    const QStringView significant = QStringView(whole).mid(first);
    if (significant.size() > 3 || significant.toInt() >= 100)
        return QStringLiteral("100");
    return text;
}

std::optional<QDate> readListDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    for (const QString &form : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")}) {
        const QDate date = QDate::fromString(trimmed, form);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

QString listDateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace brenzola
