#include "ui/ReportEngine.h"

#include "core/LanguageStrings.h"
#include "pricelist/ListLoader.h"
#include "pricing/ItemColumns.h"
#include "pricing/Money.h"
#include "ui/ReadingOrder.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QtMath>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace brenzola::report {

namespace {

// The look of every report. Qt's rich text reads a subset of CSS; what is here is within it.
const char styleSheet[] = R"(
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
.note { font-size: 7.5pt; color: #666666; }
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
.price { font-weight: bold; }
.block { white-space: pre-wrap; }
)";

constexpr int indentPerDepth = 18;        // units of 1/96 inch: about 5 mm
constexpr QSize logoBox(150, 84);
constexpr QSize itemPictureBox(72, 54);

QString html(const QString &text)
{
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
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString percentText(Money value)
{
    return plainMoneyText(value) + u'%';
}

Result<QList<QSqlRecord>> fetch(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return Result<QList<QSqlRecord>>::failure(
            QStringLiteral("Errore nella lettura dei dati da stampare: %1").arg(query.lastError().text()));
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        return Result<QList<QSqlRecord>>::failure(
            QStringLiteral("Errore nella lettura dei dati da stampare: %1").arg(query.lastError().text()));
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    return rows;
}

QString noRows(const QString &formula)
{
    return QStringLiteral("Non c'è nulla da stampare: nessun dato corrisponde alla selezione «%1».").arg(formula);
}

QString formulaText(const Formula &formula)
{
    QStringList parts;
    for (const Condition &c : formula.conditions)
        parts.append(QStringLiteral("{%1.%2} = %3").arg(c.tableName(), c.columnName()).arg(c.number));
    return parts.join(QStringLiteral(" And "));
}

// ---------------------------------------------------------------------------------------
// Pieces shared by both kinds of report

class Page {
public:
    explicit Page(ReportDocument &report) : m_report(report) {}

    void append(const QString &part) { m_html += part; }
    const QString &html() const { return m_html; }
    const ReportDocument &report() const { return m_report; }

    // A picture from the database, fitted into a box; empty when the bytes are no picture.
    QString image(const QByteArray &bytes, const QString &name, QSize box)
    {
        QImage picture;
        if (bytes.isEmpty() || !picture.loadFromData(bytes))
            return {};
        const QUrl url(QStringLiteral("brenzola-report:%1").arg(name));
        m_report.document().addResource(QTextDocument::ImageResource, url, picture);
        const QSize fitted = picture.size().scaled(box, Qt::KeepAspectRatio);
        const QSize shown =
            picture.width() <= box.width() && picture.height() <= box.height() ? picture.size() : fitted;
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\"/>")
            .arg(url.toString())
            .arg(std::max(1, shown.width()))
            .arg(std::max(1, shown.height()));
    }

private:
    ReportDocument &m_report;
    QString m_html;
};

// The company's own data (the first row of its table) as the letterhead's lines; nothing
// when the company has no name yet.
Result<QString> letterhead(QSqlDatabase &db)
{
    const auto rows = fetch(db, QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(q("tblAnagraficaDitta")));
    if (!rows)
        return rows.status();
    if (rows->isEmpty() || textOf(rows->first(), "strDenominazione").trimmed().isEmpty())
        return QString();
    const QSqlRecord &r = rows->first();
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
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            block += QStringLiteral("<p class=\"company\" align=\"right\">%1</p>").arg(html(line.trimmed()));
    }
    return block;
}

// The top of a page: an optional picture, the titles, and the letterhead on the right.
QString pageHeader(const QString &picture, const QString &titles, const QString &company, bool newPage)
{
    QString header = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"%1><tr>")
                         .arg(newPage ? QStringLiteral(" style=\"page-break-before: always;\"") : QString());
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

// ---------------------------------------------------------------------------------------
// Price lists

enum class Cell { Text, Centered, Notes, Money, Price, Percent, PercentAndAmount, Picture };

// The eleven item columns of a list as they print: the list's label and visibility columns
// and the item columns they govern come from the one table of item columns; the report adds
// how each is printed.
struct PrintedColumn {
    std::string_view label;
    std::string_view visible;
    std::string_view first;
    std::string_view second;
    Cell cell;
    UiString defaultLabel;
};

constexpr PrintedColumn printed(int index, Cell cell)
{
    const ItemColumn &column = itemColumns[std::size_t(index)];
    // The picture prints from its bytes alone, not beside its path.
    const std::string_view second = cell == Cell::Picture ? std::string_view() : column.secondValue;
    return {column.captionColumn, column.flagColumn, column.value, second, cell, column.defaultCaption};
}

