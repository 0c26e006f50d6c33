/*
 * Runs SQL through Qt with positional bound values, and when the connection is SQLite it calls the
 * sqlite3 library directly for bulk reads and inserts of integers. query and execute are the base
 * path. executeForIds splits long identifier lists into chunks whose size depends on the driver.
 * copyRow builds an INSERT … SELECT from the schema's column list. readIntegers and insertIntegers
 * use the native handle whenever nativeSqlite returns one, and Qt otherwise; on PostgreSQL,
 * inserts send each column as a single array that unnest turns back into rows. Failures come back
 * as Status or Result values carrying the engine's message, and the caller supplies the
 * surrounding transaction.
 */
#include "core/SqlSteps.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace brenzola::sql {

Result<QSqlQuery> query(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // Forward-only lets the driver skip caching rows that have already been read.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return Result<QSqlQuery>::failure(database::errorText(query));
    // Binding is positional: values must follow the order of the "?" markers in sql.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return Result<QSqlQuery>::failure(database::errorText(query));
    return query;
}

Status execute(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // The rows are discarded; only success or failure is kept.
    return query(db, sql, values).status();
}

qsizetype idsPerStatement(const QSqlDatabase &db)
{
    // For example, 250 identifiers on SQLite run as chunks of 100, 100 and 50.
    return db.driverName() == QLatin1String("QSQLITE") ? 100 : 1000;
}

Status executeForIds(QSqlDatabase &db, const QString &sql, const QList<qint64> &ids, const QVariantList &leading)
{
    const qsizetype chunkSize = idsPerStatement(db);
    for (qsizetype start = 0; start < ids.size(); start += chunkSize) {
        const QList<qint64> chunk = ids.mid(start, chunkSize);
        // Leading values go first because their markers come before %1 in sql.
        QVariantList values = leading;
        for (qint64 id : chunk)
            values.append(id);
        // For a chunk of three, %1 becomes "?,?,?". The loop stops at the first failing chunk, and
        // an empty id list runs nothing and succeeds.
        if (Status s = execute(db, sql.arg(QStringList(chunk.size(), QStringLiteral("?")).join(u',')), values); !s)
            return s;
    }
    return {};
}

Status copyRow(QSqlDatabase &db, std::string_view from, std::string_view into, qint64 oldId, qint64 newId)
{
    const TableDef *table = schema::table(into);
    // Columns come from `into` alone; `from` must have the same columns in the same order.
    if (!table || table->columns.empty())
        return Status::failure(uiText({"MESSAGGI DEL DATABASE", "Tabella Sconosciuta"}).arg(schema::name(into)));
    QStringList columns;
    // The loop starts at 1 because columns[0] is the identifier, which is replaced by newId.
    for (std::size_t i = 1; i < table->columns.size(); ++i)
        columns.append(schema::quoted(table->columns[i].name));
    const QString id = schema::quoted(table->columns.front().name);
    // For table T with columns id, a, b copied from F, this gives "INSERT INTO T (id, a, b) SELECT
    // CAST(? AS INTEGER), a, b FROM F WHERE id = ?", bound with newId and then oldId.
    const QString joined = columns.join(QStringLiteral(", "));
    // The new identifier goes in as a parameter of the select list, which PostgreSQL types
    // only with the cast.
    return execute(db,
                   QStringLiteral("INSERT INTO %1 (%2, %3) SELECT CAST(? AS INTEGER), %3 FROM %4 WHERE %2 = ?")
                       .arg(schema::quoted(into), id, joined, schema::quoted(from)),
                   {newId, oldId});
}

sqlite3 *nativeSqlite(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The type-name check guards the cast below: the variant must hold exactly a sqlite3 pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData points at the stored pointer, so dereferencing it gives the handle; the handle
    // stays owned by the Qt driver.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void bindNatively(sqlite3_stmt *statement, const QVariantList &values)
{
    // SQLite parameters are numbered from 1, hence n + 1.
    for (int n = 0; n < int(values.size()); ++n) {
        const QVariant &value = values.at(n);
        if (value.isNull()) {
            sqlite3_bind_null(statement, n + 1);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `text` is
            // destroyed at the end of this branch.
            sqlite3_bind_text(statement, n + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, n + 1, value.toLongLong());
        }
    }
}

Status readIntegers(QSqlDatabase &db, const QString &sql, const QVariantList &values, int columns,
                    const std::function<void(std::span<const std::optional<qint64>> row)> &each)
{
    // One buffer is reused for every row, so `each` must copy anything it keeps; a negative column
    // count is treated as zero.
    std::vector<std::optional<qint64>> row(std::size_t(std::max(columns, 0)));
    if (sqlite3 *handle = nativeSqlite(db)) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        // If prepare fails, `statement` stays null and there is nothing to finalize.
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
            return Status::failure(database::sqliteErrorText(handle));
        bindNatively(statement, values);
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // The column type is checked because sqlite3_column_int64 returns 0 for NULL,
                // which would otherwise look like a real zero.
                row[std::size_t(c)] = sqlite3_column_type(statement, c) == SQLITE_NULL
                    ? std::nullopt
                    : std::optional<qint64>(sqlite3_column_int64(statement, c));
            }
            each(row);
        }
        // SQLITE_DONE is the normal end of the rows; any other code is an error, and its message
        // is read before the statement is finalized.
        const Status status = stepped == SQLITE_DONE ? Status() : Status::failure(database::sqliteErrorText(handle));
        // Finalize runs on both the success and the error path of the loop.
        sqlite3_finalize(statement);
        return status;
    }
    // Other drivers, such as PostgreSQL, read through Qt.
    auto read = query(db, sql, values);
    if (!read)
        return read.status();
    for (QSqlQuery &q = read.value(); q.next();) {
        for (int c = 0; c < columns; ++c) {
            const QVariant value = q.value(c);
            row[std::size_t(c)] = value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
        }
        each(row);
    }
    return {};
}

