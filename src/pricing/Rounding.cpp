#include "pricing/Rounding.h"

#include <array>
#include <limits>

namespace brenzola {

namespace {

constexpr qint64 euro = Money::unitsPerWhole;

struct Known {
    const char16_t *text;
    bool ending;
    qint64 units;
    qint64 period;
};

constexpr std::array<Known, 12> known{{
    {u"0,01", false, euro / 100, 0},
    {u"0,05", false, euro / 20, 0},
    {u"0,10", false, euro / 10, 0},
    {u"0,50", false, euro / 2, 0},
    {u"1", false, euro, 0},
    {u"5", false, 5 * euro, 0},
    {u"10", false, 10 * euro, 0},
    {u",90", true, euro * 90 / 100, euro},
    {u",95", true, euro * 95 / 100, euro},
    {u",99", true, euro * 99 / 100, euro},
    {u"9,90", true, euro * 990 / 100, 10 * euro},
    {u"9,99", true, euro * 999 / 100, 10 * euro},
}};

// Division that rounds towards minus infinity, for prices on either side of zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return -floorDiv(-a, b);
}

} // namespace

std::optional<RoundingRule> RoundingRule::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return RoundingRule();
    for (const Known &rule : known) {
        if (!rule.text || trimmed != QStringView(rule.text))
            continue;
        return RoundingRule(rule.ending ? Kind::Ending : Kind::Step, rule.units, rule.period, trimmed);
    }
    return std::nullopt;
}

RoundingRule RoundingRule::stored(const QString &text)
{
    return parse(text).value_or(RoundingRule());
}

QStringList RoundingRule::choices()
{
    QStringList all{QString()};
    for (const Known &rule : known) {
        if (rule.text)
            all.append(QString::fromUtf16(rule.text));
    }
    return all;
}

Money RoundingRule::apply(Money price) const
{
    const qint64 p = price.units();
    // Far beyond any price, where a step up could leave the range of Money, the price stays
    // as it is rather than wrap round.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 2;
    if (p > limit || p < -limit)
        return price;
    switch (m_kind) {
    case Kind::None:
        return price;
    case Kind::Step:
        // The nearest multiple, a half going up: floor((p + step / 2) / step) × step.
        return Money::fromUnits(floorDiv(p + m_units / 2, m_units) * m_units);
    case Kind::Ending:
        // A price of nothing is an item not priced yet, or given away: 0,99 would be a
        // price nobody set.
        if (p == 0)
            return price;
        // The smallest k × period + ending that is not below the price.
        return Money::fromUnits(ceilDiv(p - m_units, m_period) * m_period + m_units);
    }
    return price;
}

} // namespace brenzola
