/*
 * Checks that PriceListTree::walk visits a node's whole sub-tree in a fixed order, taking each
 * visited node out of the tree, and that a visit returning false stops the walk there. Trees are
 * built from drawn strings by draw, which keeps a map from names to nodes so each row can name
 * where the walk starts. below lists a sub-tree in pre-order, which gives the expected shape of
 * what remains. Further tests cover remove, the refusal of a repeated kind and identifier, and the
 * text keys that find accepts.
 */
#include "pricelist/PriceListTree.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>

using namespace brenzola;

namespace {

// A tree written the way it is drawn: "S(A(A1,A2),B)". The first name is the list node;
// every other name becomes a level numbered in order of appearance, so names are the texts.
struct Drawn {
    PriceListTree tree{1, QStringLiteral("S")};
    std::map<QString, TreeNode *> byName;
};

// Reads names up to the next '(', ',' or ')' and appends each one as a level under parent. After a
// '(' it recurses and then skips the ')' that closes the group; it stops on its caller's ')' or at
// the end. Identifiers follow reading order, so "S(A(A1,A2(X,Y)),B(B1))" gives A=1, A1=2, A2=3,
// X=4, Y=5, B=6 and B1=7. A repeated name overwrites its byName entry.
void parseChildren(Drawn &drawn, TreeNode &parent, const QString &text, int &at, qint64 &nextId)
{
    while (at < text.size() && text[at] != u')') {
        QString name;
        while (at < text.size() && text[at] != u'(' && text[at] != u',' && text[at] != u')')
            name += text[at++];
        TreeNode *node = drawn.tree.append(parent, NodeKind::Level, nextId++, name);
        drawn.byName[name] = node;
        if (at < text.size() && text[at] == u'(') {
            ++at;
            parseChildren(drawn, *node, text, at, nextId);
            ++at;   // ')'
        }
        if (at < text.size() && text[at] == u',')
            ++at;
    }
}

// The list node's name must be the single character at index 0. Parsing starts at index 2, and the
// ')' that closes the whole drawing is left unread.
std::unique_ptr<Drawn> draw(const QString &text)
{
    auto drawn = std::make_unique<Drawn>();
    drawn->byName[QStringLiteral("S")] = drawn->tree.root();
    int at = 1;   // after "S"
    qint64 nextId = 1;
    if (text.size() > 1 && text[1] == u'(') {
        at = 2;
        parseChildren(*drawn, *drawn->tree.root(), text, at, nextId);
    }
    return drawn;
}

// Pre-order names of everything under node, with the node itself left out: from S, "S(A(A1,A2),B)"
// gives A, A1, A2, B.
QStringList below(const TreeNode &node)
{
    QStringList names;
    for (const TreeNode *child : node.children) {
        names.append(child->text);
        names.append(below(*child));
    }
    return names;
}

} // namespace

class TestTreeWalk : public QObject {
    Q_OBJECT

private slots:
    void visitsInTheOrderOfTheWalk_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("visits");