constexpr PrintedColumn printedColumns[] = {
    printed(itemcol::Codice, Cell::Text),
    printed(itemcol::Descrizione, Cell::Text),
    printed(itemcol::UnitaDiMisura, Cell::Centered),
    printed(itemcol::Costo, Cell::Money),
    printed(itemcol::AliquotaIVA, Cell::Percent),
    printed(itemcol::Ricarico, Cell::PercentAndAmount),
    printed(itemcol::Sconto, Cell::PercentAndAmount),
    printed(itemcol::ValutaBase, Cell::Price),
    printed(itemcol::Valuta2, Cell::Price),
    printed(itemcol::Annotazioni, Cell::Notes),
    printed(itemcol::Immagine, Cell::Picture),
};

// The item columns read for the page; the pictures are read one by one, and only when the
// list shows them.
QString itemSelectList(const QString &alias)
{
    static constexpr std::string_view columns[] = {
        "IDVoceListino", "IDLivello", "strCodice", "strUnitàDiMisura", "strDescrizione", "curCosto",
        "curAliquotaIVA", "curRicaricoPercentuale", "curRicaricoImporto", "curScontoPercentuale",
        "curScontoImporto", "curPrezzoValutaBase", "curPrezzoValuta2", "strAnnotazioni",
    };
    QStringList names;
    for (std::string_view column : columns)
        names.append(alias + u'.' + q(column));
    return names.join(QStringLiteral(", "));
}

struct LevelNode {
    int id = 0;
    QString name;
    QList<int> children;
    QList<int> items;          // indices into the list's items
    int printedItems = 0;      // its own and those of every level below it
};

class PriceListWriter {
public:
    PriceListWriter(QSqlDatabase &db, const ReportTemplate &reportTemplate, Page &page)
        : m_db(db), m_template(reportTemplate), m_page(page)
    {
    }

    // Writes one list with the given items (all of its items, or those a formula selected).
    // Returns how many items were printed.
    Result<int> write(const QSqlRecord &list, const QList<QSqlRecord> &items, bool wholeList, const QString &company,
                      bool newPage)
    {
        m_list = list;
        m_items = items;
        const int listId = idOf(list, "IDListino");
        const auto levelRows = fetch(m_db,
                                     QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                                         .arg(q("IDLivello"), q("IDLivelloSuperiore"), q("strDescrizione"),
                                              q("tblLivelli"), q("IDListino")),
                                     {listId});
        if (!levelRows)
            return levelRows.status();
        buildTree(levelRows.value());

        int printed = 0;
        for (int root : std::as_const(m_roots))
            printed += m_levels[root].printedItems;
        if (printed == 0 && !wholeList)
            return 0;

        if (Status s = writeHeader(company, newPage); !s)
            return s;
        m_visible.clear();
        for (const PrintedColumn &column : printedColumns) {
            if (value(list, column.visible).toBool())
                m_visible.append(&column);
        }
        planColumns();
        for (int root : std::as_const(m_roots)) {
            if (Status s = writeLevel(root, 0); !s)
                return s;
        }
        if (printed == 0) {
            m_page.append(QStringLiteral("<p class=\"empty\">%1</p>")
                              .arg(html(m_template.caption(QStringLiteral("empty"),
                                                           QStringLiteral("Il listino non contiene voci.")))));
        }
        return printed;
    }

private:
    // Levels hang from the list (upper level 0) or from another level of the same list. A
    // level whose upper level is not in the list is never reached from the top, so it is left
    // out with everything below it, as the tree pane leaves it out; so is a ring of levels
    // that hang from one another.
    void buildTree(const QList<QSqlRecord> &levelRows)
    {
        m_levels.clear();
        m_roots.clear();
        listloader::ListRows rows;
        for (const QSqlRecord &row : levelRows) {
            LevelNode node;
            node.id = idOf(row, "IDLivello");
            node.name = textOf(row, "strDescrizione");
            m_levels.insert(node.id, node);
            rows.levels.push_back({node.id, idOf(row, "IDLivelloSuperiore"), node.name});
        }
        QHash<qint64, int> itemIndex;
        for (int i = 0; i < m_items.size(); ++i) {
            const qint64 id = idOf(m_items.at(i), "IDVoceListino");
            itemIndex.insert(id, i);
            rows.items.push_back({id, idOf(m_items.at(i), "IDLivello"), textOf(m_items.at(i), "strDescrizione")});
        }

        // The same tree the pane shows, in the same order: the levels as the loader attaches
        // them, each level's items before its sub-levels; levels whose upper level is not in
        // the list (or that hang from one another) are left out with everything below them.
        const listloader::LoadedList nodes = listloader::arrangeList(idOf(m_list, "IDListino"), QString(), std::move(rows));
        for (const listloader::LoadedNode &node : nodes) {
            if (node.parent < 0)
                continue;
            const listloader::LoadedNode &parent = nodes[std::size_t(node.parent)];
            if (node.kind == NodeKind::Level) {
                if (parent.kind == NodeKind::List)
                    m_roots.append(int(node.id));
                else
                    m_levels[int(parent.id)].children.append(int(node.id));
            } else if (node.kind == NodeKind::Item) {
                m_levels[int(parent.id)].items.append(itemIndex.value(node.id));
            }
        }

        QSet<int> visited;
        const std::function<int(int)> count = [&](int id) {
            if (visited.contains(id))
                return 0;
            visited.insert(id);
            LevelNode &node = m_levels[id];
            int total = int(node.items.size());
            for (int child : std::as_const(node.children))
                total += count(child);
            node.printedItems = total;
            return total;
        };
        for (int root : std::as_const(m_roots))
            count(root);
    }

