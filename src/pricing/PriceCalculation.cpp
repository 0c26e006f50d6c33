#include "pricing/PriceCalculation.h"

#include <stdexcept>

namespace brenzola {

namespace {

// amount × percent / 100 in double precision, rounded to the ten-thousandth: the one way a
// percentage is ever applied, so that the dialog and the repricing give the same amounts for
// the same inputs. Throws std::overflow_error beyond the range of Money, as Money's own
// arithmetic does.
Money percentOf(Money amount, double percent)
{
    return round4(amount.toDouble() * percent / 100.0);
}

// The upper bound of a typed markup amount. A cost so large that ten times it leaves the
// range of Money puts no bound on what can be typed.
std::optional<Money> tenTimes(Money cost)
{
    qint64 units = 0;
    if (__builtin_mul_overflow(cost.units(), qint64(10), &units))
        return std::nullopt;
    return Money::fromUnits(units);
}

} // namespace

RecalculatedPrices RecalculatePrices(const ItemPriceTexts &texts, DrivingField driving, Money rate,
                                     const RoundingRule &rounding)
{
    RecalculatedPrices out;
    out.inputs = texts;

    // Whether the other member of each pair has been rewritten; an out-of-range step leaves
    // the results it could not reach empty, and the stale member is cleared with them.
    bool markupShown = false;
    bool discountShown = false;
    const bool markupByAmount = driving == DrivingField::RicaricoImporto;
    const bool discountByAmount = driving == DrivingField::ScontoImporto;

    try {
        const Money c = readMoney(texts.costo);

        double i = readNumber(texts.aliquotaIVA);
        if (i > 100.0) {
            i = 100.0;
            out.inputs.aliquotaIVA = QStringLiteral("100");
        }

        Money b;
        if (c.isZero())
            b = Money();
        else if (i == 0.0)
            b = c;
        else
            b = c + percentOf(c, i);
        out.prezzoConIVA = plainMoneyText(b);

        Money m;
        if (markupByAmount) {
            m = readMoney(texts.ricaricoImporto);
            if (const auto cap = tenTimes(c); cap && m > *cap) {
                m = *cap;
                out.inputs.ricaricoImporto = plainMoneyText(m);
            }
            const double r = m.isZero() ? 0.0 : m.toDouble() / b.toDouble() * 100.0;
            out.inputs.ricaricoPercentuale = plainNumberText(r);
        } else {
            double r = readNumber(texts.ricaricoPercentuale);
            if (r > 1000.0) {
                r = 1000.0;
                out.inputs.ricaricoPercentuale = QStringLiteral("1000");
            }
            m = r == 0.0 ? Money() : percentOf(b, r);
            out.inputs.ricaricoImporto = plainMoneyText(m);
        }
        markupShown = true;

        const Money h = b + m;
        out.prezzoConRicarico = plainMoneyText(h);

        Money d;
        if (discountByAmount) {
            d = readMoney(texts.scontoImporto);
            if (d > h) {
                d = h;
                out.inputs.scontoImporto = plainMoneyText(h);
            }
            const double s = d.isZero() ? 0.0 : d.toDouble() / h.toDouble() * 100.0;
            out.inputs.scontoPercentuale = plainNumberText(s);
        } else {
            double s = readNumber(texts.scontoPercentuale);
            if (s > 100.0) {
                s = 100.0;
                out.inputs.scontoPercentuale = QStringLiteral("100");
            }
            d = s == 0.0 ? Money() : percentOf(h, s);
            out.inputs.scontoImporto = plainMoneyText(d);
        }
        discountShown = true;

        const Money unrounded = h - d;
        const Money p = rounding.apply(unrounded);
        out.prezzoValutaBase = plainMoneyText(p);
        if (p != unrounded)
            out.prezzoNonArrotondato = plainMoneyText(unrounded);

        // A currency saved with rate 0 (or none at all) has no meaningful second price; 0 is
        // what the user can see at once is not a price, and nothing divides by zero.
        if (rate.isZero())
            out.prezzoValuta2 = twoDecimalText(Money());
        else
            out.prezzoValuta2 = twoDecimalText(round4(p.toDouble() / rate.toDouble()));
    } catch (const std::overflow_error &) {
        // Only amounts near the limit of Money get here. The driving field always keeps what
        // was typed.
        if (!markupShown) {
            if (markupByAmount)
                out.inputs.ricaricoPercentuale.clear();
            else
                out.inputs.ricaricoImporto.clear();
        }
        if (!discountShown) {
            if (discountByAmount)
                out.inputs.scontoPercentuale.clear();
            else
                out.inputs.scontoImporto.clear();
        }
    }
    return out;
}

std::optional<RepricedItem> repriceWithNumbers(std::optional<Money> cost, std::optional<Money> vat, double r, double s,
                                               Money rate, const RoundingRule &rounding)
{
    if (!cost || !vat)
        return std::nullopt;
    try {
        const Money c = *cost;
        const double i = vat->toDouble();
        const Money b = c + percentOf(c, i);
        const Money m = percentOf(b, r);
        const Money h = b + m;
        const Money d = percentOf(h, s);
        const Money p = rounding.apply(h - d);
        const Money p2 = rate.isZero() ? Money() : round4(p.toDouble() / rate.toDouble());

        RepricedItem item;
        item.curCosto = c;
        item.curAliquotaIVA = *vat;
        item.curRicaricoImporto = m;
        item.curRicaricoPercentuale = round4(r);
        item.curScontoImporto = d;
        item.curScontoPercentuale = round4(s);
        item.curPrezzoValutaBase = p;
        item.curPrezzoValuta2 = p2;
        return item;
    } catch (const std::overflow_error &) {
        return std::nullopt;
    }
}

std::optional<RepricedItem> RepriceItem(std::optional<Money> cost, std::optional<Money> vat,
                                        const QString &markupText, const QString &discountText, Money rate,
                                        const RoundingRule &rounding)
{
    return repriceWithNumbers(cost, vat, readNumber(markupText), readNumber(discountText), rate, rounding);
}

std::optional<RepricedItem> RepriceItem(std::optional<Money> cost, std::optional<Money> vat, Money markupPercent,
                                        Money discountPercent, Money rate, const RoundingRule &rounding)
{
    return repriceWithNumbers(cost, vat, markupPercent.toDouble(), discountPercent.toDouble(), rate, rounding);
}

} // namespace brenzola
