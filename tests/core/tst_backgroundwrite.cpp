/*
 * Tests BackgroundWrite, which runs a Job on another thread over a connection of its own, made
 * from the caller's, and reports progress and one final Status back on the caller's thread. Each
 * test builds a Fixture of three committed rows and runs a job either through start, whose outcome
 * arrives by the finished signal, or through runAndWait, whose outcome is returned. It then checks
 * that the table changed as a whole or stayed exactly as before. Jobs and test code meet through
 * flags that waitFor polls, so a cancel, a read or a timer lands at a known point inside the job.
 * Job lambdas capture test locals by reference, and several of them are read only after the write
 * has ended.
 */
#include "core/BackgroundWrite.h"
#include "core/LanguageStrings.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlError>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace brenzola;
using brenzola::test::TestDatabase;

namespace {

using Job = BackgroundWrite::Job;
using Progress = BackgroundWrite::Progress;
using Rows = QList<QPair<int, QString>>;

// Two positional placeholders, ID then text. Both the Fixture and insertRows bind values in that
// order.
const QString insertSql = QStringLiteral("INSERT INTO \"tblProva\" (\"ID\", \"strTesto\") VALUES (?, ?)");

// A fresh database with a small table of three rows, the state every write below must
// either leave alone or change as a whole.
struct Fixture {
    // The test database. A non-empty error() means it could not be set up, and every other member
    // then stays unused.
    TestDatabase t;
    // The committed rows right after setup. Tests that expect no change compare the table against
    // this.
    Rows before;

    Fixture()
    {
        // On a failed database the rows stay empty, so REQUIRE_FIXTURE reports the database's own
        // error instead of an SQL failure.
        if (!t.error().isEmpty())
            return;
        QSqlDatabase db = t.db();
        test::run(db, QStringLiteral("CREATE TABLE \"tblProva\" (\"ID\" INTEGER PRIMARY KEY, \"strTesto\" VARCHAR(600))"));
        // Inserts IDs 1, 2 and 3 with the texts "riga 1" to "riga 3". Tests count on row 1
        // existing, for a duplicate key, and on row 2, for the delete.
        for (int id : {1, 2, 3})
            test::exec(db, insertSql, {id, QStringLiteral("riga %1").arg(id)});
        before = rows();
    }

    QSqlDatabase db() const { return t.db(); }