    Status writeHeader(const QString &company, bool newPage)
    {
        const int listId = idOf(m_list, "IDListino");
        const QString logo =
            m_page.image(value(m_list, "oleLogo").toByteArray(), QStringLiteral("logo/%1").arg(listId), logoBox);

        QString titles = QStringLiteral("<h1>%1</h1>").arg(html(textOf(m_list, "strTitolo")));
        const QString heading = textOf(m_list, "strIntestazione").trimmed();
        if (!heading.isEmpty())
            titles += QStringLiteral("<p class=\"subtitle\">%1</p>").arg(html(heading));

        QStringList meta;
        const QDate date = dateOf(value(m_list, "datData"));
        if (date.isValid())
            meta.append(metaPart(m_template.caption(QStringLiteral("date"), QStringLiteral("Data")),
                                 date.toString(QStringLiteral("dd/MM/yyyy"))));
        m_currency = currencyName(idOf(m_list, "IDValutaBase"));
        if (!m_currency)
            return m_currency.status();
        m_currency2 = currencyName(idOf(m_list, "IDValuta2"));
        if (!m_currency2)
            return m_currency2.status();
        if (!m_currency->isEmpty())
            meta.append(
                metaPart(m_template.caption(QStringLiteral("currency"), QStringLiteral("Valuta")), m_currency.value()));
        if (!m_currency2->isEmpty())
            meta.append(metaPart(m_template.caption(QStringLiteral("currency2"), QStringLiteral("Valuta 2")),
                                 m_currency2.value()));
        if (!meta.isEmpty())
            titles +=
                QStringLiteral("<p class=\"meta\">%1</p>").arg(meta.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")));

        m_page.append(pageHeader(logo, titles, company, newPage));
        m_page.append(rule());
        return {};
    }

    static QString metaPart(const QString &label, const QString &text)
    {
        return QStringLiteral("<span class=\"metalabel\">%1:</span> %2").arg(html(label), html(text));
    }

    Result<QString> currencyName(int id)
    {
        if (id == 0)
            return QString();
        const auto rows = fetch(m_db,
                                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(q("strDenominazione"), q("tblValute"), q("IDValuta")),
                                {id});
        if (!rows)
            return rows.status();
        // A currency deleted after the list chose it: the list then has none.
        return rows->isEmpty() ? QString() : textOf(rows->first(), "strDenominazione").trimmed();
    }

    Status writeLevel(int id, int depth)
    {
        const LevelNode &node = m_levels[id];
        if (node.printedItems == 0)
            return {};
        const int indent = depth * indentPerDepth;
        if (!node.items.isEmpty() && !m_visible.isEmpty()) {
            if (Status s = writeItems(node, indent, depth); !s)
                return s;
        } else {
            m_page.append(QStringLiteral("<%1 style=\"margin-left: %2px;\">%3</%1>")
                              .arg(depth == 0 ? QStringLiteral("h2") : QStringLiteral("h3"))
                              .arg(indent)
                              .arg(html(node.name)));
        }
        for (int child : node.children) {
            if (Status s = writeLevel(child, depth + 1); !s)
                return s;
        }
        return {};
    }

    QString label(const PrintedColumn &column) const
    {
        const QString own = textOf(m_list, column.label).trimmed();
        return own.isEmpty() ? StripAmpersand(uiText(column.defaultLabel)) : own;
    }

    // The level's name is the first heading row of its table: Qt repeats heading rows on
    // every page the table runs onto and never leaves them alone at the foot of a page, so
    // the name stays with its items and is repeated where they go on.
    Status writeItems(const LevelNode &node, int indent, int depth)
    {
        QString table =
            QStringLiteral("<table class=\"items\" width=\"100%\" cellspacing=\"0\" style=\"margin-left: %1px;\">"
                           "<thead><tr><th colspan=\"%2\" align=\"left\" class=\"%3\">%4</th></tr><tr>")
                .arg(indent)
                .arg(m_visible.size())
                .arg(depth == 0 ? QStringLiteral("level") : QStringLiteral("sublevel"))
                .arg(html(node.name));
        for (qsizetype i = 0; i < m_visible.size(); ++i) {
            const PrintedColumn *column = m_visible.at(i);
            QString heading = html(label(*column));
            const QString currency = currencyOf(*column);
            if (!currency.isEmpty())
                heading += QStringLiteral("<br/><span style=\"font-weight: normal;\">%1</span>").arg(html(currency));
            const QString width =
                i == m_flexible ? QString() : QStringLiteral(" width=\"%1\"").arg(qCeil(m_widths.at(i)));
            table += QStringLiteral("<th%1 align=\"%2\" valign=\"bottom\">%3</th>")
                         .arg(width, alignment(column->cell), heading);
        }
        table += QStringLiteral("</tr></thead>");
        for (int index : node.items) {
            const QSqlRecord &item = m_items.at(index);
            table += QStringLiteral("<tr>");
            for (const PrintedColumn *column : std::as_const(m_visible)) {
                auto content = cell(*column, item);
                if (!content)
                    return content.status();
                table += QStringLiteral("<td valign=\"top\" align=\"%1\">%2</td>")
                             .arg(alignment(column->cell), content.value());
            }
            table += QStringLiteral("</tr>");
        }
        table += QStringLiteral("</table>");
        m_page.append(table);
        return {};
    }

    // Which currency a price is in, shown under the list's own name for the column.
    QString currencyOf(const PrintedColumn &column) const
    {
        if (column.first == "curPrezzoValutaBase")
            return m_currency.value();
        if (column.first == "curPrezzoValuta2")
            return m_currency2.value();
        return {};
    }

    // The width of each shown column, the same in every table of the list so that their
    // columns line up. Every column but the description is as wide as its heading and its
    // values need to stand on one line (notes up to a fifth of the page); the description
    // takes what is left, at least a quarter of the page. When that does not fit, the
    // columns narrow alike towards their widest word, which is never cut.
    void planColumns()
    {
        const ReportDocument &report = m_page.report();
        const double page = report.pageTextWidth();
        const auto widestWord = [&report](const QString &text, double size, bool bold) {
            double widest = 0;
            for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                widest = std::max(widest, report.textWidth(word, size, bold));
            return widest;
        };
        struct Need {
            double least = 0;
            double wanted = 0;
            void take(double leastWidth, double wantedWidth)
            {
                least = std::max(least, leastWidth);
                wanted = std::max(wanted, wantedWidth);
            }
        };
        const auto text = [&](Need &need, const QString &value, double size, bool bold, double cap) {
            const QString line = value.simplified();
            need.take(widestWord(line, size, bold), std::min(report.textWidth(line, size, bold), cap));
        };

        QList<Need> needs;
        m_flexible = -1;
        for (qsizetype i = 0; i < m_visible.size(); ++i) {
            const PrintedColumn &column = *m_visible.at(i);
            if (column.first == "strDescrizione")
                m_flexible = i;
            Need need;
            text(need, label(column), 8, true, page);
            text(need, currencyOf(column), 8, false, page);
            for (const QSqlRecord &item : std::as_const(m_items)) {
                switch (column.cell) {
                case Cell::Text:
                case Cell::Centered:
                    text(need, textOf(item, column.first), 9, false, page / 4);
                    break;
                case Cell::Notes:
                    text(need, textOf(item, column.first), 7.5, false, page / 5);
                    break;
                case Cell::Money:
                case Cell::Price:
                    text(need, twoDecimalText(moneyOf(item, column.first)), 9, column.cell == Cell::Price, page);
                    break;
                case Cell::Percent:
                case Cell::PercentAndAmount:
                    text(need, percentText(moneyOf(item, column.first)), 9, false, page);
                    if (column.cell == Cell::PercentAndAmount)
                        text(need, twoDecimalText(moneyOf(item, column.second)), 7.5, false, page);
                    break;
                case Cell::Picture:
                    need.take(itemPictureBox.width(), itemPictureBox.width());
                    break;
                }
            }
            needs.append(need);
        }
        // Without a description the last column is the one that takes what is left.
        if (m_flexible < 0)
            m_flexible = m_visible.size() - 1;

        constexpr double cellPadding = 8;
        constexpr double slack = 2;
        double least = 0;
        double wanted = 0;
        double room = page;
        for (qsizetype i = 0; i < needs.size(); ++i) {
            room -= cellPadding;
            if (i == m_flexible) {
                room -= std::max(needs.at(i).least, m_visible.at(i)->first == "strDescrizione" ? page / 4 : 0.0);
                continue;
            }
            least += needs.at(i).least + slack;
            wanted += needs.at(i).wanted + slack;
        }
        const double share = wanted > least ? std::clamp((room - least) / (wanted - least), 0.0, 1.0) : 1.0;
        // A column's width holds its cell padding.
        m_widths.clear();
        for (const Need &need : std::as_const(needs))
            m_widths.append(need.least + slack + (need.wanted - need.least) * share + cellPadding);
    }

    static QString alignment(Cell cell)
    {
        switch (cell) {
        case Cell::Money:
        case Cell::Price:
        case Cell::Percent:
        case Cell::PercentAndAmount:
            return QStringLiteral("right");
        case Cell::Centered:
        case Cell::Picture:
            return QStringLiteral("center");
        case Cell::Text:
        case Cell::Notes:
            return QStringLiteral("left");
        }
        return QStringLiteral("left");
    }

    Result<QString> cell(const PrintedColumn &column, const QSqlRecord &item)
    {
        switch (column.cell) {
        case Cell::Text:
        case Cell::Centered:
            return html(textOf(item, column.first));
        case Cell::Notes:
            return QStringLiteral("<span class=\"note\">%1</span>").arg(html(textOf(item, column.first)));
        case Cell::Money:
            return twoDecimalText(moneyOf(item, column.first));
        case Cell::Price:
            return QStringLiteral("<span class=\"price\">%1</span>").arg(twoDecimalText(moneyOf(item, column.first)));
        case Cell::Percent:
            return percentText(moneyOf(item, column.first));
        case Cell::PercentAndAmount:
            return QStringLiteral("%1<br/><span class=\"note\">%2</span>")
                .arg(percentText(moneyOf(item, column.first)), twoDecimalText(moneyOf(item, column.second)));
        case Cell::Picture: {
            const int id = idOf(item, "IDVoceListino");
            const auto rows = fetch(m_db,
                                    QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(q("oleImmagine"), q("tblVociListini"), q("IDVoceListino")),
                                    {id});
            if (!rows)
                return rows.status();
            if (rows->isEmpty())
                return QString();
            return m_page.image(value(rows->first(), "oleImmagine").toByteArray(), QStringLiteral("item/%1").arg(id),
                                itemPictureBox);
        }
        }
        return QString();
    }

    QSqlDatabase &m_db;
    const ReportTemplate &m_template;
    Page &m_page;
    QSqlRecord m_list;
    QList<QSqlRecord> m_items;
    QHash<int, LevelNode> m_levels;
    QList<int> m_roots;
    QList<const PrintedColumn *> m_visible;
    QList<double> m_widths;
    qsizetype m_flexible = -1;
    Result<QString> m_currency = QString();
    Result<QString> m_currency2 = QString();
};

Result<ReportPointer> buildPriceList(QSqlDatabase &db, const ReportTemplate &reportTemplate, const Formula &formula,
                                     const QString &documentTitle)
{
    for (const Condition &condition : formula.conditions) {
        if (condition.table->name != "tblListini" && condition.table->name != "tblLivelli"
            && condition.table->name != "tblVociListini") {
            return Result<ReportPointer>::failure(
                QStringLiteral("La formula di selezione usa la tabella %1, ma il modello %2 stampa listini, "
                               "livelli e voci.")
                    .arg(condition.tableName(), reportTemplate.fileName));
        }
    }
    const QList<Condition> onLists = formula.conditionsOn("tblListini");
    const bool wholeLists = onLists.size() == formula.conditions.size();

    // Items and lists to print. With conditions on levels or items only the items they
    // select are printed, with the headings of their levels; with conditions on lists only,
    // the lists are printed whole.
    QList<QSqlRecord> lists;
    QHash<int, QList<QSqlRecord>> itemsByList;
    const QString joins =
        QStringLiteral("FROM %1 v JOIN %2 l ON l.%3 = v.%3 JOIN %4 t ON t.%5 = l.%5")
            .arg(q("tblVociListini"), q("tblLivelli"), q("IDLivello"), q("tblListini"), q("IDListino"));
    const auto alias = [](std::string_view table) {
        return table == "tblVociListini" ? QStringLiteral("v.")
               : table == "tblLivelli"   ? QStringLiteral("l.")
                                         : QStringLiteral("t.");
    };
    if (wholeLists) {
        const SqlFilter filter = sqlFilter(onLists);
        const auto rows =
            fetch(db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(q("tblListini"), filter.where), filter.values);
        if (!rows)
            return rows.status();
        lists = rows.value();
        for (const QSqlRecord &list : std::as_const(lists)) {
            const int id = idOf(list, "IDListino");
            const auto items = fetch(db,
                                     QStringLiteral("SELECT %1, l.%2 %3 WHERE l.%2 = ?")
                                         .arg(itemSelectList(QStringLiteral("v")), q("IDListino"), joins),
                                     {id});
            if (!items)
                return items.status();
            itemsByList.insert(id, items.value());
        }
    } else {
        const SqlFilter filter = sqlFilter(formula.conditions, alias);
        const auto items = fetch(db,
                                 QStringLiteral("SELECT %1, l.%2 %3 WHERE %4")
                                     .arg(itemSelectList(QStringLiteral("v")), q("IDListino"), joins, filter.where),
                                 filter.values);
        if (!items)
            return items.status();
        for (const QSqlRecord &item : items.value())
            itemsByList[idOf(item, "IDListino")].append(item);
        for (auto it = itemsByList.cbegin(); it != itemsByList.cend(); ++it) {
            const auto rows = fetch(
                db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(q("tblListini"), q("IDListino")), {it.key()});
            if (!rows)
                return rows.status();
            lists += rows.value();
        }
    }
    const ReadingOrder order;
    std::sort(lists.begin(), lists.end(), [&](const QSqlRecord &a, const QSqlRecord &b) {
        return order(textOf(a, "strTitolo"), idOf(a, "IDListino"), textOf(b, "strTitolo"), idOf(b, "IDListino"));
    });
    if (lists.isEmpty())
        return Result<ReportPointer>::failure(noRows(formulaText(formula)));

    QStringList titles;
    for (const QSqlRecord &list : std::as_const(lists))
        titles.append(textOf(list, "strTitolo").trimmed());
    auto report =
        std::make_unique<ReportDocument>(documentTitle, titles.join(QStringLiteral(", ")), reportTemplate.pageLayout);
    Page page(*report);
    QString company;
    if (reportTemplate.letterhead) {
        const auto head = letterhead(db);
        if (!head)
            return head.status();
        company = head.value();
    }

    PriceListWriter writer(db, reportTemplate, page);
    int printed = 0;
    int written = 0;
    for (const QSqlRecord &list : std::as_const(lists)) {
        // Each list begins on a page of its own.
        const auto count =
            writer.write(list, itemsByList.value(idOf(list, "IDListino")), wholeLists, company, written > 0);
        if (!count)
            return count.status();
        if (!wholeLists && count.value() == 0)
            continue;
        printed += count.value();
        ++written;
    }
    // Selected items that hang from no level the tree shows are not printed either.
    if (!wholeLists && printed == 0)
        return Result<ReportPointer>::failure(noRows(formulaText(formula)));

    report->setContent(QString::fromUtf8(styleSheet), QStringLiteral("<html><body>%1</body></html>").arg(page.html()));
    return report;
}

// ---------------------------------------------------------------------------------------
// Archive records

class RecordWriter {
public:
    RecordWriter(QSqlDatabase &db, const ReportTemplate &reportTemplate, Page &page)
        : m_db(db), m_template(reportTemplate), m_page(page)
    {
    }

