#pragma once

// Rows written straight into the tables by the tests, the way a test states its fixture.

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace brenzola::test {

// Runs one statement with its values; a failure is printed with the statement, and false.
inline bool exec(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning().noquote() << sql << query.lastError().text();
        return false;
    }
    return true;
}

// Runs a statement that takes no values: DDL among them, which PostgreSQL will not prepare.
inline bool run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qWarning().noquote() << sql << query.lastError().text();
        return false;
    }
    return true;
}

} // namespace brenzola::test
