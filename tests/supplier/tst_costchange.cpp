/*
 * Tests ChangeCosts, countItemsBelow and parsePercent, giving each test function a new
 * TestDatabase filled by buildFixture. The fixture has one currency, two lists, a small level tree
 * and seven items whose stored amounts and prices are ones no repricing gives. allItems takes a
 * snapshot before a change, so any item left alone shows up as equal afterwards. The tests start a
 * change from a list or a level, then read rows back through itemRow. They compare those rows with
 * hand-worked numbers, or with what RepriceItem gives for the new cost, laid out by repricedRow in
 * the same column order.
 */
#include "supplier/CostChange.h"
#include "pricing/Repricing.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::run;
using brenzola::test::TestDatabase;

// QTest data columns need these metatype declarations to hold RepricingStart::Kind and
// std::optional<Money> values.
Q_DECLARE_METATYPE(brenzola::RepricingStart::Kind)
Q_DECLARE_METATYPE(std::optional<brenzola::Money>)

namespace {

// Lets the fixture and the checks write amounts in the comma-decimal notation, such as "1936,27",
// and go through readMoney as the code under test does.
Money money(const char *text)
{
    return readMoney(QString::fromLatin1(text));
}

// One fixture item, with its amounts kept as text until buildFixture and the tests convert them
// with money().
struct Item {
    int id;
    // The tblLivelli ID the item hangs from, which decides which starts reach it.
    int level;
    const char *cost;
    const char *vat;
    // Markup percentage: stored in curRicaricoPercentuale, and passed to RepriceItem as text when
    // the expected prices are worked out.
    const char *markup;
    const char *discount;
};

// List 1 has the lira (1936,27) as second currency.
//
//   list 1 ── 10 Ferramenta ── 11 Viti ── 12 Minuteria
//          └─ 20 Utensili
//   list 2 ── 40 Altro
//
// Every item carries percentages of its own, none of them its level's. Item 106 costs so
// much that its VAT leaves the range of Money.
const QList<Item> &fixtureItems()
{
    // The order matters: changeALevelAndItsSubLevels reads the first four entries by position as
    // items 100 to 103, so 106 must come after them. Because the list is static, it is built once
    // and the returned reference stays valid.
    static const QList<Item> items{
        {100, 10, "100", "20", "30", "10"},
        {101, 11, "12345,68", "22", "33,3333", "7,5"},
        {102, 12, "0,36", "4", "0", "0"},
        {103, 12, "0", "20", "50", "5"},
        {106, 12, "900000000000000", "20", "0", "0"},
        {104, 20, "80", "10", "25", "0"},
        {105, 40, "80", "10", "25", "0"},
    };
    return items;
}

// Joins every statement with &&, so the first failure skips the rest and gives false, which init's
// QVERIFY reports. Levels 10, 11 and 12 carry 990000 units (99) as their own markup and discount.
// An item priced with its level's percentages would therefore show it, and the level test counts
// that these three rows keep them.
bool buildFixture(QSqlDatabase db)
{
    // Currency 7 is what both lists name as IDValuta2, so list 2's items also get a second price
    // in lire.
    bool ok = exec(db, QStringLiteral("INSERT INTO \"tblValute\" (\"IDValuta\", \"strDenominazione\", \"curCambio\") "
                                      "VALUES (7, 'Lira', ?)"),
                   {money("1936,27").units()})
        && run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"IDValuta2\") "
                                  "VALUES (1, 'Ferramenta', 7), (2, 'Altro', 7)"))
        && run(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                  "\"strDescrizione\", \"curRicarico\", \"curSconto\") VALUES "
                                  "(10, 0, 1, 'Ferramenta', 990000, 990000), (11, 10, 1, 'Viti', 990000, 990000), "
                                  "(12, 11, 1, 'Minuteria', 990000, 990000), (20, 0, 1, 'Utensili', 0, 0), "
                                  "(40, 0, 2, 'Altro', 0, 0)"));
    // The markup and discount amounts and the two prices are 10000 to 40000 units, that is 1 to 4.
    for (const Item &item : fixtureItems()) {
        // Amounts and prices that no repricing gives, so that an item left alone shows it.
        ok = ok
            && exec(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"curCosto\", "
                                       "\"curAliquotaIVA\", \"curRicaricoPercentuale\", \"curScontoPercentuale\", "
                                       "\"curRicaricoImporto\", \"curScontoImporto\", \"curPrezzoValutaBase\", "
                                       "\"curPrezzoValuta2\") VALUES (?, ?, ?, ?, ?, ?, 10000, 20000, 30000, 40000)"),
                    {item.id, item.level, money(item.cost).units(), money(item.vat).units(), money(item.markup).units(),
                     money(item.discount).units()});
    }
    return ok;
}