    Status write(const QSqlRecord &record, const QString &company, int index)
    {
        const QString heading =
            m_template.headingColumn ? textOf(record, m_template.headingColumn->name).trimmed() : QString();
        QString titles;
        if (heading.isEmpty()) {
            titles = QStringLiteral("<h1>%1</h1>").arg(html(m_template.title));
        } else {
            titles = QStringLiteral("<p class=\"kicker\">%1</p><h1>%2</h1>").arg(html(m_template.title), html(heading));
        }
        m_page.append(pageHeader(QString(), titles, company, index > 0));
        m_page.append(rule());

        for (const TemplateSection &section : m_template.sections) {
            QString rows;
            QString blocks;
            for (const TemplateField &field : section.fields) {
                auto text = fieldText(field, record, index);
                if (!text)
                    return text.status();
                if (text->isEmpty())
                    continue;
                if (field.format == FieldFormat::Block) {
                    blocks +=
                        QStringLiteral("<h3>%1</h3><p class=\"block\">%2</p>").arg(html(field.caption), text.value());
                } else {
                    rows += QStringLiteral("<tr><td class=\"label\" width=\"28%\" valign=\"top\">%1</td>"
                                           "<td valign=\"top\">%2</td></tr>")
                                .arg(html(field.caption), text.value());
                }
            }
            if (rows.isEmpty() && blocks.isEmpty())
                continue;
            m_page.append(section.caption.isEmpty() ? QStringLiteral("<p style=\"margin-top: 12px;\"></p>")
                                                    : QStringLiteral("<h2>%1</h2>").arg(html(section.caption)));
            if (!rows.isEmpty())
                m_page.append(
                    QStringLiteral("<table class=\"fields\" width=\"100%\" cellspacing=\"0\">%1</table>").arg(rows));
            m_page.append(blocks);
        }
        return {};
    }

private:
    // The value as the page shows it (already made safe for the page's markup); an empty
    // text leaves the field out.
    Result<QString> fieldText(const TemplateField &field, const QSqlRecord &record, int index)
    {
        if (field.format == FieldFormat::Recipients)
            return recipients(idOf(record, m_template.table->columns.front().name), field.recipientKind);
        const QVariant v = value(record, field.column->name);
        switch (field.format) {
        case FieldFormat::Text:
            return html(v.toString().trimmed());
        case FieldFormat::Block:
            return v.toString().remove(u'\r').trimmed().toHtmlEscaped();
        case FieldFormat::Number:
            return v.isNull() ? QString() : QString::number(v.toLongLong());
        case FieldFormat::Money:
            return twoDecimalText(Money::fromUnits(v.toLongLong()));
        case FieldFormat::Rate:
            return plainMoneyText(Money::fromUnits(v.toLongLong()));
        case FieldFormat::Percent:
            return percentText(Money::fromUnits(v.toLongLong()));
        case FieldFormat::Date: {
            const QDate date = dateOf(v);
            return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        }
        case FieldFormat::YesNo:
            return v.toBool() ? QStringLiteral("Sì") : QStringLiteral("No");
        case FieldFormat::Image:
            return m_page.image(v.toByteArray(),
                                QStringLiteral("record/%1/%2").arg(index).arg(fromSchema(field.column->name)), logoBox);
        case FieldFormat::Recipients:
            break;
        }
        return QString();
    }

