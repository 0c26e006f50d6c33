#pragma once

#include "core/Settings.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListTree.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSqlDatabase>

#include <memory>
#include <vector>

namespace brenzola {

// The open price lists, their levels and items, as one item model read lazily: a list or a
// level reads its children the first time a view asks for them, in the order and with the
// texts the loader gives, and nothing below a node that was never opened is held. Levels the
// loader leaves out (an upper level that is gone, levels that hang from one another) are
// never reached, since every level is read from its upper level down.
class PriceListModel : public QAbstractItemModel {
public:
    enum Role {
        NodeKeyRole = Qt::UserRole + 1,   // "LS00000001"
        NodeKindRole,                     // int(NodeKind)
        PictureKeyRole,                   // the image key of the node's kind
    };

    PriceListModel(QSqlDatabase db, TreeImageKeys pictures, QObject *parent = nullptr);
    ~PriceListModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The node of that key, when it has been read; an invalid index otherwise.
    QModelIndex index(NodeKind kind, qint64 id) const;

    // Reads the node's text and its children again after a write, the open lists for the
    // invalid index. Children that were read are dropped and read anew; a node whose
    // children were never read stays so. Gives the database's error, if any; the node then
    // shows no children until reloaded.
    QString reload(const QModelIndex &node = {});

    // The last read that failed, for the pane to show; empty when every read went well.
    QString lastError() const { return m_lastError; }

private:
    struct Node;

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    std::vector<std::unique_ptr<Node>> readChildren(const Node &node);
    void forget(Node &node);
    void dropChildren(Node &node, const QModelIndex &at);

    QSqlDatabase m_db;
    TreeImageKeys m_pictures;
    std::unique_ptr<Node> m_root;
    QHash<PackedNodeKey, Node *> m_byKey;
    QString m_lastError;
    bool m_changing = false;   // between a begin… and its end…
};

} // namespace brenzola
