#include "core/Money.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace brenzola;

namespace brenzola {
// Lets QCOMPARE print amounts the way the dialogs do.
char *toString(const Money &value)
{
    return QTest::toString(plainMoneyText(value));
}
} // namespace brenzola

namespace {
constexpr qint64 maxUnits = std::numeric_limits<qint64>::max();
constexpr qint64 minUnits = std::numeric_limits<qint64>::min();
} // namespace

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void round4_data();
    void round4();
    void round4RejectsWhatMoneyCannotHold_data();
    void round4RejectsWhatMoneyCannotHold();

    void roundToCent_data();
    void roundToCent();

    void arithmeticIsExact();
    void arithmeticOverflowThrows();

    void readMoney_data();
    void readMoney();
    void readNumber_data();
    void readNumber();

    void plainMoneyText_data();
    void plainMoneyText();
    void plainNumberText_data();
    void plainNumberText();
    void twoDecimalText_data();
    void twoDecimalText();
    void twoDecimalTextOfQuotient_data();
    void twoDecimalTextOfQuotient();
};

void TestMoney::initTestCase()
{
    // Every reading and text form below must come out Italian on a machine set to English,
    // where "1.234,5" would not be a number and 15.6 would be written "15.6".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestMoney::roundToCent_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("already whole cents") << qint64(12300) << qint64(12300);
    QTest::newRow("below the half") << qint64(12349) << qint64(12300);
    QTest::newRow("the half goes up") << qint64(10450) << qint64(10500);
    QTest::newRow("above the half") << qint64(12351) << qint64(12400);
    QTest::newRow("negative half, away from zero") << qint64(-10450) << qint64(-10500);
    QTest::newRow("negative below the half") << qint64(-10449) << qint64(-10400);
    QTest::newRow("zero") << qint64(0) << qint64(0);
}

void TestMoney::roundToCent()
{
    QFETCH(qint64, units);
    QFETCH(qint64, rounded);
    QCOMPARE(brenzola::roundToCent(Money::fromUnits(units)).units(), rounded);
}

void TestMoney::round4_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");

    // Each of these is an exact tie once scaled to ten-thousandths.
    QTest::newRow("tie down to even 0") << 0.00005 << qint64(0);
    QTest::newRow("tie down to even 2") << 0.00025 << qint64(2);
    QTest::newRow("tie up to even 4") << 0.00035 << qint64(4);
    QTest::newRow("tie up to even, whole part") << 1.23455 << qint64(12346);
    QTest::newRow("tie down to even, whole part") << 0.12345 << qint64(1234);
    QTest::newRow("negative tie to even") << -0.00025 << qint64(-2);
    QTest::newRow("negative tie up to even") << -0.00035 << qint64(-4);
    // 12.34565 is held as 12.345649999…, below the tie.
    QTest::newRow("just below a tie") << 12.34565 << qint64(123456);
    QTest::newRow("markup 33,3 % of 14814,804") << 14814.804 * 33.3 / 100 << qint64(49333297);
    QTest::newRow("discount 7,5 % of 19748,1337") << 19748.1337 * 7.5 / 100 << qint64(14811100);
    QTest::newRow("whole") << 36.0 << qint64(360000);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("large") << 9.2e14 << qint64(9200000000000000000);
}

void TestMoney::round4()
{
    QFETCH(double, value);
    QFETCH(qint64, units);

    QCOMPARE(brenzola::round4(value), Money::fromUnits(units));
    QCOMPARE(tryRound4(value), std::optional<Money>(Money::fromUnits(units)));
}

void TestMoney::round4RejectsWhatMoneyCannotHold_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("too large") << 1e15;
    QTest::newRow("too small") << -1e15;
}

void TestMoney::round4RejectsWhatMoneyCannotHold()
{
    QFETCH(double, value);

    QVERIFY_THROWS_EXCEPTION(std::overflow_error, brenzola::round4(value));
    QVERIFY(!tryRound4(value));
}

