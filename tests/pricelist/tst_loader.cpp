/*
 * Checks that listloader::loadListTree builds a list's tree the way ruleOutline here rebuilds it.
 * Levels and items are sorted with ReadingOrder, each level is attached in repeated passes once
 * its upper level is present, its items follow it, and unreachable levels and their items are left
 * out. initTestCase inserts the fixed cases, each as its own list with its own IDs, into one
 * TestDatabase. Random draws add further lists, each compared with the outline ruleOutline
 * computes from the same rows. sortForReading is checked separately against std::sort with
 * ReadingOrder on random names. Outlines are node keys followed by text, indented two spaces per
 * depth.
 */
#include "core/Transaction.h"
#include "pricelist/ListLoader.h"
#include "support/TestDatabase.h"
#include "ui/ReadingOrder.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace brenzola;
using namespace brenzola::listloader;
using brenzola::test::TestDatabase;

namespace {

// An upper of 0 makes a top level, because its LV key is the no-upper-level key.
struct Level {
    qint64 id;
    qint64 upper;
    const char *text;
};

struct Item {
    qint64 id;
    qint64 level;
    const char *text;
};

// Each insert is a prepared statement bound positionally. A failure logs the SQL and the driver's
// error and returns false, so callers chain inserts with && or wrap them in QVERIFY.
class Rows {
public:
    explicit Rows(QSqlDatabase db) : m_db(std::move(db)) {}

    bool list(qint64 id, const QString &title)
    {
        return exec(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") VALUES (?, ?, ?)"),
                    {id, title, true});
    }
    bool level(qint64 list, qint64 id, qint64 upper, const QString &text)
    {
        return exec(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                   "\"strDescrizione\") VALUES (?, ?, ?, ?)"),
                    {id, upper, list, text});
    }
    // Items get only an ID, a level and a description, with no code or cost.
    bool item(qint64 id, qint64 level, const QString &text)
    {
        return exec(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\") "
                                   "VALUES (?, ?, ?)"),
                    {id, level, text});
    }

private:
    bool exec(const QString &sql, const QVariantList &values)
    {
        QSqlQuery query(m_db);
        query.prepare(sql);
        // Values are bound in list order, which must match the order of the ? placeholders.
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            qWarning().noquote() << sql << query.lastError().text();
            return false;
        }
        return true;
    }

    QSqlDatabase m_db;
};

// The rule as it reads: passes over the levels in reading order, each level attached once its
// upper level is in the tree, with its items right after it, until a pass attaches nothing.
QStringList ruleOutline(qint64 listId, const QString &title, std::vector<LevelRow> levels, std::vector<ItemRow> items)
{
    // The vectors are taken by value, so sorting them leaves the caller's rows untouched. Names
    // that compare equal are ordered by ID.
    const ReadingOrder order;
    std::sort(levels.begin(), levels.end(), [&](const LevelRow &a, const LevelRow &b) { return order(a.text, a.id, b.text, b.id); });
    std::sort(items.begin(), items.end(), [&](const ItemRow &a, const ItemRow &b) { return order(a.text, a.id, b.text, b.id); });

    struct Node {
        QString line;
        std::vector<int> children;
    };
    // Node 0 is always the list. byKey maps each node key to its index in nodes, and children keep
    // insertion order, which becomes display order.
    std::vector<Node> nodes;
    QHash<QString, int> byKey;
    const auto add = [&](int parent, const QString &key, const QString &text) {
        nodes.push_back({key + u' ' + text, {}});
        byKey.insert(key, int(nodes.size()) - 1);
        if (parent >= 0)
            nodes[parent].children.push_back(int(nodes.size()) - 1);
    };
    const QString listKey = makeNodeKey(NodeKind::List, listId);
    add(-1, listKey, title);

    const int total = int(levels.size());
    int added = 0;
    for (;;) {
        int addedThisPass = 0;
        // One pass walks all levels in reading order. A level is attached only when its upper
        // level already is. A level under a missing level, under itself or in a loop therefore
        // never is, and neither are its items.
        for (const LevelRow &level : levels) {
            const QString key = makeNodeKey(NodeKind::Level, level.id);
            if (byKey.contains(key))
                continue;
            QString upper = makeNodeKey(NodeKind::Level, level.upperId);
            // An upper level of 0 hangs the level directly under the list node.
            if (isNoUpperLevel(upper))
                upper = listKey;
            if (!byKey.contains(upper))
                continue;
            add(byKey.value(upper), key, level.text);
            ++added;
            ++addedThisPass;
            // A level's items are added right after it, before any later level of the same pass.
            // This is why a sub-level that sorts before its upper level lands after that level's
            // items.
            for (const ItemRow &item : items) {
                if (item.levelId == level.id)
                    add(byKey.value(key), makeNodeKey(NodeKind::Item, item.id), item.text);
            }
        }
        // The second test ends the loop when orphans remain. For example, list 8 attaches E and F
        // in pass one, then D, C, B and A in one pass each, and stops after pass five with all six
        // levels attached.
        if (added >= total || addedThisPass == 0)
            break;
    }

    QStringList lines;
    // std::function is needed because the lambda calls itself. The writing is depth-first, with
    // two spaces per depth.
    const std::function<void(int, int)> write = [&](int node, int depth) {
        lines.append(QString(depth * 2, u' ') + nodes[node].line);
        for (const int child : nodes[node].children)
            write(child, depth + 1);
    };
    write(0, 0);
    return lines;
}

} // namespace

