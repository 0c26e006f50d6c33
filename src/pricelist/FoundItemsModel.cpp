/*
 * Shows a list of search results as a flat, read-only two-column table. setItems replaces the
 * whole list inside a model reset, and views then read each row's code and description through the
 * standard overrides.
 */
#include "pricelist/FoundItemsModel.h"

#include "core/LanguageStrings.h"

namespace brenzola {

void FoundItemsModel::setItems(QList<itemsearch::FoundItem> items)
{
    // The reset makes attached views drop every row and read the list again, so no per-row insert
    // or remove signals are needed.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

const itemsearch::FoundItem *FoundItemsModel::item(int row) const
{
    // Any row out of range, such as -1 from an empty selection, gives null.
    return row >= 0 && row < m_items.size() ? &m_items.at(row) : nullptr;
}

int FoundItemsModel::rowCount(const QModelIndex &parent) const
{
    // Any valid parent has no rows, which keeps the model flat.
    return parent.isValid() ? 0 : int(m_items.size());
}

int FoundItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant FoundItemsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != Qt::DisplayRole)
        return {};
    const itemsearch::FoundItem &found = m_items.at(index.row());
    return index.column() == 0 ? found.code : found.description;
}

QVariant FoundItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case 0:
        return uiText({"FINESTRA VOCI LISTINO", "Codice"});
    case 1:
        return uiText({"FINESTRA VOCI LISTINO", "Descrizione"});
    default:
        return {};
    }
}

} // namespace brenzola
