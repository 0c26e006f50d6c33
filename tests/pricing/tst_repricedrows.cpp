/*
 * Exercises the batch writers of repricing against a fresh test database. writeRepricedRows stores
 * given values into a chosen set of item columns. repriceSelectedItems reads the stored columns of
 * the items a selection picks, hands them to a repricer callback and writes what it returns. Every
 * test builds items through addItems, whose columns each hold a known value, so itemRow compared
 * with untouched shows exactly which columns a write touched. Writes run inside a Transaction that
 * the test either commits, or lets go out of scope to check that a stop requested by the progress
 * callback fails and the rollback restores every row.
 */
#include "core/Transaction.h"
#include "pricing/RepricedRows.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::run;
using brenzola::test::TestDatabase;

// Registers the column flags with the meta-type system so QFETCH can carry them through the data
// table of onlyTheNamedColumnsAreWritten.
Q_DECLARE_METATYPE(brenzola::RepricedColumns)

namespace {

// Identifier of the first item addItems creates; later items are addressed as offsets from it,
// such as firstItem + 7.
constexpr int firstItem = 100;

// Every stored column a repricing may write, as text, in the order of RepricedColumn.
QStringList itemRow(QSqlDatabase db, qint64 id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                                 "\"curRicaricoImporto\", \"curScontoPercentuale\", \"curScontoImporto\", "
                                 "\"curPrezzoValutaBase\", \"curPrezzoValuta2\", \"strDescrizione\", \"strUnitàDiMisura\" "
                                 "FROM \"tblVociListini\" WHERE \"IDVoceListino\" = ?"));
    query.addBindValue(id);
    QStringList row;
    // An item that does not exist, such as one deleted, yields an empty list, which
    // manyRowsAreWrittenInBatches relies on. Values come back as stored units in text, so the 1100
    // that repriced(100) writes reads as "1100".
    if (query.exec() && query.next()) {
        // Ten matches the ten columns selected above, in the same order as untouched and the
        // expected rows.
        for (int n = 0; n < 10; ++n)
            row.append(query.value(n).toString());
    }
    return row;
}

// Items firstItem … firstItem + count - 1, each column holding 1 … 8 and two texts, so that a
// column written shows it.
bool addItems(QSqlDatabase db, int count)
{
    // The list and level 10 are inserted first because every item hangs from level 10. The
    // recursive CTE counts x from 0 while x < count - 1, so the first bound value is count - 1 and
    // the second the offset: count 3 gives x = 0, 1, 2 and items 100, 101, 102.
    return run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'L')"))
        && run(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                  "\"strDescrizione\") VALUES (10, 0, 1, 'A')"))
        && exec(db, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                   "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"curCosto\", "
                                   "\"curAliquotaIVA\", \"curRicaricoPercentuale\", \"curRicaricoImporto\", "
                                   "\"curScontoPercentuale\", \"curScontoImporto\", \"curPrezzoValutaBase\", "
                                   "\"curPrezzoValuta2\", \"strDescrizione\", \"strUnitàDiMisura\") "
                                   "SELECT ? + x, 10, 1, 2, 3, 4, 5, 6, 7, 8, 'vecchia', 'PZ' FROM n"),
                {count - 1, firstItem});
}

// The row itemRow returns for an item addItems made and no write touched.
const QStringList untouched{"1", "2", "3", "4", "5", "6", "7", "8", "vecchia", "PZ"};

