#pragma once

#include "core/UiStringTable.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string_view>

namespace brenzola {

// Names one interface text by section and key. The constructor runs at compile time, so a
// misspelt section or key does not compile: uiText({"MESSAGGI", "Conferma"}).
class UiString {
public:
    consteval UiString(std::string_view section, std::string_view key)
        : m_index(find(section, key))
    {
    }

    static constexpr UiString at(int index) { return UiString(index); }
    constexpr int index() const { return m_index; }

private:
    constexpr explicit UiString(int index) : m_index(index) {}

    static consteval int find(std::string_view section, std::string_view key)
    {
        for (int i = 0; i < int(uiStringTable.size()); ++i) {
            if (uiStringTable[i].section == section && uiStringTable[i].key == key)
                return i;
        }
        throw std::invalid_argument("no such interface text");
    }

    int m_index;
};

// The texts of the interface, read once at start-up from the language file; a text the
// file does not supply keeps its Italian default.
class LanguageStrings {
public:
    LanguageStrings();

    // Reads every text from the file at path; a missing file leaves the defaults.
    void load(const QString &path);
    QString text(UiString id) const { return m_texts.at(id.index()); }

    static QString languageFilePath(const QString &programFolder, const QString &fileName);

private:
    QStringList m_texts;
};

// The program's texts, for every window.
LanguageStrings &uiStrings();
inline QString uiText(UiString id) { return uiStrings().text(id); }

// Reads the language file named by the preferences from the program folder into uiStrings().
void LoadLanguage(const QString &programFolder, const QString &languageFileName);

// Tool tips, message captions and report titles show a text without its accelerator marks.
QString StripAmpersand(const QString &text);

} // namespace brenzola
