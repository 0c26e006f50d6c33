/*
 * Checks the hand-down of markup and discount percentages below a list or a level by
 * UpdateSubLevels, together with RepriceBelow, the pricing of items that paste and undo put back,
 * and the second-currency rate lookups. buildFixture gives each test a fresh database with two
 * currencies, two lists, a tree of levels beside an orphan, a cycle and a level of a list that
 * does not exist, and items whose expected row after a hand-down of 30 and 10 at the lira rate is
 * kept next to them in fixtureItems. itemRow and levelRow read amounts back as text through
 * moneyText, so expected rows are written as plainMoneyText shows money.
 */
#include "pricelist/PasteStore.h"
#include "pricelist/UndoStore.h"
#include "pricing/PriceHistory.h"
#include "pricing/Repricing.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

using namespace brenzola;
using brenzola::test::TestDatabase;

// Registers the start kind so QFETCH can carry it through the data table of handDown.
Q_DECLARE_METATYPE(brenzola::RepricingStart::Kind)

namespace {

using brenzola::test::exec;
using brenzola::test::run;

// Stored amounts are these raw units; units("5") is the 50000 that the list check in handDown
// looks for.
qint64 units(const char *text)
{
    return readMoney(QString::fromLatin1(text)).units();
}

// What every item holds before a hand-down: amounts and percentages that no repricing with
// the fixture's texts could produce.
constexpr const char *oldMarkupAmount = "1";
constexpr const char *oldMarkupPercent = "7";
constexpr const char *oldDiscountAmount = "2";
constexpr const char *oldDiscountPercent = "8";
constexpr const char *oldBasePrice = "3";
constexpr const char *oldSecondPrice = "4";

// The rate is stored in units, like every amount.
bool addCurrency(QSqlDatabase db, int id, const QString &name, const char *rate)
{
    return exec(db, QStringLiteral("INSERT INTO \"tblValute\" (\"IDValuta\", \"strDenominazione\", \"curCambio\") "
                                   "VALUES (?, ?, ?)"),
                {id, name, units(rate)});
}

// Every list starts with markup 5 and discount 2, which no hand-down may change. A secondCurrency
// of 0 matches no currency row, so the rate lookup falls back to its default.
bool addList(QSqlDatabase db, int id, int secondCurrency)
{
    return exec(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"curRicarico\", "
                                   "\"curSconto\", \"IDValuta2\") VALUES (?, ?, ?, ?, ?)"),
                {id, QStringLiteral("Listino %1").arg(id), units("5"), units("2"), secondCurrency});
}

// Levels also start at 5 and 2, so a level that was reached shows 30 and 10 and one left alone
// still shows 5 and 2.
bool addLevel(QSqlDatabase db, int id, int parent, int list, const QString &name)
{
    return exec(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                   "\"strDescrizione\", \"curRicarico\", \"curSconto\") VALUES (?, ?, ?, ?, ?, ?)"),
                {id, parent, list, name, units("5"), units("2")});
}

// A null cost is stored as NULL, which only a relaxed column accepts (see below).
bool addItem(QSqlDatabase db, int id, int level, const char *cost, const char *vat)
{
    // A null cost is bound as a null typed as a 64-bit integer, so the value keeps the column's
    // type.
    return exec(db,
                QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\", "
                               "\"curCosto\", \"curAliquotaIVA\", \"curRicaricoImporto\", \"curRicaricoPercentuale\", "
                               "\"curScontoImporto\", \"curScontoPercentuale\", \"curPrezzoValutaBase\", "
                               "\"curPrezzoValuta2\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, level, QStringLiteral("Voce %1").arg(id),
                 cost ? QVariant(units(cost)) : QVariant(QMetaType(QMetaType::LongLong)), units(vat),
                 units(oldMarkupAmount), units(oldMarkupPercent), units(oldDiscountAmount), units(oldDiscountPercent),
                 units(oldBasePrice), units(oldSecondPrice)});
}

QString moneyText(const QVariant &value)
{
    // NULL shows as the text "NULL", so a missing cost is told apart from zero, which shows as
    // "0".
    return value.isNull() ? QStringLiteral("NULL") : plainMoneyText(Money::fromUnits(value.toLongLong()));
}

