#pragma once

#include "core/ConnectionDescription.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace brenzola::test {

// The engine a storage test program runs against, from BRENZOLA_TEST_ENGINE ("sqlite" by
// default, or "postgresql"); the same test code runs on both.
bool testingPostgres();

// Why the PostgreSQL run cannot happen (no server was started for it), or nothing.
std::optional<QString> postgresSkipReason();

// A fresh, empty database of the engine under test: a temporary SQLite file, or a new
// database on the test server, dropped again at the end.
class TestDatabase {
public:
    explicit TestDatabase(const QString &connectionName = QStringLiteral("test"));
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const ConnectionDescription &description() const { return m_description; }
    bool isPostgres() const { return m_description.isPostgreSql(); }

    // Opens a further connection (same database) under another name, with the schema.
    QSqlDatabase open(const QString &connectionName) const;
    // The connection opened at construction; invalid when it failed (see error()).
    QSqlDatabase db() const;
    QString error() const { return m_error; }

private:
    ConnectionDescription m_description;
    QString m_connectionName;
    QString m_adminConnection;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace brenzola::test

// Skips the current test function when the engine under test is PostgreSQL and no server runs.
#define BRENZOLA_REQUIRE_ENGINE()                                                         \
    do {                                                                                  \
        if (const auto reason = ::brenzola::test::postgresSkipReason())                   \
            QSKIP(qPrintable(*reason));                                                   \
    } while (false)
