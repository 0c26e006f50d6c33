#include "contacts/mdlUUEncode.h"
#include "support/UUDecoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using brenzola::mail::UUEncode;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What GNU uudecode makes of a text: run in an empty folder of its own, the one file it
// writes there gives the name and the bytes. A text it refuses (an exit status other than 0,
// even with a file written) is no file.
struct GnuDecoded {
    bool ok = false;
    QByteArray name;
    QByteArray bytes;
    QString error;
};

GnuDecoded decodedByGnu(const QByteArray &text)
{
    GnuDecoded decoded;
    QTemporaryDir folder;
    QProcess uudecode;
    uudecode.setWorkingDirectory(folder.path());
    uudecode.start(QStringLiteral("uudecode"), QStringList());
    uudecode.write(text);
    uudecode.closeWriteChannel();
    if (!uudecode.waitForFinished(60000)) {
        decoded.error = QStringLiteral("uudecode did not run: ") + uudecode.errorString();
        return decoded;
    }
    decoded.error = QString::fromLocal8Bit(uudecode.readAllStandardError());
    const QStringList made = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    decoded.ok = uudecode.exitStatus() == QProcess::NormalExit && uudecode.exitCode() == 0 && made.size() == 1;
    if (decoded.ok) {
        decoded.name = QFile::encodeName(made.first());
        QFile file(QDir(folder.path()).filePath(made.first()));
        decoded.ok = file.open(QIODevice::ReadOnly);
        decoded.bytes = file.readAll();
    }
    return decoded;
}

} // namespace