// Cost, VAT, markup %, markup amount, discount %, discount amount, base price, second price.
QList<Money> itemRow(QSqlDatabase db, int id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                                 "\"curRicaricoImporto\", \"curScontoPercentuale\", \"curScontoImporto\", "
                                 "\"curPrezzoValutaBase\", \"curPrezzoValuta2\" FROM \"tblVociListini\" "
                                 "WHERE \"IDVoceListino\" = ?"));
    query.addBindValue(id);
    // A failed query or a missing ID leaves the list empty, which never equals a real eight-column
    // row, so such a mistake fails the comparison instead of passing.
    QList<Money> row;
    if (query.exec() && query.next()) {
        for (int n = 0; n < 8; ++n)
            row.append(Money::fromUnits(query.value(n).toLongLong()));
    }
    return row;
}

// The snapshot holds only the fixture's items, keyed by ID; rows a test adds later are not in it.
QHash<int, QList<Money>> allItems(QSqlDatabase db)
{
    QHash<int, QList<Money>> rows;
    for (const Item &item : fixtureItems())
        rows.insert(item.id, itemRow(db, item.id));
    return rows;
}

// Same column order as itemRow, so a RepriceItem result compares element by element with a stored
// row.
QList<Money> repricedRow(const RepricedItem &r)
{
    return {r.curCosto,         r.curAliquotaIVA,   r.curRicaricoPercentuale, r.curRicaricoImporto,
            r.curScontoPercentuale, r.curScontoImporto, r.curPrezzoValutaBase,   r.curPrezzoValuta2};
}

} // namespace

