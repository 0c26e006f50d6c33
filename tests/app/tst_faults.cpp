// Faults from outside the program: a database file with no room left, a file that cannot be
// written, a server that goes away under its users. Every write either happens whole or leaves
// every row as it was, and the user reads why in words of the fault, not of the engine.
#include "contacts/MailStore.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "core/Transaction.h"
#include "pricelist/PasteStore.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/Subtree.h"
#include "pricelist/UndoStore.h"
#include "pricing/Repricing.h"
#include "pricing/RowStore.h"
#include "supplier/CostChange.h"
#include "supplier/CsvReader.h"
#include "supplier/SupplierImport.h"
#include "ui/RecordSource.h"
#include "web/CatalogueWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>

using namespace brenzola;

namespace {

constexpr int shelfItems = 1000;
constexpr qint64 homeList = 1;
constexpr qint64 otherList = 2;
constexpr qint64 store = 1;       // the home list's top level
constexpr qint64 shelf = 2;       // below it, holding the items
constexpr qint64 depot = 3;       // the other list's top level, deleted before each test
constexpr qint64 contact = 1;

// Every row of every table, each as the text of its values, tables by name and rows sorted:
// two snapshots are equal when the database holds the same rows.
using Snapshot = QMap<QString, QStringList>;

Snapshot snapshot(QSqlDatabase db)
{
    Snapshot tables;
    for (const QString &table : db.tables()) {
        if (table.startsWith(QLatin1String("sqlite_")))
            continue;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
            tables.insert(table, {QStringLiteral("unreadable")});
            continue;
        }
        // A price change is dated when it is written: two runs of one write differ only there.
        const int when = table.contains(QLatin1String("StoricoPrezzi")) ? query.record().indexOf(QStringLiteral("datData")) : -1;
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c)
                values.append(c == when          ? QStringLiteral("<data>")
                              : query.isNull(c) ? QStringLiteral("NULL")
                                                : query.value(c).toString());
            rows.append(values.join(QChar(0x1f)));
        }
        rows.sort();
        tables.insert(table, rows);
    }
    return tables;
}

// The first table whose rows differ, for the failure message.
QString firstDifference(const Snapshot &expected, const Snapshot &actual)
{
    for (auto t = expected.cbegin(); t != expected.cend(); ++t) {
        if (actual.value(t.key()) != t.value())
            return QStringLiteral("%1: %2 rows expected, %3 found").arg(t.key()).arg(t.value().size()).arg(actual.value(t.key()).size());
    }
    return actual.keys() == expected.keys() ? QString() : QStringLiteral("the tables differ");
}

bool run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qWarning().noquote() << sql << query.lastError().text();
    return false;
}

qint64 number(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

// Two lists, a shelf of items not yet priced (a hand-down or a cost change makes every item
// row longer, so that it needs room the full file no longer has), a contact, and the other
// list's level deleted into the undo store.
bool fill(QSqlDatabase db)
{
    Transaction transaction(db);
    bool ok = transaction.isActive()
        && run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") "
                                  "VALUES (1, 'Casa', ?), (2, 'Altrove', ?)"),
               {true, true})
        && run(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                  "\"strDescrizione\") VALUES (1, 0, 1, 'Magazzino'), (2, 1, 1, 'Scaffale'), "
                                  "(3, 0, 2, 'Deposito'), (4, 3, 2, 'Banco')"))
        && run(db, QStringLiteral("INSERT INTO \"tblRubrica\" (\"IDRubrica\", \"strDenominazione\", \"strEmail\") "
                                  "VALUES (1, 'Rossi', 'rossi@example.com')"));
    for (int i = 1; ok && i <= shelfItems; ++i) {
        ok = run(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                    "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\") VALUES (?, ?, ?, ?, ?, 0)"),
                 {i, shelf, QStringLiteral("C-%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("Voce %1").arg(i),
                  i * 10000});
    }
    for (int i = 1; ok && i <= 20; ++i) {
        ok = run(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                    "\"strDescrizione\", \"curCosto\") VALUES (?, 4, ?, 'Al banco', 50000)"),
                 {shelfItems + i, QStringLiteral("B-%1").arg(i)});
    }
    if (!ok || !transaction.commit())
        return false;
    return undostore::deleteNode(db, NodeKind::Level, depot).ok();
}

// A supplier's file: the shelf's first codes with new costs, and as many new codes.
supplier::Table supplierFile()
{
    QByteArray csv = "codice;descrizione;costo;iva\n";
    for (int i = 1; i <= 150; ++i)
        csv += QStringLiteral("C-%1;Voce %1;%2;22\n").arg(i, 3, 10, QChar(u'0')).arg(i + 1).toUtf8();
    for (int i = 1; i <= 150; ++i)
        csv += QStringLiteral("N-%1;Nuova voce %1 dal fornitore;%2;22\n").arg(i).arg(i * 3).toUtf8();
    return supplier::readText(csv).value();
}

