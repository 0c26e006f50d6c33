#include "pricelist/UndoStore.h"

#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/Subtree.h"
#include "ui/RowCheck.h"
#include "ui/ReadingOrder.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <vector>

namespace brenzola::undostore {

namespace {

struct Kind {
    std::string_view live;
    std::string_view undo;
    std::string_view id;
};

constexpr Kind lists{"tblListini", "tblUndoListini", "IDListino"};
constexpr Kind levels{"tblLivelli", "tblUndoLivelli", "IDLivello"};
constexpr Kind items{"tblVociListini", "tblUndoVociListini", "IDVoceListino"};
// The price history of the deleted items waits beside them. It cannot stay where it is: a
// new item may take a deleted item's identifier meanwhile, and an undo brings the items back
// under new identifiers.
constexpr Kind history{"tblStoricoPrezzi", "tblUndoStoricoPrezzi", "IDVoceListino"};

QString q(std::string_view name)
{
    return schema::quoted(name);
}

Status emptyStore(QSqlDatabase &db)
{
    for (const Kind &kind : {lists, levels, items, history}) {
        if (Status s = sql::execute(db, QStringLiteral("DELETE FROM %1").arg(q(kind.undo))); !s)
            return s;
    }
    return {};
}

Result<qint64> freeId(Transaction &transaction, const Kind &kind)
{
    const Result<int> id = GetFreeID(transaction, schema::name(kind.live), schema::name(kind.id));
    if (!id)
        return id.status();
    return qint64(id.value());
}

struct UndoRow {
    qint64 id = 0;
    qint64 parent = 0;   // upper level of a level, level of an item
    qint64 list = 0;     // list of a level
    QString text;
};

Result<QList<UndoRow>> undoRows(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return Result<QList<UndoRow>>::failure(database::errorText(query));
    QList<UndoRow> rows;
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                     query.value(3).toString()});
    return rows;
}

Result<std::optional<QString>> lookUp(QSqlDatabase &db, const QString &sql, qint64 id)
{
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(id);
    if (!query.exec())
        return Result<std::optional<QString>>::failure(database::errorText(query));
    if (!query.next())
        return std::optional<QString>();
    return std::optional<QString>(query.value(0).toString());
}

// Sorts rows as a person reads their names, ties by identifier.
void sortForReading(QList<UndoRow> &rows)
{
    const ReadingOrder order;
    std::sort(rows.begin(), rows.end(),
              [&order](const UndoRow &a, const UndoRow &b) { return order(a.text, a.id, b.text, b.id); });
}

} // namespace

namespace {

// Empties the undo store and moves the records into it, inside the caller's transaction.
Status moveIntoStore(QSqlDatabase &db, const Subtree &subtree, const WriteControl &control)
{
    if (Status s = emptyStore(db); !s)
        return s;
    const auto move = [&db](const Kind &kind, const QList<qint64> &ids) -> Status {
        // The undo tables have the live tables' columns in the same order.
        if (Status s = sql::executeForIds(db, QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE %3 IN (%4)")
                                         .arg(q(kind.undo), q(kind.live), q(kind.id), QStringLiteral("%1")),
                                 ids);
            !s)
            return s;
        return sql::executeForIds(db, QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(q(kind.live), q(kind.id), QStringLiteral("%1")),
                         ids);
    };
    control.report(0, 3);
    // On a server a save of one of the items may be under way. Waited for here, it is whole
    // before anything moves, and the history row it writes goes with its item rather than
    // staying behind without it.
    if (db.driverName() == QLatin1String("QPSQL")) {
        if (Status s = sql::executeForIds(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 IN (%3) FOR UPDATE")
                                                  .arg(q(items.live), q(items.id), QStringLiteral("%1")),
                                          subtree.itemIds);
            !s)
            return s;
    }
    if (Status s = move(history, subtree.itemIds); !s)
        return s;
    if (Status s = move(items, subtree.itemIds); !s)
        return s;
    control.report(1, 3);
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    if (Status s = move(levels, subtree.levelIds); !s)
        return s;
    control.report(2, 3);
    if (subtree.listId) {
        if (Status s = move(lists, {*subtree.listId}); !s)
            return s;
    }
    control.report(3, 3);
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    return {};
}

} // namespace

