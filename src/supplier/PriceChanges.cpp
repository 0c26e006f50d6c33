/*
 * Reports which items of a price list changed price, from the list's price history, and writes
 * that report for print or as a spreadsheet. changes() checks that the list exists, reads the
 * history rows of the list's items, keeps one Change per item whose price moved, and sorts them by
 * code. printedChanges and exportChanges each call it and lay out the same six columns, one as a
 * report table and the other as a PlainSheet handed to listexport::exportSheet. Failures from the
 * queries or from writing are passed back as they come.
 */
#include "supplier/PriceChanges.h"

#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "supplier/ListExport.h"
#include "ui/ReadingOrder.h"
#include "ui/ReportDocument.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace brenzola::pricechanges {

namespace {

// Every table and column name in the queries goes through schema::quoted.
QString q(std::string_view name)
{
    return schema::quoted(name);
}

} // namespace

Result<QList<Change>> changes(QSqlDatabase db, qint64 listId, const QDate &since)
{
    {
        // Checked on its own, so that a missing list is an error naming its id rather than an
        // empty result.
        Result<QSqlQuery> list = sql::query(
            db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(q("tblListini"), q("IDListino")), {listId});
        if (!list)
            return list.status();
        if (!list.value().next())
            return Result<QList<Change>>::failure(uiText({"STORICO PREZZI", "Listino Mancante"}).arg(listId));
    }
    // Stored times begin with their day, so a bare day compares as its first moment.
    QVariantList values{listId};
    if (since.isValid())
        values.append(since.toString(Qt::ISODate));
    // Rows come grouped by item, and each item's rows come by time and then by history id; the
    // grouping below relies on this order.
    Result<QSqlQuery> read = sql::query(
        db,
        QStringLiteral("SELECT h.%1, h.%2, h.%3, h.%4, v.%5, v.%6, v.%7 FROM %8 h JOIN %9 v ON v.%1 = h.%1 "
                       "JOIN %10 l ON l.%11 = v.%11 WHERE l.%12 = ?%14 ORDER BY h.%1, h.%2, h.%13")
            .arg(q("IDVoceListino"), q("datData"), q("curPrezzoPrima"), q("curPrezzo"), q("strCodice"),
                 q("strDescrizione"), q("curPrezzoValutaBase"), q("tblStoricoPrezzi"), q("tblVociListini"))
            .arg(q("tblLivelli"), q("IDLivello"), q("IDListino"), q("IDStorico"),
                 since.isValid() ? QStringLiteral(" AND h.%1 >= ?").arg(q("datData")) : QString()),
        values);
    if (!read)
        return read.status();
    QList<Change> found;
    bool priceMoved = false;
    // Drops the last item gathered when none of its rows changed the price, so only items whose
    // price moved stay.
    const auto close = [&] {
        if (!found.isEmpty() && !priceMoved)
            found.removeLast();
    };
    QSqlQuery &query = read.value();
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        // A new item starts at its first row. Its old price is that row's earlier price, the
        // oldest in the period, and its new price is the item's present price from the items
        // table, not the last row's.
        if (found.isEmpty() || found.constLast().itemId != id) {
            close();
            priceMoved = false;
            Change change;
            change.itemId = id;
            change.code = query.value(4).toString();
            change.description = query.value(5).toString();
            change.oldPrice = Money::fromUnits(query.value(2).toLongLong());
            change.newPrice = Money::fromUnits(query.value(6).toLongLong());
            found.append(change);
        }
        // A row that moved only the cost says nothing of the price's date.
        if (query.value(2).toLongLong() != query.value(3).toLongLong()) {
            priceMoved = true;
            // Later rows that move the price overwrite this, so the date is that of the last price
            // change, kept to its day.
            found.last().date = query.value(1).toString().left(10);
        }
    }
    close();
    for (Change &change : found) {
        // With no old price there is no ratio, so percent stays empty and the report and the sheet
        // leave that cell blank.
        if (change.oldPrice.isZero())
            continue;
        const double percent = (change.newPrice.toDouble() - change.oldPrice.toDouble()) / change.oldPrice.toDouble() * 100.0;
        // The percentage is kept at hundredths: from 10,00 to 12,50 gives 25.0, which is 2500
        // hundredths, then times 100 into Money units.
        change.percent = Money::fromUnits(qint64(std::llround(percent * 100.0)) * 100);
    }
    const ReadingOrder order;
    std::sort(found.begin(), found.end(),
              [&order](const Change &a, const Change &b) { return order(a.code, a.itemId, b.code, b.itemId); });
    return found;
}

