/*
 * Reads and writes the price-list tables (lists, levels and items) with prepared queries on the
 * connection it is given. The hold functions lock the lists a write touches through a Transaction,
 * then read again, so a record that vanished or changed list while they waited gives the
 * changed-elsewhere status. insertNewLevel and moveLevel open a transaction of their own; the
 * other writes run straight on the connection. Each failed query comes back as a Status carrying
 * the database's error text.
 */
#include "pricelist/PriceListStore.h"

#include "core/Database.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/NodeCommands.h"
#include "ui/RowCheck.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace brenzola::pricelists {

namespace {

// Executes an already prepared and bound query; a failed exec becomes a failure with the
// database's error text, and success gives a default Status.
Status run(QSqlQuery &query)
{
    if (!query.exec())
        return Status::failure(database::errorText(query));
    return {};
}

} // namespace

// A list maps to itself while its row exists, a level through its own list column, an item through
// the level it hangs from. No row gives an empty optional rather than an error, so callers can
// tell a gone record from a failed read.
Result<std::optional<qint64>> listOf(QSqlDatabase db, NodeKind kind, qint64 id)
{
    QString sql;
    switch (kind) {
    case NodeKind::List:
        sql = QStringLiteral("SELECT \"IDListino\" FROM \"tblListini\" WHERE \"IDListino\" = ?");
        break;
    case NodeKind::Level:
        sql = QStringLiteral("SELECT \"IDListino\" FROM \"tblLivelli\" WHERE \"IDLivello\" = ?");
        break;
    case NodeKind::Item:
        sql = QStringLiteral("SELECT l.\"IDListino\" FROM \"tblVociListini\" v JOIN \"tblLivelli\" l "
                             "ON l.\"IDLivello\" = v.\"IDLivello\" WHERE v.\"IDVoceListino\" = ?");
        break;
    }
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(id);
    if (Status s = run(query); !s)
        return s;
    if (!query.next())
        return std::optional<qint64>();
    return std::optional<qint64>(query.value(0).toLongLong());
}

// Locks each distinct list once, lowest id first: {7, 3, 7} locks 3, then 7. One shared order
// keeps two callers from each holding a list the other waits for.
Status holdLists(Transaction &transaction, QList<qint64> listIds)
{
    std::sort(listIds.begin(), listIds.end());
    listIds.erase(std::unique(listIds.begin(), listIds.end()), listIds.end());
    for (const qint64 listId : std::as_const(listIds)) {
        if (Status s = lockPriceList(transaction, listId); !s)
            return s;
    }
    return {};
}

// A node already gone before the lock gives the empty result, or the read's error, and locks
// nothing.
Result<std::optional<qint64>> holdListOf(Transaction &transaction, NodeKind kind, qint64 id)
{
    QSqlDatabase db = transaction.database();
    const Result<std::optional<qint64>> before = listOf(db, kind, id);
    if (!before || !before.value())
        return before;
    if (Status locked = lockPriceList(transaction, *before.value()); !locked)
        return locked;
    // Read again now that no other writer of the list is at work: the record may have gone
    // (or moved to another list) while this waited.
    const Result<std::optional<qint64>> after = listOf(db, kind, id);
    // Only a move to another list is refused here; a node deleted while this waited comes back as
    // an empty optional for the caller to judge.
    if (after && after.value() && after.value() != before.value())
        return rowcheck::changedElsewhere();
    return after;
}

// A list missing before or after the lock counts as changed elsewhere.
Status holdList(Transaction &transaction, qint64 listId)
{
    const Result<std::optional<qint64>> held = holdListOf(transaction, NodeKind::List, listId);
    if (!held)
        return held.status();
    return held.value() ? Status() : rowcheck::changedElsewhere();
}

// Gives the id of the level's list, now locked; a missing level is changed elsewhere.
Result<qint64> holdLevel(Transaction &transaction, qint64 levelId)
{
    const Result<std::optional<qint64>> held = holdListOf(transaction, NodeKind::Level, levelId);
    if (!held)
        return held.status();
    if (!held.value())
        return rowcheck::changedElsewhere();
    return *held.value();
}

// Level id 0 means the top of the list. Otherwise the upper level, read after the list is locked,
// must still lie in that list; a missing level gives an empty optional, which never equals listId.
Status holdPlace(Transaction &transaction, qint64 listId, qint64 levelId)
{
    if (Status s = holdList(transaction, listId); !s)
        return s;
    if (levelId == 0)
        return {};
    const Result<std::optional<qint64>> level = listOf(transaction.database(), NodeKind::Level, levelId);
    if (!level)
        return level.status();
    return level.value() == listId ? Status() : rowcheck::changedElsewhere();
}

