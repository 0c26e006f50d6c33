/*
 * Writes and reads the price history rows of tblStoricoPrezzi. Three paths lead to those rows.
 * PricesBefore copies the cost and base price of a selection into a temporary table, then inserts
 * a row for each item whose values now differ. Recorder, on SQLite or PostgreSQL, writes the
 * changes a repricing gathered in batched statements, and otherwise falls back to PricesBefore.
 * recordChange writes a single known change. Every row written by one call shares the same
 * timestamp, user and origin, and all of them go through the caller's connection, so they commit
 * or roll back with the write; ofItem reads them back newest first.
 */
#include "pricing/PriceHistory.h"

#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricing/RowStore.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>

#include <sqlite3.h>

namespace brenzola::history {

namespace {

// Every table and column name spliced into the SQL text below passes through schema::quoted.
QString q(std::string_view name)
{
    return schema::quoted(name);
}

// The connection's own table of kept prices; it lives no longer than the write that took it.
constexpr std::string_view kept = "tmpStoricoPrima";

// "QPSQL" is Qt's PostgreSQL driver. It decides the temporary table's key type, ON COMMIT DROP,
// the ANALYZE, and Recorder's path.
bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString user()
{
    // The command line signs nobody in: its changes carry the system account that ran it.
    const CurrentUserRecord &current = CurrentUser();
    if (!current.userName.isEmpty())
        return current.userName;
    // USER is tried first, then USERNAME; if neither is set the history row carries an empty user.
    return qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
}

// The eight columns in this order: item id, date, user, cost before, cost, price before, price,
// origin. Every VALUES or SELECT appended to it must supply eight values in the same order.
QString insertHead()
{
    return QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) ")
        .arg(q("tblStoricoPrezzi"), q("IDVoceListino"), q("datData"), q("strUtente"), q("curCostoPrima"),
             q("curCosto"), q("curPrezzoPrima"), q("curPrezzo"), q("strOrigine"));
}

// A null cost or price reads as 0, so the `<>` comparisons in record() never meet a null; a null
// there would make the condition unknown and silently drop the item's row.
QString current(std::string_view column)
{
    return QStringLiteral("COALESCE(v.%1, 0)").arg(q(column));
}

} // namespace

// A value outside the six known origins is returned as stored, untranslated.
QString originText(const QString &stored)
{
    if (stored == origin::item)
        return uiText({"STORICO PREZZI", "Voce"});
    if (stored == origin::level)
        return uiText({"STORICO PREZZI", "Livello"});
    if (stored == origin::list)
        return uiText({"STORICO PREZZI", "Listino"});
    if (stored == origin::import)
        return uiText({"STORICO PREZZI", "Importazione"});
    if (stored == origin::costChange)
        return uiText({"STORICO PREZZI", "Variazione costi"});
    if (stored == origin::reprice)
        return uiText({"STORICO PREZZI", "Ricalcolo"});
    return stored;
}

QString timestamp()
{
    // Seconds precision: two changes in the same second share a datData, which is why ofItem also
    // orders by IDStorico.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

Result<PricesBefore> PricesBefore::take(QSqlDatabase db, const ItemSelection &items)
{
    const bool postgres = isPostgres(db);
    {
        // Not prepared: PostgreSQL prepares no definitions. Dropped at the commit at the
        // latest, so that a write that fails before record() leaves nothing for the next.
        QSqlQuery create(db);
        // On SQLite the id is INTEGER PRIMARY KEY, that is the rowid, which makes the join in
        // record() a key lookup; cost and price are stored as BIGINT units of Money. The table
        // name is fixed, so a second take on the same connection before record() fails here.
        if (!create.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2 %3, %4 BIGINT, %5 BIGINT)%6")
                             .arg(q(kept), q("IDVoceListino"),
                                  postgres ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER PRIMARY KEY"),
                                  q("curCosto"), q("curPrezzo"),
                                  postgres ? QStringLiteral(" ON COMMIT DROP") : QString())))
            return Result<PricesBefore>::failure(database::errorText(create));
    }
    // items.with (possibly empty) goes before the INSERT so the selection may use its own WITH
    // clause; items.condition filters the items aliased v, and items.values bind its placeholders.
    if (Status s = sql::execute(db, items.with + QStringLiteral(" INSERT INTO %1 SELECT v.%2, %3, %4 FROM %5 v WHERE %6")
                                                     .arg(q(kept), q("IDVoceListino"), current("curCosto"),
                                                          current("curPrezzoValutaBase"), q("tblVociListini"),
                                                          items.condition),
                                items.values);
        !s)
        return s;
    if (postgres) {
        // Without statistics the planner takes the table for large and scans every item of
        // the database to join it.
        QSqlQuery analyze(db);
        if (!analyze.exec(QStringLiteral("ANALYZE %1").arg(q(kept))))
            return Result<PricesBefore>::failure(database::errorText(analyze));
    }
    // The object holds only the connection; the kept values live in the connection's temporary
    // table until record() drops them.
    return PricesBefore(db);
}

