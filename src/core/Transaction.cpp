/*
 * Wraps a QSqlDatabase transaction in an object whose lifetime bounds it. On SQLite it runs BEGIN
 * IMMEDIATE, COMMIT and ROLLBACK as statements; on other drivers it uses Qt's transaction calls
 * and tries one reconnect if the begin fails. A thread-local counter tracks the Transaction
 * objects that are alive. The lock helpers take PostgreSQL advisory locks scoped to the
 * transaction, and do nothing on SQLite.
 */
#include "core/Transaction.h"

#include "core/Database.h"
#include "core/LanguageStrings.h"

#include <QSqlError>
#include <QSqlQuery>

namespace brenzola {

namespace {

bool isSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

} // namespace

namespace {

// The counter goes up in the constructor even when the begin fails, and down in the destructor, so
// it counts live objects, not only active ones.
thread_local int openTransactions = 0;

} // namespace

int Transaction::openOnThisThread()
{
    return openTransactions;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    ++openTransactions;
    bool begun = false;
    if (isSqlite(m_db)) {
        // On SQLite a statement is run instead of db.transaction(), so that IMMEDIATE can be
        // requested.
        begun = run(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        // A server that went away since the last command (stopped, restarted) is reached
        // again here, so that the first write after it is back works.
        begun = m_db.transaction() || (database::reconnectIfLost(m_db) && m_db.transaction());
        if (!begun)
            m_error = database::errorText(m_db, m_db.lastError());
    }
    // When the begin fails, commit() reports m_error and the destructor skips the rollback.
    m_active = begun;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
    --openTransactions;
}

bool Transaction::run(const QString &sql)
{
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    m_error = database::errorText(m_db, query.lastError());
    return false;
}

Status Transaction::commit()
{
    if (!m_active)
        return Status::failure(m_error.isEmpty() ? uiText({"MESSAGGI DEL DATABASE", "Nessuna Transazione"}) : m_error);
    // On a failed SQLite COMMIT, run() has already set m_error.
    const bool committed = isSqlite(m_db) ? run(QStringLiteral("COMMIT")) : m_db.commit();
    if (!committed) {
        if (!isSqlite(m_db))
            m_error = database::errorText(m_db, m_db.lastError());
        // A failed commit is rolled back, which leaves m_active false.
        rollback();
        return Status::failure(m_error);
    }
    m_active = false;
    return {};
}

void Transaction::rollback()
{
    // The check makes a second call, or a call after commit, do nothing.
    if (!m_active)
        return;
    if (isSqlite(m_db))
        run(QStringLiteral("ROLLBACK"));
    else
        m_db.rollback();
    m_active = false;
}

namespace {

// An advisory lock of PostgreSQL, held until the transaction ends; the class number keeps the
// kinds apart (4812 is identifier allocation).
Status lockUntilTheEnd(Transaction &transaction, int lockClass, qint64 key)
{
    if (!transaction.isActive())
        return Status::failure(uiText({"MESSAGGI DEL DATABASE", "Nessuna Transazione"}));
    QSqlDatabase db = transaction.database();
    // On SQLite this succeeds without a query, because BEGIN IMMEDIATE already holds the file.
    if (isSqlite(db))
        return {};
    QSqlQuery lock(db);
    // The class is written into the text and the key is bound and cast to integer, which selects
    // the two-key form of pg_advisory_xact_lock.
    lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(%1, CAST(? AS integer))").arg(lockClass));
    lock.addBindValue(key);
    if (!lock.exec())
        return Status::failure(database::errorText(db, lock.lastError()));
    return {};
}

} // namespace

Status lockPriceList(Transaction &transaction, qint64 listId)
{
    // Separate class numbers keep keys of different kinds apart: price list 1 and
    // WorkTable::UndoStore (1) lock different things.
    return lockUntilTheEnd(transaction, 4813, listId);
}

Status lockWorkTable(Transaction &transaction, WorkTable table)
{
    return lockUntilTheEnd(transaction, 4814, qint64(table));
}

} // namespace brenzola