void TestMoney::arithmeticIsExact()
{
    // The classic double failure: 0,1 + 0,2 is 0,3 here.
    QCOMPARE(brenzola::readMoney(QStringLiteral("0,1")) + brenzola::readMoney(QStringLiteral("0,2")), brenzola::readMoney(QStringLiteral("0,3")));

    const Money cost = Money::fromUnits(123456789);
    QCOMPARE(cost * 10, Money::fromUnits(1234567890));
    QCOMPARE(10 * cost, cost * 10);
    QCOMPARE(cost - cost, Money());
    QCOMPARE(-cost, Money::fromUnits(-123456789));
    QCOMPARE(Money::fromInteger(120), Money::fromUnits(1200000));
    QVERIFY(Money::fromUnits(1) > Money());
    QVERIFY(-Money::fromUnits(1) < Money());
    QCOMPARE(Money::fromUnits(156000).toDouble(), 15.6);

    Money sum = Money::fromInteger(100);
    sum += Money::fromInteger(20);
    sum -= Money::fromUnits(1);
    QCOMPARE(sum, Money::fromUnits(1199999));

    // Adding up to the very edge of the range is still exact.
    QCOMPARE(Money::fromUnits(maxUnits - 1) + Money::fromUnits(1), Money::fromUnits(maxUnits));
    QCOMPARE(Money::fromUnits(minUnits + 1) - Money::fromUnits(1), Money::fromUnits(minUnits));
}

void TestMoney::arithmeticOverflowThrows()
{
    const Money max = Money::fromUnits(maxUnits);
    const Money min = Money::fromUnits(minUnits);
    const Money unit = Money::fromUnits(1);

    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + unit);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, min - unit);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, -min);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max * 2);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, 10 * Money::fromInteger(100000000000000));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromInteger(1000000000000000));

    Money sum = max;
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, sum += unit);
    QCOMPARE(sum, max); // a failed sum leaves the amount as it was
}

void TestMoney::readMoney_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("units");

    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blanks") << "   " << false << qint64(0);
    QTest::newRow("garbage") << "abc" << false << qint64(0);
    QTest::newRow("two commas") << "1,2,3" << false << qint64(0);
    QTest::newRow("dot that does not group three digits") << "12.34" << false << qint64(0);
    QTest::newRow("infinity") << "inf" << false << qint64(0);
    QTest::newRow("beyond the range") << "922337203685477,5808" << false << qint64(0);
    QTest::newRow("far beyond the range") << "99999999999999999999" << false << qint64(0);

    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("decimal comma") << "15,6" << true << qint64(156000);
    QTest::newRow("grouping") << "1.234,5" << true << qint64(12345000);
    QTest::newRow("dot groups thousands") << "1.234" << true << qint64(12340000);
    QTest::newRow("no grouping") << "1234,5" << true << qint64(12345000);
    QTest::newRow("four decimals") << "0,0725" << true << qint64(725);
    QTest::newRow("leading comma") << ",5" << true << qint64(5000);
    QTest::newRow("trailing comma") << "5," << true << qint64(50000);
    QTest::newRow("surrounding blanks") << " 7 " << true << qint64(70000);
    QTest::newRow("negative") << "-3,2" << true << qint64(-32000);
    QTest::newRow("plus sign") << "+3,2" << true << qint64(32000);
    QTest::newRow("exponent") << "1,5e3" << true << qint64(15000000);
    QTest::newRow("negative exponent, a tie") << "725E-5" << true << qint64(72);
    QTest::newRow("fifth decimal tie down to even") << "1,23445" << true << qint64(12344);
    QTest::newRow("fifth decimal tie up to even") << "1,23455" << true << qint64(12346);
    QTest::newRow("just past the tie") << "1,234450001" << true << qint64(12345);
    // As a double 0,00015 is just below the tie; read from its digits it is a tie.
    QTest::newRow("tie that a double would miss") << "0,00015" << true << qint64(2);
    QTest::newRow("negative tie") << "-0,00025" << true << qint64(-2);
    // Nineteen significant digits: more than a double holds.
    QTest::newRow("beyond double precision") << "123.456.789.012.345,6789" << true << qint64(1234567890123456789);
    QTest::newRow("largest") << "922337203685477,5807" << true << maxUnits;
    QTest::newRow("smallest") << "-922337203685477,5808" << true << minUnits;
}

void TestMoney::readMoney()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(qint64, units);

    QCOMPARE(brenzola::readMoney(text), Money::fromUnits(units));
    QCOMPARE(parseMoney(text).has_value(), readable);
}