Result<Deletion> deleteNode(QSqlDatabase db, NodeKind kind, qint64 id, const WriteControl &control)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (Status s = lockWorkTable(transaction, WorkTable::UndoStore); !s)
        return s;
    // The list is held before its records are looked for, so that no record another user
    // adds below the node meanwhile is left behind without its level.
    const Result<std::optional<qint64>> list = pricelists::holdListOf(transaction, kind, id);
    if (!list)
        return list.status();
    if (!list.value())
        return Result<Deletion>::failure(rowcheck::changedElsewhere().error());
    // The records below the node as they are stored now, each after those below it.
    const Result<std::optional<std::vector<SubtreeNode>>> below = subtreeInTreeOrder(db, kind, id);
    if (!below)
        return below.status();
    Subtree records;
    for (const SubtreeNode &record : below->value_or(std::vector<SubtreeNode>{})) {
        switch (record.kind) {
        case NodeKind::List:
            records.listId = record.id;
            break;
        case NodeKind::Level:
            records.levelIds.append(record.id);
            break;
        case NodeKind::Item:
            records.itemIds.append(record.id);
            break;
        }
    }
    if (Status s = moveIntoStore(db, records, control); !s)
        return s;
    if (Status s = transaction.commit(); !s)
        return s;
    return Deletion{kind, id, int(records.listId ? 1 : 0) + int(records.levelIds.size() + records.itemIds.size())};
}

Status deleteSubtree(QSqlDatabase db, const Subtree &subtree, const WriteControl &control)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (Status s = lockWorkTable(transaction, WorkTable::UndoStore); !s)
        return s;
    if (Status s = moveIntoStore(db, subtree, control); !s)
        return s;
    return transaction.commit();
}

namespace {

// The working table of an undo, the connection's own: for each record to restore, its old
// identifier, its new one and the new identifier of what it hangs from.
constexpr std::string_view renumbering = "tmpRipristino";
constexpr qint64 levelRecord = 1;
constexpr qint64 itemRecord = 2;

Status prepareRenumbering(QSqlDatabase &db)
{
    // Looked up rather than created "if not exists", which PostgreSQL answers with a notice
    // on every undo after the first.
    const bool postgres = db.driverName() == QLatin1String("QPSQL");
    auto found = sql::query(db, postgres ? QStringLiteral("SELECT 1 FROM pg_catalog.pg_class WHERE relname = ? AND "
                                                          "relpersistence = 't' AND pg_catalog.pg_table_is_visible(oid)")
                                         : QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?"),
                            {schema::name(renumbering)});
    if (!found)
        return found.status();
    if (found.value().next())
        return sql::execute(db, QStringLiteral("DELETE FROM %1").arg(q(renumbering)));
    // Not prepared: PostgreSQL prepares no definitions.
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2 INTEGER, %3 INTEGER, %4 INTEGER, %5 INTEGER)")
                         .arg(q(renumbering), q("intTipo"), q("IDVecchio"), q("IDNuovo"), q("IDSuperiore"))))
        return Status::failure(database::errorText(create));
    return {};
}

// Copies the undo rows named in the working table into the live table under their new
// identifiers, every other column as it was but those given in `replaced`.
Status restoreRows(QSqlDatabase &db, const Kind &kind, qint64 recordKind, const QHash<QString, QString> &replaced,
                   const QVariantList &values)
{
    const TableDef *def = schema::table(kind.live);
    if (!def)
        return Status::failure(uiText({"MESSAGGI DEL DATABASE", "Tabella Sconosciuta"}).arg(schema::name(kind.live)));
    QStringList columns;
    QStringList selected;
    for (const ColumnDef &column : def->columns) {
        const QString name = schema::name(column.name);
        columns.append(q(column.name));
        if (name == schema::name(kind.id))
            selected.append(QStringLiteral("m.") + q("IDNuovo"));
        else
            selected.append(replaced.value(name, QStringLiteral("u.") + q(column.name)));
    }
    QVariantList bound = values;
    bound.append(recordKind);
    return sql::execute(db,
                        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 m JOIN %5 u ON u.%6 = m.%7 WHERE m.%8 = ?")
                            .arg(q(kind.live), columns.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")),
                                 q(renumbering), q(kind.undo), q(kind.id), q("IDVecchio"), q("intTipo")),
                        bound);
}

