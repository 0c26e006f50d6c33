#pragma once

#include <QString>
#include <QStringList>

// The twenty letter labels of the archive windows and the names each one lists.
namespace brenzola::lettergroups {

inline constexpr int count = 20;
// The label that lists every name that does not begin with a letter.
inline constexpr int others = 19;

// "A", "B", …, "H-L", …, "W-Y", "Z", "0-9".
QString caption(int group);

// The group a name is listed under: its first character's letter, read without accents or
// case ("Èrcole" under "E"); a name that begins with anything else (a digit, a blank, a sign,
// a letter of another alphabet) or is empty goes under "0-9", so that every name is
// reachable from one label.
int groupOf(const QString &name);

// Every character a name of the group may begin with, both cases and the accented forms
// (empty for "0-9", which takes whatever no other group takes).
QStringList initials(int group);

// Every character any letter group takes.
QStringList allLetterInitials();

} // namespace brenzola::lettergroups
