/*
 * Converts between Windows-1252 bytes and QString through a 32-entry table for bytes 0x80..0x9F,
 * while every other byte maps to the code point of the same value. byteFor is the inverse mapping,
 * and both encoding and case folding rely on it to stay inside the code page.
 */
#include "core/Cp1252.h"

#include <array>

namespace brenzola::cp1252 {

namespace {

// 0x80..0x9F; the five undefined positions keep their C1 control code points, as the
// platform's "best fit" conversion does.
constexpr std::array<char16_t, 32> high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int byteFor(char16_t u)
{
    // Code points below 0x80 and from 0xA0 to 0xFF are their own byte.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // A linear scan of the table: the entry at index i gives byte 0x80 + i.
    for (int i = 0; i < int(high.size()); ++i) {
        if (high[i] == u)
            return 0x80 + i;
    }
    // -1 marks a character with no byte in the code page.
    return -1;
}

} // namespace

QString decode(const QByteArray &bytes)
{
    // Each byte yields exactly one character, so the string is sized once.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int b = byteFor(c.unicode());
        // A -1 from byteFor is written as '?'.
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

bool isRepresentable(QChar c)
{
    return byteFor(c.unicode()) >= 0;
}

QChar toUpper(QChar c)
{
    const QChar folded = c.toUpper();
    // Case changes only when both the character and its folded form have a byte.
    return isRepresentable(c) && isRepresentable(folded) ? folded : c;
}

QChar toLower(QChar c)
{
    const QChar folded = c.toLower();
    return isRepresentable(c) && isRepresentable(folded) ? folded : c;
}

} // namespace brenzola::cp1252