// Cost, VAT, markup amount, markup %, discount amount, discount %, base price, second price.
QStringList itemRow(QSqlDatabase db, int id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"curCosto\", \"curAliquotaIVA\", \"curRicaricoImporto\", "
                                 "\"curRicaricoPercentuale\", \"curScontoImporto\", \"curScontoPercentuale\", "
                                 "\"curPrezzoValutaBase\", \"curPrezzoValuta2\" FROM \"tblVociListini\" "
                                 "WHERE \"IDVoceListino\" = ?"));
    query.addBindValue(id);
    // A one-entry list naming the item makes a comparison with an expected row fail readably.
    if (!query.exec() || !query.next())
        return {QStringLiteral("no item %1").arg(id)};
    QStringList row;
    for (int n = 0; n < 8; ++n)
        row.append(moneyText(query.value(n)));
    return row;
}

QStringList levelRow(QSqlDatabase db, int id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"curRicarico\", \"curSconto\" FROM \"tblLivelli\" WHERE \"IDLivello\" = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return {QStringLiteral("no level %1").arg(id)};
    return {moneyText(query.value(0)), moneyText(query.value(1))};
}

QString levelRule(QSqlDatabase db, int id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"strArrotondamento\" FROM \"tblLivelli\" WHERE \"IDLivello\" = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return QStringLiteral("no level %1").arg(id);
    return query.value(0).toString();
}

// The row of an item that no hand-down reached: its own cost and VAT and the old amounts.
QStringList untouchedItem(const QString &cost, const QString &vat)
{
    return {cost, vat, oldMarkupAmount, oldMarkupPercent, oldDiscountAmount, oldDiscountPercent, oldBasePrice,
            oldSecondPrice};
}

// The fixture. List 1 has the lira as second currency (1936,27). Below its top level
// "Zeta" the levels go three deep, each named to sort before its parent; beside them a
// second top level, a level whose parent does not exist and two levels that hang from each
// other. List 2 must never be touched.
//
//   list 1 ── 10 Zeta ── 11 Mezzo ── 12 Beta ── 13 Alfa
//          │         └─ 14 Omega
//          └─ 20 Top due
//   30 Orfano (upper level 99, missing)     50 Giro A <-> 51 Giro B
//   list 2 ── 40 Altro
//   60 Senza listino (list 9, missing)      item 111 of level 77 (missing)
struct Item {
    int id;
    int level;
    const char *cost;
    const char *vat;
    QStringList repriced; // after "30" and "10" at 1936,27
};

const std::vector<Item> &fixtureItems()
{
    // Item 100: cost 100 with 20% VAT is 120; a 30% markup of that is 36, giving 156; a 10%
    // discount of 156 is 15,6, leaving 140,4; at 1936,27 the second price is 140,4 / 1936,27 ≈
    // 0,0725. Items with an empty expected row are never reached.
    static const std::vector<Item> items{
        {100, 10, "100", "20", {"100", "20", "36", "30", "15,6", "10", "140,4", "0,0725"}},
        {101, 11, "10000", "20", {"10000", "20", "3600", "30", "1560", "10", "14040", "7,2511"}},
        {102, 12, "12345,67", "20",
         {"12345,67", "20", "4444,4412", "30", "1925,9245", "10", "17333,3207", "8,9519"}},
        {103, 13, "5", "0", {"5", "0", "1,5", "30", "0,65", "10", "5,85", "0,003"}},
        {104, 14, "0", "20", {"0", "20", "0", "30", "0", "10", "0", "0"}},
        {105, 20, "100", "20", {"100", "20", "36", "30", "15,6", "10", "140,4", "0,0725"}},
        // The VAT would take the price beyond the range of Money: the amounts stay, the
        // percentages are still handed down.
        {106, 13, "900000000000000", "20", {"900000000000000", "20", "1", "30", "2", "10", "3", "4"}},
        {107, 30, "100", "20", {}},
        {108, 40, "100", "20", {}},
        {110, 50, "100", "20", {}},
        {111, 77, "100", "20", {}},
        {112, 60, "100", "20", {}},
    };
    return items;
}

const QList<int> &fixtureLevels()
{
    // Every level buildFixture creates, so tests can check the rows that were reached and those
    // that were not.
    static const QList<int> levels{10, 11, 12, 13, 14, 20, 30, 40, 50, 51, 60};
    return levels;
}