// Lists whose open flag matches, in id order.
Result<QList<ListEntry>> lists(QSqlDatabase db, bool open)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT \"IDListino\", \"strTitolo\" FROM \"tblListini\" WHERE \"bolAperto\" = ? "
                                 "ORDER BY \"IDListino\""));
    query.addBindValue(open);
    if (Status s = run(query); !s)
        return s;
    QList<ListEntry> entries;
    while (query.next())
        entries.append({query.value(0).toLongLong(), query.value(1).toString()});
    return entries;
}

// The title and header of one list; an empty optional when the list is gone.
Result<std::optional<ListPreview>> preview(QSqlDatabase db, qint64 listId)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"strTitolo\", \"strIntestazione\" FROM \"tblListini\" WHERE \"IDListino\" = ?"));
    query.addBindValue(listId);
    if (Status s = run(query); !s)
        return s;
    if (!query.next())
        return std::optional<ListPreview>();
    return std::optional<ListPreview>(ListPreview{query.value(0).toString(), query.value(1).toString()});
}

Status setOpen(QSqlDatabase db, qint64 listId, bool open)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE \"tblListini\" SET \"bolAperto\" = ? WHERE \"IDListino\" = ?"));
    query.addBindValue(open);
    query.addBindValue(listId);
    return run(query);
}

// Locks the place first, then takes a free id, inserts and commits; any failure returns before the
// commit. Gives the new level's id.
Result<qint64> insertNewLevel(QSqlDatabase db, qint64 listId, qint64 upperLevelId)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (Status s = holdPlace(transaction, listId, upperLevelId); !s)
        return s;
    const Result<int> id = GetFreeID(transaction, QStringLiteral("tblLivelli"), QStringLiteral("IDLivello"));
    if (!id)
        return id.status();

    // The new level rounds its prices as what it hangs from does.
    QSqlQuery insert(db);
    // COALESCE takes the upper level's rounding, else the list's when upperLevelId names no level
    // (as 0 does), else an empty string. The binds follow the placeholders: id, upper level, list,
    // name, upper level, list.
    insert.prepare(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                  "\"strDescrizione\", \"strArrotondamento\") VALUES (?, ?, ?, ?, COALESCE("
                                  "(SELECT \"strArrotondamento\" FROM \"tblLivelli\" WHERE \"IDLivello\" = ?), "
                                  "(SELECT \"strArrotondamento\" FROM \"tblListini\" WHERE \"IDListino\" = ?), ''))"));
    insert.addBindValue(id.value());
    insert.addBindValue(upperLevelId);
    insert.addBindValue(listId);
    insert.addBindValue(newLevelName());
    insert.addBindValue(upperLevelId);
    insert.addBindValue(listId);
    if (Status s = run(insert); !s)
        return s;
    if (Status s = transaction.commit(); !s)
        return s;
    return qint64(id.value());
}

// Writes the text as storedNodeName makes it for the node's kind, not the text itself, to the name
// column of that kind's table.
Status storeName(QSqlDatabase db, const ParsedNodeKey &node, const QString &text)
{
    QString sql;
    switch (node.kind) {
    case NodeKind::List:
        sql = QStringLiteral("UPDATE \"tblListini\" SET \"strTitolo\" = ? WHERE \"IDListino\" = ?");
        break;
    case NodeKind::Level:
        sql = QStringLiteral("UPDATE \"tblLivelli\" SET \"strDescrizione\" = ? WHERE \"IDLivello\" = ?");
        break;
    case NodeKind::Item:
        sql = QStringLiteral("UPDATE \"tblVociListini\" SET \"strDescrizione\" = ? WHERE \"IDVoceListino\" = ?");
        break;
    }
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(storedNodeName(node.kind, text));
    query.addBindValue(node.id);
    return run(query);
}

// In one transaction, every level in subtreeLevels is first given the new list, then the moved
// level gets its new upper level and list. No list lock is taken here.
Status moveLevel(QSqlDatabase db, qint64 levelId, qint64 listId, qint64 upperLevelId, const QList<qint64> &subtreeLevels)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (Status s = sql::executeForIds(db, QStringLiteral("UPDATE \"tblLivelli\" SET \"IDListino\" = ? WHERE \"IDLivello\" IN (%1)"),
                                      subtreeLevels, {listId});
        !s)
        return s;
    QSqlQuery level(db);
    level.prepare(QStringLiteral("UPDATE \"tblLivelli\" SET \"IDLivelloSuperiore\" = ?, \"IDListino\" = ? "
                                 "WHERE \"IDLivello\" = ?"));
    level.addBindValue(upperLevelId);
    level.addBindValue(listId);
    level.addBindValue(levelId);
    if (Status s = run(level); !s)
        return s;
    return transaction.commit();
}

// Only the item's level changes; its list follows from that level, as listOf reads it.
Status moveItem(QSqlDatabase db, qint64 itemId, qint64 levelId)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE \"tblVociListini\" SET \"IDLivello\" = ? WHERE \"IDVoceListino\" = ?"));
    query.addBindValue(levelId);
    query.addBindValue(itemId);
    return run(query);
}

} // namespace brenzola::pricelists
