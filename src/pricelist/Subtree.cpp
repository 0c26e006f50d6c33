/*
 * Answers what lies below a list or a level straight from the tables. locateSubtree checks that
 * the start still exists and finds its list and whether the tree shows it. subtreeLevelsSql turns
 * that start into a recursive WITH clause with its bound values. subtree and subtreeInTreeOrder
 * each put their own SELECT after that clause; the second arranges the rows into the tree's order
 * with listloader::arrangeChildren. Query results are closed with finish() before a later
 * statement runs on the same connection.
 */
#include "pricelist/Subtree.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "pricelist/ListLoader.h"

#include <QHash>

namespace brenzola {

namespace {

// Every table and column name in the statements goes through schema::quoted.
QString q(std::string_view name)
{
    return schema::quoted(name);
}

} // namespace

QString subtreeLevelsTable()
{
    return q("cteSottoalbero");
}

Result<std::optional<SubtreeStart>> locateSubtree(QSqlDatabase db, NodeKind kind, qint64 id)
{
    // An item has nothing below it. This is a failure with a message, not the empty answer that
    // means the record is gone.
    if (kind == NodeKind::Item)
        return Result<std::optional<SubtreeStart>>::failure(uiText({"FINESTRE DEI LISTINI", "Voce Senza Sotto"}));
    const bool fromList = kind == NodeKind::List;
    // For a list the query reads its own row in tblListini; for a level it reads its row in
    // tblLivelli, and the list found there becomes listId. No row means the start is gone.
    auto owner = sql::query(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(q("IDListino"), q(fromList ? "tblListini" : "tblLivelli"),
                                         q(fromList ? "IDListino" : "IDLivello")),
                            {id});
    if (!owner)
        return owner.status();
    if (!owner.value().next())
        return std::optional<SubtreeStart>();
    // shown stays true for a list, which the tree always shows.
    SubtreeStart start{kind, id, owner.value().value(0).toLongLong(), true};
    owner.value().finish();
    if (fromList)
        return std::optional<SubtreeStart>(start);

    // Up the chain from the level: the tree shows it when some level of the chain hangs from
    // the list itself. UNION stops the walk at the first level met twice, so a loop ends.
    auto chain = sql::query(db, QStringLiteral("WITH RECURSIVE %1(%2, %3) AS (SELECT %2, %3 FROM %4 WHERE %2 = ? "
                                               "UNION SELECT l.%2, l.%3 FROM %4 l JOIN %1 a ON l.%2 = a.%3 "
                                               "WHERE l.%5 = ?) "
                                               "SELECT COUNT(*) FROM %1 WHERE COALESCE(%3, 0) = 0")
                                    .arg(q("cteSopra"), q("IDLivello"), q("IDLivelloSuperiore"), q("tblLivelli"),
                                         q("IDListino")),
                            {id, start.listId});
    if (!chain)
        return chain.status();
    // Counts the levels of the chain that have no upper level (NULL or 0). Level 7 under 3, under
    // nothing, gives the rows (7,3) and (3,0): one top, so it is shown. A loop 7→3→7 gives (7,3),
    // (3,7) and then (7,3) again, which UNION drops: no top, not shown. The chain stays inside the
    // start's list, so an upper level in another list ends it without a top.
    start.shown = chain.value().next() && chain.value().value(0).toLongLong() > 0;
    chain.value().finish();
    return std::optional<SubtreeStart>(start);
}

// The placeholders %1 to %5 are filled at the end, and the ? values are listed in the order they
// appear. A list starts from its levels with no upper level; a level starts from itself, if it is
// still in its list. The recursive step adds levels of the same list whose upper level is already
// in the set, never the start level. For level 5 in list 2 the values are 5, 2, 2, 5; for list 2
// they are 2, 2, 0.
SubtreeSql subtreeLevelsSql(const SubtreeStart &start)
{
    // The walk never comes back to the start level: that is all a loop through it could do,
    // and a level below a start that is not in a loop cannot be in one. So the plain
    // UNION ALL always ends, and no level comes twice.
    const QString top = start.kind == NodeKind::List
        ? QStringLiteral("SELECT %2 FROM %4 WHERE %5 = ? AND COALESCE(%3, 0) = 0")
        : QStringLiteral("SELECT %2 FROM %4 WHERE %2 = ? AND %5 = ?");
    const QString with = QStringLiteral("WITH RECURSIVE %1(%2) AS (") + top
        + QStringLiteral(" UNION ALL SELECT l.%2 FROM %4 l JOIN %1 s ON l.%3 = s.%2 WHERE l.%5 = ? AND l.%2 <> ?) ");
    const QVariantList topValues = start.kind == NodeKind::List ? QVariantList{start.listId}
                                                                 : QVariantList{start.id, start.listId};
    const qint64 never = start.kind == NodeKind::List ? 0 : start.id;
    return {with.arg(subtreeLevelsTable(), q("IDLivello"), q("IDLivelloSuperiore"), q("tblLivelli"), q("IDListino")),
            topValues + QVariantList{start.listId, never}};
}

// Runs the clause twice, once listing the levels and once joining the items to them. The set holds
// the start level itself, so its items are counted while the level is dropped from levels. A list
// has no row of its own in the set and loses nothing.
Result<std::optional<Subtree>> subtree(QSqlDatabase db, NodeKind kind, qint64 id)
{
    const Result<std::optional<SubtreeStart>> located = locateSubtree(db, kind, id);
    if (!located)
        return located.status();
    if (!located->has_value())
        return std::optional<Subtree>();
    Subtree found{**located, {}, {}};
    const SubtreeSql levels = subtreeLevelsSql(found.start);

    auto levelRows = sql::query(db, levels.with + QStringLiteral("SELECT %1 FROM %2")
                                                      .arg(q("IDLivello"), subtreeLevelsTable()),
                                levels.values);
    if (!levelRows)
        return levelRows.status();
    const bool fromLevel = kind == NodeKind::Level;
    while (levelRows.value().next()) {
        const qint64 level = levelRows.value().value(0).toLongLong();
        if (!(fromLevel && level == id))
            found.levels.push_back(level);
    }
    levelRows.value().finish();

    auto itemRows = sql::query(db, levels.with + QStringLiteral("SELECT v.%1 FROM %2 v JOIN %3 s ON s.%4 = v.%4")
                                                     .arg(q("IDVoceListino"), q("tblVociListini"), subtreeLevelsTable(),
                                                          q("IDLivello")),
                               levels.values);
    if (!itemRows)
        return itemRows.status();
    while (itemRows.value().next())
        found.items.push_back(itemRows.value().value(0).toLongLong());
    return std::optional<Subtree>(std::move(found));
}

// An item only has to exist. Levels and lists go through locateSubtree and the same clause as
// subtree().
Result<std::optional<std::vector<SubtreeNode>>> subtreeInTreeOrder(QSqlDatabase db, NodeKind kind, qint64 id)
{
    using Found = std::optional<std::vector<SubtreeNode>>;
    if (kind == NodeKind::Item) {
        auto item = sql::query(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(q("tblVociListini"), q("IDVoceListino")),
                               {id});
        if (!item)
            return item.status();
        if (!item.value().next())
            return Found();
        return Found(std::vector<SubtreeNode>{{NodeKind::Item, id}});
    }
    const Result<std::optional<SubtreeStart>> located = locateSubtree(db, kind, id);
    if (!located)
        return located.status();
    if (!located->has_value())
        return Found();
    const SubtreeStart start = **located;
    const SubtreeSql levels = subtreeLevelsSql(start);

    // Every level of the sub-tree with its upper level and name, the start level included,
    // and their items; then each node's children are put in the tree's order, as the loader
    // and the model put them.
    QHash<qint64, std::vector<listloader::LevelRow>> levelsUnder;
    // levelText keeps every name, the start level's too, to hand to arrangeChildren. levelsUnder
    // groups the levels by upper level, with top levels under 0, the key the list is expanded
    // with.
    QHash<qint64, QString> levelText;
    auto levelRows = sql::query(db, levels.with
                                        + QStringLiteral("SELECT l.%1, COALESCE(l.%2, 0), l.%3 FROM %4 l JOIN %5 s ON s.%1 = l.%1")
                                              .arg(q("IDLivello"), q("IDLivelloSuperiore"), q("strDescrizione"),
                                                   q("tblLivelli"), subtreeLevelsTable()),
                                levels.values);
    if (!levelRows)
        return levelRows.status();
    while (levelRows.value().next()) {
        const qint64 level = levelRows.value().value(0).toLongLong();
        const qint64 upper = levelRows.value().value(1).toLongLong();
        const QString text = levelRows.value().value(2).toString();
        levelText.insert(level, text);
        // The start level is left out of levelsUnder: it is expanded itself, not listed as a child
        // of an upper level that lies outside the walk.
        if (kind == NodeKind::Level && level == id)
            continue;
        levelsUnder[upper].push_back({level, upper, text});
    }
    levelRows.value().finish();

    QHash<qint64, std::vector<listloader::ItemRow>> itemsIn;
    auto itemRows = sql::query(db, levels.with
                                       + QStringLiteral("SELECT v.%1, v.%2, v.%3 FROM %4 v JOIN %5 s ON s.%2 = v.%2")
                                             .arg(q("IDVoceListino"), q("IDLivello"), q("strDescrizione"),
                                                  q("tblVociListini"), subtreeLevelsTable()),
                               levels.values);
    if (!itemRows)
        return itemRows.status();
    while (itemRows.value().next()) {
        const qint64 level = itemRows.value().value(1).toLongLong();
        itemsIn[level].push_back({itemRows.value().value(0).toLongLong(), level, itemRows.value().value(2).toString()});
    }
    itemRows.value().finish();

    // Depth first without recursion: a deep chain of levels must not exhaust the stack.
    std::vector<SubtreeNode> order;
    // Room for the levels and the start; items make the vector grow beyond that.
    order.reserve(std::size_t(levelText.size()) + 1);
    struct Pending {
        SubtreeNode node;
        bool expanded;
    };
    // A list or level is popped twice. The first time it is pushed back marked expanded, with its
    // children above it; once they are all out, it is added to order. Items go straight to order.
    // For list L whose children are arranged as A (holding item i) and B, the order is i, A, B, L.
    std::vector<Pending> stack{{{kind, id}, false}};
    while (!stack.empty()) {
        Pending current = stack.back();
        stack.pop_back();
        if (current.expanded || current.node.kind == NodeKind::Item) {
            order.push_back(current.node);
            continue;
        }
        stack.push_back({current.node, true});
        const qint64 under = current.node.kind == NodeKind::List ? 0 : current.node.id;
        // take() removes each group as it is used, so a level's children are handed out once.
        std::vector<listloader::ChildRow> children =
            listloader::arrangeChildren(current.node.kind, current.node.id, levelText.value(current.node.id),
                                        itemsIn.take(under), levelsUnder.take(under));
        // Pushed last to first, so that the first child is visited first.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back({{child->kind, child->id}, false});
    }
    return Found(std::move(order));
}

} // namespace brenzola
