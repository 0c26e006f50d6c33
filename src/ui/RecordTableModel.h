#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>
#include <string_view>

namespace brenzola {

class RecordSource;

// The grid of an archive window: the rows of its data source, with fixed column captions.
class RecordTableModel final : public QAbstractTableModel {
public:
    struct Column {
        std::string_view column;
        QString caption;
        std::function<QString(const QVariant &)> text = {};   // plain text of the value by default
    };

    RecordTableModel(const RecordSource &source, QList<Column> columns, QObject *parent = nullptr);

    // Shows the source's rows as they are now (after a query ran again).
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const RecordSource &m_source;
    QList<Column> m_columns;
};

} // namespace brenzola
