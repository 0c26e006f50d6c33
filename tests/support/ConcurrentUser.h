#pragma once

// Another person's program that starts a write at the very moment ours is half-way through
// its own: the test starts it from inside its own write (a progress callback), on a thread with
// a connection of its own, so that it can wait for what ours holds while ours goes on.

#include "core/Result.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace brenzola::test {

class ConcurrentUser {
public:
    explicit ConcurrentUser(const TestDatabase &database, const QString &name = QStringLiteral("concurrent user"))
        : m_database(database)
        , m_name(name)
        , m_observer(database.open(name + QStringLiteral(" observer")))
    {
    }
    ~ConcurrentUser()
    {
        if (m_thread.joinable())
            m_thread.join();
        m_observer = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name + QStringLiteral(" observer"));
    }
    ConcurrentUser(const ConcurrentUser &) = delete;
    ConcurrentUser &operator=(const ConcurrentUser &) = delete;

    // Starts the write and returns once it has ended or waits for a lock that another
    // connection holds. PostgreSQL tells which; an SQLite writer waiting for the file gives no
    // sign, so there it returns once the write is under way, and the write either waits for
    // ours or comes after it, which ends the same. False when it did neither in a minute.
    bool start(std::function<Status(QSqlDatabase)> write)
    {
        m_thread = std::thread([this, write = std::move(write)] {
            {
                QSqlDatabase db = m_database.open(m_name);
                if (m_database.isPostgres()) {
                    QSqlQuery pid(db);
                    if (pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next())
                        m_pid = pid.value(0).toInt();
                }
                m_started = true;
                m_status = db.isOpen() ? write(db) : Status::failure(QStringLiteral("no connection"));
            }
            QSqlDatabase::removeDatabase(m_name);
            m_done = true;
        });
        const QDeadlineTimer giveUp(60000);
        while (!m_done && !giveUp.hasExpired()) {
            if (m_started && !m_database.isPostgres())
                return true;
            if (m_pid != 0) {
                QSqlQuery waiting(m_observer);
                waiting.prepare(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND wait_event_type = 'Lock'"));
                waiting.addBindValue(m_pid.load());
                if (waiting.exec() && waiting.next())
                    return true;
            }
            QThread::msleep(2);
        }
        return m_done;
    }

    // What the write gave, once it has ended.
    Status result()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_status;
    }

private:
    const TestDatabase &m_database;
    QString m_name;
    QSqlDatabase m_observer;
    std::thread m_thread;
    std::atomic_int m_pid = 0;
    std::atomic_bool m_started = false;
    std::atomic_bool m_done = false;
    Status m_status;
};

} // namespace brenzola::test
