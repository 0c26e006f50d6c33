#pragma once

#include "core/Result.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

class QEventLoop;
class QThread;

namespace brenzola {

struct WriteControl;

// Runs one long write (a paste of a large sub-tree, an import, a cost change, a hand-down of
// markup or discount, a delete or an undo) on a worker thread, through a connection of its own
// cloned from the caller's, so that no event is ever handled inside the write's open
// transaction while the window keeps painting and answering.
//
// The job runs on the worker thread and sees only its own connection:
//     Status job(QSqlDatabase &own, const Progress &progress, const std::atomic_bool &cancelled)
// It opens its Transaction on `own`, may call progress(done, total) as often as it likes (the
// owner sees the latest figures, in order, never a flood of events), and checks `cancelled`
// between steps: when it is set, the job returns cancelledStatus() so that its Transaction
// rolls back. A job that committed before it looked at the flag returns success; the write is
// then done, whatever the user clicked.
//
// The object lives on the caller's (the window's) thread; every signal arrives there, and
// `source` must be a connection of that thread. While a write runs, the caller's connection
// must neither hold a transaction nor leave a read unfinished (a QSqlQuery positioned halfway,
// a model still fetching): on SQLite that read would keep the worker's commit waiting. The
// write refuses to start when it finds the connection so. Reads that run to their end are fine
// and see the data as it was before the write. Disabling the commands that write meanwhile is
// the caller's business.
class BackgroundWrite : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(int done, int total)>;
    using Job = std::function<Status(QSqlDatabase &own, const Progress &progress, const std::atomic_bool &cancelled)>;

    explicit BackgroundWrite(QObject *parent = nullptr);
    // A write still running is cancelled and waited for: its transaction rolls back, and no
    // finished() follows.
    ~BackgroundWrite() override;

    // The asynchronous form, for a window that goes on with its life and takes the result in
    // its slot for finished(). Returns false, doing nothing, while another write of this object
    // runs; otherwise started() is emitted at once and finished() later, exactly once, even
    // when the write cannot start.
    bool start(const QSqlDatabase &source, Job job);

    // The waiting form, for code that reads best top to bottom (confirm, write, show the
    // outcome): it starts the job and turns a local event loop until the job ends, so the
    // window keeps painting and answering, then gives the job's Status. Signals are emitted as
    // with start(). Everything the loop may run meanwhile must be safe: the caller disables its
    // commands that write, and must not be deleted while waiting (closing the window is one of
    // those commands). When this object is destroyed meanwhile (its window closed), the write
    // is cancelled and waited for, finished() is not emitted, and the call still returns what
    // the job returned.
    Status runAndWait(const QSqlDatabase &source, Job job);
    // The same for a job written against WriteControl, as the stores that write at length take
    // their progress and cancel.
    using ControlledJob = std::function<Status(QSqlDatabase &own, const WriteControl &control)>;
    Status runAndWait(const QSqlDatabase &source, const ControlledJob &job);

    bool isRunning() const { return m_running; }
    bool isCancelling() const { return m_running && m_cancelled.load(); }

    // What a job returns when it stops because it saw the cancel flag, and how the caller
    // tells that outcome from a failure.
    // What the work's own connection is given before the work starts; for a measurement of
    // a write as the program makes it.
    static Status prepareConnection(QSqlDatabase &own);

    static Status cancelledStatus();
    static bool wasCancelled(const Status &status);

public Q_SLOTS:
    // Asks the running job to stop; it rolls back at its next look at the flag.
    void cancel();

Q_SIGNALS:
    void started();
    void cancelRequested();
    void progressed(int done, int total);
    void finished(const brenzola::Status &status);

private:
    void postProgress(int done, int total);
    void deliverProgress();
    void finish(const Status &status);

    std::unique_ptr<QThread> m_thread;
    bool m_running = false;
    std::atomic_bool m_cancelled = false;
    // The latest figures from the job (done in the high half, total in the low one) and
    // whether an event to deliver them is already on its way, so that a job reporting every
    // row posts one event per turn of the owner's loop, not one per row.
    std::atomic<quint64> m_latest = 0;
    std::atomic_bool m_progressPosted = false;
    quint64 m_delivered = 0;
    // What the worker ended with, kept for a runAndWait() whose object is destroyed before
    // the outcome could be delivered; read only after the worker has ended.
    Status m_outcome;
    QEventLoop *m_waiting = nullptr;
    Status *m_waitingOutcome = nullptr;
};

// What a store that writes at length is handed to report its progress and to see a cancel,
// wherever it runs: on the caller's connection (nothing to report, nothing to see) or inside
// a BackgroundWrite job.
struct WriteControl {
    WriteControl() = default;
    // A progress callback alone, for callers that only watch.
    template <typename Report, typename = std::enable_if_t<std::is_invocable_v<Report, int, int>>>
    WriteControl(Report &&report) : progress(std::forward<Report>(report))
    {
    }
    WriteControl(BackgroundWrite::Progress report, const std::atomic_bool *cancel)
        : progress(std::move(report)), cancelled(cancel)
    {
    }

    BackgroundWrite::Progress progress;
    const std::atomic_bool *cancelled = nullptr;

    bool stopped() const { return cancelled && cancelled->load(); }
    void report(int done, int total) const
    {
        if (progress)
            progress(done, total);
    }
};

} // namespace brenzola