class TestCostChange : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;

    QSqlDatabase db() const { return m_t->db(); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        // A TestDatabase reports a failed setup through error(); empty text means it can be used.
        QVERIFY2(m_t->error().isEmpty(), qPrintable(m_t->error()));
        QVERIFY(buildFixture(db()));
    }

    // Dropping the database after every function means each init builds its fixture on a new one.
    void cleanup() { m_t.reset(); }

    // The new costs are worked out by hand and stored to the cent, a half cent up; the prices
    // are what RepriceItem gives for the new cost with the item's own VAT, markup and discount
    // at the list's rate.
    void changeALevelAndItsSubLevels_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QStringList>("newCosts"); // items 100, 101, 102, 103
        // Worked through: 12345,68 × 1,045 = 12901,2356, stored as 12901,24; 0,36 × 1,045 =
        // 0,3762, stored as 0,38; and a cost of 0 stays 0 whatever the percentage.
        QTest::newRow("+4,5 %") << "4,5" << QStringList{"104,5", "12901,24", "0,38", "0"};
        // 12345,68 × 0,9 = 11111,112, stored as 11111,11; 0,36 × 0,9 = 0,324, stored as 0,32.
        QTest::newRow("-10 %") << "-10" << QStringList{"90", "11111,11", "0,32", "0"};
        // 0,36 - 12,5 % = 0,315: the half cent goes up.
        QTest::newRow("-12,5 %") << "-12,5" << QStringList{"87,5", "10802,47", "0,32", "0"};
    }

    void changeALevelAndItsSubLevels()
    {
        QFETCH(QString, percent);
        QFETCH(QStringList, newCosts);
        const QHash<int, QList<Money>> before = allItems(db());

        // Starting at level 10 reaches levels 11 and 12 below it, but not level 20 (item 104) or
        // list 2 (item 105).
        const Status status = ChangeCosts(db(), {RepricingStart::Kind::Level, 10}, readMoney(percent)).status();
        QVERIFY2(status.ok(), qPrintable(status.error()));

        const Money lira = money("1936,27");
        const int changed[] = {100, 101, 102, 103};
        for (qsizetype n = 0; n < newCosts.size(); ++n) {
            const Item &item = fixtureItems().at(n);
            // Catches any reordering of fixtureItems that would pair a new cost with the wrong
            // item.
            QCOMPARE(item.id, changed[n]);
            // The item's own VAT, markup and discount are used with the lira rate; RepriceItem's
            // result is tested for presence before it is dereferenced.
            const auto expected = RepriceItem(readMoney(newCosts.at(n)), money(item.vat), QString::fromLatin1(item.markup),
                                              QString::fromLatin1(item.discount), lira);
            QVERIFY(expected);
            QCOMPARE(itemRow(db(), item.id), repricedRow(*expected));
        }
        // Too large to reprice, outside the level, in another list: as they were.
        for (const int id : {104, 105, 106})
            QCOMPARE(itemRow(db(), id), before.value(id));
        // The levels keep their own percentages: only the items' costs move.
        QSqlQuery levels(db());
        // 990000 units is the 99 that buildFixture gave levels 10, 11 and 12.
        QVERIFY(levels.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\" WHERE \"curRicarico\" = 990000")));
        QVERIFY(levels.next());
        QCOMPARE(levels.value(0).toInt(), 3);
    }

    // One item worked through by hand, so that the check above does not rest on RepriceItem
    // alone: 100 + 4,5 % = 104,5; VAT 20 % → 125,4; markup 30 % = 37,62 → 163,02; discount
    // 10 % = 16,302 → 146,718; / 1936,27 = 0,0758.
    void oneItemByHand()
    {
        // A list start reaches both top levels of list 1.
        const Status status = ChangeCosts(db(), {RepricingStart::Kind::List, 1}, money("4,5")).status();
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(itemRow(db(), 100), (QList<Money>{money("104,5"), money("20"), money("30"), money("37,62"), money("10"),
                                                   money("16,302"), money("146,718"), money("0,0758")}));
        // The whole list: the other top level too, never the other list.
        QCOMPARE(itemRow(db(), 104).first(), money("83,6"));
        // Item 105 belongs to list 2, so it keeps its cost of 80.
        QCOMPARE(itemRow(db(), 105).first(), money("80"));
    }

    // Each item's new price ends as the rule of its own level says, whatever the list's or the
    // upper level's; the second price follows the rounded one.
    void eachItemIsRoundedByItsLevelsRule()
    {
        // The list is given a rule of tens so that an item falling back on it would show that;
        // item 101, on level 11 with no rule, shows it does not.
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblListini\" SET \"strArrotondamento\" = '10' WHERE \"IDListino\" = 1")));
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = ',99' WHERE \"IDLivello\" = 10")));
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = '5' WHERE \"IDLivello\" = 20")));
        const Status status = ChangeCosts(db(), {RepricingStart::Kind::List, 1}, money("4,5")).status();
        QVERIFY2(status.ok(), qPrintable(status.error()));
        // 146,718 as worked out above.
        QCOMPARE(itemRow(db(), 100).mid(6), (QList<Money>{money("146,99"), money("0,0759")}));
        // 83,6 + 10 % VAT + 25 % markup = 114,95.
        QCOMPARE(itemRow(db(), 104).mid(6), (QList<Money>{money("115"), money("0,0594")}));
        // Level 11 has no rule of its own.
        const auto unrounded = RepriceItem(money("12901,24"), money("22"), QStringLiteral("33,3333"),
                                           QStringLiteral("7,5"), money("1936,27"));
        QVERIFY(unrounded);
        QCOMPARE(itemRow(db(), 101), repricedRow(*unrounded));
    }

    void count_data()
    {
        QTest::addColumn<RepricingStart::Kind>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("expected");
        using K = RepricingStart::Kind;
        // Counts take in every sub-level: list 1 gives 100 to 104 and 106; item 105 is in list 2.
        QTest::newRow("a list") << K::List << 1 << 6;
        // Level 10 gives 100, 101, 102, 103 and 106.
        QTest::newRow("a level with sub-levels") << K::Level << 10 << 5;
        QTest::newRow("the deepest level") << K::Level << 12 << 3;
        // Level 11 gives its own item 101 plus 102, 103 and 106 from level 12.
        QTest::newRow("a level without items") << K::Level << 11 << 4;
        QTest::newRow("a level that does not exist") << K::Level << 77 << -1;
        QTest::newRow("a list that does not exist") << K::List << 9 << -1;
    }

    void count()
    {
        QFETCH(RepricingStart::Kind, kind);
        QFETCH(int, id);
        QFETCH(int, expected);
        const Result<int> counted = countItemsBelow(db(), {kind, id});
        // A start that does not exist gives an error naming its ID, and ChangeCosts refuses the
        // same start.
        if (expected < 0) {
            QVERIFY(!counted.ok());
            QVERIFY2(counted.error().contains(QString::number(id)), qPrintable(counted.error()));
            QCOMPARE(ChangeCosts(db(), {kind, id}, money("5")).ok(), false);
        } else {
            QVERIFY2(counted.ok(), qPrintable(counted.error()));
            QCOMPARE(counted.value(), expected);
        }
    }

    // Levels the tree leaves out (an orphan, a loop, one hanging from itself, one hanging from
    // another list's level) are reached from no list, cannot be a start, and a change of the
    // whole list leaves their items alone.
    void levelsTheTreeLeavesOut()
    {
        // The levels are: 30, hanging from level 99, which does not exist; 31 below 30; 50 and 51,
        // each hanging from the other; 53, hanging from itself; and 45, in list 1 but under list
        // 2's level 40.
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                         "\"IDListino\", \"strDescrizione\") VALUES (30, 99, 1, 'Orfano'), "
                                         "(31, 30, 1, 'Sotto orfano'), (50, 51, 1, 'Giro A'), (51, 50, 1, 'Giro B'), "
                                         "(53, 53, 1, 'Se stesso'), (45, 40, 1, 'Sotto altro listino')")));
        // Each of these items has cost 100 and VAT 20 (1000000 and 200000 units), so an item that
        // is left alone still holds 1000000.
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                         "\"curCosto\", \"curAliquotaIVA\") VALUES (300, 30, 1000000, 200000), "
                                         "(310, 31, 1000000, 200000), (500, 50, 1000000, 200000), "
                                         "(530, 53, 1000000, 200000), (450, 45, 1000000, 200000)")));
        const Result<int> counted = countItemsBelow(db(), {RepricingStart::Kind::List, 1});
        QVERIFY2(counted.ok(), qPrintable(counted.error()));
        // Still the six fixture items: none of the items added here is counted.
        QCOMPARE(counted.value(), 6);
        for (const int level : {30, 31, 50, 53, 45}) {
            const Result<int> below = countItemsBelow(db(), {RepricingStart::Kind::Level, level});
            QVERIFY(!below.ok());
            // Each of these levels, asked as a start, gives the not-found error.
            QVERIFY2(below.error().contains(QStringLiteral("non si trova")), qPrintable(below.error()));
        }

        const Result<int> reached = ChangeCosts(db(), {RepricingStart::Kind::List, 1}, money("10"));
        QVERIFY2(reached.ok(), qPrintable(reached.error()));
        // The value ChangeCosts returns is the number of items it reached, which matches the count
        // taken beforehand.
        QCOMPARE(*reached, counted.value());
        QSqlQuery left(db());
        QVERIFY(left.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"IDVoceListino\" IN "
                                         "(300, 310, 500, 530, 450) AND \"curCosto\" = 1000000")));
        QVERIFY(left.next());
        QCOMPARE(left.value(0).toInt(), 5);
        // 80 + 10 % = 88: the item that can be reached did change.
        QCOMPARE(itemRow(db(), 104).first(), money("88"));
    }

    void percentsThatChangeNothing_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("refused");
        // A change of -100 % or less is refused, with an error that names 100%.
        QTest::newRow("-100 %: every cost would be 0") << "-100" << true;
        QTest::newRow("-150 %") << "-150" << true;
        // 0 % is accepted, yet the snapshot stays equal. Since the fixture's prices are ones no
        // repricing gives, this shows that nothing is recomputed either.
        QTest::newRow("0 %") << "0" << false;
    }

    void percentsThatChangeNothing()
    {
        QFETCH(QString, percent);
        QFETCH(bool, refused);
        const QHash<int, QList<Money>> before = allItems(db());
        const Status status = ChangeCosts(db(), {RepricingStart::Kind::List, 1}, readMoney(percent)).status();
        QCOMPARE(status.ok(), !refused);
        if (refused)
            QVERIFY2(status.error().contains(QStringLiteral("100%")), qPrintable(status.error()));
        QCOMPARE(allItems(db()), before);
    }

    // A row that refuses its update half-way leaves every row as it was; once it no longer
    // refuses, the same change goes through.
    void allOrNothing()
    {
        // Sets a trigger that raises an error when item 102 is updated: on Postgres through a
        // plpgsql function, otherwise with RAISE(ABORT) in the trigger body.
        const bool refuse = m_t->isPostgres()
            ? run(db(), QStringLiteral("CREATE FUNCTION \"fnRifiuta\"() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                                        "BEGIN IF OLD.\"IDVoceListino\" = 102 THEN RAISE EXCEPTION 'rifiutato'; END IF; "
                                        "RETURN NEW; END $body$"))
                && run(db(), QStringLiteral("CREATE TRIGGER \"trgRifiuta\" BEFORE UPDATE ON \"tblVociListini\" "
                                             "FOR EACH ROW EXECUTE FUNCTION \"fnRifiuta\"()"))
            : run(db(), QStringLiteral("CREATE TRIGGER \"trgRifiuta\" BEFORE UPDATE ON \"tblVociListini\" "
                                        "WHEN OLD.\"IDVoceListino\" = 102 BEGIN SELECT RAISE(ABORT, 'rifiutato'); END"));
        QVERIFY(refuse);
        const QHash<int, QList<Money>> before = allItems(db());

        const Status status = ChangeCosts(db(), {RepricingStart::Kind::List, 1}, money("4,5")).status();
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(QStringLiteral("rifiutato")), qPrintable(status.error()));
        // Rows updated before item 102 in the same change are back to their earlier values too.
        QCOMPARE(allItems(db()), before);

        QVERIFY(run(db(), m_t->isPostgres() ? QStringLiteral("DROP TRIGGER \"trgRifiuta\" ON \"tblVociListini\"")
                                            : QStringLiteral("DROP TRIGGER \"trgRifiuta\"")));
        const Status again = ChangeCosts(db(), {RepricingStart::Kind::List, 1}, money("4,5")).status();
        QVERIFY2(again.ok(), qPrintable(again.error()));
        // 0,36 + 4,5 % = 0,3762, stored as 0,38, once the trigger is gone.
        QCOMPARE(itemRow(db(), 102).first(), money("0,38"));
    }

    // More items than one batch holds: every one is written, and the progress moves forward
    // to the total between batches.
    void aLargeListIsWrittenInBatches()
    {
        constexpr int itemCount = 12000;
        QVERIFY(run(db(),
                    QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (3, 'Grande')")));
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                         "\"strDescrizione\") VALUES (300, 0, 3, 'A'), (301, 300, 3, 'B')")));
        // The recursive CTE counts x from 0 to itemCount - 1, giving 12000 items with IDs 10000 to
        // 21999, split between levels 300 and 301 by x % 2. Each has cost 100, VAT 20, markup 30
        // and discount 10.
        QVERIFY(exec(db(), QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                          "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                          "\"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                                          "\"curScontoPercentuale\") "
                                          "SELECT 10000 + x, 300 + x % 2, 1000000, 200000, 300000, 100000 FROM n"),
                     {itemCount - 1}));

        QList<QPair<int, int>> calls;
        const Result<int> reached = ChangeCosts(db(), {RepricingStart::Kind::List, 3}, money("-10"),
                                                [&](int done, int total) { calls.append({done, total}); });
        QVERIFY2(reached.ok(), qPrintable(reached.error()));
        QCOMPARE(*reached, itemCount);

        // Progress starts at zero and ends at the total, with at least one call strictly in
        // between, and the done count never goes down.
        QCOMPARE(calls.first(), qMakePair(0, itemCount));
        QCOMPARE(calls.last(), qMakePair(itemCount, itemCount));
        QVERIFY(std::any_of(calls.cbegin(), calls.cend(),
                            [](const QPair<int, int> &call) { return call.first > 0 && call.first < itemCount; }));
        for (qsizetype n = 1; n < calls.size(); ++n)
            QVERIFY(calls[n].first >= calls[n - 1].first);

        // 90 + 20 % = 108; + 30 % = 140,4; - 10 % = 126,36; no second currency: the same.
        QSqlQuery count(db());
        // In units: 900000 = 90, 324000 = 32,4 (30 % of 108), 140400 = 14,04 (10 % of 140,4) and
        // 1263600 = 126,36. List 3 has no IDValuta2, so the second price equals the base price.
        QVERIFY(count.exec(QStringLiteral(
            "SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"IDVoceListino\" >= 10000 AND \"curCosto\" = 900000 "
            "AND \"curRicaricoImporto\" = 324000 AND \"curScontoImporto\" = 140400 "
            "AND \"curPrezzoValutaBase\" = 1263600 AND \"curPrezzoValuta2\" = 1263600")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), itemCount);
    }

    void parsePercent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Money>>("expected");
        const auto m = [](const char *text) { return std::optional<Money>(money(text)); };
        QTest::newRow("comma, sign and %") << "+4,5 %" << m("4,5");
        QTest::newRow("negative whole") << "-3" << m("-3");
        QTest::newRow("dot and % close up") << "4.5%" << m("4,5");
        QTest::newRow("typographic minus, blanks around") << "  −10 % " << m("-10");
        QTest::newRow("no whole part") << ",25" << m("0,25");
        // Five decimals round to Money's four: 1,23455 becomes 1,2346.
        QTest::newRow("beyond four decimals rounds as Money") << "1,23455" << m("1,2346");
        QTest::newRow("zero") << "0" << m("0");
        QTest::newRow("empty") << "" << std::optional<Money>();
        QTest::newRow("only the sign") << "%" << std::optional<Money>();
        // Text with both a dot and a comma is refused rather than read as a thousands separator.
        QTest::newRow("two separators") << "1.000,5" << std::optional<Money>();
        QTest::newRow("a word") << "dieci" << std::optional<Money>();
        QTest::newRow("% before the number") << "% 5" << std::optional<Money>();
        QTest::newRow("two signs") << "+-5" << std::optional<Money>();
        QTest::newRow("exponent") << "1e3" << std::optional<Money>();
    }

    void parsePercent()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Money>, expected);
        // The namespace qualifier is needed: inside this slot, the bare name would find the member
        // parsePercent() instead of the free function.
        QCOMPARE(brenzola::parsePercent(text), expected);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCostChange)
#include "tst_costchange.moc"
