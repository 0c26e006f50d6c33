/*
 * Reads numbers the many ways supplier files write them, and settles which mark is the decimal one
 * for a column. decimalSeparatorOf looks for the first value in a column that settles the mark,
 * and assumedDecimal gives one from the file's kind when none does. parseNumber then reads each
 * cell with that mark, or with a null mark to decide from the value alone.
 */
#include "supplier/NumberReading.h"

#include <algorithm>

namespace brenzola::supplier {

QChar assumedDecimal(const Table &table)
{
    // Any one of the three signs is enough, so a ";"-separated UTF-8 file still gets ",".
    if (table.isWorkbook() || table.separator == u';' || table.encoding == QLatin1String("Windows-1252"))
        return u',';
    return u'.';
}

std::optional<Money> parseNumber(const QString &text)
{
    return parseNumber(text, QChar());
}

namespace {

// The number's own text, sign and "€" taken off.
QString bareNumber(const QString &text)
{
    QString rest = text.trimmed();
    // The marks are taken off in this order, each at most once from each end, so "-€ 12,50" loses
    // the minus and then the "€" and leaves "12,50".
    for (const QChar mark : {QChar(u'-'), QChar(u'\u2212'), QChar(u'€')}) {
        if (rest.startsWith(mark))
            rest = rest.mid(1).trimmed();
        if (rest.endsWith(mark))
            rest = rest.chopped(1).trimmed();
    }
    return rest;
}

} // namespace

QChar decimalSeparatorOf(const QStringList &column)
{
    for (const QString &text : column) {
        const QString bare = bareNumber(text);
        const qsizetype dots = bare.count(u'.');
        const qsizetype commas = bare.count(u',');
        // The later mark is the decimal one: "1.234,56" gives ",".
        if (dots > 0 && commas > 0)
            return bare.lastIndexOf(u'.') > bare.lastIndexOf(u',') ? u'.' : u',';
        if (dots + commas > 1)
            return dots > 0 ? u',' : u'.';
        if (dots + commas == 1) {
            const QChar separator = dots ? u'.' : u',';
            // Three digits after a lone mark, as in "1.234", fit both grouping and decimals, so
            // that value is passed over and the next one asked; "12,5" leaves one digit and
            // settles ",".
            if (bare.size() - bare.indexOf(separator) - 1 != 3)
                return separator;
        }
    }
    // Values with no mark, and text that is no number, never settle it.
    return QChar();
}

std::optional<Money> parseNumber(const QString &text, QChar decimal)
{
    QString rest = text.trimmed();
    bool negative = false;
    const auto takeSign = [&] {
        if (rest.startsWith(u'-') || rest.startsWith(u'\u2212')) {
            negative = true;
            rest = rest.mid(1).trimmed();
        }
    };
    // "-€ 12,50", "€ -12,50" and "12,50 €" are all seen in the wild.
    takeSign();
    if (rest.startsWith(u'€'))
        rest = rest.mid(1).trimmed();
    else if (rest.endsWith(u'€'))
        rest = rest.chopped(1).trimmed();
    // A second try lets the minus stand after the "€", as in "€ -12,50"; a sign is taken only
    // once, so "--5" keeps a "-" and is refused below.
    if (!negative)
        takeSign();

    if (rest.isEmpty())
        return std::nullopt;
    for (const QChar c : rest) {
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u',')
            return std::nullopt;
    }

    const qsizetype lastDot = rest.lastIndexOf(u'.');
    const qsizetype lastComma = rest.lastIndexOf(u',');
    const qsizetype dots = rest.count(u'.');
    const qsizetype commas = rest.count(u',');

    QChar group;
    qsizetype decimalAt = -1;
    if (dots > 0 && commas > 0) {
        decimalAt = std::max(lastDot, lastComma);
        group = decimalAt == lastDot ? u',' : u'.';
        // The decimal mark must occur once: in "1.2,3.4" the last mark is a dot, but there are two
        // dots, so it is no number.
        if ((decimalAt == lastDot ? dots : commas) != 1)
            return std::nullopt;
        // "1,234.56" in a column of "12,50": the person importing must look at it.
        if (!decimal.isNull() && rest.at(decimalAt) != decimal)
            return std::nullopt;
    } else if (dots + commas == 1 && !decimal.isNull() && rest.at(std::max(lastDot, lastComma)) != decimal) {
        // The column's other numbers show this mark groups thousands: "1.250" beside "12,50".
        group = rest.at(std::max(lastDot, lastComma));
    } else if (dots + commas == 1) {
        decimalAt = std::max(lastDot, lastComma);
    } else if (dots + commas > 1) {
        group = dots > 0 ? u'.' : u',';
        if (group == decimal)
            return std::nullopt;
    }

    const QStringView whole = decimalAt < 0 ? QStringView(rest) : QStringView(rest).left(decimalAt);
    const QStringView fraction = decimalAt < 0 ? QStringView() : QStringView(rest).mid(decimalAt + 1);
    if (decimalAt >= 0 && fraction.isEmpty())
        return std::nullopt;
    if (decimalAt < 0 && whole.isEmpty())
        return std::nullopt;

    QString digits;
    if (!group.isNull()) {
        const QList<QStringView> groups = whole.split(group);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const qsizetype size = groups[i].size();
            // The first group takes one to three digits, and every later group exactly three, so
            // "12.34.567" fails at "34".
            if (i == 0 ? (size < 1 || size > 3) : size != 3)
                return std::nullopt;
            digits += groups[i];
        }
    } else {
        digits = whole.toString();
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0"); // ",5"
    // The number is rebuilt as bare digits with "," before the fraction, the form handed to
    // parseMoney: "1.234,56" becomes "1234,56".
    if (!fraction.isEmpty())
        digits += u',' + fraction.toString();

    const std::optional<Money> value = parseMoney(digits);
    if (!value)
        return std::nullopt;
    // The sign was taken off before reading, so it is put back on the parsed value.
    return negative ? -*value : *value;
}

} // namespace brenzola::supplier
