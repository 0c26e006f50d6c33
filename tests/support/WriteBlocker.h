#pragma once

#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace brenzola::test {

// Another user in the middle of a write to the items: until release(), a write of the items
// from any other connection waits (reads go on). A test uses it to catch a long write of its
// own at work, however fast the machine.
class WriteBlocker {
public:
    explicit WriteBlocker(const TestDatabase &database, const QString &name = QStringLiteral("blocker"))
        : m_name(name), m_db(database.open(name))
    {
        QSqlQuery hold(m_db);
        m_holding = hold.exec(QStringLiteral("BEGIN"))
            && hold.exec(database.isPostgres() ? QStringLiteral("LOCK TABLE \"tblVociListini\" IN EXCLUSIVE MODE")
                                               : QStringLiteral("DELETE FROM \"tblCopia\""));
    }
    ~WriteBlocker()
    {
        release();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    WriteBlocker(const WriteBlocker &) = delete;
    WriteBlocker &operator=(const WriteBlocker &) = delete;

    bool isHolding() const { return m_holding; }
    void release()
    {
        if (!m_holding)
            return;
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        m_holding = false;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_holding = false;
};

} // namespace brenzola::test
