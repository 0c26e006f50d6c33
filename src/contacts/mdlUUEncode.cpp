#include "contacts/mdlUUEncode.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace brenzola::mail {

namespace {

constexpr qsizetype GroupSize = 45;

// Six bits as a printable character; a blank is written as a grave accent, because mail
// gateways strip blanks at the end of a line.
char digit(int bits)
{
    return bits == 0 ? '`' : static_cast<char>(32 + bits);
}

void encodeGroup(QByteArray &out, const char *bytes, qsizetype count)
{
    out += digit(static_cast<int>(count));
    for (qsizetype i = 0; i < count; i += 3) {
        // A short last triple is filled with blanks (32), not zeros: receivers decode only
        // the bytes the length character counts, and the text stays what this program has
        // always written.
        const auto at = [&](qsizetype k) { return k < count ? static_cast<unsigned char>(bytes[k]) : 32; };
        const int c1 = at(i), c2 = at(i + 1), c3 = at(i + 2);
        out += digit(c1 / 4);
        out += digit((c1 % 4) * 16 + c2 / 16);
        out += digit((c2 % 16) * 4 + c3 / 64);
        out += digit(c3 % 64);
    }
    out += '\n';
}

// The name as the "begin" line can carry it. uudecode reads the name to the end of the line
// and drops the blanks around it: a line break in the name would cut the block short, and a
// name of blanks alone would be no name at all, so that the file could not be taken back.
// Control characters become "_", and a name with nothing else left is "_".
QByteArray carriedName(const QString &name)
{
    QByteArray carried = name.toUtf8();
    for (char &c : carried) {
        if ((c >= 0 && c < 32) || c == 127)
            c = '_';
    }
    return carried.trimmed().isEmpty() ? QByteArray("_") : carried;
}

} // namespace

QByteArray UUEncode(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();

    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    QByteArray out = "begin 664 " + carriedName(path.mid(cut + 1)) + '\n';
    out.reserve(out.size() + bytes.size() / 3 * 4 + bytes.size() / GroupSize * 2 + 16);
    // No line for an empty last group: its length character (a grave accent) already ends
    // the data, and uudecode would then take the closing grave accent for a missing "end".
    for (qsizetype start = 0; start < bytes.size(); start += GroupSize)
        encodeGroup(out, bytes.constData() + start, std::min(GroupSize, bytes.size() - start));
    out += "`\nend\n";
    return out;
}

} // namespace brenzola::mail
