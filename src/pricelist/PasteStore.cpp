#include "pricelist/PasteStore.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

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

    // The working table: one row per copied record still there, with what it hangs from.
    QList<Copied> rows;
    for (const CopiedNode &node : copied) {
        const Kind kind = kindOf(node.kind);
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(kind.link.empty() ? QStringLiteral("0") : q(kind.link), q(kind.table), q(kind.id)));
        query.addBindValue(node.id);
        if (!query.exec())
            return Result<Pasted>::failure(query.lastError().text());
        if (!query.next())
            continue;
        const Copied row{node.kind, node.id, query.value(0).toLongLong()};
        rows.append(row);
        if (Status s = sql::execute(db,
                           QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, 0)")
                               .arg(q("tblCopia"), q("IDListino"), q("IDLivello"), q("IDVoceListino"),
                                    q("IDLivelloSuperiore"), q("IDRecord")),
                           {node.kind == NodeKind::List ? row.id : 0, node.kind == NodeKind::Level ? row.id : 0,
                            node.kind == NodeKind::Item ? row.id : 0, row.link});
            !s)
            return s;
    }

    // Every record gets its duplicate, identical but for the identifier.
    for (Copied &row : rows) {
        const Kind kind = kindOf(row.kind);
        const Result<int> id = GetFreeID(transaction, schema::name(kind.table), schema::name(kind.id));
        if (!id)
            return id.status();
        row.duplicate = id.value();
        if (Status s = sql::copyRow(db, kind.table, kind.table, row.id, row.duplicate); !s)
            return s;
        if (Status s = sql::execute(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q("tblCopia"), q("IDRecord"), q(kind.id)),
                           {row.duplicate, row.id});
            !s)
            return s;
    }

    // The links: a copied list is the new home of everything; otherwise the copied node
    // hangs from the target, and what was below it from the duplicates.
    Pasted pasted;
    QHash<qint64, qint64> newLevels;
    for (const Copied &row : std::as_const(rows)) {
        if (row.kind == NodeKind::List)
            pasted.listId = row.duplicate;
        if (row.kind == NodeKind::Level)
            newLevels.insert(row.id, row.duplicate);
    }
    const bool wholeList = pasted.listId != 0;
    if (!wholeList)
        pasted.listId = target.listId;
    const CopiedNode &top = copied.isEmpty() ? CopiedNode{NodeKind::List, 0} : copied.last();
    for (const Copied &row : std::as_const(rows)) {
        if (row.kind == NodeKind::Level) {
            qint64 upper = row.link;
            if (!wholeList && row.kind == top.kind && row.id == top.id)
                upper = target.upperLevelId;
            else if (row.link != 0 && newLevels.contains(row.link))
                upper = newLevels.value(row.link);
            else if (row.link != 0)
                continue;   // its upper level is not part of the copy: it keeps the copied links
            if (Status s = sql::execute(db,
                               QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                                   .arg(q("tblLivelli"), q("IDListino"), q("IDLivelloSuperiore"), q("IDLivello")),
                               {pasted.listId, upper, row.duplicate});
                !s)
                return s;
        } else if (row.kind == NodeKind::Item) {
            const qint64 level = newLevels.value(row.link, target.upperLevelId);
            if (Status s = sql::execute(db,
                               QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q("tblVociListini"), q("IDLivello"), q("IDVoceListino")),
                               {level, row.duplicate});
                !s)
                return s;
        }
    }
    pasted.records = int(rows.size());
    if (Status s = transaction.commit(); !s)
        return s;
    return pasted;
}

} // namespace brenzola::pastestore
