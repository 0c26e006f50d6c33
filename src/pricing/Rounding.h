#pragma once

#include "core/Money.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a shop wants its prices to end: on a step (the nearest multiple of 0,05, of 1 euro…)
// or with an ending (,99, 9,90…). A list or a level stores its rule as the text the user
// chose; the empty text is no rounding.
namespace brenzola {

class RoundingRule {
public:
    // No rounding.
    RoundingRule() = default;

    // The rule a stored text names; nothing for a text that names none (the empty text is
    // the rule of no rounding).
    static std::optional<RoundingRule> parse(const QString &text);
    // The rule of a stored text, a text naming none (written by a later program, or by hand)
    // counting as no rounding: a price is never made up from a rule that cannot be read.
    static RoundingRule stored(const QString &text);

    // Every rule a user may choose, as stored and shown, the empty one first.
    static QStringList choices();

    bool isNone() const { return m_kind == Kind::None; }
    // As stored: never a null text, which would be stored as NULL.
    QString text() const { return m_text.isNull() ? QStringLiteral("") : m_text; }

    // A step gives the nearest multiple of the step, a half going up; an ending gives the
    // smallest price that is not below the price given and ends so, so that rounding never
    // takes margin away. A price of nothing stays nothing.
    Money apply(Money price) const;

    bool operator==(const RoundingRule &other) const { return m_text == other.m_text; }

private:
    enum class Kind { None, Step, Ending };
    RoundingRule(Kind kind, qint64 units, qint64 period, const QString &text)
        : m_kind(kind), m_units(units), m_period(period), m_text(text)
    {
    }

    Kind m_kind = Kind::None;
    qint64 m_units = 0;    // the step, or the ending within its period
    qint64 m_period = 0;   // how often an ending comes round: 1 euro for ",99", 10 for "9,90"
    QString m_text;
};

} // namespace brenzola
