#pragma once

#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

#include <functional>
#include <optional>
#include <string_view>

// The data source of an archive window: the rows of one table (all of them, or those of one
// letter label), in the order a person reads them, a current row, and the writes of one row.
// Every statement is parameterised; table and column names come from the window's constants.
namespace brenzola {

struct RecordQuery {
    std::string_view table;
    std::string_view idColumn;       // empty: a table of one row without identifier
    std::string_view letterColumn;   // the column the letter labels filter on; empty: none
    std::string_view orderColumn;    // sorted as a person reads it; empty: by identifier
};

struct ColumnValue {
    std::string_view column;
    QVariant value;
};

class RecordSource {
public:
    RecordSource(QSqlDatabase db, const RecordQuery &query);

    QSqlDatabase database() const { return m_db; }
    const RecordQuery &query() const { return m_query; }

    // The letter label whose names are listed (lettergroups), or none for every row.
    void setLetterGroup(std::optional<int> group) { m_group = group; }
    std::optional<int> letterGroup() const { return m_group; }

    // Runs the query again; the first row becomes current. On failure the rows are left empty.
    Status requery();

    int rowCount() const { return int(m_rows.size()); }
    const QSqlRecord &row(int index) const { return m_rows.at(index); }
    // -1 when there is no row.
    int current() const { return m_current; }
    void setCurrent(int index);
    // The value of a column in the current row (invalid when there is none).
    QVariant value(std::string_view column) const;
    // The identifier of the current row, if any.
    std::optional<qint64> currentId() const;
    // The identifier of a row, if there is such a row and the table has identifiers.
    std::optional<qint64> idAt(int index) const;
    // Where the row of that identifier stands among the rows read, if it is one of them.
    std::optional<int> rowOf(qint64 id) const;

    // Before the first or after the last row: with rows the cursor stays on one of them
    // (moves are clamped), so both hold only for an empty query.
    bool beforeFirst() const { return m_rows.isEmpty(); }
    bool afterLast() const { return m_rows.isEmpty(); }
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

    // The writes of one row, each in its own transaction; the rows are not read again. A
    // guard runs first inside that transaction and stops the write with its failure: a check
    // that must see the table as the write will (a name still free, a row still deletable).
    // A change or a delete writes the current row only while the table still holds it as it
    // was read, every column alike; otherwise nothing is written and the failure is
    // rowcheck::changedElsewhere().
    using Guard = std::function<Status(QSqlDatabase &db)>;
    Result<qint64> insert(const QList<ColumnValue> &values, const Guard &guard = {});
    Status update(const QList<ColumnValue> &values, const Guard &guard = {});
    Status removeCurrent(const Guard &guard = {});

private:
    QSqlDatabase m_db;
    RecordQuery m_query;
    std::optional<int> m_group;
    QList<QSqlRecord> m_rows;
    int m_current = -1;
};

} // namespace brenzola
