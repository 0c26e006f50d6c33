#include "core/BackgroundWrite.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/SqlSteps.h"

#include <QEventLoop>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <exception>
#include <optional>

namespace brenzola {

namespace {

std::atomic<quint64> connectionCounter = 0;

constexpr quint64 nothingDelivered = ~quint64(0);

quint64 packed(int done, int total)
{
    return (quint64(quint32(done)) << 32) | quint32(total);
}

// Why the caller's connection would keep the worker waiting until it gave up, or nothing.
// The caller turns its event loop meanwhile but cannot end what it holds: an open
// transaction keeps the worker from beginning its own (SQLite) or from taking the locks it
// needs (PostgreSQL, where that wait has no end); on SQLite an unfinished read keeps the
// worker from committing. The engines' own handles say so without running anything on the
// caller's connection, where a query would end a forward-only read still in progress.
bool holdsTheDatabase(const QSqlDatabase &source)
{
    if (sqlite3 *handle = sql::nativeSqlite(source)) {
        if (!sqlite3_get_autocommit(handle))
            return true;
        for (sqlite3_stmt *statement = sqlite3_next_stmt(handle, nullptr); statement;
             statement = sqlite3_next_stmt(handle, statement)) {
            if (sqlite3_stmt_busy(statement))
                return true;
        }
        return false;
    }
    if (PGconn *connection = database::postgresConnection(source)) {
        // A reader never holds up a writer here. "Active" is a forward-only read whose end the
        // driver has not collected yet; whether it runs inside a transaction cannot be told
        // then, and the program's reads run outside one.
        const PGTransactionStatusType state = PQtransactionStatus(connection);
        return state == PQTRANS_INTRANS || state == PQTRANS_INERROR;
    }
    return false;
}

} // namespace

// The clone has the caller's settings (file or server, user, password, options such as the
// SQLite busy timeout) but none of what the caller set on its session.
Status BackgroundWrite::prepareConnection(QSqlDatabase &own)
{
    if (own.driverName() != QLatin1String("QSQLITE"))
        return {};
    // As on the program's own connection: the schema keeps its references by hand.
    QSqlQuery query(own);
    if (!query.exec(QStringLiteral("PRAGMA foreign_keys = OFF")))
        return Status::failure(database::errorText(query));
    // Once the dirty pages outgrow the cache, SQLite writes them into the file before the
    // commit, and holds the file exclusively from then on: the window's reads would wait for
    // the whole write. They stay in memory up to 32768 pages (128 MiB at the usual 4 KiB).
    if (!query.exec(QStringLiteral("PRAGMA cache_spill = 32768")))
        return Status::failure(database::errorText(query));
    return {};
}

BackgroundWrite::BackgroundWrite(QObject *parent)
    : QObject(parent)
{
}

BackgroundWrite::~BackgroundWrite()
{
    if (m_thread) {
        m_cancelled = true;
        m_thread->wait();
    }
    if (m_waiting) {
        *m_waitingOutcome = m_outcome;
        m_waiting->quit();
    }
}

Status BackgroundWrite::cancelledStatus()
{
    return Status::failure(uiText({"SCRITTURE IN CORSO", "Annullata"}));
}

bool BackgroundWrite::wasCancelled(const Status &status)
{
    return !status.ok() && status.error() == cancelledStatus().error();
}

void BackgroundWrite::cancel()
{
    if (!m_running || m_cancelled.exchange(true))
        return;
    emit cancelRequested();
}

bool BackgroundWrite::start(const QSqlDatabase &source, Job job)
{
    if (m_running)
        return false;
    m_running = true;
    m_cancelled = false;
    m_latest = nothingDelivered;
    m_progressPosted = false;
    m_delivered = nothingDelivered;
    emit started();

    std::optional<QString> refused;
    if (!source.isValid())
        refused = uiText({"SCRITTURE IN CORSO", "Seconda Connessione"}).arg(database::errorText(source, source.lastError()));
    else if (holdsTheDatabase(source))
        refused = uiText({"SCRITTURE IN CORSO", "Connessione Occupata"});
    if (refused) {
        m_outcome = Status::failure(*refused);
        QMetaObject::invokeMethod(this, [this, status = m_outcome] { finish(status); }, Qt::QueuedConnection);
        return true;
    }

    // Cloned by name on the worker thread, so that the new connection belongs to the thread
    // that uses it; the name is unique, so two writes never share a connection.
    const QString sourceName = source.connectionName();
    const QString ownName = QStringLiteral("brenzola-write-%1").arg(++connectionCounter);
    m_thread.reset(QThread::create([this, sourceName, ownName, job = std::move(job)] {
        Status status;
        {
            QSqlDatabase own = QSqlDatabase::cloneDatabase(sourceName, ownName);
            if (!own.open()) {
                status = Status::failure(
                    uiText({"SCRITTURE IN CORSO", "Seconda Connessione"}).arg(database::errorText(own, own.lastError()).trimmed()));
            } else if (Status prepared = prepareConnection(own); !prepared) {
                status = prepared;
            } else {
                const Progress progress = [this](int done, int total) { postProgress(done, total); };
                try {
                    status = job(own, progress, m_cancelled);
                } catch (const std::exception &e) {
                    status = Status::failure(
                        uiText({"SCRITTURE IN CORSO", "Errore Imprevisto"}).arg(QString::fromLocal8Bit(e.what())));
                }
            }
            own.close();
        }
        QSqlDatabase::removeDatabase(ownName);
        m_outcome = status;
        QMetaObject::invokeMethod(this, [this, status] { finish(status); }, Qt::QueuedConnection);
    }));
    m_thread->start();
    return true;
}

Status BackgroundWrite::runAndWait(const QSqlDatabase &source, const ControlledJob &job)
{
    return runAndWait(source, Job([job](QSqlDatabase &own, const Progress &progress, const std::atomic_bool &cancelled) {
        return job(own, WriteControl(progress, &cancelled));
    }));
}

Status BackgroundWrite::runAndWait(const QSqlDatabase &source, Job job)
{
    if (m_running)
        return Status::failure(uiText({"SCRITTURE IN CORSO", "Gia In Corso"}));
    Status outcome = cancelledStatus();
    QEventLoop loop;
    connect(this, &BackgroundWrite::finished, &loop, [&outcome, &loop](const Status &status) {
        outcome = status;
        loop.quit();
    });
    const QPointer<BackgroundWrite> alive(this);
    start(source, std::move(job));
    m_waiting = &loop;
    m_waitingOutcome = &outcome;
    loop.exec();
    if (alive) {
        m_waiting = nullptr;
        m_waitingOutcome = nullptr;
    }
    return outcome;
}

void BackgroundWrite::postProgress(int done, int total)
{
    m_latest = packed(done, total);
    if (!m_progressPosted.exchange(true))
        QMetaObject::invokeMethod(this, [this] { deliverProgress(); }, Qt::QueuedConnection);
}

void BackgroundWrite::deliverProgress()
{
    // Cleared before reading, so that figures stored after the read post a new event.
    m_progressPosted = false;
    const quint64 latest = m_latest;
    if (latest == m_delivered || latest == nothingDelivered)
        return;
    m_delivered = latest;
    emit progressed(int(quint32(latest >> 32)), int(quint32(latest)));
}

void BackgroundWrite::finish(const Status &status)
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_running = false;
    emit finished(status);
}

} // namespace brenzola
