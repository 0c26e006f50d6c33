/*
 * Runs a BackgroundWrite job that inserts rows in its own transaction while a WriteProgressStrip
 * follows it. The test checks that the strip appears on start, shows "n di total" with a matching
 * bar, disables its cancel button when clicked, hides when the write ends, and serves the next
 * write. insertRows builds the job: it reports progress after each insert and, at pauseAt, waits
 * up to ten seconds for resume or a cancel, so the test can inspect a write that is part way
 * through.
 */
#include "core/BackgroundWrite.h"
#include "core/LanguageStrings.h"
#include "core/Transaction.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "ui/WriteProgressStrip.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

using namespace brenzola;
using brenzola::test::TestDatabase;

namespace {

using Progress = BackgroundWrite::Progress;

int rowCount(QSqlDatabase db)
{
    QSqlQuery query(db);
    // −1 when the query fails, so a missing table cannot pass as zero rows.
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblProva\"")) && query.next() ? query.value(0).toInt() : -1;
}

// Inserts `total` rows one by one, reporting each; after `pauseAt` rows it waits for
// `resume` or the cancel, and stops at the cancel.
BackgroundWrite::Job insertRows(int total, int pauseAt, const std::atomic_bool &resume)
{
    // resume is captured by reference, so the atomic must outlive the job; the test keeps it on
    // its stack until the outcome arrives.
    return [total, pauseAt, &resume](QSqlDatabase &own, const Progress &progress,
                                     const std::atomic_bool &cancelled) -> Status {
        // A return before commit leaves no rows stored, as the cancel check expects 0 rows.
        Transaction transaction(own);
        QSqlQuery insert(own);
        insert.prepare(QStringLiteral("INSERT INTO \"tblProva\" (\"ID\") VALUES (?)"));
        for (int i = 1; i <= total; ++i) {
            // Checked before each insert, so a cancel during the pause stops the job at the next
            // row.
            if (cancelled)
                return BackgroundWrite::cancelledStatus();
            insert.addBindValue(i);
            if (!insert.exec())
                return Status::failure(insert.lastError().text());
            progress(i, total);
            if (i == pauseAt) {
                // The ten-second cap keeps a test that never resumes or cancels from hanging.
                const QDeadlineTimer deadline(10000);
                while (!resume && !cancelled && !deadline.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // The job's result is the commit's status.
        return transaction.commit();
    };
}

} // namespace

class TestWriteProgressStrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { BRENZOLA_REQUIRE_ENGINE(); }

    void annullaRollsTheWriteBackAndTheStripServesTheNextOne()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(test::run(t.db(), QStringLiteral("CREATE TABLE \"tblProva\" (\"ID\" INTEGER PRIMARY KEY)")));

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *strip = new WriteProgressStrip(&window);
        layout->addWidget(strip);
        BackgroundWrite write;
        // The strip follows the write before it starts, so it sees the start.
        strip->follow(&write);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(strip->isHidden());

        std::optional<Status> outcome;
        connect(&write, &BackgroundWrite::finished, &write, [&outcome](const Status &status) { outcome = status; });
        std::atomic_bool resume = false;
        // Ten rows, pausing after the third.
        QVERIFY(write.start(t.db(), insertRows(10, 3, resume)));
        QVERIFY(strip->isVisible());
        // Progress reaches the strip asynchronously, so the text is polled until it shows 3 of 10.
        QTRY_COMPARE(strip->counter()->text(), QStringLiteral("3 di 10"));
        QCOMPARE(strip->bar()->maximum(), 10);
        QCOMPARE(strip->bar()->value(), 3);
        QCOMPARE(strip->cancelButton()->text(), uiText({"PULSANTI", "Annulla"}));

        QTest::mouseClick(strip->cancelButton(), Qt::LeftButton);
        // The button is disabled and the counter changes at once, before the job has finished.
        QVERIFY(!strip->cancelButton()->isEnabled());
        QCOMPARE(strip->counter()->text(), uiText({"SCRITTURE IN CORSO", "Annullamento"}));
        QTRY_VERIFY(outcome.has_value());
        QVERIFY2(BackgroundWrite::wasCancelled(*outcome), qPrintable(outcome->error()));
        QVERIFY(strip->isHidden());
        // The three rows already inserted were not kept.
        QCOMPARE(rowCount(t.db()), 0);

        // The next write starts with a working "Annulla" and an empty counter.
        outcome.reset();
        // The flag is cleared, so the second job pauses after row 1 until resume is set below.
        resume = false;
        QVERIFY(write.start(t.db(), insertRows(4, 1, resume)));
        QVERIFY(strip->isVisible());
        QVERIFY(strip->cancelButton()->isEnabled());
        QTRY_COMPARE(strip->counter()->text(), QStringLiteral("1 di 4"));
        resume = true;
        QTRY_VERIFY(outcome.has_value());
        QVERIFY2(outcome->ok(), qPrintable(outcome->error()));
        QVERIFY(strip->isHidden());
        // The bar keeps its final value of 4 after the strip hides.
        QCOMPARE(strip->bar()->value(), 4);
        QCOMPARE(rowCount(t.db()), 4);
    }
};

QTEST_MAIN(TestWriteProgressStrip)
#include "tst_writeprogressstrip.moc"
