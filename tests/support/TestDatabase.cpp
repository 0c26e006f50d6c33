/*
 * Gives each TestDatabase a fresh, empty database: a SQLite file in its own temporary folder, or a
 * new PostgreSQL database created through a separate admin connection. The constructor never
 * throws; any failure is left in m_error, and the main connection then stays unopened. The
 * destructor closes the main connection first, then drops the PostgreSQL database through the
 * admin connection and closes that too.
 */
#include "support/TestDatabase.h"

#include "core/Database.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace brenzola::test {

namespace {

// Numbers every TestDatabase in the process, so two with the same connection name still get
// different PostgreSQL database names.
QAtomicInt counter;

} // namespace

bool testingPostgres()
{
    // Unset or any other value means SQLite.
    return qEnvironmentVariable("BRENZOLA_TEST_ENGINE") == QLatin1String("postgresql");
}

std::optional<QString> postgresSkipReason()
{
    // A SQLite run is never skipped.
    if (!testingPostgres())
        return std::nullopt;
    if (qEnvironmentVariableIsEmpty("BRENZOLA_TEST_PG_URL"))
        return QStringLiteral("no PostgreSQL test server was started (BRENZOLA_TEST_PG_URL is not set; "
                              "scripts/test.sh starts one)");
    return std::nullopt;
}

TestDatabase::TestDatabase(const QString &connectionName)
    : m_connectionName(connectionName)
{
    if (!testingPostgres()) {
        // The folder is held as a member, so the database file lives exactly as long as this
        // object.
        m_dir = std::make_unique<QTemporaryDir>();
        m_description.engine = ConnectionDescription::Engine::SQLite;
        m_description.filePath = m_dir->path() + QStringLiteral("/DATA/LISTINI.db");
    } else {
        const auto server = ConnectionDescription::fromSetting(qEnvironmentVariable("BRENZOLA_TEST_PG_URL"),
                                                               qEnvironmentVariable("BRENZOLA_TEST_PG_PASSWORD"));
        if (!server) {
            m_error = server.error();
            return;
        }
        m_adminConnection = connectionName + QStringLiteral("-admin");
        auto admin = database::connect(server.value(), m_adminConnection);
        if (!admin) {
            m_error = admin.error();
            return;
        }
        m_description = server.value();
        // For example, pid 4242, counter 0 and connection name "Main-Conn" give
        // "brz_4242_0_mainconn": the name is lowercased first, then every character that is not a
        // letter or digit is removed.
        m_description.databaseName = QStringLiteral("brz_%1_%2_%3")
                                         .arg(QCoreApplication::applicationPid())
                                         .arg(counter.fetchAndAddRelaxed(1))
                                         .arg(connectionName.toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9]"))));
        QSqlQuery create(admin.value());
        // The name is made above from digits and letters only.
        if (!create.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_description.databaseName))) {
            m_error = create.lastError().text();
            return;
        }
    }
    // Both engines reach this call; on PostgreSQL the admin connection stays open so the
    // destructor can drop the database.
    auto db = database::open(m_description, m_connectionName);
    if (!db)
        m_error = db.error();
}

TestDatabase::~TestDatabase()
{
    database::close(m_connectionName);
    if (!m_adminConnection.isEmpty()) {
        {
            QSqlDatabase admin = QSqlDatabase::database(m_adminConnection, false);
            // The database name is empty when construction failed before it was made, so there is
            // nothing to drop.
            if (admin.isOpen() && !m_description.databaseName.isEmpty()) {
                QSqlQuery drop(admin);
                drop.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_description.databaseName));
            }
        }
        database::close(m_adminConnection);
    }
}

QSqlDatabase TestDatabase::open(const QString &connectionName) const
{
    auto db = database::open(m_description, connectionName);
    // On failure this returns an invalid connection and m_error is left unchanged.
    return db ? db.value() : QSqlDatabase();
}

QSqlDatabase TestDatabase::db() const
{
    // Passing false only looks the connection up and never tries to reopen it.
    return QSqlDatabase::database(m_connectionName, false);
}

} // namespace brenzola::test