// The new values of an item: 1000 + its identifier in the first column, + 1 in the next …
RepricedRow repriced(qint64 id)
{
    // Id 100 gives 1100 for the cost up to 1107 for the second price, so every column differs from
    // the others and from the 1 … 8 addItems stores.
    const qint64 base = 1000 + id;
    RepricedItem item;
    item.curCosto = Money::fromUnits(base);
    item.curAliquotaIVA = Money::fromUnits(base + 1);
    item.curRicaricoPercentuale = Money::fromUnits(base + 2);
    item.curRicaricoImporto = Money::fromUnits(base + 3);
    item.curScontoPercentuale = Money::fromUnits(base + 4);
    item.curScontoImporto = Money::fromUnits(base + 5);
    item.curPrezzoValutaBase = Money::fromUnits(base + 6);
    item.curPrezzoValuta2 = Money::fromUnits(base + 7);
    // The row pairs the identifier with all eight values; which of them reach the table depends
    // only on the columns passed to the writer.
    return {id, item};
}

} // namespace

// Each test gets a new database in init and drops it in cleanup, so no test sees another's rows.
class TestRepricedRows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;

    QSqlDatabase db() const { return m_t->db(); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        // A database that failed to build reports its error here, so a failure points at setup
        // rather than at the write.
        QVERIFY2(m_t->error().isEmpty(), qPrintable(m_t->error()));
    }

    void cleanup() { m_t.reset(); }

    // The column sets the hand-down, the cost change and the import write: those named take
    // the new values, every other column keeps its own. The texts include what could end an
    // array element or a statement early.
    void onlyTheNamedColumnsAreWritten_data()
    {
        QTest::addColumn<RepricedColumns>("columns");
        QTest::addColumn<QStringList>("expected"); // item 100
        // As the expected rows show, repricedAmounts is the markup amount, the discount amount and
        // the two prices (1103, 1105, 1106, 1107 in every row). The hand-down adds the two
        // percentages and keeps cost and VAT at 1 and 2.
        QTest::newRow("hand-down")
            << (RepricedColumn::RicaricoPercentuale | RepricedColumn::ScontoPercentuale | repricedAmounts)
            << QStringList{"1", "2", "1102", "1103", "1104", "1105", "1106", "1107", "vecchia", "PZ"};
        // The cost change writes the cost and the amounts, while VAT and both percentages keep 2,
        // 3 and 5.
        QTest::newRow("cost change") << (RepricedColumn::Costo | repricedAmounts)
                                     << QStringList{"1100", "2", "3", "1103", "5", "1105", "1106", "1107", "vecchia", "PZ"};
        // The import names every column; its description holds quotes, a comma, braces, a
        // backslash, a semicolon and an apostrophe, and the unit an accented letter.
        QTest::newRow("import") << (RepricedColumn::Costo | RepricedColumn::AliquotaIVA | RepricedColumn::RicaricoPercentuale
                                    | RepricedColumn::ScontoPercentuale | repricedAmounts | RepricedColumn::Descrizione
                                    | RepricedColumn::UnitaDiMisura)
                                << QStringList{"1100", "1101", "1102", "1103", "1104", "1105", "1106", "1107",
                                               "Vite \"M4\", {10} \\ pezzi; 'ok'", "Unà"};
        // Text alone: every amount keeps 1 … 8 and only the description changes.
        QTest::newRow("description only") << RepricedColumns(RepricedColumn::Descrizione)
                                          << QStringList{"1", "2", "3", "4", "5", "6", "7", "8",
                                                         "Vite \"M4\", {10} \\ pezzi; 'ok'", "PZ"};
    }

    void onlyTheNamedColumnsAreWritten()
    {
        QFETCH(RepricedColumns, columns);
        QFETCH(QStringList, expected);
        // Three items so that 101, lying between the two rows written, shows that a row left out
        // of rows is not touched.
        QVERIFY(addItems(db(), 3));

        const std::vector<RepricedRow> rows{repriced(100), repriced(102)};
        // Texts pair with rows by position: the first with item 100, the second, null on both
        // sides, with item 102.
        const std::vector<ItemTexts> texts{{QStringLiteral("Vite \"M4\", {10} \\ pezzi; 'ok'"), QStringLiteral("Unà")},
                                           {QString(), QString()}};
        Transaction transaction(db());
        const Status status = writeRepricedRows(db(), columns, rows, texts);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(transaction.commit().ok());

        QCOMPARE(itemRow(db(), 100), expected);
        QCOMPARE(itemRow(db(), 101), untouched);
    }

    // More rows than a batch holds, one of them deleted by another user meanwhile: every row
    // that is there is written, the missing one is no error, and the caller hears the count
    // grow to the total.
    void manyRowsAreWrittenInBatches()
    {
        // 12000 items are more than one batch, as the two or more progress steps asserted below
        // confirm.
        constexpr int itemCount = 12000;
        QVERIFY(addItems(db(), itemCount));
        // Item 107 goes after the rows are built, as if another user deleted it before the write.
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDVoceListino\" = ?"), {firstItem + 7}));

        std::vector<RepricedRow> rows;
        for (int n = 0; n < itemCount; ++n)
            rows.push_back(repriced(firstItem + n));
        QList<qsizetype> steps;
        Transaction transaction(db());
        // No texts are passed, as the columns name none.
        const Status status = writeRepricedRows(db(), RepricedColumn::Costo | repricedAmounts, rows, {},
                                                [&](qsizetype written) {
                                                    steps.append(written);
                                                    return true;
                                                });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(transaction.commit().ok());

        QVERIFY(steps.size() >= 2);
        // Steps are running totals, not sizes per batch; the last one counts every row given, the
        // deleted item included.
        QCOMPARE(steps.last(), itemCount);
        QVERIFY(std::is_sorted(steps.cbegin(), steps.cend()));
        QSqlQuery count(db());
        // One query checks two written columns and the kept VAT together; it matches 11999 rows,
        // every item but 107.
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" "
                                          "WHERE \"curCosto\" = 1000 + \"IDVoceListino\" "
                                          "AND \"curPrezzoValuta2\" = 1007 + \"IDVoceListino\" AND \"curAliquotaIVA\" = 2")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), itemCount - 1);
        QVERIFY(itemRow(db(), firstItem + 7).isEmpty());
    }

    // A caller that stops after the first batch gets the stop as a failure; its rollback
    // leaves every item as it was. The same transaction can then write again.
    void aStopFailsAndTheRollbackKeepsEverything()
    {
        // 6000 items, so the first progress call comes with batches still left to write.
        constexpr int itemCount = 6000;
        QVERIFY(addItems(db(), itemCount));
        std::vector<RepricedRow> rows;
        for (int n = 0; n < itemCount; ++n)
            rows.push_back(repriced(firstItem + n));
        {
            // The scope ends without a commit, which rolls back what the first batch wrote.
            Transaction transaction(db());
            int calls = 0;
            const Status stopped = writeRepricedRows(db(), repricedAmounts, rows, {}, [&](qsizetype) {
                ++calls;
                // Returning false asks the writer to stop; it must then report stoppedText() and
                // never call back again.
                return false;
            });
            QCOMPARE(stopped.error(), stoppedText());
            QCOMPARE(calls, 1);
        }
        for (const int id : {firstItem, firstItem + itemCount - 1})
            QCOMPARE(itemRow(db(), id), untouched);

        Transaction transaction(db());
        // A new transaction on the same connection writes all rows without a progress callback.
        const Status again = writeRepricedRows(db(), repricedAmounts, rows);
        QVERIFY2(again.ok(), qPrintable(again.error()));
        QVERIFY(transaction.commit().ok());
        // Column 3 is the markup amount, 1103 for item 100.
        QCOMPARE(itemRow(db(), firstItem).at(3), QStringLiteral("1103"));
    }

    // Texts named in the columns need one per row; a short list writes nothing.
    void textsMustMatchTheRows()
    {
        // No transaction is opened: the mismatch must be refused before anything is written, so
        // item 100 keeps its cost of 1 although Costo is named.
        QVERIFY(addItems(db(), 2));
        const std::vector<RepricedRow> rows{repriced(100), repriced(101)};
        const std::vector<ItemTexts> texts{{QStringLiteral("nuova"), QStringLiteral("KG")}};
        const Status status = writeRepricedRows(db(), RepricedColumn::Costo | RepricedColumn::Descrizione, rows, texts);
        QVERIFY(!status.ok());
        QCOMPARE(itemRow(db(), 100), untouched);
    }

    // A repricer driven by the stored cost: 0 leaves the item alone, 9 gives it the two
    // percentages only, anything else every amount. The items of another level are not
    // selected and stay as they were, and a cost read as NULL reaches the repricer as nothing.
    void eachSelectedItemTakesWhatItsRepricerGives()
    {
        QVERIFY(addItems(db(), 5));
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                         "\"IDListino\", \"strDescrizione\") VALUES (20, 0, 1, 'B')")));
        // Item 104 moves to level 20, outside the selection on level 10 below.
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"IDLivello\" = 20 WHERE \"IDVoceListino\" = 104")));
        // Costs 0 and 9 are the cues the repricer below reacts to; items 100 and 103 keep cost 1.
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"curCosto\" = 0 WHERE \"IDVoceListino\" = 101")));
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"curCosto\" = 9 WHERE \"IDVoceListino\" = 102")));

        const RepricedColumns percentages = RepricedColumn::RicaricoPercentuale | RepricedColumn::ScontoPercentuale;
        // Collects every stored row the repricer receives, to check the order and the nulls of the
        // values read.
        QList<QList<std::optional<qint64>>> seen;
        const Repricer reprice = [&](std::span<const std::optional<qint64>> stored) -> RepricedValues {
            seen.append(QList<std::optional<qint64>>(stored.begin(), stored.end()));
            // A cost read as NULL falls through as -1 and would take every amount.
            const qint64 cost = stored[0].value_or(-1);
            if (cost == 0)
                return {};
            // The cost times 100 picks the values: cost 1 gives repriced(100), 1100 … 1107; cost 9
            // gives repriced(900), 1900 … 1907.
            RepricedItem item = repriced(cost * 100).item;
            if (cost == 9)
                return {percentages, item};
            return {percentages | repricedAmounts, item};
        };
        // Stored values reach the repricer in this order; addItems never sets strCodice, so the
        // second value arrives empty.
        static constexpr std::string_view reads[] = {"curCosto", "strCodice"};
        // A selection is a prefix, a condition on the items under alias v, and its bound values;
        // level 10 picks items 100 … 103.
        const ItemSelection level{{}, QStringLiteral("v.\"IDLivello\" = ?"), {10}};
        QList<qsizetype> steps;
        Transaction transaction(db());
        const Status status = repriceSelectedItems(db(), percentages | repricedAmounts, level, reads, reprice,
                                                   [&](qsizetype handled) {
                                                       steps.append(handled);
                                                       return true;
                                                   });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(transaction.commit().ok());

        // The total counts every selected item, item 101 included although its repricer returned
        // nothing.
        QCOMPARE(steps.last(), 4);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().size(), 2);
        QVERIFY(!seen.first().at(1).has_value());
        // Cost 1 → the values of "item" 100: 1000 + 100 + n.
        QCOMPARE(itemRow(db(), 100), (QStringList{"1", "2", "1102", "1103", "1104", "1105", "1106", "1107", "vecchia", "PZ"}));
        QCOMPARE(itemRow(db(), 101), (QStringList{"0", "2", "3", "4", "5", "6", "7", "8", "vecchia", "PZ"}));
        // Item 102 takes only the two percentages of repriced(900), 1902 and 1904; its amounts
        // stay 4, 6, 7 and 8.
        QCOMPARE(itemRow(db(), 102), (QStringList{"9", "2", "1902", "4", "1904", "6", "7", "8", "vecchia", "PZ"}));
        // Item 103 also costs 1, so it takes the same values as item 100, base price 1106.
        QCOMPARE(itemRow(db(), 103).at(6), QStringLiteral("1106"));
        QCOMPARE(itemRow(db(), 104), untouched);

        const Result<qsizetype> counted = countSelectedItems(db(), level);
        QVERIFY2(counted.ok(), qPrintable(counted.error()));
        QCOMPARE(*counted, 4);

        // The function SQLite computes the values with means nothing outside a repricing.
        if (db().driverName() == QLatin1String("QSQLITE")) {
            QSqlQuery stray(db());
            // The call must fail once the repricing has returned.
            QVERIFY(!stray.exec(QStringLiteral("SELECT brenzola_valore_riprezzato(0, 1, 2)")));
        }
    }

    // Texts are not computed, and a repricing that names them writes nothing.
    void textsAreNotRepriced()
    {
        QVERIFY(addItems(db(), 1));
        // The repricer would give only Costo, yet naming Descrizione in the columns is enough for
        // the whole call to fail and write nothing.
        const Status status = repriceSelectedItems(
            db(), RepricedColumn::Costo | RepricedColumn::Descrizione, {{}, QStringLiteral("1 = 1"), {}}, {},
            [](std::span<const std::optional<qint64>>) { return RepricedValues{RepricedColumn::Costo, repriced(0).item}; });
        QVERIFY(!status.ok());
        QCOMPARE(itemRow(db(), firstItem), untouched);
    }

    // Thousands of items: the caller hears the count grow to the total and can stop the
    // write between two steps; the stop is a failure whose rollback keeps every item.
    void aRepricingOfManyItemsReportsAndStops()
    {
        constexpr int itemCount = 6000;
        QVERIFY(addItems(db(), itemCount));
        const Repricer reprice = [](std::span<const std::optional<qint64>> stored) {
            // Reads the identifier, so item n gets repriced(n + 1), cost 1001 + n: item 100 gets
            // 1101.
            return RepricedValues{RepricedColumn::Costo, repriced(stored[0].value_or(0) + 1).item};
        };
        static constexpr std::string_view reads[] = {"IDVoceListino"};
        // The prefix declares a CTE that takes the single bound value 10 through its placeholder,
        // and the condition selects the levels it holds, so every item matches.
        const ItemSelection all{QStringLiteral("WITH s(x) AS (SELECT CAST(? AS INTEGER))"), QStringLiteral("v.\"IDLivello\" IN (SELECT x FROM s)"),
                                {10}};
        {
            Transaction transaction(db());
            int calls = 0;
            const Status stopped = repriceSelectedItems(db(), RepricedColumn::Costo, all, reads, reprice, [&](qsizetype) {
                ++calls;
                return false;
            });
            QCOMPARE(stopped.error(), stoppedText());
            QCOMPARE(calls, 1);
        }
        // The last item is checked because even the rows of the first batch were rolled back,
        // leaving the whole range as addItems made it.
        QCOMPARE(itemRow(db(), firstItem + itemCount - 1), untouched);

        QList<qsizetype> steps;
        Transaction transaction(db());
        const Status done = repriceSelectedItems(db(), RepricedColumn::Costo, all, reads, reprice, [&](qsizetype handled) {
            steps.append(handled);
            return true;
        });
        QVERIFY2(done.ok(), qPrintable(done.error()));
        QVERIFY(transaction.commit().ok());
        QVERIFY(steps.size() >= 2);
        QVERIFY(std::is_sorted(steps.cbegin(), steps.cend()));
        QCOMPARE(steps.last(), itemCount);
        QSqlQuery count(db());
        // Cost 1001 + id with VAT still 2 on all 6000 items shows each one was written once with
        // its own value.
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" "
                                          "WHERE \"curCosto\" = 1001 + \"IDVoceListino\" AND \"curAliquotaIVA\" = 2")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), itemCount);
    }
};

QTEST_GUILESS_MAIN(TestRepricedRows)
#include "tst_repricedrows.moc"
