#include "core/IniFile.h"

#include "core/Cp1252.h"

#include <QFile>

#include <algorithm>

namespace brenzola {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString nameKey(QStringView name)
{
    return trimBlanks(name).toString().toCaseFolded();
}

QString cleanValue(QStringView raw)
{
    QStringView value = trimBlanks(raw);
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value.left(IniFile::maxValueLength).toString();
}

} // namespace

IniFile IniFile::parse(const QByteArray &bytes)
{
    IniFile file;
    // A NUL ends a line as far as the profile reader is concerned; binary junk then only
    // produces lines that match nothing.
    const QString text = cp1252::decode(bytes);
    QHash<QString, QString> *current = nullptr;
    qsizetype lineStart = 0;
    const qsizetype size = text.size();
    while (lineStart <= size) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && text[lineEnd] != u'\n' && text[lineEnd] != QChar(0))
            ++lineEnd;
        const QStringView line = trimBlanks(QStringView(text).mid(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;

        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            if (close < 0) {
                current = nullptr;
                continue;
            }
            const QString name = nameKey(line.mid(1, close - 1));
            // The first section of a name is the one that counts; the lines of a repeat are skipped.
            current = file.m_sections.contains(name) ? nullptr : &file.m_sections[name];
            continue;
        }
        if (!current)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = nameKey(line.left(equals));
        if (key.isEmpty() || current->contains(key))
            continue;
        current->insert(key, cleanValue(line.mid(equals + 1)));
    }
    return file;
}

IniFile IniFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // QIODevice::read sets aside all it is asked for before reading, so it is asked for no
    // more than the file holds.
    return parse(file.read(std::min(file.size(), maxFileSize)));
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(nameKey(section));
    if (s == m_sections.cend())
        return std::nullopt;
    const auto k = s->constFind(nameKey(key));
    if (k == s->cend())
        return std::nullopt;
    return *k;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultText) const
{
    return value(section, key).value_or(defaultText);
}

} // namespace brenzola
