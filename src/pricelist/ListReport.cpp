#include "pricelist/ListReport.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "pricelist/ItemColumns.h"
#include "pricelist/ListLoader.h"
#include "ui/ReadingOrder.h"
#include "ui/ReportEngine.h"
#include "ui/ReportParts.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtMath>

#include <algorithm>
#include <array>
#include <map>
#include <functional>
#include <memory>
#include <vector>

namespace brenzola::listreport {

using namespace report;
using namespace report::parts;

namespace {

constexpr int indentPerDepth = 18;        // units of 1/96 inch: about 5 mm
constexpr QSize itemPictureBox(72, 54);
// The type of the item tables, as the style sheet sets it, and how far it may shrink.
constexpr double textPoints = 9;
constexpr double headingPoints = 8;
constexpr double notePoints = 7.5;
constexpr double smallestScale = 0.6;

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

// The item columns read for the page, texts and amounts; the pictures are read one by one,
// and only when the list shows them.
constexpr std::string_view itemTexts[] = {"strCodice", "strUnitàDiMisura", "strDescrizione", "strAnnotazioni"};
constexpr std::string_view itemAmounts[] = {"curCosto",           "curAliquotaIVA",      "curRicaricoPercentuale",
                                            "curRicaricoImporto", "curScontoPercentuale", "curScontoImporto",
                                            "curPrezzoValutaBase", "curPrezzoValuta2"};

QString itemSelectList(const QString &alias)
{
    QStringList names = {alias + u'.' + q("IDVoceListino"), alias + u'.' + q("IDLivello")};
    for (std::string_view column : itemTexts)
        names.append(alias + u'.' + q(column));
    for (std::string_view column : itemAmounts)
        names.append(alias + u'.' + q(column));
    return names.join(QStringLiteral(", "));
}

template <std::size_t N>
int slotOf(const std::string_view (&columns)[N], std::string_view column)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (columns[i] == column)
            return int(i);
    }
    return -1;
}

// One printed item, as little of it as the pages need: a list's items are all held while its
// report is open.
struct PrintedItem {
    qint64 id = 0;
    int level = 0;
    int list = 0;
    std::array<QString, std::size(itemTexts)> texts;
    std::array<qint64, std::size(itemAmounts)> amounts{};
    QSize picture;   // shown size, when it has one and the list shows pictures

    QString text(std::string_view column) const
    {
        const int slot = slotOf(itemTexts, column);
        return slot < 0 ? QString() : texts[std::size_t(slot)];
    }
    Money money(std::string_view column) const
    {
        const int slot = slotOf(itemAmounts, column);
        return Money::fromUnits(slot < 0 ? 0 : amounts[std::size_t(slot)]);
    }
};

using PrintedItems = std::vector<PrintedItem>;

// The items a query selects (with itemSelectList() and the list's id), read row by row.
Result<PrintedItems> readItems(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return Result<PrintedItems>::failure(
            uiText({"REPORT E ANTEPRIMA", "Lettura Dati"}).arg(database::errorText(query)));
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        return Result<PrintedItems>::failure(
            uiText({"REPORT E ANTEPRIMA", "Lettura Dati"}).arg(database::errorText(query)));
    // The columns in the order itemSelectList() names them, the list's id last.
    constexpr int firstText = 2;
    constexpr int firstAmount = firstText + int(std::size(itemTexts));
    constexpr int listColumn = firstAmount + int(std::size(itemAmounts));
    PrintedItems items;
    while (query.next()) {
        PrintedItem item;
        item.id = query.value(0).toLongLong();
        item.level = query.value(1).toInt();
        for (std::size_t i = 0; i < item.texts.size(); ++i)
            item.texts[i] = query.value(firstText + int(i)).toString();
        for (std::size_t i = 0; i < item.amounts.size(); ++i)
            item.amounts[i] = query.value(firstAmount + int(i)).toLongLong();
        item.list = query.value(listColumn).toInt();
        items.push_back(std::move(item));
    }
    return items;
}

