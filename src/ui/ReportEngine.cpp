/*
 * Builds printable reports from report templates. buildReport checks the database and the formula,
 * hands price-list templates to a builder installed from outside through setPriceListBuilder, and
 * renders the rest with buildRecords. buildRecords reads only the printed columns of the rows the
 * formula selects; RecordWriter then turns each record into HTML appended to a Page over the
 * ReportDocument, one page per record: a header, a rule, then each non-empty section. The string
 * overload loads the template and parses the formula first, and may swap in another paper before
 * building.
 */
#include "ui/ReportEngine.h"

#include "core/LanguageStrings.h"
#include "ui/ReadingOrder.h"
#include "ui/ReportParts.h"

#include <QDate>
#include <QSqlRecord>

#include <algorithm>
#include <functional>

namespace brenzola::report {

namespace {

using namespace parts;

// ---------------------------------------------------------------------------------------
// Archive records

class RecordWriter {
public:
    // Only references are kept: database, template and page must outlive the writer.
    RecordWriter(QSqlDatabase &db, const ReportTemplate &reportTemplate, Page &page)
        : m_db(db), m_template(reportTemplate), m_page(page)
    {
    }

    Status write(const QSqlRecord &record, const QString &company, int index)
    {
        // A missing heading column and a blank heading both give an empty heading.
        const QString heading =
            m_template.headingColumn ? textOf(record, m_template.headingColumn->name).trimmed() : QString();
        QString titles;
        if (heading.isEmpty()) {
            // Without a heading the template title is the h1; with one, the title moves to a
            // kicker line above it.
            titles = QStringLiteral("<h1>%1</h1>").arg(html(m_template.title));
        } else {
            titles = QStringLiteral("<p class=\"kicker\">%1</p><h1>%2</h1>").arg(html(m_template.title), html(heading));
        }
        // Each record begins on a page of its own.
        if (index > 0)
            m_page.startPage();
        // The letterhead text is repeated in each record's page header.
        m_page.append(pageHeader(QString(), titles, company));
        m_page.append(rule());

        for (const TemplateSection &section : m_template.sections) {
            QString rows;
            QString blocks;
            for (const TemplateField &field : section.fields) {
                // A failing field stops the record, and buildRecords then stops the whole report.
                auto text = fieldText(field, record, index);
                if (!text)
                    return text.status();
                // Empty fields are skipped, so a record prints only what it holds.
                if (text->isEmpty())
                    continue;
                // Block fields become a heading and paragraph after the section's table; every
                // other format becomes a caption and value row inside it.
                if (field.format == FieldFormat::Block) {
                    blocks +=
                        QStringLiteral("<h3>%1</h3><p class=\"block\">%2</p>").arg(html(field.caption), text.value());
                } else {
                    rows += QStringLiteral("<tr><td class=\"label\" width=\"28%\" valign=\"top\">%1</td>"
                                           "<td valign=\"top\">%2</td></tr>")
                                .arg(html(field.caption), text.value());
                }
            }
            // A section whose fields are all empty prints nothing, not even its caption.
            if (rows.isEmpty() && blocks.isEmpty())
                continue;
            // A section without caption still gets a spaced empty paragraph to separate it from
            // the one before.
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
        // Recipients take the record's first column as the mail id; the field's own column is not
        // read.
        if (field.format == FieldFormat::Recipients)
            return recipients(idOf(record, m_template.table->columns.front().name), field.recipientKind);
        const QVariant v = value(record, field.column->name);
        switch (field.format) {
        case FieldFormat::Text:
            return html(v.toString().trimmed());
        case FieldFormat::Block:
            // Carriage returns are removed before escaping, so a CRLF line ending leaves only the
            // LF.
            return v.toString().remove(u'\r').trimmed().toHtmlEscaped();
        case FieldFormat::Number:
            // A NULL number prints nothing, whereas NULL money, rate or percent pass through
            // toLongLong and print as zero.
            return v.isNull() ? QString() : QString::number(v.toLongLong());
        case FieldFormat::Money:
            return twoDecimalText(Money::fromUnits(v.toLongLong()));
        case FieldFormat::Rate:
            return plainMoneyText(Money::fromUnits(v.toLongLong()));
        case FieldFormat::Percent:
            return percentText(Money::fromUnits(v.toLongLong()));
        case FieldFormat::Date: {
            const QDate date = dateOf(v);
            // An unparsable or empty date is left out rather than printed as an invalid date.
            return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        }
        case FieldFormat::YesNo:
            return v.toBool() ? uiText({"REPORT E ANTEPRIMA", "Si"}) : uiText({"REPORT E ANTEPRIMA", "No"});
        case FieldFormat::Image:
            // The image name joins record index and column, so the same column in two records
            // gives two separate names, record/0/… and record/1/….
            return m_page.image(v.toByteArray(),
                                QStringLiteral("record/%1/%2").arg(index).arg(fromSchema(field.column->name)), logoBox);
        case FieldFormat::Recipients:
            break;
        }
        // Reached only for Recipients, which returned above.
        return QString();
    }

    // "Name <address>" of each recipient of the kind, by name; recipients whose contact is
    // gone from the address book are left out, as the mail window leaves them out.
    Result<QString> recipients(int mailId, const QString &kind)
    {
        // The inner join on the contact id is what drops recipients whose address-book row no
        // longer exists.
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
        // The query has no ORDER BY; the rows are sorted here by name and id through ReadingOrder.
        std::sort(sorted.begin(), sorted.end(), [&](const QSqlRecord &a, const QSqlRecord &b) {
            return order(textOf(a, "strDenominazione"), idOf(a, "IDRubrica"), textOf(b, "strDenominazione"),
                         idOf(b, "IDRubrica"));
        });
        QStringList lines;
        for (const QSqlRecord &r : std::as_const(sorted)) {
            const QString name = textOf(r, "strDenominazione").trimmed();
            const QString address = textOf(r, "strEmail").trimmed();
            // The whole "Name <address>" string goes through html(), so its angle brackets print
            // as text rather than markup.
            lines.append(address.isEmpty() ? html(name) : html(QStringLiteral("%1 <%2>").arg(name, address)));
        }
        // One recipient per line within the field's cell.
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
    // When the formula names another table, the failure reports the first condition that points
    // away from the template's table.
    if (!formula.usesOnly(table.name)) {
        for (const Condition &condition : formula.conditions) {
            if (condition.table != &table) {
                return Result<ReportPointer>::failure(
                    uiText({"REPORT E ANTEPRIMA", "Tabella Diversa"})
                        .arg(condition.tableName(), reportTemplate.fileName, fromSchema(table.name)));
            }
        }
    }
    // Only the columns the template prints are read: what is not asked for never leaves the
    // database.
    QList<std::string_view> columns = {table.columns.front().name};
    // The list starts with the table's first column, which the ORDER BY and the recipients lookup
    // both need.
    if (reportTemplate.headingColumn)
        columns.append(reportTemplate.headingColumn->name);
    for (const TemplateSection &section : reportTemplate.sections) {
        for (const TemplateField &field : section.fields) {
            // A column used by two fields is selected once.
            if (field.column && !columns.contains(field.column->name))
                columns.append(field.column->name);
        }
    }
    QStringList names;
    for (std::string_view column : std::as_const(columns))
        names.append(q(column));
    // sqlFilter yields the WHERE text with markers and the values bound to them, in order.
    const SqlFilter filter = sqlFilter(formula.conditions);
    const auto rows =
        fetch(db,
              QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                  .arg(names.join(QStringLiteral(", ")), q(table.name), filter.where, q(table.columns.front().name)),
              filter.values);
    if (!rows)
        return rows.status();
    // An empty selection fails with the formula's text instead of producing a blank report.
    if (rows->isEmpty())
        return Result<ReportPointer>::failure(noRows(formulaText(formula)));

    QString footer = reportTemplate.title;
    // Only a single-record report names its heading in the footer; with several records the footer
    // is the template title alone.
    if (reportTemplate.headingColumn && rows->size() == 1) {
        const QString heading = textOf(rows->first(), reportTemplate.headingColumn->name).trimmed();
        if (!heading.isEmpty())
            footer += QStringLiteral(" – ") + heading;
    }
    auto report = std::make_unique<ReportDocument>(documentTitle, footer, reportTemplate.pageLayout);
    // The firm's name becomes the PDF author; a failing lookup fails the whole build.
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
    RecordWriter writer(db, reportTemplate, page);
    for (int i = 0; i < rows->size(); ++i) {
        if (Status s = writer.write(rows->at(i), company, i); !s)
            return s;
    }
    page.cut();
    return report;
}

KindBuilder &priceListBuilder()
{
    // A function-local static shared by every build; it stays empty until setPriceListBuilder
    // installs a builder.
    static KindBuilder builder;
    return builder;
}

} // namespace

void setPriceListBuilder(KindBuilder builder)
{
    priceListBuilder() = std::move(builder);
}

QString previewTitle(const QString &callerTitle)
{
    // The caller's title followed by the menu caption with its ampersand stripped.
    return callerTitle + QStringLiteral(" - ") + StripAmpersand(uiText({"MENU FILE", "Anteprima di stampa"}));
}

Result<ReportPointer> buildReport(QSqlDatabase db, const ReportTemplate &reportTemplate, const Formula &formula,
                                  const QString &documentTitle)
{
    // A closed database is refused before any template work.
    if (!db.isOpen())
        return Result<ReportPointer>::failure(uiText({"REPORT E ANTEPRIMA", "Database Non Aperto"}));
    // An empty formula is rejected here, so neither builder ever sees one.
    if (formula.conditions.isEmpty())
        return Result<ReportPointer>::failure(
            uiText({"REPORT E ANTEPRIMA", "Formula Non Valida"}).arg(uiText({"REPORT E ANTEPRIMA", "Formula Vuota"})));
    if (reportTemplate.kind == TemplateKind::PriceList) {
        // Without an installed builder, price-list templates fail by file name instead of falling
        // through to buildRecords.
        if (!priceListBuilder())
            return Result<ReportPointer>::failure(
                uiText({"REPORT E ANTEPRIMA", "Listini Non Stampabili"})
                    .arg(reportTemplate.fileName));
        return priceListBuilder()(db, reportTemplate, formula, documentTitle);
    }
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
    // An invalid paper is ignored and the template's own layout is kept.
    if (paper && paper->isValid())
        reportTemplate.value().pageLayout = paper.value();
    return buildReport(db, reportTemplate.value(), parsed.value(), documentTitle);
}

} // namespace brenzola::report
