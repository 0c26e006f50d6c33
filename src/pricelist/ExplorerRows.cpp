/*
 * Lists the children of one price-list tree node, given its key. A list node yields its top-level
 * levels; a level node yields its sublevels followed by its items. Each query's rows are sorted in
 * reading order before being appended. Items have no children, and a key that does not parse also
 * yields an empty list.
 */
#include "pricelist/ExplorerRows.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "pricelist/NodeKey.h"
#include "ui/ReadingOrder.h"

#include <QSqlQuery>

#include <algorithm>

namespace brenzola::explorer {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

// Each query must return id, text and two money columns in units, in that order. Sorting happens
// within a single call, so levels and items are sorted separately.
Status read(QSqlDatabase &db, const QString &sql, const QVariantList &values, NodeKind kind, QList<Row> &into)
{
    Result<QSqlQuery> ran = sql::query(db, sql, values);
    if (!ran)
        return ran.status();
    QSqlQuery &query = ran.value();
    QList<std::pair<qint64, Row>> found;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        found.append({id, Row{makeNodeKey(kind, id), query.value(1).toString(), kind == NodeKind::Level,
                              Money::fromUnits(query.value(2).toLongLong()), Money::fromUnits(query.value(3).toLongLong())}});
    }
    const ReadingOrder order;
    // The comparison receives each row's identifier along with its text.
    std::sort(found.begin(), found.end(), [&order](const auto &a, const auto &b) {
        return order(a.second.text, a.first, b.second.text, b.first);
    });
    for (auto &[id, row] : found)
        into.append(std::move(row));
    return {};
}

} // namespace

Result<QList<Row>> rows(QSqlDatabase db, const QString &key)
{
    QList<Row> result;
    const std::optional<ParsedNodeKey> node = parseNodeKey(key);
    // A key that does not parse, or one that names an item, gives an empty successful result
    // rather than a failure.
    if (!node || node->kind == NodeKind::Item)
        return result;
    const QString levels = QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE ")
                               .arg(q("IDLivello"), q("strDescrizione"), q("curRicarico"), q("curSconto"), q("tblLivelli"));
    if (node->kind == NodeKind::List) {
        // IDLivelloSuperiore = 0 marks the levels that sit directly under the list.
        if (Status s = read(db, levels + QStringLiteral("%1 = ? AND %2 = 0").arg(q("IDListino"), q("IDLivelloSuperiore")),
                            {node->id}, NodeKind::Level, result);
            !s)
            return s;
        return result;
    }
    // Here node->id is a level's identifier, which both the sublevel query and the item query use.
    if (Status s = read(db, levels + QStringLiteral("%1 = ?").arg(q("IDLivelloSuperiore")), {node->id}, NodeKind::Level,
                        result);
        !s)
        return s;
    if (Status s = read(db,
                        QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ?")
                            .arg(q("IDVoceListino"), q("strDescrizione"), q("curRicaricoPercentuale"),
                                 q("curScontoPercentuale"), q("tblVociListini"), q("IDLivello")),
                        {node->id}, NodeKind::Item, result);
        !s)
        return s;
    return result;
}

} // namespace brenzola::explorer