Status PricesBefore::record(const QString &origin)
{
    // The inner join leaves out items deleted since take(). The three plain placeholders take
    // date, user and origin, in that order.
    const QString changed = insertHead()
        + QStringLiteral("SELECT s.%1, ?, ?, s.%2, %3, s.%4, %5, ? FROM %6 s JOIN %7 v ON v.%1 = s.%1 "
                         "WHERE %3 <> s.%2 OR %5 <> s.%4")
              .arg(q("IDVoceListino"), q("curCosto"), current("curCosto"), q("curPrezzo"),
                   current("curPrezzoValutaBase"), q(kept), q("tblVociListini"));
    if (Status s = sql::execute(m_db, changed, {timestamp(), user(), origin}); !s)
        return s;
    // Dropped here as well as at commit, so that another take() can run later in the same
    // transaction.
    QSqlQuery drop(m_db);
    if (!drop.exec(QStringLiteral("DROP TABLE %1").arg(q(kept))))
        return Status::failure(database::errorText(drop));
    return {};
}

Result<Recorder> Recorder::start(QSqlDatabase db, const ItemSelection &items)
{
    Recorder recorder(db);
    // Null unless the connection is SQLite, in which case its native handle is used for the
    // batched inserts.
    recorder.m_handle = sql::nativeSqlite(db);
    // A server's repricing reads each item, locked, before it writes it: the changes are
    // gathered there as well, and travel back in a few arrays. Only an engine reached through
    // neither keeps the prices before in a table of its own.
    if (!recorder.m_handle && !isPostgres(db)) {
        // Only here, for an engine that is neither SQLite nor PostgreSQL, is the snapshot taken at
        // start time.
        Result<PricesBefore> kept = PricesBefore::take(db, items);
        if (!kept)
            return kept.status();
        recorder.m_kept.emplace(std::move(kept.value()));
    }
    return recorder;
}

