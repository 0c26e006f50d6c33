/*
 * Checks node keys, which are a two-letter kind prefix (LS, LV or EL) followed by the ID padded
 * with zeros to at least eight digits. Making a key and parsing it must round-trip. Parsing
 * accepts any number of digits but refuses any other text, sign, blank or value beyond 64 bits.
 * isNoUpperLevel holds only for a level key with ID 0. Each check is data-driven except the
 * refusal of a negative ID.
 */
#include "pricelist/NodeKey.h"

#include <QTest>

#include <stdexcept>

using namespace brenzola;

class TestNodeKey : public QObject {
    Q_OBJECT

private slots:
    void keyRoundTrip_data();
    void keyRoundTrip();
    void readsKeysOfAnyLength_data();
    void readsKeysOfAnyLength();
    void malformedKeys_data();
    void malformedKeys();
    void noUpperLevel_data();
    void noUpperLevel();
    void negativeIdentifierIsRefused();
};

void TestNodeKey::keyRoundTrip_data()
{
    QTest::addColumn<NodeKind>("kind");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("key");

    QTest::newRow("list 12") << NodeKind::List << qint64(12) << "LS00000012";
    QTest::newRow("level 107") << NodeKind::Level << qint64(107) << "LV00000107";
    QTest::newRow("item, eight digits exactly") << NodeKind::Item << qint64(99999999) << "EL99999999";
    // IDs above eight digits are written in full, not cut: 123456789 keeps all nine digits.
    QTest::newRow("item, longer than eight digits") << NodeKind::Item << qint64(123456789) << "EL123456789";
    // Level 0 pads to LV00000000, the key that isNoUpperLevel accepts.
    QTest::newRow("level 0") << NodeKind::Level << qint64(0) << "LV00000000";
}

void TestNodeKey::keyRoundTrip()
{
    QFETCH(NodeKind, kind);
    QFETCH(qint64, id);
    QFETCH(QString, key);

    QCOMPARE(makeNodeKey(kind, id), key);
    QCOMPARE(nodeKindPrefix(kind), key.left(2));
    const auto parsed = parseNodeKey(key);
    QVERIFY(parsed);
    QCOMPARE(*parsed, (ParsedNodeKey{kind, id}));
}

void TestNodeKey::readsKeysOfAnyLength_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<NodeKind>("kind");
    QTest::addColumn<qint64>("id");

    QTest::newRow("fewer than eight digits") << "LV107" << NodeKind::Level << qint64(107);
    QTest::newRow("extra zeros in front") << "EL000000000042" << NodeKind::Item << qint64(42);
    QTest::newRow("one digit") << "LS1" << NodeKind::List << qint64(1);
}

void TestNodeKey::readsKeysOfAnyLength()
{
    QFETCH(QString, key);
    QFETCH(NodeKind, kind);
    QFETCH(qint64, id);

    QCOMPARE(parseNodeKey(key), std::optional<ParsedNodeKey>(ParsedNodeKey{kind, id}));
}

void TestNodeKey::malformedKeys_data()
{
    QTest::addColumn<QString>("key");

    QTest::newRow("empty") << "";
    QTest::newRow("prefix only") << "LS";
    QTest::newRow("one letter") << "L";
    QTest::newRow("unknown kind") << "XX00000012";
    QTest::newRow("lower-case kind") << "ls00000012";
    QTest::newRow("letter among the digits") << "LS0000001A";
    QTest::newRow("sign") << "LS-0000012";
    QTest::newRow("plus sign") << "LS+0000012";
    QTest::newRow("blank in front") << " LS00000012";
    QTest::newRow("blank behind") << "LS00000012 ";
    // Twenty nines exceed the largest qint64, so the key is refused instead of wrapping.
    QTest::newRow("beyond 64 bits") << "EL99999999999999999999";
}

void TestNodeKey::malformedKeys()
{
    QFETCH(QString, key);

    QVERIFY(!parseNodeKey(key));
    // No malformed key counts as the missing upper level.
    QVERIFY(!isNoUpperLevel(key));
}

void TestNodeKey::noUpperLevel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("none");

    QTest::newRow("the key of upper level 0") << "LV00000000" << true;
    QTest::newRow("level 0 written short") << "LV0" << true;
    QTest::newRow("a real level") << "LV00000001" << false;
    QTest::newRow("list 0 is not a level") << "LS00000000" << false;
    QTest::newRow("item 0 is not a level") << "EL00000000" << false;
}

void TestNodeKey::noUpperLevel()
{
    QFETCH(QString, key);
    QFETCH(bool, none);

    QCOMPARE(isNoUpperLevel(key), none);
    // The key returned by noUpperLevelKey must pass its own test.
    QVERIFY(isNoUpperLevel(noUpperLevelKey()));
}

void TestNodeKey::negativeIdentifierIsRefused()
{
    // A negative ID throws std::invalid_argument instead of producing a key.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, makeNodeKey(NodeKind::List, -1));
}

QTEST_GUILESS_MAIN(TestNodeKey)
#include "tst_nodekey.moc"