    // Reads on the caller's connection, so it sees only what a job has committed. The ordering by
    // ID lets two lists compare equal element by element.
    Rows rows() const
    {
        Rows found;
        QSqlQuery query(t.db());
        query.exec(QStringLiteral("SELECT \"ID\", \"strTesto\" FROM \"tblProva\" ORDER BY \"ID\""));
        while (query.next())
            found.append({query.value(0).toInt(), query.value(1).toString()});
        return found;
    }
};

// Wrapped in do/while so it acts as one statement. QVERIFY2 and QCOMPARE return from the enclosing
// function, so the macro must sit in the test slot itself. The size check of 3 also catches a
// setup whose inserts failed without a reported error.
#define REQUIRE_FIXTURE(f)                                                                    \
    do {                                                                                      \
        QVERIFY2((f).t.error().isEmpty(), qPrintable((f).t.error()));                         \
        QCOMPARE((f).before.size(), 3);                                                       \
    } while (false)

// Spins on the worker until the flag is set; false when it never was.
bool waitFor(const std::atomic_bool &flag, int ms = 10000)
{
    // Polls every millisecond until the deadline. With the default of 10000 ms, a flag set after
    // about 30 ms costs roughly 30 rounds.
    const QDeadlineTimer deadline(ms);
    while (!flag) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Prepares once and executes once per row, so (10, 50) inserts IDs 10 to 59. It stops at the first
// failing row with the engine's message. Rows inserted before that belong to whatever transaction
// the caller holds.
Status insertRows(QSqlDatabase &own, int firstId, int count, const QString &text = QStringLiteral("nuova"))
{
    QSqlQuery query(own);
    if (!query.prepare(insertSql))
        return Status::failure(query.lastError().text());
    for (int id = firstId; id < firstId + count; ++id) {
        query.addBindValue(id);
        query.addBindValue(text);
        if (!query.exec())
            return Status::failure(query.lastError().text());
    }
    return {};
}

// The write every test of cancelling uses: it changes the fixture's rows, then inserts rows
// one by one, reporting each; at `pauseAt` it waits for the cancel, so that the cancel
// surely lands part-way.
Job changeThenInsert(int total, int pauseAt)
{
    // Captures total and pauseAt by value, so the job outlives this function. All work sits in one
    // transaction: every text becomes 'cambiata', row 2 goes, then IDs 100 onward are inserted.
    // Returning before the commit is how the tests expect a cancel or a failure to leave the
    // fixture's rows untouched.
    return [=](QSqlDatabase &own, const Progress &progress, const std::atomic_bool &cancelled) -> Status {
        Transaction transaction(own);
        if (!transaction.isActive())
            return Status::failure(transaction.error());
        if (Status s = sql::execute(own, QStringLiteral("UPDATE \"tblProva\" SET \"strTesto\" = 'cambiata'")); !s)
            return s;
        if (Status s = sql::execute(own, QStringLiteral("DELETE FROM \"tblProva\" WHERE \"ID\" = 2")); !s)
            return s;
        for (int i = 0; i < total; ++i) {
            // Checked before each insert. Once the cancel is seen, no further row is added and no
            // further progress is reported.
            if (cancelled)
                return BackgroundWrite::cancelledStatus();
            if (Status s = insertRows(own, 100 + i, 1); !s)
                return s;
            progress(i + 1, total);
            // A pauseAt of -1 never matches, because i + 1 is at least 1, so the job runs to the
            // end. With 200 it blocks after reporting 200, and the next round returns the
            // cancelled status before row 201.
            if (i + 1 == pauseAt && !waitFor(cancelled))
                return Status::failure(QStringLiteral("the cancel never came"));
        }
        // The commit's status is the job's result, so a failing commit reaches the caller as a
        // failure.
        return transaction.commit();
    };
}

// Runs the job in the asked form and gives its outcome as the caller's thread received it.
Status runJob(BackgroundWrite &write, const QSqlDatabase &source, Job job, bool waiting)
{
    // runAndWait gives the Status directly. The other branch gathers the same Status from the
    // finished signal, so both forms can be checked the same way.
    if (waiting)
        return write.runAndWait(source, std::move(job));
    std::optional<Status> outcome;
    const QMetaObject::Connection connection =
        QObject::connect(&write, &BackgroundWrite::finished, [&outcome](const Status &status) { outcome = status; });
    if (!write.start(source, std::move(job)))
        return Status::failure(QStringLiteral("the write did not start"));
    (void)QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 30000);
    QObject::disconnect(connection);
    return outcome.value_or(Status::failure(QStringLiteral("the write never finished")));
}

} // namespace

class TestBackgroundWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every test function, so each test first passes this engine check.
    void init() { BRENZOLA_REQUIRE_ENGINE(); }

    void aJobThatSucceedsCommits_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("start") << false;
        QTest::newRow("runAndWait") << true;
    }

    void aJobThatSucceedsCommits()
    {
        QFETCH(bool, waiting);
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        // A pauseAt of -1 means no pause, so the job commits all 500 inserts.
        const Status status = runJob(write, f.db(), changeThenInsert(500, -1), waiting);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(!write.isRunning());
        const Rows after = f.rows();
        // Rows 1 and 3 remain after row 2 is deleted, plus 500 new rows.
        QCOMPARE(after.size(), 2 + 500);
        QCOMPARE(after.first(), qMakePair(1, QStringLiteral("cambiata")));
        QCOMPARE(after.at(1), qMakePair(3, QStringLiteral("cambiata")));
        // The last insert has ID 100 + 499 = 599.
        QCOMPARE(after.last(), qMakePair(599, QStringLiteral("nuova")));
    }

    void aCancelledJobLeavesTheTableAsItWas_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("start") << false;
        QTest::newRow("runAndWait") << true;
    }

    void aCancelledJobLeavesTheTableAsItWas()
    {
        QFETCH(bool, waiting);
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        QList<int> seen;
        // With the write as context object, the handler runs on the write's thread, which is the
        // test's. It cancels once the reported count reaches 200, where the job is paused waiting
        // for exactly that.
        connect(&write, &BackgroundWrite::progressed, &write, [&](int done, int) {
            seen.append(done);
            if (done >= 200)
                write.cancel();
        });
        QSignalSpy cancelRequested(&write, &BackgroundWrite::cancelRequested);
        const Status status = runJob(write, f.db(), changeThenInsert(1000, 200), waiting);
        // The Status must carry the cancelled status's marker, and its error must equal the
        // user-facing text for a cancelled write.
        QVERIFY2(BackgroundWrite::wasCancelled(status), qPrintable(status.error()));
        QCOMPARE(status.error(), uiText({"SCRITTURE IN CORSO", "Annullata"}));
        // The job stops reporting after 200, so that report is the last one delivered.
        QCOMPARE(seen.last(), 200);
        // Only one report reaches 200, so cancel is called once and cancelRequested fires once.
        QCOMPARE(cancelRequested.size(), 1);
        // The update, the delete and 200 inserts were all uncommitted and must be gone.
        QCOMPARE(f.rows(), f.before);
    }

    // The cancel is requested only after the job's commit. The test expects the job's own success
    // to stand and its five rows to stay.
    void aCancelThatComesAfterTheCommitChangesNothing()
    {
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        std::atomic_bool committed = false;
        std::atomic_bool cancelSeen = false;
        connect(&write, &BackgroundWrite::progressed, &write, [&](int done, int total) {
            if (done == total)
                write.cancel();
        });
        const Status status = write.runAndWait(
            f.db(), [&](QSqlDatabase &own, const Progress &progress, const std::atomic_bool &cancelled) -> Status {
                Transaction transaction(own);
                if (Status s = insertRows(own, 10, 5); !s)
                    return s;
                if (Status s = transaction.commit(); !s)
                    return s;
                committed = true;
                progress(1, 1);
                // Blocks until the cancel requested by the progress handler reaches the worker.
                // This proves the flag still turns true after a commit.
                cancelSeen = waitFor(cancelled);
                return {};
            });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(cancelSeen);
        // IDs 10 to 14 joined the fixture's three rows.
        QCOMPARE(f.rows().size(), 3 + 5);
    }

    void aFailingJobReportsItsErrorOnTheCallersThread_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected"); // empty: the engine's own message
        // Inserting the existing row 1 breaks the primary key. The engine's wording varies, so an
        // empty expectation means only "some message".
        QTest::newRow("the engine refuses a row") << 0 << QString();
        QTest::newRow("the job gives up") << 1 << QStringLiteral("Il livello non esiste più.");
        // The exception's what() text is expected inside the user-facing message for an unexpected
        // error.
        QTest::newRow("the job throws") << 2 << uiText({"SCRITTURE IN CORSO", "Errore Imprevisto"}).arg("guasto");
    }

    void aFailingJobReportsItsErrorOnTheCallersThread()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        QList<QThread *> threads;
        Status reported;
        // Records the thread each delivery runs on. The spy below counts them, and the list must
        // hold exactly one entry, the test's own thread.
        connect(&write, &BackgroundWrite::finished, &write, [&](const Status &status) {
            threads.append(QThread::currentThread());
            reported = status;
        });
        QSignalSpy finished(&write, &BackgroundWrite::finished);
        QVERIFY(write.start(f.db(), [kind](QSqlDatabase &own, const Progress &, const std::atomic_bool &) -> Status {
            Transaction transaction(own);
            // The 50 rows come first in every kind, so the final comparison with before shows they
            // were rolled back, not merely never written.
            if (Status s = insertRows(own, 10, 50); !s)
                return s;
            if (kind == 0)
                return insertRows(own, 1, 1); // the fixture's row 1
            if (kind == 1)
                return Status::failure(QStringLiteral("Il livello non esiste più."));
            throw std::runtime_error("guasto");
        }));
        QVERIFY(finished.wait(30000));
        QCOMPARE(threads, QList<QThread *>{QThread::currentThread()});
        QVERIFY(!reported.ok());
        if (expected.isEmpty())
            QVERIFY(!reported.error().isEmpty());
        else
            QCOMPARE(reported.error(), expected);
        // A failure, even one from an exception, must not be reported as a cancel.
        QVERIFY(!BackgroundWrite::wasCancelled(reported));
        QCOMPARE(f.rows(), f.before);
    }

    void progressArrivesInOrderOnTheCallersThread()
    {
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        // The job makes total + 1 calls, from 0 to total. The test does not require every one to
        // arrive, only the order and the final value.
        constexpr int total = 20000;
        QStringList events;
        QList<int> done;
        bool elsewhere = false;
        connect(&write, &BackgroundWrite::progressed, &write, [&](int d, int t) {
            // thread() is the test object's thread, the caller's. Any report handled elsewhere, or
            // carrying another total, sets the flag for good.
            elsewhere = elsewhere || QThread::currentThread() != thread() || t != total;
            done.append(d);
            events.append(QStringLiteral("progressed"));
        });
        connect(&write, &BackgroundWrite::finished, &write, [&](const Status &) { events.append(QStringLiteral("finished")); });
        const Status status =
            write.runAndWait(f.db(), [](QSqlDatabase &, const Progress &progress, const std::atomic_bool &) -> Status {
                for (int i = 0; i <= total; ++i)
                    progress(i, total);
                return {};
            });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(!elsewhere);
        QVERIFY(!done.isEmpty());
        QVERIFY(std::is_sorted(done.cbegin(), done.cend()));
        // Together with is_sorted, having no equal neighbours means the delivered counts strictly
        // increase.
        QVERIFY(std::adjacent_find(done.cbegin(), done.cend()) == done.cend());
        QCOMPARE(done.last(), total);
        QCOMPARE(events.count(QStringLiteral("finished")), 1);
        // finished comes once and after every progress handler, so a window never sees progress
        // after the outcome.
        QCOMPARE(events.last(), QStringLiteral("finished"));
    }

    void theWaitingFormKeepsHandlingEvents()
    {
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        std::atomic_bool ticked = false;
        QThread *jobThread = nullptr;
        // Fires after 20 ms and only through the caller's event loop, so the job can continue only
        // if runAndWait keeps that loop running.
        QTimer::singleShot(20, &write, [&ticked] { ticked = true; });
        const Status status = write.runAndWait(
            f.db(), [&](QSqlDatabase &own, const Progress &, const std::atomic_bool &) -> Status {
                jobThread = QThread::currentThread();
                // The timer can only fire while the caller's loop turns.
                if (!waitFor(ticked))
                    return Status::failure(QStringLiteral("the caller's timer never fired"));
                Transaction transaction(own);
                if (Status s = insertRows(own, 10, 1); !s)
                    return s;
                return transaction.commit();
            });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        // The job ran on a thread other than the caller's.
        QVERIFY(jobThread && jobThread != QThread::currentThread());
        QCOMPARE(f.rows().size(), 4);
    }

    // A window that repaints during a large write reads the rows as they were, without
    // waiting for the write: on SQLite that needs the worker to keep its pages out of the
    // file until the commit.
    void theCallerReadsTheOldRowsWhileALargeWriteIsOpen()
    {
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        constexpr int added = 8000; // about 4 MB, twice SQLite's usual cache
        std::atomic_bool readDone = false;
        int countedMeanwhile = -1;
        QString readError;
        // Runs when the job reports 1 of 2, while all the new rows are inserted but not committed.
        // It reads on the caller's connection.
        connect(&write, &BackgroundWrite::progressed, &write, [&](int done, int) {
            if (done != 1)
                return;
            QSqlQuery query(f.db());
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblProva\"")) && query.next())
                countedMeanwhile = query.value(0).toInt();
            else
                readError = query.lastError().text();
            // Ends the read, so the caller's connection is not holding the database when the
            // worker goes on to commit.
            query.finish();
            readDone = true;
        });
        QElapsedTimer clock;
        clock.start();
        const Status status = write.runAndWait(
            f.db(), [&](QSqlDatabase &own, const Progress &progress, const std::atomic_bool &) -> Status {
                Transaction transaction(own);
                if (Status s = insertRows(own, 10, added, QString(500, u'x')); !s)
                    return s;
                progress(1, 2);
                // The job keeps its transaction open until the caller's read is done, so the read
                // overlaps the open write.
                if (!waitFor(readDone, 20000))
                    return Status::failure(QStringLiteral("the caller never read"));
                return transaction.commit();
            });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY2(readError.isEmpty(), qPrintable(readError));
        // Only the three committed rows are visible. None of the 8000 pending rows are seen.
        QCOMPARE(countedMeanwhile, 3);
        // The read finished well inside the wait, so it did not block on the open write.
        QVERIFY2(clock.elapsed() < 8000, "the caller's read waited for the write");
        QCOMPARE(f.rows().size(), 3 + added);
    }

    void aWriteDoesNotStartWhileTheCallersConnectionHoldsTheDatabase_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("refusedOnSqlite");
        QTest::addColumn<bool>("refusedOnPostgres");
        // Each row says whether the write must be refused on SQLite and on PostgreSQL when the
        // caller's connection holds the given state.
        QTest::newRow("open transaction") << "transaction" << true << true;
        // Only SQLite's readers keep a writer from committing.
        QTest::newRow("unfinished read") << "unfinished" << true << false;
        QTest::newRow("read to its end") << "finished" << false << false;
    }

    void aWriteDoesNotStartWhileTheCallersConnectionHoldsTheDatabase()
    {
        QFETCH(QString, held);
        QFETCH(bool, refusedOnSqlite);
        QFETCH(bool, refusedOnPostgres);
        Fixture f;
        REQUIRE_FIXTURE(f);
        const bool refused = f.t.isPostgres() ? refusedOnPostgres : refusedOnSqlite;
        // Optional, so the caller's transaction exists only in its row and can be ended before the
        // final count.
        std::optional<Transaction> transaction;
        QSqlQuery read(f.db());
        if (held == u"transaction") {
            transaction.emplace(f.db());
            QVERIFY(transaction->isActive());
        } else {
            // Forward-only and advanced to the first of three rows, so the read stays open. The
            // "finished" row reads it to the end.
            read.setForwardOnly(true);
            QVERIFY(read.exec(QStringLiteral("SELECT \"ID\" FROM \"tblProva\" ORDER BY \"ID\"")));
            QVERIFY(read.next());
            if (held == u"finished") {
                while (read.next()) {
                }
            }
        }
        BackgroundWrite write;
        std::atomic_bool ran = false;
        QElapsedTimer clock;
        clock.start();
        const Status status = write.runAndWait(
            f.db(), [&ran](QSqlDatabase &own, const Progress &, const std::atomic_bool &) -> Status {
                ran = true;
                Transaction own_transaction(own);
                if (Status s = insertRows(own, 10, 1); !s)
                    return s;
                return own_transaction.commit();
            });
        // A refused write never runs the job at all.
        QCOMPARE(ran.load(), !refused);
        if (refused) {
            QCOMPARE(status.error(), uiText({"SCRITTURE IN CORSO", "Connessione Occupata"}));
            // The refusal must come quickly, not after waiting on a lock.
            QVERIFY(clock.elapsed() < 5000);
        } else {
            QVERIFY2(status.ok(), qPrintable(status.error()));
        }
        if (held == u"unfinished") {
            // Looking at the connection did not disturb the caller's read.
            int rest = 0;
            while (read.next())
                ++rest;
            // One of the three rows was read before the write, so two remain.
            QCOMPARE(rest, 2);
        }
        read.finish();
        // Releases the caller's hold before counting, so the count reads the table's settled
        // state.
        transaction.reset();
        QCOMPARE(f.rows().size(), refused ? 3 : 4);
    }

    void theOwnConnectionIsGoneAfterwards_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("committed") << "committed";
        QTest::newRow("failed") << "failed";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("threw") << "threw";
        QTest::newRow("could not open") << "unopened";
    }

    void theOwnConnectionIsGoneAfterwards()
    {
        QFETCH(QString, outcome);
        Fixture f;
        REQUIRE_FIXTURE(f);
        QSqlDatabase source = f.db();
        const QString brokenName = QStringLiteral("broken");
        // The "unopened" row clones the caller's connection under its own name and breaks only
        // what it points to, so opening the worker's connection fails.
        if (outcome == u"unopened") {
            // Set up like the program's connection, but what it names cannot be reached.
            source = QSqlDatabase::cloneDatabase(f.db(), brokenName);
            if (f.t.isPostgres())
                source.setPassword(QStringLiteral("not the password"));
            else
                source.setDatabaseName(QStringLiteral("/nonexistent-brenzola/DATA/LISTINI.db"));
        }
        // The connection names before the write. Afterwards the list must be identical, so the
        // worker's connection is removed in every outcome.
        const QStringList namesBefore = QSqlDatabase::connectionNames();
        QString ownName;
        bool ownListed = false;
        BackgroundWrite write;
        // A zero-delay timer with the write as context runs only when runAndWait turns the loop.
        // The cancel is therefore requested while the job is already running and waits for it.
        QTimer::singleShot(0, &write, [&write, outcome] {
            if (outcome == u"cancelled")
                write.cancel();
        });
        const Status status = write.runAndWait(
            source, [&](QSqlDatabase &own, const Progress &, const std::atomic_bool &cancelled) -> Status {
                ownName = own.connectionName();
                // Seen from inside the job, the worker's connection is registered under a name of
                // its own.
                ownListed = QSqlDatabase::connectionNames().contains(ownName);
                Transaction transaction(own);
                if (Status s = insertRows(own, 10, 3); !s)
                    return s;
                if (outcome == u"failed")
                    return Status::failure(QStringLiteral("no"));
                if (outcome == u"threw")
                    throw std::runtime_error("no");
                if (outcome == u"cancelled")
                    return waitFor(cancelled) ? BackgroundWrite::cancelledStatus() : Status::failure("no cancel");
                return transaction.commit();
            });
        QCOMPARE(status.ok(), outcome == u"committed");
        QCOMPARE(QSqlDatabase::connectionNames(), namesBefore);
        if (outcome == u"unopened") {
            // The placeholder is filled with nothing, so only the text before the engine's detail
            // is compared.
            QVERIFY2(status.error().startsWith(uiText({"SCRITTURE IN CORSO", "Seconda Connessione"}).arg(QString())),
                     qPrintable(status.error()));
            // The job never ran, because the connection did not open.
            QVERIFY(ownName.isEmpty());
            // Drops the last handle to the broken connection before removing it, since Qt warns
            // when a connection still in use is removed.
            source = QSqlDatabase();
            QSqlDatabase::removeDatabase(brokenName);
        } else {
            QVERIFY(ownListed);
            QVERIFY(!namesBefore.contains(ownName));
        }
        // Only the committed outcome adds IDs 10 to 12.
        QCOMPARE(f.rows().size(), outcome == u"committed" ? 6 : 3);
    }

    void destroyingTheWriteCancelsIt_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("start") << false;
        QTest::newRow("runAndWait") << true;
    }

    // The window that owns the write is closed while it runs.
    void destroyingTheWriteCancelsIt()
    {
        QFETCH(bool, waiting);
        Fixture f;
        REQUIRE_FIXTURE(f);
        const QStringList namesBefore = QSqlDatabase::connectionNames();
        // QPointer becomes null once the object is deleted, which shows the delete really
        // happened.
        QPointer<BackgroundWrite> write = new BackgroundWrite;
        bool finishedSignal = false;
        // No context object, so a finished emitted during destruction would still be recorded
        // here.
        connect(write.data(), &BackgroundWrite::finished, [&finishedSignal] { finishedSignal = true; });
        std::atomic_bool halfway = false;
        std::atomic_bool sawCancel = false;
        const Job job = [&](QSqlDatabase &own, const Progress &, const std::atomic_bool &cancelled) -> Status {
            Transaction transaction(own);
            if (Status s = insertRows(own, 10, 100); !s)
                return s;
            halfway = true;
            // If no cancel comes in time, the job commits, and the final comparison fails.
            if (!waitFor(cancelled))
                return transaction.commit();
            sawCancel = true;
            return BackgroundWrite::cancelledStatus();
        };
        if (waiting) {
            // Deletes the write from the caller's loop about 50 ms into runAndWait, while the job
            // is paused after its 100 inserts.
            QTimer::singleShot(50, [&write] { delete write.data(); });
            const Status status = write->runAndWait(f.db(), job);
            // runAndWait still returns, with the cancelled status, even though its object was
            // destroyed while it waited.
            QVERIFY(BackgroundWrite::wasCancelled(status));
        } else {
            QVERIFY(write->start(f.db(), job));
            // Deletes only after the job has inserted its rows and is waiting, so the delete must
            // cancel work in flight.
            QTRY_VERIFY(halfway);
            delete write.data();
        }
        QVERIFY(write.isNull());
        // Checked right after the delete, so destroying the write has to wait until the job has
        // seen the cancel and returned.
        QVERIFY(sawCancel);
        // A destroyed write does not deliver finished.
        QVERIFY(!finishedSignal);
        QCOMPARE(QSqlDatabase::connectionNames(), namesBefore);
        QCOMPARE(f.rows(), f.before);
    }

    void aSecondWriteWaitsForTheFirst()
    {
        Fixture f;
        REQUIRE_FIXTURE(f);
        BackgroundWrite write;
        std::atomic_bool release = false;
        QVERIFY(write.start(f.db(), [&release](QSqlDatabase &, const Progress &, const std::atomic_bool &) {
            return waitFor(release) ? Status() : Status::failure(QStringLiteral("never released"));
        }));
        // A job that does nothing and succeeds, used to probe whether a second write is accepted.
        const Job other = [](QSqlDatabase &, const Progress &, const std::atomic_bool &) { return Status(); };
        // While the first job runs, start refuses and runAndWait returns the "already running"
        // text without running the job.
        QVERIFY(!write.start(f.db(), other));
        QCOMPARE(write.runAndWait(f.db(), other).error(), uiText({"SCRITTURE IN CORSO", "Gia In Corso"}));
        // Created after the refusals, so it counts only the first job's finished.
        QSignalSpy finished(&write, &BackgroundWrite::finished);
        release = true;
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        // Once the first write has finished, the same object accepts a new one.
        QVERIFY(write.runAndWait(f.db(), other).ok());
    }
};

// Builds a main() with a QCoreApplication, so the event loops used above work without a GUI.
QTEST_GUILESS_MAIN(TestBackgroundWrite)
#include "tst_backgroundwrite.moc"
