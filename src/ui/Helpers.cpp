/*
 * Shared rules that several windows call. Amounts pass through amountOf into Money and come out as
 * two-decimal text, colours become "#RRGGBB", paths are cut at their last separator, and a help
 * number becomes a page path. The help window, the desktop's open and the folder picker are
 * reached only through the services of ui/Services.h.
 */
#include "ui/Helpers.h"

#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "ui/Services.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace brenzola {

namespace {

Money amountOf(const QVariant &value)
{
    if (value.isNull())
        return Money();
    // Tested before the switch, since a registered type such as Money has a run-time id that no
    // case below names.
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();

    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return round4(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Money::fromInteger(value.toLongLong());
    case QMetaType::ULongLong:
        // A value above the largest qint64 does not fit the cast below, so 2^63 throws while 2^63
        // - 1 passes.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw std::overflow_error("FormatAmount: value out of range");
        return Money::fromInteger(qint64(value.toULongLong()));
    default:
        // Texts, and whatever else reads as text, follow the field rule.
        return readMoney(value.toString());
    }
}

} // namespace

QString FormatAmount(const QVariant &value)
{
    return twoDecimalText(amountOf(value));
}

QString ColorToHtml(const QColor &color)
{
    return QString::asprintf("#%02X%02X%02X", color.red(), color.green(), color.blue());
}

QString ColorToHtml(quint32 platformColor)
{
    // Red sits in the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33, so
    // "#996633".
    const int red = platformColor & 0xFF;
    const int green = (platformColor >> 8) & 0xFF;
    const int blue = (platformColor >> 16) & 0xFF;
    return QString::asprintf("#%02X%02X%02X", red, green, blue);
}

QString LastPathPart(const QString &path)
{
    // Each lastIndexOf gives -1 when that separator is missing, so with neither the cut is -1 and
    // mid(0) keeps the whole path; "C:\a/b.txt" gives "b.txt".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString UpToLastSlash(const QString &remotePath)
{
    const qsizetype cut = remotePath.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : remotePath.left(cut + 1);
}

QString helpPagePath(const QString &programFolder, int helpNumber, bool indexFlag)
{
    QString help = programFolder;
    if (!help.endsWith(QLatin1Char('/')))
        help += QLatin1Char('/');
    help += QStringLiteral("Help/");
    // Help number 7 gives "7.html".
    const QString page = (indexFlag || helpNumber == 1) ? QStringLiteral("index.html")
                                                        : QString::number(helpNumber) + QStringLiteral(".html");
    // The Italian pages sit in Help/ itself; another language's in a folder named by the
    // language file's own code (Help/en/), where a page missing there falls back to Italian
    // rather than to nothing.
    const QString language = uiText({"CATALOGO MODERNO", "Lingua"});
    // A code holding "/" or ".." is not used as a folder name. Such a code, "it" and an empty code
    // all give the page in Help/ itself.
    if (!language.isEmpty() && language != QLatin1String("it") && !language.contains(QLatin1Char('/'))
        && !language.contains(QLatin1String(".."))) {
        const QString translated = help + language + QLatin1Char('/') + page;
        // The translated page is taken only when it exists as a file; the Italian page returned
        // below is not checked.
        if (QFileInfo(translated).isFile())
            return translated;
    }
    return help + page;
}

void OpenHelpPage(const QString &programFolder, int helpNumber, bool indexFlag)
{
    services::help().show(helpPagePath(programFolder, helpNumber, indexFlag));
}

void ShellOpen(const QString &target)
{
    if (target.isEmpty())
        return;
    services::shell().open(target);
}

QString BrowseForFolder(const QString &title)
{
    const QString chosen = services::dialogs().chooseFolder(title);
    if (chosen.isEmpty())
        return {};
    const QFileInfo folder(chosen);
    // The answer is checked again, since the service may return something that is not an existing
    // folder; a relative answer comes back absolute.
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

} // namespace brenzola