// One of the program's writes, as its window or command runs it.
using Write = std::function<Status(QSqlDatabase db)>;

Status itemSave(QSqlDatabase db)
{
    const auto read = rows::loadRow(db, "tblVociListini", "IDVoceListino", 5);
    if (!read)
        return read.status();
    if (!read.value())
        return Status::failure(QStringLiteral("item 5 not found"));
    QSqlRecord row = *read.value();
    rows::set(row, QStringLiteral("strDescrizione"), QStringLiteral("Voce con una descrizione molto più lunga di prima, "
                                                                    "che al salvataggio chiede spazio nuovo nel file"));
    rows::set(row, QStringLiteral("strAnnotazioni"), QString(9000, u'n'));
    return rows::update(db, "tblVociListini", "IDVoceListino", *read.value(), row);
}

// The level dialog's save: its own row and the hand-down below it, in one transaction.
Status levelSave(QSqlDatabase db)
{
    const auto read = rows::loadRow(db, "tblLivelli", "IDLivello", store);
    if (!read || !read.value())
        return read ? Status::failure(QStringLiteral("level not found")) : read.status();
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    QSqlRecord row = *read.value();
    rows::set(row, QStringLiteral("curRicaricoPercentuale"), 300000);
    if (Status s = rows::update(db, "tblLivelli", "IDLivello", *read.value(), row); !s)
        return s;
    if (Status s = UpdateSubLevels(transaction, {RepricingStart::Kind::Level, store}, QStringLiteral("30"),
                                   QStringLiteral("10"), RoundingRule(), Money::fromUnits(20000));
        !s)
        return s;
    return transaction.commit();
}

Status contactSave(QSqlDatabase db)
{
    RecordSource source(db, {"tblRubrica", "IDRubrica", "strDenominazione", "strDenominazione"});
    const auto id = source.insert({{"strDenominazione", QStringLiteral("Bianchi")}, {"strEmail", QStringLiteral("bianchi@example.com")}});
    return id ? Status() : id.status();
}

Status paste(QSqlDatabase db)
{
    const auto nodes = subtreeInTreeOrder(db, NodeKind::Level, shelf);
    if (!nodes || !nodes.value())
        return nodes ? Status::failure(QStringLiteral("shelf not found")) : nodes.status();
    const auto pasted = pastestore::paste(db, NodeKind::Level, shelf, {otherList, 0});
    return pasted ? Status() : pasted.status();
}

Status deleteShelf(QSqlDatabase db)
{
    return undostore::deleteNode(db, NodeKind::Level, shelf).status();
}

Status undo(QSqlDatabase db)
{
    const auto restored = undostore::undo(db);
    return restored ? Status() : restored.status();
}

Status drop(QSqlDatabase db)
{
    return pricelists::moveLevel(db, shelf, otherList, 0, {shelf});
}

Status costChange(QSqlDatabase db)
{
    const auto changed = ChangeCosts(db, {RepricingStart::Kind::List, homeList}, Money::fromUnits(45000));
    return changed ? Status() : changed.status();
}

Status import(QSqlDatabase db)
{
    const auto applied = supplier::apply(db, shelf, supplierFile(), supplier::Mapping{0, 1, -1, 2, 3, true, false, false, QChar()});
    return applied ? Status() : applied.status();
}

Status mailStore(QSqlDatabase db)
{
    const auto stored = mail::saveMessage(db, {std::nullopt, {}, QStringLiteral("negozio@example.com"), QStringLiteral("Listino"),
                                              QString(20000, u'x'), QString()},
                                          {contact});
    return stored ? Status() : stored.status();
}

Status newLevel(QSqlDatabase db)
{
    const auto id = pricelists::insertNewLevel(db, homeList, store);
    return id ? Status() : id.status();
}

struct WritePath {
    const char *name;
    Write write;
    // Whether the write surely needs room a full file no longer has. The others may fit in
    // the room left in the pages they touch, and then must simply be whole.
    bool growsTheFile;
};

const WritePath writePaths[] = {
    {"item dialog", itemSave, true},
    {"level dialog with hand-down", levelSave, true},
    {"archive dialog", contactSave, false},
    {"new level", newLevel, false},
    {"paste", paste, true},
    {"delete", deleteShelf, true},
    {"undo", undo, false},
    {"drop", drop, false},
    {"cost change", costChange, true},
    {"import", import, true},
    {"mail store", mailStore, true},
};

