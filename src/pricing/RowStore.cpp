/*
 * Holds a row in memory as a QSqlRecord whose "generated" flags mark the fields to write: newRow
 * marks every field but a counter, loadRow marks none, and each setter marks the field it sets.
 * insertWithFreeId holds the row's place, runs the caller's check, gives the row the next free
 * identifier and inserts only the marked fields, all in one transaction. update writes the marked
 * fields of a loaded row back, but only where rowcheck::unchanged finds the row still as it was
 * read. The remaining lookups read one value by identifier and give nothing when the row or the
 * query fails.
 */
#include "pricing/RowStore.h"

#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/Transaction.h"
#include "pricelist/PriceListStore.h"
#include "ui/RowCheck.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>

namespace brenzola::rows {

namespace {

// Texts, dates and pictures get a null value that still carries its type, so the field built from
// it knows its type. A choice gets an empty but non-null text.
QVariant initialValue(ColumnType type)
{
    switch (type) {
    case ColumnType::FreeId:
    case ColumnType::Counter:
    case ColumnType::CopyId:
    case ColumnType::Reference:
    case ColumnType::Money:
        return QVariant::fromValue(qlonglong(0));
    case ColumnType::Bool:
        return QVariant(false);
    case ColumnType::Text:
        return QVariant(QMetaType::fromType<QString>());
    case ColumnType::Choice:
        return QVariant(QStringLiteral(""));
    case ColumnType::Date:
        return QVariant(QMetaType::fromType<QDate>());
    case ColumnType::Blob:
        return QVariant(QMetaType::fromType<QByteArray>());
    }
    // Every enumerator returns above, so control only gets here with a value outside the enum.
    Q_UNREACHABLE();
}

QString failure(const QSqlQuery &query)
{
    return database::errorText(query);
}

} // namespace

QSqlRecord newRow(std::string_view table)
{
    QSqlRecord row;
    const TableDef *def = schema::table(table);
    // A table the schema does not know gives a record with no fields, on which set and the other
    // setters then do nothing.
    if (!def)
        return row;
    for (const ColumnDef &column : def->columns) {
        const QVariant value = initialValue(column.type);
        QSqlField field(schema::name(column.name), value.metaType());
        field.setValue(value);
        // The engine numbers a counter column itself.
        field.setGenerated(column.type != ColumnType::Counter);
        row.append(field);
    }
    return row;
}

Result<std::optional<QSqlRecord>> loadRow(QSqlDatabase db, std::string_view table, std::string_view idColumn,
                                          qint64 id)
{
    QSqlQuery query(db);
    // Table and column names go in through schema::quoted; only the identifier is bound.
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(schema::quoted(table), schema::quoted(idColumn)));
    query.addBindValue(id);
    if (!query.exec())
        return Result<std::optional<QSqlRecord>>::failure(failure(query));
    // No row is a success holding an empty optional, not a failure.
    if (!query.next())
        return std::optional<QSqlRecord>();
    QSqlRecord row = query.record();
    // With every flag cleared, update writes only what the dialog sets afterwards.
    for (int i = 0; i < row.count(); ++i)
        row.setGenerated(i, false);
    return std::optional<QSqlRecord>(row);
}

void set(QSqlRecord &row, const QString &column, const QVariant &value)
{
    const int index = row.indexOf(column);
    // A column the record does not hold is ignored: nothing is set and nothing is marked.
    if (index < 0)
        return;
    row.setValue(index, value);
    row.setGenerated(index, true);
}

void setMoney(QSqlRecord &row, const QString &column, Money value)
{
    set(row, column, QVariant::fromValue(qlonglong(value.units())));
}

void setDate(QSqlRecord &row, const QString &column, const QDate &date)
{
    set(row, column, date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>()));
}

Money money(const QSqlRecord &row, const QString &column)
{
    return Money::fromUnits(row.value(column).toLongLong());
}

bool flag(const QSqlRecord &row, const QString &column)
{
    return row.value(column).toBool();
}

QString text(const QSqlRecord &row, const QString &column)
{
    return row.value(column).toString();
}

qint64 id(const QSqlRecord &row, const QString &column)
{
    return row.value(column).toLongLong();
}

