/*
 * Writes a price list as a classic HTML catalogue, or leaves the work to writeModern for the
 * modern theme. write reads the list's row, makes the list's folder from its title, then reads and
 * sorts the list's levels and items. It builds one page per item and an index page that links the
 * items in level order. Every file goes through an OwnFiles for the folder, which records what is
 * written and, at finish, deletes the files of the previous run that were not written again; a
 * return before finish leaves its destructor to list both sets.
 */
#include "web/CatalogueWriter.h"

#include "web/CatalogueFiles.h"
#include "web/ModernCatalogue.h"

#include "core/Cp1252.h"
#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/SqlSteps.h"
#include "ui/Helpers.h"
#include "ui/ReadingOrder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace brenzola::catalogue {

namespace {

using detail::extensionOf;
using detail::isPicture;
using detail::OwnFiles;

// Every line of every page ends with CR LF.
constexpr QLatin1StringView crlf("\r\n");

// Shorthand for the schema's quoted identifier, used in every query below.
QString q(std::string_view name)
{
    return schema::quoted(name);
}

// Line breaks of a text box or of the database, as the pages show them.
QString withBreaks(QString text)
{
    // CR LF is replaced first so that it gives one "<br>"; replacing "\n" first would leave a
    // stray CR before each break. A lone CR is kept as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    text.replace(u'\n', QLatin1String("<br>"));
    return text;
}

QString priceText(const QVariant &stored)
{
    // A null price gives empty text; otherwise the stored integer is read as Money units.
    return stored.isNull() ? QString() : plainMoneyText(Money::fromUnits(stored.toLongLong()));
}

QString dateText(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    // The date is either stored as a QDate or held as text whose first ten characters are
    // yyyy-MM-dd; it is shown as dd/MM/yyyy, and an invalid date gives empty text.
    const QDate date = stored.metaType() == QMetaType::fromType<QDate>()
        ? stored.toDate()
        : QDate::fromString(stored.toString().left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

struct Level {
    qint64 id = 0;
    QString description;
};

struct Item {
    qint64 id = 0;
    qint64 level = 0;
    QString code;
    QString description;
    QString basePrice;
    QString secondPrice;
    QString notes;
    QString picture;
};

// The head of every page, up to the body's font.
void appendHead(QString &page, const QString &header, const QString &background, const QString &bg, const QString &fg)
{
    page += QLatin1String("<html>") + crlf + QLatin1String("<head>") + crlf;
    page += QLatin1String("<meta name=\"GENERATOR\" content=\"Brenzola\">") + crlf;
    page += QLatin1String("<title>") + header + QLatin1String("</title>") + crlf;
    page += QLatin1String("</head>") + crlf;
    // The background attribute is written only when a background picture was copied into the
    // folder.
    if (!background.isEmpty())
        page += QLatin1String("<body background=\"") + background + QLatin1String("\" bgcolor=\"");
    else
        page += QLatin1String("<body bgcolor=\"");
    page += bg + QLatin1String("\" text=\"") + fg + QLatin1String("\">") + crlf;
    // The font stays open over the whole body; appendTail closes it.
    page += QLatin1String("<font face=\"Verdana\" size=1>") + crlf;
}

void appendTail(QString &page)
{
    page += QLatin1String("</font>") + crlf + QLatin1String("</body>") + crlf + QLatin1String("</html>") + crlf;
}

} // namespace

QString folderName(const QString &title)
{
    // An empty title, ".", or ".." would name the destination itself or its parent, so each of
    // these becomes "_".
    if (title.isEmpty() || title == QLatin1String(".") || title == QLatin1String(".."))
        return QStringLiteral("_");
    QString name = title;
    for (QChar &c : name) {
        // "a/b" becomes "a_b"; every other character, ":" included, is kept.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return name;
}

QString folderPath(const QString &destination, const QString &title)
{
    // Joined by hand: QDir::filePath takes a name that starts with ":" for a resource path
    // and gives it back alone, outside the destination.
    const QString base = destination.isEmpty() ? QStringLiteral(".") : destination;
    // An empty destination means the current folder; cleanPath folds any doubled or trailing
    // separators.
    return QDir::cleanPath(base + u'/' + folderName(title));
}

QByteArray pageBytes(const QString &text)
{
    QByteArray bytes;
    // Most characters take one byte, so the text's length is a close first size.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // ASCII and the Latin-1 letters have the same byte in the code page.
        if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) {
            bytes.append(char(c.unicode()));
        } else if (cp1252::isRepresentable(c)) {
            bytes.append(cp1252::encode(QString(c)));
        } else {
            char32_t code = c.unicode();
            // A surrogate pair becomes one reference for the whole character, for example U+1F600
            // gives "&#128512;", and i moves past the low half; a lone surrogate is written as a
            // reference to its own code unit.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text.at(++i));
            bytes.append("&#").append(QByteArray::number(quint32(code))).append(';');
        }
    }
    return bytes;
}

std::optional<Theme> themeNamed(const QString &name)
{
    // The names are matched exactly, case included.
    if (name == QLatin1String("classico"))
        return Theme::Classic;
    if (name == QLatin1String("moderno"))
        return Theme::Modern;
    return std::nullopt;
}

Result<Written> write(QSqlDatabase db, const Options &options)
{
    if (options.theme == Theme::Modern)
        return writeModern(db, options);
    Written written;
    auto list = sql::query(db, QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ?")
                                   .arg(q("strTitolo"), q("strIntestazione"), q("datData"), q("strLogo"), q("tblListini"),
                                        q("IDListino")),
                           {options.listId});
    if (!list)
        return list.status();
    // No such list leaves listFound false, and no folder is made.
    if (!list.value().next())
        return written;
    written.listFound = true;
    written.title = list.value().value(0).toString();
    const QString listHeader = withBreaks(list.value().value(1).toString());
    const QString date = dateText(list.value().value(2));
    const QString logo = list.value().value(3).toString();
    // Releases the list query before the next queries run on the same connection.
    list.value().finish();

    const QString path = folderPath(options.destination, written.title);
    written.folder = path;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(path))
        return Result<Written>::failure(uiText({"CATALOGO WEB", "Cartella Non Creata"}).arg(QDir::toNativeSeparators(path)));
    const QDir folder(path);
    // The previous run's list is read here. From now on, any early return leaves the destructor to
    // save the previous names together with those written so far.
    OwnFiles own(folder);

