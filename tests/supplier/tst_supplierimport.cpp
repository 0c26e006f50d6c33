/*
 * Exercises the supplier import end to end against a test database. The CSV or workbook reader
 * turns a file into a supplier::Table. supplier::plan takes that table, a target level and a
 * column mapping and builds a preview of each row's outcome, cost and price without writing
 * anything. supplier::apply then writes the changes, or stops and leaves the database as it was.
 * init fills the database before each test with one currency at rate 2, two lists, three levels
 * and three items. Tests read the stored rows back through itemsOfList and build expected rows
 * with priced, which runs the same RepriceItem arithmetic as the import.
 */
#include "core/Database.h"
#include "supplier/ListExport.h"
#include "supplier/CsvReader.h"
#include "supplier/SupplierImport.h"
#include "pricing/PriceCalculation.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#include <mutex>
#include <thread>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::run;
using brenzola::test::TestDatabase;
using supplier::Outcome;

namespace {

// Scales an amount to the integer units that money columns store, four decimals rounded to
// nearest: 12.5 gives 125000 and 0.125 gives 1250.
qint64 units(double amount) { return qRound64(amount * 10000); }
Money money(double amount) { return Money::fromUnits(units(amount)); }

// One stored item as the test reads it back, column by column.
struct ItemRow {
    // Fields follow the column order of the SELECT in itemsOfList. The defaulted == compares whole
    // rows, so one QCOMPARE catches a change in any column, including id and level.
    qint64 id = 0;
    qint64 level = 0;
    QString description;
    QString unit;
    qint64 cost = 0;
    qint64 vat = 0;
    qint64 markupPercent = 0;
    qint64 markupAmount = 0;
    qint64 discountPercent = 0;
    qint64 discountAmount = 0;
    qint64 basePrice = 0;
    qint64 secondPrice = 0;
    bool operator==(const ItemRow &) const = default;
};

// Reads every item of a list by joining each item to its level and filtering on the level's list,
// so items in child levels such as 11 are included. The map is keyed by code, so if a code were
// stored twice only the last row read would remain; the concurrency test therefore counts codes in
// SQL instead. A query that fails to run gives an empty map.
QMap<QString, ItemRow> itemsOfList(QSqlDatabase db, int list)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT v.\"strCodice\", v.\"IDVoceListino\", v.\"IDLivello\", v.\"strDescrizione\", v.\"strUnitàDiMisura\", "
        "v.\"curCosto\", v.\"curAliquotaIVA\", v.\"curRicaricoPercentuale\", v.\"curRicaricoImporto\", "
        "v.\"curScontoPercentuale\", v.\"curScontoImporto\", v.\"curPrezzoValutaBase\", v.\"curPrezzoValuta2\" "
        "FROM \"tblVociListini\" v JOIN \"tblLivelli\" l ON l.\"IDLivello\" = v.\"IDLivello\" WHERE l.\"IDListino\" = ?"));
    // The single placeholder binds the list ID; the item columns come back as indices 1 to 12 in
    // ItemRow's order.
    query.addBindValue(list);
    QMap<QString, ItemRow> items;
    if (!query.exec())
        return items;
    while (query.next()) {
        // Index 0, the code, is the key; the rest fill the ItemRow aggregate in declaration order.
        items.insert(query.value(0).toString(),
                     {query.value(1).toLongLong(), query.value(2).toLongLong(), query.value(3).toString(),
                      query.value(4).toString(), query.value(5).toLongLong(), query.value(6).toLongLong(),
                      query.value(7).toLongLong(), query.value(8).toLongLong(), query.value(9).toLongLong(),
                      query.value(10).toLongLong(), query.value(11).toLongLong(), query.value(12).toLongLong()});
    }
    return items;
}

// What the arithmetic gives for a cost in a level with the fixture's rate.
ItemRow priced(ItemRow row, double cost, double vat, double markup, double discount)
{
    // The last argument is the second-currency rate 2 that init gives currency 1. Percentages are
    // passed as whole numbers, so 20 means 20%. Worked example: cost 110 with markup 20, discount
    // 5 and VAT 22 gives 110 × 1.2 × 0.95 × 1.22 = 152.988 as the base price, before any level
    // rounding.
    const std::optional<RepricedItem> p = RepriceItem(money(cost), money(vat), money(markup), money(discount), money(2));
    // Only the price columns are overwritten; id, level, description and unit stay as the caller
    // passed them in row.
    row.cost = p->curCosto.units();
    row.vat = p->curAliquotaIVA.units();
    row.markupPercent = p->curRicaricoPercentuale.units();
    row.markupAmount = p->curRicaricoImporto.units();
    row.discountPercent = p->curScontoPercentuale.units();
    row.discountAmount = p->curScontoImporto.units();
    row.basePrice = p->curPrezzoValutaBase.units();
    row.secondPrice = p->curPrezzoValuta2.units();
    return row;
}