// Text of the item tables in its size, shrunk with the table when the columns had to; the
// size is kept to two decimals, as the columns were measured with.
double sizedSize(double points, double scale)
{
    return QString::number(points * scale, 'f', 2).toDouble();
}

const QColor headingInk(0x1f, 0x3a, 0x5f);
const QColor noteInk(0x66, 0x66, 0x66);

// The items of one list as its tables print them, shared by the tables of its levels: a row
// is made when the pages ask for it. Pictures are read again when they are drawn.
struct ListRows {
    std::shared_ptr<const PrintedItems> items;
    QList<const PrintedColumn *> visible;
    double scale = 1.0;
    QSqlDatabase db;

    QList<FlowCell> cells(int index) const
    {
        const PrintedItem &item = (*items)[std::size_t(index)];
        const double text = sizedSize(textPoints, scale);
        const double note = sizedSize(notePoints, scale);
        const QColor ink(0x1b, 0x1b, 0x1b);
        QList<FlowCell> cells;
        for (const PrintedColumn *column : visible) {
            FlowCell cell;
            switch (column->cell) {
            case Cell::Text:
            case Cell::Centered:
                cell.runs.append(TextRun{withoutReturns(item.text(column->first)), text, false, ink});
                break;
            case Cell::Notes:
                cell.runs.append(TextRun{withoutReturns(item.text(column->first)), note, false, noteInk});
                break;
            case Cell::Money:
                cell.runs.append(TextRun{twoDecimalText(item.money(column->first)), text, false, ink});
                break;
            case Cell::Price:
                cell.runs.append(TextRun{twoDecimalText(item.money(column->first)), text, true, ink});
                break;
            case Cell::Percent:
                cell.runs.append(TextRun{percentText(item.money(column->first)), text, false, ink});
                break;
            case Cell::PercentAndAmount:
                cell.runs.append(TextRun{percentText(item.money(column->first)), text, false, ink});
                cell.runs.append(TextRun{twoDecimalText(item.money(column->second)), note, false, noteInk});
                break;
            case Cell::Picture:
                cell.picture = item.picture;
                if (!item.picture.isEmpty()) {
                    cell.image = [db = db, id = item.id]() mutable {
                        const auto rows = fetch(db,
                                                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                                    .arg(q("oleImmagine"), q("tblVociListini"), q("IDVoceListino")),
                                                {id});
                        QImage image;
                        if (rows && !rows->isEmpty())
                            image.loadFromData(value(rows->first(), "oleImmagine").toByteArray());
                        return image;
                    };
                }
                break;
            }
            cells.append(cell);
        }
        return cells;
    }

    static QString withoutReturns(QString text)
    {
        text.remove(u'\r');
        return text;
    }
};

struct LevelNode {
    int id = 0;
    QString name;
    QList<int> children;
    QList<int> items;          // indices into the list's items
    int printedItems = 0;      // its own and those of every level below it
};

class PriceListWriter {
public:
    PriceListWriter(QSqlDatabase &db, const ReportTemplate &reportTemplate, Page &page, bool listBookmarks)
        : m_db(db), m_template(reportTemplate), m_page(page), m_listBookmarks(listBookmarks)
    {
    }

