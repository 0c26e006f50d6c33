#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <thread>

using namespace brenzola;
using brenzola::test::TestDatabase;

namespace {

QStringList columnNames(QSqlDatabase db, std::string_view table)
{
    QStringList names;
    // Quoted: the PostgreSQL driver folds an unquoted name to lower case.
    const QSqlRecord record = db.record(schema::quoted(table));
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

QStringList expectedNames(const TableDef &table)
{
    QStringList names;
    for (const ColumnDef &column : table.columns)
        names.append(schema::name(column.name));
    return names;
}

using brenzola::test::exec;
using brenzola::test::run;

bool insertLevel(QSqlDatabase db, int id)
{
    return exec(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"strDescrizione\") VALUES (?, ?)"),
                {id, QStringLiteral("L%1").arg(id)});
}

bool deleteLevel(QSqlDatabase db, int id)
{
    return exec(db, QStringLiteral("DELETE FROM \"tblLivelli\" WHERE \"IDLivello\" = ?"), {id});
}

int freeLevelId(QSqlDatabase db)
{
    Transaction transaction(db);
    const Result<int> id = GetFreeID(transaction, QStringLiteral("tblLivelli"), QStringLiteral("IDLivello"));
    if (!id) {
        qWarning() << id.error();
        return -1;
    }
    return id.value();
}

int smallestMissing(const std::set<int> &used)
{
    int n = 1;
    while (used.count(n))
        ++n;
    return n;
}

} // namespace

class TestStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { BRENZOLA_REQUIRE_ENGINE(); }

    void everyTableHasItsColumnsInOrder()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        const QStringList tables = t.db().tables();
        for (const TableDef &table : schema::tables()) {
            QVERIFY2(tables.contains(schema::name(table.name)), table.name.data());
            QCOMPARE(columnNames(t.db(), table.name), expectedNames(table));
        }
        QVERIFY(columnNames(t.db(), "tblUtenti").contains(QStringLiteral("strCittà")));
    }

    void undoTablesMirrorTheirLiveTables_data()
    {
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("undo");
        QTest::newRow("lists") << "tblListini" << "tblUndoListini";
        QTest::newRow("levels") << "tblLivelli" << "tblUndoLivelli";
        QTest::newRow("items") << "tblVociListini" << "tblUndoVociListini";
        QTest::newRow("price history") << "tblStoricoPrezzi" << "tblUndoStoricoPrezzi";
    }

    void undoTablesMirrorTheirLiveTables()
    {
        QFETCH(QString, live);
        QFETCH(QString, undo);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        const QByteArray liveName = live.toUtf8();
        const QByteArray undoName = undo.toUtf8();
        const QStringList liveColumns = columnNames(t.db(), liveName.toStdString());
        QVERIFY(liveColumns.size() > 5);
        QCOMPARE(columnNames(t.db(), undoName.toStdString()), liveColumns);
        QVERIFY(liveColumns.first().startsWith(QLatin1String("ID")));
    }

    void listTableHasTheElevenLabelsThenTheElevenFlags()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        const QStringList columns = columnNames(t.db(), "tblListini");
        // Then the rounding rule, which came later.
        QCOMPARE(columns.size(), 11 + 22 + 1);
        QCOMPARE(columns.mid(11, 3), (QStringList{"strCodice", "strDescrizione", "strUnitàDiMisura"}));
        QCOMPARE(columns.at(22), QStringLiteral("bolCodice"));
        QCOMPARE(columns.at(32), QStringLiteral("bolImmagine"));
        QCOMPARE(columns.last(), QStringLiteral("strArrotondamento"));
    }

    void moneyColumnsKeepSixtyFourBitsExactly()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        const qint64 big = std::numeric_limits<qint64>::max();
        const qint64 negative = -1234567890123456789LL;
        QVERIFY(exec(t.db(),
                     QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"curCosto\", \"curPrezzoValuta2\") "
                                    "VALUES (1, ?, ?)"),
                     {big, negative}));
        QSqlQuery query(t.db());
        QVERIFY(query.exec(QStringLiteral("SELECT \"curCosto\", \"curPrezzoValuta2\" FROM \"tblVociListini\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toLongLong(), big);
        QCOMPARE(query.value(1).toLongLong(), negative);
    }

    void newRowsGetZeroAndNoInMoneyAndFlagColumns()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(exec(t.db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\") VALUES (7)")));
        QSqlQuery query(t.db());
        QVERIFY(query.exec(QStringLiteral("SELECT \"curRicarico\", \"bolAperto\", \"IDValuta2\", \"bolImmagine\" "
                                          "FROM \"tblListini\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toLongLong(), 0);
        QCOMPARE(query.value(1).toBool(), false);
        QCOMPARE(query.value(2).toInt(), 0);
        QCOMPARE(query.value(3).toBool(), false);
    }

    void counterColumnsAreGivenByTheDatabase()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        for (const char *name : {"Euro", "Lira"}) {
            QVERIFY(exec(t.db(), QStringLiteral("INSERT INTO \"tblValute\" (\"strDenominazione\", \"curCambio\") VALUES (?, ?)"),
                         {QString::fromLatin1(name), 10000}));
        }
        QSqlQuery query(t.db());
        QVERIFY(query.exec(QStringLiteral("SELECT \"IDValuta\", \"strDenominazione\" FROM \"tblValute\" ORDER BY \"IDValuta\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 2);
    }

    void datesAndPicturesRoundTrip()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QByteArray picture(3000, '\0');
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char(i * 7);
        QVERIFY(exec(t.db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"datData\", \"oleLogo\") VALUES (1, ?, ?)"),
                     {QDate(2024, 2, 29), picture}));
        QSqlQuery query(t.db());
        QVERIFY(query.exec(QStringLiteral("SELECT \"datData\", \"oleLogo\" FROM \"tblListini\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toDate(), QDate(2024, 2, 29));
        QCOMPARE(query.value(1).toByteArray(), picture);
    }

    void reopeningKeepsTheDataAndTheVersion()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(insertLevel(t.db(), 3));
        QSqlDatabase second = t.open(QStringLiteral("second"));
        QVERIFY(second.isOpen());
        QCOMPARE(schema::storedVersion(second), schema::currentVersion);
        QSqlQuery query(second);
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        query = QSqlQuery();
        second = QSqlDatabase();
        database::close(QStringLiteral("second"));
    }

    // A database of the first version (lists and levels without a rounding rule) opens, gains
    // the rule's column in its live and undo tables with no rounding for every row it holds,
    // and keeps its rows.
    void aDatabaseOfTheFirstVersionIsUpgraded()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(exec(t.db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Vecchio')")));
        QVERIFY(insertLevel(t.db(), 3));
        const QStringList tables{"tblListini", "tblUndoListini", "tblLivelli", "tblUndoLivelli"};
        for (const QString &table : tables) {
            QVERIFY(run(t.db(), QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"strArrotondamento\"").arg(table)));
        }
        QVERIFY(exec(t.db(), QStringLiteral("UPDATE \"tblVersioneSchema\" SET \"intVersione\" = 1")));

        {
            const auto again = database::open(t.description(), QStringLiteral("again"));
            QVERIFY2(again, qPrintable(again.error()));
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("again"));
            QCOMPARE(schema::storedVersion(db), schema::currentVersion);
            for (const QString &table : tables)
                QVERIFY2(db.record(schema::quoted(table.toStdString())).contains(QStringLiteral("strArrotondamento")),
                         qPrintable(table));
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT l.\"strTitolo\", l.\"strArrotondamento\", v.\"strArrotondamento\" "
                                              "FROM \"tblListini\" l, \"tblLivelli\" v")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("Vecchio"));
            QCOMPARE(query.value(1).toString(), QString(""));
            QCOMPARE(query.value(2).toString(), QString(""));
            QVERIFY(!query.next());
            // A row written by this version without naming the rule has none.
            QVERIFY(exec(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDListino\") VALUES (9, 1)")));
        }
        database::close(QStringLiteral("again"));
    }

    // A database of version 3 had the date in the index of its price history: it opens with
    // the index by item alone, and keeps its history.
    void aDatabaseOfTheThirdVersionGetsTheHistoryIndexByItem()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(exec(t.db(), QStringLiteral("INSERT INTO \"tblStoricoPrezzi\" (\"IDVoceListino\", \"datData\", "
                                            "\"curCosto\", \"curPrezzo\") VALUES (7, '2026-12-01T09:00:00', 100, 150)")));
        QVERIFY(run(t.db(), QStringLiteral("DROP INDEX \"idxStoricoPrezziVoce\"")));
        QVERIFY(run(t.db(), QStringLiteral("CREATE INDEX \"idxStoricoPrezziVoce\" ON \"tblStoricoPrezzi\" "
                                           "(\"IDVoceListino\", \"datData\")")));
        QVERIFY(exec(t.db(), QStringLiteral("UPDATE \"tblVersioneSchema\" SET \"intVersione\" = 3")));
        {
            const auto again = database::open(t.description(), QStringLiteral("again"));
            QVERIFY2(again, qPrintable(again.error()));
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("again"));
            QCOMPARE(schema::storedVersion(db), schema::currentVersion);
            QSqlQuery query(db);
            QVERIFY(query.exec(db.driverName() == QLatin1String("QPSQL")
                                   ? QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = 'idxStoricoPrezziVoce'")
                                   : QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'idxStoricoPrezziVoce'")));
            QVERIFY(query.next());
            const QString definition = query.value(0).toString();
            QVERIFY2(definition.contains(QStringLiteral("IDVoceListino")) && !definition.contains(QStringLiteral("datData")),
                     qPrintable(definition));
            QVERIFY(query.exec(QStringLiteral("SELECT \"curPrezzo\" FROM \"tblStoricoPrezzi\" WHERE \"IDVoceListino\" = 7")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toLongLong(), 150);
        }
        database::close(QStringLiteral("again"));
    }

    void aNewerSchemaIsRefusedWithAClearMessage()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(exec(t.db(), QStringLiteral("UPDATE \"tblVersioneSchema\" SET \"intVersione\" = 99")));
        const auto again = database::open(t.description(), QStringLiteral("again"));
        QVERIFY(!again);
        QVERIFY2(again.error().contains(QStringLiteral("versione più recente")), qPrintable(again.error()));
        QVERIFY(again.error().contains(t.description().displayName()));
    }

    void theCompanyTableStartsWithItsOneRow()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QSqlQuery query(t.db());
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblAnagraficaDitta\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }

    void getFreeIdFindsTheSmallestGap_data()
    {
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QList<int>{} << 1;
        QTest::newRow("1 2 4") << QList<int>{1, 2, 4} << 3;
        QTest::newRow("2 3") << QList<int>{2, 3} << 1;
        QTest::newRow("1 2 3") << QList<int>{1, 2, 3} << 4;
        QTest::newRow("far away") << QList<int>{1, 1000000} << 2;
        QTest::newRow("zero and negatives do not count") << QList<int>{0, -5, 1} << 2;
        QTest::newRow("beyond eight digits") << QList<int>{1, 2, 123456789} << 3;
    }

    void getFreeIdFindsTheSmallestGap()
    {
        QFETCH(QList<int>, used);
        QFETCH(int, expected);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        for (int id : used)
            QVERIFY(insertLevel(t.db(), id));
        QCOMPARE(freeLevelId(t.db()), expected);
    }

    // Many at once: the smallest free ones, gap after gap, then past the largest in use.
    void getFreeIdsTakesTheSmallestGaps_data()
    {
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("empty") << QList<int>{} << 3 << QList<qint64>{1, 2, 3};
        QTest::newRow("gaps first") << QList<int>{1, 2, 5, 6, 9} << 5 << QList<qint64>{3, 4, 7, 8, 10};
        QTest::newRow("one gap is enough") << QList<int>{1, 5} << 2 << QList<qint64>{2, 3};
        QTest::newRow("none asked") << QList<int>{1} << 0 << QList<qint64>{};
        QTest::newRow("far away") << QList<int>{2, 1000000} << 3 << QList<qint64>{1, 3, 4};
    }

    void getFreeIdsTakesTheSmallestGaps()
    {
        QFETCH(QList<int>, used);
        QFETCH(int, count);
        QFETCH(QList<qint64>, expected);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        for (int id : used)
            QVERIFY(insertLevel(t.db(), id));
        Transaction transaction(t.db());
        const Result<QList<qint64>> ids = GetFreeIDs(transaction, QStringLiteral("tblLivelli"), QStringLiteral("IDLivello"), count);
        QVERIFY2(ids, qPrintable(ids.error()));
        QCOMPARE(ids.value(), expected);
        QVERIFY(!GetFreeIDs(transaction, QStringLiteral("tblUtenti"), QStringLiteral("IDUtente"), 1));
    }

    // A thread knows whether it has a transaction open, committed or not, and only while it
    // has: a window must not handle events inside one.
    void aThreadKnowsItsOpenTransactions()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QCOMPARE(Transaction::openOnThisThread(), 0);
        {
            Transaction transaction(t.db());
            QVERIFY(transaction.isActive());
            QCOMPARE(Transaction::openOnThisThread(), 1);
            QVERIFY(transaction.commit());
        }
        {
            Transaction rolledBack(t.db());
            QCOMPARE(Transaction::openOnThisThread(), 1);
        }
        QCOMPARE(Transaction::openOnThisThread(), 0);
    }

    // Rows of numbers written at once (on SQLite through the connection's own handle, on
    // PostgreSQL as arrays): every row arrives whole, the largest values too.
    void insertIntegersWritesEveryRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("many, past any one statement's rows") << 1234;
    }

    void insertIntegersWritesEveryRow()
    {
        QFETCH(int, rows);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        std::vector<qint64> values;
        for (qint64 row = 1; row <= rows; ++row)
            values.insert(values.end(), {row, row * 3, 2000000000 + row, 0, -row});
        QSqlDatabase db = t.db();
        {
            Transaction transaction(db);
            const Status inserted = sql::insertIntegers(db, "tblCopia", {"IDListino", "IDLivello", "IDVoceListino", "IDLivelloSuperiore", "IDRecord"}, values);
            QVERIFY2(inserted, qPrintable(inserted.error()));
            QVERIFY(transaction.commit());
        }
        QSqlQuery read(db);
        QVERIFY(read.exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(\"IDLivello\"), 0), COALESCE(MAX(\"IDVoceListino\"), 0), "
                                         "COALESCE(SUM(\"IDLivelloSuperiore\"), 0), COALESCE(MIN(\"IDRecord\"), 0) FROM \"tblCopia\"")));
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toLongLong(), rows);
        QCOMPARE(read.value(1).toLongLong(), qint64(3) * rows * (rows + 1) / 2);
        QCOMPARE(read.value(2).toLongLong(), rows ? 2000000000 + rows : 0);
        QCOMPARE(read.value(3).toLongLong(), 0);
        QCOMPARE(read.value(4).toLongLong(), -rows);
    }

    // A refused row is reported, and the caller's transaction takes the others back.
    void insertIntegersReportsARefusedRow()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QSqlDatabase db = t.db();
        QVERIFY(insertLevel(db, 7));
        Transaction transaction(db);
        const std::vector<qint64> values{5, 6, 7, 8};
        const Status inserted = sql::insertIntegers(db, "tblLivelli", {"IDLivello"}, values);
        QVERIFY(!inserted);
        QVERIFY(!inserted.error().isEmpty());
    }

    void getFreeIdGivesBackFreedIdentifiers()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        for (int id = 1; id <= 5; ++id)
            QVERIFY(insertLevel(t.db(), id));
        QVERIFY(deleteLevel(t.db(), 3));
        QCOMPARE(freeLevelId(t.db()), 3);
        QVERIFY(deleteLevel(t.db(), 1));
        QCOMPARE(freeLevelId(t.db()), 1);
        QVERIFY(insertLevel(t.db(), 1));
        QVERIFY(insertLevel(t.db(), 3));
        QCOMPARE(freeLevelId(t.db()), 6);
        // Several rows in one statement, and a change of identifier.
        QVERIFY(exec(t.db(), QStringLiteral("DELETE FROM \"tblLivelli\" WHERE \"IDLivello\" IN (2, 3, 4)")));
        QCOMPARE(freeLevelId(t.db()), 2);
        QVERIFY(exec(t.db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"IDLivello\" = 2 WHERE \"IDLivello\" = 5")));
        QCOMPARE(freeLevelId(t.db()), 3);
    }

    void getFreeIdAgreesWithACountOverRandomWork()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QRandomGenerator random(4812);
        std::set<int> used;
        for (int step = 0; step < 300; ++step) {
            const int id = random.bounded(1, 40);
            if (used.count(id)) {
                QVERIFY(deleteLevel(t.db(), id));
                used.erase(id);
            } else {
                QVERIFY(insertLevel(t.db(), id));
                used.insert(id);
            }
            QCOMPARE(freeLevelId(t.db()), smallestMissing(used));
        }
    }

    void getFreeIdServesEachAllocatedTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lists") << "tblListini" << "IDListino" << true;
        QTest::newRow("levels") << "tblLivelli" << "IDLivello" << true;
        QTest::newRow("items") << "tblVociListini" << "IDVoceListino" << true;
        QTest::newRow("mails") << "tblMail" << "IDMail" << true;
        QTest::newRow("counter table") << "tblValute" << "IDValuta" << false;
        QTest::newRow("wrong field") << "tblListini" << "IDLivello" << false;
        QTest::newRow("injection") << "tblListini; DROP TABLE \"tblListini\"" << "IDListino" << false;
    }

    void getFreeIdServesEachAllocatedTable()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, accepted);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        Transaction transaction(t.db());
        const Result<int> id = GetFreeID(transaction, table, field);
        QCOMPARE(id.ok(), accepted);
        if (accepted)
            QCOMPARE(id.value(), 1);
        else
            QVERIFY(!id.error().isEmpty());
        transaction.rollback();
        QVERIFY(t.db().tables().contains(QStringLiteral("tblListini")));
    }

    void aRolledBackInsertLeavesItsIdentifierFree()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        {
            Transaction transaction(t.db());
            const Result<int> id = GetFreeID(transaction, QStringLiteral("tblLivelli"), QStringLiteral("IDLivello"));
            QCOMPARE(id.value(), 1);
            QVERIFY(insertLevel(t.db(), id.value()));
            // No commit: the destructor rolls back.
        }
        QCOMPARE(freeLevelId(t.db()), 1);
    }

    void twoConnectionsInsertingAtOnceNeverShareAnIdentifier()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        constexpr int perWriter = 40;
        QStringList failures[2];
        const auto writer = [&t, &failures](int which) {
            const QString name = QStringLiteral("writer%1").arg(which);
            {
                QSqlDatabase db = t.open(name);
                if (!db.isOpen()) {
                    failures[which].append(QStringLiteral("cannot open"));
                    return;
                }
                for (int i = 0; i < perWriter; ++i) {
                    Transaction transaction(db);
                    if (!transaction.isActive()) {
                        failures[which].append(transaction.error());
                        continue;
                    }
                    const Result<int> id = GetFreeID(transaction, QStringLiteral("tblVociListini"),
                                                     QStringLiteral("IDVoceListino"));
                    if (!id) {
                        failures[which].append(id.error());
                        continue;
                    }
                    QSqlQuery insert(db);
                    insert.prepare(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"strDescrizione\") "
                                                  "VALUES (?, ?)"));
                    insert.addBindValue(id.value());
                    insert.addBindValue(name);
                    if (!insert.exec()) {
                        failures[which].append(insert.lastError().text());
                        continue;
                    }
                    insert = QSqlQuery();
                    if (Status s = transaction.commit(); !s)
                        failures[which].append(s.error());
                }
            }
            database::close(name);
        };
        std::thread first(writer, 0);
        std::thread second(writer, 1);
        first.join();
        second.join();
        QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0].join(u'\n')));
        QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1].join(u'\n')));

        QSqlQuery query(t.db());
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"IDVoceListino\"), MAX(\"IDVoceListino\") "
                                          "FROM \"tblVociListini\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 2 * perWriter);
        QCOMPARE(query.value(1).toInt(), 2 * perWriter);
        QCOMPARE(query.value(2).toInt(), 2 * perWriter);
    }

    void anUnwritableDatabaseFolderIsNamedInTheError()
    {
        if (test::testingPostgres())
            QSKIP("a file path only concerns SQLite");
        QTemporaryDir dir;
        // A plain file where a folder should be: not even root can create the folder.
        QFile blocker(dir.path() + QStringLiteral("/DATA"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ConnectionDescription description;
        description.filePath = dir.path() + QStringLiteral("/DATA/sub/LISTINI.db");
        const auto db = database::open(description, QStringLiteral("blocked"));
        QVERIFY(!db);
        QVERIFY2(db.error().contains(dir.path() + QStringLiteral("/DATA/sub")), qPrintable(db.error()));
    }

    void aNewSqliteFileIsPrivateToItsOwner()
    {
        if (test::testingPostgres())
            QSKIP("file modes only concern SQLite");
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        const QFile::Permissions permissions = QFile::permissions(t.description().filePath);
        QCOMPARE(permissions & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        QVERIFY(permissions & QFile::ReadOwner);
    }

    void aServerThatDoesNotAnswerIsNamedInTheError()
    {
        // Port 1 on loopback: nothing listens there.
        const auto description = ConnectionDescription::fromSetting(
            QStringLiteral("postgresql://brenzola@127.0.0.1:1/listini"), QStringLiteral("QX4812"));
        QVERIFY(description);
        const auto db = database::open(description.value(), QStringLiteral("nobody"));
        QVERIFY(!db);
        QVERIFY2(db.error().contains(QLatin1String("postgresql://brenzola@127.0.0.1:1/listini")), qPrintable(db.error()));
        QVERIFY(!db.error().contains(QLatin1String("QX4812")));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