class tst_UUEncode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    // Every size that touches a boundary of the 45-byte groups or of the 3-byte triples.
    void decodesBackToTheSameBytes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {0, 1, 2, 3, 44, 45, 46, 90, 1 << 20})
            QTest::addRow("%d bytes", size) << size;
    }

    void decodesBackToTheSameBytes()
    {
        QFETCH(int, size);
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator random(size);
        for (char &byte : bytes)
            byte = static_cast<char>(random.bounded(256));
        const QString path = m_folder.filePath(QStringLiteral("dati.bin"));
        QVERIFY(writeFile(path, bytes));

        const QByteArray text = UUEncode(path);
        const GnuDecoded decoded = decodedByGnu(text);
        QVERIFY2(decoded.ok, qPrintable(decoded.error));
        QCOMPARE(decoded.name, QByteArray("dati.bin"));
        QCOMPARE(decoded.bytes, bytes);

        // A line for every 45 bytes, the last one for what is left, then the closing grave
        // accent and "end"; no blank anywhere after the first line.
        const int groups = (size + 44) / 45;
        const QList<QByteArray> lines = text.chopped(1).split('\n');
        QCOMPARE(lines.size(), 1 + groups + 2);
        QCOMPARE(lines.first(), QByteArray("begin 664 dati.bin"));
        QCOMPARE(lines.value(lines.size() - 2), QByteArray("`"));
        QCOMPARE(lines.last(), QByteArray("end"));
        for (qsizetype i = 1; i <= groups; ++i) {
            const int count = i * 45 <= size ? 45 : size % 45;
            QCOMPARE(lines[i].size(), 1 + (count + 2) / 3 * 4);
            QVERIFY(!lines[i].contains(' '));
        }
    }

    // Written out by hand: a short last triple is filled with blanks (so "A" ends in "2`@",
    // not in the zeros' "0``"), and every blank character becomes a grave accent. A length that
    // is a multiple of 45 has no empty line after its last full one: uudecode would stop at
    // it and find no "end" after.
    void exactText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray() << QByteArray("begin 664 file.bin\n`\nend\n");
        QTest::newRow("one byte") << QByteArray("A") << QByteArray("begin 664 file.bin\n!02`@\n`\nend\n");
        QTest::newRow("one triple") << QByteArray("Cat") << QByteArray("begin 664 file.bin\n#0V%T\n`\nend\n");
        const QByteArray zeros(60, '`');
        QTest::newRow("two full groups") << QByteArray(90, '\0')
                                         << "begin 664 file.bin\nM" + zeros + "\nM" + zeros + "\n`\nend\n";
    }

    void exactText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        const QString path = m_folder.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, bytes));
        QCOMPARE(UUEncode(path), text);
    }

    // The uudecoder of the tests and of the fuzz target reads every text as GNU uudecode does:
    // what our encoder writes, and the texts around GNU's rules where a reader could go wrong.
    void testDecoderReadsAsGnuDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        const auto encoded = [this](const QString &name, const QByteArray &bytes) {
            const QString path = m_folder.filePath(name);
            return writeFile(path, bytes) ? UUEncode(path) : QByteArray();
        };
        QByteArray every;
        for (int i = 0; i < 256; ++i)
            every.append(char(i));
        QTest::newRow("every byte value") << encoded(QStringLiteral("tutti.bin"), every);
        QTest::newRow("empty file") << encoded(QStringLiteral("vuoto.bin"), QByteArray());
        QTest::newRow("one full line") << encoded(QStringLiteral("riga.bin"), QByteArray(45, 'x'));
        QTest::newRow("blank in the name") << encoded(QStringLiteral("listino prezzi.txt"), "abc");

        const QByteArray data = "#86)C\n`\nend\n";
        QTest::newRow("text before begin") << "Subject: listino\n\nbegin 644 a.txt\n" + data;
        QTest::newRow("carriage returns") << QByteArray("begin 664 ab\r\n#86)C\r\n`\r\nend\r\n");
        QTest::newRow("blanks around the name") << "begin 664 \t ab \t\n" + data;
        QTest::newRow("name right after the mode") << "begin 664ab\n" + data;
        QTest::newRow("characters after the counted ones") << QByteArray("begin 664 ab\n#86)Cxyz\n`\nend\n");
        QTest::newRow("a blank ends the data") << QByteArray("begin 664 ab\n#86)C\n \nend\n");
        QTest::newRow("characters past the alphabet") << QByteArray("begin 664 ab\n#86)\x7f\n`\nend\n");
        QTest::newRow("nothing after end is read") << "begin 664 ab\n" + data + "begin 664 cd\nxyz\n";
        QTest::newRow("no mode") << "begin ab\n" + data;
        QTest::newRow("mode not octal") << "begin 999 ab\n" + data;
        QTest::newRow("no name") << "begin 664 \n" + data;
        QTest::newRow("no begin") << data;
        QTest::newRow("no end") << QByteArray("begin 664 ab\n#86)C\n`\n");
        QTest::newRow("end without its line end") << QByteArray("begin 664 ab\n#86)C\n`\nend");
        QTest::newRow("blank after end") << QByteArray("begin 664 ab\n#86)C\n`\nend \n");
        QTest::newRow("an empty group before the close") << QByteArray("begin 664 ab\n`\n`\nend\n");
    }

    void testDecoderReadsAsGnuDoes()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!text.isEmpty());
        const GnuDecoded gnu = decodedByGnu(text);
        const std::optional<brenzola::test::UUDecoded> ours = brenzola::test::uudecode(text);
        QVERIFY2(ours.has_value() == gnu.ok, qPrintable(gnu.error));
        if (ours) {
            QCOMPARE(ours->name, gnu.name);
            QCOMPARE(ours->bytes, gnu.bytes);
        }
    }

    // The name is what follows the last "\" or "/"; a Linux file name may itself hold a "\".
    // What the begin line cannot carry, so that uudecode would not give the file back, is
    // written as "_": a control character (a line break would cut the block), and a name that
    // is empty or blank.
    void nameIsTheLastPartOfThePath_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("after /") << "listino.txt" << false << QByteArray("begin 664 listino.txt");
        QTest::newRow("after \\") << "Documenti\\listino.txt" << false << QByteArray("begin 664 listino.txt");
        QTest::newRow("no separator") << "prezzi.txt" << true << QByteArray("begin 664 prezzi.txt");
        QTest::newRow("accented") << "città.txt" << false << QString("begin 664 città.txt").toUtf8();
        QTest::newRow("line breaks") << "listino\nnuovo\r.txt" << false << QByteArray("begin 664 listino_nuovo_.txt");
        QTest::newRow("blank") << " " << false << QByteArray("begin 664 _");
        QTest::newRow("nothing after \\") << "listino\\" << false << QByteArray("begin 664 _");
    }

    void nameIsTheLastPartOfThePath()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, relative);
        QFETCH(QByteArray, firstLine);
        QVERIFY(writeFile(m_folder.filePath(fileName), "x"));
        const QString current = QDir::currentPath();
        if (relative)
            QDir::setCurrent(m_folder.path());
        const QByteArray text = UUEncode(relative ? fileName : m_folder.filePath(fileName));
        QDir::setCurrent(current);
        QCOMPARE(text.left(text.indexOf('\n')), firstLine);
        const GnuDecoded decoded = decodedByGnu(text);
        QVERIFY2(decoded.ok, qPrintable(decoded.error));
        QCOMPARE(decoded.name, firstLine.mid(10));
        QCOMPARE(decoded.bytes, QByteArray("x"));
    }

    void nothingForNoFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing file") << m_folder.filePath(QStringLiteral("manca.txt"));
        QTest::newRow("a folder") << m_folder.path();
    }

    void nothingForNoFile()
    {
        QFETCH(QString, path);
        QCOMPARE(UUEncode(path), QByteArray());
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(tst_UUEncode)
#include "tst_uuencode.moc"
