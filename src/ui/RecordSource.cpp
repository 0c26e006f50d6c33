/*
 * Holds the rows of one table in memory for an archive window. requery() reads them, optionally
 * narrowed to one letter label, sorts them in reading order and puts the cursor on the first;
 * setCurrent and the move calls clamp the cursor to those rows. value, currentId, idAt and rowOf
 * read that same in-memory list, so they show the last requery, not the table as it is now. The
 * writes build parameterised SQL, open a Transaction, pass it through begin() and commit only
 * after the statement succeeds; update and removeCurrent also demand exactly one affected row that
 * still matches the row as read.
 */
#include "ui/RecordSource.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "ui/LetterGroups.h"
#include "ui/ReadingOrder.h"
#include "ui/RowCheck.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace brenzola {

namespace {

// Table and column names reach the SQL text only through schema::quoted; values travel separately
// as bound markers.
QString q(std::string_view name)
{
    return schema::quoted(name);
}

// Builds the marker list for an IN or VALUES clause: a count of 3 gives "?,?,?".
QString markers(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(u',');
}

// The write's transaction is open and its guard has let it through.
Status begin(const Transaction &transaction, QSqlDatabase &db, const RecordSource::Guard &guard)
{
    // A transaction that failed to open reports its own error; otherwise the guard, if set,
    // decides, and an empty guard lets the write through with a default Status.
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    return guard ? guard(db) : Status();
}

} // namespace

RecordSource::RecordSource(QSqlDatabase db, const RecordQuery &query)
    : m_db(std::move(db))
    , m_query(query)
{
}

// Rows and cursor are cleared first, so a failed query leaves no rows and no current row behind.
Status RecordSource::requery()
{
    m_rows.clear();
    m_current = -1;
    QString sql = QStringLiteral("SELECT * FROM %1").arg(q(m_query.table));
    QVariantList values;
    // The letter filter applies only when a group is set and the table names a letter column;
    // otherwise every row is read.
    if (m_group && !m_query.letterColumn.empty()) {
        // The first character decides the label; the engines compare it exactly, so the
        // label's characters come in both cases and with their accents.
        const QString first = QStringLiteral("SUBSTR(%1, 1, 1)").arg(q(m_query.letterColumn));
        // The others group inverts the test and also takes rows whose letter column is NULL, which
        // NOT IN alone would drop because SUBSTR of NULL compares as unknown.
        const bool others = *m_group == lettergroups::others;
        const QStringList initials = others ? lettergroups::allLetterInitials() : lettergroups::initials(*m_group);
        for (const QString &initial : initials)
            values.append(initial);
        // Each initial binds to one marker, so a label with initials A and a gives WHERE
        // SUBSTR(col, 1, 1) IN (?,?) with two bound values.
        sql += others ? QStringLiteral(" WHERE %1 IS NULL OR %2 NOT IN (%3)").arg(q(m_query.letterColumn), first, markers(initials.size()))
                      : QStringLiteral(" WHERE %1 IN (%2)").arg(first, markers(initials.size()));
    }
    // The SQL order by identifier is the base order that the stable sort below keeps for any rows
    // its comparator leaves tied.
    if (!m_query.idColumn.empty())
        sql += QStringLiteral(" ORDER BY %1").arg(q(m_query.idColumn));
    auto found = sql::query(m_db, sql, values);
    if (!found)
        return found.status();
    QSqlQuery &rows = found.value();
    while (rows.next())
        m_rows.append(rows.record());
    // With an order column the rows are re-sorted in memory by ReadingOrder, which gets each row's
    // text and identifier.
    if (!m_query.orderColumn.empty()) {
        const ReadingOrder order;
        const QString text = schema::name(m_query.orderColumn);
        const QString id = schema::name(m_query.idColumn);
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QSqlRecord &a, const QSqlRecord &b) {
            return order(a.value(text).toString(), a.value(id).toLongLong(), b.value(text).toString(), b.value(id).toLongLong());
        });
    }
    // The first row becomes current, or -1 marks an empty result; the accessors below test for it.
    m_current = m_rows.isEmpty() ? -1 : 0;
    return {};
}

void RecordSource::setCurrent(int index)
{
    if (m_rows.isEmpty())
        return;
    // With 5 rows, index 7 becomes 4 and -1 becomes 0, so moveNext on the last row stays there;
    // with no rows the cursor stays -1.
    m_current = std::clamp(index, 0, int(m_rows.size()) - 1);
}

QVariant RecordSource::value(std::string_view column) const
{
    // Without a current row the result is an invalid QVariant rather than an out-of-range read.
    if (m_current < 0)
        return {};
    return m_rows.at(m_current).value(schema::name(column));
}

std::optional<qint64> RecordSource::currentId() const
{
    return idAt(m_current);
}

std::optional<qint64> RecordSource::idAt(int index) const
{
    // The -1 of an empty source, any out-of-range index and a table without identifier all give no
    // id.
    if (index < 0 || index >= m_rows.size() || m_query.idColumn.empty())
        return std::nullopt;
    return m_rows.at(index).value(schema::name(m_query.idColumn)).toLongLong();
}

