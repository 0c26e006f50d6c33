#pragma once

#include "core/Result.h"
#include "core/Schema.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPageLayout>
#include <QString>

namespace brenzola::report {

// A template of REPORTS/ is a small JSON description, kept under the ".rpt" names the
// windows ask for:
//
//   {
//     "brenzola-report": 1,                       the version of this description
//     "kind": "listino" | "scheda",               a price list, or the records of one table
//     "table": "tblRubrica",                      "scheda" only: the table printed
//     "title": "Rubrica" | {"string": "FINESTRA RUBRICA/Titolo"},
//     "heading": "strDenominazione",              "scheda" only: the column that names a record
//     "letterhead": true,                         the company's data at the top of the page
//     "page": {"size": "A4", "orientation": "portrait", "margins-mm": [top, right, bottom, left]},
//     "captions": {"date": "Data", ...},          "listino": its fixed texts (date, currency,
//                                                 currency2, empty)
//     "sections": [{"caption": ..., "fields": [   "scheda": the fields, section by section
//         {"column": "strCittà", "caption": {"string": "FINESTRA RUBRICA/Città"}, "format": "text"},
//         {"recipients": "TO", "caption": "A"}    a mail's recipients of that kind
//     ]}]
//   }
//
// Every text may be written out or name a text of the language file by section and key.
// A field's format follows its column's type unless the template says "rate" or "percent"
// (amounts) or "block" (a long text set below the fields).

// What a report prints: a whole price list (or the part of it a formula selects), or the
// rows of one archive table, one record after the other.
enum class TemplateKind { PriceList, Record };

// How a value is written on the page; the template may leave it to the column's type.
enum class FieldFormat {
    Text,        // as typed, line breaks kept
    Number,      // an identifier
    Money,       // two decimals: "1.234,50"
    Rate,        // every decimal the amount has: an exchange rate "1,9363"
    Percent,     // "22 %"
    Date,        // dd/MM/yyyy
    YesNo,       // "Sì" / "No"
    Image,       // the picture held in a blob column
    Block,       // a long text set below the fields, under its caption
    Recipients,  // a mail's recipients of one kind, from the address book
};

struct TemplateField {
    const ColumnDef *column = nullptr;   // none for the recipients of a mail
    QString caption;
    FieldFormat format = FieldFormat::Text;
    QString recipientKind;               // "TO", "CC" or "BC" for FieldFormat::Recipients
};

struct TemplateSection {
    QString caption;                     // may be empty: the fields follow the heading
    QList<TemplateField> fields;
};

struct ReportTemplate {
    QString fileName;
    TemplateKind kind = TemplateKind::Record;
    const TableDef *table = nullptr;     // the table whose rows a record report prints
    QString title;
    const ColumnDef *headingColumn = nullptr;
    bool letterhead = false;             // the company's own data at the top of the page
    QPageLayout pageLayout;
    QList<TemplateSection> sections;
    QMap<QString, QString> captions;     // the fixed texts of the price-list layout, by name

    QString caption(const QString &name, const QString &fallback) const { return captions.value(name, fallback); }
};

// REPORTS/ below the program folder.
QString reportsFolder();

// Reads a template of the folder. Only a plain file name ending in ".rpt" is accepted, never
// a path; a missing file, a description that is not valid, names the schema does not know and
// columns that are never printed (the users' password hashes) are refused with a message
// for the user.
Result<ReportTemplate> loadTemplate(const QString &fileName, const QString &folder = reportsFolder());
Result<ReportTemplate> parseTemplate(const QByteArray &description, const QString &fileName);

} // namespace brenzola::report