    // The levels as a person reads their descriptions, nesting aside; the items of each by code.
    auto levelRows = sql::query(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                        .arg(q("IDLivello"), q("strDescrizione"), q("tblLivelli"), q("IDListino")),
                                {options.listId});
    if (!levelRows)
        return levelRows.status();
    QList<Level> levels;
    while (levelRows.value().next())
        levels.append({levelRows.value().value(0).toLongLong(), levelRows.value().value(1).toString()});
    // A list without levels still runs finish, which deletes every file of the previous run and
    // keeps the folder, with zero pages.
    if (levels.isEmpty()) {
        if (Status s = own.finish(); !s)
            return s;
        return written;
    }
    // Levels are sorted by description, with the ids passed beside the descriptions.
    const ReadingOrder order;
    std::sort(levels.begin(), levels.end(),
              [&order](const Level &a, const Level &b) { return order(a.description, a.id, b.description, b.id); });

    // The join on IDLivello (%2 is used three times) keeps only the items whose level belongs to
    // this list.
    auto itemRows = sql::query(db, QStringLiteral("SELECT v.%1, v.%2, v.%3, v.%4, v.%5, v.%6, v.%7, v.%8 FROM %9 v JOIN %10 l "
                                                  "ON l.%2 = v.%2 WHERE l.%11 = ?")
                                       .arg(q("IDVoceListino"), q("IDLivello"), q("strCodice"), q("strDescrizione"),
                                            q("curPrezzoValutaBase"), q("curPrezzoValuta2"), q("strAnnotazioni"),
                                            q("strImmagine"), q("tblVociListini"))
                                       .arg(q("tblLivelli"), q("IDListino")),
                               {options.listId});
    if (!itemRows)
        return itemRows.status();
    QHash<qint64, QList<Item>> itemsOf;
    // Items are grouped by level id, then each group is sorted by code in the same reading order.
    for (QSqlQuery &rows = itemRows.value(); rows.next();) {
        Item item{rows.value(0).toLongLong(), rows.value(1).toLongLong(), rows.value(2).toString(), rows.value(3).toString(),
                  priceText(rows.value(4)), priceText(rows.value(5)), withBreaks(rows.value(6).toString()),
                  rows.value(7).toString()};
        itemsOf[item.level].append(std::move(item));
    }
    for (QList<Item> &items : itemsOf)
        std::sort(items.begin(), items.end(), [&order](const Item &a, const Item &b) { return order(a.code, a.id, b.code, b.id); });

    QString background;
    // A background path that is empty or not an existing file gives no background picture and no
    // attribute.
    if (isPicture(options.backgroundPicture)) {
        // The copy keeps the source's suffix: "sfondo.png" is copied as "back.png"; a copy that
        // fails stops the whole run.
        background = QStringLiteral("back") + extensionOf(options.backgroundPicture);
        if (Status s = own.copyPicture(options.backgroundPicture, background); !s)
            return s;
    }
    const QString bg = ColorToHtml(options.background);
    const QString fg = ColorToHtml(options.text);
    const QString footer = withBreaks(options.footer);

