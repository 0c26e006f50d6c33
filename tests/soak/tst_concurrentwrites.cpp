// Two people at work on one list at the same moment, each case set up so that the other
// person's write comes at the one moment that matters: between our reading and our writing,
// or half-way through a write of ours. Afterwards the lists must hold together as the soak
// test checks them, and the write that came second is either done on what the first left or
// refused as another user's change.

#include "pricelist/PasteStore.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/UndoStore.h"
#include "pricing/PriceCalculation.h"
#include "pricing/PriceHistory.h"
#include "pricing/Repricing.h"
#include "pricing/RowStore.h"
#include "soak/SoakChecks.h"
#include "supplier/CostChange.h"
#include "supplier/CsvReader.h"
#include "supplier/SupplierImport.h"
#include "support/ConcurrentUser.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "ui/RowCheck.h"
#include "core/Database.h"
#include "core/Transaction.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace brenzola;
using brenzola::test::ConcurrentUser;
using brenzola::test::TestDatabase;

namespace {

// Ferramenta (1): level Viti (10) with four items and below it Bulloni (11) with two.
// Giardino (2): level Vasi (20) with one item.
constexpr qint64 ferramenta = 1;
constexpr qint64 giardino = 2;
constexpr qint64 viti = 10;
constexpr qint64 bulloni = 11;
constexpr qint64 vasi = 20;
constexpr qint64 firstScrew = 100;
constexpr qint64 pot = 200;

// What the dialogs and repricings store for a cost at 22 % VAT, 30 % markup, 10 % discount.
RepricedItem priced(const char *cost, const char *markup = "30")
{
    return *RepriceItem(readMoney(QString::fromLatin1(cost)), readMoney(QStringLiteral("22")),
                        readMoney(QString::fromLatin1(markup)), readMoney(QStringLiteral("10")), rates::repricingDefault);
}

bool refusedAsChanged(const Status &status)
{
    return rowcheck::isChangedElsewhere(status);
}

} // namespace

