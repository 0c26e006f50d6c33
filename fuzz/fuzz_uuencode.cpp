// The uuencoded attachment of a mail: any file under any name, encoded the way the program
// sends it, must decode to the very same bytes, under its name, by GNU uudecode's rules
// (tests/support/UUDecoder.h, itself checked against the real uudecode in tst_uuencode).
// UUEncode reads a file, so each input is written to a file in memory (/dev/shm) first.
#include "FuzzCheck.h"

#include "contacts/mdlUUEncode.h"
#include "support/UUDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>

using namespace brenzola;

namespace {

QString folder;

// The file's name from the first bytes of the input: its length, then the name itself as
// UTF-8. A Linux name holds anything but "/" and NUL, and is neither "." nor "..".
QString nameFrom(const QByteArray &bytes, qsizetype *used)
{
    if (bytes.isEmpty()) {
        *used = 0;
        return QStringLiteral("file");
    }
    const qsizetype length = std::min<qsizetype>(static_cast<unsigned char>(bytes[0]) % 32, bytes.size() - 1);
    *used = 1 + length;
    QString name = QString::fromUtf8(bytes.mid(1, length));
    name.remove(u'/');
    name.remove(QChar(0));
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("file");
    return name;
}

bool isUUCharacter(char c)
{
    return c > ' ' && c <= '`';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = QStringLiteral("/dev/shm/brenzola-fuzz-uuencode-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    std::atexit([] { QDir(folder).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    qsizetype used = 0;
    const QString name = nameFrom(input, &used);
    const QByteArray content = input.mid(used);

    const QString path = folder + u'/' + name;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 0; // a name the file system refuses (too long once encoded): nothing to send
    }
    const QByteArray text = mail::UUEncode(path);
    QFile::remove(path);

    const std::optional<test::UUDecoded> decoded = test::uudecode(text);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(decoded->bytes == content);
    // The name after the last "\" or "/", as the recipient's uudecode reads it (without the
    // blanks around it), when the begin line can carry it at all.
    const QByteArray meant = name.mid(name.lastIndexOf(u'\\') + 1).toUtf8();
    const bool carried = !meant.trimmed().isEmpty()
                         && std::none_of(meant.begin(), meant.end(), [](char c) { return (c >= 0 && c < 32) || c == 127; });
    FUZZ_CHECK(carried ? decoded->name == meant.trimmed() : !decoded->name.isEmpty());

    // After the first line: only the printable characters of the code, a line feed to end
    // each line, no blank anywhere.
    const qsizetype firstLineEnd = text.indexOf('\n');
    FUZZ_CHECK(firstLineEnd > 0);
    const QByteArray lines = text.mid(firstLineEnd + 1);
    FUZZ_CHECK(lines.endsWith("`\nend\n"));
    for (const char c : lines.chopped(4))
        FUZZ_CHECK(c == '\n' || isUUCharacter(c));
    return 0;
}
