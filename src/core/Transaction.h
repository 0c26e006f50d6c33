#pragma once

#include "core/Result.h"

#include <QSqlDatabase>
#include <QString>

namespace brenzola {

// All or nothing for work that writes several rows: begun on construction, rolled back on
// destruction unless committed. On SQLite the write lock is taken at the start (BEGIN
// IMMEDIATE), so two programs on one file never both read a free identifier and then both
// try to write it.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    QSqlDatabase database() const { return m_db; }
    QString error() const { return m_error; }

    Status commit();
    void rollback();

    // How many transactions this thread has open now: where one is, events must not be
    // handled (a click could start other work on the same connection, inside it).
    static int openOnThisThread();

private:
    bool run(const QString &sql);

    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

// Makes every other transaction that asks for the same price list wait until this one ends,
// so that two writers that read the list before writing it take turns. On SQLite the
// transaction already holds the whole file; on PostgreSQL it is an advisory lock that ends
// with the transaction.
//
// Every writer that takes more than one of these locks takes them in one order, so that two
// writers never wait for each other: the undo store, then the price lists, then the
// clipboard table, then the allocation of identifiers (GetFreeID).
Status lockPriceList(Transaction &transaction, qint64 listId);

// The working tables all users share: the undo store (three tables, one deletion) and the
// clipboard table a paste works through. Two users' deletions, undos or pastes at the same
// moment would mix their rows there.
enum class WorkTable { UndoStore = 1, Clipboard = 2 };

// Makes every other transaction that asks for the same working table wait until this one ends,
// in the way of lockPriceList.
Status lockWorkTable(Transaction &transaction, WorkTable table);

} // namespace brenzola
