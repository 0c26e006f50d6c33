/*
 * Builds the "Moderno" catalogue folder for one price list from the database: the list row, its
 * levels, its items and the company record become index.html, picture copies and, when the
 * company's site is usable, sitemap.xml. writeModern groups the levels by parent into childrenOf
 * and the items by level into itemsOf, and sorts both with ReadingOrder. PageWriter::appendLevel
 * then walks down from the top levels, under key 0, calling appendItem, which calls showPicture.
 * Any failing query or file write returns its Status at once, and OwnFiles::finish runs last, only
 * after every write has succeeded.
 */
#include "web/ModernCatalogue.h"

#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "web/CatalogueFiles.h"
#include "ui/ReadingOrder.h"

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>

namespace brenzola::catalogue {

namespace {

using detail::extensionOf;
using detail::isPicture;
using detail::OwnFiles;

// Every table and column name in this file's SQL passes through here, including names with
// non-ASCII letters such as "strCittà"; the table aliases l, v and c are written bare.
QString q(std::string_view name)
{
    return schema::quoted(name);
}

// Text from the database or the wizard, as text: markup shows as the characters it is made of.
QString escaped(const QString &raw)
{
    // toHtmlEscaped turns <, >, & and " into entities, so the result fits both in element text and
    // inside the double-quoted attributes used here (data-testo, alt); a single quote is left as
    // it is.
    return raw.toHtmlEscaped();
}

// Escaped, and its line breaks kept as the page's own.
QString escapedLines(const QString &raw)
{
    // Windows breaks become one "\n" first so each gives a single <br>; escaping comes before <br>
    // is inserted, otherwise the tag itself would be escaped: "a\r\nb<c" gives "a<br>b&lt;c".
    QString lines = raw;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return escaped(lines).replace(u'\n', QLatin1String("<br>"));
}

QString euro(const QVariant &stored)
{
    // A null price gives empty text, so the price paragraph is printed empty; otherwise the stored
    // integer units are formatted with two decimals, and a no-break space keeps the € on the same
    // line as the number.
    return stored.isNull() ? QString() : twoDecimalText(Money::fromUnits(stored.toLongLong())) + QStringLiteral("\u00a0€");
}

QString isoDate(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    // Accepts a QDate, or text whose first ten characters are an ISO date, so a date followed by a
    // time still parses.
    const QDate date = stored.metaType() == QMetaType::fromType<QDate>() ? stored.toDate()
                                                                         : QDate::fromString(stored.toString().left(10), Qt::ISODate);
    // An unparsable value gives empty text, which later leaves out the <time> element.
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// One row of the list's levels; parent is reset to 0 in writeModern when it names no level of this
// list.
struct Level {
    qint64 id = 0;
    qint64 parent = 0;
    QString description;
};

// Prices stay QVariant so a missing price (null) can be told apart from zero.
struct Item {
    qint64 id = 0;
    QString code;
    QString description;
    QString unit;
    QVariant basePrice;
    QVariant secondPrice;
    QString notes;
    QString picture;
};

// The picture as it goes on the page: the whole picture copied beside it, and a copy no
// larger than thumbnailSide that the page shows, linking to the whole one. A file that is no
// picture Qt can read is still linked, without a small copy.
struct Shown {
    QString whole;
    QString small;
    QSize smallSize;
};

// Copies the whole picture first and returns its failure at once; an image Qt cannot read, or
// cannot encode, still returns success with small left empty, and the caller then links the whole
// file as text.
Result<Shown> showPicture(OwnFiles &own, const QString &source, const QString &stem)
{
    Shown shown;
    shown.whole = stem + extensionOf(source);
    if (Status s = own.copyPicture(source, shown.whole); !s)
        return s;
    QImageReader reader(source);
    // Applies the orientation stored in the file, so the small copy is upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return shown;
    // Only shrinks: 1200×800 becomes 400×266 with thumbnailSide 400, while 300×200 is kept as it
    // is.
    if (image.width() > thumbnailSide || image.height() > thumbnailSide)
        image = image.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A picture with see-through parts keeps them; any other is a photograph, small as JPEG.
    const bool png = image.hasAlphaChannel();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 85; -1 leaves PNG at Qt's default.
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 85))
        return shown;
    // For stem "EL00000042" and a photograph the small copy is "EL00000042-mini.jpg".
    shown.small = stem + QStringLiteral("-mini") + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    shown.smallSize = image.size();
    // A write failure here fails the whole catalogue even though the whole picture is already
    // copied.
    if (Status s = own.writeFile(shown.small, bytes); !s)
        return s;
    return shown;
}

// The page's style: one column on a phone, the items side by side where there is room, and
// on paper the search and navigation left out and no item cut in two.
constexpr const char *style = R"(
*{box-sizing:border-box}
body{margin:0;font-family:system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;color:#1d1d1f;background:#f6f6f4;line-height:1.4}
header,main,footer{max-width:72rem;margin:0 auto;padding:1rem}
header h1{margin:.2rem 0;font-size:1.6rem}
.logo{max-height:5rem;max-width:100%}
.testata{color:#555}
nav ul{list-style:none;margin:.5rem 0;padding:0;display:flex;flex-wrap:wrap;gap:.4rem}
nav a{display:block;padding:.3rem .7rem;border-radius:1rem;background:#fff;border:1px solid #ddd;color:#234;text-decoration:none}
.cerca input{width:100%;max-width:28rem;font-size:1rem;padding:.5rem .7rem;border:1px solid #bbb;border-radius:.4rem}
section{margin:1rem 0}
h2,h3,h4,h5,h6{margin:1.2rem 0 .5rem}
.voci{display:grid;grid-template-columns:repeat(auto-fill,minmax(16rem,1fr));gap:.8rem}
article{background:#fff;border:1px solid #e2e2e2;border-radius:.5rem;padding:.8rem;display:flex;flex-direction:column;gap:.3rem}
article img{max-width:100%;height:auto;display:block;margin:0 auto}
.codice{font-family:ui-monospace,"DejaVu Sans Mono",monospace;color:#666;font-size:.85rem}
.descrizione{margin:0;font-size:1rem}
.prezzo{font-size:1.2rem;font-weight:bold;margin:0}
.prezzo2,.unita,.note{margin:0;color:#555;font-size:.9rem}
.nessuna{color:#555}
[hidden]{display:none!important}
footer{color:#555;font-size:.9rem;border-top:1px solid #ddd}
@media print{
body{background:#fff}
nav,.cerca,.nessuna{display:none!important}
article{break-inside:avoid;border-color:#999}
a{color:inherit;text-decoration:none}
}
)";

// Filters the items as the user types: an item stays when every word typed is in its code,
// description, unit or notes, whatever the case and accents; a section stays while it holds
// an item that stays.
constexpr const char *script = R"(
(function () {
  var box = document.getElementById('cerca');
  var none = document.getElementById('nessuna');
  if (!box) return;
  function plain(s) {
    return s.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  }
  var items = Array.prototype.slice.call(document.querySelectorAll('article.voce'));
  var texts = items.map(function (item) { return plain(item.getAttribute('data-testo') || ''); });
  var sections = Array.prototype.slice.call(document.querySelectorAll('main section')).reverse();
  function filter() {
    var words = plain(box.value).split(/\s+/).filter(function (w) { return w.length > 0; });
    var shown = 0;
    items.forEach(function (item, i) {
      var keep = words.every(function (w) { return texts[i].indexOf(w) >= 0; });
      item.hidden = !keep;
      if (keep) shown++;
    });
    sections.forEach(function (section) {
      section.hidden = words.length > 0 && !section.querySelector('article.voce:not([hidden])');
    });
    none.hidden = shown > 0;
  }
  box.addEventListener('input', filter);
  filter();
})();
)";

// Company name, the address lines for the footer, and the stored web site.
struct Company {
    QString name;
    QStringList lines;
    QString site;
};

// Reads only the first row of the company table; an empty table gives an empty Company rather than
// a failure, and no footer address or site map follows.
Result<Company> readCompany(QSqlDatabase db)
{
    auto rows = sql::query(db, QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8 FROM %9")
                                   .arg(q("strDenominazione"), q("strIndirizzo"), q("strCap"), q("strCittà"),
                                        q("strProvincia"), q("strTelefono"), q("strEmail"), q("strSitoWeb"))
                                   .arg(q("tblAnagraficaDitta")));
    if (!rows)
        return rows.status();
    Company company;
    if (!rows.value().next())
        return company;
    const auto value = [&](int column) { return rows.value().value(column).toString().trimmed(); };
    company.name = value(0);
    // Postcode and town joined by a blank with empty parts dropped, then the province in
    // parentheses: postcode P, no town, province X gives "P (X)".
    QStringList place{value(2), value(3)};
    place.removeAll(QString());
    QString town = place.join(u' ');
    if (!value(4).isEmpty())
        town += QStringLiteral(" (%1)").arg(value(4));
    // Footer order is street, town line, phone, email; empty ones are skipped.
    for (const QString &line : {value(1), town, value(5), value(6)}) {
        if (!line.isEmpty())
            company.lines.append(line);
    }
    company.site = value(7);
    return company;
}

// The company's site as an address a site map can give: with its scheme, ending in "/".
QString siteAddress(const QString &stored)
{
    // Returns empty, so no site map is written, for a blank value, a missing host or a scheme
    // other than http or https.
    QString site = stored.trimmed();
    if (site.isEmpty())
        return {};
    if (!site.contains(QLatin1String("://")))
        site.prepend(QLatin1String("https://"));
    const QUrl url(site, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    QString address = url.toString(QUrl::FullyEncoded);
    // The trailing "/" lets writeModern append "index.html" directly.
    if (!address.endsWith(u'/'))
        address += u'/';
    return address;
}

QString xmlEscaped(const QString &raw)
{
    // toHtmlEscaped covers &, <, > and "; adding &apos; for ' completes the five XML entities.
    QString out = raw.toHtmlEscaped();
    return out.replace(u'\'', QLatin1String("&apos;"));
}

// writeModern fills the two maps and secondCurrency before calling appendLevel; the OwnFiles
// reference is shared with writeModern, so item pictures and the logo land in the same folder.
class PageWriter {
public:
    explicit PageWriter(OwnFiles &own)
        : m_own(own)
    {
    }

    // Keyed by parent level id, with 0 holding the top levels; each list is already sorted when
    // appendLevel reads it.
    QHash<qint64, QList<Level>> childrenOf;
    // Keyed by level id; a level with no entry gets an empty list from value().
    QHash<qint64, QList<Item>> itemsOf;
    // Empty when the list has no second currency, which suppresses every second price.
    QString secondCurrency;
    int pages = 0;

    // A level, its items and the levels below it, as a section whose heading is as deep as
    // the level (a sixth level and below stay at h6).
    Status appendLevel(QString &page, const Level &level, int depth)
    {
        // Depth 1 gets h2 because the page title is the h1; depth 5 and deeper all get h6.
        const int heading = std::min(depth + 1, 6);
        // The "L<id>" anchor is the target of the navigation links written by writeModern.
        page += QStringLiteral("<section id=\"L%1\">\n<h%2>%3</h%2>\n").arg(level.id).arg(heading).arg(escaped(level.description));
        const QList<Item> items = itemsOf.value(level.id);
        if (!items.isEmpty()) {
            page += QLatin1String("<div class=\"voci\">\n");
            for (const Item &item : items) {
                if (Status s = appendItem(page, item); !s)
                    return s;
            }
            page += QLatin1String("</div>\n");
        }
        // Children are written inside the parent's section, so the search script keeps a section
        // shown while any item in it, at any depth, is still visible.
        for (const Level &child : childrenOf.value(level.id)) {
            if (Status s = appendLevel(page, child, depth + 1); !s)
                return s;
        }
        page += QLatin1String("</section>\n");
        return {};
    }

private:
    Status appendItem(QString &page, const Item &item)
    {
        // The item id padded to eight digits: id 42 gives "EL00000042", used both as the article's
        // id and as the picture files' stem, so each item's files get their own names.
        const QString stem = QStringLiteral("EL%1").arg(item.id, 8, 10, QLatin1Char('0'));
        // The script searches this attribute after lowercasing and stripping accents itself;
        // simplified() collapses whitespace and line breaks in the notes.
        const QString searched = QStringList{item.code, item.description, item.unit, item.notes}.join(u' ');
        page += QStringLiteral("<article class=\"voce\" id=\"%1\" data-testo=\"%2\">\n").arg(stem, escaped(searched.simplified()));
        // Items whose picture field isPicture rejects get no link and no image.
        if (isPicture(item.picture)) {
            Result<Shown> shown = showPicture(m_own, item.picture, stem);
            if (!shown)
                return shown.status();
            // With a small copy, the thumbnail links to the whole picture; otherwise a text link
            // labelled from uiText points to it.
            if (!shown->small.isEmpty()) {
                page += QStringLiteral("<a href=\"%1\"><img src=\"%2\" width=\"%3\" height=\"%4\" alt=\"%5\" loading=\"lazy\"></a>\n")
                            .arg(shown->whole, shown->small)
                            .arg(shown->smallSize.width())
                            .arg(shown->smallSize.height())
                            .arg(escaped(item.description));
            } else {
                page += QStringLiteral("<a href=\"%1\">%2</a>\n").arg(shown->whole, escaped(uiText({"CATALOGO MODERNO", "Immagine"})));
            }
        }
        page += QStringLiteral("<span class=\"codice\">%1</span>\n").arg(escaped(item.code));
        page += QStringLiteral("<p class=\"descrizione\">%1</p>\n").arg(escaped(item.description));
        // The base-price paragraph is always written, empty when the price is null.
        page += QStringLiteral("<p class=\"prezzo\">%1</p>\n").arg(euro(item.basePrice));
        // The second price shows the currency's description after the number instead of the €
        // sign.
        if (!secondCurrency.isEmpty() && !item.secondPrice.isNull()) {
            page += QStringLiteral("<p class=\"prezzo2\">%1 %2</p>\n")
                        .arg(twoDecimalText(Money::fromUnits(item.secondPrice.toLongLong())), escaped(secondCurrency));
        }
        if (!item.unit.isEmpty())
            page += QStringLiteral("<p class=\"unita\">%1 %2</p>\n").arg(escaped(uiText({"CATALOGO MODERNO", "Unita"})), escaped(item.unit));
        if (!item.notes.isEmpty())
            page += QStringLiteral("<p class=\"note\">%1</p>\n").arg(escapedLines(item.notes));
        page += QLatin1String("</article>\n");
        return {};
    }

    OwnFiles &m_own;
};

} // namespace

// Returns a Written with listFound false and nothing created when options.listId matches no list.
Result<Written> writeModern(QSqlDatabase db, const Options &options)
{
    Written written;
    // LEFT JOIN on IDValuta2, so a list with no second currency is still found and its currency
    // name reads as empty text.
    auto list = sql::query(db, QStringLiteral("SELECT l.%1, l.%2, l.%3, l.%4, c.%5 FROM %6 l LEFT JOIN %7 c ON c.%8 = l.%9 "
                                              "WHERE l.%10 = ?")
                                   .arg(q("strTitolo"), q("strIntestazione"), q("datData"), q("strLogo"), q("strDenominazione"),
                                        q("tblListini"), q("tblValute"), q("IDValuta"), q("IDValuta2"))
                                   .arg(q("IDListino")),
                           {options.listId});
    if (!list)
        return list.status();
    if (!list.value().next())
        return written;
    written.listFound = true;
    written.title = list.value().value(0).toString();
    const QString listHeader = list.value().value(1).toString();
    const QString date = isoDate(list.value().value(2));
    const QString logo = list.value().value(3).toString();
    const QString secondCurrency = list.value().value(4).toString();
    // Releases the list query before the next queries run on the same connection.
    list.value().finish();

    const QString path = folderPath(options.destination, written.title);
    written.folder = path;
    // The folder is created before any level or item is read, so a later failure leaves it in
    // place.
    if (!QDir().mkpath(path))
        return Result<Written>::failure(uiText({"CATALOGO WEB", "Cartella Non Creata"}).arg(QDir::toNativeSeparators(path)));
    OwnFiles own{QDir(path)};

    const ReadingOrder order;
    PageWriter writer(own);
    writer.secondCurrency = secondCurrency;

    auto levelRows = sql::query(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                                        .arg(q("IDLivello"), q("IDLivelloSuperiore"), q("strDescrizione"), q("tblLivelli"),
                                             q("IDListino")),
                                {options.listId});
    if (!levelRows)
        return levelRows.status();
    QList<Level> levels;
    QSet<qint64> known;
    while (levelRows.value().next()) {
        levels.append({levelRows.value().value(0).toLongLong(), levelRows.value().value(1).toLongLong(),
                       levelRows.value().value(2).toString()});
        known.insert(levels.constLast().id);
    }
    // A level whose upper level is not in the list (0, or gone) is a level at the top.
    for (Level &level : levels) {
        // A parent missing from this list, or a level naming itself, is moved to the top: level 7
        // with parent 3 when 3 is absent goes under 0.
        if (!known.contains(level.parent) || level.parent == level.id)
            level.parent = 0;
        // Appended after the parent is corrected, so childrenOf[0] is exactly the set of top
        // levels.
        writer.childrenOf[level.parent].append(level);
    }
    for (QList<Level> &children : writer.childrenOf) {
        // ReadingOrder compares descriptions, with the ids passed along for it.
        std::sort(children.begin(), children.end(),
                  [&order](const Level &a, const Level &b) { return order(a.description, a.id, b.description, b.id); });
    }

    // Joining on the levels keeps only items whose level row belongs to this list.
    auto itemRows = sql::query(db, QStringLiteral("SELECT v.%1, v.%2, v.%3, v.%4, v.%5, v.%6, v.%7, v.%8, v.%9 FROM %10 v "
                                                  "JOIN %11 l ON l.%2 = v.%2 WHERE l.%12 = ?")
                                       .arg(q("IDVoceListino"), q("IDLivello"), q("strCodice"), q("strDescrizione"),
                                            q("strUnitàDiMisura"), q("curPrezzoValutaBase"), q("curPrezzoValuta2"),
                                            q("strAnnotazioni"), q("strImmagine"))
                                       .arg(q("tblVociListini"), q("tblLivelli"), q("IDListino")),
                               {options.listId});
    if (!itemRows)
        return itemRows.status();
    for (QSqlQuery &rows = itemRows.value(); rows.next();) {
        // Values follow Item's field order: id, code, description, unit, both prices, notes,
        // picture.
        writer.itemsOf[rows.value(1).toLongLong()].append({rows.value(0).toLongLong(), rows.value(2).toString(),
                                                           rows.value(3).toString(), rows.value(4).toString(), rows.value(5),
                                                           rows.value(6), rows.value(7).toString(), rows.value(8).toString()});
    }
    for (QList<Item> &items : writer.itemsOf)
        std::sort(items.begin(), items.end(), [&order](const Item &a, const Item &b) { return order(a.code, a.id, b.code, b.id); });

    const Result<Company> company = readCompany(db);
    if (!company)
        return company.status();

    QString page;
    // One mebibyte reserved up front to cut reallocations while the page is appended.
    page.reserve(1024 * 1024);
    // The document title is options.header when given, else the list title; the h1 below uses the
    // same choice.
    page += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<meta name=\"generator\" content=\"Brenzola\">\n<title>%2</title>\n<style>%3</style>\n</head>\n<body>\n")
                .arg(escaped(uiText({"CATALOGO MODERNO", "Lingua"})), escaped(options.header.isEmpty() ? written.title : options.header),
                     QLatin1String(style));
    page += QLatin1String("<header>\n");
    // The logo's stem is "index", so its small copy is "index-mini" with the chosen extension;
    // when no small copy can be made, no logo is shown.
    if (options.withLogo && isPicture(logo)) {
        Result<Shown> shown = showPicture(own, logo, QStringLiteral("index"));
        if (!shown)
            return shown.status();
        if (!shown->small.isEmpty()) {
            page += QStringLiteral("<img class=\"logo\" src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\">\n")
                        .arg(shown->small)
                        .arg(shown->smallSize.width())
                        .arg(shown->smallSize.height())
                        .arg(escaped(company->name.isEmpty() ? written.title : company->name));
        }
    }
    page += QStringLiteral("<h1>%1</h1>\n").arg(escaped(options.header.isEmpty() ? written.title : options.header));
    if (options.withListHeader) {
        // The list date is shown as dd/MM/yyyy while the <time> element carries the ISO form.
        page += QStringLiteral("<p class=\"testata\"><strong>%1</strong>%2</p>\n")
                    .arg(escaped(written.title), date.isEmpty() ? QString() : QStringLiteral(" <time datetime=\"%1\">%2</time>")
                                                                                  .arg(date, QDate::fromString(date, Qt::ISODate)
                                                                                                 .toString(QStringLiteral("dd/MM/yyyy"))));
        if (!listHeader.trimmed().isEmpty())
            page += QStringLiteral("<p class=\"testata\">%1</p>\n").arg(escapedLines(listHeader));
    }
    if (!options.upperText.trimmed().isEmpty())
        page += QStringLiteral("<p>%1</p>\n").arg(escapedLines(options.upperText));
    // Only top levels appear in the navigation; deeper ones are reached through their sections.
    const QList<Level> top = writer.childrenOf.value(0);
    if (!top.isEmpty()) {
        page += QStringLiteral("<nav aria-label=\"%1\">\n<ul>\n").arg(escaped(uiText({"CATALOGO MODERNO", "Livelli"})));
        for (const Level &level : top)
            page += QStringLiteral("<li><a href=\"#L%1\">%2</a></li>\n").arg(level.id).arg(escaped(level.description));
        page += QLatin1String("</ul>\n</nav>\n");
    }
    // The ids "cerca" and, further down, "nessuna" are the ones the script looks up; renaming
    // either breaks the filtering.
    page += QStringLiteral("<p class=\"cerca\"><label for=\"cerca\">%1</label><br>\n"
                           "<input type=\"search\" id=\"cerca\" autocomplete=\"off\" placeholder=\"%2\"></p>\n")
                .arg(escaped(uiText({"CATALOGO MODERNO", "Cerca"})), escaped(uiText({"CATALOGO MODERNO", "Suggerimento"})));
    page += QLatin1String("</header>\n<main>\n");
    for (const Level &level : top) {
        if (Status s = writer.appendLevel(page, level, 1); !s)
            return s;
    }
    // Starts hidden; the script shows it when no item matches the typed words.
    page += QStringLiteral("<p class=\"nessuna\" id=\"nessuna\" hidden>%1</p>\n").arg(escaped(uiText({"CATALOGO MODERNO", "Nessuna Voce"})));
    page += QLatin1String("</main>\n<footer>\n");
    if (!options.footer.trimmed().isEmpty())
        page += QStringLiteral("<p>%1</p>\n").arg(escapedLines(options.footer));
    // The address block appears only when the company has a name or at least one address line.
    if (!company->name.isEmpty() || !company->lines.isEmpty()) {
        QStringList shown;
        if (!company->name.isEmpty())
            shown.append(QStringLiteral("<strong>%1</strong>").arg(escaped(company->name)));
        for (const QString &line : company->lines)
            shown.append(escaped(line));
        page += QStringLiteral("<address>%1</address>\n").arg(shown.join(QLatin1String("<br>\n")));
    }
    // The script goes at the end of the body so every element it queries already exists when it
    // runs.
    page += QStringLiteral("</footer>\n<script>%1</script>\n</body>\n</html>\n").arg(QLatin1String(script));
    // Encoded as UTF-8 to match the page's meta charset.
    if (Status s = own.writeFile(QStringLiteral("index.html"), page.toUtf8()); !s)
        return s;
    written.pages = 1;

    // The site map lists only index.html, with the day it was written as lastmod.
    const QString site = siteAddress(company->site);
    if (!site.isEmpty()) {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString map = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                                           "<url><loc>%1</loc><lastmod>%2</lastmod></url>\n</urlset>\n")
                                .arg(xmlEscaped(site + QStringLiteral("index.html")), today);
        if (Status s = own.writeFile(QStringLiteral("sitemap.xml"), map.toUtf8()); !s)
            return s;
    }
    // finish runs only after every file was written; its failure fails the whole call.
    if (Status s = own.finish(); !s)
        return s;
    // Carries listFound, the title, the folder and pages set to 1.
    return written;
}

} // namespace brenzola::catalogue
