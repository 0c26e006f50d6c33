#include "pricing/RepricedRows.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace brenzola {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

struct ColumnDef {
    RepricedColumn flag;
    std::string_view name;
    bool isText;
};

// Every column a repricing may write, in the order a statement names them.
constexpr ColumnDef allColumns[] = {
    {RepricedColumn::Costo, "curCosto", false},
    {RepricedColumn::AliquotaIVA, "curAliquotaIVA", false},
    {RepricedColumn::RicaricoPercentuale, "curRicaricoPercentuale", false},
    {RepricedColumn::RicaricoImporto, "curRicaricoImporto", false},
    {RepricedColumn::ScontoPercentuale, "curScontoPercentuale", false},
    {RepricedColumn::ScontoImporto, "curScontoImporto", false},
    {RepricedColumn::PrezzoValutaBase, "curPrezzoValutaBase", false},
    {RepricedColumn::PrezzoValuta2, "curPrezzoValuta2", false},
    {RepricedColumn::Descrizione, "strDescrizione", true},
    {RepricedColumn::UnitaDiMisura, "strUnitàDiMisura", true},
};

qint64 amountOf(const RepricedItem &item, RepricedColumn column)
{
    switch (column) {
    case RepricedColumn::Costo: return item.curCosto.units();
    case RepricedColumn::AliquotaIVA: return item.curAliquotaIVA.units();
    case RepricedColumn::RicaricoPercentuale: return item.curRicaricoPercentuale.units();
    case RepricedColumn::RicaricoImporto: return item.curRicaricoImporto.units();
    case RepricedColumn::ScontoPercentuale: return item.curScontoPercentuale.units();
    case RepricedColumn::ScontoImporto: return item.curScontoImporto.units();
    case RepricedColumn::PrezzoValutaBase: return item.curPrezzoValutaBase.units();
    case RepricedColumn::PrezzoValuta2: return item.curPrezzoValuta2.units();
    case RepricedColumn::Descrizione:
    case RepricedColumn::UnitaDiMisura: break;
    }
    return 0;
}

const QString &textOf(const ItemTexts &texts, RepricedColumn column)
{
    return column == RepricedColumn::Descrizione ? texts.description : texts.unit;
}

// Rows per batch: between two batches the caller hears how far the write is and may stop it.
// A server's batch is larger because it pays for each batch's four statements and ANALYZE
// (100,000 items on PostgreSQL: 1.8 s in batches of 2,000, 1.3 s in batches of 5,000).
constexpr qsizetype rowsPerBatch = 2000;
constexpr qsizetype serverRowsPerBatch = 5000;

Status run(QSqlDatabase db, const QString &statement)
{
    // Not prepared: PostgreSQL prepares no definitions.
    QSqlQuery query(db);
    if (!query.exec(statement))
        return Status::failure(database::errorText(query));
    return {};
}

class Writer {
public:
    Writer(QSqlDatabase db, RepricedColumns columns, std::span<const RepricedRow> rows, std::span<const ItemTexts> texts)
        : m_db(std::move(db))
        , m_rows(rows)
        , m_texts(texts)
    {
        for (const ColumnDef &column : allColumns) {
            if (columns.testFlag(column.flag))
                m_columns.push_back(column);
        }
    }

    Status write(const std::function<bool(qsizetype)> &step)
    {
        if (m_rows.empty() || m_columns.empty())
            return {};
        if (sqlite3 *handle = sql::nativeSqlite(m_db))
            return byRowNatively(handle, step);
        if (m_db.driverName() == QLatin1String("QPSQL"))
            return throughWorkTable(step);
        return byRow(step);
    }

private:
    // "UPDATE … SET a = ?, b = ? WHERE id = ?", the markers numbered for SQLite's own API.
    QString updateByKey(bool numbered) const
    {
        const auto marker = [numbered](qsizetype n) { return numbered ? QStringLiteral("?%1").arg(n) : QStringLiteral("?"); };
        QStringList sets;
        for (qsizetype n = 0; n < qsizetype(m_columns.size()); ++n)
            sets.append(QStringLiteral("%1 = %2").arg(q(m_columns[std::size_t(n)].name), marker(n + 1)));
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
            .arg(q("tblVociListini"), sets.join(QStringLiteral(", ")), q("IDVoceListino"),
                 marker(qsizetype(m_columns.size()) + 1));
    }