bool buildFixture(QSqlDatabase db)
{
    // The lira, id 7, is list 1's second currency and the euro, id 3, is list 2's. Level 30's
    // upper level 99 and level 60's list 9 do not exist.
    bool ok = addCurrency(db, 3, QStringLiteral("Euro"), "1") && addCurrency(db, 7, QStringLiteral("Lira"), "1936,27")
        && addList(db, 1, 7) && addList(db, 2, 3)
        && addLevel(db, 10, 0, 1, QStringLiteral("Zeta")) && addLevel(db, 11, 10, 1, QStringLiteral("Mezzo"))
        && addLevel(db, 12, 11, 1, QStringLiteral("Beta")) && addLevel(db, 13, 12, 1, QStringLiteral("Alfa"))
        && addLevel(db, 14, 10, 1, QStringLiteral("Omega")) && addLevel(db, 20, 0, 1, QStringLiteral("Top due"))
        && addLevel(db, 30, 99, 1, QStringLiteral("Orfano")) && addLevel(db, 40, 0, 2, QStringLiteral("Altro"))
        && addLevel(db, 50, 51, 1, QStringLiteral("Giro A")) && addLevel(db, 51, 50, 1, QStringLiteral("Giro B"))
        && addLevel(db, 60, 0, 9, QStringLiteral("Senza listino"));
    for (const Item &item : fixtureItems())
        ok = ok && addItem(db, item.id, item.level, item.cost, item.vat);
    return ok;
}

// Our schema keeps every amount NOT NULL, but a database carried over from elsewhere may
// have items without a cost. Relaxing the column lets the fixture hold one; on SQLite the
// new table text is seen by connections opened afterwards.
bool allowMissingCost(const TestDatabase &t)
{
    QSqlDatabase db = t.db();
    // SQLite's ALTER TABLE cannot change a column's constraint, so for it the table's stored
    // CREATE text is edited in sqlite_master. The replace matches only the exact text '"curCosto"
    // INTEGER NOT NULL'.
    if (t.isPostgres())
        return run(db, QStringLiteral("ALTER TABLE \"tblVociListini\" ALTER COLUMN \"curCosto\" DROP NOT NULL"));
    return run(db, QStringLiteral("PRAGMA writable_schema = ON"))
        && run(db, QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '\"curCosto\" INTEGER NOT NULL', "
                                   "'\"curCosto\" INTEGER') WHERE type = 'table' AND name = 'tblVociListini'"))
        && run(db, QStringLiteral("PRAGMA writable_schema = OFF"));
}

} // namespace

