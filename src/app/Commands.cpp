/*
 * Resolves the compiled-in command, menu-title and band tables for callers that ask by QString. A
 * caption gives either its fixed UTF-8 text or its language-file string. Each table gets a hash
 * from key to entry, built on the first look-up and reused by every later call.
 */
#include "app/Commands.h"

#include <QHash>

namespace brenzola {

QString CommandCaption::text() const
{
    if (m_fixed)
        return QString::fromUtf8(m_fixed);
    return uiText(UiString::at(m_string));
}

QString CommandInfo::toolBarCaptionText() const
{
    // A nullptr in the table's tool-bar column leaves toolBarCaption unset, so the tool bar shows
    // the menu caption.
    return toolBarCaption.isSet() ? toolBarCaption.text() : captionText();
}

QString CommandInfo::confirmationCaption() const
{
    return QStringLiteral("Brenzola [") + StripAmpersand(captionText()) + u']';
}

QStringList BandInfo::toolKeys() const
{
    QStringList keys;
    for (std::string_view tool : tools)
        keys.append(QString::fromUtf8(tool.data(), qsizetype(tool.size())));
    return keys;
}

namespace commands {

namespace {

// The tables are compiled in as UTF-8 views; the windows ask by QString, so each table gets
// one index built on first use.
template <typename Info, std::size_t N, typename KeyOf>
const Info *lookUp(const Info (&table)[N], const QString &key, KeyOf keyOf)
{
    // Being a static local of the template, each table gets its own index; on a duplicate key,
    // insert keeps the later row.
    static const QHash<QString, const Info *> index = [&] {
        QHash<QString, const Info *> built;
        for (const Info &info : table)
            built.insert(keyOf(info), &info);
        return built;
    }();
    // Unknown or differently cased keys give nullptr.
    return index.value(key, nullptr);
}

} // namespace

const CommandInfo *find(const QString &key)
{
    return lookUp(commandTable, key, [](const CommandInfo &info) { return info.keyText(); });
}

const MenuTitleInfo *findMenuTitle(const QString &key)
{
    return lookUp(menuTitleTable, key, [](const MenuTitleInfo &info) { return info.keyText(); });
}

const BandInfo *findBand(const QString &name)
{
    return lookUp(bandTable, name, [](const BandInfo &info) { return info.nameText(); });
}

} // namespace commands
} // namespace brenzola
