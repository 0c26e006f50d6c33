/*
 * Tests the price arithmetic shared by the item dialog, the repricing of stored items and the
 * rounding rules. recalculation feeds six typed texts, the field being edited and a rate to
 * RecalculatePrices, and compares every text the dialog would show. repricing feeds stored cost
 * and VAT plus the markup and discount texts to RepriceItem, and compares the eight stored
 * columns, or expects no item when a value is missing or overflows. The other tests check that
 * both paths give the same amounts, and that a RoundingRule applies to the base price after the
 * discount.
 */
#include "pricing/PriceCalculation.h"

#include <QTest>

using namespace brenzola;

// Lets DrivingField be a QTest data column; without it addColumn<DrivingField> does not compile.
Q_DECLARE_METATYPE(brenzola::DrivingField)

namespace {

// The rate for cases that are not about the second price. It makes the second price a small
// two-decimal figure: 140,4 / 1936,27 shows as 0,07.
const QString itemDialogRate = QStringLiteral("1936,27");

// What the item dialog shows after one recalculation, in field order.
QStringList shown(const RecalculatedPrices &r)
{
    // The order matches the expected lists in recalculation_data. The six inputs come back as the
    // dialog rewrites them, then price with VAT, price with markup, base price and second price.
    return {r.inputs.costo,           r.inputs.aliquotaIVA,   r.inputs.ricaricoPercentuale, r.inputs.ricaricoImporto,
            r.inputs.scontoPercentuale, r.inputs.scontoImporto, r.prezzoConIVA,              r.prezzoConRicarico,
            r.prezzoValutaBase,       r.prezzoValuta2};
}

// Gives the RepricedItem columns as plain texts, in the order repricing_data expects: cost, VAT,
// markup amount, markup %, discount amount, discount %, base price, second price. This differs
// from the dialog order, where each percentage comes before its amount.
QStringList stored(const RepricedItem &item)
{
    return {plainMoneyText(item.curCosto),           plainMoneyText(item.curAliquotaIVA),
            plainMoneyText(item.curRicaricoImporto), plainMoneyText(item.curRicaricoPercentuale),
            plainMoneyText(item.curScontoImporto),   plainMoneyText(item.curScontoPercentuale),
            plainMoneyText(item.curPrezzoValutaBase), plainMoneyText(item.curPrezzoValuta2)};
}

} // namespace

