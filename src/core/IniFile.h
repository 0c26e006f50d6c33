#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace brenzola {

// A profile file in the platform's INI layout, read the way the platform's profile reader
// reads it: Windows-1252 text, section and key names matched without regard to letter case,
// blanks around keys and values ignored, one pair of enclosing quotes removed, values cut at
// 254 characters, the first of two equal sections or keys winning. Whatever cannot be read
// (binary bytes, a truncated last line, an overlong line) is simply not found, so callers
// fall back on their defaults.
class IniFile {
public:
    static constexpr int maxValueLength = 254;
    // Profile files are small; anything past this is not read at all.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    static IniFile parse(const QByteArray &bytes);
    // A missing or unreadable file gives an empty IniFile.
    static IniFile read(const QString &path);

    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultText) const;

    bool isEmpty() const { return m_sections.isEmpty(); }

private:
    QHash<QString, QHash<QString, QString>> m_sections;
};

} // namespace brenzola