    // Writes one list with the given items (all of its items, or those a formula selected).
    // Returns how many items were printed.
    Result<int> write(const QSqlRecord &list, PrintedItems items, bool wholeList, const QString &company,
                      bool newPage)
    {
        m_list = list;
        m_items = std::move(items);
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
        if (Status s = findPictures(listId); !s)
            return s;
        planColumns();
        if (Status s = gatherRows(); !s)
            return s;
        for (int root : std::as_const(m_roots)) {
            if (Status s = writeLevel(root, 0); !s)
                return s;
        }
        if (printed == 0) {
            m_page.append(QStringLiteral("<p class=\"empty\">%1</p>")
                              .arg(html(m_template.caption(QStringLiteral("empty"),
                                                           uiText({"REPORT E ANTEPRIMA", "Listino Vuoto"})))));
            m_page.cut();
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
        m_printedItems.clear();
        QHash<qint64, int> itemIndex;
        for (int i = 0; i < int(m_items.size()); ++i) {
            const qint64 id = m_items[std::size_t(i)].id;
            itemIndex.insert(id, i);
            rows.items.push_back({id, m_items[std::size_t(i)].level, m_items[std::size_t(i)].text("strDescrizione")});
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
                m_printedItems.append(itemIndex.value(node.id));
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

        const QString title = textOf(m_list, "strTitolo");
        QString titles = QStringLiteral("<h1>%1%2</h1>")
                             .arg(m_listBookmarks ? m_page.bookmark(title, 0) : QString(), html(title));
        const QString heading = textOf(m_list, "strIntestazione").trimmed();
        if (!heading.isEmpty())
            titles += QStringLiteral("<p class=\"subtitle\">%1</p>").arg(html(heading));

        QStringList meta;
        const QDate date = dateOf(value(m_list, "datData"));
        if (date.isValid())
            meta.append(metaPart(m_template.caption(QStringLiteral("date"), uiText({"REPORT E ANTEPRIMA", "Data"})),
                                 date.toString(QStringLiteral("dd/MM/yyyy"))));
        m_currency = currencyName(idOf(m_list, "IDValutaBase"));
        if (!m_currency)
            return m_currency.status();
        m_currency2 = currencyName(idOf(m_list, "IDValuta2"));
        if (!m_currency2)
            return m_currency2.status();
        if (!m_currency->isEmpty())
            meta.append(
                metaPart(m_template.caption(QStringLiteral("currency"), uiText({"REPORT E ANTEPRIMA", "Valuta"})),
                         m_currency.value()));
        if (!m_currency2->isEmpty())
            meta.append(
                metaPart(m_template.caption(QStringLiteral("currency2"), uiText({"REPORT E ANTEPRIMA", "Valuta 2"})),
                         m_currency2.value()));
        if (!meta.isEmpty())
            titles +=
                QStringLiteral("<p class=\"meta\">%1</p>").arg(meta.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")));

        if (newPage)
            m_page.startPage();
        m_page.append(pageHeader(logo, titles, company));
        m_page.append(rule());
        m_page.cut();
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
            m_page.append(QStringLiteral("<%1 style=\"margin-left: %2px;\">%3%4</%1>")
                              .arg(depth == 0 ? QStringLiteral("h2") : QStringLiteral("h3"))
                              .arg(indent)
                              .arg(m_page.bookmark(node.name, bookmarkDepth(depth)), html(node.name)));
            m_page.cut();
        }
        for (int child : node.children) {
            if (Status s = writeLevel(child, depth + 1); !s)
                return s;
        }
        return {};
    }

    int bookmarkDepth(int depth) const { return m_listBookmarks ? depth + 1 : depth; }

    QString label(const PrintedColumn &column) const
    {
        const QString own = textOf(m_list, column.label).trimmed();
        return own.isEmpty() ? StripAmpersand(uiText(column.defaultLabel)) : own;
    }

    // The level's name is the first heading row of its table: it is repeated with the column
    // headings on every page the table runs onto and never left alone at the foot of a page,
    // so the name stays with its items. The rows are made when the pages ask for them.
    Status writeItems(const LevelNode &node, int indent, int depth)
    {
        FlowTable table;
        table.indent = indent;
        table.title = node.name;
        table.topLevel = depth == 0;
        table.bookmark = m_page.addBookmark(node.name, bookmarkDepth(depth));
        for (qsizetype i = 0; i < m_visible.size(); ++i) {
            const PrintedColumn *column = m_visible.at(i);
            table.columns.append({i == m_flexible ? -1.0 : double(qCeil(m_widths.at(i))), alignment(column->cell),
                                  i == m_flexible ? m_flexibleLeast : 0.0});
            FlowCell heading;
            heading.runs.append(TextRun{label(*column), sizedPoints(headingPoints), true, headingInk});
            const QString currency = currencyOf(*column);
            if (!currency.isEmpty())
                heading.runs.append(TextRun{currency, sizedPoints(headingPoints), false, headingInk});
            table.headings.append(heading);
        }
        table.rows = node.items.size();
        table.row = [rows = m_rows, items = node.items](qsizetype row) { return rows->cells(items.at(row)); };
        m_page.append(std::move(table));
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
    // columns line up. No word is ever cut: every column is at least as wide as its widest
    // word, heading included. The description then gets a quarter of the page if it can use
    // it, the other columns grow alike towards their values on one line (notes up to a fifth
    // of the page), and the description takes what is left. When even the widest words do
    // not fit side by side (every column of a list on upright A4), the table's type and
    // thumbnails shrink until they do.
    void planColumns()
    {
        m_widths.clear();
        m_flexible = -1;
        m_scale = 1.0;
        if (m_visible.isEmpty())
            return;
        const ReportDocument &report = m_page.report();
        // The deepest table stands furthest to the right: the columns must fit there too.
        const double page = report.pageTextWidth() - deepestTable() * indentPerDepth;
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
            // Most values cannot widen the column any more: a bound found without laying the
            // text out says so, for the whole line and for its longest word.
            if (std::min(ReportFlow::widthAtMost(line, size, bold), cap) > need.wanted)
                need.take(0, std::min(report.textWidth(line, size, bold), cap));
            for (const QString &word : line.split(u' ', Qt::SkipEmptyParts)) {
                if (ReportFlow::widthAtMost(word, size, bold) > need.least)
                    need.take(report.textWidth(word, size, bold), 0);
            }
        };

        // What each column needs at the full size of the type.
        QList<Need> needs;
        for (qsizetype i = 0; i < m_visible.size(); ++i) {
            const PrintedColumn &column = *m_visible.at(i);
            if (column.first == "strDescrizione")
                m_flexible = i;
            Need need;
            text(need, label(column), headingPoints, true, page);
            text(need, currencyOf(column), headingPoints, false, page);
            // A column without a single value (no unit, no note, no picture in any printed
            // row) gets only what its caption needs; the description takes the rest.
            if (i != m_flexible && isEmptyColumn(column)) {
                needs.append(need);
                continue;
            }
            for (int index : std::as_const(m_printedItems)) {
                const PrintedItem &item = m_items[std::size_t(index)];
                switch (column.cell) {
                case Cell::Text:
                case Cell::Centered:
                    text(need, item.text(column.first), textPoints, false, i == m_flexible ? page : page / 4);
                    break;
                case Cell::Notes:
                    text(need, item.text(column.first), notePoints, false, page / 5);
                    break;
                case Cell::Money:
                case Cell::Price:
                    text(need, twoDecimalText(item.money(column.first)), textPoints, column.cell == Cell::Price, page);
                    break;
                case Cell::Percent:
                case Cell::PercentAndAmount:
                    text(need, percentText(item.money(column.first)), textPoints, false, page);
                    if (column.cell == Cell::PercentAndAmount)
                        text(need, twoDecimalText(item.money(column.second)), notePoints, false, page);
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
        const bool description = m_visible.at(m_flexible)->first == "strDescrizione";

        // Per column its padding and a little for the borders between cells and for rounding;
        // per table a reserve for its own border.
        constexpr double cellPadding = 8;
        constexpr double slack = 3;
        constexpr double tableReserve = 4;
        const double room = page - tableReserve - double(needs.size()) * (cellPadding + slack);
        double least = 0;
        for (const Need &need : std::as_const(needs))
            least += need.least;
        m_scale = least > room && least > 0 ? std::max(smallestScale, room / least) : 1.0;
        for (Need &need : needs) {
            need.least *= m_scale;
            need.wanted *= m_scale;
        }

        // Narrower than its widest word plus padding, the column would make the table wider
        // than the page; the page's tables are then measured for their own words.
        m_flexibleLeast = needs.at(m_flexible).least + cellPadding + 1;
        // The description's quarter of the page, as far as its text can use it and the
        // least widths of the others allow.
        Need &flexible = needs[m_flexible];
        const double othersLeast = least * m_scale - flexible.least;
        if (description)
            flexible.least = std::clamp(std::min(flexible.wanted, page / 4), flexible.least,
                                        std::max(flexible.least, room - othersLeast));
        double growth = 0;
        for (qsizetype i = 0; i < needs.size(); ++i) {
            if (i != m_flexible)
                growth += needs.at(i).wanted - needs.at(i).least;
        }
        const double spare = room - othersLeast - flexible.least;
        const double share = growth > 0 ? std::clamp(spare / growth, 0.0, 1.0) : 1.0;
        for (const Need &need : std::as_const(needs))
            m_widths.append(need.least + (need.wanted - need.least) * share + slack + cellPadding);
    }

    // Which items of the list have a picture, read without the pictures themselves; only
    // when the list shows them.
    Status findPictures(int listId)
    {
        m_withPicture.clear();
        const bool shown = std::any_of(m_visible.cbegin(), m_visible.cend(),
                                       [](const PrintedColumn *column) { return column->cell == Cell::Picture; });
        if (!shown)
            return {};
        const auto rows = fetch(m_db,
                                QStringLiteral("SELECT v.%1 FROM %2 v JOIN %3 l ON l.%4 = v.%4 "
                                               "WHERE l.%5 = ? AND v.%6 IS NOT NULL AND LENGTH(v.%6) > 0")
                                    .arg(q("IDVoceListino"), q("tblVociListini"), q("tblLivelli"), q("IDLivello"),
                                         q("IDListino"), q("oleImmagine")),
                                {listId});
        if (!rows)
            return rows.status();
        for (const QSqlRecord &row : rows.value())
            m_withPicture.insert(idOf(row, "IDVoceListino"));
        return {};
    }

    // True when no printed row has anything to show in the column: it then needs the room of
    // its caption alone. Amounts always print (0,00 included).
    bool isEmptyColumn(const PrintedColumn &column) const
    {
        switch (column.cell) {
        case Cell::Text:
        case Cell::Centered:
        case Cell::Notes:
            return std::all_of(m_printedItems.cbegin(), m_printedItems.cend(), [&](int index) {
                return m_items[std::size_t(index)].text(column.first).trimmed().isEmpty();
            });
        case Cell::Picture:
            return std::none_of(m_printedItems.cbegin(), m_printedItems.cend(), [&](int index) {
                return m_withPicture.contains(int(m_items[std::size_t(index)].id));
            });
        case Cell::Money:
        case Cell::Price:
        case Cell::Percent:
        case Cell::PercentAndAmount:
            return false;
        }
        return false;
    }

    // How many levels down the deepest table of items stands.
    int deepestTable() const
    {
        int deepest = 0;
        QSet<int> visited;
        const std::function<void(int, int)> walk = [&](int id, int depth) {
            if (visited.contains(id))
                return;
            visited.insert(id);
            const LevelNode &node = m_levels[id];
            if (!node.items.isEmpty())
                deepest = std::max(deepest, depth);
            for (int child : node.children)
                walk(child, depth + 1);
        };
        for (int root : std::as_const(m_roots))
            walk(root, 0);
        return deepest;
    }

    // Text of the item tables in its size, shrunk with the table when the columns had to: the
    // size is kept to two decimals, as the page was always measured with.
    double sizedPoints(double points) const { return sizedSize(points, m_scale); }

    QSize pictureBox() const { return itemPictureBox * m_scale; }

    static FlowTable::Align alignment(Cell cell)
    {
        switch (cell) {
        case Cell::Money:
        case Cell::Price:
        case Cell::Percent:
        case Cell::PercentAndAmount:
            return FlowTable::Align::Right;
        case Cell::Centered:
        case Cell::Picture:
            return FlowTable::Align::Center;
        case Cell::Text:
        case Cell::Notes:
            return FlowTable::Align::Left;
        }
        return FlowTable::Align::Left;
    }

    // The list's items as its rows print them; the pictures' sizes are read now, the
    // pictures themselves when they are drawn.
    Status gatherRows()
    {
        const bool pictures = std::any_of(m_visible.cbegin(), m_visible.cend(),
                                          [](const PrintedColumn *column) { return column->cell == Cell::Picture; });
        if (pictures) {
            for (PrintedItem &item : m_items) {
                if (!m_withPicture.contains(int(item.id)))
                    continue;
                const auto found = fetch(m_db,
                                         QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                             .arg(q("oleImmagine"), q("tblVociListini"), q("IDVoceListino")),
                                         {item.id});
                if (!found)
                    return found.status();
                if (!found->isEmpty())
                    item.picture = shownSize(value(found->first(), "oleImmagine").toByteArray(), pictureBox());
            }
        }
        auto rows = std::make_shared<ListRows>();
        rows->items = std::make_shared<const PrintedItems>(std::move(m_items));
        m_items.clear();
        rows->visible = m_visible;
        rows->scale = m_scale;
        rows->db = m_db;
        m_rows = std::move(rows);
        return {};
    }

    QSqlDatabase &m_db;
    const ReportTemplate &m_template;
    Page &m_page;
    std::shared_ptr<const ListRows> m_rows;
    bool m_listBookmarks = false;
    QSqlRecord m_list;
    PrintedItems m_items;          // until the rows are gathered
    QList<int> m_printedItems;     // indices into m_items of the rows the tree prints
    QSet<int> m_withPicture;       // items (IDVoceListino) that have a picture
    QHash<int, LevelNode> m_levels;
    QList<int> m_roots;
    QList<const PrintedColumn *> m_visible;
    QList<double> m_widths;
    qsizetype m_flexible = -1;
    double m_scale = 1.0;   // of the table's type and thumbnails, when the columns had to shrink
    double m_flexibleLeast = 0;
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
                uiText({"REPORT E ANTEPRIMA", "Tabella Non Di Listino"})
                    .arg(condition.tableName(), reportTemplate.fileName));
        }
    }
    const QList<Condition> onLists = formula.conditionsOn("tblListini");
    const bool wholeLists = onLists.size() == formula.conditions.size();

    // Items and lists to print. With conditions on levels or items only the items they
    // select are printed, with the headings of their levels; with conditions on lists only,
    // the lists are printed whole.
    QList<QSqlRecord> lists;
    std::map<int, PrintedItems> itemsByList;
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
            auto items = readItems(db,
                                   QStringLiteral("SELECT %1, l.%2 %3 WHERE l.%2 = ?")
                                       .arg(itemSelectList(QStringLiteral("v")), q("IDListino"), joins),
                                   {id});
            if (!items)
                return items.status();
            itemsByList[id] = std::move(items.value());
        }
    } else {
        const SqlFilter filter = sqlFilter(formula.conditions, alias);
        auto items = readItems(db,
                               QStringLiteral("SELECT %1, l.%2 %3 WHERE %4")
                                   .arg(itemSelectList(QStringLiteral("v")), q("IDListino"), joins, filter.where),
                               filter.values);
        if (!items)
            return items.status();
        for (PrintedItem &item : items.value())
            itemsByList[item.list].push_back(std::move(item));
        for (auto it = itemsByList.cbegin(); it != itemsByList.cend(); ++it) {
            const auto rows = fetch(
                db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(q("tblListini"), q("IDListino")), {it->first});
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
    const Result<QString> firm = companyName(db);
    if (!firm)
        return firm.status();
    report->setAuthor(*firm);
    report->flow().setStyleSheet(styleSheet());
    Page page(*report);
    const Result<QString> head = letterhead(db, reportTemplate);
    if (!head)
        return head.status();
    const QString company = head.value();

    // One list's levels are the outline's top; several lists each head their own.
    PriceListWriter writer(db, reportTemplate, page, lists.size() > 1);
    int printed = 0;
    int written = 0;
    for (const QSqlRecord &list : std::as_const(lists)) {
        // Each list begins on a page of its own.
        const auto count =
            writer.write(list, std::move(itemsByList[idOf(list, "IDListino")]), wholeLists, company, written > 0);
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

    page.cut();
    return report;
}

} // namespace

void install()
{
    report::setPriceListBuilder(&buildPriceList);
}

} // namespace brenzola::listreport
