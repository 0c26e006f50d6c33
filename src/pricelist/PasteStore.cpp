#include "pricelist/PasteStore.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/PriceListTree.h"
#include "pricelist/Subtree.h"
#include "ui/RowCheck.h"

#include <QHash>
#include <QStringList>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>
#include <vector>

namespace brenzola::pastestore {

namespace {

// The copied sub-tree, each node after those below it, the copied node last.
struct CopiedNode {
    NodeKind kind;
    qint64 id;
};

struct Kind {
    std::string_view table;
    std::string_view id;
    std::string_view link;   // the column naming what the record hangs from, if any
};

Kind kindOf(NodeKind kind)
{
    switch (kind) {
    case NodeKind::List:
        return {"tblListini", "IDListino", {}};
    case NodeKind::Level:
        return {"tblLivelli", "IDLivello", "IDLivelloSuperiore"};
    case NodeKind::Item:
        return {"tblVociListini", "IDVoceListino", "IDLivello"};
    }
    return {};
}

QString q(std::string_view name)
{
    return schema::quoted(name);
}

// One copied record found in its table: its identifier and what it hangs from.
struct Copied {
    NodeKind kind;
    qint64 id = 0;
    qint64 link = 0;
    qint64 duplicate = 0;
};

// The copied records duplicated inside the caller's transaction, which holds the lists.
Result<Pasted> pasteRecords(Transaction &transaction, const QList<CopiedNode> &copied, const Target &target,
                            const WriteControl &control, const PastedItemHook &pastedItem)
{
    QSqlDatabase db = transaction.database();
    // Every user's paste works through the one clipboard table: one at a time.
    if (Status s = lockWorkTable(transaction, WorkTable::Clipboard); !s)
        return s;
    if (Status s = sql::execute(db, QStringLiteral("DELETE FROM %1").arg(q("tblCopia"))); !s)
        return s;

    // What each copied record hangs from, read per kind in chunks; records gone meanwhile
    // are skipped.
    QHash<PackedNodeKey, qint64> links;
    for (const NodeKind nodeKind : {NodeKind::List, NodeKind::Level, NodeKind::Item}) {
        const Kind kind = kindOf(nodeKind);
        QList<qint64> ids;
        for (const CopiedNode &node : copied) {
            if (node.kind == nodeKind)
                ids.append(node.id);
        }
        const qsizetype chunk = sql::idsPerStatement(db);
        for (qsizetype start = 0; start < ids.size(); start += chunk) {
            const QList<qint64> part = ids.mid(start, chunk);
            QVariantList values(part.cbegin(), part.cend());
            auto found = sql::query(db,
                                    QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                                        .arg(q(kind.id), kind.link.empty() ? QStringLiteral("0") : q(kind.link),
                                             q(kind.table), QStringList(part.size(), QStringLiteral("?")).join(u',')),
                                    values);
            if (!found)
                return found.status();
            QSqlQuery &read = found.value();
            while (read.next())
                links.insert(packNodeKey(nodeKind, read.value(0).toLongLong()), read.value(1).toLongLong());
        }
    }
    QList<Copied> rows;
    QHash<NodeKind, int> perKind;
    for (const CopiedNode &node : copied) {
        // Each record once, however often it was named.
        const auto link = links.find(packNodeKey(node.kind, node.id));
        if (link == links.end())
            continue;
        rows.append({node.kind, node.id, link.value()});
        links.erase(link);
        ++perKind[node.kind];
    }

    // The smallest free identifiers, taken for each table at once, in the order of the rows.
    for (auto it = perKind.cbegin(); it != perKind.cend(); ++it) {
        const Kind kind = kindOf(it.key());
        const auto ids = GetFreeIDs(transaction, schema::name(kind.table), schema::name(kind.id), it.value());
        if (!ids)
            return ids.status();
        qsizetype next = 0;
        for (Copied &row : rows) {
            if (row.kind == it.key())
                row.duplicate = ids->at(next++);
        }
    }

    // The working table: each copied record, what it hangs from and its duplicate's identifier.
    std::vector<qint64> working;
    working.reserve(std::size_t(rows.size()) * 5);
    for (const Copied &row : std::as_const(rows)) {
        working.insert(working.end(), {row.kind == NodeKind::List ? row.id : 0, row.kind == NodeKind::Level ? row.id : 0,
                                       row.kind == NodeKind::Item ? row.id : 0, row.link, row.duplicate});
    }
    if (Status s = sql::insertIntegers(db, "tblCopia", {"IDListino", "IDLivello", "IDVoceListino", "IDLivelloSuperiore", "IDRecord"},
                                       working);
        !s)
        return s;

    // PostgreSQL plans the joins below on what it knows of the working table; without fresh
    // statistics a large copy gets a nested loop over it that costs more than the copy.
    if (rows.size() > 1000 && db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery analyze(db);
        if (!analyze.exec(QStringLiteral("ANALYZE %1").arg(q("tblCopia"))))
            return Status::failure(database::errorText(analyze));
    }

    // Where the duplicates go. A copied list is the new home of everything; otherwise the
    // copied node (the last of the walk) hangs from the target, and what was below it from
    // the duplicates. A level hanging from a level outside the copy keeps its links.
    Pasted pasted;
    for (const Copied &row : std::as_const(rows)) {
        if (row.kind == NodeKind::List)
            pasted.listId = row.duplicate;
    }
    const bool wholeList = pasted.listId != 0;
    if (!wholeList)
        pasted.listId = target.listId;
    qint64 rootLevel = 0;
    qint64 rootItem = 0;
    if (!wholeList && !copied.isEmpty())
        (copied.last().kind == NodeKind::Level ? rootLevel : rootItem) = copied.last().id;

    // Every record gets its duplicate, identical but for the identifier and those links: one
    // statement per table, the links worked out from the working table as the rows go in.
    const QString copia = q("tblCopia");
    const QString record = q("IDRecord");
    const QString number = QStringLiteral("CAST(? AS INTEGER)");
    const QString parentCopied = QStringLiteral("p.%1 IS NOT NULL").arg(record);
    int step = 0;
    for (const NodeKind nodeKind : {NodeKind::List, NodeKind::Level, NodeKind::Item}) {
        control.report(step++, 3);
        if (control.stopped())
            return BackgroundWrite::cancelledStatus();
        if (!perKind.contains(nodeKind))
            continue;
        const Kind kind = kindOf(nodeKind);
        const TableDef *def = schema::table(kind.table);
        const QString id = QStringLiteral("c.") + q(kind.id);
        QStringList columns;
        QStringList selected;
        QVariantList values;
        for (std::size_t i = 1; def && i < def->columns.size(); ++i) {
            const QString name = schema::name(def->columns[i].name);
            const QString copiedValue = QStringLiteral("t.") + q(def->columns[i].name);
            columns.append(q(def->columns[i].name));
            if (nodeKind == NodeKind::Level && name == QLatin1String("IDListino")) {
                // Each %2 is a placeholder of its own, bound in the order they stand.
                selected.append(QStringLiteral("CASE WHEN %1 = %2 THEN %2 WHEN c.%3 = 0 OR %4 THEN %2 ELSE %5 END")
                                    .arg(id, number, q("IDLivelloSuperiore"), parentCopied, copiedValue));
                values << rootLevel << target.listId << pasted.listId;
            } else if (nodeKind == NodeKind::Level && name == QLatin1String("IDLivelloSuperiore")) {
                selected.append(QStringLiteral("CASE WHEN %1 = %2 THEN %2 WHEN %3 THEN p.%4 ELSE %5 END")
                                    .arg(id, number, parentCopied, record, copiedValue));
                values << rootLevel << target.upperLevelId;
            } else if (nodeKind == NodeKind::Item && name == QLatin1String("IDLivello")) {
                selected.append(QStringLiteral("CASE WHEN %1 THEN p.%2 WHEN %3 = %4 THEN %4 ELSE %5 END")
                                    .arg(parentCopied, record, id, number, copiedValue));
                values << rootItem << target.upperLevelId;
            } else {
                selected.append(copiedValue);
            }
        }
        // The copy's row of the level this record hangs from, if that level is copied too.
        const QString parentRow = nodeKind == NodeKind::List
            ? QString()
            : QStringLiteral(" LEFT JOIN %1 p ON p.%2 = c.%3 AND p.%2 <> 0").arg(copia, q("IDLivello"), q("IDLivelloSuperiore"));
        if (Status s = sql::execute(db,
                                    QStringLiteral("INSERT INTO %1 (%2, %3) SELECT c.%4, %5 FROM %6 c JOIN %1 t "
                                                   "ON t.%2 = c.%2%7 WHERE c.%2 <> 0")
                                        .arg(q(kind.table), q(kind.id), columns.join(QStringLiteral(", ")), record,
                                             selected.join(QStringLiteral(", ")), copia, parentRow),
                                    values);
            !s)
            return s;
    }
    if (rootItem != 0 && pastedItem) {
        for (const Copied &row : std::as_const(rows)) {
            if (row.kind != NodeKind::Item || row.id != rootItem)
                continue;
            if (Status s = pastedItem(db, row.duplicate, row.link); !s)
                return s;
        }
    }
    pasted.records = int(rows.size());
    control.report(3, 3);
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    return pasted;
}

} // namespace

Result<Pasted> paste(QSqlDatabase db, NodeKind kind, qint64 id, const Target &target, const WriteControl &control,
                     const PastedItemHook &pastedItem)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Result<Pasted>::failure(transaction.error());
    // The copied node's list and the target's are held before anything is read: until the
    // paste ends, no other user deletes records of the copy or the target, or gives their
    // identifiers to new records that the paste would take for them.
    const bool copiesList = kind == NodeKind::List;
    const Result<std::optional<qint64>> source = pricelists::listOf(db, kind, id);
    if (!source)
        return source.status();
    QList<qint64> held;
    if (source.value())
        held.append(*source.value());
    if (!copiesList)
        held.append(target.listId);
    if (Status s = pricelists::holdLists(transaction, held); !s)
        return s;
    const Result<std::optional<qint64>> sourceNow = pricelists::listOf(db, kind, id);
    if (!sourceNow)
        return sourceNow.status();
    if (sourceNow.value() && sourceNow.value() != source.value())
        return Result<Pasted>::failure(rowcheck::changedElsewhere().error());
    // Levels and items go where the tree showed the target; another user may have deleted it
    // since. A copied list needs no place: it becomes a new list.
    if (!copiesList) {
        if (Status s = pricelists::holdPlace(transaction, target.listId, target.upperLevelId); !s)
            return s;
    }

    // The copy as it is stored now, each node after those below it and the copied node last;
    // nothing when another user deleted the copied node.
    const Result<std::optional<std::vector<SubtreeNode>>> below = subtreeInTreeOrder(db, kind, id);
    if (!below)
        return below.status();
    QList<CopiedNode> copied;
    for (const SubtreeNode &record : below->value_or(std::vector<SubtreeNode>{}))
        copied.append({record.kind, record.id});
    Result<Pasted> pasted = pasteRecords(transaction, copied, target, control, pastedItem);
    if (!pasted)
        return pasted;
    if (Status s = transaction.commit(); !s)
        return s;
    return pasted;
}

} // namespace brenzola::pastestore
