/*
 * Sorts names under the twenty letter labels. baseLetter reduces a character to a plain capital
 * (ASCII case folding, a short ligature table, then Unicode decomposition), and groupOfLetter
 * finds the range that holds it, with "others" as the fall-through. letterTable runs the same
 * reduction once over U+0041 to U+024F, so initials and allLetterInitials list the characters of
 * that span that groupOf places in letter groups.
 */
#include "ui/LetterGroups.h"

#include <array>

namespace brenzola::lettergroups {

namespace {

struct Group {
    const char *caption;
    // Both ends are included. "0-9" has 0 for both and is reached only when no other range
    // matches.
    char first;
    char last;
};

// The position in the array is the group number: "H-L" is 7 and "0-9" is 19, the value of others.
constexpr std::array<Group, count> groups{{
    {"A", 'A', 'A'}, {"B", 'B', 'B'}, {"C", 'C', 'C'}, {"D", 'D', 'D'}, {"E", 'E', 'E'},
    {"F", 'F', 'F'}, {"G", 'G', 'G'}, {"H-L", 'H', 'L'}, {"M", 'M', 'M'}, {"N", 'N', 'N'},
    {"O", 'O', 'O'}, {"P-Q", 'P', 'Q'}, {"R", 'R', 'R'}, {"S", 'S', 'S'}, {"T", 'T', 'T'},
    {"U", 'U', 'U'}, {"V", 'V', 'V'}, {"W-Y", 'W', 'Y'}, {"Z", 'Z', 'Z'}, {"0-9", 0, 0},
}};

// Latin letters that carry no accent to strip but stand for a plain letter all the same.
char ligatureBase(char16_t c)
{
    switch (c) {
    case u'Æ': case u'æ': return 'A';
    case u'Œ': case u'œ': case u'Ø': case u'ø': return 'O';
    case u'Ł': case u'ł': return 'L';
    case u'Đ': case u'đ': case u'Ð': case u'ð': return 'D';
    case u'Þ': case u'þ': return 'T';
    case u'ß': return 'S';
    default: return 0;
    }
}

// The plain capital letter a character stands for, or 0.
char baseLetter(QChar c)
{
    const char16_t u = c.unicode();
    // In ASCII only letters count: 'e' gives 'E', '3' gives 0.
    if (u < 0x80)
        return (c.isLetter()) ? char(QChar(u).toUpper().unicode()) : 0;
    if (const char base = ligatureBase(u))
        return base;
    // Decomposition puts the base letter first, so "È" gives 'E'. A letter of another alphabet
    // keeps a non-ASCII head and gives 0.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    const QChar head = decomposed.isEmpty() ? QChar() : decomposed.front();
    if (head.unicode() < 0x80 && head.isLetter())
        return char(head.toUpper().unicode());
    return 0;
}

int groupOfLetter(char letter)
{
    // The loop stops before others; 'J' first fits H-L, group 7.
    for (int i = 0; i < others; ++i) {
        if (letter >= groups[std::size_t(i)].first && letter <= groups[std::size_t(i)].last)
            return i;
    }
    return others;
}

// Every character that stands for a plain letter: ASCII and the Latin blocks up to U+024F
// (the accented letters of the languages a shop writes names in).
const QList<std::pair<QChar, char>> &letterTable()
{
    // Built on first use and kept; the scan starts at 0x41, the first letter.
    static const QList<std::pair<QChar, char>> table = [] {
        QList<std::pair<QChar, char>> letters;
        for (char16_t u = 0x41; u <= 0x24F; ++u) {
            if (const char base = baseLetter(QChar(u)))
                letters.append({QChar(u), base});
        }
        return letters;
    }();
    return table;
}

} // namespace

QString caption(int group)
{
    if (group < 0 || group >= count)
        return {};
    return QString::fromLatin1(groups[std::size_t(group)].caption);
}

int groupOf(const QString &name)
{
    if (name.isEmpty())
        return others;
    const char letter = baseLetter(name.front());
    return letter ? groupOfLetter(letter) : others;
}

QStringList initials(int group)
{
    QStringList characters;
    if (group < 0 || group >= others)
        return characters;
    for (const auto &[character, base] : letterTable()) {
        if (groupOfLetter(base) == group)
            characters.append(QString(character));
    }
    return characters;
}

QStringList allLetterInitials()
{
    QStringList characters;
    for (const auto &entry : letterTable())
        characters.append(QString(entry.first));
    return characters;
}

} // namespace brenzola::lettergroups
