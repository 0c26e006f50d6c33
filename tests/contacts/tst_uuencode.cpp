#include "contacts/mdlUUEncode.h"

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

// Decodes the data lines between "begin" and "end" with Python's own uudecoder, a line at a
// time, the way a mail reader would take the attachment back. Like the classic uudecode, a
// reader takes only the characters the length character counts; Python alone also insists
// that the filling after them be zero, so the line is cut to those characters first.
QByteArray decodedByPython(const QByteArray &text, QString *error)
{
    static const char *script = R"(
import binascii, sys
lines = sys.stdin.buffer.read().split(b"\n")
assert lines[0].startswith(b"begin 664 "), lines[0]
end = lines.index(b"end")
assert lines[end + 1:] == [b""], lines[end + 1:]
def counted(line):
    size = (line[0] - 32) & 63
    return line[:1 + (size * 4 + 2) // 3]
sys.stdout.buffer.write(b"".join(binascii.a2b_uu(counted(line)) for line in lines[1:end]))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    python.write(text);
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromLocal8Bit(python.readAllStandardError());
        return QByteArray();
    }
    return python.readAllStandardOutput();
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
        QString error;
        QCOMPARE(decodedByPython(text, &error), bytes);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Full groups, one more for the rest (empty when the size is a multiple of 45), then
        // the closing grave accent and "end"; no blank anywhere after the first line.
        const QList<QByteArray> lines = text.chopped(1).split('\n');
        QCOMPARE(lines.size(), 1 + size / 45 + 1 + 2);
        QCOMPARE(lines.first(), QByteArray("begin 664 dati.bin"));
        QCOMPARE(lines.value(lines.size() - 2), QByteArray("`"));
        QCOMPARE(lines.last(), QByteArray("end"));
        for (qsizetype i = 1; i < lines.size() - 1; ++i) {
            const int count = i <= size / 45 ? 45 : size % 45;
            QCOMPARE(lines[i].size(), i == lines.size() - 2 ? 1 : 1 + (count + 2) / 3 * 4);
            QVERIFY(!lines[i].contains(' '));
        }
    }

    // Written out by hand: a short last triple is filled with blanks (so "A" ends in "2`@",
    // not in the zeros' "0``"), and every blank character becomes a grave accent.
    void exactText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray() << QByteArray("begin 664 file.bin\n`\n`\nend\n");
        QTest::newRow("one byte") << QByteArray("A") << QByteArray("begin 664 file.bin\n!02`@\n`\nend\n");
        QTest::newRow("one triple") << QByteArray("Cat") << QByteArray("begin 664 file.bin\n#0V%T\n`\nend\n");
        const QByteArray zeros(60, '`');
        QTest::newRow("two full groups") << QByteArray(90, '\0')
                                         << "begin 664 file.bin\nM" + zeros + "\nM" + zeros + "\n`\n`\nend\n";
    }

    void exactText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        const QString path = m_folder.filePath(QStringLiteral("file.bin"));
        QVERIFY(writeFile(path, bytes));
        QCOMPARE(UUEncode(path), text);
    }

    // The name is what follows the last "\" or "/"; a Linux file name may itself hold a "\".
    void nameIsTheLastPartOfThePath_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("after /") << "listino.txt" << false << QByteArray("begin 664 listino.txt");
        QTest::newRow("after \\") << "Documenti\\listino.txt" << false << QByteArray("begin 664 listino.txt");
        QTest::newRow("no separator") << "prezzi.txt" << true << QByteArray("begin 664 prezzi.txt");
        QTest::newRow("accented") << "città.txt" << false << QString("begin 664 città.txt").toUtf8();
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