    // "Name <address>" of each recipient of the kind, by name; recipients whose contact is
    // gone from the address book are left out, as the mail window leaves them out.
    Result<QString> recipients(int mailId, const QString &kind)
    {
        const auto rows = fetch(m_db,
                                QStringLiteral("SELECT r.%1, r.%2, r.%3 FROM %4 m JOIN %5 r ON r.%1 = m.%1 "
                                               "WHERE m.%6 = ? AND m.%7 = ?")
                                    .arg(q("IDRubrica"), q("strDenominazione"), q("strEmail"), q("tblMailTo"),
                                         q("tblRubrica"), q("IDMail"), q("strTipo")),
                                {mailId, kind});
        if (!rows)
            return rows.status();
        QList<QSqlRecord> sorted = rows.value();
        const ReadingOrder order;
        std::sort(sorted.begin(), sorted.end(), [&](const QSqlRecord &a, const QSqlRecord &b) {
            return order(textOf(a, "strDenominazione"), idOf(a, "IDRubrica"), textOf(b, "strDenominazione"),
                         idOf(b, "IDRubrica"));
        });
        QStringList lines;
        for (const QSqlRecord &r : std::as_const(sorted)) {
            const QString name = textOf(r, "strDenominazione").trimmed();
            const QString address = textOf(r, "strEmail").trimmed();
            lines.append(address.isEmpty() ? html(name) : html(QStringLiteral("%1 <%2>").arg(name, address)));
        }
        return lines.join(QStringLiteral("<br/>"));
    }