// The rows as the reader gives them from a CSV file's bytes.
supplier::Table csvRows(const QString &text)
{
    // Encodes the text as UTF-8 so the reader sees the bytes of a UTF-8 file, and unwraps the
    // result without checking, so the texts given here must parse.
    return supplier::readText(text.toUtf8()).value();
}

// Column indices for code, description, unit, cost and VAT are 0 to 4. The first flag is set
// wherever the file's first row holds headings; the headerless workbook below clears it. Neither
// description nor unit is taken from the file; A1 keeps "Vite" in the apply test. A null decimal
// mark lets the importer decide the mark per column.
const supplier::Mapping mapping{0, 1, 2, 3, 4, true, false, false, QChar()};

} // namespace

// One test database exists per test function: init creates it and fills it, and cleanup releases
// it.
class TestSupplierImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    QSqlDatabase db() const { return m_database->db(); }

    // Item rows are stored with the priced result for their level's markup and discount: level 10
    // gets 20 and 5, and any other level, including 20, gets 30 and 0. Storing the repriced values
    // means a file row with the same cost plans as Unchanged, not Changed.
    bool addItem(int id, int level, const QString &code, const QString &description, double cost)
    {
        // Stored as a repricing in its level would leave it, so that an unchanged row is one.
        const ItemRow row = priced({}, cost, 22, level == 10 ? 20 : 30, level == 10 ? 5 : 0);
        return exec(db(),
                    QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                   "\"strDescrizione\", \"strUnitàDiMisura\", \"curCosto\", \"curAliquotaIVA\", "
                                   "\"curRicaricoPercentuale\", \"curRicaricoImporto\", \"curScontoPercentuale\", "
                                   "\"curScontoImporto\", \"curPrezzoValutaBase\", \"curPrezzoValuta2\") "
                                   "VALUES (?, ?, ?, ?, 'PZ', ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, level, code, description, row.cost, row.vat, row.markupPercent, row.markupAmount,
                     row.discountPercent, row.discountAmount, row.basePrice, row.secondPrice});
    }

    // A file that shows every outcome once.
    static QString supplierFile()
    {
        return QStringLiteral("codice;descrizione;um;costo;iva\n"
                              "A1;Vite nuova;PZ;110;22\n"
                              "B1;Dado;PZ;50;22\n"
                              "C1;\"Rondella \"\"8\\10\"\", {grande}\";PZ;10,5;22\n"
                              ";Senza codice;PZ;5;22\n"
                              "D1;Costo errato;PZ;abc;22\n"
                              "E1;Doppio;PZ;1;22\n"
                              "E1;Doppio bis;PZ;2;22\n"
                              "F1;Senza IVA;PZ;3;\n"
                              "G1;Unità lunga;CONF;3;22\n"
                              ";;;;");
    }