namespace {

QString insertHead(std::string_view table, std::initializer_list<std::string_view> columns)
{
    QStringList names;
    for (std::string_view column : columns)
        names.append(schema::quoted(column));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(schema::quoted(table), names.join(QStringLiteral(", ")));
}

QString tuple(qsizetype width)
{
    // For example, tuple(3) gives "(?,?,?)".
    return u'(' + QStringList(width, QStringLiteral("?")).join(u',') + u')';
}

Status insertNatively(sqlite3 *handle, const QString &head, qsizetype width, std::span<const qint64> values)
{
    // A single-row statement is prepared once and rebound for each row.
    const QByteArray sql = (head + tuple(width)).toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        return Status::failure(database::sqliteErrorText(handle));
    Status status;
    // A trailing partial row is skipped: 7 values with width 3 insert 2 rows.
    for (std::size_t row = 0; row + std::size_t(width) <= values.size(); row += std::size_t(width)) {
        for (qsizetype column = 0; column < width; ++column)
            sqlite3_bind_int64(statement, int(column) + 1, values[row + std::size_t(column)]);
        const int stepped = sqlite3_step(statement);
        // Reset lets the statement run again; the next row's binds overwrite the old values.
        sqlite3_reset(statement);
        if (stepped != SQLITE_DONE) {
            status = Status::failure(database::sqliteErrorText(handle));
            break;
        }
    }
    sqlite3_finalize(statement);
    return status;
}

} // namespace

Status insertIntegers(QSqlDatabase &db, std::string_view table, std::initializer_list<std::string_view> columns,
                      std::span<const qint64> values)
{
    const auto width = qsizetype(columns.size());
    // With no columns or no values, this returns success without touching the database.
    if (width == 0 || values.empty())
        return {};
    const QString head = insertHead(table, columns);
    if (sqlite3 *handle = nativeSqlite(db))
        return insertNatively(handle, head, width, values);
    // Integer division drops a trailing partial row, as the native path does.
    const qsizetype rows = qsizetype(values.size()) / width;
    if (db.driverName() == QLatin1String("QPSQL")) {
        // One statement: a column's values travel as one array, which the server spreads
        // back into rows.
        QList<QString> arrays(width);
        for (qsizetype column = 0; column < width; ++column) {
            QString &array = arrays[column];
            array.reserve(rows * 8);
            array += u'{';
            for (qsizetype row = 0; row < rows; ++row) {
                if (row)
                    array += u',';
                // Values are laid out row by row, so row r, column c is at r*width+c; for example,
                // width 2 and {1,10,2,20} give "{1,2}" and "{10,20}".
                array += QString::number(values[std::size_t(row * width + column)]);
            }
            array += u'}';
        }
        QStringList names;
        for (std::string_view column : columns)
            names.append(schema::quoted(column));
        // Each array literal is bound as text and cast to bigint[]; unnest with several arrays
        // pairs their elements into rows.
        return execute(db,
                       QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                           .arg(schema::quoted(table), names.join(QStringLiteral(", ")),
                                QStringList(width, QStringLiteral("CAST(? AS bigint[])")).join(QStringLiteral(", "))),
                       QVariantList(arrays.cbegin(), arrays.cend()));
    }

    // Elsewhere many rows per statement, within every engine's limit of parameters.
    const qsizetype rowsPerStatement = std::max<qsizetype>(1, 2000 / width);
    // The statement is prepared again only when the batch size changes. For example, width 4
    // allows 500 rows per statement, so 1200 rows run as 500, 500 and 200, with two prepares.
    qsizetype preparedRows = 0;
    QSqlQuery insert(db);
    for (qsizetype start = 0; start < rows; start += rowsPerStatement) {
        const qsizetype count = std::min(rowsPerStatement, rows - start);
        if (count != preparedRows) {
            if (!insert.prepare(head + QStringList(count, tuple(width)).join(u',')))
                return Status::failure(database::errorText(insert));
            preparedRows = count;
        }
        // This binds the batch's slice of values in row-major order.
        for (qsizetype i = start * width; i < (start + count) * width; ++i)
            insert.addBindValue(values[std::size_t(i)]);
        if (!insert.exec())
            return Status::failure(database::errorText(insert));
    }
    return {};
}

} // namespace brenzola::sql
