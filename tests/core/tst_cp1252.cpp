/*
 * Tests the Windows-1252 helpers in the cp1252 namespace: decoding bytes to text, encoding text
 * back with '?' for characters outside the code page, a per-character representability check, and
 * upper and lower case folding kept inside the code page. Each _data function fills rows that its
 * matching slot reads through QFETCH, while everyByteRoundTrips checks all 256 byte values in one
 * pass. QTEST_APPLESS_MAIN runs the slots without creating an application object.
 */
#include "core/Cp1252.h"

#include <QTest>

namespace cp1252 = brenzola::cp1252;

class TestCp1252 : public QObject {
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void folding_data();
    void folding();
};

void TestCp1252::everyByteRoundTrips()
{
    // The five positions the code page leaves undefined round-trip too, through their C1
    // control code points, so no byte of a language file is ever lost.
    QByteArray all(256, Qt::Uninitialized);
    // Byte b is stored at index b, so the decoded text must have one character per byte (size
    // 256), and encoding it must rebuild the same array byte for byte.
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = cp1252::decode(all);
    QCOMPARE(text.size(), 256);
    for (const QChar c : text)
        QVERIFY(cp1252::isRepresentable(c));
    QCOMPARE(cp1252::encode(text), all);
}

void TestCp1252::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("S caron") << QByteArray("\x8a") << QStringLiteral("Š");
    QTest::newRow("Y diaeresis") << QByteArray("\x9f") << QStringLiteral("Ÿ");
    // An undefined byte decodes to the code point of the same value, here U+0081, and not to a
    // replacement character.
    QTest::newRow("undefined 0x81") << QByteArray("\x81") << QString(QChar(0x81));
    QTest::newRow("pound and section") << QByteArray("\xa3\xa7") << QStringLiteral("£§");
    QTest::newRow("accented") << QByteArray("\xe0\xe8\xe9\xec\xf2\xf9") << QStringLiteral("àèéìòù");
    QTest::newRow("ascii") << QByteArray("Listino 2024") << QStringLiteral("Listino 2024");
}

void TestCp1252::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(cp1252::decode(bytes), text);
}

void TestCp1252::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("euro") << QStringLiteral("€ 12,50") << QByteArray("\x80 12,50");
    QTest::newRow("accented") << QStringLiteral("Città è") << QByteArray("Citt\xe0 \xe8");
    QTest::newRow("typographic quotes") << QStringLiteral("“x”") << QByteArray("\x93x\x94");
    // A macron is a Latin letter but has no byte in the code page, so it becomes '?'.
    QTest::newRow("A macron") << QStringLiteral("Ā") << QByteArray("?");
    // Each unmappable character becomes a single '?', and the characters on both sides keep their
    // own bytes.
    QTest::newRow("unmappable between mappable") << QStringLiteral("a日b") << QByteArray("a?b");
}

void TestCp1252::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1252::encode(text), bytes);
    // The first character must be representable exactly when its byte is not '?'. This needs
    // non-empty text in every row, and a row whose text starts with a real '?' would break the
    // check.
    QCOMPARE(cp1252::isRepresentable(text.front()), bytes.front() != '?');
}

void TestCp1252::folding_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<QChar>("upper");
    QTest::addColumn<QChar>("lower");
    // The lambda keeps each row to one line, wrapping char16_t literals in QChar for the three
    // columns.
    const auto row = [](const char *name, char16_t c, char16_t upper, char16_t lower) {
        QTest::newRow(name) << QChar(c) << QChar(upper) << QChar(lower);
    };
    row("a grave", u'à', u'À', u'à');
    row("A grave", u'À', u'À', u'à');
    row("y diaeresis", u'ÿ', u'Ÿ', u'ÿ');
    // Ÿ is byte 0x9F (see decode_data) while ÿ lies in the Latin-1 half, so this pair cannot be
    // folded by a fixed offset.
    row("Y diaeresis", u'Ÿ', u'Ÿ', u'ÿ');
    row("s caron", u'š', u'Š', u'š');
    row("oe", u'œ', u'Œ', u'œ');
    // Their capitals (Greek mu, "SS") are outside the code page or not one character.
    row("micro sign", u'µ', u'µ', u'µ');
    row("sharp s", u'ß', u'ß', u'ß');
    // Outside the code page nothing folds, even where the other case is ASCII.
    row("dotless i", u'ı', u'ı', u'ı');
    row("dotted capital I", u'İ', u'İ', u'İ');
    row("digit", u'7', u'7', u'7');
    row("euro", u'€', u'€', u'€');
}

void TestCp1252::folding()
{
    QFETCH(QChar, c);
    QFETCH(QChar, upper);
    QFETCH(QChar, lower);
    QCOMPARE(cp1252::toUpper(c), upper);
    QCOMPARE(cp1252::toLower(c), lower);
}

QTEST_APPLESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
