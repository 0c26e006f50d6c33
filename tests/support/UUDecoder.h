#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// A uuencoded block read the way GNU uudecode (sharutils) reads it, so that what our encoder
// writes can be checked without starting a process: tst_uuencode holds this reader against
// the real uudecode on a table of texts, and the uuencode fuzz target then trusts it.
//
// GNU's rules, as uudecode 4.15 follows them:
//  - Lines end at "\n". Everything before the first line that starts with "begin " is skipped.
//  - On that line, blanks, an octal mode of at least one digit, blanks again, and the file
//    name: the rest of the line, blanks at its end dropped (a carriage return counts as a
//    blank). No mode or no name is an invalid "begin" line.
//  - Each following line is data: its first character c says how many bytes it holds,
//    (c - 32) & 63, and a count of 0 ends the data. Every four characters after it give three
//    bytes, each character worth (c - 32) & 63; only the counted bytes are kept, whatever
//    follows them on the line is not read.
//  - The line after the one that ends the data is "end" (a carriage return after it allowed),
//    ended by "\n"; anything else, or no line at all, is the error "No `end' line". Nothing
//    after it is read.
// One difference, on the strict side: GNU reads on past the end of a data line too short for
// its count (into the line end and the next line), while this reader refuses it. Our encoder
// never writes a short line, so a short line is a fault to report rather than bytes to guess.
namespace brenzola::test {

struct UUDecoded {
    QByteArray name;
    QByteArray bytes;
};

inline std::optional<UUDecoded> uudecode(const QByteArray &text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    const auto value = [](char c) { return (static_cast<unsigned char>(c) - 32) & 63; };

    // The last piece has no line end; it is a line all the same, unless it is empty.
    QList<QByteArray> lines = text.split('\n');
    const bool lastEnded = lines.constLast().isEmpty();
    if (lastEnded)
        lines.removeLast();
    qsizetype at = 0;
    while (at < lines.size() && !lines[at].startsWith("begin "))
        ++at;
    if (at == lines.size())
        return std::nullopt;

    UUDecoded decoded;
    {
        const QByteArray &begin = lines[at];
        qsizetype i = 6;
        while (i < begin.size() && isBlank(begin[i]))
            ++i;
        const qsizetype mode = i;
        while (i < begin.size() && begin[i] >= '0' && begin[i] <= '7')
            ++i;
        if (i == mode)
            return std::nullopt;
        while (i < begin.size() && isBlank(begin[i]))
            ++i;
        qsizetype end = begin.size();
        while (end > i && isBlank(begin[end - 1]))
            --end;
        decoded.name = begin.mid(i, end - i);
        if (decoded.name.isEmpty())
            return std::nullopt;
    }

    for (++at;; ++at) {
        if (at == lines.size())
            return std::nullopt; // the data never ends
        const QByteArray &line = lines[at];
        const int count = line.isEmpty() ? -1 : value(line[0]);
        if (count == 0)
            break;
        // An empty line reads as a count of 42 to GNU: too short, like any other short line.
        if (count < 0 || line.size() < 1 + (count + 2) / 3 * 4)
            return std::nullopt;
        for (int k = 0; k < count; k += 3) {
            const int c1 = value(line[1 + k / 3 * 4]), c2 = value(line[2 + k / 3 * 4]);
            const int c3 = value(line[3 + k / 3 * 4]), c4 = value(line[4 + k / 3 * 4]);
            decoded.bytes += static_cast<char>((c1 << 2 | c2 >> 4) & 0xff);
            if (k + 1 < count)
                decoded.bytes += static_cast<char>((c2 << 4 | c3 >> 2) & 0xff);
            if (k + 2 < count)
                decoded.bytes += static_cast<char>((c3 << 6 | c4) & 0xff);
        }
    }
    ++at;
    if (at == lines.size() || (lines[at] != "end" && lines[at] != "end\r"))
        return std::nullopt;
    if (at == lines.size() - 1 && !lastEnded)
        return std::nullopt;
    return decoded;
}

} // namespace brenzola::test