    QSqlDatabase &m_db;
    const ReportTemplate &m_template;
    Page &m_page;
};

Result<ReportPointer> buildRecords(QSqlDatabase &db, const ReportTemplate &reportTemplate, const Formula &formula,
                                   const QString &documentTitle)
{
    const TableDef &table = *reportTemplate.table;
    if (!formula.usesOnly(table.name)) {
        for (const Condition &condition : formula.conditions) {
            if (condition.table != &table) {
                return Result<ReportPointer>::failure(
                    QStringLiteral("La formula di selezione usa la tabella %1, ma il modello %2 stampa la tabella %3.")
                        .arg(condition.tableName(), reportTemplate.fileName, fromSchema(table.name)));
            }
        }
    }
    // Only the columns the template prints are read: what is not asked for never leaves the
    // database.
    QList<std::string_view> columns = {table.columns.front().name};
    if (reportTemplate.headingColumn)
        columns.append(reportTemplate.headingColumn->name);
    for (const TemplateSection &section : reportTemplate.sections) {
        for (const TemplateField &field : section.fields) {
            if (field.column && !columns.contains(field.column->name))
                columns.append(field.column->name);
        }
    }
    QStringList names;
    for (std::string_view column : std::as_const(columns))
        names.append(q(column));
    const SqlFilter filter = sqlFilter(formula.conditions);
    const auto rows =
        fetch(db,
              QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                  .arg(names.join(QStringLiteral(", ")), q(table.name), filter.where, q(table.columns.front().name)),
              filter.values);
    if (!rows)
        return rows.status();
    if (rows->isEmpty())
        return Result<ReportPointer>::failure(noRows(formulaText(formula)));

    QString footer = reportTemplate.title;
    if (reportTemplate.headingColumn && rows->size() == 1) {
        const QString heading = textOf(rows->first(), reportTemplate.headingColumn->name).trimmed();
        if (!heading.isEmpty())
            footer += QStringLiteral(" – ") + heading;
    }
    auto report = std::make_unique<ReportDocument>(documentTitle, footer, reportTemplate.pageLayout);
    Page page(*report);
    QString company;
    if (reportTemplate.letterhead) {
        const auto head = letterhead(db);
        if (!head)
            return head.status();
        company = head.value();
    }
    RecordWriter writer(db, reportTemplate, page);
    for (int i = 0; i < rows->size(); ++i) {
        if (Status s = writer.write(rows->at(i), company, i); !s)
            return s;
    }
    report->setContent(QString::fromUtf8(styleSheet), QStringLiteral("<html><body>%1</body></html>").arg(page.html()));
    return report;
}

} // namespace