// Checked in order: kept prices first, then an empty list (nothing to write), then PostgreSQL, and
// finally SQLite through the native handle.
Status Recorder::record(const QString &origin)
{
    if (m_kept)
        return m_kept->record(origin);
    if (m_changes.empty())
        return {};
    if (!m_handle)
        return recordOnServer(origin);
    sqlite3 *const handle = m_handle;
    // These three arrays outlive every step below, which SQLITE_STATIC binding requires, since
    // SQLite reads the bytes without copying them.
    const QByteArray when = timestamp().toUtf8();
    const QByteArray who = user().toUtf8();
    const QByteArray what = origin.toUtf8();

    // Many rows to a statement: SQLite opens the table, its index and the counter of
    // AUTOINCREMENT once per statement, which one row at a time cost three times the rows.
    // The date, user and origin are the same for every row and bound once.
    constexpr std::size_t batch = 100;
    // Parameters ?1 to ?3 are the shared date, user and origin; row r uses ?(4+5r) to ?(8+5r). Row
    // 0 takes ?4..?8 and row 1 takes ?9..?13, so a full batch of 100 reaches ?503.
    constexpr int shared = 3;
    constexpr int perRow = 5;
    const auto prepare = [&](std::size_t rowCount, sqlite3_stmt **statement) -> Status {
        QString sql = insertHead() + QStringLiteral("VALUES ");
        for (std::size_t row = 0; row < rowCount; ++row) {
            const int p = shared + 1 + int(row) * perRow;
            // Each row tuple reuses ?1, ?2 and ?3 for date, user and origin, which matches the
            // column order of insertHead.
            sql += QStringLiteral("%1(?%2, ?1, ?2, ?%3, ?%4, ?%5, ?%6, ?3)")
                       .arg(row == 0 ? QString() : QStringLiteral(", "))
                       .arg(p)
                       .arg(p + 1)
                       .arg(p + 2)
                       .arg(p + 3)
                       .arg(p + 4);
        }
        const QByteArray utf8 = sql.toUtf8();
        // Finalizing a null statement does nothing; resetting the pointer keeps the final
        // sqlite3_finalize(full) from touching a failed statement.
        if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
            return Status::failure(database::sqliteErrorText(handle));
        }
        // Bound once per prepared statement; sqlite3_reset keeps bindings, so the reused full
        // statement keeps these three across batches.
        sqlite3_bind_text(*statement, 1, when.constData(), int(when.size()), SQLITE_STATIC);
        sqlite3_bind_text(*statement, 2, who.constData(), int(who.size()), SQLITE_STATIC);
        sqlite3_bind_text(*statement, 3, what.constData(), int(what.size()), SQLITE_STATIC);
        return {};
    };

    Status status;
    sqlite3_stmt *full = nullptr;
    std::size_t at = 0;
    while (status && at < m_changes.size()) {
        // With 250 changes: batches of 100, 100 and 50. The two full ones share `full`, and the
        // last 50 get a statement prepared for exactly 50 rows.
        const std::size_t rowCount = std::min(batch, m_changes.size() - at);
        sqlite3_stmt *tail = nullptr;
        if (rowCount == batch && !full)
            status = prepare(batch, &full);
        else if (rowCount < batch)
            status = prepare(rowCount, &tail);
        if (!status)
            break;
        sqlite3_stmt *const statement = rowCount == batch ? full : tail;
        for (std::size_t row = 0; row < rowCount; ++row) {
            const PriceChange &change = m_changes[at + row];
            const int p = shared + 1 + int(row) * perRow;
            sqlite3_bind_int64(statement, p, change.id);
            sqlite3_bind_int64(statement, p + 1, change.costBefore);
            sqlite3_bind_int64(statement, p + 2, change.cost);
            sqlite3_bind_int64(statement, p + 3, change.priceBefore);
            sqlite3_bind_int64(statement, p + 4, change.price);
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            status = Status::failure(database::sqliteErrorText(handle));
        // The reset lets `full` step again for the next batch. Finalizing `tail` is a no-op when
        // it stayed null on a full batch.
        sqlite3_reset(statement);
        sqlite3_finalize(tail);
        at += rowCount;
    }
    sqlite3_finalize(full);
    // Cleared even after a failure, so a second call never writes the same rows twice.
    m_changes.clear();
    return status;
}

