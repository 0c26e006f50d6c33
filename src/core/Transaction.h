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

private:
    bool run(const QString &sql);

    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

} // namespace brenzola