std::optional<int> RecordSource::rowOf(qint64 id) const
{
    if (m_query.idColumn.empty())
        return std::nullopt;
    const QString column = schema::name(m_query.idColumn);
    // A linear search over the rows read; an id added to the table since the last requery is not
    // found.
    for (int index = 0; index < m_rows.size(); ++index) {
        if (m_rows.at(index).value(column).toLongLong() == id)
            return index;
    }
    return std::nullopt;
}

void RecordSource::moveFirst()
{
    setCurrent(0);
}

void RecordSource::movePrevious()
{
    setCurrent(m_current - 1);
}

void RecordSource::moveNext()
{
    setCurrent(m_current + 1);
}

void RecordSource::moveLast()
{
    setCurrent(int(m_rows.size()) - 1);
}

// Names and values are collected in the same order, so the n-th column matches the n-th marker.
Result<qint64> RecordSource::insert(const QList<ColumnValue> &values, const Guard &guard)
{
    QStringList columns;
    QVariantList bound;
    for (const ColumnValue &v : values) {
        columns.append(q(v.column));
        bound.append(v.value);
    }
    // The transaction opens only once the statement parts are built; a guard failure returns
    // without committing.
    Transaction transaction(m_db);
    if (Status s = begin(transaction, m_db, guard); !s)
        return s;
    // The engine gives the counter; both engines hand it back through RETURNING.
    auto inserted = sql::query(m_db,
                               QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                   .arg(q(m_query.table), columns.join(QStringLiteral(", ")), markers(bound.size()),
                                        m_query.idColumn.empty() ? QStringLiteral("0") : q(m_query.idColumn)),
                               bound);
    if (!inserted)
        return inserted.status();
    // With no identifier column RETURNING yields the constant 0; an empty result also gives 0.
    const qint64 id = inserted.value().next() ? inserted.value().value(0).toLongLong() : 0;
    // The active result is released before the commit is attempted.
    inserted.value().finish();
    if (Status s = transaction.commit(); !s)
        return s;
    return id;
}

Status RecordSource::update(const QList<ColumnValue> &values, const Guard &guard)
{
    // Without a current row there is no read state to compare against, so nothing is written.
    if (m_current < 0)
        return Status::failure(uiText({"FINESTRE PRINCIPALI", "Nessun Record Da Salvare"}));
    // The row as the last requery read it; rowcheck::unchanged turns it into extra WHERE
    // conditions and receives bound alongside.
    const QSqlRecord &asRead = m_rows.at(m_current);
    QStringList assignments;
    QVariantList bound;
    for (const ColumnValue &v : values) {
        assignments.append(q(v.column) + QStringLiteral(" = ?"));
        bound.append(v.value);
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(q(m_query.table), assignments.join(QStringLiteral(", ")));
    if (!m_query.idColumn.empty()) {
        // Marker order must follow the text: the SET values were bound first, then the id, then
        // whatever unchanged adds to bound.
        sql += QStringLiteral("%1 = ? AND ").arg(q(m_query.idColumn));
        bound.append(*currentId());
        sql += rowcheck::unchanged(m_db, asRead, bound);
    } else {
        // A table without identifier (the firm's one row): exactly one row is written, the
        // first that still holds what was read, even were the table to hold it twice.
        const QString address = rowcheck::rowAddress(m_db);
        // The subquery picks a single matching row by the engine's row address, so LIMIT 1 bounds
        // the write to one row.
        sql += QStringLiteral("%1 = (SELECT %1 FROM %2 WHERE %3 LIMIT 1)")
                   .arg(address, q(m_query.table), rowcheck::unchanged(m_db, asRead, bound));
    }
    Transaction transaction(m_db);
    if (Status s = begin(transaction, m_db, guard); !s)
        return s;
    auto written = sql::query(m_db, sql, bound);
    if (!written)
        return written.status();
    // Zero affected rows means the row changed or went away since it was read; any count other
    // than 1 returns before the commit.
    if (written.value().numRowsAffected() != 1)
        return rowcheck::changedElsewhere();
    return transaction.commit();
}

Status RecordSource::removeCurrent(const Guard &guard)
{
    // Deletion needs an identifier: an empty source or a table without one has nothing to delete.
    const std::optional<qint64> id = currentId();
    if (!id)
        return Status::failure(uiText({"FINESTRE PRINCIPALI", "Nessun Record"}));
    QVariantList bound{*id};
    // The identifier plus the unchanged-row conditions, so a row edited elsewhere since it was
    // read is left in place.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND ").arg(q(m_query.table), q(m_query.idColumn))
        + rowcheck::unchanged(m_db, m_rows.at(m_current), bound);
    Transaction transaction(m_db);
    if (Status s = begin(transaction, m_db, guard); !s)
        return s;
    auto removed = sql::query(m_db, sql, bound);
    if (!removed)
        return removed.status();
    if (removed.value().numRowsAffected() != 1)
        return rowcheck::changedElsewhere();
    return transaction.commit();
}

} // namespace brenzola