Status Recorder::recordOnServer(const QString &origin)
{
    // A round trip per row would cost more than the repricing itself: the rows go as one array
    // per column, many thousands to a statement, and the server unpacks them.
    constexpr std::size_t batch = 10000;
    // The five arrays are unpacked side by side into rows named c(i, cb, c, pb, p); date, user and
    // origin are bound once per statement.
    const QString insert = insertHead()
        + QStringLiteral("SELECT c.i, ?, ?, c.cb, c.c, c.pb, c.p, ? FROM unnest(CAST(? AS bigint[]), "
                         "CAST(? AS bigint[]), CAST(? AS bigint[]), CAST(? AS bigint[]), CAST(? AS bigint[])) "
                         "AS c(i, cb, c, pb, p)");
    const QString when = timestamp();
    const QString who = user();
    Status status;
    for (std::size_t from = 0; status && from < m_changes.size(); from += batch) {
        const std::size_t to = std::min(from + batch, m_changes.size());
        QString arrays[5];
        for (QString &array : arrays) {
            // About nine characters per value is only a guess for reserve; longer numbers simply
            // grow the string.
            array.reserve(qsizetype(to - from) * 9 + 2);
            array += u'{';
        }
        for (std::size_t n = from; n < to; ++n) {
            const PriceChange &change = m_changes[n];
            // The order must match the unnest alias: id, cost before, cost, price before, price.
            const qint64 values[5] = {change.id, change.costBefore, change.cost, change.priceBefore, change.price};
            for (int column = 0; column < 5; ++column) {
                if (n > from)
                    arrays[column] += u',';
                arrays[column] += QString::number(values[column]);
            }
        }
        // The bound order follows the placeholders: date, user, origin, then the five arrays.
        QVariantList bound{when, who, origin};
        for (QString &array : arrays)
            bound.append(array + u'}');
        status = sql::execute(m_db, insert, bound);
    }
    m_changes.clear();
    return status;
}

Status recordChange(QSqlDatabase db, const PriceChange &change, const QString &origin)
{
    // A change that moved neither cost nor price writes nothing.
    if (change.cost == change.costBefore && change.price == change.priceBefore)
        return {};
    return sql::execute(db, insertHead() + QStringLiteral("VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {change.id, timestamp(), user(), change.costBefore, change.cost, change.priceBefore,
                         change.price, origin});
}

ItemSelection itemsOfList(qint64 listId)
{
    // No WITH clause; the items selected are those whose level belongs to the list bound as the
    // one value.
    return {QString(),
            QStringLiteral("v.%1 IN (SELECT %1 FROM %2 WHERE %3 = ?)").arg(q("IDLivello"), q("tblLivelli"), q("IDListino")),
            {listId}};
}

Status updateItem(QSqlDatabase db, const QSqlRecord &asRead, const QSqlRecord &row,
                  const std::function<Status(Transaction &transaction)> &first)
{
    // Every step below runs in this transaction; an early return leaves it uncommitted.
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (first) {
        if (Status s = first(transaction); !s)
            return s;
    }
    const qint64 itemId = rows::id(asRead, QStringLiteral("IDVoceListino"));
    // The snapshot is taken after `first` and before the update, so the history compares the
    // dialog's update alone.
    Result<PricesBefore> before = PricesBefore::take(
        db, {QString(), QStringLiteral("v.%1 = ?").arg(q("IDVoceListino")), {itemId}});
    if (!before)
        return before.status();
    if (Status s = rows::update(db, "tblVociListini", "IDVoceListino", asRead, row); !s)
        return s;
    if (Status s = before.value().record(origin::item); !s)
        return s;
    return transaction.commit();
}

Result<QList<Entry>> ofItem(QSqlDatabase db, qint64 itemId)
{
    // Ties within the same second fall back to IDStorico, the larger one first.
    Result<QSqlQuery> read = sql::query(
        db,
        QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM %8 WHERE %9 = ? ORDER BY %1 DESC, %10 DESC")
            .arg(q("datData"), q("strUtente"), q("curCostoPrima"), q("curCosto"), q("curPrezzoPrima"), q("curPrezzo"),
                 q("strOrigine"), q("tblStoricoPrezzi"), q("IDVoceListino"), q("IDStorico")),
        {itemId});
    if (!read)
        return read.status();
    QList<Entry> entries;
    QSqlQuery &query = read.value();
    while (query.next()) {
        // The positions follow the SELECT list: date, user, cost before, cost, price before,
        // price, origin.
        entries.append({query.value(0).toString(), query.value(1).toString(),
                        Money::fromUnits(query.value(2).toLongLong()), Money::fromUnits(query.value(3).toLongLong()),
                        Money::fromUnits(query.value(4).toLongLong()), Money::fromUnits(query.value(5).toLongLong()),
                        query.value(6).toString()});
    }
    return entries;
}

} // namespace brenzola::history
