/*
 * Tests backup: writing a snapshot of the database to a new SQLite file, refusing to overwrite a
 * file, restoring a file after validating it, with a copy of the current state kept first,
 * upgrading an older file as it is read, a round trip between engines, and daily backups with
 * rotation. fill puts a row in every table plus itemCount + 1 items with a gap at ID 51. contentOf
 * and compareEveryTable render whole tables as sorted text, so databases on different engines can
 * be compared. SqliteFile opens a file-backed database through database::open and closes it when
 * its scope ends, which several tests rely on before copying or reading the file.
 */
#include "core/BackgroundWrite.h"
#include "core/Backup.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "core/Transaction.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::run;
using brenzola::test::TestDatabase;

namespace {

// fill writes itemCount + 1 items, 3001, because of the gap at 51.
constexpr int itemCount = 3000;

// A database of this version on an SQLite file, whatever engine the test runs against: the
// other end of a move to or from a server.
class SqliteFile {
public:
    // A failed open is only warned about. db() then returns a connection that is not open, so
    // later queries fail and the checks on them report it.
    SqliteFile(const QString &path, const QString &connectionName) : m_name(connectionName)
    {
        ConnectionDescription description;
        description.filePath = path;
        const auto opened = database::open(description, m_name);
        if (!opened)
            qWarning().noquote() << opened.error();
    }
    ~SqliteFile() { database::close(m_name); }
    // The second argument false returns the registered connection without trying to open it.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// -1 marks a failed query, which no count can equal.
qint64 number(QSqlDatabase db, const QString &select)
{
    QSqlQuery query(db);
    if (!query.exec(select) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

qint64 rowsOf(QSqlDatabase db, const char *table)
{
    return number(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(schema::quoted(table)));
}

// A row of every table, with what each engine stores its own way: yes/no, dates, money,
// pictures with zero bytes, accents, empty values; identifiers with a gap and counters past 1.
bool fill(QSqlDatabase db)
{
    // The length of 8 is given explicitly, so the zero bytes inside the literal are kept.
    const QByteArray picture("\x00\x01\xff\x89PNG\x00", 8);
    // The && chain stops at the first failing statement, and fill then returns false.
    bool ok = exec(db, QStringLiteral("INSERT INTO \"tblValute\" (\"IDValuta\", \"strDenominazione\", \"curCambio\", \"datData\") "
                                      "VALUES (3, 'Dollaro', 10850, ?)"),
                   {QDate(2026, 1, 31)})
              && exec(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"oleLogo\", \"datData\", "
                                         "\"curRicarico\", \"IDValutaBase\", \"IDValuta2\", \"bolAperto\", \"strUnitàDiMisura\", "
                                         "\"bolCosto\", \"strArrotondamento\") VALUES (1, 'Ferramenta Città', ?, ?, 250000, 0, 3, ?, 'U.M.', ?, 'P099')"),
                      {picture, QDate(2026, 12, 1), true, false})
              && exec(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                         "\"strDescrizione\", \"curSconto\", \"strArrotondamento\") VALUES (1, 0, 1, 'Viti', 50000, 'S050'), "
                                         "(2, 1, 1, 'Bulloni', 0, '')"))
              && exec(db, QStringLiteral("INSERT INTO \"tblCopia\" VALUES (1, 2, 0, 1, 2)"))
              && exec(db, QStringLiteral("INSERT INTO \"tblUndoListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") VALUES (9, 'Cestino', ?)"), {true})
              && exec(db, QStringLiteral("INSERT INTO \"tblUndoLivelli\" (\"IDLivello\", \"strDescrizione\") VALUES (9, 'Vecchio')"))
              && exec(db, QStringLiteral("INSERT INTO \"tblUndoVociListini\" (\"IDVoceListino\", \"IDLivello\", \"curCosto\") VALUES (9, 9, -12345)"))
              && exec(db, QStringLiteral("INSERT INTO \"tblUtenti\" (\"IDUtente\", \"strUsername\", \"strPassword\", \"bolAccesso\", "
                                         "\"bolImpostazioni\") VALUES (7, 'mario', '$argon2id$x', ?, ?)"),
                      {true, true})
              && exec(db, QStringLiteral("INSERT INTO \"tblRubrica\" (\"IDRubrica\", \"strDenominazione\", \"strCittà\") VALUES (4, 'Rossi', 'Forlì')"))
              && exec(db, QStringLiteral("INSERT INTO \"tblAgendaInternet\" (\"IDAgendaInternet\", \"strTitolo\") VALUES (2, 'Fornitore')"))
              && exec(db, QStringLiteral("INSERT INTO \"tblMail\" (\"IDMail\", \"strOggetto\", \"strCorpo\") VALUES (5, 'Listino', 'Riga 1\nRiga 2')"))
              && exec(db, QStringLiteral("INSERT INTO \"tblMailTo\" VALUES (5, 4, 'A')"))
              && exec(db, QStringLiteral("INSERT INTO \"tblStoricoPrezzi\" (\"IDStorico\", \"IDVoceListino\", \"datData\", "
                                         "\"strUtente\", \"curCostoPrima\", \"curCosto\", \"curPrezzoPrima\", \"curPrezzo\", "
                                         "\"strOrigine\") VALUES (3, 1, '2026-12-01T09:30:00', 'mario', 90, 100, 110, 122, 'Voce')"))
              && exec(db, QStringLiteral("INSERT INTO \"tblUndoStoricoPrezzi\" (\"IDStorico\", \"IDVoceListino\", \"datData\", "
                                         "\"curCosto\", \"strOrigine\") VALUES (8, 9, '2026-11-30T18:00:00', -12345, 'Importazione')"))
              && exec(db, QStringLiteral("UPDATE \"tblAnagraficaDitta\" SET \"strDenominazione\" = 'Brenzola S.r.l.', \"strPartitaIVA\" = '01234567890'"));
    if (!ok)
        return false;
    // The items go in one transaction, and its commit decides the result.
    Transaction transaction(db);
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                "\"strDescrizione\", \"curCosto\", \"curPrezzoValutaBase\") VALUES (?, 2, ?, ?, ?, ?)"));
    // i runs from 1 to 3001. IDs 1 to 50 map to themselves, later ones move up by one, giving 1 to
    // 50 and 52 to 3002.
    for (int i = 1; i <= itemCount + 1; ++i) {
        // 51 stays free: the first identifier GetFreeID must give after a restore.
        const int id = i <= 50 ? i : i + 1;
        item.addBindValue(id);
        item.addBindValue(QStringLiteral("V%1").arg(id));
        item.addBindValue(QStringLiteral("Vite %1 mm").arg(id));
        // Cost and price are derived from the ID, id × 100 and id × 122, so every row differs from
        // every other.
        item.addBindValue(qint64(id) * 100);
        item.addBindValue(qint64(id) * 122);
        if (!item.exec())
            return false;
    }
    return bool(transaction.commit());
}

// Every row of a table as text, in an order that does not depend on the engine's collation.
QStringList contentOf(QSqlDatabase db, const TableDef &table)
{
    // Columns come in the schema's order, so both databases produce values in the same positions.
    QStringList columns;
    for (const ColumnDef &column : table.columns)
        columns.append(schema::quoted(column.name));
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u','), schema::quoted(table.name))))
        return {QStringLiteral("<errore>")};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < int(table.columns.size()); ++i) {
            const QVariant value = query.value(i);
            if (value.isNull()) {
                values.append(QStringLiteral("<null>"));
                continue;
            }
            switch (table.columns[i].type) {
            case ColumnType::Bool:
                values.append(value.toBool() ? QStringLiteral("sì") : QStringLiteral("no"));
                break;
            case ColumnType::Date:
                // One driver may return a QDate and another a string. Both are brought to the same
                // ISO text.
                values.append(value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString());
                break;
            case ColumnType::Blob:
                // Binary values are compared as hex, so zero bytes and high bytes count too.
                values.append(QString::fromLatin1(value.toByteArray().toHex()));
                break;
            default:
                values.append(value.toString());
            }
        }
        rows.append(values.join(u'|'));
    }
    // Sorting here, not in SQL, keeps the order independent of each engine's collation.
    rows.sort();
    return rows;
}

