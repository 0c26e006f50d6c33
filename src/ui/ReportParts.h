#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "ui/ReportDocument.h"
#include "ui/ReportFormula.h"
#include "ui/ReportTemplate.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <string_view>

// The pieces every kind of report is made of: the look, reading the rows, the page's header
// and letterhead, the pictures. The report engine writes the archive records with them; the
// price lists write their own report with the same pieces (pricelist/ListReport).
namespace brenzola::report::parts {

// The style sheet of every report. Qt's rich text reads a subset of CSS; what is in it is
// within that subset.
QString styleSheet();

// Text made safe for the page's markup, its line breaks kept.
QString html(const QString &text);

// Column and table names as the schema spells and quotes them.
QString q(std::string_view name);
QString fromSchema(std::string_view name);

QVariant value(const QSqlRecord &record, std::string_view column);
QString textOf(const QSqlRecord &record, std::string_view column);
int idOf(const QSqlRecord &record, std::string_view column);
Money moneyOf(const QSqlRecord &record, std::string_view column);
// SQLite hands an ISO text back, PostgreSQL a date.
QDate dateOf(const QVariant &v);
QString percentText(Money value);

// The rows of a parameterised query, read to the end; the failure says what could not be read.
Result<QList<QSqlRecord>> fetch(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// The message for a selection that matches nothing, and a formula as the user wrote it.
QString noRows(const QString &formula);
QString formulaText(const Formula &formula);

// The box a logo or a record's picture is fitted into, in the document's units.
inline constexpr QSize logoBox(150, 84);

// The report being written: pieces of rich text and tables of items, added to its flow in
// order. Rich text is gathered until a table comes, a page is started or cut() is called.
class Page {
public:
    explicit Page(ReportDocument &report) : m_report(report) {}
    ~Page() { cut(); }

    void append(const QString &part) { m_html += part; }
    // Ends the rich text gathered so far: what follows is laid out as a piece of its own.
    void cut();
    // What follows starts on a page of its own.
    void startPage();
    void append(FlowTable table);
    // See ReportDocument::bookmark.
    QString bookmark(const QString &title, int depth) { return m_report.bookmark(title, depth); }
    int addBookmark(const QString &title, int depth) { return m_report.addBookmark(title, depth); }
    const ReportDocument &report() const { return m_report; }

    // A picture from the database, fitted into a box; empty when the bytes are no picture.
    QString image(const QByteArray &bytes, const QString &name, QSize box);

private:
    ReportDocument &m_report;
    QString m_html;
    bool m_newPage = false;
};

// The size a picture is shown at in a box: its own when it fits, else fitted keeping its
// shape; empty when the bytes are no picture. Only the picture's header is read.
QSize shownSize(const QByteArray &bytes, QSize box);

// The company's own data (the first row of its table) as the letterhead's lines, when the
// template prints one; nothing when it does not, or when the company has no name yet.
Result<QString> letterhead(QSqlDatabase &db, const ReportTemplate &reportTemplate);

// The firm's name from its own data, for the PDF's author; empty when it has none yet.
Result<QString> companyName(QSqlDatabase &db);

// The top of a page: an optional picture, the titles, and the letterhead on the right.
QString pageHeader(const QString &picture, const QString &titles, const QString &company);
QString rule();

} // namespace brenzola::report::parts