// The history rows of the restored items, moved to the items' new identifiers.
Status restoreHistory(QSqlDatabase &db)
{
    const TableDef *def = schema::table(history.live);
    QStringList columns;
    QStringList selected;
    for (const ColumnDef &column : def->columns) {
        columns.append(q(column.name));
        selected.append(schema::name(column.name) == schema::name(history.id) ? QStringLiteral("m.") + q("IDNuovo")
                                                                               : QStringLiteral("u.") + q(column.name));
    }
    return sql::execute(db,
                        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 m JOIN %5 u ON u.%6 = m.%7 WHERE m.%8 = ?")
                            .arg(q(history.live), columns.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")),
                                 q(renumbering), q(history.undo), q(history.id), q("IDVecchio"), q("intTipo")),
                        {itemRecord});
}

// The deletion the undo store holds, told from its rows: the deleted list; or the one level
// the others hang from; or a lone item. Nothing for an empty store.
std::optional<Deletion> storedDeletion(const QList<UndoRow> &lists, const QList<UndoRow> &levels, const QList<UndoRow> &items)
{
    const int records = int(lists.size() + levels.size() + items.size());
    if (lists.size() == 1)
        return Deletion{NodeKind::List, lists.first().id, records};
    if (!levels.isEmpty()) {
        QSet<qint64> ids;
        for (const UndoRow &level : levels)
            ids.insert(level.id);
        QList<qint64> tops;
        for (const UndoRow &level : levels) {
            if (!ids.contains(level.parent))
                tops.append(level.id);
        }
        return tops.size() == 1 ? std::optional(Deletion{NodeKind::Level, tops.first(), records}) : std::nullopt;
    }
    if (items.size() == 1)
        return Deletion{NodeKind::Item, items.first().id, records};
    return std::nullopt;
}

