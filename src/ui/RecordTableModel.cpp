/*
 * Shows the rows a RecordSource currently holds as a table model: rows come straight from the
 * source on each call, columns come from the fixed Column list, and each cell is the named value
 * passed through the column's text function or turned into plain text. The model keeps only a
 * reference to the source and caches nothing, so reload() must follow each requery of the source.
 */
#include "ui/RecordTableModel.h"

#include "core/Schema.h"
#include "ui/RecordSource.h"

namespace brenzola {

RecordTableModel::RecordTableModel(const RecordSource &source, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
    , m_columns(std::move(columns))
{
}

void RecordTableModel::reload()
{
    // An empty reset pair is enough because the data lives in the source; views drop their cached
    // rows and ask again.
    beginResetModel();
    endResetModel();
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_source.rowCount();
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    // Rows past the source's count are refused, as a view may still hold indexes from before a
    // requery that shrank the rows.
    if (!index.isValid() || index.row() >= m_source.rowCount() || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Column &column = m_columns.at(index.column());
    const QVariant value = m_source.row(index.row()).value(schema::name(column.column));
    // Tooltip and display show the same text.
    return column.text ? column.text(value) : value.toString();
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_columns.size() ? m_columns.at(section).caption : QVariant();
}

} // namespace brenzola