class TestPriceCalculation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns of the typed fields: cost, VAT, markup %, markup amount, discount %, discount
    // amount; then the driving field and the rate; then everything the dialog shows:
    // the six fields again, price with VAT, price with markup, base price, second price.
    void recalculation_data()
    {
        // Each row holds six typed texts, not six separate columns, so one list also carries empty
        // fields ("" where nothing was typed).
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<DrivingField>("driving");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QStringList>("expected");
        using D = DrivingField;

        // The worked examples of the price arithmetic.
        QTest::newRow("cost 100, VAT 20, 30 %, 10 %")
            << QStringList{"100", "20", "30", "", "10", ""} << D::Costo << itemDialogRate
            << QStringList{"100", "20", "30", "36", "10", "15,6", "120", "156", "140,4", "0,07"};
        // 10000 × 1,2 = 12000; 25 % of it is 3000, giving 15000; 5 % of that is 750, giving 14250;
        // 14250 / 1936,27 is about 7,359, shown as 7,36.
        QTest::newRow("cost 10000, VAT 20, 25 %, 5 %")
            << QStringList{"10000", "20", "25", "", "5", ""} << D::Costo << itemDialogRate
            << QStringList{"10000", "20", "25", "3000", "5", "750", "12000", "15000", "14250", "7,36"};
        // 14814,804 × 0,333 = 4933,329732, kept as 4933,3297. Then 19748,1337 × 0,075 =
        // 1481,1100…, shown as 1481,11. Each product is rounded to four decimals before it is used
        // in the next step.
        QTest::newRow("cost 12345,67, VAT 20, 33,3 %, 7,5 %: round4 on each product")
            << QStringList{"12345,67", "20", "33,3", "", "7,5", ""} << D::Costo << itemDialogRate
            << QStringList{"12345,67", "20", "33,3", "4933,3297", "7,5", "1481,11", "14814,804", "19748,1337",
                           "18267,0237", "9,43"};
        // When the markup amount drives, the percentage is worked back from it: 60 / 120 = 50 %.
        // The discount is then 10 % of 180 = 18, leaving 162.
        QTest::newRow("markup amount 60 typed")
            << QStringList{"100", "20", "", "60", "10", ""} << D::RicaricoImporto << itemDialogRate
            << QStringList{"100", "20", "50", "60", "10", "18", "120", "180", "162", "0,08"};
        // With VAT 0 the price with VAT is 5, so 80 is cut to 50 and the percentage becomes 1000.
        // The empty discount gives an amount of 0, and 55 / 1936,27 shows as 0,03.
        QTest::newRow("markup amount 80 on cost 5 capped to ten times the cost")
            << QStringList{"5", "0", "", "80", "", ""} << D::RicaricoImporto << itemDialogRate
            << QStringList{"5", "0", "1000", "50", "", "0", "5", "55", "55", "0,03"};
        // 50 / 156 × 100 = 32,0512820512821. The derived percentage keeps its full digits instead
        // of four decimals.
        QTest::newRow("discount amount 50 typed: percentage in full precision")
            << QStringList{"100", "20", "30", "", "", "50"} << D::ScontoImporto << itemDialogRate
            << QStringList{"100", "20", "30", "36", "32,0512820512821", "50", "120", "156", "106", "0,05"};
        // A discount amount larger than the marked-up price 156 is cut to 156, so the percentage
        // becomes 100 and the base price 0.
        QTest::newRow("discount amount 200 capped to the marked-up price")
            << QStringList{"100", "20", "30", "", "", "200"} << D::ScontoImporto << itemDialogRate
            << QStringList{"100", "20", "30", "36", "100", "156", "120", "156", "0", "0,00"};

        // Edges.
        QTest::newRow("zero cost")
            << QStringList{"0", "20", "30", "", "10", ""} << D::Costo << itemDialogRate
            << QStringList{"0", "20", "30", "0", "10", "0", "0", "0", "0", "0,00"};
        // The cap is ten times a price of 0, so a typed amount of 80 becomes 0 and so does its
        // percentage.
        QTest::newRow("zero cost caps a typed markup amount to 0")
            << QStringList{"0", "20", "", "80", "10", ""} << D::RicaricoImporto << itemDialogRate
            << QStringList{"0", "20", "0", "0", "10", "0", "0", "0", "0", "0,00"};
        QTest::newRow("VAT 0: the price with VAT is the cost")
            << QStringList{"100", "0", "10", "", "0", ""} << D::AliquotaIVA << QStringLiteral("1")
            << QStringList{"100", "0", "10", "10", "0", "0", "100", "110", "110", "110,00"};
        // VAT is clamped to 100 %, so 100 becomes 200 and the typed 150 is rewritten as 100.
        QTest::newRow("VAT 150 becomes 100")
            << QStringList{"100", "150", "0", "", "0", ""} << D::AliquotaIVA << QStringLiteral("1")
            << QStringList{"100", "100", "0", "0", "0", "0", "200", "200", "200", "200,00"};
        // Markup is clamped to 1000 %, so 1200 is ten times 120. The second price shows a
        // thousands separator (1.320,00), unlike the plain texts.
        QTest::newRow("markup 1500 % becomes 1000, the amount ten times the price with VAT")
            << QStringList{"100", "20", "1500", "", "0", ""} << D::RicaricoPercentuale << QStringLiteral("1")
            << QStringList{"100", "20", "1000", "1200", "0", "0", "120", "1320", "1320", "1.320,00"};
        QTest::newRow("discount 100 %: both prices 0")
            << QStringList{"100", "20", "30", "", "100", ""} << D::ScontoPercentuale << itemDialogRate
            << QStringList{"100", "20", "30", "36", "100", "156", "120", "156", "0", "0,00"};
        // The discount percentage is clamped to 100, like the VAT, so the result matches the row
        // above.
        QTest::newRow("discount 250 % becomes 100")
            << QStringList{"100", "20", "30", "", "250", ""} << D::ScontoPercentuale << itemDialogRate
            << QStringList{"100", "20", "30", "36", "100", "156", "120", "156", "0", "0,00"};
        // A rate of 0 does not fail: the second price is shown as 0,00 and the other results are
        // unchanged.
        QTest::newRow("rate 0: the second price is 0,00")
            << QStringList{"100", "20", "30", "", "10", ""} << D::Costo << QStringLiteral("0")
            << QStringList{"100", "20", "30", "36", "10", "15,6", "120", "156", "140,4", "0,00"};
        // Empty inputs stay empty. The derived amounts and all results show 0, except the second
        // price, which shows 0,00.
        QTest::newRow("every field empty counts as 0")
            << QStringList{"", "", "", "", "", ""} << D::Costo << itemDialogRate
            << QStringList{"", "", "", "0", "", "0", "0", "0", "0", "0,00"};
        // Unreadable texts are left as typed but count as 0. With no VAT and no markup every price
        // is the cost, 100.
        QTest::newRow("unreadable texts count as 0")
            << QStringList{"100", "venti", "abc", "", "1,2,3", ""} << D::Costo << QStringLiteral("1")
            << QStringList{"100", "venti", "abc", "0", "1,2,3", "0", "100", "100", "100", "100,00"};
        // The amounts typed as 999 are recomputed from the percentages, but the driving text
        // "30,0" is not rewritten to "30".
        QTest::newRow("the driving percentage keeps what was typed")
            << QStringList{"100", "20", "30,0", "999", "10", "999"} << D::RicaricoPercentuale << QStringLiteral("1")
            << QStringList{"100", "20", "30,0", "36", "10", "15,6", "120", "156", "140,4", "140,40"};
        // Only the discount amount drives here. The markup amount is recomputed from 100 % (120),
        // and the discount percentage is worked back from 18 / 240 = 7,5. The typed "18,0" stays.
        QTest::newRow("a driving amount within its cap keeps what was typed")
            << QStringList{"100", "20", "100", "60,00", "999", "18,0"} << D::ScontoImporto << QStringLiteral("1")
            << QStringList{"100", "20", "100", "120", "7,5", "18,0", "120", "240", "222", "222,00"};
        // 1 / 3 × 100 gives 33,3333333333333, with the same full precision as the discount
        // percentage above.
        QTest::newRow("a markup amount in cents gives a long percentage")
            << QStringList{"3", "0", "", "1", "", ""} << D::RicaricoImporto << QStringLiteral("1")
            << QStringList{"3", "0", "33,3333333333333", "1", "", "0", "3", "4", "4", "4,00"};
        // 1e14 / 0,0001 is 1e18, beyond the largest Money, so only the second price is blank.
        QTest::newRow("a second price beyond the range of Money is left empty")
            << QStringList{"100000000000000", "0", "0", "", "0", ""} << D::Costo << QStringLiteral("0,0001")
            << QStringList{"100000000000000", "0", "0", "0", "0", "0", "100000000000000", "100000000000000",
                           "100000000000000", ""};
        // 9e14 × 1,2 exceeds the Money range, so the price with VAT fails, and so do the derived
        // amounts and every later price. The typed percentages stay.
        QTest::newRow("a cost near the limit of Money leaves the results empty")
            << QStringList{"900000000000000", "20", "30", "36", "10", "15,6"} << D::Costo << QStringLiteral("1")
            << QStringList{"900000000000000", "20", "30", "", "10", "", "", "", "", ""};
        // The price with VAT is 5e14 and fits, but adding the 5e14 markup overflows. The price
        // with VAT is still shown; the discount amount and every later price are blank.
        QTest::newRow("an overflowing markup clears only what follows it")
            << QStringList{"500000000000000", "0", "", "500000000000000", "10", "1"} << D::RicaricoImporto
            << QStringLiteral("1")
            << QStringList{"500000000000000", "0", "100", "500000000000000", "10", "", "500000000000000", "", "", ""};
    }

    void recalculation()
    {
        QFETCH(QStringList, typed);
        QFETCH(DrivingField, driving);
        QFETCH(QString, rate);
        QFETCH(QStringList, expected);
        // The list positions follow the typed column order: cost, VAT, markup %, markup amount,
        // discount %, discount amount.
        const ItemPriceTexts texts{typed[0], typed[1], typed[2], typed[3], typed[4], typed[5]};
        QCOMPARE(shown(RecalculatePrices(texts, driving, readMoney(rate))), expected);
    }

    // Cost and VAT as stored ("" for a missing value), the two texts handed down, the rate;
    // then the eight columns written, or nothing.
    void repricing_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QStringList>("expected"); // empty: the item keeps its amounts

        // At rate 1 the second price equals the base price, so the arithmetic is the dialog's
        // first worked example.
        QTest::newRow("worked example, rate 1")
            << "100" << "20" << "30" << "10" << "1"
            << QStringList{"100", "20", "36", "30", "15,6", "10", "140,4", "140,4"};
        // The stored second price keeps four decimals (0,0725) where the dialog shows 0,07.
        QTest::newRow("second price keeps four decimals")
            << "100" << "20" << "30" << "10" << itemDialogRate
            << QStringList{"100", "20", "36", "30", "15,6", "10", "140,4", "0,0725"};
        QTest::newRow("rate 0 gives a second price of 0")
            << "100" << "20" << "30" << "10" << "0"
            << QStringList{"100", "20", "36", "30", "15,6", "10", "140,4", "0"};
        QTest::newRow("round4 on each product")
            << "12345,67" << "20" << "33,3" << "7,5" << "1"
            << QStringList{"12345,67", "20", "4933,3297", "33,3", "1481,11", "7,5", "18267,0237", "18267,0237"};
        QTest::newRow("zero cost") << "0" << "20" << "30" << "10" << "1"
                                   << QStringList{"0", "20", "0", "30", "0", "10", "0", "0"};
        QTest::newRow("empty texts count as 0")
            << "100" << "20" << "" << "" << "1" << QStringList{"100", "20", "0", "0", "0", "0", "120", "120"};
        QTest::newRow("unreadable texts count as 0")
            << "100" << "20" << "trenta" << "1,2,3" << "1" << QStringList{"100", "20", "0", "0", "0", "0", "120", "120"};
        // Repricing clamps nothing: 120 × 15 = 1800 gives 1920, 150 % of that is 2880, and the
        // base price goes to −960.
        QTest::newRow("no clamps: a discount above 100 % goes below zero")
            << "100" << "20" << "1500" << "150" << "1"
            << QStringList{"100", "20", "1800", "1500", "2880", "150", "-960", "-960"};
        // A missing cost or VAT gives no item at all, rather than counting as 0 like the typed
        // texts do.
        QTest::newRow("missing cost") << "" << "20" << "30" << "10" << "1" << QStringList{};
        QTest::newRow("missing VAT") << "100" << "" << "30" << "10" << "1" << QStringList{};
        QTest::newRow("VAT overflows") << "900000000000000" << "20" << "0" << "0" << "1" << QStringList{};
        QTest::newRow("markup overflows") << "100000000000000" << "0" << "1000" << "0" << "1" << QStringList{};
        // The percentage text is too large to be a Money, so the item is refused rather than
        // treated as 0.
        QTest::newRow("markup percentage beyond Money")
            << "0" << "0" << "1000000000000000000000" << "0" << "1" << QStringList{};
        // The same 1e18 overflow that leaves the dialog's second price blank makes repricing give
        // no item.
        QTest::newRow("second price overflows") << "100000000000000" << "0" << "0" << "0" << "0,0001" << QStringList{};
    }

    void repricing()
    {
        QFETCH(QString, cost);
        QFETCH(QString, vat);
        QFETCH(QString, markup);
        QFETCH(QString, discount);
        QFETCH(QString, rate);
        QFETCH(QStringList, expected);
        const auto stored_ = [](const QString &text) {
            // An empty column stands for a missing stored value (nullopt), which is different from
            // a stored 0.
            return text.isEmpty() ? std::nullopt : std::optional<Money>(readMoney(text));
        };
        const std::optional<RepricedItem> item = RepriceItem(stored_(cost), stored_(vat), markup, discount, readMoney(rate));
        if (expected.isEmpty()) {
            QVERIFY(!item);
            return;
        }
        QVERIFY(item);
        QCOMPARE(stored(*item), expected);
    }

    // The dialog and the repricing must give an item the same amounts for the same
    // percentages, or a list save would silently change prices the user had just checked.
    void repricingAgreesWithTheDialog_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("discount");
        QTest::newRow("round figures") << "100" << "20" << "30" << "10";
        QTest::newRow("odd figures") << "12345,67" << "20" << "33,3" << "7,5";
        QTest::newRow("small cost, large markup") << "0,0003" << "22" << "999,9" << "99,9";
        QTest::newRow("VAT with decimals") << "19,99" << "4,5" << "12,25" << "3,333";
    }

    void repricingAgreesWithTheDialog()
    {
        QFETCH(QString, cost);
        QFETCH(QString, vat);
        QFETCH(QString, markup);
        QFETCH(QString, discount);
        // The dialog driven by the cost, with both amounts left empty so they are derived from the
        // percentages the same way RepriceItem derives them.
        const RecalculatedPrices shownPrices =
            RecalculatePrices({cost, vat, markup, {}, discount, {}}, DrivingField::Costo, Money::fromInteger(1));
        const auto item = RepriceItem(readMoney(cost), readMoney(vat), markup, discount, Money::fromInteger(1));
        QVERIFY(item);
        // Texts are compared, not numbers, so any difference in rounding or in the number of
        // decimals fails the test.
        QCOMPARE(plainMoneyText(item->curRicaricoImporto), shownPrices.inputs.ricaricoImporto);
        QCOMPARE(plainMoneyText(item->curScontoImporto), shownPrices.inputs.scontoImporto);
        QCOMPARE(plainMoneyText(item->curPrezzoValutaBase), shownPrices.prezzoValutaBase);
    }
    // Every rule, with prices on a step, on a half, just past one, already ending as the rule
    // wants, below one period and negative.
    void rounding_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("expected");
        const struct {
            const char *rule, *price, *expected;
        } cases[] = {
            {"", "14,2749", "14,2749"},
            {"0,01", "14,274", "14,27"},       {"0,01", "14,275", "14,28"},      {"0,01", "14,2749", "14,27"},
            {"0,05", "14,274", "14,25"},       {"0,05", "14,275", "14,3"},       {"0,05", "14,30", "14,3"},
            {"0,10", "14,25", "14,3"},         {"0,10", "14,2499", "14,2"},
            {"0,50", "14,25", "14,5"},         {"0,50", "14,2499", "14"},        {"0,50", "0,2", "0"},
            {"1", "14,274", "14"},             {"1", "14,5", "15"},              {"1", "-2,5", "-2"},
            {"5", "12,5", "15"},               {"5", "12,4999", "10"},           {"5", "2", "0"},
            {"10", "14,274", "10"},            {"10", "15", "20"},               {"10", "25000", "25000"},
            {",90", "14,274", "14,9"},         {",90", "14,9", "14,9"},          {",90", "14,9001", "15,9"},
            {",95", "14,96", "15,95"},         {",95", "0", "0"},
            {",99", "14,274", "14,99"},        {",99", "14,99", "14,99"},        {",99", "15", "15,99"},
            {",99", "-0,5", "-0,01"},
            {"9,90", "14,274", "19,9"},        {"9,90", "9,9", "9,9"},           {"9,90", "0,01", "9,9"},
            {"9,99", "19,99", "19,99"},        {"9,99", "20", "29,99"},
            // Beyond any price the rule cannot be kept without leaving the range: left alone.
            {"10", "922337203685477", "922337203685477"}, {",99", "-922337203685477", "-922337203685477"},
        };
        for (const auto &c : cases)
            QTest::addRow("%s on %s", *c.rule ? c.rule : "none", c.price) << c.rule << c.price << c.expected;
    }

    void rounding()
    {
        QFETCH(QString, rule);
        QFETCH(QString, price);
        QFETCH(QString, expected);
        // Every rule in the table must be accepted by parse, including the empty one.
        const std::optional<RoundingRule> parsed = RoundingRule::parse(rule);
        QVERIFY(parsed);
        QCOMPARE(plainMoneyText(parsed->apply(readMoney(price))), expected);
        // text() must give back exactly the spelling parsed, so a stored rule reads the same when
        // it is loaded again.
        QCOMPARE(parsed->text(), rule);
    }

    void unknownRulesRoundNothing()
    {
        for (const QString &text : {QStringLiteral("0,03"), QStringLiteral(",98"), QStringLiteral("abc"), QStringLiteral("1,0")}) {
            // "1,0" is refused although the rule "1" is accepted, so the spelling matters and not
            // only the value. stored() turns any refused text into the no-rounding rule instead of
            // failing.
            QVERIFY(!RoundingRule::parse(text));
            QVERIFY(RoundingRule::stored(text).isNone());
        }
        // The list of choices has 13 entries, and the first one is the empty, no-rounding choice.
        QCOMPARE(RoundingRule::choices().size(), 13);
        QVERIFY(RoundingRule::choices().constFirst().isEmpty());
    }

    // Cost 10, VAT 22 %, markup 30 %, discount 10 %: 14,274 before rounding. The dialog
    // and every repricing round the base price alike, and the second price follows it.
    void roundingAppliesToTheBasePriceAfterTheDiscount_data()
    {
        // Trace: 10 × 1,22 = 12,2. The 30 % markup is 3,66, giving 15,86. The 10 % discount is
        // 1,586, giving 14,274, and only that last figure is rounded.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("price");
        QTest::newRow("none") << "" << "14,274";
        QTest::newRow(",99") << ",99" << "14,99";
        QTest::newRow("0,05") << "0,05" << "14,25";
        QTest::newRow("1") << "1" << "14";
        QTest::newRow("9,90") << "9,90" << "19,9";
    }

    void roundingAppliesToTheBasePriceAfterTheDiscount()
    {
        QFETCH(QString, rule);
        QFETCH(QString, price);
        const RoundingRule rounding = RoundingRule::stored(rule);
        const Money rate = Money::fromInteger(2);
        const RecalculatedPrices shownPrices =
            RecalculatePrices({QStringLiteral("10"), QStringLiteral("22"), QStringLiteral("30"), {}, QStringLiteral("10"), {}},
                              DrivingField::Costo, rate, rounding);
        QCOMPARE(shownPrices.prezzoValutaBase, price);
        // The unrounded price is shown only when a rule is set; with no rule it stays empty.
        QCOMPARE(shownPrices.prezzoNonArrotondato, rule.isEmpty() ? QString() : QStringLiteral("14,274"));
        QCOMPARE(shownPrices.prezzoConRicarico, QStringLiteral("15,86"));
        // The discount amount is worked out before rounding, so it stays 1,586 whatever the rule.
        QCOMPARE(shownPrices.inputs.scontoImporto, QStringLiteral("1,586"));
        // The second price is derived from the rounded base price: rounded to four decimals, then
        // shown with two.
        QCOMPARE(shownPrices.prezzoValuta2, twoDecimalText(round4(readMoney(price).toDouble() / 2)));

        const auto item = RepriceItem(Money::fromInteger(10), Money::fromInteger(22), QStringLiteral("30"),
                                      QStringLiteral("10"), rate, rounding);
        QVERIFY(item);
        QCOMPARE(plainMoneyText(item->curPrezzoValutaBase), price);
        // The repriced item stores the second price at four decimals, not the two shown in the
        // dialog.
        QCOMPARE(item->curPrezzoValuta2, round4(readMoney(price).toDouble() / 2));
        QCOMPARE(plainMoneyText(item->curScontoImporto), QStringLiteral("1,586"));
    }
};

QTEST_GUILESS_MAIN(TestPriceCalculation)
#include "tst_pricecalculation.moc"