class TestConcurrentWrites : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;

    QSqlDatabase db() const { return m_database->db(); }

    bool addItem(qint64 id, qint64 level, const char *cost)
    {
        const RepricedItem p = priced(cost);
        return test::exec(db(),
                          QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                         "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                                         "\"curRicaricoImporto\", \"curScontoPercentuale\", \"curScontoImporto\", "
                                         "\"curPrezzoValutaBase\", \"curPrezzoValuta2\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {id, level, QStringLiteral("A-%1").arg(id), QStringLiteral("Voce %1").arg(id), p.curCosto.units(),
                           p.curAliquotaIVA.units(), p.curRicaricoPercentuale.units(), p.curRicaricoImporto.units(),
                           p.curScontoPercentuale.units(), p.curScontoImporto.units(), p.curPrezzoValutaBase.units(),
                           p.curPrezzoValuta2.units()});
    }

    bool addLevel(qint64 id, qint64 list, qint64 upper, const QString &name)
    {
        return test::exec(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDListino\", \"IDLivelloSuperiore\", "
                                               "\"strDescrizione\") VALUES (?, ?, ?, ?)"),
                          {id, list, upper, name});
    }

    int count(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery query(db());
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

    int itemsOfList(qint64 list) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" v JOIN \"tblLivelli\" l ON l.\"IDLivello\" = "
                                    "v.\"IDLivello\" WHERE l.\"IDListino\" = ?"),
                     {list});
    }

    // Every rule of the soak test; none of these lists is a supplier's.
    QString broken() const { return soak::brokenRules(db(), soak::Setup{}).join(u'\n'); }

    // Runs another user's write on a connection of its own, now.
    Status asAnotherUser(const std::function<Status(QSqlDatabase)> &write)
    {
        Status status;
        {
            QSqlDatabase other = m_database->open(QStringLiteral("other user"));
            status = write(other);
        }
        database::close(QStringLiteral("other user"));
        return status;
    }

    // Another user's save of the item from its dialog, opened before: a new cost and markup,
    // and the prices the dialog works out from them.
    static Status saveFromDialog(QSqlDatabase db, const QSqlRecord &asRead)
    {
        QSqlRecord row = asRead;
        for (int i = 0; i < row.count(); ++i)
            row.setGenerated(i, false);
        const RepricedItem p = priced("250", "45");
        rows::setMoney(row, QStringLiteral("curCosto"), p.curCosto);
        rows::setMoney(row, QStringLiteral("curRicaricoPercentuale"), p.curRicaricoPercentuale);
        rows::setMoney(row, QStringLiteral("curRicaricoImporto"), p.curRicaricoImporto);
        rows::setMoney(row, QStringLiteral("curScontoImporto"), p.curScontoImporto);
        rows::setMoney(row, QStringLiteral("curPrezzoValutaBase"), p.curPrezzoValutaBase);
        rows::setMoney(row, QStringLiteral("curPrezzoValuta2"), p.curPrezzoValuta2);
        return history::updateItem(db, asRead, row);
    }

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>(QStringLiteral("concurrent"));
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
    }

    void cleanupTestCase() { m_database.reset(); }

    void init()
    {
        for (const char *table : {"tblVociListini", "tblLivelli", "tblListini", "tblUndoVociListini", "tblUndoLivelli",
                                  "tblUndoListini", "tblCopia", "tblStoricoPrezzi", "tblUndoStoricoPrezzi"})
            QVERIFY(test::exec(db(), QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table))));
        for (const auto &[id, title] : {std::pair{ferramenta, "Ferramenta"}, std::pair{giardino, "Giardino"}})
            QVERIFY(test::exec(db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") "
                                                    "VALUES (?, ?, ?)"),
                               {id, QString::fromLatin1(title), true}));
        QVERIFY(addLevel(viti, ferramenta, 0, QStringLiteral("Viti")));
        QVERIFY(addLevel(bulloni, ferramenta, viti, QStringLiteral("Bulloni")));
        QVERIFY(addLevel(vasi, giardino, 0, QStringLiteral("Vasi")));
        for (qint64 id = firstScrew; id < firstScrew + 4; ++id)
            QVERIFY(addItem(id, viti, "100"));
        QVERIFY(addItem(110, bulloni, "12,5"));
        QVERIFY(addItem(111, bulloni, "7"));
        QVERIFY(addItem(pot, vasi, "40"));
        QCOMPARE(broken(), QString());
    }

    // The window showed a level or a list that another user has deleted since: what would
    // go there gets nothing, rather than records that hang from nothing.
    void aPlaceAnotherUserDeletedGetsNothing_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("deleted");
        enum Write { TreeLevel, DialogLevel, DialogItem, PastedLevel, PastedItem };
        enum Deleted { LevelBulloni, ListFerramenta, BulloniAgainInGiardino };
        QTest::newRow("a new level of the tree under a deleted level") << int(TreeLevel) << int(LevelBulloni);
        QTest::newRow("a new level of the tree in a deleted list") << int(TreeLevel) << int(ListFerramenta);
        QTest::newRow("a new level of its dialog under a deleted level") << int(DialogLevel) << int(LevelBulloni);
        QTest::newRow("a new item of its dialog in a deleted level") << int(DialogItem) << int(LevelBulloni);
        QTest::newRow("a new item of its dialog in a level whose number now names a level of another list")
            << int(DialogItem) << int(BulloniAgainInGiardino);
        QTest::newRow("a level pasted under a deleted level") << int(PastedLevel) << int(LevelBulloni);
        QTest::newRow("an item pasted in a deleted list") << int(PastedItem) << int(ListFerramenta);
    }

    void aPlaceAnotherUserDeletedGetsNothing()
    {
        QFETCH(int, write);
        QFETCH(int, deleted);
        const Status removed = asAnotherUser([&](QSqlDatabase other) {
            return undostore::deleteNode(other, deleted == 1 ? NodeKind::List : NodeKind::Level,
                                         deleted == 1 ? ferramenta : bulloni)
                .status();
        });
        QVERIFY2(removed, qPrintable(removed.error()));
        // The freed number goes to the next new level, as the smallest free one.
        if (deleted == 2)
            QVERIFY(addLevel(bulloni, giardino, 0, QStringLiteral("Sottovasi")));
        const int levels = count(QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\""));
        const int items = count(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\""));

        Status status;
        switch (write) {
        case 0:
            status = pricelists::insertNewLevel(db(), ferramenta, bulloni).status();
            break;
        case 1: {
            QSqlRecord row = rows::newRow("tblLivelli");
            rows::set(row, QStringLiteral("IDListino"), ferramenta);
            rows::set(row, QStringLiteral("IDLivelloSuperiore"), bulloni);
            rows::set(row, QStringLiteral("strDescrizione"), QStringLiteral("Dadi"));
            status = rows::insertWithFreeId(db(), "tblLivelli", "IDLivello", row).status();
            break;
        }
        case 2: {
            // The dialog found the level in Ferramenta when it opened.
            QSqlRecord row = rows::newRow("tblVociListini");
            rows::set(row, QStringLiteral("IDLivello"), bulloni);
            rows::set(row, QStringLiteral("strDescrizione"), QStringLiteral("Bullone M8"));
            status = rows::insertWithFreeId(db(), "tblVociListini", "IDVoceListino", row, ferramenta).status();
            break;
        }
        case 3:
            status = pastestore::paste(db(), NodeKind::Level, vasi, {ferramenta, bulloni}).status();
            break;
        case 4:
            status = pastestore::paste(db(), NodeKind::Item, pot, {ferramenta, viti}).status();
            break;
        }
        QVERIFY2(refusedAsChanged(status), qPrintable(status.error()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\"")), levels);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\"")), items);
        QCOMPARE(broken(), QString());
    }

    // Another user adds below a level while our deletion of it is under way: their record
    // either goes with the deletion or is refused, and is never left without its level.
    void aDeletionLeavesNothingBehind_data()
    {
        QTest::addColumn<int>("write");
        QTest::newRow("an item of the item dialog") << 0;
        QTest::newRow("a level of the tree") << 1;
        QTest::newRow("a pasted item") << 2;
    }

    void aDeletionLeavesNothingBehind()
    {
        QFETCH(int, write);
        ConcurrentUser other(*m_database);
        bool started = false;
        const Result<undostore::Deletion> deleted = undostore::deleteNode(db(), NodeKind::Level, viti, [&](int, int) {
            if (std::exchange(started, true))
                return;
            QVERIFY(other.start([write](QSqlDatabase own) -> Status {
                switch (write) {
                case 0: {
                    QSqlRecord row = rows::newRow("tblVociListini");
                    rows::set(row, QStringLiteral("IDLivello"), bulloni);
                    return rows::insertWithFreeId(own, "tblVociListini", "IDVoceListino", row, ferramenta).status();
                }
                case 1:
                    return pricelists::insertNewLevel(own, ferramenta, bulloni).status();
                default:
                    return pastestore::paste(own, NodeKind::Item, pot, {ferramenta, bulloni}).status();
                }
            }));
        });
        QVERIFY2(deleted, qPrintable(deleted.error()));
        const Status added = other.result();
        QVERIFY2(refusedAsChanged(added), qPrintable(added.error()));
        QCOMPARE(itemsOfList(ferramenta), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblUndoVociListini\"")), 6);
        QCOMPARE(broken(), QString());
    }

    // Two deletions at the same moment: the undo store holds the one that came last, whole.
    void twoDeletionsLeaveOneInTheUndoStore()
    {
        ConcurrentUser other(*m_database);
        bool started = false;
        const Result<undostore::Deletion> deleted = undostore::deleteNode(db(), NodeKind::Level, vasi, [&](int, int) {
            if (!std::exchange(started, true))
                QVERIFY(other.start([](QSqlDatabase own) { return undostore::deleteNode(own, NodeKind::Item, firstScrew).status(); }));
        });
        QVERIFY2(deleted, qPrintable(deleted.error()));
        const Status second = other.result();
        QVERIFY2(second, qPrintable(second.error()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblUndoLivelli\"")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblUndoVociListini\" WHERE \"IDVoceListino\" = ?"), {firstScrew}), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblUndoVociListini\"")), 1);
        QCOMPARE(broken(), QString());
    }

    // Two undos of one deletion at the same moment bring it back once.
    void twoUndosRestoreOnce()
    {
        const Result<undostore::Deletion> deleted = undostore::deleteNode(db(), NodeKind::Level, bulloni);
        QVERIFY2(deleted, qPrintable(deleted.error()));
        ConcurrentUser other(*m_database);
        Status second;
        const Result<undostore::Restored> restored = undostore::undo(db(), [&](int done, int) {
            if (done == 1)
                QVERIFY(other.start([](QSqlDatabase own) { return undostore::undo(own).status(); }));
        });
        QVERIFY2(restored, qPrintable(restored.error()));
        QCOMPARE(restored->listId, ferramenta);
        second = other.result();
        QVERIFY2(second, qPrintable(second.error()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\" WHERE \"strDescrizione\" = 'Bulloni'")), 1);
        QCOMPARE(itemsOfList(ferramenta), 6);
        QCOMPARE(broken(), QString());
    }

    // Everybody's deletions go into one undo store: an undo after another user's deletion
    // takes back nothing of theirs, and theirs can still be undone by them.
    void anUndoTakesBackOnlyItsOwnDeletion()
    {
        const Result<undostore::Deletion> mine = undostore::deleteNode(db(), NodeKind::Item, firstScrew);
        QVERIFY2(mine, qPrintable(mine.error()));
        std::optional<undostore::Deletion> theirs;
        const Status removed = asAnotherUser([&](QSqlDatabase other) {
            const Result<undostore::Deletion> deleted = undostore::deleteNode(other, NodeKind::Level, vasi);
            if (deleted)
                theirs = deleted.value();
            return deleted.status();
        });
        QVERIFY2(removed, qPrintable(removed.error()));

        const Result<undostore::Restored> refused = undostore::undo(db(), mine.value());
        QCOMPARE(refused.error(), undostore::replacedText());
        QCOMPARE(itemsOfList(ferramenta), 5);
        QCOMPARE(itemsOfList(giardino), 0);
        Result<undostore::Restored> restored = Status();
        asAnotherUser([&](QSqlDatabase other) {
            restored = undostore::undo(other, *theirs);
            return restored.status();
        });
        QVERIFY2(restored, qPrintable(restored.error()));
        QCOMPARE(restored->listId, giardino);
        QCOMPARE(itemsOfList(giardino), 1);
        QCOMPARE(broken(), QString());
    }

    // Two pastes at the same moment, of different lists: each copy whole, nothing else.
    void twoPastesMakeTwoWholeCopies()
    {
        ConcurrentUser other(*m_database);
        bool started = false;
        const Result<pastestore::Pasted> pasted = pastestore::paste(db(), NodeKind::Level, viti, {ferramenta, 0}, [&](int, int) {
            if (!std::exchange(started, true))
                QVERIFY(other.start([](QSqlDatabase own) {
                    return pastestore::paste(own, NodeKind::Item, pot, {giardino, vasi}).status();
                }));
        });
        QVERIFY2(pasted, qPrintable(pasted.error()));
        QCOMPARE(pasted->records, 8);
        const Status second = other.result();
        QVERIFY2(second, qPrintable(second.error()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\" WHERE \"IDListino\" = ?"), {ferramenta}), 4);
        QCOMPARE(itemsOfList(ferramenta), 12);
        QCOMPARE(itemsOfList(giardino), 2);
        QCOMPARE(broken(), QString());
    }

    // Another user saves an item from its dialog while a repricing below its level is between
    // reading the items and writing them: the save waits and is refused, and the item keeps
    // prices that follow from what it holds.
    // An item window rounds its prices by the rule its level had when it opened. Another user
    // gives the level another rule before the save (a hand-down that left this item's numbers
    // as they were, or a level with no items yet): the save is refused, and nothing is written.
    void anItemRoundedByARuleItsLevelNoLongerHasIsRefused_data()
    {
        QTest::addColumn<bool>("newItem");
        QTest::newRow("a new item") << true;
        QTest::newRow("an item saved") << false;
    }

    void anItemRoundedByARuleItsLevelNoLongerHasIsRefused()
    {
        QFETCH(bool, newItem);
        const RoundingRule opened = roundingRuleAt(db(), 0, viti);
        const auto loaded = rows::loadRow(db(), "tblVociListini", "IDVoceListino", firstScrew);
        QVERIFY(loaded && loaded.value());
        const QSqlRecord asRead = *loaded.value();
        QVERIFY(asAnotherUser([](QSqlDatabase own) {
            return test::exec(own, QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = ',99' WHERE \"IDLivello\" = ?"),
                              {viti})
                ? Status()
                : Status::failure(QStringLiteral("update failed"));
        }));
        const auto sameRule = [&](Transaction &transaction) { return holdRoundingRule(transaction, viti, opened); };
        const int before = itemsOfList(ferramenta);
        Status saved;
        if (newItem) {
            QSqlRecord row = rows::newRow("tblVociListini");
            rows::set(row, QStringLiteral("IDLivello"), QVariant::fromValue(qlonglong(viti)));
            rows::setMoney(row, QStringLiteral("curCosto"), readMoney(QStringLiteral("10")));
            rows::setMoney(row, QStringLiteral("curPrezzoValutaBase"), readMoney(QStringLiteral("14,274")));
            saved = rows::insertWithFreeId(db(), "tblVociListini", "IDVoceListino", row, ferramenta, sameRule).status();
        } else {
            QSqlRecord row = asRead;
            for (int i = 0; i < row.count(); ++i)
                row.setGenerated(i, false);
            rows::setMoney(row, QStringLiteral("curPrezzoValutaBase"), readMoney(QStringLiteral("14,274")));
            saved = history::updateItem(db(), asRead, row, sameRule);
        }
        QVERIFY2(refusedAsChanged(saved), qPrintable(saved.error()));
        QCOMPARE(itemsOfList(ferramenta), before);
        const auto now = rows::loadRow(db(), "tblVociListini", "IDVoceListino", firstScrew);
        QVERIFY(now && now.value());
        QCOMPARE(rows::money(*now.value(), QStringLiteral("curPrezzoValutaBase")),
                 rows::money(asRead, QStringLiteral("curPrezzoValutaBase")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"tblStoricoPrezzi\"")), 0);

        // With the rule it has now, the same save goes through.
        const RoundingRule current = roundingRuleAt(db(), 0, viti);
        QCOMPARE(current.text(), QStringLiteral(",99"));
        const auto sameAsNow = [&](Transaction &transaction) { return holdRoundingRule(transaction, viti, current); };
        QSqlRecord row = asRead;
        for (int i = 0; i < row.count(); ++i)
            row.setGenerated(i, false);
        rows::setMoney(row, QStringLiteral("curPrezzoValutaBase"), readMoney(QStringLiteral("14,99")));
        const Status again = history::updateItem(db(), asRead, row, sameAsNow);
        QVERIFY2(again, qPrintable(again.error()));
    }

    void aRepricingKeepsAnotherUsersSaveOut_data()
    {
        QTest::addColumn<bool>("costChange");
        QTest::addColumn<int>("readReport");
        // The report that comes after the items were read: a cost change reports before and
        // after reading; a hand-down also after writing the levels below.
        QTest::newRow("a cost change of the list") << true << 2;
        QTest::newRow("the level's markup handed down") << false << 3;
    }

    void aRepricingKeepsAnotherUsersSaveOut()
    {
        QFETCH(bool, costChange);
        QFETCH(int, readReport);
        const auto opened = rows::loadRow(db(), "tblVociListini", "IDVoceListino", firstScrew);
        QVERIFY(opened && opened.value());
        const QSqlRecord asRead = *opened.value();
        ConcurrentUser other(*m_database);
        int reports = 0;
        const WriteControl control([&](int, int) {
            if (++reports == readReport)
                QVERIFY(other.start([asRead](QSqlDatabase own) { return saveFromDialog(own, asRead); }));
        });
        const Status repriced = costChange
            ? ChangeCosts(db(), {RepricingStart::Kind::List, ferramenta}, Money::fromInteger(10), control).status()
            : saveAndHandDown(db(), {RepricingStart::Kind::Level, viti}, QStringLiteral("20"), QStringLiteral("5"),
                              RoundingRule(), rates::repricingDefault, [](QSqlDatabase) { return Status(); }, control);
        QVERIFY2(repriced, qPrintable(repriced.error()));
        QVERIFY2(reports >= readReport, "the repricing reported too little");
        const Status saved = other.result();
        QVERIFY2(refusedAsChanged(saved), qPrintable(saved.error()));
        QCOMPARE(broken(), QString());
    }

    // The same for an import of a supplier's file between its plan and its writes.
    void anImportKeepsAnotherUsersSaveOut()
    {
        const auto opened = rows::loadRow(db(), "tblVociListini", "IDVoceListino", firstScrew);
        QVERIFY(opened && opened.value());
        const QSqlRecord asRead = *opened.value();
        const Result<supplier::Table> file =
            supplier::readText(QByteArrayLiteral("codice;descrizione;um;costo;iva\nA-100;Vite 4x40;PZ;120;22\nA-101;Vite 5x50;PZ;130;22\n"));
        QVERIFY2(file, qPrintable(file.error()));
        supplier::Mapping mapping;
        mapping.code = 0;
        mapping.description = 1;
        mapping.unit = 2;
        mapping.cost = 3;
        mapping.vat = 4;
        mapping.headerRow = true;
        ConcurrentUser other(*m_database);
        bool started = false;
        const Result<supplier::Plan> applied = supplier::apply(db(), viti, file.value(), mapping, nullptr, [&](int, int) {
            if (!std::exchange(started, true))
                QVERIFY(other.start([asRead](QSqlDatabase own) { return saveFromDialog(own, asRead); }));
        });
        QVERIFY2(applied, qPrintable(applied.error()));
        QCOMPARE(applied->count(supplier::Outcome::Changed), 2);
        const Status saved = other.result();
        QVERIFY2(refusedAsChanged(saved), qPrintable(saved.error()));
        QCOMPARE(count(QStringLiteral("SELECT \"curCosto\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = ?"), {firstScrew}),
                 1200000);
        QCOMPARE(broken(), QString());
    }
};

QTEST_GUILESS_MAIN(TestConcurrentWrites)
#include "tst_concurrentwrites.moc"