void TestMoney::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("garbage") << "20%" << 0.0;
    QTest::newRow("english decimal point") << "33.3" << 0.0;
    QTest::newRow("infinity") << "inf" << 0.0;
    QTest::newRow("not a number") << "nan" << 0.0;
    QTest::newRow("decimal comma") << "33,3" << 33.3;
    QTest::newRow("grouping") << "1.234,5" << 1234.5;
    QTest::newRow("negative") << "-2,5" << -2.5;
    QTest::newRow("whole") << "1000" << 1000.0;
}

void TestMoney::readNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);

    QCOMPARE(brenzola::readNumber(text), value);
}

void TestMoney::plainMoneyText_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << qint64(1200000) << "120";
    QTest::newRow("one decimal") << qint64(156000) << "15,6";
    QTest::newRow("four decimals") << qint64(725) << "0,0725";
    QTest::newRow("smallest step") << qint64(1) << "0,0001";
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("negative") << qint64(-156000) << "-15,6";
    QTest::newRow("no grouping") << qint64(12345678900000) << "1234567890";
    QTest::newRow("largest") << maxUnits << "922337203685477,5807";
    QTest::newRow("smallest") << minUnits << "-922337203685477,5808";
}

void TestMoney::plainMoneyText()
{
    QFETCH(qint64, units);
    QFETCH(QString, text);

    QCOMPARE(brenzola::plainMoneyText(Money::fromUnits(units)), text);
    QCOMPARE(brenzola::readMoney(text), Money::fromUnits(units));
}

void TestMoney::plainNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("one hundred thirds") << 100.0 / 3 << "33,3333333333333";
    QTest::newRow("discount percentage of a typed amount") << 50.0 / 156 * 100 << "32,0512820512821";
    QTest::newRow("whole") << 50.0 << "50";
    QTest::newRow("whole with zeros") << 1000.0 << "1000";
    QTest::newRow("binary noise is hidden") << 0.1 + 0.2 << "0,3";
    QTest::newRow("tiny, without exponent") << 1e-10 << "0,0000000001";
    QTest::newRow("huge, without exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("rounding carries into a new digit") << 9.999999999999999 << "10";
    QTest::newRow("negative") << -2.5 << "-2,5";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
}

void TestMoney::plainNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    QCOMPARE(brenzola::plainNumberText(value), text);
}

void TestMoney::twoDecimalText_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("text");

    QTest::newRow("rounds down") << qint64(725) << "0,07";
    QTest::newRow("grouping") << qint64(12345000) << "1.234,50";
    QTest::newRow("zero") << qint64(0) << "0,00";
    QTest::newRow("negative") << qint64(-12345000) << "-1.234,50";
    QTest::newRow("half away from zero") << qint64(50) << "0,01";
    QTest::newRow("negative half away from zero") << qint64(-50) << "-0,01";
    QTest::newRow("below half") << qint64(49) << "0,00";
    QTest::newRow("no minus on a rounded zero") << qint64(-49) << "0,00";
    QTest::newRow("carry into a new group") << qint64(9999950) << "1.000,00";
    QTest::newRow("millions") << qint64(12345678912345) << "1.234.567.891,23";
    QTest::newRow("largest") << maxUnits << "922.337.203.685.477,58";
    QTest::newRow("smallest") << minUnits << "-922.337.203.685.477,58";
}

void TestMoney::twoDecimalText()
{
    QFETCH(qint64, units);
    QFETCH(QString, text);

    QCOMPARE(brenzola::twoDecimalText(Money::fromUnits(units)), text);
}

void TestMoney::twoDecimalTextOfQuotient_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Second prices: a base price over the rate 1936,27.
    QTest::newRow("140,4") << 140.4 / 1936.27 << "0,07";
    QTest::newRow("14250") << 14250 / 1936.27 << "7,36";
    QTest::newRow("18267,0237") << 18267.0237 / 1936.27 << "9,43";
    QTest::newRow("grouping") << 1234.5 << "1.234,50";
}

void TestMoney::twoDecimalTextOfQuotient()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    QCOMPARE(brenzola::twoDecimalText(value), text);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, brenzola::twoDecimalText(value / 0.0));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
