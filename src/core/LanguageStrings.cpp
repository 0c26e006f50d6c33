/*
 * Keeps the interface texts in a list indexed like uiStringTable. The constructor fills it with
 * each entry's default, and load() replaces each entry with the language file's value for its
 * section and key. uiStrings() holds the one shared instance, created on first use, which
 * LoadLanguage fills from the program folder's LANGUAGE/STRINGS file.
 */
#include "core/LanguageStrings.h"

#include "core/IniFile.h"

namespace brenzola {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

LanguageStrings::LanguageStrings()
{
    m_texts.reserve(qsizetype(uiStringTable.size()));
    for (const UiStringDef &def : uiStringTable)
        m_texts.append(fromUtf8(def.defaultText));
}

void LanguageStrings::load(const QString &path)
{
    const IniFile file = IniFile::read(path);
    for (int i = 0; i < int(uiStringTable.size()); ++i) {
        const UiStringDef &def = uiStringTable[i];
        // Every entry is rewritten, so a second load puts a text the new file lacks back to its
        // default rather than keeping the earlier file's value.
        m_texts[i] = file.value(fromUtf8(def.section), fromUtf8(def.key), fromUtf8(def.defaultText));
    }
}

QString LanguageStrings::languageFilePath(const QString &programFolder, const QString &fileName)
{
    return programFolder + QStringLiteral("/LANGUAGE/STRINGS/") + fileName;
}

LanguageStrings &uiStrings()
{
    static LanguageStrings strings;
    return strings;
}

void LoadLanguage(const QString &programFolder, const QString &languageFileName)
{
    uiStrings().load(LanguageStrings::languageFilePath(programFolder, languageFileName));
}

QString StripAmpersand(const QString &text)
{
    QString stripped = text;
    // Every '&' goes, so a doubled "&&" loses both characters.
    stripped.remove(u'&');
    return stripped;
}

} // namespace brenzola