    QString index;
    appendHead(index, options.header, background, bg, fg);
    index += QLatin1String("<p align=\"center\"><font size=\"1\" face=\"Verdana\">") + withBreaks(options.upperText)
        + QLatin1String("</font></p>") + crlf;
    index += QLatin1String("<p>&nbsp;</p>") + crlf;
    // The header table appears only when a logo or the list header is wanted; a logo path that is
    // not a file leaves an empty cell.
    if (options.withLogo || options.withListHeader) {
        index += QLatin1String("<b>") + crlf + QLatin1String("<table border=\"0\" width=\"100%\">") + crlf
            + QLatin1String("<tr>") + crlf;
        if (options.withLogo) {
            if (isPicture(logo)) {
                const QString name = QStringLiteral("index") + extensionOf(logo);
                if (Status s = own.copyPicture(logo, name); !s)
                    return s;
                index += QLatin1String("<td width=\"20%\"><p align=\"center\"><img src=\"") + name
                    + QLatin1String("\"></td>") + crlf;
            } else {
                index += QLatin1String("<td></td>") + crlf;
            }
        }
        if (options.withListHeader) {
            // The title is upper-cased and followed by the date in brackets; a missing date gives
            // "[]".
            index += QLatin1String("<td width=\"80%\"><font size=\"2\" face=\"Verdana\"><b>") + written.title.toUpper()
                + QLatin1String(" [") + date + QLatin1String("] </b></font>") + crlf;
            index += QLatin1String("<p><font size=\"2\" face=\"Verdana\"><b>") + listHeader + QLatin1String("</b></font>") + crlf;
            index += QLatin1String("<p>") + crlf + QLatin1String("</td>") + crlf;
        }
        index += QLatin1String("</tr>") + crlf + QLatin1String("</table>") + crlf + QLatin1String("</b>") + crlf;
    }

    // One string is reused for every item page and cleared before each one.
    QString page;
    for (const Level &level : std::as_const(levels)) {
        index += QLatin1String("<p>") + crlf;
        // A level with no items adds only an empty paragraph to the index.
        for (const Item &item : itemsOf.value(level.id)) {
            // Item 12 gives "EL00000012", which names its page "EL00000012.html" and its picture,
            // for example "EL00000012.jpg", all shapes that OwnFiles accepts.
            const QString id8 = QStringLiteral("EL%1").arg(item.id, 8, 10, QLatin1Char('0'));
            page.clear();
            appendHead(page, options.header, background, bg, fg);
            page += QLatin1String("<table border=\"0\" width=\"100%\" height=\"50\">") + crlf + QLatin1String("<tr>") + crlf;
            page += QLatin1String("<td bgcolor=\"#333399\" width=\"100%\" height=\"19\" colspan=\"2\"><font size=1 "
                                  "color=\"#FFFFFF\"> [")
                + level.description + QLatin1String("] ") + item.description + QLatin1String("</font></td>") + crlf;
            page += QLatin1String("</tr>") + crlf + QLatin1String("<tr>") + crlf;
            if (isPicture(item.picture)) {
                const QString name = id8 + extensionOf(item.picture);
                if (Status s = own.copyPicture(item.picture, name); !s)
                    return s;
                page += QLatin1String("<td width=\"20%\" height=\"19\"><p align=\"center\"><img src=\"") + name
                    + QLatin1String("\"></td>") + crlf;
            } else {
                page += QLatin1String("<td></td>") + crlf;
            }
            page += QLatin1String("<td width=\"80%\" height=\"19\">") + crlf + QLatin1String("<ul>") + crlf;
            page += QLatin1String("<li><font size=\"1\" face=\"Verdana\">") + item.description + QLatin1String(" (") + item.code
                + QLatin1String(")</font></li>") + crlf;
            if (!item.notes.isEmpty())
                page += QLatin1String("<li><font size=\"1\" face=\"Verdana\">") + item.notes + QLatin1String("</font></li>") + crlf;
            page += QLatin1String("<li><font size=\"1\" face=\"Verdana\"> Prezzo Valuta Base: ") + item.basePrice
                + QLatin1String("</font></li>") + crlf;
            page += QLatin1String("<li><font size=\"1\" face=\"Verdana\">Prezzo Valuta 2: ") + item.secondPrice
                + QLatin1String("</font></li>") + crlf;
            page += QLatin1String("</ul>") + crlf + QLatin1String("</tr>") + crlf + QLatin1String("</table>") + crlf;
            page += QLatin1String("<p>") + crlf + QLatin1String("<hr>") + crlf;
            page += QLatin1String("<p align=\"center\"><font size=\"1\" face=\"Verdana\">") + footer
                + QLatin1String("</font></p>") + crlf;
            appendTail(page);
            if (Status s = own.writePage(id8 + QLatin1String(".html"), page); !s)
                return s;
            // pages counts each item page here and the index page once below.
            ++written.pages;
            index += QLatin1String("<li><a href=\"") + id8 + QLatin1String(".html\">[") + item.code + QLatin1String("] ")
                + item.description + QLatin1String("</a>") + crlf;
        }
    }
    index += QLatin1String("<p>") + crlf + QLatin1String("<hr>") + crlf;
    index += QLatin1String("<p align=\"center\">") + footer + QLatin1String("</p>") + crlf;
    appendTail(index);
    // The index is written last, so it is written only when every item page was.
    if (Status s = own.writePage(QStringLiteral("index.html"), index); !s)
        return s;
    ++written.pages;
    // finish's error is returned even though every page was written; Written is then not returned.
    if (Status s = own.finish(); !s)
        return s;
    return written;
}

void rememberFolder(const QString &folder)
{
    // Each call opens the settings store anew.
    settings::write(*settings::openStore(), Setting::LastCatalogue, folder);
}

QString lastFolder()
{
    return settings::read(*settings::openStore(), Setting::LastCatalogue);
}

} // namespace brenzola::catalogue
