#include "pricelist/PasteStore.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/PriceListTree.h"

#include <QHash>
#include <QStringList>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <vector>

namespace brenzola::pastestore {

namespace {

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

} // namespace

Result<Pasted> paste(QSqlDatabase db, const QList<CopiedNode> &copied, const Target &target)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Result<Pasted>::failure(transaction.error());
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
        for (qsizetype start = 0; start < ids.size(); start += sql::idsPerStatement) {
            const QList<qint64> part = ids.mid(start, sql::idsPerStatement);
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
        const auto link = links.constFind(packNodeKey(node.kind, node.id));
        if (link == links.cend())
            continue;
        rows.append({node.kind, node.id, link.value()});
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

    // Every record gets its duplicate, identical but for the identifier: one statement per table.
    for (const NodeKind nodeKind : {NodeKind::List, NodeKind::Level, NodeKind::Item}) {
        if (!perKind.contains(nodeKind))
            continue;
        const Kind kind = kindOf(nodeKind);
        const TableDef *def = schema::table(kind.table);
        QStringList columns;
        QStringList copiedColumns;
        for (std::size_t i = 1; def && i < def->columns.size(); ++i) {
            columns.append(q(def->columns[i].name));
            copiedColumns.append(QStringLiteral("t.") + q(def->columns[i].name));
        }
        if (Status s = sql::execute(db,
                                    QStringLiteral("INSERT INTO %1 (%2, %3) SELECT c.%4, %5 FROM %6 c JOIN %1 t "
                                                   "ON t.%2 = c.%2 WHERE c.%2 <> 0")
                                        .arg(q(kind.table), q(kind.id), columns.join(QStringLiteral(", ")), q("IDRecord"),
                                             copiedColumns.join(QStringLiteral(", ")), q("tblCopia")));
            !s)
            return s;
    }

    // The links. A copied list is the new home of everything; otherwise the copied node hangs
    // from the target, and what was below it from the duplicates.
    Pasted pasted;
    for (const Copied &row : std::as_const(rows)) {
        if (row.kind == NodeKind::List)
            pasted.listId = row.duplicate;
    }
    const bool wholeList = pasted.listId != 0;
    if (!wholeList)
        pasted.listId = target.listId;
    const QString copia = q("tblCopia");
    const QString level = q("IDLivello");
    const QString upper = q("IDLivelloSuperiore");
    const QString record = q("IDRecord");
    // Levels whose upper level is part of the copy, or who hang from the list itself, go to
    // the target list; those below a copied level hang from its duplicate.
    if (Status s = sql::execute(db,
                                QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 IN (SELECT c.%4 FROM %5 c WHERE c.%3 <> 0 "
                                               "AND (c.%6 = 0 OR c.%6 IN (SELECT p.%3 FROM %5 p WHERE p.%3 <> 0)))")
                                    .arg(q("tblLivelli"), q("IDListino"), level, record, copia, upper),
                                {pasted.listId});
        !s)
        return s;
    if (Status s = sql::execute(db,
                                QStringLiteral("UPDATE %1 SET %2 = p.%3 FROM %4 c JOIN %4 p ON p.%5 = c.%2 "
                                               "WHERE p.%5 <> 0 AND c.%5 <> 0 AND %1.%5 = c.%3")
                                    .arg(q("tblLivelli"), upper, record, copia, level));
        !s)
        return s;
    if (Status s = sql::execute(db,
                                QStringLiteral("UPDATE %1 SET %2 = p.%3 FROM %4 c JOIN %4 p ON p.%2 = c.%5 "
                                               "WHERE p.%2 <> 0 AND c.%6 <> 0 AND %1.%6 = c.%3")
                                    .arg(q("tblVociListini"), level, record, copia, upper, q("IDVoceListino")));
        !s)
        return s;
    if (!wholeList && !copied.isEmpty()) {
        // The copied node itself hangs from the target.
        const CopiedNode &top = copied.last();
        for (const Copied &row : std::as_const(rows)) {
            if (row.kind != top.kind || row.id != top.id)
                continue;
            const Status s = top.kind == NodeKind::Level
                ? sql::execute(db, QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?").arg(q("tblLivelli"), q("IDListino"), upper, level),
                               {target.listId, target.upperLevelId, row.duplicate})
                : sql::execute(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q("tblVociListini"), level, q("IDVoceListino")),
                               {target.upperLevelId, row.duplicate});
            if (!s)
                return s;
        }
    }
    pasted.records = int(rows.size());
    if (Status s = transaction.commit(); !s)
        return s;
    return pasted;
}

} // namespace brenzola::pastestore