QDate date(const QSqlRecord &row, const QString &column)
{
    // PostgreSQL hands back a date, SQLite the ISO text it was stored as.
    const QVariant value = row.value(column);
    if (value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate();
    // left(10) keeps only the date part of a stored text that also carries a time; text that does
    // not parse gives an invalid date.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QByteArray bytes(const QSqlRecord &row, const QString &column)
{
    return row.value(column).toByteArray();
}

bool isNull(const QSqlRecord &row, const QString &column)
{
    return row.indexOf(column) < 0 || row.isNull(column);
}

Result<qint64> insertWithFreeId(QSqlDatabase db, std::string_view table, std::string_view idColumn, QSqlRecord row,
                                std::optional<qint64> listId, const std::function<Status(Transaction &transaction)> &whileHeld)
{
    Transaction transaction(db);
    // Every early return below comes before commit, so none of this insert is committed.
    if (!transaction.isActive())
        return Result<qint64>::failure(transaction.error());
    // A level or an item goes where the window saw its place; another user may have deleted
    // that since.
    if (table == "tblLivelli") {
        // A level is held by its list and by the level it hangs from, both read from the row being
        // inserted.
        if (Status s = pricelists::holdPlace(transaction, id(row, QStringLiteral("IDListino")),
                                             id(row, QStringLiteral("IDLivelloSuperiore")));
            !s)
            return s;
    } else if (table == "tblVociListini") {
        const Result<qint64> held = pricelists::holdLevel(transaction, id(row, QStringLiteral("IDLivello")));
        if (!held)
            return held.status();
        // Without a listId the level's list is not compared, and any list that still holds the
        // level is accepted.
        if (listId && held.value() != *listId)
            return rowcheck::changedElsewhere();
    }
    if (whileHeld) {
        // The caller's check runs after the place is held and before the identifier is taken or
        // anything is written.
        if (Status s = whileHeld(transaction); !s)
            return s;
    }
    const Result<int> freeId = GetFreeID(transaction, schema::name(table), schema::name(idColumn));
    if (!freeId)
        return freeId.status();
    set(row, schema::name(idColumn), QVariant::fromValue(qlonglong(freeId.value())));

    QStringList names;
    QStringList marks;
    QVariantList values;
    // Only marked fields make the column list; a counter left unmarked is numbered by the engine.
    for (int i = 0; i < row.count(); ++i) {
        if (!row.isGenerated(i))
            continue;
        names.append(u'"' + row.fieldName(i) + u'"');
        marks.append(QStringLiteral("?"));
        values.append(row.value(i));
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(schema::quoted(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const QVariant &value : values)
        insert.addBindValue(value);
    if (!insert.exec())
        return Result<qint64>::failure(failure(insert));
    if (const Status committed = transaction.commit(); !committed)
        return committed;
    // The identifier is given back only after the commit succeeded.
    return qint64(freeId.value());
}

Status update(QSqlDatabase db, std::string_view table, std::string_view idColumn, const QSqlRecord &asRead,
              const QSqlRecord &row)
{
    const QString idName = schema::name(idColumn);
    const QVariant id = asRead.value(idName);
    // A record with a null identifier names no row to write.
    if (id.isNull())
        return Status::failure(uiText({"FINESTRE PRINCIPALI", "Nessun Record Da Salvare"}));
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < row.count(); ++i) {
        // The identifier is never assigned, even when marked; it is used only in the WHERE clause.
        if (!row.isGenerated(i) || row.fieldName(i) == idName)
            continue;
        assignments.append(u'"' + row.fieldName(i) + QStringLiteral("\" = ?"));
        values.append(row.value(i));
    }
    // The identifier's value is appended after the SET values, because its mark follows theirs in
    // the SQL.
    values.append(id);
    const QString where = QStringLiteral("%1 = ? AND %2").arg(schema::quoted(idColumn), rowcheck::unchanged(db, asRead, values));
    // With nothing to write the row must still be there as read: the caller goes on as if
    // it had saved.
    const QString sql = assignments.isEmpty()
        ? QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(schema::quoted(table), where)
        : QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(schema::quoted(table), assignments.join(QStringLiteral(", ")), where);
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return Status::failure(failure(query));
    // A SELECT counts as found when it returns a row; an UPDATE only when exactly one row changed,
    // so zero rows (changed or deleted elsewhere) gives changedElsewhere.
    const bool found = assignments.isEmpty() ? query.next() : query.numRowsAffected() == 1;
    return found ? Status() : rowcheck::changedElsewhere();
}

namespace {

std::optional<qint64> lookUp(QSqlDatabase db, std::string_view table, std::string_view column,
                             std::string_view idColumn, qint64 id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(schema::quoted(column), schema::quoted(table), schema::quoted(idColumn)));
    query.addBindValue(id);
    // A failed query and a missing row both give nothing, so a caller cannot tell them apart.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

} // namespace

std::optional<qint64> listOfLevel(QSqlDatabase db, qint64 levelId)
{
    return lookUp(db, "tblLivelli", "IDListino", "IDLivello", levelId);
}

std::optional<qint64> levelOfItem(QSqlDatabase db, qint64 itemId)
{
    return lookUp(db, "tblVociListini", "IDLivello", "IDVoceListino", itemId);
}

std::optional<QString> currencyName(QSqlDatabase db, qint64 currencyId)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(schema::quoted("strDenominazione"), schema::quoted("tblValute"), schema::quoted("IDValuta")));
    query.addBindValue(currencyId);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toString();
}

} // namespace brenzola::rows