void addWritePaths()
{
    QTest::addColumn<int>("path");
    for (int i = 0; i < int(std::size(writePaths)); ++i)
        QTest::newRow(writePaths[i].name) << i;
}

ConnectionDescription fileAt(const QString &path)
{
    ConnectionDescription description;
    description.engine = ConnectionDescription::Engine::SQLite;
    description.filePath = path;
    return description;
}

// Makes the file one this process cannot write: read-only for an ordinary user, and for root,
// whom no permission stops, immutable. False when neither can be done here.
bool makeReadOnly(const QString &path, bool readOnly)
{
    if (!QFile::setPermissions(path, readOnly ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner))
        return false;
    if (geteuid() != 0)
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = readOnly ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

QString pgScript()
{
    return QStringLiteral(BRENZOLA_SHARE_DIR "/../scripts/pg-test-server.sh");
}

// A server of the test's own, which it can stop and start under its connections.
class OwnServer {
public:
    OwnServer() : m_dir(QDir::temp().filePath(QStringLiteral("brenzola-faults-%1").arg(QCoreApplication::applicationPid())))
    {
        QProcess start;
        start.start(pgScript(), {QStringLiteral("start"), m_dir});
        if (!start.waitForFinished(120000) || start.exitCode() != 0) {
            m_error = QString::fromLocal8Bit(start.readAllStandardError());
            return;
        }
        const QString env = QString::fromLocal8Bit(start.readAllStandardOutput());
        const QString url = env.section(QStringLiteral("BRENZOLA_TEST_PG_URL="), 1).section(u'\n', 0, 0).trimmed();
        const QUrl parsed(url);
        m_description.engine = ConnectionDescription::Engine::PostgreSQL;
        m_description.host = parsed.host();
        m_description.port = parsed.port();
        m_description.userName = parsed.userName();
        m_description.password = qEnvironmentVariable("BRENZOLA_TEST_PG_PASSWORD", QStringLiteral("QX4812"));
        m_description.databaseName = QStringLiteral("postgres");
    }
    ~OwnServer() { script(QStringLiteral("stop")); }

    bool isRunning() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    const ConnectionDescription &description() const { return m_description; }
    bool stop() { return script(QStringLiteral("pause")); }
    bool start() { return script(QStringLiteral("resume")); }

private:
    bool script(const QString &action)
    {
        QProcess process;
        process.start(pgScript(), {action, m_dir});
        return process.waitForFinished(120000) && process.exitCode() == 0;
    }

    QString m_dir;
    QString m_error;
    ConnectionDescription m_description;
};

const QString fullText()
{
    return uiText({"ERRORI DEL DATABASE", "Database Pieno"});
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    // A database file of the fixture, packed, and its connection under `name`.
    QSqlDatabase freshFile(const QString &name, QString *path = nullptr)
    {
        const QString file = m_dir.filePath(QStringLiteral("LISTINI-%1.db").arg(++m_files));
        auto opened = database::open(fileAt(file), name);
        if (!opened)
            qWarning().noquote() << opened.error();
        if (!opened || !fill(opened.value()) || !run(opened.value(), QStringLiteral("VACUUM")))
            return {};
        if (path)
            *path = file;
        return opened.value();
    }

    // What the write leaves when nothing stands in its way.
    Snapshot unhinderedOutcome(const WritePath &path)
    {
        QSqlDatabase db = freshFile(QStringLiteral("unhindered"));
        const Status status = path.write(db);
        const Snapshot after = snapshot(db);
        db = QSqlDatabase();
        database::close(QStringLiteral("unhindered"));
        if (!status)
            qWarning().noquote() << path.name << "fails without a fault:" << status.error();
        return status ? after : Snapshot();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void aFullDatabaseWritesAllOrNothing_data() { addWritePaths(); }
    void aFullDatabaseWritesAllOrNothing()
    {
        QFETCH(int, path);
        const WritePath &write = writePaths[path];
        const Snapshot whole = unhinderedOutcome(write);
        QVERIFY(!whole.isEmpty());

        QSqlDatabase db = freshFile(QStringLiteral("full"));
        QVERIFY(db.isOpen());
        const Snapshot before = snapshot(db);
        const qint64 pages = number(db, QStringLiteral("PRAGMA page_count"));
        QVERIFY(run(db, QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 1)));

        const Status status = write.write(db);
        const Snapshot after = snapshot(db);
        if (status) {
            QVERIFY2(!write.growsTheFile, "a write that needs new room succeeded in a full file");
            QVERIFY2(after == whole, qPrintable(firstDifference(whole, after)));
        } else {
            QCOMPARE(status.error(), fullText());
            QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
        }

        // Room again, and the same write is whole.
        QVERIFY(run(db, QStringLiteral("PRAGMA max_page_count = 1073741823")));
        if (!status) {
            const Status again = write.write(db);
            QVERIFY2(again, qPrintable(again.error()));
            const Snapshot retried = snapshot(db);
            QVERIFY2(retried == whole, qPrintable(firstDifference(whole, retried)));
        }
        db = QSqlDatabase();
        database::close(QStringLiteral("full"));
    }

    void aReadOnlyFileOpensAndRefusesEveryWrite_data() { addWritePaths(); }
    void aReadOnlyFileOpensAndRefusesEveryWrite()
    {
        QFETCH(int, path);
        QString file;
        {
            QSqlDatabase db = freshFile(QStringLiteral("setup"), &file);
            QVERIFY(db.isOpen());
        }
        database::close(QStringLiteral("setup"));
        if (!makeReadOnly(file, true))
            QSKIP("this file system cannot make a file read-only for this user");
        const auto restore = qScopeGuard([&] { makeReadOnly(file, false); });

        // The program opens it as ever, for reading.
        QSqlDatabase db;
        {
            auto opened = database::open(fileAt(file), QStringLiteral("reading"));
            QVERIFY2(opened, qPrintable(opened.error()));
            db = opened.value();
        }
        const Snapshot before = snapshot(db);
        QCOMPARE(before.value(QStringLiteral("tblVociListini")).size(), shelfItems);

        const Status status = writePaths[path].write(db);
        QVERIFY(!status);
        QCOMPARE(status.error(), uiText({"ERRORI DEL DATABASE", "Sola Lettura"}).arg(file));
        const Snapshot after = snapshot(db);
        QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
        db = QSqlDatabase();
        database::close(QStringLiteral("reading"));
    }

    // The server stops between two commands and in the middle of a write: each command
    // meanwhile is refused in words the user understands, nothing half-written stays, and once
    // the server is back the next command works on the same connection, without a restart.
    void aServerThatGoesAwayIsReachedAgain()
    {
        if (!QFile::exists(QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl")))
            QSKIP("PostgreSQL is not installed");
        OwnServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        {
            auto opened = database::open(server.description(), QString::fromLatin1(database::mainConnection));
            QVERIFY2(opened, qPrintable(opened.error()));
        }
        QSqlDatabase db = database::mainDatabase();
        QVERIFY(fill(db));
        const Snapshot before = snapshot(db);
        const QString lost = uiText({"ERRORI DEL DATABASE", "Server Perso"})
                                 .arg(QStringLiteral("postgresql://%1@%2:%3/postgres")
                                          .arg(server.description().userName, server.description().host)
                                          .arg(server.description().port));

        // Between two commands.
        QVERIFY(server.stop());
        Status status = costChange(db);
        QVERIFY(!status);
        QCOMPARE(status.error(), lost);
        status = itemSave(db);
        QVERIFY(!status);
        QCOMPARE(status.error(), lost);
        QTemporaryDir site;
        const auto catalogue = catalogue::write(db, {homeList, site.path(), QStringLiteral("Listino")});
        QVERIFY(!catalogue);
        QCOMPARE(catalogue.error(), lost);
        QVERIFY(QDir(site.path()).isEmpty());
        QVERIFY(server.start());
        status = costChange(db);
        QVERIFY2(status, qPrintable(status.error()));
        const Snapshot changed = snapshot(db);
        QVERIFY(changed != before);

        // In the middle of a write: what it wrote before the server went is not there after.
        {
            Transaction transaction(db);
            QVERIFY(transaction.isActive());
            QVERIFY(run(db, QStringLiteral("UPDATE \"tblVociListini\" SET \"curCosto\" = 1")));
            QVERIFY(server.stop());
            QSqlQuery more(db);
            QVERIFY(!more.exec(QStringLiteral("UPDATE \"tblLivelli\" SET \"strDescrizione\" = 'x'")));
            QCOMPARE(database::errorText(more), lost);
            const Status committed = transaction.commit();
            QVERIFY(!committed);
            QCOMPARE(committed.error(), lost);
        }
        QVERIFY(server.start());

        // A read first, as a window opening after the restart does: the command that starts
        // it finds the connection gone and reaches the server again before it reads.
        QVERIFY(database::reconnectIfLost(db, true));
        QCOMPARE(snapshot(db), changed);
        status = itemSave(db);
        QVERIFY2(status, qPrintable(status.error()));

        db = QSqlDatabase();
        database::close(QString::fromLatin1(database::mainConnection));
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