QString previewTitle(const QString &callerTitle)
{
    return callerTitle + QStringLiteral(" - ") + StripAmpersand(uiText({"MENU FILE", "Anteprima di stampa"}));
}

Result<ReportPointer> buildReport(QSqlDatabase db, const ReportTemplate &reportTemplate, const Formula &formula,
                                  const QString &documentTitle)
{
    if (!db.isOpen())
        return Result<ReportPointer>::failure(QStringLiteral("Il database non è aperto: non c'è nulla da stampare."));
    if (formula.conditions.isEmpty())
        return Result<ReportPointer>::failure(QStringLiteral("Formula di selezione non valida: la formula è vuota."));
    if (reportTemplate.kind == TemplateKind::PriceList)
        return buildPriceList(db, reportTemplate, formula, documentTitle);
    return buildRecords(db, reportTemplate, formula, documentTitle);
}

Result<ReportPointer> buildReport(QSqlDatabase db, const QString &reportFile, const QString &formula,
                                  const QString &documentTitle, const std::optional<QPageLayout> &paper)
{
    Result<ReportTemplate> reportTemplate = loadTemplate(reportFile);
    if (!reportTemplate)
        return reportTemplate.status();
    const Result<Formula> parsed = parseFormula(formula);
    if (!parsed)
        return parsed.status();
    if (paper && paper->isValid())
        reportTemplate.value().pageLayout = paper.value();
    return buildReport(db, reportTemplate.value(), parsed.value(), documentTitle);
}

} // namespace brenzola::report