class TestLoader : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->error().isEmpty(), qPrintable(m_db->error()));
        Rows rows(m_db->db());

        // Each case is a list of its own; none may see another's rows.
        const auto fill = [&rows](qint64 list, const char *title, std::initializer_list<Level> levels,
                                  std::initializer_list<Item> items) {
            bool ok = rows.list(list, QString::fromUtf8(title));
            for (const Level &level : levels)
                ok = ok && rows.level(list, level.id, level.upper, QString::fromUtf8(level.text));
            for (const Item &item : items)
                ok = ok && rows.item(item.id, item.level, QString::fromUtf8(item.text));
            return ok;
        };
        QVERIFY(fill(1, "Bevande e acque", {{1, 0, "Bevande"}, {2, 1, "Acque"}},
                     {{1, 1, "Succo di arancia"}, {2, 1, "Aranciata"}, {3, 2, "Naturale"}}));
        QVERIFY(fill(2, "Quattro livelli", {{11, 0, "A"}, {12, 14, "B"}, {13, 11, "C"}, {14, 0, "D"}}, {}));
        // Level 22 hangs under 99, which does not exist. Level 23 hangs under 22, levels 24 and 25
        // hang under each other, and level 26 hangs under itself. Only Pane can be reached.
        QVERIFY(fill(3, "Orfani",
                     {{21, 0, "Pane"}, {22, 99, "Dolci"}, {23, 22, "Biscotti"}, {24, 25, "Cerchio"}, {25, 24, "Giro"},
                      {26, 26, "Se stesso"}},
                     {{21, 21, "Rosetta"}, {22, 22, "Torta"}, {23, 23, "Frollini"}, {24, 24, "Anello"}}));
        QVERIFY(fill(4, "Senza livelli", {}, {}));
        QVERIFY(fill(5, "Omonimi", {{31, 0, "Viti"}},
                     {{37, 31, "Vite"}, {33, 31, "Vite"}, {35, 31, "vite"}, {34, 31, "VITE"}}));
        QVERIFY(fill(6, "Maiuscole",
                     {{41, 0, "zucca"}, {42, 0, "Banana"}, {43, 0, "arancia"}, {44, 0, "Élite"}, {45, 0, "Ciliegia"}},
                     {{41, 42, "pera"}, {42, 42, "Mela"}, {43, 42, "ananas"}}));
        QVERIFY(fill(7, "Dopo i fratelli", {{51, 0, "M"}, {52, 51, "A"}, {53, 51, "Z"}}, {{51, 51, "Voce"}}));
        QVERIFY(fill(8, "Cinque passate",
                     {{61, 0, "E"}, {62, 61, "D"}, {63, 62, "C"}, {64, 63, "B"}, {65, 64, "A"}, {66, 61, "F"}},
                     {{61, 65, "In fondo"}, {62, 61, "In cima"}}));
    }

    void loadsTheTreeOfTheRule_data()
    {
        QTest::addColumn<qint64>("list");
        QTest::addColumn<QStringList>("outline");

        // Acque sorts before Bevande, so it arrives in the second pass, after Bevande's items.
        QTest::newRow("sub-level after the items") << qint64(1)
                                                   << QStringList{"LS00000001 Bevande e acque",
                                                                  "  LV00000001 Bevande",
                                                                  "    EL00000002 Aranciata",
                                                                  "    EL00000001 Succo di arancia",
                                                                  "    LV00000002 Acque",
                                                                  "      EL00000003 Naturale"};
        // Levels sort as A, B, C, D. In pass one A, C and D attach, but B skips because D is not
        // yet there; B attaches in pass two.
        QTest::newRow("B under D") << qint64(2)
                                   << QStringList{"LS00000002 Quattro livelli", "  LV00000011 A", "    LV00000013 C",
                                                  "  LV00000014 D", "    LV00000012 B"};
        // A missing upper level, a level under it, two levels under each other, a level under
        // itself: none of them, nor their items, is shown.
        QTest::newRow("orphans") << qint64(3)
                                 << QStringList{"LS00000003 Orfani", "  LV00000021 Pane", "    EL00000021 Rosetta"};
        QTest::newRow("no levels") << qint64(4) << QStringList{"LS00000004 Senza livelli"};
        // The four spellings of Vite compare equal. The IDs 33, 34, 35 and 37 decide the order,
        // not the order of insertion.
        QTest::newRow("equal names by identifier")
            << qint64(5)
            << QStringList{"LS00000005 Omonimi", "  LV00000031 Viti", "    EL00000033 Vite", "    EL00000034 VITE",
                           "    EL00000035 vite", "    EL00000037 Vite"};
        // Case and the accent of Élite are ignored. Banana's items sort the same way, with ananas
        // before Mela before pera.
        QTest::newRow("blind to case and accents")
            << qint64(6)
            << QStringList{"LS00000006 Maiuscole", "  LV00000043 arancia", "  LV00000042 Banana",
                           "    EL00000043 ananas", "    EL00000042 Mela", "    EL00000041 pera",
                           "  LV00000045 Ciliegia", QString::fromUtf8("  LV00000044 Élite"), "  LV00000041 zucca"};
        // Z follows its upper level M and arrives in the first pass; A waits for the second.
        QTest::newRow("after later siblings")
            << qint64(7)
            << QStringList{"LS00000007 Dopo i fratelli", "  LV00000051 M", "    EL00000051 Voce", "    LV00000053 Z",
                           "    LV00000052 A"};
        QTest::newRow("one pass per depth")
            << qint64(8)
            << QStringList{"LS00000008 Cinque passate", "  LV00000061 E", "    EL00000062 In cima",
                           "    LV00000066 F", "    LV00000062 D", "      LV00000063 C", "        LV00000064 B",
                           "          LV00000065 A", "            EL00000061 In fondo"};
    }

    void loadsTheTreeOfTheRule()
    {
        QFETCH(qint64, list);
        QFETCH(QStringList, outline);
        // "LS" plus eight digits plus a space is 11 characters. mid(11) leaves the title, which
        // holds for list IDs of up to eight digits.
        const QString title = outline.first().mid(11);
        const Result<PriceListTree> tree = loadListTree(m_db->db(), list, title);
        QVERIFY2(tree.ok(), qPrintable(tree.error()));
        QCOMPARE(tree->outline(), outline);
        // One outline line per node, so the sizes must match as well.
        QCOMPARE(tree->size(), outline.size());
    }

    void aListThatDoesNotExistIsOnlyItsNode()
    {
        // A list with no rows at all gives a tree of just its own node under the given title, not
        // an error.
        const Result<PriceListTree> tree = loadListTree(m_db->db(), 404, QStringLiteral("Nessuno"));
        QVERIFY2(tree.ok(), qPrintable(tree.error()));
        QCOMPARE(tree->outline(), QStringList{"LS00000404 Nessuno"});
    }

    // Names as people type them and as they should never be typed: every ASCII character,
    // capitals, accents, other scripts, and enough of them for every way of sorting.
    void sortsNamesAsTheCollatorDoes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("asciiOnly");
        QTest::newRow("a level's items") << 60 << false;
        QTest::newRow("a large level") << 3000 << false;
        QTest::newRow("a large level, ASCII only") << 3000 << true;
    }

    void sortsNamesAsTheCollatorDoes()
    {
        QFETCH(int, count);
        QFETCH(bool, asciiOnly);
        // The seed depends only on the row's data, so each row draws the same names on every run.
        QRandomGenerator random(count + asciiOnly);
        const QString others = QString::fromUtf8("àèéìòùÀÈÉÌÒÙçñßæøåÄÖÜäöüœ€°ªºΩЖ");
        const QString common = QStringLiteral("aAbBcCdDeEzZ0123456789 -.,'");
        std::vector<ItemRow> items;
        for (int n = 0; n < count; ++n) {
            QString name;
            // Lengths run from 0 to 8, so empty names occur.
            const int length = random.bounded(0, 9);
            for (int c = 0; c < length; ++c) {
                // Picks 0 to 4 take a common character. Picks 5 to 7 take any code from 0 to 127,
                // control characters included. Picks 8 and 9 take a non-ASCII one unless
                // asciiOnly.
                const int pick = random.bounded(10);
                if (pick < 5)
                    name += common[random.bounded(int(common.size()))];
                else if (pick < 8 || asciiOnly)
                    name += QChar(char16_t(random.bounded(0, 128)));
                else
                    name += others[random.bounded(int(others.size()))];
            }
            items.push_back({n + 1, 1, name});
        }
        std::vector<ItemRow> expected = items;
        const ReadingOrder order;
        std::sort(expected.begin(), expected.end(),
                  [&](const ItemRow &a, const ItemRow &b) { return order(a.text, a.id, b.text, b.id); });

        sortForReading(items);
        QStringList got;
        QStringList wanted;
        // Only the IDs are compared, as strings, so a failing QCOMPARE shows where the two orders
        // part.
        for (std::size_t n = 0; n < items.size(); ++n) {
            got.append(QString::number(items[n].id));
            wanted.append(QString::number(expected[n].id));
        }
        QCOMPARE(got, wanted);
    }

    void matchesTheRuleOnRandomLists_data()
    {
        QTest::addColumn<int>("draw");
        for (int draw = 1; draw <= 40; ++draw)
            QTest::newRow(qPrintable(QStringLiteral("draw %1").arg(draw))) << draw;
    }

    void matchesTheRuleOnRandomLists()
    {
        QFETCH(int, draw);
        QRandomGenerator random{quint32(draw)};
        const qint64 list = 100 + draw;
        // Each draw gets IDs from 1000 × draw onward, so no draw collides with another or with the
        // fixed cases. missing (base + 999) lies outside the drawn range of 1 to 59, so it never
        // names a real level.
        const qint64 base = 1000 * draw;
        const qint64 missing = base + 999;
        // Few names, in several spellings, so that ties and case are common.
        const QStringList names{"Acqua", "acqua", "Birra", "BIRRA", QString::fromUtf8("Caffè"), "caffe", "Latte",
                                QString::fromUtf8("Élite"), "elite", "Olio", "Zucchero", "a"};

        std::vector<LevelRow> levels;
        QList<qint64> ids;
        const int levelCount = random.bounded(0, 24);
        // At most 23 IDs are drawn from 59 choices, so this loop always ends.
        while (ids.size() < levelCount) {
            const qint64 id = base + random.bounded(1, 60);
            if (!ids.contains(id))
                ids.append(id);
        }
        for (const qint64 id : ids) {
            // Picks 0 to 34 give a top level. Picks 35 to 84 give a drawn level, possibly the
            // level itself. Picks 85 to 99 give a missing upper level.
            const int pick = random.bounded(100);
            qint64 upper = 0;
            if (pick >= 35 && pick < 85)
                upper = ids[random.bounded(int(ids.size()))];   // at times itself, or a loop
            else if (pick >= 85)
                upper = missing;
            levels.push_back({id, upper, names[random.bounded(int(names.size()))]});
        }
        std::vector<ItemRow> items;
        const int itemCount = random.bounded(0, 40);
        for (int n = 0; n < itemCount; ++n) {
            // With no levels, or in one case in ten, the item points at the missing level and must
            // not appear.
            const qint64 level = ids.isEmpty() || random.bounded(10) == 0 ? missing : ids[random.bounded(int(ids.size()))];
            items.push_back({base + n + 1, level, names[random.bounded(int(names.size()))]});
        }

        {
            Transaction transaction(m_db->db());
            Rows rows(m_db->db());
            QVERIFY(rows.list(list, QStringLiteral("Caso %1").arg(draw)));
            for (const LevelRow &level : levels)
                QVERIFY(rows.level(list, level.id, level.upperId, level.text));
            for (const ItemRow &item : items)
                QVERIFY(rows.item(item.id, item.levelId, item.text));
            QVERIFY(transaction.commit().ok());
        }

        const QString title = QStringLiteral("Caso %1").arg(draw);
        const Result<PriceListTree> tree = loadListTree(m_db->db(), list, title);
        QVERIFY2(tree.ok(), qPrintable(tree.error()));
        // The loader's result is compared with the rule applied to the same rows that were
        // inserted.
        QCOMPARE(tree->outline(), ruleOutline(list, title, levels, items));
    }
};

QTEST_GUILESS_MAIN(TestLoader)
#include "tst_loader.moc"
