/*
 * Holds search results for a table view. setItems swaps in a new list, item(row) maps a selected
 * row back to its FoundItem, and the overrides serve two fixed columns.
 */
#pragma once

#include "pricelist/ItemSearch.h"

#include <QAbstractTableModel>

namespace brenzola {

// The rows of a search, read-only: "Codice" and "Descrizione".
class FoundItemsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setItems(QList<itemsearch::FoundItem> items);
    // The pointer is valid only until the next setItems.
    const itemsearch::FoundItem *item(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<itemsearch::FoundItem> m_items;
};

} // namespace brenzola