class TestUpdateSubLevels : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;

    QSqlDatabase db() const { return m_t->db(); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        QVERIFY2(m_t->error().isEmpty(), qPrintable(m_t->error()));
        // Every test starts from the same fixture.
        QVERIFY(buildFixture(db()));
    }

    void cleanup() { m_t.reset(); }

    void handDown_data()
    {
        QTest::addColumn<RepricingStart::Kind>("kind");
        QTest::addColumn<int>("startId");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<int>>("items");
        using K = RepricingStart::Kind;
        // Levels 30, 50, 51 and 60 are left out because no upper-level chain from them reaches a
        // top level of list 1, and level 40 belongs to list 2.
        QTest::newRow("the list: every level whose chain reaches it")
            << K::List << 1 << QList<int>{10, 11, 12, 13, 14, 20} << QList<int>{100, 101, 102, 103, 104, 105, 106};
        // The items of the start level, such as 100, are repriced, but its own row keeps 5 and 2.
        QTest::newRow("a top level: everything below it, not itself")
            << K::Level << 10 << QList<int>{11, 12, 13, 14} << QList<int>{100, 101, 102, 103, 104, 106};
        QTest::newRow("a middle level") << K::Level << 12 << QList<int>{13} << QList<int>{102, 103, 106};
        QTest::newRow("the deepest level: its own items only") << K::Level << 13 << QList<int>{} << QList<int>{103, 106};
        // A start that does not exist is no error and reaches nothing.
        QTest::newRow("a level that does not exist") << K::Level << 77 << QList<int>{} << QList<int>{};
        // Level 60 names list 9 as its list, yet it stays untouched with its item 112.
        QTest::newRow("a list that does not exist") << K::List << 9 << QList<int>{} << QList<int>{};
    }

    void handDown()
    {
        QFETCH(RepricingStart::Kind, kind);
        QFETCH(int, startId);
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, items);

        const Money rate = rates::listSecondCurrencyRate(db(), 1, rates::repricingDefault);
        QCOMPARE(rate, readMoney(QStringLiteral("1936,27")));
        // The percentages are passed as text as the user typed them, with no rounding rule.
        const Status status = UpdateSubLevels(db(), {kind, startId}, QStringLiteral("30"), QStringLiteral("10"), RoundingRule(), rate);
        QVERIFY2(status.ok(), qPrintable(status.error()));

        // Every row of the fixture, reached or not.
        for (const int level : fixtureLevels()) {
            // A level that was reached holds 30 and 10; every other level keeps the fixture's 5
            // and 2.
            const QStringList expected = levels.contains(level) ? QStringList{"30", "10"} : QStringList{"5", "2"};
            QVERIFY2(levelRow(db(), level) == expected, qPrintable(QStringLiteral("level %1: %2").arg(level).arg(
                                                            levelRow(db(), level).join(u' '))));
        }
        for (const Item &item : fixtureItems()) {
            // A listed item takes its row from fixtureItems, including item 106, whose amounts
            // cannot be computed. Every other item keeps its cost, VAT and old amounts.
            const QStringList expected = items.contains(item.id)
                ? item.repriced
                : untouchedItem(QString::fromLatin1(item.cost), QString::fromLatin1(item.vat));
            QCOMPARE(itemRow(db(), item.id), expected);
        }
        // The start's own row is its dialog's business, and so is every list row.
        QSqlQuery lists(db());
        // 50000 and 20000 are the units of 5 and 2: both lists still hold what addList gave them.
        QVERIFY(lists.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblListini\" WHERE \"curRicarico\" = 50000 "
                                          "AND \"curSconto\" = 20000")));
        QVERIFY(lists.next());
        QCOMPARE(lists.value(0).toInt(), 2);
    }

    void emptyTextsCountAsZero()
    {
        // Starting at level 12 reaches only level 13 with its items 103 and 106.
        const Status status = UpdateSubLevels(db(), {RepricingStart::Kind::Level, 12}, QString(), QString(), RoundingRule(),
                                              rates::listSecondCurrencyRate(db(), 1, rates::repricingDefault));
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(levelRow(db(), 13), (QStringList{"0", "0"}));
        // Cost 5 with VAT 0 and both percentages 0 prices at 5, and 5 / 1936,27 ≈ 0,0026.
        QCOMPARE(itemRow(db(), 103), (QStringList{"5", "0", "0", "0", "0", "0", "5", "0,0026"}));
        // Item 106's amounts still cannot be computed, so only its two percentages change, to 0.
        QCOMPARE(itemRow(db(), 106), (QStringList{"900000000000000", "20", "1", "0", "2", "0", "3", "4"}));
    }

    void rateZeroGivesNoSecondPrice()
    {
        const Status status = UpdateSubLevels(db(), {RepricingStart::Kind::Level, 13}, QStringLiteral("30"),
                                              QStringLiteral("10"), RoundingRule(), Money());
        QVERIFY2(status.ok(), qPrintable(status.error()));
        // The fixture row of item 103, except that the second price is 0 instead of 0,003.
        QCOMPARE(itemRow(db(), 103), (QStringList{"5", "0", "1,5", "30", "0,65", "10", "5,85", "0"}));
    }

    void anItemWithoutCostKeepsItsPricesButTakesThePercentages()
    {
        QVERIFY(allowMissingCost(*m_t));
        // A second connection is opened after the relaxing, because on SQLite only connections
        // opened afterwards see the new table text.
        QSqlDatabase relaxed = m_t->open(QStringLiteral("relaxed"));
        QVERIFY(relaxed.isOpen());
        QVERIFY(addItem(relaxed, 109, 13, nullptr, "20"));
        QCOMPARE(itemRow(relaxed, 109).first(), QStringLiteral("NULL"));

        const Status status = UpdateSubLevels(relaxed, {RepricingStart::Kind::Level, 12}, QStringLiteral("30"),
                                              QStringLiteral("10"), RoundingRule(), Money::fromInteger(1));
        QVERIFY2(status.ok(), qPrintable(status.error()));
        // The NULL cost keeps the old amounts 1, 2, 3 and 4, while the percentages 30 and 10 are
        // still written.
        QCOMPARE(itemRow(relaxed, 109), (QStringList{"NULL", "20", "1", "30", "2", "10", "3", "4"}));
        // At rate 1 the second price equals the base price, 5,85.
        QCOMPARE(itemRow(relaxed, 103), (QStringList{"5", "0", "1,5", "30", "0,65", "10", "5,85", "5,85"}));
    }

    // A failure half-way leaves every row as it was: the levels written before the failing
    // item are rolled back with it.
    void allOrNothing()
    {
        // A trigger refuses every update of item 105 under level 20, which the hand-down from list
        // 1 reaches together with levels and items it writes. The trigger is a PL/pgSQL function
        // on PostgreSQL and RAISE(ABORT) on SQLite.
        const bool refuse = m_t->isPostgres()
            ? run(db(), QStringLiteral("CREATE FUNCTION \"fnRifiuta\"() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                                        "BEGIN IF OLD.\"IDVoceListino\" = 105 THEN RAISE EXCEPTION 'rifiutato'; END IF; "
                                        "RETURN NEW; END $body$"))
                && run(db(), QStringLiteral("CREATE TRIGGER \"trgRifiuta\" BEFORE UPDATE ON \"tblVociListini\" "
                                             "FOR EACH ROW EXECUTE FUNCTION \"fnRifiuta\"()"))
            : run(db(), QStringLiteral("CREATE TRIGGER \"trgRifiuta\" BEFORE UPDATE ON \"tblVociListini\" "
                                        "WHEN OLD.\"IDVoceListino\" = 105 BEGIN SELECT RAISE(ABORT, 'rifiutato'); END"));
        QVERIFY(refuse);

        // The test opens no transaction of its own, so the rollback seen below comes from
        // UpdateSubLevels.
        const Status status = UpdateSubLevels(db(), {RepricingStart::Kind::List, 1}, QStringLiteral("30"),
                                              QStringLiteral("10"), RoundingRule(), Money::fromInteger(1));
        QVERIFY(!status.ok());
        // The trigger's message reaches the caller in the status.
        QVERIFY2(status.error().contains(QStringLiteral("rifiutato")), qPrintable(status.error()));
        for (const int level : fixtureLevels())
            QCOMPARE(levelRow(db(), level), (QStringList{"5", "2"}));
        for (const Item &item : fixtureItems())
            QCOMPARE(itemRow(db(), item.id), untouchedItem(QString::fromLatin1(item.cost), QString::fromLatin1(item.vat)));
    }

    // Many levels and items: every batch is written, and the progress moves forward to the
    // total between batches.
    void aLargeListIsWrittenInBatches()
    {
        constexpr int levelCount = 300;
        constexpr int itemsPerLevel = 20;
        // List 3's second currency 0 matches no currency row.
        QVERIFY(addList(db(), 3, 0));
        // A single chain 300 levels deep, ids 1000 … 1299, each hanging from the one before.
        QVERIFY(exec(db(), QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                          "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                          "\"IDListino\", \"strDescrizione\") "
                                          "SELECT 1000 + x, CASE WHEN x = 0 THEN 0 ELSE 999 + x END, 3, 'L' FROM n"),
                     {levelCount - 1}));
        // Item 10000 + x hangs from level 1000 + x / 20 by integer division: items 10000 … 10019
        // go to level 1000 and 10020 … 10039 to level 1001, twenty per level. The cost 1000000 and
        // VAT 200000 are the units of 100 and 20.
        QVERIFY(exec(db(), QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                          "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                          "\"curCosto\", \"curAliquotaIVA\") "
                                          "SELECT 10000 + x, 1000 + x / ?, 1000000, 200000 FROM n"),
                     {levelCount * itemsPerLevel - 1, itemsPerLevel}));

        QList<QPair<int, int>> calls;
        const Status status = UpdateSubLevels(db(), {RepricingStart::Kind::List, 3}, QStringLiteral("30"),
                                              QStringLiteral("10"), RoundingRule(), rates::listSecondCurrencyRate(db(), 3, rates::repricingDefault),
                                              [&](int done, int total) { calls.append({done, total}); });
        QVERIFY2(status.ok(), qPrintable(status.error()));

        // Progress counts levels and items together: 300 + 6000 = 6300.
        const int total = levelCount + levelCount * itemsPerLevel;
        QVERIFY(calls.size() >= 3);
        QCOMPARE(calls.last(), qMakePair(total, total));
        // Starting at 1 compares each call with the one before; the first call's total is not
        // checked.
        for (qsizetype n = 1; n < calls.size(); ++n) {
            QCOMPARE(calls[n].second, total);
            QVERIFY(calls[n].first >= calls[n - 1].first);
        }

        QSqlQuery count(db());
        // The expected units match item 100's fixture row, 36, 30, 15,6, 10 and 140,4. Here the
        // second price equals the base price, 140,4.
        QVERIFY(count.exec(QStringLiteral(
            "SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"IDVoceListino\" >= 10000 AND \"curCosto\" = 1000000 "
            "AND \"curAliquotaIVA\" = 200000 AND \"curRicaricoImporto\" = 360000 AND \"curRicaricoPercentuale\" = 300000 "
            "AND \"curScontoImporto\" = 156000 AND \"curScontoPercentuale\" = 100000 "
            "AND \"curPrezzoValutaBase\" = 1404000 AND \"curPrezzoValuta2\" = 1404000")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), levelCount * itemsPerLevel);
        // All 300 levels of list 3 took 30 and 10.
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\" WHERE \"IDListino\" = 3 "
                                          "AND \"curRicarico\" = 300000 AND \"curSconto\" = 100000")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), levelCount);
        // The fixture's own list was not part of it.
        QCOMPARE(itemRow(db(), 100), untouchedItem(QStringLiteral("100"), QStringLiteral("20")));
    }

    // The rule goes down with the percentages, and every item reached is rounded by it; the
    // second price follows the rounded one. A price of nothing stays nothing.
    void theRoundingRuleIsHandedDown()
    {
        const Money rate = rates::listSecondCurrencyRate(db(), 1, rates::repricingDefault);
        const Status status = UpdateSubLevels(db(), {RepricingStart::Kind::Level, 10}, QStringLiteral("30"),
                                              QStringLiteral("10"), RoundingRule::stored(QStringLiteral(",99")), rate);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        for (const int level : fixtureLevels()) {
            // Only the levels below level 10 store the rule; level 10 and every level outside keep
            // an empty rule.
            const QString expected = QList<int>{11, 12, 13, 14}.contains(level) ? QStringLiteral(",99") : QString();
            QCOMPARE(levelRule(db(), level), expected);
        }
        // 140,4 rounded by ",99" becomes 140,99, and the second price follows it: 140,99 / 1936,27
        // ≈ 0,0728 instead of 0,0725.
        QCOMPARE(itemRow(db(), 100).mid(6), (QStringList{"140,99", "0,0728"}));
        // 5,85 becomes 5,99, and 5,99 / 1936,27 ≈ 0,0031.
        QCOMPARE(itemRow(db(), 103).mid(6), (QStringList{"5,99", "0,0031"}));
        // A base price of 0 is not raised to a ",99" value.
        QCOMPARE(itemRow(db(), 104).mid(6), (QStringList{"0", "0"}));
        // Item 105 hangs from level 20, which lies beside level 10 rather than below it.
        QCOMPARE(itemRow(db(), 105), untouchedItem(QStringLiteral("100"), QStringLiteral("20")));
    }

    // Repricing a list takes every item's own stored percentages and the rule of the level it
    // hangs from: a level's rule is its own, whatever the list's.
    void repriceBelowRoundsEachItemByItsLevelsRule()
    {
        // The table and column names go into the statement through arg; the rule and the
        // identifier are bound.
        const auto setRule = [&](const char *table, const char *idColumn, int id, const char *rule) {
            return exec(db(), QStringLiteral("UPDATE \"%1\" SET \"strArrotondamento\" = ? WHERE \"%2\" = ?")
                                  .arg(QLatin1String(table), QLatin1String(idColumn)),
                        {QString::fromLatin1(rule), id});
        };
        // After these four calls, levels 10, 11 and 14 have no rule of their own, although list 1
        // has one.
        QVERIFY(setRule("tblListini", "IDListino", 1, "0,05"));
        QVERIFY(setRule("tblLivelli", "IDLivello", 12, "1"));
        QVERIFY(setRule("tblLivelli", "IDLivello", 13, ",99"));
        QVERIFY(setRule("tblLivelli", "IDLivello", 20, "10"));

        // Starting from list 1, each item is priced from its own stored percentages, 7 and 8, not
        // from any percentages handed down.
        const Result<int> repriced = RepriceBelow(db(), {RepricingStart::Kind::List, 1});
        QVERIFY2(repriced, qPrintable(repriced.status().error()));
        // Cost × 1,2 (VAT) × 1,07 (the stored markup) × 0,92 (the stored discount).
        QCOMPARE(itemRow(db(), 100).at(6), QStringLiteral("118,128"));
        QCOMPARE(itemRow(db(), 101).at(6), QStringLiteral("11812,8"));
        // 12345,67 × 1,18128 ≈ 14583,69, rounded by level 12's rule "1" to 14584.
        QCOMPARE(itemRow(db(), 102).at(6), QStringLiteral("14584"));
        // 5 × 1,18128 = 5,9064, which level 13's ",99" rule turns into 4,99.
        QCOMPARE(itemRow(db(), 103).at(6), QStringLiteral("4,99"));
        // 118,128 rounded by level 20's rule "10" is 120.
        QCOMPARE(itemRow(db(), 105).at(6), QStringLiteral("120"));
        // The item's markup percentage stays the stored 7.
        QCOMPARE(itemRow(db(), 105).at(3), QStringLiteral("7"));
        // Items whose chain does not reach list 1 keep the old base price of 3.
        for (const int untouched : {107, 108, 110, 111, 112})
            QCOMPARE(itemRow(db(), untouched).at(6), QString::fromLatin1(oldBasePrice));
        QCOMPARE(levelRule(db(), 13), QStringLiteral(",99"));

        // Unlike UpdateSubLevels, RepriceBelow fails when its start does not exist.
        const Result<int> missing = RepriceBelow(db(), {RepricingStart::Kind::Level, 77});
        QVERIFY(!missing);
    }

    // A copied item pasted under a level that rounds by another rule is priced there with its
    // own percentages; under the same rule, and for a copied level, the copies stay as they
    // were copied.
    void aPastedItemEndsAsItsNewLevelSays()
    {
        // Level 14 now rounds by "1", while levels 10, 11 and 13 have no rule.
        QVERIFY(exec(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = '1' WHERE \"IDLivello\" = 14")));
        // Gives the item the paste made.
        const auto pasteInto = [&](NodeKind kind, qint64 id, qint64 level) -> qint64 {
            const auto itemIds = [&] {
                QSet<qint64> ids;
                QSqlQuery all(db());
                all.exec(QStringLiteral("SELECT \"IDVoceListino\" FROM \"tblVociListini\""));
                while (all.next())
                    ids.insert(all.value(0).toLongLong());
                return ids;
            };
            const QSet<qint64> before = itemIds();
            const Result<pastestore::Pasted> pasted =
                pastestore::paste(db(), kind, id, {1, level}, {}, &RoundPastedItem);
            if (!pasted) {
                qWarning() << pasted.error();
                return -1;
            }
            const QSet<qint64> added = itemIds() - before;
            // The lowest new identifier is the pasted item, or for a level one of its copies; -1
            // means the paste failed or added nothing.
            return added.isEmpty() ? -1 : *std::min_element(added.cbegin(), added.cend());
        };
        // 5 × 1,07 × 0,92 = 4,922, rounded to the euro.
        const qint64 rounded = pasteInto(NodeKind::Item, 103, 14);
        // VAT is 0, so 5 × 1,07 = 5,35 and the markup is 0,35; 8% of 5,35 is 0,428; the resulting
        // 4,922 rounds to 5, and 5 / 1936,27 ≈ 0,0026.
        QCOMPARE(itemRow(db(), int(rounded)), (QStringList{"5", "0", "0,35", "7", "0,428", "8", "5", "0,0026"}));
        const qint64 same = pasteInto(NodeKind::Item, 100, 11);
        // Levels 10 and 11 both have no rule, so the copy of item 100 equals the original.
        QCOMPARE(itemRow(db(), int(same)), untouchedItem(QStringLiteral("100"), QStringLiteral("20")));
        // The copied level brings its own rule, and its items their prices.
        QVERIFY(pasteInto(NodeKind::Level, 13, 14) > 0);
        QSqlQuery copies(db());
        QVERIFY(copies.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"curPrezzoValutaBase\" = 30000")));
        QVERIFY(copies.next());
        // A base price of 3 (30000 units) is held by the 12 fixture items, the copy of 100 and the
        // copies of level 13's items 103 and 106. The copy of 103 in level 14 is priced 5, so it
        // is not counted.
        QCOMPARE(copies.value(0).toInt(), 12 + 1 + 2);
    }

    // An undo puts a lone item back in its level, whose rule changed while the item was
    // deleted: it comes back priced by the rule of now, the rest of its row as it was.
    void anItemAnUndoPutsBackEndsAsItsLevelSaysNow()
    {
        const Money rate = rates::listSecondCurrencyRate(db(), 1, rates::repricingDefault);
        // The hand-down first gives item 103 the percentages 30 and 10 and the base price 5,85.
        const Status handedDown = UpdateSubLevels(db(), {RepricingStart::Kind::Level, 13}, QStringLiteral("30"),
                                                  QStringLiteral("10"), RoundingRule(), rate);
        QVERIFY2(handedDown.ok(), qPrintable(handedDown.error()));
        QCOMPARE(itemRow(db(), 103).mid(6), (QStringList{"5,85", "0,003"}));
        QVERIFY(undostore::deleteNode(db(), NodeKind::Item, 103));
        // The rule of level 13 changes while the item is deleted.
        QVERIFY(exec(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = ',99' WHERE \"IDLivello\" = 13")));
        // Undo gets the same pricing function that paste is given.
        const Result<undostore::Restored> restored = undostore::undo(db(), {}, &RoundPastedItem);
        QVERIFY2(restored, qPrintable(restored.error()));
        QSqlQuery back(db());
        // The restored item is found by cost 5 and markup 30; item 106 in the same level has
        // another cost, so one row matches, as the second next() confirms.
        QVERIFY(back.exec(QStringLiteral("SELECT \"IDVoceListino\" FROM \"tblVociListini\" WHERE \"IDLivello\" = 13 "
                                         "AND \"curCosto\" = 50000 AND \"curRicaricoPercentuale\" = 300000")));
        QVERIFY(back.next());
        const qint64 restoredId = back.value(0).toLongLong();
        // Only the two prices differ from the row before the deletion: 5,85 becomes 5,99, and 5,99
        // / 1936,27 ≈ 0,0031.
        QCOMPARE(itemRow(db(), restoredId), (QStringList{"5", "0", "1,5", "30", "0,65", "10", "5,99", "0,0031"}));
        QVERIFY(!back.next());
        // The item's history came back with it, and says what the rule of now did to its price.
        const Result<QList<history::Entry>> entries = history::ofItem(db(), restoredId);
        QVERIFY2(entries, qPrintable(entries.error()));
        QVERIFY(!entries->isEmpty());
        // The first entry is the newest.
        const history::Entry &newest = entries->constFirst();
        QCOMPARE(newest.origin, history::origin::reprice);
        QCOMPARE(newest.priceBefore, readMoney(QStringLiteral("5,85")));
        QCOMPARE(newest.price, readMoney(QStringLiteral("5,99")));
        // The rule changes only the price, so the recorded cost is the same before and after.
        QCOMPARE(newest.costBefore, newest.cost);
    }

    void rates_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("list with its second currency") << "list" << 1 << "1936,27";
        // List 2's second currency is the euro, whose rate is 1.
        QTest::newRow("list whose second currency is another") << "list" << 2 << "1";
        // List 4 names currency 0, list 5 names the franco deleted below, list 6 and currency 8 do
        // not exist; each one gets the fallback of 0,5.
        QTest::newRow("list without a second currency") << "list" << 4 << "0,5";
        QTest::newRow("list whose currency was deleted") << "list" << 5 << "0,5";
        QTest::newRow("list that does not exist") << "list" << 6 << "0,5";
        QTest::newRow("currency") << "currency" << 7 << "1936,27";
        QTest::newRow("currency that does not exist") << "currency" << 8 << "0,5";
    }

    void rates()
    {
        QFETCH(QString, lookup);
        QFETCH(int, id);
        QFETCH(QString, expected);
        // The franco is added so that list 5 can name it, then deleted so that list 5 points at no
        // currency row.
        QVERIFY(addCurrency(db(), 11, QStringLiteral("Franco"), "0,9"));
        QVERIFY(addList(db(), 4, 0));
        QVERIFY(addList(db(), 5, 11));
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblValute\" WHERE \"IDValuta\" = 11")));

        const Money whenMissing = readMoney(QStringLiteral("0,5"));
        // The lookup kind picks between the list's second-currency rate and a currency's own rate;
        // both take the same fallback.
        const Money rate = lookup == QLatin1String("list") ? rates::listSecondCurrencyRate(db(), id, whenMissing)
                                                           : rates::currencyRate(db(), id, whenMissing);
        QCOMPARE(plainMoneyText(rate), expected);
    }
};

QTEST_GUILESS_MAIN(TestUpdateSubLevels)
#include "tst_updatesublevels.moc"