Result<std::unique_ptr<report::ReportDocument>> printedChanges(QSqlDatabase db, qint64 listId, const QDate &since,
                                                               const QPageLayout &paper)
{
    using Printed = Result<std::unique_ptr<report::ReportDocument>>;
    const Result<QList<Change>> found = changes(db, listId, since);
    if (!found)
        return Printed::failure(found.error());
    Result<QSqlQuery> title = sql::query(
        db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("strTitolo"), q("tblListini"), q("IDListino")), {listId});
    if (!title)
        return Printed::failure(title.error());
    // A missing title row leaves the title blank rather than failing.
    const QString listTitle = title.value().next() ? title.value().value(0).toString() : QString();
    const QString heading = uiText({"STORICO PREZZI", "Foglio"});
    auto document = std::make_unique<report::ReportDocument>(heading, listTitle, paper);
    const QString day = since.isValid() ? italianLocale().toString(since, QStringLiteral("dd/MM/yyyy")) : QString();
    // The heading and the title are escaped because they go into HTML; the line with the start day
    // appears only when a day was given.
    document->flow().append(report::FlowText{
        QStringLiteral("<h2>%1 &ndash; %2</h2>%3")
            .arg(heading.toHtmlEscaped(), listTitle.toHtmlEscaped(),
                 day.isEmpty() ? QString() : QStringLiteral("<p>%1 %2</p>").arg(uiText({"STORICO PREZZI", "Dal"}), day)),
        false});

    using Align = report::FlowTable::Align;
    report::FlowTable table;
    // Widths are measured on sample text at size 9, plus 12. The amount columns fit a nine-digit
    // amount with cents, the code column fits half of sixteen wide letters, and the percent column
    // takes 0.7 of an amount column.
    const double amount = document->textWidth(QStringLiteral("000.000.000,00"), 9, false) + 12;
    const double dayWidth = document->textWidth(QStringLiteral("00/00/0000"), 9, false) + 12;
    const double code = document->textWidth(QStringLiteral("MMMMMMMMMMMMMMMM"), 9, false) / 2 + 12;
    table.columns = {{code, Align::Left}, {-1, Align::Left, 60}, {amount, Align::Right}, {amount, Align::Right},
                     {amount * 0.7, Align::Right}, {dayWidth, Align::Center}};
    for (const QString &caption : {uiText({"STORICO PREZZI", "Codice"}), uiText({"STORICO PREZZI", "Descrizione"}),
                                   uiText({"STORICO PREZZI", "Prezzo Precedente"}), uiText({"STORICO PREZZI", "Prezzo Attuale"}),
                                   uiText({"STORICO PREZZI", "Variazione Percentuale"}), uiText({"STORICO PREZZI", "Data"})})
        table.headings.append(report::FlowCell{{report::TextRun{caption, 9, true}}, {}, {}});
    table.rows = found->size();
    // The lambda holds its own copy of the changes, since the table it fills outlives found.
    table.row = [changes = found.value()](qsizetype row) {
        const Change &change = changes.at(row);
        const QDate date = QDate::fromString(change.date, Qt::ISODate);
        QList<report::FlowCell> cells;
        for (const QString &text :
             {change.code, change.description, twoDecimalText(change.oldPrice), twoDecimalText(change.newPrice),
              change.percent ? twoDecimalText(*change.percent) : QString(),
              date.isValid() ? italianLocale().toString(date, QStringLiteral("dd/MM/yyyy")) : change.date})
            cells.append(report::FlowCell{{report::TextRun{text}}, {}, {}});
        return cells;
    };
    document->flow().append(std::move(table));
    return Printed(std::move(document));
}

Result<int> exportChanges(QSqlDatabase db, qint64 listId, const QDate &since, const QString &path)
{
    const Result<QList<Change>> found = changes(db, listId, since);
    if (!found)
        return found.status();
    using listexport::CellKind;
    listexport::PlainSheet sheet;
    sheet.title = uiText({"STORICO PREZZI", "Foglio"});
    sheet.captions = {uiText({"STORICO PREZZI", "Codice"}),
                      uiText({"STORICO PREZZI", "Descrizione"}),
                      uiText({"STORICO PREZZI", "Prezzo Precedente"}),
                      uiText({"STORICO PREZZI", "Prezzo Attuale"}),
                      uiText({"STORICO PREZZI", "Variazione Percentuale"}),
                      uiText({"STORICO PREZZI", "Data Variazione"})};
    sheet.kinds = {CellKind::Text, CellKind::Text, CellKind::Amount, CellKind::Amount, CellKind::Percent, CellKind::Text};
    for (const Change &change : found.value()) {
        // Amounts and percentages go in as raw Money units, which the sheet's Amount and Percent
        // kinds format; a missing percentage is a null cell.
        sheet.rows.push_back({change.code, change.description, change.oldPrice.units(), change.newPrice.units(),
                              change.percent ? QVariant(change.percent->units()) : QVariant(), change.date});
    }
    if (Status s = listexport::exportSheet(sheet, path); !s)
        return s;
    // The count is of the changes written, one per row.
    return int(found->size());
}

} // namespace brenzola::pricechanges
