/*
 * Tests the price history that operations on a fresh test database write. These operations are
 * repricing, handing percentages down a list or level, cost changes, supplier import and the item
 * dialog save. Each one should write a row, with the current user and an origin, only for items
 * whose cost or price actually changed, and nothing when it is cancelled or refused. Other tests
 * follow the history through delete, undo and paste. They also check the CSV and workbook sheet of
 * price changes built from the history, and the schema upgrade that adds the history tables.
 */
#include "core/CurrentUser.h"
#include "core/Schema.h"
#include "pricelist/PasteStore.h"
#include "pricelist/UndoStore.h"
#include "pricing/PriceCalculation.h"
#include "pricing/PriceHistory.h"
#include "pricing/Repricing.h"
#include "pricing/RowStore.h"
#include "supplier/CostChange.h"
#include "supplier/CsvReader.h"
#include "supplier/PriceChanges.h"
#include "supplier/SupplierFile.h"
#include "supplier/SupplierImport.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::run;
using brenzola::test::TestDatabase;

// Lets RepricingStart::Kind be a QTest data column in handDown_data.
Q_DECLARE_METATYPE(brenzola::RepricingStart::Kind)

namespace {

Money money(const char *text)
{
    // Reads with the program's own number format, so "123,45" uses a comma for decimals.
    return readMoney(QString::fromLatin1(text));
}

// list 1 ── 10 Ferramenta (item 100 A1) ── 11 Viti (item 101 B1)
// list 2 ── 40 Altro (item 105 C1)
// Every item is stored as its own percentages price it, so that a repricing that changes
// nothing finds nothing to record.
bool buildFixture(QSqlDatabase db)
{
    bool ok = run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Ferramenta'), (2, 'Altro')"))
        && run(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                  "\"strDescrizione\") VALUES (10, 0, 1, 'Ferramenta'), (11, 10, 1, 'Viti'), (40, 0, 2, 'Altro')"));
    struct Item {
        int id;
        int level;
        const char *code;
        const char *cost;
    };
    for (const Item &item : {Item{100, 10, "A1", "100"}, Item{101, 11, "B1", "50"}, Item{105, 40, "C1", "80"}}) {
        // The stored columns come from RepriceItem with VAT 22, markup 30 and discount 10. This
        // keeps each item consistent with its percentages, so a later reprice with the same
        // figures changes nothing.
        const RepricedItem p = *RepriceItem(money(item.cost), money("22"), money("30"), money("10"), rates::repricingDefault);
        // Money values are bound as raw units. The sheet test relies on the same scale: 1210000
        // units read back as 121,00.
        ok = ok
            && exec(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                       "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                                       "\"curRicaricoImporto\", \"curScontoPercentuale\", \"curScontoImporto\", "
                                       "\"curPrezzoValutaBase\", \"curPrezzoValuta2\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {item.id, item.level, QString::fromLatin1(item.code), QStringLiteral("Voce %1").arg(item.code),
                     p.curCosto.units(), p.curAliquotaIVA.units(), p.curRicaricoPercentuale.units(),
                     p.curRicaricoImporto.units(), p.curScontoPercentuale.units(), p.curScontoImporto.units(),
                     p.curPrezzoValutaBase.units(), p.curPrezzoValuta2.units()});
    }
    return ok;
}

struct Stored {
    Money cost;
    Money price;
};

Stored stored(QSqlDatabase db, qint64 id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"curCosto\", \"curPrezzoValutaBase\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = ?"));
    query.addBindValue(id);
    // A missing row or a failed query gives a default Stored, so a comparison fails instead of the
    // test crashing.
    if (!query.exec() || !query.next())
        return {};
    return {Money::fromUnits(query.value(0).toLongLong()), Money::fromUnits(query.value(1).toLongLong())};
}

// other excludes one identifier, so a pasted copy can be found even though it has the same code as
// the original. The result is 0 when no such item exists.
qint64 idOfCode(QSqlDatabase db, const QString &code, qint64 other = 0)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"IDVoceListino\" FROM \"tblVociListini\" WHERE \"strCodice\" = ? AND \"IDVoceListino\" <> ?"));
    query.addBindValue(code);
    query.addBindValue(other);
    return query.exec() && query.next() ? query.value(0).toLongLong() : 0;
}

int historyRows(QSqlDatabase db)
{
    QSqlQuery query(db);
    // −1 marks a failed query, so it can never match an expected count.
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblStoricoPrezzi\"")) && query.next() ? query.value(0).toInt() : -1;
}