        QTest::newRow("two levels") << "S(A(A1,A2),B)" << "S" << QStringList{"A2", "A1", "B", "A", "S"};
        QTest::newRow("a lone node") << "S" << "S" << QStringList{"S"};
        QTest::newRow("three leaves") << "S(A,B,C)" << "S" << QStringList{"C", "B", "A", "S"};
        // The walk first goes down the first children to the bottom, then hands over to the
        // last sibling at each step up.
        QTest::newRow("deep first child") << "S(A(A1(A11),A2))" << "S" << QStringList{"A11", "A2", "A1", "A", "S"};
        QTest::newRow("mixed") << "S(A(A1,A2(X,Y)),B(B1))" << "S"
                               << QStringList{"Y", "X", "A2", "A1", "B1", "B", "A", "S"};
        QTest::newRow("a sub-tree") << "S(A(A1,A2(X,Y)),B(B1))" << "A2" << QStringList{"Y", "X", "A2"};
        QTest::newRow("a leaf") << "S(A(A1,A2),B)" << "A1" << QStringList{"A1"};
    }

    void visitsInTheOrderOfTheWalk()
    {
        QFETCH(QString, tree);
        QFETCH(QString, start);
        QFETCH(QStringList, visits);
        const auto drawn = draw(tree);
        // The expected survivors in pre-order are S and all its descendants, minus the start and
        // its sub-tree. removeOne drops only the first match, so names must be unique in the
        // drawing.
        const QStringList outside = [&] {
            QStringList all = below(*drawn->tree.root());
            all.prepend(QStringLiteral("S"));
            const QStringList inside = below(*drawn->byName.at(start)) << start;
            for (const QString &name : inside)
                all.removeOne(name);
            return all;
        }();

        QStringList visited;
        QVERIFY(drawn->tree.walk(*drawn->byName.at(start), [&](const TreeNode &node) {
            visited.append(node.text);
            return true;
        }));
        QCOMPARE(visited, visits);

        // Everything visited has left the tree; everything else is where it was.
        for (const QString &name : visits)
            QVERIFY2(!drawn->tree.find(drawn->byName.at(name)->kind, drawn->byName.at(name)->id), qPrintable(name));
        // size counts the list node too, so a walk from S leaves zero and outside is empty.
        QCOMPARE(drawn->tree.size(), outside.size());
        if (start == QLatin1String("S")) {
            QVERIFY(drawn->tree.isEmpty());
        } else {
            QStringList left = below(*drawn->tree.root());
            left.prepend(QStringLiteral("S"));
            QCOMPARE(left, outside);
        }
    }

    // On any shape: every node once, each after everything below it, the start last.
    void visitsEveryNodeAfterItsDescendants()
    {
        // The fixed seed makes the 200 random shapes the same on every run. Each new node hangs
        // under a node picked among those already made, and its identifier n keeps every key
        // distinct.
        QRandomGenerator random(4812);
        for (int round = 0; round < 200; ++round) {
            PriceListTree tree(1, QStringLiteral("S"));
            std::vector<TreeNode *> nodes{tree.root()};
            const int count = random.bounded(1, 40);
            for (int n = 1; n < count; ++n) {
                TreeNode *parent = nodes[random.bounded(int(nodes.size()))];
                nodes.push_back(tree.append(*parent, NodeKind::Level, n, QString::number(n)));
            }
            // Parents are recorded before walking because the walk takes every node out of the
            // tree.
            std::map<const TreeNode *, const TreeNode *> parentOf;
            for (const TreeNode *node : nodes)
                parentOf[node] = node->parent;

            std::map<const TreeNode *, int> position;
            bool once = true;
            tree.walk(*tree.root(), [&](const TreeNode &node) {
                // A second visit of the same node turns once false; position gives each node its
                // visit index from 0.
                once = once && !position.count(&node);
                position[&node] = int(position.size());
                return true;
            });
            QVERIFY(once);
            QCOMPARE(position.size(), nodes.size());
            // Each node coming before its parent means, by chaining, that each node comes after
            // all of its descendants.
            for (const auto &[node, parent] : parentOf) {
                if (parent)
                    QVERIFY(position.at(node) < position.at(parent));
            }
            QCOMPARE(position.at(nodes.front()), int(nodes.size()) - 1);
            QVERIFY(tree.isEmpty());
        }
    }

    void aRefusedVisitStopsTheWalk()
    {
        const auto drawn = draw(QStringLiteral("S(A(A1,A2),B)"));
        QStringList visited;
        // walk returns false once the callback refuses; visiting stops at B, so A and S are never
        // reached.
        QVERIFY(!drawn->tree.walk(*drawn->tree.root(), [&](const TreeNode &node) {
            visited.append(node.text);
            return node.text != QLatin1String("B");
        }));
        QCOMPARE(visited, (QStringList{"A2", "A1", "B"}));
        // A2 and A1 are gone; B, which refused, stays with the rest.
        QCOMPARE(below(*drawn->tree.root()), (QStringList{"A", "B"}));
        QCOMPARE(drawn->tree.size(), 3);
    }

    void removeTakesTheWholeSubTree()
    {
        const auto drawn = draw(QStringLiteral("S(A(A1,A2(X,Y)),B(B1))"));
        drawn->tree.remove(*drawn->byName.at(QStringLiteral("A2")));
        QCOMPARE(below(*drawn->tree.root()), (QStringList{"A", "A1", "B", "B1"}));
        // Five nodes remain: S, A, A1, B and B1, since X and Y went with A2.
        QCOMPARE(drawn->tree.size(), 5);
        // find also takes a text key: two kind letters, then the identifier in eight digits.
        QVERIFY(!drawn->tree.find(QStringLiteral("LV00000004")));   // X
        QVERIFY(drawn->tree.find(QStringLiteral("LV00000002")));    // A1
    }

    void aKeyIsShownOnce()
    {
        PriceListTree tree(7, QStringLiteral("Listino"));
        TreeNode *level = tree.append(*tree.root(), NodeKind::Level, 3, QStringLiteral("Bevande"));
        QVERIFY(level);
        // append returns null when the kind and identifier are already in the tree, even under
        // another parent and text.
        QVERIFY(!tree.append(*tree.root(), NodeKind::Level, 3, QStringLiteral("Ancora")));
        // The same identifier of another kind is another record.
        QVERIFY(tree.append(*level, NodeKind::Item, 3, QStringLiteral("Acqua")));
        QCOMPARE(tree.find(QStringLiteral("LV00000003")), level);
        QCOMPARE(tree.find(QStringLiteral("LS00000007")), tree.root());
        // outline indents two blanks per depth, and each line holds the key and then the text.
        QCOMPARE(tree.outline(), (QStringList{"LS00000007 Listino", "  LV00000003 Bevande", "    EL00000003 Acqua"}));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTreeWalk)
#include "tst_treewalk.moc"
