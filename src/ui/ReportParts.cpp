/*
 * Turns database rows and pictures into the rich-text pieces reports are built from: the shared
 * style sheet, escaped text, typed values read by their schema names, and rows fetched through
 * prepared queries. Page gathers rich text and hands it to the report's flow as one piece. A piece
 * is handed over whenever a table is added, a new page is started, cut() is called or the Page is
 * destroyed, so text and tables keep their order. letterhead, companyName and pageHeader read the
 * company's first row and frame the top of a page.
 */
#include "ui/ReportParts.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace brenzola::report::parts {

namespace {

// The look of every report. Qt's rich text reads a subset of CSS; what is here is within it.
const char styleSheetText[] = R"(
body { font-family: "DejaVu Sans"; font-size: 9pt; color: #1b1b1b; }
p { margin-top: 0px; margin-bottom: 0px; }
h1 { font-size: 19pt; font-weight: bold; color: #1f3a5f; margin-top: 0px; margin-bottom: 3px; }
h2 { font-size: 12.5pt; font-weight: bold; color: #1f3a5f; margin-top: 16px; margin-bottom: 5px; }
h3 { font-size: 10.5pt; font-weight: bold; color: #1f3a5f; margin-top: 11px; margin-bottom: 4px; }
.kicker { font-size: 8pt; font-weight: bold; color: #7a8797; margin-bottom: 2px; }
.subtitle { font-size: 10.5pt; color: #2b2b2b; }
.meta { font-size: 8.5pt; color: #4a4a4a; margin-top: 8px; }
.metalabel { color: #7a8797; }
.company { font-size: 7.5pt; color: #4a4a4a; }
.companyname { font-size: 9.5pt; font-weight: bold; color: #1f3a5f; }
.empty { font-size: 9pt; color: #666666; margin-top: 14px; }
table.items { border-collapse: collapse; margin-bottom: 4px; }
table.items th { background-color: #e6ecf3; color: #1f3a5f; font-size: 8pt; font-weight: bold;
                 padding: 4px; border-bottom: 1px solid #1f3a5f; }
table.items td { padding: 4px; border-bottom: 1px solid #d5dbe3; }
table.items th.level { background-color: #ffffff; border-bottom: 0px solid #ffffff; font-size: 12.5pt;
                       padding: 0px; padding-top: 16px; padding-bottom: 5px; }
table.items th.sublevel { background-color: #ffffff; border-bottom: 0px solid #ffffff; font-size: 10.5pt;
                          padding: 0px; padding-top: 11px; padding-bottom: 4px; }
table.fields { border-collapse: collapse; }
table.fields td { padding: 4px; border-bottom: 1px solid #e1e5ea; }
td.label { color: #5b6878; font-size: 8.5pt; }
.block { white-space: pre-wrap; }
)";

} // namespace

QString styleSheet()
{
    return QString::fromUtf8(styleSheetText);
}



QString html(const QString &text)
{
    // Escaping comes first so the "<br/>" added after it is not escaped. Dropping '\r' makes
    // "a\r\nb" one break, "a<br/>b", rather than leaving a stray character.
    QString escaped = text.toHtmlEscaped();
    escaped.remove(u'\r');
    escaped.replace(u'\n', QStringLiteral("<br/>"));
    return escaped;
}

QString q(std::string_view name)
{
    return schema::quoted(name);
}

QString fromSchema(std::string_view name)
{
    return schema::name(name);
}

QVariant value(const QSqlRecord &record, std::string_view column)
{
    // The column is looked up by the schema's spelling of its name. A name missing from the record
    // gives an invalid QVariant, so the readers below return an empty text, 0 or an invalid date.
    return record.value(fromSchema(column));
}

QString textOf(const QSqlRecord &record, std::string_view column)
{
    return value(record, column).toString();
}

int idOf(const QSqlRecord &record, std::string_view column)
{
    return value(record, column).toInt();
}

Money moneyOf(const QSqlRecord &record, std::string_view column)
{
    // The column's whole number goes to Money::fromUnits as it is; no decimal conversion happens
    // here.
    return Money::fromUnits(value(record, column).toLongLong());
}

// SQLite hands an ISO text back, PostgreSQL a date.
QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Any other value is read as text, and only its first ten characters are parsed as an ISO
    // date, so a timestamp text keeps just its date part. Text that does not parse gives an
    // invalid date.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString percentText(Money value)
{
    return plainMoneyText(value) + u'%';
}

Result<QList<QSqlRecord>> fetch(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // The rows are read once, in order, so no scrolling back is needed. A failed prepare and a
    // failed exec give the same message, carrying the driver's error.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return Result<QList<QSqlRecord>>::failure(
            uiText({"REPORT E ANTEPRIMA", "Lettura Dati"}).arg(database::errorText(query)));
    // The values are bound by position and must come in the order of the "?" marks in the SQL, as
    // sqlFilter builds them.
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        return Result<QList<QSqlRecord>>::failure(
            uiText({"REPORT E ANTEPRIMA", "Lettura Dati"}).arg(database::errorText(query)));
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    return rows;
}

QString noRows(const QString &formula)
{
    return uiText({"REPORT E ANTEPRIMA", "Nulla Da Stampare"}).arg(formula);
}

QString formulaText(const Formula &formula)
{
    QStringList parts;
    for (const Condition &c : formula.conditions)
        parts.append(QStringLiteral("{%1.%2} = %3").arg(c.tableName(), c.columnName()).arg(c.number));
    return parts.join(QStringLiteral(" And "));
}

namespace {

// A picture's own size when it fits the box, else fitted keeping its shape; never empty.
QSize fittedSize(QSize size, QSize box)
{
    // With the 150x84 logo box, a 100x50 picture keeps its size, and 300x100 becomes 150x50. For
    // 1000x1 the integer scaling gives 150x0, which the max below raises to 150x1.
    const QSize shown = size.width() <= box.width() && size.height() <= box.height()
                            ? size
                            : size.scaled(box, Qt::KeepAspectRatio);
    return {std::max(1, shown.width()), std::max(1, shown.height())};
}

} // namespace

QSize shownSize(const QByteArray &bytes, QSize box)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // QImageReader gets the size from the header without decoding the pixels. An unreadable or
    // zero-sized picture gives an empty QSize.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    return fittedSize(size, box);
}

QString Page::image(const QByteArray &bytes, const QString &name, QSize box)
{
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes))
        return {};
    const QString url = QStringLiteral("brenzola-report:%1").arg(name);
    // The resource keeps the picture's full pixels; the width and height attributes make the page
    // draw it at the fitted size.
    m_report.flow().addResource(url, picture);
    const QSize shown = fittedSize(picture.size(), box);
    return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\"/>").arg(url).arg(shown.width()).arg(shown.height());
}

void Page::cut()
{
    // With nothing gathered, no empty piece is added and m_newPage stays as it is for the next
    // text.
    if (m_html.isEmpty())
        return;
    m_report.flow().append(FlowText{m_html, m_newPage});
    m_html.clear();
    m_newPage = false;
}

void Page::startPage()
{
    // Cutting first keeps the text already gathered on the current page; only what follows carries
    // the new-page flag.
    cut();
    m_newPage = true;
}

void Page::append(FlowTable table)
{
    // The gathered text is flushed first so it comes before the table in the flow.
    cut();
    m_report.flow().append(std::move(table));
}

// The company's own data (the first row of its table) as the letterhead's lines; nothing
// when the company has no name yet.
Result<QString> letterhead(QSqlDatabase &db, const ReportTemplate &reportTemplate)
{
    // Without a letterhead in the template, no query is made.
    if (!reportTemplate.letterhead)
        return QString();
    const auto rows = fetch(db, QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(q("tblAnagraficaDitta")));
    if (!rows)
        return rows.status();
    // An empty company table or a blank name is not a failure: the letterhead is simply empty.
    if (rows->isEmpty() || textOf(rows->first(), "strDenominazione").trimmed().isEmpty())
        return QString();
    const QSqlRecord &r = rows->first();
    // Blank parts are dropped and the rest trimmed, so missing fields leave no stray separators.
    // With only CAP and province filled, the line is those two joined by one space.
    const auto joined = [](const QStringList &parts, const QString &separator) {
        QStringList kept;
        for (const QString &part : parts) {
            if (!part.trimmed().isEmpty())
                kept.append(part.trimmed());
        }
        return kept.join(separator);
    };
    const auto labelled = [&r](UiString label, std::string_view column) {
        const QString v = textOf(r, column).trimmed();
        // An empty value gives an empty text, so the label is never printed alone and joined drops
        // the part.
        return v.isEmpty() ? QString() : StripAmpersand(uiText(label)) + u' ' + v;
    };
    QString province = textOf(r, "strProvincia").trimmed();
    if (!province.isEmpty())
        province = u'(' + province + u')';
    const QStringList lines = {
        textOf(r, "strIndirizzo"),
        joined({textOf(r, "strCap"), textOf(r, "strCittà"), province}, QStringLiteral(" ")),
        textOf(r, "strStato"),
        joined({labelled({"FINESTRA RUBRICA", "Telefono"}, "strTelefono"),
                labelled({"FINESTRA RUBRICA", "Fax"}, "strFax")},
               QStringLiteral(" · ")),
        joined({textOf(r, "strEmail"), textOf(r, "strSitoWeb")}, QStringLiteral(" · ")),
        joined({labelled({"FINESTRA ANAGRAFICA DITTA", "Partita IVA"}, "strPartitaIVA"),
                labelled({"FINESTRA ANAGRAFICA DITTA", "Codice Fiscale"}, "strCodiceFiscale")},
               QStringLiteral(" · ")),
    };
    QString block = QStringLiteral("<p class=\"companyname\" align=\"right\">%1</p>")
                        .arg(html(textOf(r, "strDenominazione").trimmed()));
    // The name always comes first, in its own class. Each line after it is trimmed and escaped,
    // and blank ones are skipped.
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            block += QStringLiteral("<p class=\"company\" align=\"right\">%1</p>").arg(html(line.trimmed()));
    }
    return block;
}

Result<QString> companyName(QSqlDatabase &db)
{
    // Only the name column is read. An empty table gives an empty name rather than a failure.
    const auto rows = fetch(db, QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(q("strDenominazione"), q("tblAnagraficaDitta")));
    if (!rows)
        return rows.status();
    return rows->isEmpty() ? QString() : textOf(rows->first(), "strDenominazione").trimmed();
}

// The top of a page: an optional picture, the titles, and the letterhead on the right.
QString pageHeader(const QString &picture, const QString &titles, const QString &company)
{
    QString header = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>");
    // The 1% width makes the picture's cell shrink to the image. The company cell takes 34%, and
    // the titles fill the rest. A cell is left out when its content is empty.
    if (!picture.isEmpty())
        header += QStringLiteral("<td valign=\"top\" width=\"1%\" style=\"padding-right: 14px;\">%1</td>").arg(picture);
    header += QStringLiteral("<td valign=\"top\">%1</td>").arg(titles);
    if (!company.isEmpty())
        header += QStringLiteral("<td valign=\"top\" width=\"34%\" style=\"padding-left: 14px;\">%1</td>").arg(company);
    header += QStringLiteral("</tr></table>");
    return header;
}

QString rule()
{
    return QStringLiteral("<hr style=\"margin-top: 8px; margin-bottom: 2px;\"/>");
}


} // namespace brenzola::report::parts