    // Between batches: how far the write is, and whether to go on.
    bool goOn(const std::function<bool(qsizetype)> &step, qsizetype written) const
    {
        return !step || step(written);
    }

    // SQLite answers a row looked up by its key at once: one prepared statement run per row
    // through the connection's own handle is the quickest way in, with no work table to fill.
    Status byRowNatively(sqlite3 *handle, const std::function<bool(qsizetype)> &step)
    {
        const QByteArray sql = updateByKey(true).toUtf8();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
            return byRow(step);
        const int idIndex = int(m_columns.size()) + 1;
        Status status;
        for (qsizetype n = 0; n < qsizetype(m_rows.size()) && status.ok(); ++n) {
            const RepricedRow &row = m_rows[std::size_t(n)];
            for (int c = 0; c < int(m_columns.size()); ++c) {
                const ColumnDef &column = m_columns[std::size_t(c)];
                if (!column.isText) {
                    sqlite3_bind_int64(statement, c + 1, amountOf(row.item, column.flag));
                    continue;
                }
                const QString &text = textOf(m_texts[std::size_t(n)], column.flag);
                if (text.isNull()) {
                    sqlite3_bind_null(statement, c + 1);
                } else {
                    const QByteArray utf8 = text.toUtf8();
                    sqlite3_bind_text(statement, c + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_bind_int64(statement, idIndex, row.id);
            const int stepped = sqlite3_step(statement);
            sqlite3_reset(statement);
            if (stepped != SQLITE_DONE)
                status = Status::failure(database::sqliteErrorText(handle));
            else if ((n + 1) % rowsPerBatch == 0 || n + 1 == qsizetype(m_rows.size())) {
                if (!goOn(step, n + 1))
                    status = Status::failure(stoppedText());
            }
        }
        sqlite3_finalize(statement);
        return status;
    }

    // Any other engine Qt can reach: the same statement through Qt.
    Status byRow(const std::function<bool(qsizetype)> &step)
    {
        QSqlQuery update(m_db);
        if (!update.prepare(updateByKey(false)))
            return Status::failure(database::errorText(update));
        for (qsizetype n = 0; n < qsizetype(m_rows.size()); ++n) {
            const RepricedRow &row = m_rows[std::size_t(n)];
            for (const ColumnDef &column : m_columns) {
                if (column.isText)
                    update.addBindValue(textOf(m_texts[std::size_t(n)], column.flag));
                else
                    update.addBindValue(amountOf(row.item, column.flag));
            }
            update.addBindValue(row.id);
            if (!update.exec())
                return Status::failure(database::errorText(update));
            if ((n + 1) % rowsPerBatch == 0 || n + 1 == qsizetype(m_rows.size())) {
                if (!goOn(step, n + 1))
                    return Status::failure(stoppedText());
            }
        }
        return {};
    }

    // A server pays a round trip per statement: a batch travels as one array per column into
    // the connection's own work table, and one UPDATE joins it to the items. The table is
    // made inside the caller's transaction and dropped before its commit, so a failure rolls
    // it away with everything else.
    Status throughWorkTable(const std::function<bool(qsizetype)> &step)
    {
        const QString work = q("tmpVociRiprezzate");
        QStringList definitions{q("IDVoceListino") + QStringLiteral(" BIGINT")};
        QStringList arrays{QStringLiteral("CAST(? AS bigint[])")};
        QStringList sets;
        for (const ColumnDef &column : m_columns) {
            definitions.append(q(column.name) + (column.isText ? QStringLiteral(" TEXT") : QStringLiteral(" BIGINT")));
            arrays.append(column.isText ? QStringLiteral("CAST(? AS text[])") : QStringLiteral("CAST(? AS bigint[])"));
            sets.append(QStringLiteral("%1 = w.%1").arg(q(column.name)));
        }
        if (Status s = run(m_db, QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)")
                                     .arg(work, definitions.join(QStringLiteral(", "))));
            !s)
            return s;
        const QString fill =
            QStringLiteral("INSERT INTO %1 SELECT * FROM unnest(%2)").arg(work, arrays.join(QStringLiteral(", ")));
        const QString update = QStringLiteral("UPDATE %1 SET %2 FROM %3 w WHERE %1.%4 = w.%4")
                                   .arg(q("tblVociListini"), sets.join(QStringLiteral(", ")), work, q("IDVoceListino"));
        // What DELETE leaves behind stays until a vacuum, which never comes to a temporary
        // table: emptied so, each batch would scan all the batches before it. And without
        // fresh statistics the planner takes the table for large and joins it by scanning
        // every item of the database, where it should look each row of the batch up by its key.
        const QString empty = QStringLiteral("TRUNCATE %1").arg(work);
        const QString analyze = QStringLiteral("ANALYZE %1").arg(work);

        for (qsizetype from = 0; from < qsizetype(m_rows.size()); from += serverRowsPerBatch) {
            const qsizetype to = std::min<qsizetype>(from + serverRowsPerBatch, qsizetype(m_rows.size()));
            if (Status s = run(m_db, empty); !s)
                return s;
            if (Status s = sql::execute(m_db, fill, arraysOf(from, to)); !s)
                return s;
            if (Status s = run(m_db, analyze); !s)
                return s;
            if (Status s = run(m_db, update); !s)
                return s;
            if (!goOn(step, to))
                return Status::failure(stoppedText());
        }
        return run(m_db, QStringLiteral("DROP TABLE %1").arg(work));
    }

    // Array texts such as "{1,2,3}" or "{"a","b"}", one per column of the work table, for
    // the rows from … to.
    QVariantList arraysOf(qsizetype from, qsizetype to) const
    {
        QVariantList arrays;
        QString ids = QStringLiteral("{");
        for (qsizetype n = from; n < to; ++n) {
            if (n > from)
                ids += u',';
            ids += QString::number(m_rows[std::size_t(n)].id);
        }
        arrays.append(ids + u'}');
        for (const ColumnDef &column : m_columns) {
            QString array = QStringLiteral("{");
            for (qsizetype n = from; n < to; ++n) {
                if (n > from)
                    array += u',';
                if (!column.isText) {
                    array += QString::number(amountOf(m_rows[std::size_t(n)].item, column.flag));
                    continue;
                }
                // Every element quoted, so that no text can end the array or a neighbour early.
                QString element = textOf(m_texts[std::size_t(n)], column.flag);
                element.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
                array += u'"' + element + u'"';
            }
            arrays.append(array + u'}');
        }
        return arrays;
    }

    QSqlDatabase m_db;
    std::span<const RepricedRow> m_rows;
    std::span<const ItemTexts> m_texts;
    std::vector<ColumnDef> m_columns;
};

// The repricing an UPDATE runs on this thread, for the SQL function that gives the UPDATE
// each new value. SQLite calls the function on the thread that steps the statement, so no
// other thread ever sees it.
struct RowRepricing {
    const Repricer *reprice = nullptr;
    std::vector<RepricedColumn> columns; // those of the statement, in its order
    RepricedColumns written;             // the same as flags
    std::vector<std::optional<qint64>> stored;
    std::vector<std::optional<qint64>> scratch;
    RepricedValues values;
    bool known = false;
    qsizetype handled = 0;
    const std::function<bool(qsizetype)> *step = nullptr;
    bool stopped = false;
    // When the changes are gathered, the first column's call ends with the item's identifier,
    // cost and base price as stored.
    std::vector<PriceChange> *changes = nullptr;
};

constexpr int trackedArguments = 3;

qint64 unitsOr0(sqlite3_value *value)
{
    return sqlite3_value_type(value) == SQLITE_NULL ? 0 : sqlite3_value_int64(value);
}

// The change an item's new values make to its cost and base price, if any.
void noteChange(std::vector<PriceChange> &changes, qint64 id, qint64 costBefore, qint64 priceBefore,
                const RepricedValues &values)
{
    const qint64 cost = values.columns.testFlag(RepricedColumn::Costo) ? amountOf(values.item, RepricedColumn::Costo)
                                                                      : costBefore;
    const qint64 price = values.columns.testFlag(RepricedColumn::PrezzoValutaBase)
        ? amountOf(values.item, RepricedColumn::PrezzoValutaBase)
        : priceBefore;
    if (cost != costBefore || price != priceBefore)
        changes.push_back({id, costBefore, cost, priceBefore, price});
}

thread_local RowRepricing *running = nullptr;

constexpr char repricedValueFunction[] = "brenzola_valore_riprezzato";

// brenzola_valore_riprezzato(column, stored value, read columns…): the new value of one of
// the statement's columns. The statement names its columns in order, so the first one starts
// an item: the repricer runs once per item, when its stored values differ from the last.
void repricedValue(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    RowRepricing *r = running;
    const int index = count >= 2 ? sqlite3_value_int(arguments[0]) : -1;
    if (!r || index < 0 || index >= int(r->columns.size())) {
        sqlite3_result_error(context, "repricing function called outside a repricing", -1);
        return;
    }
    if (index == 0) {
        ++r->handled;
        if (r->handled % rowsPerBatch == 0 && *r->step && !(*r->step)(r->handled)) {
            r->stopped = true;
            sqlite3_result_error(context, "stopped", -1);
            return;
        }
    }
    const int readEnd = index == 0 && r->changes ? count - trackedArguments : count;
    if (readEnd < 2) {
        sqlite3_result_error(context, "repricing function called outside a repricing", -1);
        return;
    }
    r->scratch.resize(std::size_t(readEnd - 2));
    for (int n = 2; n < readEnd; ++n) {
        r->scratch[std::size_t(n - 2)] = sqlite3_value_type(arguments[n]) == SQLITE_NULL
            ? std::nullopt
            : std::optional<qint64>(sqlite3_value_int64(arguments[n]));
    }
    if (!r->known || r->scratch != r->stored) {
        try {
            r->values = (*r->reprice)(r->scratch);
        } catch (...) {
            // Nothing may unwind through SQLite's frames.
            sqlite3_result_error(context, "repricing failed", -1);
            return;
        }
        std::swap(r->stored, r->scratch);
        r->known = true;
    }
    if (index == 0 && r->changes) {
        noteChange(*r->changes, sqlite3_value_int64(arguments[readEnd]), unitsOr0(arguments[readEnd + 1]),
                   unitsOr0(arguments[readEnd + 2]), {r->values.columns & r->written, r->values.item});
    }
    const RepricedColumn column = r->columns[std::size_t(index)];
    if (r->values.columns.testFlag(column))
        sqlite3_result_int64(context, amountOf(r->values.item, column));
    else
        sqlite3_result_value(context, arguments[1]);
}

// The selection repriced inside one UPDATE through SQLite's own handle; nothing when the
// function cannot be made or the statement not prepared, so that the caller can go the long
// way round.
std::optional<Status> repriceInOneUpdate(sqlite3 *handle, RepricedColumns written, const ItemSelection &items, std::span<const std::string_view> reads,
                                         const Repricer &reprice, const std::function<bool(qsizetype)> &step,
                                         std::vector<PriceChange> *changes)
{
    // Made once per connection and left there: SQLite will not replace a function while the
    // connection has a statement open, and this one does nothing outside a repricing.
    // DIRECTONLY keeps triggers and views of the database file from calling it.
    sqlite3_create_function_v2(handle, repricedValueFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               repricedValue, nullptr, nullptr, nullptr);
    std::vector<ColumnDef> columns;
    for (const ColumnDef &column : allColumns) {
        if (written.testFlag(column.flag))
            columns.push_back(column);
    }
    QStringList readColumns;
    for (std::string_view read : reads)
        readColumns.append(QStringLiteral("v.") + q(read));
    const QString readList = readColumns.isEmpty() ? QString() : QStringLiteral(", ") + readColumns.join(QStringLiteral(", "));
    // A SET expression sees the row as stored, so these are the values before the UPDATE.
    const QString tracked = changes ? QStringLiteral(", v.%1, v.%2, v.%3").arg(q("IDVoceListino"), q("curCosto"),
                                                                              q("curPrezzoValutaBase"))
                                    : QString();
    QStringList sets;
    RowRepricing repricing;
    for (std::size_t n = 0; n < columns.size(); ++n) {
        sets.append(QStringLiteral("%1 = %2(%3, v.%1%4%5)")
                        .arg(q(columns[n].name), QLatin1String(repricedValueFunction), QString::number(n), readList,
                             n == 0 ? tracked : QString()));
        repricing.columns.push_back(columns[n].flag);
    }
    repricing.written = written;
    repricing.changes = changes;
    const QByteArray sql = (items.with + QStringLiteral(" UPDATE %1 AS v SET %2 WHERE %3")
                                             .arg(q("tblVociListini"), sets.join(QStringLiteral(", ")), items.condition))
                               .toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    sql::bindNatively(statement, items.values);
    repricing.reprice = &reprice;
    repricing.step = &step;
    RowRepricing *const outer = std::exchange(running, &repricing);
    const int stepped = sqlite3_step(statement);
    running = outer;
    Status status;
    if (repricing.stopped)
        status = Status::failure(stoppedText());
    else if (stepped != SQLITE_DONE)
        status = Status::failure(database::sqliteErrorText(handle));
    sqlite3_finalize(statement);
    if (status && step && !step(repricing.handled))
        status = Status::failure(stoppedText());
    return status;
}

// Any engine: the selected items read, repriced here, and written in batches, those that
// take the same columns together.
Status repriceByReading(QSqlDatabase db, RepricedColumns columns, const ItemSelection &items,
                        std::span<const std::string_view> reads, const Repricer &reprice,
                        const std::function<bool(qsizetype)> &step, std::vector<PriceChange> *changes)
{
    QStringList readColumns{QStringLiteral("v.") + q("IDVoceListino")};
    for (std::string_view read : reads)
        readColumns.append(QStringLiteral("v.") + q(read));
    if (changes)
        readColumns.append({QStringLiteral("v.") + q("curCosto"), QStringLiteral("v.") + q("curPrezzoValutaBase")});
    const std::size_t readCount = reads.size();
    std::map<int, std::vector<RepricedRow>> byColumns;
    qsizetype unchanged = 0;
    // Between this read and the write another user may save one of the items from its dialog:
    // the rows read stay locked until the caller's transaction ends, so that such a save waits
    // and then finds the item changed, rather than the write putting prices made from the old
    // amounts over the new ones. SQLite's transaction already holds the whole file.
    const QString locked = db.driverName() == QLatin1String("QPSQL") ? QStringLiteral(" FOR UPDATE OF v") : QString();
    const Status read = sql::readIntegers(
        db,
        items.with + QStringLiteral(" SELECT %1 FROM %2 v WHERE %3%4")
                         .arg(readColumns.join(QStringLiteral(", ")), q("tblVociListini"), items.condition, locked),
        items.values, int(readColumns.size()), [&](std::span<const std::optional<qint64>> row) {
            const RepricedValues values = reprice(row.subspan(1, readCount));
            const RepricedColumns written = values.columns & columns;
            if (changes)
                noteChange(*changes, row[0].value_or(0), row[readCount + 1].value_or(0), row[readCount + 2].value_or(0),
                           {written, values.item});
            if (!written)
                ++unchanged;
            else
                byColumns[written.toInt()].push_back({row[0].value_or(0), values.item});
        });
    if (!read)
        return read;
    qsizetype handled = unchanged;
    if (step && !step(handled))
        return Status::failure(stoppedText());
    for (const auto &[written, rows] : byColumns) {
        Writer writer(db, RepricedColumns::fromInt(written), rows, {});
        if (Status s = writer.write([&](qsizetype count) { return !step || step(handled + count); }); !s)
            return s;
        handled += qsizetype(rows.size());
    }
    return {};
}

} // namespace

Status repriceSelectedItems(QSqlDatabase db, RepricedColumns columns, const ItemSelection &items,
                            std::span<const std::string_view> reads, const Repricer &reprice,
                            const std::function<bool(qsizetype handled)> &step, std::vector<PriceChange> *changes)
{
    if (columns.testAnyFlags(RepricedColumn::Descrizione | RepricedColumn::UnitaDiMisura))
        return Status::failure(uiText({"FINESTRE DEI PREZZI", "Descrizioni Non Ricalcolate"}));
    if (!columns)
        return {};
    if (sqlite3 *handle = sql::nativeSqlite(db)) {
        const qsizetype noted = changes ? qsizetype(changes->size()) : 0;
        if (std::optional<Status> done = repriceInOneUpdate(handle, columns, items, reads, reprice, step, changes))
            return *done;
        if (changes)
            changes->resize(std::size_t(noted));
    }
    return repriceByReading(std::move(db), columns, items, reads, reprice, step, changes);
}

Status repriceSelectedItemsByRule(QSqlDatabase db, RepricedColumns columns, const ItemSelection &items,
                                  std::span<const std::string_view> reads,
                                  const std::function<Repricer(const RoundingRule &rule)> &repricerFor,
                                  const std::function<bool(qsizetype handled)> &step, std::vector<PriceChange> *changes)
{
    // The rules as stored: most lists have one, so this is nearly always a single pass.
    auto found = sql::query(db, items.with + QStringLiteral(" SELECT DISTINCT COALESCE(l.%1, '') FROM %2 v JOIN %3 l ON l.%4 = v.%4 "
                                                            "WHERE %5")
                                                 .arg(q("strArrotondamento"), q("tblVociListini"), q("tblLivelli"),
                                                      q("IDLivello"), items.condition),
                            items.values);
    if (!found)
        return found.status();
    QStringList rules;
    while (found.value().next())
        rules.append(found.value().value(0).toString());
    found.value().finish();

    qsizetype before = 0;
    for (const QString &rule : rules) {
        ItemSelection ruled = items;
        ruled.condition = QStringLiteral("(%1) AND v.%2 IN (SELECT %2 FROM %3 WHERE COALESCE(%4, '') = ?)")
                              .arg(items.condition, q("IDLivello"), q("tblLivelli"), q("strArrotondamento"));
        ruled.values.append(rule);
        qsizetype handledHere = 0;
        const Status done = repriceSelectedItems(db, columns, ruled, reads, repricerFor(RoundingRule::stored(rule)),
                                                 [&](qsizetype handled) {
                                                     handledHere = handled;
                                                     return !step || step(before + handled);
                                                 },
                                                 changes);
        if (!done)
            return done;
        before += handledHere;
    }
    return {};
}

Result<qsizetype> countSelectedItems(QSqlDatabase db, const ItemSelection &items)
{
    auto counted = sql::query(db, items.with + QStringLiteral(" SELECT COUNT(*) FROM %1 v WHERE %2")
                                                   .arg(q("tblVociListini"), items.condition),
                              items.values);
    if (!counted)
        return counted.status();
    return counted.value().next() ? qsizetype(counted.value().value(0).toLongLong()) : qsizetype(0);
}

Status writeRepricedRows(QSqlDatabase db, RepricedColumns columns, std::span<const RepricedRow> rows,
                         std::span<const ItemTexts> texts, const std::function<bool(qsizetype written)> &step)
{
    const bool writesText = columns.testAnyFlags(RepricedColumn::Descrizione | RepricedColumn::UnitaDiMisura);
    if (writesText && texts.size() != rows.size())
        return Status::failure(uiText({"FINESTRE DEI PREZZI", "Descrizioni Non Corrispondenti"}));
    Writer writer(std::move(db), columns, rows, texts);
    return writer.write(step);
}

QString stoppedText()
{
    return uiText({"FINESTRE DEI PREZZI", "Scrittura Interrotta"});
}

} // namespace brenzola