// Checks every table the schema lists. Each must have rows in the expected database, so an empty
// table cannot pass as equal. A failing check ends only this helper, while the test records the
// failure.
void compareEveryTable(QSqlDatabase expected, QSqlDatabase actual)
{
    for (const TableDef &table : schema::tables()) {
        const QStringList want = contentOf(expected, table);
        const QStringList got = contentOf(actual, table);
        QVERIFY2(!want.isEmpty(), qPrintable(schema::name(table.name)));
        QCOMPARE(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i)
            QCOMPARE(got.at(i), want.at(i));
    }
}

// -1 when the report has no entry for the table.
qint64 countIn(const QList<backup::TableRows> &rows, const char *table)
{
    for (const backup::TableRows &r : rows) {
        if (r.table == QLatin1String(table))
            return r.rows;
    }
    return -1;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt's standard paths point into test locations, so nothing touches the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The snapshot is of one moment: another user's rows written while the copy runs are in
    // the database afterwards and not in the file, and the file counts every table as it was.
    void aBackupIsOneMomentWhileAnotherUserWrites()
    {
        BRENZOLA_REQUIRE_ENGINE();
        TestDatabase database;
        QVERIFY2(database.db().isOpen(), qPrintable(database.error()));
        QVERIFY(fill(database.db()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copia.db"));

        std::thread writer;
        bool wrote = false;
        // The other user works on a connection of its own, named apart from the test's. It adds
        // item 51, deletes items 1 to 10 and adds a contact. The inner scope drops the handle
        // before database::close.
        const auto otherUserWrites = [&] {
            const QString name = QStringLiteral("other user");
            {
                QSqlDatabase other = database.open(name);
                Transaction transaction(other);
                wrote = transaction.isActive()
                        && exec(other, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\") VALUES (51, 2)"))
                        && exec(other, QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDVoceListino\" <= 10"))
                        && exec(other, QStringLiteral("INSERT INTO \"tblRubrica\" (\"strDenominazione\") VALUES ('Nuovo')"))
                        && transaction.commit();
            }
            database::close(name);
        };
        int reports = 0;
        // Called with the copy's progress. reports++ makes only the first call start the writer.
        const WriteControl control([&](int, int) {
            if (reports++ != 0)
                return;
            writer = std::thread(otherUserWrites);
            // A server lets the other user commit at once; an SQLite file makes the writer wait
            // until the copy's read ends.
            if (database.isPostgres())
                writer.join();
        });
        const auto written = backup::write(database.db(), path, control);
        // On SQLite the writer is joined only here, once the copy's read has ended.
        if (writer.joinable())
            writer.join();
        QVERIFY2(written, qPrintable(written.error()));
        QVERIFY(reports > 0);
        QVERIFY(wrote);

        // The file's report counts the tables as they were before the other user's write: 3001
        // items and one contact.
        QCOMPARE(countIn(written.value(), "tblVociListini"), qint64(itemCount + 1));
        QCOMPARE(countIn(written.value(), "tblRubrica"), qint64(1));
        // The database shows the other user's work: 3001 + 1 − 10 = 2992 items.
        QCOMPARE(rowsOf(database.db(), "tblVociListini"), qint64(itemCount + 2 - 10));
        SqliteFile copy(path, QStringLiteral("copy"));
        QCOMPARE(rowsOf(copy.db(), "tblVociListini"), qint64(itemCount + 1));
        // The deleted items 1 to 10 are still in the file.
        QCOMPARE(number(copy.db(), QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"IDVoceListino\" <= 10")), qint64(10));
        QCOMPARE(rowsOf(copy.db(), "tblRubrica"), qint64(1));
        // The backup file must not be readable by group or others.
        QVERIFY(!(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup)));
    }

    void aBackupNeverWritesOverAFile()
    {
        BRENZOLA_REQUIRE_ENGINE();
        TestDatabase database;
        QVERIFY2(database.db().isOpen(), qPrintable(database.error()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("esistente.db"));
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("da non perdere");
        existing.close();
        // A default WriteControl, with nothing to call on progress.
        const auto written = backup::write(database.db(), path, WriteControl());
        QVERIFY(!written);
        QVERIFY2(written.error().contains(QStringLiteral("esiste già")), qPrintable(written.error()));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The existing file keeps its bytes exactly.
        QCOMPARE(kept.readAll(), QByteArray("da non perdere"));
    }

    // A file that is not a whole backup of a version this program knows is refused before
    // anything is written: no copy of the current state, not a row changed.
    void aRefusedFileChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Each row names a way of building the offered file and the text the refusal must contain.
        QTest::newRow("not a database") << "testo" << "è danneggiato";
        QTest::newRow("damaged pages") << "danneggiato" << "è danneggiato";
        QTest::newRow("another program's database") << "estraneo" << "non è un backup di Brenzola";
        QTest::newRow("a newer version") << "futuro" << "versione più recente";
        QTest::newRow("a table missing") << "incompleto" << "manca la tabella tblMail";
        QTest::newRow("a column missing") << "colonna" << "non ha la colonna strOggetto";
        QTest::newRow("no such file") << "mancante" << "non esiste";
    }

    void aRefusedFileChangesNothing()
    {
        BRENZOLA_REQUIRE_ENGINE();
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TestDatabase database;
        QVERIFY2(database.db().isOpen(), qPrintable(database.error()));
        QVERIFY(fill(database.db()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("offerto.db"));

        if (kind == QLatin1String("testo")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 200 repetitions of plain text lines, so the file is not a database at all.
            file.write(QByteArray("IDListino;strTitolo\n1;Ferramenta\n").repeated(200));
        } else if (kind == QLatin1String("estraneo")) {
            {
                // An SQLite database with an unrelated table. Its handle lives in the inner scope
                // so the connection can be removed afterwards.
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                other.setDatabaseName(path);
                QVERIFY(other.open());
                QVERIFY(run(other, QStringLiteral("CREATE TABLE clienti (id INTEGER, nome TEXT)")));
                QVERIFY(run(other, QStringLiteral("INSERT INTO clienti VALUES (1, 'Rossi')")));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (kind != QLatin1String("mancante")) {
            {
                // A correct backup built through SqliteFile, closed by the scope's end before the
                // copy, then edited on the copy as the row asks.
                SqliteFile source(dir.filePath(QStringLiteral("sorgente.db")), QStringLiteral("source"));
                QVERIFY(fill(source.db()));
            }
            QVERIFY(QFile::copy(dir.filePath(QStringLiteral("sorgente.db")), path));
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
            file.setDatabaseName(path);
            QVERIFY(file.open());
            if (kind == QLatin1String("futuro"))
                QVERIFY(run(file, QStringLiteral("UPDATE \"tblVersioneSchema\" SET \"intVersione\" = 99")));
            else if (kind == QLatin1String("incompleto"))
                QVERIFY(run(file, QStringLiteral("DROP TABLE \"tblMail\"")));
            else if (kind == QLatin1String("colonna"))
                QVERIFY(run(file, QStringLiteral("ALTER TABLE \"tblMail\" DROP COLUMN \"strOggetto\"")));
            file.close();
            file = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("edit"));
            if (kind == QLatin1String("danneggiato")) {
                // The items' pages, in the middle of the file, overwritten as a failing disk would.
                QFile damaged(path);
                QVERIFY(damaged.open(QIODevice::ReadWrite));
                // At least 24 pages of 4096 bytes, so pages 12 to 19 lie inside the file.
                QVERIFY(damaged.size() > 24 * 4096);
                QVERIFY(damaged.seek(12 * 4096));
                damaged.write(QByteArray(8 * 4096, '\x5a'));
            }
        }

        const QString safety = dir.filePath(QStringLiteral("sicurezza"));
        // The path where a copy of the current state would go. It must stay absent after a
        // refusal.
        const auto restored = backup::restore(database.db(), path, safety, WriteControl());
        QVERIFY(!restored);
        QVERIFY2(restored.error().contains(message), qPrintable(restored.error()));
        // Every refusal except a missing file states that the database was not changed.
        QVERIFY2(restored.error().contains(QStringLiteral("non è stato modificato")) || kind == QLatin1String("mancante"),
                 qPrintable(restored.error()));
        // inspect refuses the same file.
        QVERIFY(!backup::inspect(path));
        QVERIFY(!QFileInfo::exists(safety));
        // The database still holds what fill wrote.
        QCOMPARE(rowsOf(database.db(), "tblVociListini"), qint64(itemCount + 1));
        QCOMPARE(rowsOf(database.db(), "tblMail"), qint64(1));
    }

    // A file of version 1 has no rounding rule: its lists and levels come in with the rule's
    // default, the file itself stays as it was.
    void anOlderFileIsUpgradedOnTheWayIn()
    {
        BRENZOLA_REQUIRE_ENGINE();
        TestDatabase database;
        QVERIFY2(database.db().isOpen(), qPrintable(database.error()));
        QVERIFY(fill(database.db()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("versione1.db"));
        {
            SqliteFile old(path, QStringLiteral("old"));
            QVERIFY(fill(old.db()));
            QVERIFY(run(old.db(), QStringLiteral("DELETE FROM \"tblRubrica\"")));
            // Turns a current file into one of version 1: the rounding column is dropped from the
            // four tables that have it, and the version is set to 1.
            for (const char *table : {"tblListini", "tblUndoListini", "tblLivelli", "tblUndoLivelli"})
                QVERIFY(run(old.db(), QStringLiteral("ALTER TABLE %1 DROP COLUMN \"strArrotondamento\"").arg(schema::quoted(table))));
            QVERIFY(run(old.db(), QStringLiteral("UPDATE \"tblVersioneSchema\" SET \"intVersione\" = 1")));
        }
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The file's bytes before the restore, compared at the end to show that the file itself
        // was only read.
        const QByteArray before = original.readAll();
        original.close();

        // inspect reads a version 1 file without upgrading it, reporting its version and counts.
        const auto summary = backup::inspect(path);
        QVERIFY2(summary, qPrintable(summary.error()));
        QCOMPARE(summary->version, 1);
        QCOMPARE(countIn(summary->rows, "tblVociListini"), qint64(itemCount + 1));

        const auto restored = backup::restore(database.db(), path, dir.filePath(QStringLiteral("sicurezza")), WriteControl());
        QVERIFY2(restored, qPrintable(restored.error()));
        // Both levels get the empty rule, including level 1, whose value went with the dropped
        // column.
        QCOMPARE(number(database.db(), QStringLiteral("SELECT COUNT(*) FROM \"tblLivelli\" WHERE \"strArrotondamento\" = ''")), qint64(2));
        QCOMPARE(number(database.db(), QStringLiteral("SELECT COUNT(*) FROM \"tblListini\" WHERE \"strArrotondamento\" = ''")), qint64(1));
        // The file had no contacts, and the database's contact is gone, so a restore replaces
        // tables instead of merging rows.
        QCOMPARE(rowsOf(database.db(), "tblRubrica"), qint64(0));
        QCOMPARE(rowsOf(database.db(), "tblVociListini"), qint64(itemCount + 1));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == before);
    }

    // The move to a server and back: an SQLite database restored into the engine under test,
    // a backup of that restored into a new SQLite file, every row of every table as it began.
    // New rows then take identifiers past the restored ones.
    void aMoveToTheEngineAndBackKeepsEveryRow()
    {
        BRENZOLA_REQUIRE_ENGINE();
        QTemporaryDir dir;
        SqliteFile original(dir.filePath(QStringLiteral("originale.db")), QStringLiteral("original"));
        QVERIFY(fill(original.db()));
        const QString first = dir.filePath(QStringLiteral("da-sqlite.db"));
        // A backup taken from the SQLite database, to be restored into the engine under test.
        const auto taken = backup::write(original.db(), first, WriteControl());
        QVERIFY2(taken, qPrintable(taken.error()));
        QCOMPARE(countIn(taken.value(), "tblVociListini"), qint64(itemCount + 1));

        TestDatabase server;
        QVERIFY2(server.db().isOpen(), qPrintable(server.error()));
        // A contact that the restore must replace. It has to survive only in the copy of the
        // previous state.
        QVERIFY(exec(server.db(), QStringLiteral("INSERT INTO \"tblRubrica\" (\"strDenominazione\") VALUES ('Da sostituire')")));
        int reports = 0;
        const auto restored = backup::restore(server.db(), first, dir.filePath(QStringLiteral("sicurezza")),
                                              WriteControl([&](int, int) { ++reports; }));
        QVERIFY2(restored, qPrintable(restored.error()));
        QVERIFY(reports > 0);
        QVERIFY(QFileInfo::exists(restored->previousState));
        // The previous state is saved under the safety path passed to restore.
        QVERIFY(restored->previousState.startsWith(dir.filePath(QStringLiteral("sicurezza"))));
        {
            SqliteFile previous(restored->previousState, QStringLiteral("previous"));
            QCOMPARE(number(previous.db(), QStringLiteral("SELECT COUNT(*) FROM \"tblRubrica\" WHERE \"strDenominazione\" = 'Da sostituire'")), qint64(1));
        }
        compareEveryTable(original.db(), server.db());

        const QString second = dir.filePath(QStringLiteral("dal-server.db"));
        const auto back = backup::write(server.db(), second, WriteControl());
        QVERIFY2(back, qPrintable(back.error()));
        // A new, empty SQLite database receives the server's backup, which completes the return
        // trip.
        SqliteFile returned(dir.filePath(QStringLiteral("ritorno.db")), QStringLiteral("returned"));
        const auto home = backup::restore(returned.db(), second, dir.filePath(QStringLiteral("sicurezza2")), WriteControl());
        QVERIFY2(home, qPrintable(home.error()));
        compareEveryTable(original.db(), returned.db());

        // On both ends, new rows must continue past the restored identifiers. Contacts, users and
        // price history reach 4, 7 and 3 in fill, so the next ones are 5, 8 and 4.
        for (QSqlDatabase db : {server.db(), returned.db()}) {
            QVERIFY(exec(db, QStringLiteral("INSERT INTO \"tblRubrica\" (\"strDenominazione\") VALUES ('Nuovo')")));
            QCOMPARE(number(db, QStringLiteral("SELECT \"IDRubrica\" FROM \"tblRubrica\" WHERE \"strDenominazione\" = 'Nuovo'")), qint64(5));
            QVERIFY(exec(db, QStringLiteral("INSERT INTO \"tblUtenti\" (\"strUsername\") VALUES ('nuovo')")));
            QCOMPARE(number(db, QStringLiteral("SELECT \"IDUtente\" FROM \"tblUtenti\" WHERE \"strUsername\" = 'nuovo'")), qint64(8));
            QVERIFY(exec(db, QStringLiteral("INSERT INTO \"tblStoricoPrezzi\" (\"IDVoceListino\", \"strOrigine\") VALUES (2, 'Ricalcolo')")));
            QCOMPARE(number(db, QStringLiteral("SELECT \"IDStorico\" FROM \"tblStoricoPrezzi\" WHERE \"strOrigine\" = 'Ricalcolo'")), qint64(4));
            Transaction transaction(db);
            const auto id = GetFreeID(transaction, QStringLiteral("tblVociListini"), QStringLiteral("IDVoceListino"));
            QVERIFY2(id, qPrintable(id.error()));
            // The gap at 51 that fill left is the first free item ID, and levels 1 and 2 leave 3.
            QCOMPARE(id.value(), 51);
            const auto level = GetFreeID(transaction, QStringLiteral("tblLivelli"), QStringLiteral("IDLivello"));
            QCOMPARE(level.value(), 3);
        }
    }

    // At exit, once a day, the newest few kept.
    void theDailyBackupKeepsTheNewest()
    {
        BRENZOLA_REQUIRE_ENGINE();
        TestDatabase database;
        QVERIFY2(database.db().isOpen(), qPrintable(database.error()));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Backup"));
        const QDate start(2026, 12, 1);
        // Five consecutive days with three kept. Each call writes a file named after its day in
        // ISO form.
        for (int day = 0; day < 5; ++day) {
            const auto written = backup::writeDaily(database.db(), folder, 3, start.addDays(day));
            QVERIFY2(written, qPrintable(written.error()));
            QCOMPARE(QFileInfo(written.value()).fileName(), QStringLiteral("Brenzola-%1.db").arg(start.addDays(day).toString(Qt::ISODate)));
        }
        // A second call on a day already written succeeds, returns an empty path and writes
        // nothing.
        const auto again = backup::writeDaily(database.db(), folder, 3, start.addDays(4));
        QVERIFY(again);
        QCOMPARE(again.value(), QString());
        // Only the three newest days remain.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{"Brenzola-2026-12-03.db", "Brenzola-2026-12-04.db", "Brenzola-2026-12-05.db"}));
        // With a count of 0 on a new day, the call succeeds and the folder keeps its three files,
        // so nothing is written or deleted.
        const auto off = backup::writeDaily(database.db(), folder, 0, start.addDays(9));
        QVERIFY(off);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
    }
};

// Builds a main() with a QCoreApplication. The backup tests need no GUI.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