// The items that got a history row, each with its origin.
QMap<qint64, QString> origins(QSqlDatabase db)
{
    QMap<qint64, QString> found;
    QSqlQuery query(db);
    // Keyed by item, so an item with several history rows appears only once. The tests that use
    // this make at most one change per item.
    query.exec(QStringLiteral("SELECT \"IDVoceListino\", \"strOrigine\" FROM \"tblStoricoPrezzi\""));
    while (query.next())
        found.insert(query.value(0).toLongLong(), query.value(1).toString());
    return found;
}

} // namespace

class TestPriceHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;
    QSqlDatabase db() const { return m_t->db(); }

    // Gives an item a markup its price does not show yet, so that a repricing changes it.
    bool unsettle(qint64 id)
    {
        // Only the percentage changes, not the stored price, so the next reprice produces a price
        // change that gets recorded.
        return exec(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"curRicaricoPercentuale\" = ? WHERE \"IDVoceListino\" = ?"),
                    {money("50").units(), id});
    }

private Q_SLOTS:
    void init()
    {
        // Each test gets a new database with the fixture, and the current user is reset to
        // "mario", the name the history rows must carry.
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        QVERIFY2(db().isOpen(), qPrintable(m_t->error()));
        QVERIFY(buildFixture(db()));
        CurrentUser() = CurrentUserRecord();
        CurrentUser().userName = QStringLiteral("mario");
    }

    void cleanup() { m_t.reset(); }

    void repriceRecordsOnlyWhatChanged()
    {
        // The fixture is already consistent, so this first reprice must record nothing.
        QVERIFY(RepriceBelow(db(), {RepricingStart::Kind::List, 1}));
        QCOMPARE(historyRows(db()), 0);

        QVERIFY(unsettle(101));
        const Stored before = stored(db(), 101);
        QVERIFY(RepriceBelow(db(), {RepricingStart::Kind::List, 1}));
        const Stored after = stored(db(), 101);
        // This confirms the reprice really moved the price; otherwise the single history row below
        // would prove nothing.
        QVERIFY(after.price != before.price);

        const Result<QList<history::Entry>> entries = history::ofItem(db(), 101);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 1);
        const history::Entry &entry = entries->constFirst();
        QCOMPARE(entry.user, QStringLiteral("mario"));
        QCOMPARE(entry.origin, history::origin::reprice);
        QCOMPARE(entry.costBefore, before.cost);
        QCOMPARE(entry.cost, after.cost);
        QCOMPARE(entry.priceBefore, before.price);
        QCOMPARE(entry.price, after.price);
        QVERIFY(QDateTime::fromString(entry.date, Qt::ISODate).isValid());
        QCOMPARE(historyRows(db()), 1);
    }

    void handDown_data()
    {
        QTest::addColumn<RepricingStart::Kind>("kind");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QList<qint64>>("reached");
        QTest::addColumn<QString>("origin");
        // A list reaches every item under both of its levels (100 and 101), while level 11 reaches
        // only 101. Item 105 belongs to list 2 and must stay out of the history in both cases.
        QTest::newRow("list") << RepricingStart::Kind::List << qint64(1) << QList<qint64>{100, 101} << history::origin::list;
        QTest::newRow("level") << RepricingStart::Kind::Level << qint64(11) << QList<qint64>{101} << history::origin::level;
    }

    void handDown()
    {
        QFETCH(RepricingStart::Kind, kind);
        QFETCH(qint64, start);
        QFETCH(QList<qint64>, reached);
        QFETCH(QString, origin);
        QVERIFY(UpdateSubLevels(db(), {kind, start}, QStringLiteral("40"), QStringLiteral("10"), RoundingRule(),
                                rates::repricingDefault));
        QMap<qint64, QString> expected;
        for (const qint64 id : reached)
            expected.insert(id, origin);
        QCOMPARE(origins(db()), expected);

        // Handing the same percentages down again changes no price.
        QVERIFY(UpdateSubLevels(db(), {kind, start}, QStringLiteral("40"), QStringLiteral("10"), RoundingRule(),
                                rates::repricingDefault));
        // The second hand-down adds no rows, so the count stays at one per reached item.
        QCOMPARE(historyRows(db()), int(reached.size()));
    }

    // More items than one statement of history rows takes, and not a whole number of such
    // statements: every item gets its own row, with its own prices before and after.
    void aHandDownOfManyItemsRecordsEachOne()
    {
        constexpr int count = 250;
        for (int n = 0; n < count; ++n) {
            // Item n costs 10 plus n units and is priced at 1 plus n units. Each item's old price
            // is therefore its cost minus the units in 9, which lets the check query match each
            // history row to its own item.
            QVERIFY(exec(db(), QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                              "\"strCodice\", \"curCosto\", \"curAliquotaIVA\", \"curPrezzoValutaBase\") "
                                              "VALUES (?, 11, ?, ?, ?, ?)"),
                         {1000 + n, QStringLiteral("M%1").arg(n), money("10").units() + n, money("22").units(),
                          money("1").units() + n}));
        }
        QVERIFY(UpdateSubLevels(db(), {RepricingStart::Kind::List, 1}, QStringLiteral("40"), QStringLiteral("10"),
                                RoundingRule(), rates::repricingDefault));
        // The 250 new items plus A1 and B1, whose price changes when the markup goes from 30 to
        // 40.
        QCOMPARE(historyRows(db()), count + 2);
        QSqlQuery check(db());
        check.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM \"tblStoricoPrezzi\" h JOIN \"tblVociListini\" v ON v.\"IDVoceListino\" = h.\"IDVoceListino\" "
            "WHERE v.\"IDVoceListino\" >= 1000 AND h.\"curCostoPrima\" = v.\"curCosto\" AND h.\"curCosto\" = v.\"curCosto\" "
            "AND h.\"curPrezzoPrima\" = v.\"curCosto\" - ? AND h.\"curPrezzo\" = v.\"curPrezzoValutaBase\" "
            "AND h.\"curPrezzo\" > h.\"curPrezzoPrima\" AND h.\"strUtente\" = 'mario' AND h.\"strOrigine\" = ?"));
        check.addBindValue(money("10").units() - money("1").units());
        check.addBindValue(history::origin::list);
        QVERIFY(check.exec() && check.next());
        QCOMPARE(check.value(0).toInt(), count);
    }

    void costChangeAndItsRollback()
    {
        std::atomic_bool cancelled = true;
        // A cancellation flag already set makes ChangeCosts fail. It must leave no history and no
        // changed cost.
        QVERIFY(!ChangeCosts(db(), {RepricingStart::Kind::Level, 10}, money("10"), WriteControl({}, &cancelled)));
        QCOMPARE(historyRows(db()), 0);
        QCOMPARE(stored(db(), 100).cost, money("100"));

        // Level 10 includes its sublevel 11, so both A1 and B1 change. A1's cost goes from 100 to
        // 110.
        QVERIFY(ChangeCosts(db(), {RepricingStart::Kind::Level, 10}, money("10"), {}));
        const QMap<qint64, QString> expected{{100, history::origin::costChange}, {101, history::origin::costChange}};
        QCOMPARE(origins(db()), expected);
        const Result<QList<history::Entry>> entries = history::ofItem(db(), 100);
        QCOMPARE(entries->constFirst().costBefore, money("100"));
        QCOMPARE(entries->constFirst().cost, money("110"));
    }

    void importRecordsChangedItemsOnly()
    {
        // A1 costs more, B1 stays, N1 is new: only A1 has a history.
        const supplier::Table file =
            supplier::readText(QByteArrayLiteral("codice;costo;iva\nA1;120;22\nB1;50;22\nN1;5;22\n")).value();
        const supplier::Mapping mapping{0, -1, -1, 1, 2, true, false, false, QChar()};
        std::atomic_bool cancelled = true;
        // A cancelled import must fail without writing any history.
        QVERIFY(!supplier::apply(db(), 10, file, mapping, nullptr, {}, &cancelled));
        QCOMPARE(historyRows(db()), 0);

        const Result<supplier::Plan> applied = supplier::apply(db(), 10, file, mapping);
        QVERIFY2(applied, qPrintable(applied.error()));
        // N1 is created by the import but gets no history row, because a new item has no earlier
        // price.
        QVERIFY(idOfCode(db(), QStringLiteral("N1")) != 0);
        const QMap<qint64, QString> expected{{100, history::origin::import}};
        QCOMPARE(origins(db()), expected);
        QCOMPARE(history::ofItem(db(), 100)->constFirst().cost, money("120"));
    }

    void itemDialogSave()
    {
        const auto load = [&] { return rows::loadRow(db(), "tblVociListini", "IDVoceListino", 100).value().value(); };
        QSqlRecord asRead = load();
        QSqlRecord row = asRead;
        rows::set(row, QStringLiteral("strDescrizione"), QStringLiteral("Solo il nome"));
        // Changing only the description is saved, but writes no history.
        QVERIFY(history::updateItem(db(), asRead, row));
        QCOMPARE(historyRows(db()), 0);

        asRead = load();
        row = asRead;
        rows::setMoney(row, QStringLiteral("curCosto"), money("90"));
        rows::setMoney(row, QStringLiteral("curPrezzoValutaBase"), money("123,45"));
        QVERIFY(history::updateItem(db(), asRead, row));
        const Result<QList<history::Entry>> entries = history::ofItem(db(), 100);
        QCOMPARE(entries->size(), 1);
        QCOMPARE(entries->constFirst().origin, history::origin::item);
        QCOMPARE(entries->constFirst().cost, money("90"));
        QCOMPARE(entries->constFirst().price, money("123,45"));

        // A save refused because another user changed the row leaves no history either.
        QVERIFY(!history::updateItem(db(), asRead, row));
        QCOMPARE(historyRows(db()), 1);
    }

    void historyFollowsItemThroughDeleteAndUndo()
    {
        QVERIFY(unsettle(101));
        QVERIFY(RepriceBelow(db(), {RepricingStart::Kind::Level, 11}));
        QCOMPARE(historyRows(db()), 1);

        QVERIFY(undostore::deleteNode(db(), NodeKind::Item, 101));
        // Once its item is deleted, the history is no longer returned for that identifier.
        QVERIFY(history::ofItem(db(), 101)->isEmpty());
        // A new item takes the deleted one's identifier: the old history is not its.
        QVERIFY(exec(db(), QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\") "
                                          "VALUES (101, 11, 'Z9')")));
        QVERIFY(history::ofItem(db(), 101)->isEmpty());

        // Undo brings B1 back under a new identifier, and its single reprice row follows it there.
        // Nothing is attached to 101, which now belongs to Z9.
        QVERIFY(undostore::undo(db()));
        const qint64 restored = idOfCode(db(), QStringLiteral("B1"));
        QVERIFY(restored != 0 && restored != 101);
        const Result<QList<history::Entry>> entries = history::ofItem(db(), restored);
        QCOMPARE(entries->size(), 1);
        QCOMPARE(entries->constFirst().origin, history::origin::reprice);
        QVERIFY(history::ofItem(db(), 101)->isEmpty());
    }

    void historyOfDeletedItemsEndsWithTheNextDelete()
    {
        QVERIFY(unsettle(101));
        QVERIFY(RepriceBelow(db(), {RepricingStart::Kind::Level, 11}));
        // The level containing B1 is deleted first. Deleting item 105 next leaves nothing in
        // tblUndoStoricoPrezzi and nothing in the history, so the earlier delete's history is
        // dropped, not kept for undo.
        QVERIFY(undostore::deleteNode(db(), NodeKind::Level, 11));
        QVERIFY(undostore::deleteNode(db(), NodeKind::Item, 105));
        QSqlQuery query(db());
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblUndoStoricoPrezzi\"")) && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
        QCOMPARE(historyRows(db()), 0);
    }

    void pastedCopyStartsWithoutHistory()
    {
        QVERIFY(unsettle(101));
        QVERIFY(RepriceBelow(db(), {RepricingStart::Kind::Level, 11}));
        // The copy of B1 goes into list 1, level 10, while the original stays in level 11 with its
        // own history.
        QVERIFY(pastestore::paste(db(), NodeKind::Item, 101, {1, 10}));
        const qint64 copy = idOfCode(db(), QStringLiteral("B1"), 101);
        QVERIFY(copy != 0);
        QVERIFY(history::ofItem(db(), copy)->isEmpty());
        QCOMPARE(history::ofItem(db(), 101)->size(), 1);
    }

    // A history laid down by hand, so that the dates are known:
    //   A1: 100 -> 110 on 1 March, 110 -> 121 on 1 June; now 121
    //   B1: 50 -> 40 on 10 May (cost only on 1 April); now 40
    //   C1 is in another list; an item of list 1 whose rows moved only its cost is left out.
    void priceChangesSheet_data()
    {
        QTest::addColumn<QDate>("since");
        QTest::addColumn<QByteArray>("csv");
        // The export begins with a UTF-8 byte-order mark and ends each line with CR LF. Amounts
        // have two decimals and a comma.
        const QByteArray head = "\xEF\xBB\xBF" "Codice;Descrizione;Prezzo precedente;Prezzo attuale;Variazione %;Data ultima variazione\r\n";
        // The previous price is taken from the first price change on or after the date, and the
        // current price from the item. For A1: 100 to 121 is +21 %; for B1: 50 to 40 is −20 %.
        QTest::newRow("whole history") << QDate() << head + "A1;Voce A1;100,00;121,00;21;2026-06-01\r\nB1;Voce B1;50,00;40,00;-20;2026-05-10\r\n";
        // Counting from May, A1's first change in range is the June one, so its previous price
        // becomes 110 (+10 %).
        QTest::newRow("since May") << QDate(2026, 5, 1) << head + "A1;Voce A1;110,00;121,00;10;2026-06-01\r\nB1;Voce B1;50,00;40,00;-20;2026-05-10\r\n";
        QTest::newRow("on the day of the last") << QDate(2026, 6, 1) << head + "A1;Voce A1;110,00;121,00;10;2026-06-01\r\n";
        // With no changes on or after this date, only the header is written.
        QTest::newRow("after every change") << QDate(2026, 6, 2) << head;
    }

    void priceChangesSheet()
    {
        QFETCH(QDate, since);
        QFETCH(QByteArray, csv);
        // Raw units: 1210000 is 121,00, matching A1's last history row, and 400000 is 40,00 for
        // B1.
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"curPrezzoValutaBase\" = 1210000 WHERE \"IDVoceListino\" = 100")));
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"curPrezzoValutaBase\" = 400000 WHERE \"IDVoceListino\" = 101")));
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\") VALUES (102, 10, 'D1')")));
        QVERIFY(run(db(), QStringLiteral(
            "INSERT INTO \"tblStoricoPrezzi\" (\"IDVoceListino\", \"datData\", \"strUtente\", \"curCostoPrima\", \"curCosto\", "
            "\"curPrezzoPrima\", \"curPrezzo\", \"strOrigine\") VALUES "
            "(100, '2026-03-01T09:00:00', 'mario', 0, 0, 1000000, 1100000, 'Voce'), "
            "(100, '2026-06-01T18:30:00', 'mario', 0, 0, 1100000, 1210000, 'Ricalcolo'), "
            "(101, '2026-04-01T10:00:00', 'anna', 10000, 20000, 500000, 500000, 'Importazione'), "
            "(101, '2026-05-10T10:00:00', 'anna', 20000, 20000, 500000, 400000, 'Listino'), "
            "(102, '2026-05-10T10:00:00', 'anna', 10000, 20000, 0, 0, 'Variazione costi'), "
            "(105, '2026-05-10T10:00:00', 'anna', 0, 0, 1, 2, 'Voce')")));
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("variazioni.csv"));
        const Result<int> written = pricechanges::exportChanges(db(), 1, since, path);
        QVERIFY2(written, qPrintable(written.error()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), csv);

        // The workbook holds the same rows, the prices as numbers.
        const QString workbook = dir.filePath(QStringLiteral("variazioni.xlsx"));
        QVERIFY(pricechanges::exportChanges(db(), 1, since, workbook));
        const Result<supplier::Table> read = supplier::readFile(workbook);
        QVERIFY2(read, qPrintable(read.error()));
        // The workbook has one row per written line plus the header. The count comes from the CSV
        // export's return value.
        QCOMPARE(read->rows.size(), 1 + written.value());
        QCOMPARE(read->rows.at(0).text(4), QStringLiteral("Variazione %"));
        if (written.value() > 0) {
            QCOMPARE(read->rows.at(1).text(0), QStringLiteral("A1"));
            // In the workbook the price is stored as a number, 121.0, not as the text "121,00".
            QVERIFY(read->rows.at(1).cell(3)->isNumber);
            QCOMPARE(read->rows.at(1).cell(3)->number, 121.0);
            QCOMPARE(read->rows.at(1).text(5), QStringLiteral("2026-06-01"));
        }
    }

    void priceChangesOfAMissingList()
    {
        const QTemporaryDir dir;
        // An unknown list makes the export fail before it creates the file.
        QVERIFY(!pricechanges::exportChanges(db(), 9, {}, dir.filePath(QStringLiteral("x.csv"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
    }

    void upgradeFromVersion2()
    {
        // Dropping both history tables and setting the stored version back to 2 mimics a database
        // from before the history existed.
        for (const char *table : {"tblStoricoPrezzi", "tblUndoStoricoPrezzi"})
            QVERIFY(run(db(), QStringLiteral("DROP TABLE \"%1\"").arg(QLatin1String(table))));
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblVersioneSchema\" SET \"intVersione\" = 2")));
        QSqlDatabase upgraded = db();
        // ensure must bring the version up to current and recreate the tables. The reprice
        // afterwards proves that history is written to the new table.
        QVERIFY(schema::ensure(upgraded));
        QCOMPARE(schema::storedVersion(upgraded), schema::currentVersion);
        QVERIFY(upgraded.tables().contains(QStringLiteral("tblStoricoPrezzi")));
        QVERIFY(unsettle(101));
        QVERIFY(RepriceBelow(db(), {RepricingStart::Kind::Level, 11}));
        QCOMPARE(historyRows(db()), 1);
    }
};

QTEST_GUILESS_MAIN(TestPriceHistory)
#include "tst_pricehistory.moc"
