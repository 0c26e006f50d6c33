#include "core/SqlSteps.h"

#include "core/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace brenzola::sql {

Result<QSqlQuery> query(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return Result<QSqlQuery>::failure(query.lastError().text());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return Result<QSqlQuery>::failure(query.lastError().text());
    return query;
}

Status execute(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return query(db, sql, values).status();
}

Status executeForIds(QSqlDatabase &db, const QString &sql, const QList<qint64> &ids, const QVariantList &leading)
{
    constexpr qsizetype chunkSize = 500;
    for (qsizetype start = 0; start < ids.size(); start += chunkSize) {
        const QList<qint64> chunk = ids.mid(start, chunkSize);
        QVariantList values = leading;
        for (qint64 id : chunk)
            values.append(id);
        if (Status s = execute(db, sql.arg(QStringList(chunk.size(), QStringLiteral("?")).join(u',')), values); !s)
            return s;
    }
    return {};
}

Status copyRow(QSqlDatabase &db, std::string_view from, std::string_view into, qint64 oldId, qint64 newId)
{
    const TableDef *table = schema::table(into);
    if (!table || table->columns.empty())
        return Status::failure(QStringLiteral("Tabella sconosciuta: %1").arg(schema::name(into)));
    QStringList columns;
    for (std::size_t i = 1; i < table->columns.size(); ++i)
        columns.append(schema::quoted(table->columns[i].name));
    const QString id = schema::quoted(table->columns.front().name);
    const QString joined = columns.join(QStringLiteral(", "));
    // The new identifier goes in as a parameter of the select list, which PostgreSQL types
    // only with the cast.
    return execute(db,
                   QStringLiteral("INSERT INTO %1 (%2, %3) SELECT CAST(? AS INTEGER), %3 FROM %4 WHERE %2 = ?")
                       .arg(schema::quoted(into), id, joined, schema::quoted(from)),
                   {newId, oldId});
}

} // namespace brenzola::sql