private Q_SLOTS:
    void init()
    {
        // Called first so that, when the macro skips the test, no database is opened.
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        // The rate units(2) makes every second-currency price half the base price; priced assumes
        // the same rate.
        QVERIFY(exec(db(), QStringLiteral("INSERT INTO \"tblValute\" (\"IDValuta\", \"strDenominazione\", \"curCambio\") "
                                          "VALUES (1, 'Dollaro', ?)"),
                     {units(2)}));
        for (int list : {1, 2}) {
            QVERIFY(exec(db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"IDValuta2\") "
                                              "VALUES (?, ?, 1)"),
                         {list, QStringLiteral("Listino %1").arg(list)}));
        }
        // Rates are passed as whole percentages and stored in units, as the item columns are.
        const auto addLevel = [this](int id, int parent, int list, double markup, double discount) {
            return exec(db(),
                        QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                       "\"strDescrizione\", \"curRicarico\", \"curSconto\") VALUES (?, ?, ?, ?, ?, ?)"),
                        {id, parent, list, QStringLiteral("Livello %1").arg(id), units(markup), units(discount)});
        };
        // Level 10 is a root of list 1, and level 11 is its child with no discount. Level 20 is a
        // root of list 2.
        QVERIFY(addLevel(10, 0, 1, 20, 5));
        QVERIFY(addLevel(11, 10, 1, 30, 0));
        QVERIFY(addLevel(20, 0, 2, 20, 5));
        QVERIFY(addItem(1, 10, QStringLiteral("A1"), QStringLiteral("Vite"), 100));
        // B1 lives in child level 11, yet plans into level 10 still find it, because an existing
        // item is matched anywhere in the target level's list.
        QVERIFY(addItem(2, 11, QStringLiteral("B1"), QStringLiteral("Dado"), 50));
        // The same code in another list is another item.
        QVERIFY(addItem(4, 20, QStringLiteral("A1"), QStringLiteral("Vite"), 100));
    }

    void cleanup() { m_database.reset(); }

    void thePlanSaysWhatWouldChangeAndWritesNothing()
    {
        const auto before = itemsOfList(db(), 1);
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, csvRows(supplierFile()), mapping);
        QVERIFY2(plan, qPrintable(plan.error()));
        QCOMPARE(plan->count(Outcome::New), 2);
        QCOMPARE(plan->count(Outcome::Changed), 1);
        QCOMPARE(plan->count(Outcome::Unchanged), 1);
        QCOMPARE(plan->count(Outcome::Refused), 5);

        QMap<int, QString> refused;
        for (const supplier::PlannedRow &row : plan->rows) {
            if (row.outcome == Outcome::Refused)
                refused.insert(row.line, row.reason);
        }
        QCOMPARE(refused, (QMap<int, QString>{{5, "manca il codice"},
                                              {6, "il costo \"abc\" non è un numero"},
                                              {7, "codice ripetuto nel file"},
                                              {8, "codice ripetuto nel file"},
                                              {9, "manca l'aliquota IVA per la nuova voce"}}));
        QCOMPARE(plan->rows.size(), 9);

        const supplier::PlannedRow &changed = plan->rows.at(0);
        QCOMPARE(changed.code, QStringLiteral("A1"));
        QCOMPARE(changed.outcome, Outcome::Changed);
        QCOMPARE(changed.oldCost, money(100));
        QCOMPARE(changed.newCost, money(110));
        // The old price is read from the stored row, and the new price is derived from level 10's
        // markup 20 and discount 5.
        QCOMPARE(changed.oldPrice, Money::fromUnits(before.value(QStringLiteral("A1")).basePrice));
        QCOMPARE(changed.newPrice, Money::fromUnits(priced({}, 110, 22, 20, 5).basePrice));
        // The whole of list 1 compares equal to before, so planning wrote nothing.
        QCOMPARE(itemsOfList(db(), 1), before);
    }

    // Matched items take the new cost and keep their own level's markup and discount; a new
    // code becomes an item of the target level with that level's; every price follows the
    // arithmetic with the list's second-currency rate.
    void applyingWritesTheNewAndChangedItems()
    {
        const auto before = itemsOfList(db(), 1);
        const auto otherList = itemsOfList(db(), 2);
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, csvRows(supplierFile()), mapping);
        QVERIFY(plan);
        QList<std::pair<int, int>> steps;
        // The plan from the same table is passed so apply can check that nothing changed since the
        // preview. The callback records each progress step.
        QVERIFY(supplier::apply(db(), 10, csvRows(supplierFile()), mapping, &*plan,
                                [&](int done, int total) { steps.append({done, total}); }));
        // The total is 3 because only A1, C1 and G1 are written; unchanged and refused rows do not
        // count.
        QCOMPARE(steps.constFirst(), (std::pair<int, int>{0, 3}));
        QCOMPARE(steps.constLast(), (std::pair<int, int>{3, 3}));

        const auto after = itemsOfList(db(), 1);
        // After the import list 1 holds the original A1 and B1 plus the new C1 and G1.
        QCOMPARE(after.size(), 4);
        // The file's "CONF" is stored as the abbreviation "CF"; see longUnitsAreAbbreviated.
        QCOMPARE(after.value(QStringLiteral("G1")).unit, QStringLiteral("CF"));
        QCOMPARE(after.value(QStringLiteral("A1")), priced(before.value(QStringLiteral("A1")), 110, 22, 20, 5));
        QCOMPARE(after.value(QStringLiteral("A1")).description, QStringLiteral("Vite"));
        // Unchanged B1 is left exactly as it was, price columns included.
        QCOMPARE(after.value(QStringLiteral("B1")), before.value(QStringLiteral("B1")));
        // The new item is expected under ID 3 in target level 10, with the CSV doubled quotes
        // collapsed and the backslash and braces kept.
        ItemRow added{3, 10, QStringLiteral("Rondella \"8\\10\", {grande}"), QStringLiteral("PZ")};
        // The cost "10,5" reads as 10.5 with a comma decimal, and the item takes level 10's markup
        // 20 and discount 5.
        QCOMPARE(after.value(QStringLiteral("C1")), priced(added, 10.5, 22, 20, 5));
        // List 2's A1 shares the code but is not touched.
        QCOMPARE(itemsOfList(db(), 2), otherList);
    }

    void descriptionAndUnitAreTakenOnlyWhenAsked()
    {
        supplier::Mapping taking = mapping;
        taking.takeDescription = true;
        taking.takeUnit = true;
        // The target is level 11, where B1 already lives. The cost is unchanged at 50, so only the
        // taken description and unit make the row Changed.
        const Result<supplier::Plan> plan =
            supplier::plan(db(), 11, csvRows(QStringLiteral("cod;desc;um;prezzo;iva\nB1;Dado esagonale;KG;50;22")), taking);
        QVERIFY(plan);
        QCOMPARE(plan->count(Outcome::Changed), 1);
        QVERIFY(supplier::apply(db(), 11, csvRows(QStringLiteral("cod;desc;um;prezzo;iva\nB1;Dado esagonale;KG;50;22")),
                                taking, &*plan));
        const ItemRow b1 = itemsOfList(db(), 1).value(QStringLiteral("B1"));
        QCOMPARE(b1.description, QStringLiteral("Dado esagonale"));
        QCOMPARE(b1.unit, QStringLiteral("KG"));
        // Taking text fields does not move the item; it stays in its own level.
        QCOMPARE(b1.level, 11);
    }

    void aCancelledOrFailingImportLeavesTheDatabaseAsItWas()
    {
        const auto before = itemsOfList(db(), 1);
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, csvRows(supplierFile()), mapping);
        QVERIFY(plan);
        // The flag is set before apply starts, so apply must check it and roll back before
        // anything of it stays.
        std::atomic_bool cancelled = true;
        const supplier::Table table = csvRows(supplierFile());
        const Result<supplier::Plan> stopped = supplier::apply(db(), 10, table, mapping, &*plan, {}, &cancelled);
        QCOMPARE(stopped.error(), supplier::cancelledText());
        QCOMPARE(itemsOfList(db(), 1), before);

        // The new item cannot be stored, after the changed one was: nothing of it stays.
        if (m_database->isPostgres()) {
            QVERIFY(run(db(), QStringLiteral("CREATE FUNCTION rifiuta() RETURNS trigger AS $$ BEGIN "
                                              "RAISE EXCEPTION 'rifiutata'; END $$ LANGUAGE plpgsql")));
            QVERIFY(run(db(), QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON \"tblVociListini\" "
                                              "FOR EACH ROW EXECUTE FUNCTION rifiuta()")));
        } else {
            QVERIFY(run(db(), QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON \"tblVociListini\" "
                                              "BEGIN SELECT RAISE(ABORT, 'rifiutata'); END")));
        }
        // Called without a plan. Per the comment above, A1's update is made before a new item's
        // insert is aborted, so the comparison below shows that update was undone too.
        const Result<supplier::Plan> failed = supplier::apply(db(), 10, table, mapping);
        QVERIFY(!failed);
        QVERIFY2(failed.error().contains(QStringLiteral("rifiutata")), qPrintable(failed.error()));
        QCOMPARE(itemsOfList(db(), 1), before);
    }

    // A list exported for a spreadsheet reads back through the import as it is: every item
    // found, none changed.
    void anExportedListImportsUnchanged()
    {
        // Switches on code, description, cost and VAT columns for list 1's export, with the
        // headings "Codice", "Descrizione", "Costo" and "IVA" that guessMapping then reads back.
        QVERIFY(exec(db(), QStringLiteral("UPDATE \"tblListini\" SET \"bolCodice\" = ?, \"bolDescrizione\" = ?, "
                                          "\"bolCosto\" = ?, \"bolAliquotaIVA\" = ?, \"strCodice\" = 'Codice', "
                                          "\"strDescrizione\" = 'Descrizione', \"strCosto\" = 'Costo', "
                                          "\"strAliquotaIVA\" = 'IVA' WHERE \"IDListino\" = 1"),
                     {true, true, true, true}));
        QTemporaryDir folder;
        // The same check runs for a CSV and an xlsx file, chosen by the file name's extension.
        for (const QString &name : {QStringLiteral("listino.csv"), QStringLiteral("listino.xlsx")}) {
            const QString path = folder.filePath(name);
            const Result<int> written =
                listexport::exportList(db(), {1, std::nullopt, path, listexport::LevelStyle::PathColumn});
            QVERIFY2(written, qPrintable(written.error()));
            const Result<supplier::Table> table = supplier::readFile(path);
            QVERIFY2(table, qPrintable(table.error()));
            // The mapping is guessed from the heading row. A field guessMapping did not find
            // becomes -1, meaning the column is absent.
            const QMap<supplier::Field, int> guessed = supplier::guessMapping(table->rows.constFirst().texts());
            // The unit column is left at -1 so only code, description, cost and VAT are compared.
            supplier::Mapping read{guessed.value(supplier::Field::Code, -1), guessed.value(supplier::Field::Description, -1),
                                   -1, guessed.value(supplier::Field::Cost, -1), guessed.value(supplier::Field::Vat, -1),
                                   true, true, false, QChar()};
            const Result<supplier::Plan> plan = supplier::plan(db(), 10, *table, read);
            QVERIFY2(plan, qPrintable(plan.error()));
            // Both items of list 1 come back Unchanged, including B1 from level 11, so the
            // exported cost and VAT values round-trip exactly.
            QCOMPARE(plan->count(Outcome::Unchanged), 2);
            QCOMPARE(plan->rows.size(), 2);
        }
    }

    // An Italian file writes a thousand as "1.250" beside "12,50": the column says which.
    void thousandsAreReadAsTheColumnWritesThem()
    {
        supplier::Mapping costs = mapping;
        // With -1 the description and unit are not read. The cost and VAT columns move to 1 and 2
        // of the three-column text.
        costs.description = -1;
        costs.unit = -1;
        costs.cost = 1;
        costs.vat = 2;
        const Result<supplier::Plan> read = supplier::plan(
            db(), 10, csvRows(QStringLiteral("codice;costo;iva\nK1;1.250;22\nK2;12,50;22\nK3;1.234.567,5;22")), costs);
        QVERIFY(read);
        QCOMPARE(read->rows.size(), 3);
        // "12,50" in the same column shows the comma is the decimal mark, so the dots in "1.250"
        // and "1.234.567,5" read as thousands separators.
        QCOMPARE(read->rows.at(0).newCost, money(1250));
        QCOMPARE(read->rows.at(1).newCost, money(12.5));
        QCOMPARE(read->rows.at(2).newCost, money(1234567.5));
    }

    // A markup and discount typed in the item's dialog are the item's own: a new cost from
    // the supplier keeps them, as a cost change does, whatever its level hands down.
    void aMatchedItemKeepsItsOwnMarkupAndDiscount()
    {
        // The markup 45 and discount 12 differ from level 11's 30 and 0, so a result that kept
        // them can only have come from the item itself.
        ItemRow own = priced({}, 80, 22, 45, 12);
        QVERIFY(exec(db(),
                     QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                    "\"strDescrizione\", \"strUnitàDiMisura\", \"curCosto\", \"curAliquotaIVA\", "
                                    "\"curRicaricoPercentuale\", \"curRicaricoImporto\", \"curScontoPercentuale\", "
                                    "\"curScontoImporto\", \"curPrezzoValutaBase\", \"curPrezzoValuta2\") "
                                    "VALUES (7, 11, 'P1', 'Pinza', 'PZ', ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {own.cost, own.vat, own.markupPercent, own.markupAmount, own.discountPercent, own.discountAmount,
                      own.basePrice, own.secondPrice}));
        const supplier::Table file = csvRows(QStringLiteral("codice;descrizione;um;costo;iva\nP1;Pinza;PZ;90;22"));
        // The target is level 10, but P1 is matched in level 11 of the same list and keeps its own
        // markup and discount rather than either level's.
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, file, mapping);
        QVERIFY2(plan, qPrintable(plan.error()));
        QCOMPARE(plan->rows.size(), 1);
        const supplier::PlannedRow &row = plan->rows.constFirst();
        QCOMPARE(row.outcome, Outcome::Changed);
        QCOMPARE(row.oldPrice, Money::fromUnits(own.basePrice));
        // Expected: 90 × 1.45 × 0.88 × 1.22, before rounding, with the row's ID and level
        // unchanged.
        const ItemRow expected = priced({7, 11, QStringLiteral("Pinza"), QStringLiteral("PZ")}, 90, 22, 45, 12);
        QCOMPARE(row.newPrice, Money::fromUnits(expected.basePrice));
        QVERIFY(supplier::apply(db(), 10, file, mapping, &*plan));
        QCOMPARE(itemsOfList(db(), 1).value(QStringLiteral("P1")), expected);
    }

    // A matched item ends as its own level's rule says, a new one as the target level's; the
    // preview shows the price that will be written.
    void pricesEndAsTheirLevelsRuleSays()
    {
        // Level 10 rounds with ",99" and level 11 with "1". Per the prices below, 152.988 and
        // 13.908 end at 152.99 and 13.99, and 95.16 ends at 95.
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = ',99' WHERE \"IDLivello\" = 10")));
        QVERIFY(run(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = '1' WHERE \"IDLivello\" = 11")));
        const supplier::Table file =
            csvRows(QStringLiteral("codice;descrizione;um;costo;iva\nA1;Vite;PZ;110;22\nB1;Dado;PZ;60;22\nN1;Nuovo;PZ;10;22"));
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, file, mapping);
        QVERIFY2(plan, qPrintable(plan.error()));
        QCOMPARE(plan->rows.size(), 3);
        // 152,988, 95,16 and 13,908 before rounding.
        const QList<double> prices{152.99, 95, 13.99};
        for (qsizetype n = 0; n < prices.size(); ++n)
            QCOMPARE(plan->rows.at(n).newPrice, money(prices.at(n)));
        QVERIFY(supplier::apply(db(), 10, file, mapping, &*plan));
        const auto after = itemsOfList(db(), 1);
        const QStringList codes{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("N1")};
        for (qsizetype n = 0; n < codes.size(); ++n) {
            QCOMPARE(after.value(codes.at(n)).basePrice, units(prices.at(n)));
            // The second price is the rounded base price divided by the rate 2; for example 152.99
            // gives 76.495.
            QCOMPARE(after.value(codes.at(n)).secondPrice, units(prices.at(n) / 2));
        }
    }

    // What was previewed is what gets written, or nothing: another user's change between the
    // preview and the import is seen, and the import stops.
    void aPreviewOutdatedByAnotherUserWritesNothing()
    {
        const supplier::Table file = csvRows(supplierFile());
        const Result<supplier::Plan> previewed = supplier::plan(db(), 10, file, mapping);
        QVERIFY(previewed);
        // A second connection plays the other user; it edits B1's cost from 50 to 51 after the
        // preview was made.
        QSqlDatabase other = m_database->open(QStringLiteral("altro"));
        QVERIFY(other.isOpen());
        QVERIFY(exec(other, QStringLiteral("UPDATE \"tblVociListini\" SET \"curCosto\" = ? WHERE \"IDVoceListino\" = 2"),
                     {units(51)}));
        const auto before = itemsOfList(db(), 1);
        const Result<supplier::Plan> applied = supplier::apply(db(), 10, file, mapping, &*previewed);
        // The preview planned B1 as Unchanged at 50, so apply detects that the stored cost moved
        // and writes nothing at all, A1 included.
        QCOMPARE(applied.error(), supplier::changedSincePreviewText());
        QCOMPARE(itemsOfList(db(), 1), before);
        // The last handle to the "altro" connection is dropped before the name is removed, as
        // QSqlDatabase::removeDatabase expects no copies still in use.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("altro"));

        // Planned again, the same file now changes B1 back to the supplier's cost.
        const Result<supplier::Plan> again = supplier::plan(db(), 10, file, mapping);
        QVERIFY(again);
        // Now both A1 (100 to 110) and B1 (51 back to 50) are Changed, and apply with this fresh
        // plan succeeds.
        QCOMPARE(again->count(Outcome::Changed), 2);
        QVERIFY(supplier::apply(db(), 10, file, mapping, &*again));
    }

    // Numbers written as text are read with one mark per column: the one chosen, the one the
    // column shows, else the one the kind of file suggests; and the plan says which.
    void theDecimalMarkOfEachColumn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QChar>("chosen");
        // The expected costs are in plainMoneyText's form, as the rows show, for example "12,5"
        // and "1250".
        QTest::addColumn<QString>("costs");    // expected, by row, "-" for a refused row
        QTest::addColumn<QChar>("mark");
        // Compared as an int because the test data column holds the DecimalSource value cast to
        // int.
        QTest::addColumn<int>("source");

        const auto column = int(supplier::DecimalSource::Column);
        const auto assumed = int(supplier::DecimalSource::Assumed);
        const auto chosen = int(supplier::DecimalSource::Chosen);
        QTest::newRow("';' file: a comma column groups with dots")
            << QByteArray("c;p;i\nK1;1.250;22\nK2;12,50;22\n") << QChar() << "1250 12,5" << QChar(u',') << column;
        QTest::newRow("';' file, nothing tells: comma")
            << QByteArray("c;p;i\nK1;1.234;22\nK2;5;22\n") << QChar() << "1234 5" << QChar(u',') << assumed;
        QTest::newRow("Windows-1252 tab file, nothing tells: comma")
            << QByteArray("c\tp\ti\nK1\t1.234\t22\nK2\tAcciai\xe8\t22\n") << QChar() << "1234 -" << QChar(u',') << assumed;
        QTest::newRow("',' file in UTF-8, nothing tells: point")
            << QByteArray("c,p,i\nK1,1.234,22\nK2,\"2,500\",22\n") << QChar() << "1,23 2500" << QChar(u'.') << assumed;
        QTest::newRow("chosen point in a ';' file")
            << QByteArray("c;p;i\nK1;1.234;22\nK2;1.234,5;22\n") << QChar(u'.') << "1,23 -" << QChar(u'.') << chosen;
        QTest::newRow("a number against its column's mark is refused")
            << QByteArray("c;p;i\nK1;12,50;22\nK2;1,234.50;22\nK3;1.234.567;22\n") << QChar() << "12,5 - 1234567"
            << QChar(u',') << column;
        QTest::newRow("headings and words do not decide")
            << QByteArray("c;p;i\nK1;n.d.;22\nK2;1.5;22\n") << QChar() << "- 1,5" << QChar(u'.') << column;
    }

    void theDecimalMarkOfEachColumn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QChar, chosen);
        QFETCH(QString, costs);
        QFETCH(QChar, mark);
        QFETCH(int, source);

        const Result<supplier::Table> table = supplier::readText(bytes);
        QVERIFY2(table, qPrintable(table.error()));
        // Only code, cost and VAT are mapped, with the first row taken as headings and the row's
        // chosen mark passed, or a null one.
        supplier::Mapping columns{0, -1, -1, 1, 2, true, false, false, chosen};
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, *table, columns);
        QVERIFY2(plan, qPrintable(plan.error()));
        QStringList read;
        for (const supplier::PlannedRow &row : plan->rows)
            read.append(row.outcome == Outcome::Refused ? QStringLiteral("-") : plainMoneyText(*row.newCost));
        QCOMPARE(read.join(u' '), costs);
        QCOMPARE(plan->costDecimal.mark, mark);
        QCOMPARE(int(plan->costDecimal.source), source);
    }

    // Three imports of one file into one level at the same moment: the first writes the
    // items, the others wait for it and find them there. Never a code twice.
    void importsAtTheSameMomentNeverMakeACodeTwice()
    {
        QString text = QStringLiteral("codice;descrizione;um;costo;iva\n");
        // Three hundred distinct codes Z0 to Z299 with costs 1 to 300, none of them in the
        // database yet.
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("Z%1;Articolo %1;PZ;%2;22\n").arg(i).arg(i + 1);
        const supplier::Table file = csvRows(text);
        QList<Result<supplier::Plan>> results;
        std::vector<std::thread> threads;
        std::mutex guard;
        for (int i = 0; i < 3; ++i) {
            // QTest macros return from the function that calls them, so the threads only collect
            // results; all the checks run on the main thread after the joins.
            threads.emplace_back([&, i] {
                // A connection belongs to the thread that opened it: each worker opens its own.
                const QString name = QStringLiteral("lavoro%1").arg(i);
                // The failure stays in place if the connection did not open, and then fails the
                // QVERIFY2 below.
                Result<supplier::Plan> result = Status::failure(QStringLiteral("nessuna connessione"));
                {
                    // The inner scope destroys the handle before removeDatabase, as Qt expects.
                    QSqlDatabase own = m_database->open(name);
                    if (own.isOpen())
                        result = supplier::apply(own, 10, file, mapping);
                }
                QSqlDatabase::removeDatabase(name);
                // The mutex serialises appends to the shared list from the three threads.
                const std::lock_guard<std::mutex> lock(guard);
                results.append(std::move(result));
            });
        }
        for (std::thread &thread : threads)
            thread.join();

        int created = 0;
        for (const Result<supplier::Plan> &result : results) {
            QVERIFY2(result, qPrintable(result.error()));
            created += result->count(Outcome::New);
        }
        // Across the three results the New rows must sum to exactly 300: one import creates them
        // and the others find them already there.
        QCOMPARE(created, 300);
        QSqlQuery count(db());
        // Checked in SQL rather than through itemsOfList, whose map would hide a duplicated code.
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"strCodice\") FROM \"tblVociListini\" "
                                          "WHERE \"strCodice\" LIKE 'Z%'")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 300);
        QCOMPARE(count.value(1).toInt(), 300);
    }

    // A workbook read as its author meant it: numbers typed as text by the column's mark, number
    // cells as stored, a percentage as the rate it shows, and codes as the sheet shows them.
    void aWorkbookIsReadAsItsAuthorMeantIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fornitore.xlsx"));
        lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
        QVERIFY(workbook);
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format *fiveDigits = workbook_add_format(workbook);
        // The "00000" format pads to five digits, so the number 123 shows as "00123", and the code
        // is expected as shown.
        format_set_num_format(fiveDigits, "00000");
        lxw_format *percent = workbook_add_format(workbook);
        // Built-in number format 9 is Excel's whole-percent format, so 0.22 shows as 22% and is
        // expected to read as VAT 22.
        format_set_num_format_index(percent, 9);
        const char *heading[] = {"Codice", "Descrizione", "Costo", "IVA"};
        for (lxw_col_t c = 0; c < 4; ++c)
            worksheet_write_string(sheet, 0, c, heading[c], nullptr);
        worksheet_write_number(sheet, 1, 0, 123, fiveDigits);
        worksheet_write_number(sheet, 1, 1, 2024, nullptr);
        // Typed text "12,50" and "1.234,50" in one column show a comma decimal, so the column is
        // decided by its own cells.
        worksheet_write_string(sheet, 1, 2, "12,50", nullptr);
        worksheet_write_number(sheet, 1, 3, 0.22, percent);
        worksheet_write_number(sheet, 2, 0, 42, nullptr);
        worksheet_write_string(sheet, 2, 1, "Vite", nullptr);
        worksheet_write_string(sheet, 2, 2, "1.234,50", nullptr);
        worksheet_write_number(sheet, 2, 3, 22, nullptr);
        worksheet_write_string(sheet, 3, 0, "K3", nullptr);
        worksheet_write_string(sheet, 3, 1, "Dado", nullptr);
        // A number cell is read as stored, so its value does not depend on the mark; 0.125 is
        // expected as 0.13, kept to two decimals.
        worksheet_write_number(sheet, 3, 2, 0.125, nullptr);
        worksheet_write_number(sheet, 3, 3, 10, nullptr);
        QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);

        const Result<supplier::Table> table = supplier::readFile(path);
        QVERIFY2(table, qPrintable(table.error()));
        const supplier::Mapping columns{0, 1, -1, 2, 3, true, false, false, QChar()};
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, *table, columns);
        QVERIFY2(plan, qPrintable(plan.error()));
        QCOMPARE(plan->count(Outcome::New), 3);
        QCOMPARE(plan->costDecimal.mark, QChar(u','));
        QCOMPARE(int(plan->costDecimal.source), int(supplier::DecimalSource::Column));
        const QList<supplier::PlannedRow> &rows = plan->rows;
        // A number cell in the description column is read as the text "2024".
        QCOMPARE(rows.at(0).code, QStringLiteral("00123"));
        QCOMPARE(rows.at(0).description, QStringLiteral("2024"));
        QCOMPARE(rows.at(0).newCost, money(12.5));
        QCOMPARE(rows.at(0).vat, money(22));
        QCOMPARE(rows.at(1).code, QStringLiteral("42"));
        QCOMPARE(rows.at(1).newCost, money(1234.5));
        QCOMPARE(rows.at(2).newCost, money(0.13));
        QCOMPARE(rows.at(2).vat, money(10));

        // Alone in its column, "1,250" tells nothing: a workbook's typed text takes the comma.
        lxw_workbook *alone = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet *only = workbook_add_worksheet(alone, nullptr);
        worksheet_write_string(only, 0, 0, "K9", nullptr);
        worksheet_write_string(only, 0, 1, "1,250", nullptr);
        worksheet_write_number(only, 0, 2, 22, nullptr);
        worksheet_write_string(only, 1, 0, "K10", nullptr);
        worksheet_write_number(only, 1, 1, 7.5, nullptr);
        worksheet_write_number(only, 1, 2, 22, nullptr);
        QCOMPARE(workbook_close(alone), LXW_NO_ERROR);
        const Result<supplier::Table> second = supplier::readFile(path);
        QVERIFY2(second, qPrintable(second.error()));
        const Result<supplier::Plan> assumed =
            supplier::plan(db(), 10, *second, supplier::Mapping{0, -1, -1, 1, 2, false, false, false, QChar()});
        QVERIFY2(assumed, qPrintable(assumed.error()));
        QCOMPARE(int(assumed->costDecimal.source), int(supplier::DecimalSource::Assumed));
        // Nothing in the column settles the mark, so workbook text assumes a comma and "1,250"
        // reads as 1.25, not 1250.
        QCOMPARE(assumed->rows.at(0).newCost, money(1.25));
        QCOMPARE(assumed->rows.at(1).newCost, money(7.5));
    }

    // The list keeps three letters of a unit: the usual abbreviation of a unit written out,
    // else the first three letters, with a warning; a short unit stays as the file writes it.
    void longUnitsAreAbbreviated_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("warned");
        // Each of these full or short words is expected to map to its usual abbreviation, whatever
        // its case, with no warning.
        const std::pair<const char *, const char *> usual[] = {
            {"confezione", "CF"}, {"Conf", "CF"},   {"paio", "PA"},    {"Paia", "PA"},       {"ROTOLO", "RT"},
            {"pezzi", "PZ"},      {"litro", "LT"},  {"metri", "MT"},   {"chilogrammo", "KG"}, {"chili", "KG"},
            {"scatola", "SC"},    {"busta", "BS"},  {"cartone", "CT"},
        };
        // The unit text itself names the data row.
        for (const auto &[unit, stored] : usual)
            QTest::newRow(unit) << QString::fromLatin1(unit) << QString::fromLatin1(stored) << false;
        // An unknown long word keeps its first three letters, with their case as written, and
        // carries a warning.
        QTest::newRow("another word") << "bottiglia" << "bot" << true;
        // A unit already short enough is stored exactly as written, in lower case, with no
        // warning.
        QTest::newRow("short as it is") << "pz" << "pz" << false;
    }

    void longUnitsAreAbbreviated()
    {
        QFETCH(QString, unit);
        QFETCH(QString, stored);
        QFETCH(bool, warned);
        // Only the unit varies; U1 is new in level 10, so every row should plan as New.
        const supplier::Table file =
            csvRows(QStringLiteral("codice;descrizione;um;costo;iva\nU1;Nastro;%1;3;22").arg(unit));
        const Result<supplier::Plan> plan = supplier::plan(db(), 10, file, mapping);
        QVERIFY2(plan, qPrintable(plan.error()));
        const supplier::PlannedRow &row = plan->rows.constFirst();
        QCOMPARE(row.outcome, Outcome::New);
        QCOMPARE(row.unit, stored);
        QCOMPARE(row.warning.isEmpty(), !warned);
        if (warned)
            QCOMPARE(row.warning, QStringLiteral("l'unità di misura «%1» diventa «%2»").arg(unit, stored));
        QVERIFY(supplier::apply(db(), 10, file, mapping, &*plan));
        // apply stores the same unit the plan showed.
        QCOMPARE(itemsOfList(db(), 1).value(QStringLiteral("U1")).unit, stored);
    }

    void aPlanNeedsALevelACodeAndACost()
    {
        // Level 99 does not exist, so planning fails rather than producing rows.
        QVERIFY(!supplier::plan(db(), 99, csvRows(supplierFile()), mapping));
        supplier::Mapping noCost = mapping;
        noCost.cost = -1;
        // With no cost column the mapping is rejected as a whole, not row by row.
        QVERIFY(!supplier::plan(db(), 10, csvRows(supplierFile()), noCost));
    }
};

// Runs the test object with a console-only application; the generated moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSupplierImport)
#include "tst_supplierimport.moc"