Result<Restored> restoreLastDeletion(QSqlDatabase db, const Deletion *expected, const WriteControl &control,
                                     const pastestore::PastedItemHook &restoredItem)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Result<Restored>::failure(transaction.error());
    if (Status s = lockWorkTable(transaction, WorkTable::UndoStore); !s)
        return s;
    control.report(0, 2);

    Restored restored;
    const auto listTitle = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("strTitolo"), q("tblListini"), q("IDListino"));

    const auto listRows = undoRows(db, QStringLiteral("SELECT %1, 0, 0, %2 FROM %3")
                                           .arg(q("IDListino"), q("strTitolo"), q(lists.undo)));
    if (!listRows)
        return listRows.status();
    const auto levelRows = undoRows(db, QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                                            .arg(q("IDLivello"), q("IDLivelloSuperiore"), q("IDListino"),
                                                 q("strDescrizione"), q(levels.undo)));
    if (!levelRows)
        return levelRows.status();
    const auto itemRows = undoRows(db, QStringLiteral("SELECT %1, %2, 0, %3 FROM %4")
                                           .arg(q("IDVoceListino"), q("IDLivello"), q("strDescrizione"), q(items.undo)));
    if (!itemRows)
        return itemRows.status();
    if (expected && storedDeletion(listRows.value(), levelRows.value(), itemRows.value()) != *expected)
        return Result<Restored>::failure(replacedText());

    // A deleted list comes back first, under the smallest free identifier.
    if (!listRows->isEmpty()) {
        const Result<qint64> id = freeId(transaction, lists);
        if (!id)
            return id.status();
        if (Status s = sql::copyRow(db, lists.undo, lists.live, listRows->first().id, id.value()); !s)
            return s;
        restored = {id.value(), listRows->first().text};
    }

    QHash<qint64, QList<UndoRow>> itemsOf;
    for (const UndoRow &item : itemRows.value())
        itemsOf[item.parent].append(item);
    for (QList<UndoRow> &group : itemsOf)
        sortForReading(group);

    // The records to restore, in the order they take the free identifiers: each level, then
    // its items. Each with the new identifier of what it hangs from.
    struct Renumbered {
        qint64 oldId = 0;
        qint64 newId = 0;
        qint64 parent = 0;
    };
    QList<Renumbered> restoredLevels;
    QList<Renumbered> restoredItems;
    const auto takeItems = [&](qint64 oldLevel, qint64 newLevel) {
        for (const UndoRow &item : itemsOf.value(oldLevel))
            restoredItems.append({item.id, 0, newLevel});
    };

    if (!levelRows->isEmpty()) {
        // The levels in the order the tree walked them when they were deleted: each after
        // the levels below it, siblings as a person reads their names.
        QHash<qint64, UndoRow> byId;
        QHash<qint64, QList<UndoRow>> children;
        for (const UndoRow &level : levelRows.value())
            byId.insert(level.id, level);
        QList<UndoRow> tops;
        for (const UndoRow &level : levelRows.value()) {
            if (byId.contains(level.parent) && level.parent != level.id)
                children[level.parent].append(level);
            else
                tops.append(level);
        }
        sortForReading(tops);
        QList<UndoRow> ordered;
        QSet<qint64> visited;
        const std::function<void(const UndoRow &)> walk = [&](const UndoRow &level) {
            if (visited.contains(level.id))
                return;
            visited.insert(level.id);
            QList<UndoRow> below = children.value(level.id);
            sortForReading(below);
            for (const UndoRow &child : below)
                walk(child);
            ordered.append(level);
        };
        for (const UndoRow &top : tops)
            walk(top);
        // Levels that hang from one another in a ring have no top; they come back too.
        for (const UndoRow &level : levelRows.value())
            walk(level);

        bool listThere = restored.listId != 0;
        if (!listThere) {
            // Levels go back into their list, if another user has not deleted it meanwhile;
            // held, so that nobody deletes it while they go in.
            const qint64 listId = tops.isEmpty() ? ordered.first().list : tops.first().list;
            const Status held = pricelists::holdList(transaction, listId);
            if (!held && !rowcheck::isChangedElsewhere(held))
                return held;
            if (held) {
                listThere = true;
                restored.listId = listId;
                const auto title = lookUp(db, listTitle, restored.listId);
                if (!title)
                    return title.status();
                restored.title = title->value_or(QString());
            }
        }
        if (listThere) {
            const auto levelIds = GetFreeIDs(transaction, schema::name(levels.live), schema::name(levels.id), int(ordered.size()));
            if (!levelIds)
                return levelIds.status();
            QHash<qint64, qint64> newIds;
            for (qsizetype i = 0; i < ordered.size(); ++i)
                newIds.insert(ordered.at(i).id, levelIds->at(i));
            // Levels below a restored level follow its new identifier; the others keep their
            // upper level when it is still in the list, and otherwise hang from the list itself.
            const auto upperLevel = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?")
                                        .arg(q("tblLivelli"), q("IDLivello"), q("IDListino"));
            for (const UndoRow &level : std::as_const(ordered)) {
                const qint64 newId = newIds.value(level.id);
                qint64 parent = newIds.value(level.parent, level.parent);
                if (!newIds.contains(level.parent) && parent != 0) {
                    auto found = sql::query(db, upperLevel, {parent, restored.listId});
                    if (!found)
                        return found.status();
                    if (!found.value().next())
                        parent = 0;
                }
                restoredLevels.append({level.id, newId, parent});
                takeItems(level.id, newId);
            }
        }
    } else if (!itemRows->isEmpty() && restored.listId == 0) {
        // Items deleted on their own go back into their level, if it is still there.
        const qint64 levelId = itemRows->first().parent;
        const Result<qint64> list = pricelists::holdLevel(transaction, levelId);
        if (!list && !rowcheck::isChangedElsewhere(list.status()))
            return list.status();
        if (list) {
            const auto title = lookUp(db, listTitle, list.value());
            if (!title)
                return title.status();
            if (title.value()) {
                restored = {list.value(), *title.value()};
                takeItems(levelId, levelId);
            }
        }
    }

    if (!restoredItems.isEmpty()) {
        const auto itemIds = GetFreeIDs(transaction, schema::name(items.live), schema::name(items.id), int(restoredItems.size()));
        if (!itemIds)
            return itemIds.status();
        for (qsizetype i = 0; i < restoredItems.size(); ++i)
            restoredItems[i].newId = itemIds->at(i);
    }
    if (!restoredLevels.isEmpty() || !restoredItems.isEmpty()) {
        if (Status s = prepareRenumbering(db); !s)
            return s;
        std::vector<qint64> working;
        working.reserve(std::size_t(restoredLevels.size() + restoredItems.size()) * 4);
        for (const auto &[recordKind, records] : {std::pair{levelRecord, &restoredLevels}, std::pair{itemRecord, &restoredItems}}) {
            for (const Renumbered &record : std::as_const(*records))
                working.insert(working.end(), {recordKind, record.oldId, record.newId, record.parent});
        }
        if (Status s = sql::insertIntegers(db, renumbering, {"intTipo", "IDVecchio", "IDNuovo", "IDSuperiore"}, working); !s)
            return s;
        const QString parent = QStringLiteral("m.") + q("IDSuperiore");
        if (Status s = restoreRows(db, levels, levelRecord,
                                   {{QStringLiteral("IDLivelloSuperiore"), parent},
                                    {QStringLiteral("IDListino"), QStringLiteral("CAST(? AS INTEGER)")}},
                                   {restored.listId});
            !s)
            return s;
        if (Status s = restoreRows(db, items, itemRecord, {{QStringLiteral("IDLivello"), parent}}, {}); !s)
            return s;
        if (Status s = restoreHistory(db); !s)
            return s;
        if (restoredLevels.isEmpty() && restoredItem) {
            for (const Renumbered &item : std::as_const(restoredItems)) {
                if (Status s = restoredItem(db, item.newId, 0); !s)
                    return s;
            }
        }
        if (Status s = sql::execute(db, QStringLiteral("DELETE FROM %1").arg(q(renumbering))); !s)
            return s;
    }

    control.report(1, 2);
    // The tree shows the list again, so it is open.
    if (restored.listId != 0) {
        if (Status s = sql::execute(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q("tblListini"), q("bolAperto"), q("IDListino")),
                           {true, restored.listId});
            !s)
            return s;
    }
    if (Status s = emptyStore(db); !s)
        return s;
    control.report(2, 2);
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    if (Status s = transaction.commit(); !s)
        return s;
    return restored;
}

} // namespace

Result<Restored> undo(QSqlDatabase db, const WriteControl &control, const pastestore::PastedItemHook &restoredItem)
{
    return restoreLastDeletion(std::move(db), nullptr, control, restoredItem);
}

Result<Restored> undo(QSqlDatabase db, const Deletion &deletion, const WriteControl &control,
                      const pastestore::PastedItemHook &restoredItem)
{
    return restoreLastDeletion(std::move(db), &deletion, control, restoredItem);
}

QString replacedText()
{
    return uiText({"ELIMINAZIONI CONDIVISE", "Annullamento Sostituito"});
}

Result<bool> holdsRecords(QSqlDatabase db)
{
    for (const Kind &kind : {lists, levels, items}) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(q(kind.undo))))
            return Result<bool>::failure(database::errorText(query));
        if (query.next())
            return true;
    }
    return false;
}

} // namespace brenzola::undostore
