#include "pricelist/ListLoader.h"
#include "core/Database.h"

#include <QCollator>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <numeric>

namespace brenzola::listloader {

namespace {

QCollator readingCollator()
{
    QCollator collator(QLocale(QLocale::Italian, QLocale::Italy));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Names made of ASCII characters only are by far the most common. Between two of them the
// collation comes down to comparing, character by character, each character's place in the
// collation's own order of the ASCII characters (a capital and its small letter sharing one,
// characters the collation ignores left out), with the shorter name first when one is the
// start of the other. That order is learnt from the collator itself, once, and checked: only
// if every character's difference outweighs whatever follows it, and the ignored characters
// really change nothing, is it used. Any other name goes to the collator.
class AsciiOrder {
public:
    AsciiOrder()
    {
        const QCollator collator = readingCollator();
        const auto text = [](int c) { return QString(QChar(char16_t(c))); };

        // Ignored characters (most control characters) keep rank 0. They are found beside a
        // letter: the collator puts an empty name before every other, ignored or not.
        const QString probe = QStringLiteral("a");
        std::vector<int> chars;
        for (int c = 0; c < 128; ++c) {
            if (collator.compare(text(c) + probe, probe) != 0)
                chars.push_back(c);
        }
        std::stable_sort(chars.begin(), chars.end(), [&](int a, int b) { return collator.compare(text(a), text(b)) < 0; });
        int rank = 0;
        for (std::size_t n = 0; n < chars.size(); ++n) {
            if (n == 0 || collator.compare(text(chars[n - 1]), text(chars[n])) != 0)
                ++rank;
            m_rank[chars[n]] = quint8(rank);
        }

        if (chars.empty())
            return;
        const int lowest = chars.front();
        const int highest = chars.back();
        for (int a = 0; a < 128; ++a) {
            if (m_rank[a] == 0) {
                // Ignored wherever it stands.
                if (collator.compare(text(lowest) + text(a) + text(highest), text(lowest) + text(highest)) != 0)
                    return;
                continue;
            }
            for (int b = 0; b < 128; ++b) {
                if (m_rank[b] == 0)
                    continue;
                const int expected = m_rank[a] == m_rank[b] ? 0 : (m_rank[a] < m_rank[b] ? -1 : 1);
                // The first difference decides, whatever follows; equal characters pass the
                // decision on.
                const int first = collator.compare(text(a) + text(highest), text(b) + text(lowest));
                const int then = collator.compare(text(a) + text(lowest), text(b) + text(highest));
                if (expected != 0 ? (std::clamp(first, -1, 1) != expected || std::clamp(then, -1, 1) != expected)
                                  : (first <= 0 || then >= 0))
                    return;
            }
        }
        m_usable = true;
    }

    bool usable() const { return m_usable; }

    static bool isAscii(QStringView text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    }

    // Both names ASCII. As the collator does, an empty name comes before every other, even
    // one made of ignored characters only.
    int compare(QStringView a, QStringView b) const
    {
        if (a.isEmpty() || b.isEmpty())
            return (a.isEmpty() ? 0 : 1) - (b.isEmpty() ? 0 : 1);
        qsizetype i = 0;
        qsizetype j = 0;
        for (;;) {
            while (i < a.size() && m_rank[a[i].unicode()] == 0)
                ++i;
            while (j < b.size() && m_rank[b[j].unicode()] == 0)
                ++j;
            if (i == a.size() || j == b.size())
                return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
            const int difference = int(m_rank[a[i].unicode()]) - int(m_rank[b[j].unicode()]);
            if (difference != 0)
                return difference;
            ++i;
            ++j;
        }
    }

private:
    std::array<quint8, 128> m_rank{};
    bool m_usable = false;
};

const AsciiOrder &asciiOrder()
{
    static const AsciiOrder order;
    return order;
}

// Above this many names, when some are not ASCII, a sort turns every name into its collation
// key once and then compares keys byte by byte; below it, comparing the names themselves is
// cheaper than making the keys. Most levels hold a few dozen items.
constexpr std::size_t sortKeyThreshold = 512;

// Which rows have names the ASCII order can compare.
template <typename Row>
std::vector<char> plainNames(const std::vector<Row> &rows)
{
    std::vector<char> plain(rows.size(), 0);
    if (asciiOrder().usable()) {
        for (std::size_t row = 0; row < rows.size(); ++row)
            plain[row] = AsciiOrder::isAscii(rows[row].text);
    }
    return plain;
}

// The positions of the rows of subset, in reading order.
template <typename Row>
std::vector<int> readingOrder(const QCollator &collator, const std::vector<Row> &rows, const std::vector<char> &plain,
                              const std::vector<int> &subset)
{
    const AsciiOrder &ascii = asciiOrder();
    const bool allPlain =
        std::all_of(subset.begin(), subset.end(), [&plain](int row) { return plain[std::size_t(row)] != 0; });

    std::vector<int> order = subset;
    if (allPlain || subset.size() <= sortKeyThreshold) {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int byName = plain[std::size_t(a)] && plain[std::size_t(b)]
                                   ? ascii.compare(rows[a].text, rows[b].text)
                                   : collator.compare(rows[a].text, rows[b].text);
            return byName != 0 ? byName < 0 : rows[a].id < rows[b].id;
        });
        return order;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(subset.size());
    for (const int row : subset)
        keys.push_back(collator.sortKey(rows[row].text));
    std::vector<int> positions(subset.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::sort(positions.begin(), positions.end(), [&](int a, int b) {
        // The collator puts an empty name first; the keys would make it equal to a name of
        // ignored characters.
        const bool emptyA = rows[subset[a]].text.isEmpty();
        const bool emptyB = rows[subset[b]].text.isEmpty();
        const int byName = emptyA || emptyB ? int(emptyB) - int(emptyA) : keys[a].compare(keys[b]);
        return byName != 0 ? byName < 0 : rows[subset[a]].id < rows[subset[b]].id;
    });
    for (std::size_t n = 0; n < positions.size(); ++n)
        order[n] = subset[positions[n]];
    return order;
}

template <typename Row>
std::vector<int> readingOrder(const QCollator &collator, const std::vector<Row> &rows)
{
    std::vector<int> all(rows.size());
    std::iota(all.begin(), all.end(), 0);
    return readingOrder(collator, rows, plainNames(rows), all);
}

template <typename Row>
void sortRows(std::vector<Row> &rows)
{
    const std::vector<int> order = readingOrder(readingCollator(), rows);
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const int row : order)
        sorted.push_back(std::move(rows[row]));
    rows = std::move(sorted);
}

} // namespace

void sortForReading(std::vector<LevelRow> &levels)
{
    sortRows(levels);
}

void sortForReading(std::vector<ItemRow> &items)
{
    sortRows(items);
}

std::vector<ChildRow> arrangeChildren(NodeKind nodeKind, qint64 nodeId, const QString &levelText,
                                      std::vector<ItemRow> items, std::vector<LevelRow> levels)
{
    std::vector<ChildRow> children;
    children.reserve(items.size() + levels.size());
    const bool underList = nodeKind == NodeKind::List;
    if (!underList) {
        // The level takes its own place among its sub-levels; those after it come first.
        levels.push_back({nodeId, -1, levelText});
    }
    sortForReading(levels);
    if (!underList) {
        const auto self = std::find_if(levels.begin(), levels.end(), [](const LevelRow &row) { return row.upperId == -1; });
        std::rotate(levels.begin(), self, levels.end());
        levels.erase(levels.begin());
        sortForReading(items);
        for (ItemRow &item : items)
            children.push_back({NodeKind::Item, item.id, std::move(item.text)});
    }
    for (LevelRow &level : levels)
        children.push_back({NodeKind::Level, level.id, std::move(level.text)});
    return children;
}

LoadedList arrangeList(qint64 listId, const QString &title, ListRows rows)
{
    std::vector<LevelRow> &levels = rows.levels;
    std::vector<ItemRow> &items = rows.items;
    const int levelCount = int(levels.size());

    const QCollator collator = readingCollator();
    const std::vector<int> byReading = readingOrder(collator, levels);
    std::vector<int> rank(levelCount);
    for (int position = 0; position < levelCount; ++position)
        rank[byReading[position]] = position;

    // The first level in reading order holds a key; a later row with the same identifier
    // would find its key taken and be passed over.
    QHash<qint64, int> levelById;
    levelById.reserve(levelCount);
    for (const int level : byReading) {
        if (!levelById.contains(levels[level].id))
            levelById.insert(levels[level].id, level);
    }

    std::vector<int> attached;
    attached.reserve(levelCount);
    std::vector<std::vector<int>> below(levelCount);
    for (const int level : byReading) {
        if (levelById.value(levels[level].id) != level)
            continue;
        const qint64 upper = levels[level].upperId;
        if (upper == 0) {
            attached.push_back(level);
        } else if (const auto found = levelById.constFind(upper); found != levelById.constEnd()) {
            below[found.value()].push_back(level);
        }
    }

    // Top levels arrive in the first pass. A sub-level arrives in its upper level's pass when
    // the passes reach it after the upper level, else in the next one. Levels that hang from
    // nothing reachable (a missing upper level, a loop) are never reached here.
    std::vector<int> pass(levelCount, 0);
    for (const int top : attached)
        pass[top] = 1;
    for (std::size_t next = 0; next < attached.size(); ++next) {
        const int upper = attached[next];
        for (const int level : below[upper]) {
            pass[level] = pass[upper] + (rank[level] < rank[upper] ? 1 : 0);
            attached.push_back(level);
        }
    }
    std::sort(attached.begin(), attached.end(), [&](int a, int b) {
        return pass[a] != pass[b] ? pass[a] < pass[b] : rank[a] < rank[b];
    });

    const std::vector<char> plainItems = plainNames(items);
    std::vector<std::vector<int>> itemsOf(levelCount);
    for (int item = 0; item < int(items.size()); ++item) {
        if (const auto found = levelById.constFind(items[item].levelId); found != levelById.constEnd())
            itemsOf[found.value()].push_back(item);
    }

    LoadedList nodes;
    nodes.reserve(1 + attached.size() + items.size());
    nodes.push_back({NodeKind::List, listId, title, -1});
    QHash<qint64, int> shownLevel;   // level identifier -> its position in nodes
    shownLevel.reserve(qsizetype(attached.size()));
    for (const int level : attached) {
        LevelRow &row = levels[level];
        const int parent = row.upperId == 0 ? 0 : shownLevel.value(row.upperId);
        const int position = int(nodes.size());
        nodes.push_back({NodeKind::Level, row.id, std::move(row.text), parent});
        shownLevel.insert(row.id, position);
        if (itemsOf[level].empty())
            continue;
        for (const int item : readingOrder(collator, items, plainItems, itemsOf[level]))
            nodes.push_back({NodeKind::Item, items[item].id, std::move(items[item].text), position});
    }
    return nodes;
}

PriceListTree treeOf(qint64 listId, const LoadedList &nodes)
{
    PriceListTree tree(listId, nodes.empty() ? QString() : nodes.front().text);
    tree.reserve(qsizetype(nodes.size()));
    std::vector<TreeNode *> made(nodes.size(), nullptr);
    if (!nodes.empty())
        made[0] = tree.root();
    for (std::size_t n = 1; n < nodes.size(); ++n) {
        const LoadedNode &node = nodes[n];
        if (TreeNode *parent = made[node.parent])
            made[n] = tree.append(*parent, node.kind, node.id, node.text);
    }
    return tree;
}

PriceListTree buildListTree(qint64 listId, const QString &title, ListRows rows)
{
    return treeOf(listId, arrangeList(listId, title, std::move(rows)));
}

Result<ListRows> readListRows(QSqlDatabase db, qint64 listId)
{
    ListRows rows;

    QSqlQuery levels(db);
    levels.setForwardOnly(true);
    levels.prepare(QStringLiteral("SELECT \"IDLivello\", \"IDLivelloSuperiore\", \"strDescrizione\" "
                                  "FROM \"tblLivelli\" WHERE \"IDListino\" = ?"));
    levels.addBindValue(listId);
    if (!levels.exec())
        return Result<ListRows>::failure(database::errorText(levels));
    while (levels.next())
        rows.levels.push_back({levels.value(0).toLongLong(), levels.value(1).toLongLong(), levels.value(2).toString()});

    QSqlQuery items(db);
    items.setForwardOnly(true);
    items.prepare(QStringLiteral("SELECT v.\"IDVoceListino\", v.\"IDLivello\", v.\"strDescrizione\" "
                                 "FROM \"tblVociListini\" v JOIN \"tblLivelli\" l ON l.\"IDLivello\" = v.\"IDLivello\" "
                                 "WHERE l.\"IDListino\" = ?"));
    items.addBindValue(listId);
    if (!items.exec())
        return Result<ListRows>::failure(database::errorText(items));
    while (items.next())
        rows.items.push_back({items.value(0).toLongLong(), items.value(1).toLongLong(), items.value(2).toString()});

    return rows;
}

Result<LoadedList> loadList(QSqlDatabase db, qint64 listId, const QString &title)
{
    Result<ListRows> rows = readListRows(db, listId);
    if (!rows)
        return rows.status();
    return arrangeList(listId, title, std::move(rows).value());
}

Result<PriceListTree> loadListTree(QSqlDatabase db, qint64 listId, const QString &title)
{
    Result<LoadedList> nodes = loadList(db, listId, title);
    if (!nodes)
        return nodes.status();
    return treeOf(listId, nodes.value());
}

} // namespace brenzola::listloader
