// Numbers as people type them into the fields (Money's parseMoney, the Italian locale's way)
// and as suppliers write them in their files (NumberReading), with and without a column's
// decimal mark. Whatever is read must read back the same from the text the program writes.
#include "FuzzCheck.h"

#include "core/Money.h"
#include "supplier/NumberReading.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace brenzola;

namespace {

// The largest amount Money holds, as a double, a little generously.
constexpr double largestAmount = 922337203685477.5807;

void checkField(const QString &text)
{
    const std::optional<Money> money = parseMoney(text);
    const std::optional<double> number = parseNumber(text);
    FUZZ_CHECK(readMoney(text) == money.value_or(Money()));
    if (money) {
        // Read from the digits, the amount is the double the locale reads, to the nearest
        // ten-thousandth.
        FUZZ_CHECK(number.has_value());
        const double difference = std::fabs(*number - money->toDouble());
        FUZZ_CHECK(difference <= 0.00005 + std::fabs(*number) * 1e-12);
        FUZZ_CHECK(parseMoney(plainMoneyText(*money)) == money);
        twoDecimalText(*money);
    } else if (number) {
        // The locale takes it, so only its size can keep it out of Money.
        FUZZ_CHECK(std::fabs(*number) >= largestAmount * (1 - 1e-12));
    }
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isPlainDecimal(QStringView text)
{
    if (text.startsWith(u'-'))
        text = text.mid(1);
    const qsizetype comma = text.indexOf(u',');
    const QStringView whole = comma < 0 ? text : text.left(comma);
    const QStringView fraction = comma < 0 ? QStringView(u"0") : text.mid(comma + 1);
    return !whole.isEmpty() && !fraction.isEmpty() && std::all_of(whole.begin(), whole.end(), isAsciiDigit)
           && std::all_of(fraction.begin(), fraction.end(), isAsciiDigit);
}

void checkSupplierNumber(const QString &text, QChar decimal)
{
    const std::optional<Money> value = supplier::parseNumber(text, decimal);
    if (!value)
        return;
    // The amount as an export writes it reads back with the comma, and with no mark at all.
    const QString written = plainMoneyText(*value);
    FUZZ_CHECK(supplier::parseNumber(written, u',') == value);
    FUZZ_CHECK(supplier::parseNumber(written) == value);
    // "-12,50": digits, perhaps a comma between digits and a minus in front, mean the same to
    // both readers.
    if (decimal != u'.' && isPlainDecimal(text))
        FUZZ_CHECK(parseMoney(text) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    checkField(text);
    for (const QChar decimal : {QChar(), QChar(u','), QChar(u'.')})
        checkSupplierNumber(text, decimal);

    // Each line one number of a column: the mark it tells is one of the two, or none.
    const QChar told = supplier::decimalSeparatorOf(text.split(u'\n'));
    FUZZ_CHECK(told.isNull() || told == u',' || told == u'.');
    return 0;
}
