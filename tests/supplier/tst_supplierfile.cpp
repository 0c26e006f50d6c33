/*
 * Tests how supplier price lists are read. readText and readFile turn CSV or TXT bytes, or .xlsx
 * workbooks, into a Table of rows, each row carrying its source line and its cells. parseNumber
 * and decimalSeparatorOf read money texts, defusedCsvText guards exported texts, and guessMapping
 * matches heading texts to fields. Workbooks are either written with libxlsxwriter or assembled
 * part by part with libzip through writeZip and oneSheetWorkbook, so the reader meets both
 * program-written XML and hand-written XML. Further tests probe the limits on columns, rows, file
 * size and part size, and the refusal of DTDs, against the reader's exact Italian error texts.
 */
#include "supplier/CsvReader.h"
#include "supplier/NumberReading.h"
#include "supplier/SupplierFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>
#include <zip.h>

#include <array>

using namespace brenzola;
using namespace brenzola::supplier;

using Rows = QList<QStringList>;

namespace {

QString dataFile(const QString &name)
{
    // The data folder comes from BRENZOLA_TEST_DATA; when that variable is unset, the path starts
    // at "/supplier/".
    return qEnvironmentVariable("BRENZOLA_TEST_DATA") + QStringLiteral("/supplier/") + name;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the whole buffer was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which the callers then handle like any
    // other bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A ZIP package written part by part, for workbooks whose XML no spreadsheet program writes
// on request: sheets out of order, phonetic runs, escaped characters, odd number formats.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    int code = 0;
    // ZIP_TRUNCATE empties any existing file at the path; code receives libzip's error number but
    // is not read afterwards.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const auto &[name, bytes] : parts) {
        // The buffers outlive zip_close: they belong to the caller's list.
        zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // zip_file_add takes over the source only when it succeeds. On failure the source is freed
        // here, and zip_discard drops the archive without writing it.
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // zip_close is where libzip reads the buffers and writes the file, so its result decides
    // whether the whole write succeeded.
    return zip_close(zip) == 0;
}

// The archive goes through a temporary file that is removed when dir goes out of scope. Only its
// bytes survive, and they are empty if writing failed.
QByteArray zipped(const QList<QPair<QString, QByteArray>> &parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    return writeZip(path, parts) ? readBytes(path) : QByteArray();
}

const QByteArray mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray packageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// Each triple is an id, a relationship type appended to the office-document relationships
// namespace, and a target path.
QByteArray relationships(const QList<std::array<QByteArray, 3>> &idTypeTarget)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + packageRelNs + "\">";
    for (const auto &[id, type, target] : idTypeTarget)
        xml += "<Relationship Id=\"" + id + "\" Type=\"" + relNs + '/' + type + "\" Target=\"" + target + "\"/>";
    return xml + "</Relationships>";
}

// Callers' rows go inside sheetData unchecked, so a test can pass XML that is not well-formed.
QByteArray worksheet(const QByteArray &sheetData)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + mainNs + "\"><sheetData>" + sheetData
        + "</sheetData></worksheet>";
}

// The smallest workbook: one sheet, and styles and shared strings when given.
QList<QPair<QString, QByteArray>> oneSheetWorkbook(const QByteArray &sheetData, const QByteArray &styles = {},
                                                   const QByteArray &sharedStrings = {}, bool date1904 = false)
{
    // rId1 names the sheet. The optional styles and shared strings get rId2 and rId3, with targets
    // relative to xl/.
    QList<std::array<QByteArray, 3>> rels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}};
    QList<QPair<QString, QByteArray>> parts = {
        {QStringLiteral("_rels/.rels"), relationships({{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns=\"" + mainNs + "\" xmlns:r=\"" + relNs + "\">"
             + (date1904 ? "<workbookPr date1904=\"1\"/>" : "")
             + "<sheets><sheet name=\"Foglio1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), worksheet(sheetData)},
    };
    if (!styles.isEmpty()) {
        rels.append({"rId2", "styles", "styles.xml"});
        parts.append({QStringLiteral("xl/styles.xml"), styles});
    }
    if (!sharedStrings.isEmpty()) {
        rels.append({"rId3", "sharedStrings", "sharedStrings.xml"});
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    }
    // The workbook's relationships part is added last, because the list above grows with the
    // optional parts.
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), relationships(rels)});
    return parts;
}

// Each row as its texts, column by column: how a person reads the table.
Rows textsOf(const Table &table)
{
    Rows rows;
    // Judging by the expected rows in writtenWorkbook, missing cells between present ones come
    // back as empty texts, and no empty text is added after the last present cell.
    for (const Row &row : table.rows)
        rows.append(row.texts());
    return rows;
}

QList<int> linesOf(const Table &table)
{
    QList<int> lines;
    // Lines are 1-based source line numbers, so skipped rows leave gaps.
    for (const Row &row : table.rows)
        lines.append(row.line);
    return lines;
}

} // namespace

class TestSupplierFile : public QObject {
    Q_OBJECT

private slots:
    void textDialects_data();
    void textDialects();
    void textRowsKnowTheirLines();
    void unclosedQuoteIsAnError();
    void suffixes_data();
    void suffixes();
    void numbers_data();
    void numbers();
    void aColumnTellsItsDecimalMark_data();
    void aColumnTellsItsDecimalMark();
    void writtenWorkbook_data();
    void writtenWorkbook();
    void workbookFromASpreadsheetProgram();
    void handmadeWorkbook();
    void cellFormats_data();
    void cellFormats();
    void brokenWorkbooks_data();
    void brokenWorkbooks();
    void mapping_data();
    void mapping();
    void aSparseWorkbookCostsWhatItHolds();
    void aLargeSheetIsRefusedUnread();
    void limitsOfATextFile_data();
    void limitsOfATextFile();
    void aTextFileOverTheSizeLimitIsNotRead();
    void formulaTextsKeepTheirApostropheOnlyInTheFile_data();
    void formulaTextsKeepTheirApostropheOnlyInTheFile();
};

void TestSupplierFile::textDialects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<Rows>("rows");

    // Every dialect below must read back as these same two rows.
    const Rows cityAndEuro = {{"Codice", "Descrizione", "Prezzo"}, {"A1", QStringLiteral("Città €"), "1,50"}};
    QTest::newRow("semicolon, Windows-1252, CR LF")
        << QByteArray("Codice;Descrizione;Prezzo\r\nA1;Citt\xe0 \x80;1,50\r\n") << "Windows-1252" << QChar(u';')
        << cityAndEuro;
    QTest::newRow("comma, UTF-8 without BOM, LF")
        << QStringLiteral("Codice,Descrizione,Prezzo\nA1,Città €,\"1,50\"\n").toUtf8() << "UTF-8" << QChar(u',')
        << cityAndEuro;
    QTest::newRow("tab, UTF-8 with BOM")
        << QByteArray("\xef\xbb\xbf") + QStringLiteral("Codice\tDescrizione\tPrezzo\r\nA1\tCittà €\t1,50\r\n").toUtf8()
        << "UTF-8" << QChar(u'\t') << cityAndEuro;
    QTest::newRow("pipe, no line end at the end")
        << QStringLiteral("Codice|Descrizione|Prezzo\nA1|Città €|1,50").toUtf8() << "UTF-8" << QChar(u'|') << cityAndEuro;
    // WriteBom makes the encoder emit the little-endian byte-order mark before the text.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("tab, UTF-16 as Excel's Unicode text")
        << QByteArray(utf16(QStringLiteral("Codice\tDescrizione\tPrezzo\r\nA1\tCittà €\t1,50\r\n"))) << "UTF-16"
        << QChar(u'\t') << cityAndEuro;

    // Inside quotes the ";" stays in the field and a doubled quote becomes one quote; an empty
    // quoted field is kept as an empty text.
    QTest::newRow("quoted separators and doubled quotes")
        << QByteArray("Codice;Descrizione;Prezzo\r\nA1;\"Vite; testa \"\"piana\"\"\";\"1,50\"\r\n\"A2\";\"\";2\r\n")
        << "UTF-8" << QChar(u';')
        << Rows{{"Codice", "Descrizione", "Prezzo"}, {"A1", "Vite; testa \"piana\"", "1,50"}, {"A2", "", "2"}};
    QTest::newRow("quoted line breaks, CR LF and LF, both read as LF")
        << QByteArray("Codice,Descrizione\r\nA1,\"Riga uno\r\nRiga due\"\r\nA2,\"Tre\nQuattro\"\n") << "UTF-8"
        << QChar(u',') << Rows{{"Codice", "Descrizione"}, {"A1", "Riga uno\nRiga due"}, {"A2", "Tre\nQuattro"}};
    // The quote around 12 is dropped and the text after it joins the same field, giving "12
    // pollici" rather than an error.
    QTest::newRow("text after a closing quote stays in the field")
        << QByteArray("Codice;Descrizione\nA1;\"12\" pollici\n") << "UTF-8" << QChar(u';')
        << Rows{{"Codice", "Descrizione"}, {"A1", "12 pollici"}};
    // The lines ";" and ";;" hold only empty fields and are dropped, like the blank lines.
    QTest::newRow("blank lines and rows of empty fields skipped")
        << QByteArray("Codice;Prezzo\n\n;\r\nA1;2\r\n\r\n;;\n") << "UTF-8" << QChar(u';')
        << Rows{{"Codice", "Prezzo"}, {"A1", "2"}};
    QTest::newRow("lone CR line ends")
        << QByteArray("Codice;Prezzo\rA1;2\r") << "UTF-8" << QChar(u';') << Rows{{"Codice", "Prezzo"}, {"A1", "2"}};

    // Every row has the same number of decimal commas, so "," splits them consistently too;
    // the heading has none, and ";" gives every row, heading included, four fields.
    QTest::newRow("decimal commas do not outvote the semicolon")
        << QByteArray("Codice;Descrizione;Costo;Prezzo\nA1;Vite;1,50;2,10\nA2;Dado;0,75;1,20\n") << "UTF-8"
        << QChar(u';')
        << Rows{{"Codice", "Descrizione", "Costo", "Prezzo"}, {"A1", "Vite", "1,50", "2,10"}, {"A2", "Dado", "0,75", "1,20"}};
    // Counting the ";" inside the quotes would split every line in two, as the tab does,
    // and ";" would win the tie.
    QTest::newRow("separators inside quotes are not counted")
        << QByteArray("\"Codice; articolo\"\tPrezzo\n\"A1; vite\"\t1,50\n\"A2; dado\"\t2,00\n") << "UTF-8"
        << QChar(u'\t') << Rows{{"Codice; articolo", "Prezzo"}, {"A1; vite", "1,50"}, {"A2; dado", "2,00"}};
    // When no line holds a separator, a single column is read and ";" is reported as the
    // separator.
    QTest::newRow("one column")
        << QByteArray("Codice\nA1\nA2\n") << "UTF-8" << QChar(u';') << Rows{{"Codice"}, {"A1"}, {"A2"}};
}

void TestSupplierFile::textDialects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QChar, separator);
    QFETCH(Rows, rows);

    // ok() is checked before dereferencing; error() carries the message shown when the check
    // fails.
    const Result<Table> table = readText(bytes);
    QVERIFY2(table.ok(), qPrintable(table.error()));
    QCOMPARE(table->encoding, encoding);
    QCOMPARE(table->separator, separator);
    QCOMPARE(textsOf(*table), rows);
}

void TestSupplierFile::textRowsKnowTheirLines()
{
    // A message about a row must point where an editor shows it: blank lines and quoted
    // line breaks count.
    const Result<Table> table = readText("Codice;Descrizione\r\n\r\nA1;\"Riga uno\r\nRiga due\"\r\nA2;Dado\r\n");
    QVERIFY2(table.ok(), qPrintable(table.error()));
    QCOMPARE(table->rows.size(), 3);
    QCOMPARE(linesOf(*table), (QList<int>{1, 3, 5}));
}

void TestSupplierFile::unclosedQuoteIsAnError()
{
    // Reading on would swallow the rest of the list into one description.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listino.csv"));
    QVERIFY(writeFile(path, "Codice;Descrizione\nA1;\"Vite\nA2;Dado\nA3;Rondella\n"));
    const Result<Table> table = readFile(path);
    QVERIFY(!table.ok());
    QCOMPARE(table.error(), QStringLiteral("Il file \"listino.csv\" non si può leggere: le virgolette aperte alla riga 2 "
                                           "non vengono mai chiuse."));
}

void TestSupplierFile::suffixes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("error"); // empty: the file reads

    const QString unknown = QStringLiteral("Il file \"%1\" non è un listino leggibile: si possono leggere file .csv, "
                                           ".txt e .xlsx.");
    const QString missing = QStringLiteral("Impossibile aprire il file \"%1\": il file non esiste.");
    // Suffixes are matched regardless of case. Every existing file here holds the same CSV text,
    // so the suffix alone decides what is read.
    QTest::newRow("csv in capitals") << "LISTINO.CSV" << true << QString();
    QTest::newRow("txt in mixed case") << "listino.Txt" << true << QString();
    QTest::newRow("old Excel") << "listino.xls" << true << unknown.arg("listino.xls");
    QTest::newRow("OpenDocument") << "listino.ods" << true << unknown.arg("listino.ods");
    QTest::newRow("no suffix") << "listino" << true << unknown.arg("listino");
    // For a known suffix, a file that does not exist reports just that.
    QTest::newRow("missing text") << "mancante.csv" << false << missing.arg("mancante.csv");
    QTest::newRow("missing workbook") << "mancante.xlsx" << false << missing.arg("mancante.xlsx");
}

void TestSupplierFile::suffixes()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, error);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (exists)
        QVERIFY(writeFile(path, "Codice;Prezzo\nA1;2\n"));
    const Result<Table> table = readFile(path);
    // error() is empty for a read that worked, so one comparison covers both outcomes.
    QCOMPARE(table.error(), error);
    if (table.ok())
        QCOMPARE(textsOf(*table), (Rows{{"Codice", "Prezzo"}, {"A1", "2"}}));
}

void TestSupplierFile::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Money>>("value");

    // Units are ten-thousandths: 125000 is 12,5 and 1250 is 0,125. Rows given nullopt must be
    // refused.
    const auto row = [](const char *name, const QString &text, std::optional<qint64> units) {
        QTest::newRow(name) << text << (units ? std::optional(Money::fromUnits(*units)) : std::nullopt);
    };
    row("Italian grouping and decimals", "1.234,56", 12345600);
    row("English grouping and decimals", "1,234.56", 12345600);
    row("decimal comma", "12,5", 125000);
    row("decimal point", "12.5", 125000);
    // A lone separator is always the decimal one, whatever number of digits follows.
    row("lone point before three digits", "1.234", 12340);
    row("lone comma before three digits", "1,234", 12340);
    // Two or more equal marks can only be grouping: 1.234.567 is 1234567, or 12345670000 units.
    row("points grouping only", "1.234.567", 12345670000);
    row("commas grouping only", "1,234,567", 12345670000);
    row("groups and decimals", "1.234.567,89", 12345678900);
    row("VAT", "22", 220000);
    row("VAT with decimals", "22,00", 220000);
    row("three-decimal cost", "0,125", 1250);
    row("no whole digits", ",5", 5000);
    row("euro in front", QStringLiteral("€ 12,50"), 125000);
    row("euro behind", QStringLiteral("12,50 €"), 125000);
    row("euro with no blank", QStringLiteral("€12,50"), 125000);
    row("blanks around", "  7  ", 70000);
    row("negative", "-3,75", -37500);
    row("minus before the euro", QStringLiteral("-€ 3,75"), -37500);
    row("minus after the euro", QStringLiteral("€ -3,75"), -37500);
    row("typographic minus", QStringLiteral("\u22123,75"), -37500);
    // 1,23455 is 12345,5 units; rounding half to even takes it to the even 12346.
    row("fifth decimal rounds half to even", "1,23455", 12346);

    row("empty", "", std::nullopt);
    row("euro alone", QStringLiteral("€"), std::nullopt);
    row("minus alone", "-", std::nullopt);
    row("decimal separator with nothing after", "12,", std::nullopt);
    // Groups after the first must have exactly three digits, so "1.23.456" and "1.23,45" are
    // refused.
    row("short group", "1.23.456", std::nullopt);
    row("short group before decimals", "1.23,45", std::nullopt);
    row("two decimal commas", "1.234,5,6", std::nullopt);
    row("percent", "22%", std::nullopt);
    row("unit after the number", "12 kg", std::nullopt);
    row("blank inside", "1 234,56", std::nullopt);
    row("exponent", "1e5", std::nullopt);
    row("two minus signs", "--5", std::nullopt);
    // 10^15 would need 10^19 units, more than a qint64 holds (about 9.2·10^18).
    row("beyond the range of Money", "1.000.000.000.000.000", std::nullopt);
}

void TestSupplierFile::numbers()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Money>, value);
    // With no separator given, parseNumber follows the lone-separator rule shown in the data.
    QCOMPARE(supplier::parseNumber(text), value);
}

// A lone mark followed by three digits is read by what the column's other numbers show.
void TestSupplierFile::aColumnTellsItsDecimalMark_data()
{
    QTest::addColumn<QStringList>("column");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Money>>("value");
    const auto money = [](qint64 units) { return std::optional<Money>(Money::fromUnits(units)); };
    // Worked: with "," as the decimal mark, "1.250" is one thousand two hundred fifty, or 12500000
    // units. With no mark known, the lone point is decimal, so it is 1,25, or 12500 units.
    QTest::newRow("comma decimals") << QStringList{"1.250", "12,50"} << "," << "1.250" << money(12500000);
    QTest::newRow("grouped thousands") << QStringList{"1.250", "2.500.000"} << "," << "1.250" << money(12500000);
    QTest::newRow("both marks") << QStringList{"€ 1.250", "-1.234,56"} << "," << "1.250" << money(12500000);
    QTest::newRow("point decimals") << QStringList{"1,250", "2.5"} << "." << "1,250" << money(12500000);
    // "0.125" is also a point followed by three digits, so it settles nothing and the column stays
    // undecided.
    QTest::newRow("three decimals") << QStringList{"1.250", "0.125"} << "" << "1.250" << money(12500);
    QTest::newRow("nothing tells") << QStringList{"1.250", "22", ""} << "" << "1.250" << money(12500);
    // Once the column says ",", a point followed by one digit cannot be a group separator, so
    // "12.5" is refused.
    QTest::newRow("a mark against the column") << QStringList{"12,50"} << "," << "12.5" << std::optional<Money>();
}

void TestSupplierFile::aColumnTellsItsDecimalMark()
{
    QFETCH(QStringList, column);
    QFETCH(QString, mark);
    QFETCH(QString, text);
    QFETCH(std::optional<Money>, value);
    // A null QChar means the column told nothing; parseNumber then receives it as is.
    const QChar decimal = supplier::decimalSeparatorOf(column);
    QCOMPARE(decimal.isNull() ? QString() : QString(decimal), mark);
    QCOMPARE(supplier::parseNumber(text, decimal), value);
}

void TestSupplierFile::writtenWorkbook_data()
{
    QTest::addColumn<bool>("constantMemory");
    // This mode stores each text once in the shared strings part and points cells at it.
    QTest::newRow("shared strings") << false;
    // libxlsxwriter's streaming mode writes every string inline in the sheet.
    QTest::newRow("inline strings") << true;
}

void TestSupplierFile::writtenWorkbook()
{
    QFETCH(bool, constantMemory);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listino.XLSX"));
    lxw_workbook_options options = {};
    // Both modes must give the same rows, so the reader has to handle shared strings and inline
    // strings alike.
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    QVERIFY(workbook);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Listino");
    lxw_worksheet *notes = workbook_add_worksheet(workbook, "Note");
    lxw_format *dayMonthYear = workbook_add_format(workbook);
    format_set_num_format(dayMonthYear, "dd/mm/yyyy");
    lxw_format *shortDate = workbook_add_format(workbook);
    // Built-in format 14 is a short date with no format code in the file, unlike the custom
    // "dd/mm/yyyy".
    format_set_num_format_index(shortDate, 14);
    lxw_format *euro = workbook_add_format(workbook);
    format_set_num_format(euro, "#,##0.00 [$€-410]");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);

    const char *heading[] = {"Codice", "Descrizione", "U.M.", "Prezzo", "IVA", "Listino del"};
    for (lxw_col_t c = 0; c < 6; ++c)
        worksheet_write_string(sheet, 0, c, heading[c], nullptr);

    lxw_datetime day = {2024, 3, 15, 0, 0, 0};
    worksheet_write_string(sheet, 1, 0, "A-100", nullptr);
    worksheet_write_string(sheet, 1, 1, "Vite à testa svasata", nullptr);
    worksheet_write_string(sheet, 1, 2, "pz", nullptr);
    worksheet_write_number(sheet, 1, 3, 0.125, nullptr);
    worksheet_write_number(sheet, 1, 4, 22, nullptr);
    // A date is stored as a number and is shown through its format as 15/03/2024.
    worksheet_write_datetime(sheet, 1, 5, &day, dayMonthYear);

    // No description: the cells after it keep their columns.
    worksheet_write_string(sheet, 2, 0, "B-200", nullptr);
    worksheet_write_string(sheet, 2, 2, "conf", nullptr);
    worksheet_write_number(sheet, 2, 3, 1234.56, euro);
    worksheet_write_number(sheet, 2, 4, 22, nullptr);
    worksheet_write_datetime(sheet, 2, 5, &day, shortDate);

    // Row 4 is left empty, and row 5's trailing cell is formatted but holds nothing.
    lxw_rich_string_tuple plain = {nullptr, const_cast<char *>("Guanti ")};
    lxw_rich_string_tuple strong = {bold, const_cast<char *>("taglia L")};
    lxw_rich_string_tuple *rich[] = {&plain, &strong, nullptr};
    worksheet_write_string(sheet, 4, 0, "C-300", nullptr);
    // The rich string's two runs read back joined into one text.
    worksheet_write_rich_string(sheet, 4, 1, rich, nullptr);
    // A true value reads back as VERO.
    worksheet_write_boolean(sheet, 4, 2, 1, nullptr);
    worksheet_write_number(sheet, 4, 3, -3.75, nullptr);
    // A cell with only a format yields nothing, so the C-300 row ends after its price.
    worksheet_write_blank(sheet, 4, 4, euro);

    // Numbers come back in full, never with an exponent.
    worksheet_write_string(sheet, 5, 0, "D-400", nullptr);
    worksheet_write_number(sheet, 5, 3, 0.00001, nullptr);
    worksheet_write_number(sheet, 5, 4, 12345678901234, nullptr);

    // The second sheet must not appear in the table: only the first sheet's rows are read.
    worksheet_write_string(notes, 0, 0, "Questo foglio non va letto", nullptr);
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);

    const Result<Table> table = readFile(path);
    QVERIFY2(table.ok(), qPrintable(table.error()));
    const Rows expected = {
        {"Codice", "Descrizione", "U.M.", "Prezzo", "IVA", "Listino del"},
        {"A-100", QStringLiteral("Vite à testa svasata"), "pz", "0,125", "22", "15/03/2024"},
        {"B-200", "", "conf", QStringLiteral("1.234,56 €"), "22", "15/03/2024"},
        {"C-300", "Guanti taglia L", "VERO", "-3,75"},
        {"D-400", "", "", "0,00001", "12345678901234"},
    };
    QCOMPARE(textsOf(*table), expected);
    QCOMPARE(linesOf(*table), (QList<int>{1, 2, 3, 5, 6}));
    QVERIFY(table->encoding.isEmpty());
    QVERIFY(table->separator.isNull());
    // Number cells are shown as the workbook shows them, and keep the number that was written.
    QVERIFY(table->rows[2].cell(3)->isNumber);
    QCOMPARE(table->rows[2].cell(3)->number, 1234.56);
    QCOMPARE(table->rows[1].cell(3)->number, 0.125);
    QVERIFY(!table->rows[1].cell(5)->isNumber); // a date
    QVERIFY(!table->rows[3].cell(2)->isNumber); // a truth value
}

void TestSupplierFile::workbookFromASpreadsheetProgram()
{
    // Saved by Gnumeric's ssconvert from listino-gnumeric.csv beside it: inline strings,
    // indented XML, a custom date format under a number Excel keeps for its own, and a price
    // stored as 1234.56000000000000005.
    const Result<Table> table = readFile(dataFile(QStringLiteral("listino-gnumeric.xlsx")));
    QVERIFY2(table.ok(), qPrintable(table.error()));
    const Rows expected = {
        {"Codice", "Descrizione", "U.M.", "Prezzo", "IVA", "Data listino"},
        {"A-100", QStringLiteral("Vite a testa svasata 4×30"), "pz", "0,125", "22", "15/03/2024"},
        {"B-200", QStringLiteral("Tassello \"Ø 8\", nylon"), "conf", "12,5", "", "15/03/2024"},
        {"C-300", "Guanti da lavoro taglia L", "paio", "1234,56", "22"},
        {"D-400", "Nastro isolante 19 mm", "rotolo", "-3,75", "10", "01/04/2024"},
    };
    QCOMPARE(textsOf(*table), expected);
}

void TestSupplierFile::handmadeWorkbook()
{
    // The first sheet is the first the workbook lists, not sheet1.xml; the workbook itself is
    // found through the package's relationships, wherever it lies.
    const QByteArray workbook = "<workbook xmlns=\"" + mainNs + "\" xmlns:r=\"" + relNs
        + "\"><sheets><sheet name=\"Listino\" sheetId=\"2\" r:id=\"rId2\"/>"
          "<sheet name=\"Note\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The first string drops its rPh run and keeps only its base text. The second joins two runs
    // and turns _x000D_ into a carriage return before the literal line feed. In the third, _x005F_
    // stands for the underscore, so the text reads back as "_x0031_" with no further decoding.
    const QByteArray sharedStrings = "<sst xmlns=\"" + mainNs + "\">"
        "<si><t>Vite</t><rPh sb=\"0\" eb=\"4\"><t>ヴィテ</t></rPh></si>"
        "<si><r><t>Tas</t></r><r><rPr><b/></rPr><t>sello_x000D_\nØ 8</t></r></si>"
        "<si><t>Codice _x005F_x0031_</t></si>"
        "</sst>";
    // Row 3's cells have no references, as some writers leave them out; row 4 holds only a
    // formatted empty cell.
    const QByteArray listino = "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
                               "<c r=\"D2\" t=\"b\"><v>0</v></c></row>"
                               "<row r=\"3\"><c t=\"inlineStr\"><is><r><t>In</t></r><r><t xml:space=\"preserve\">linea </t>"
                               "</r></is></c><c><v>1.5E-3</v></c><c t=\"e\"><v>#N/A</v></c>"
                               "<c t=\"str\"><f>CONCAT(\"A\",\"B\")</f><v>AB</v></c>"
                               "<c t=\"d\"><v>2024-03-15T00:00:00</v></c></row>"
                               "<row r=\"4\"><c r=\"A4\" s=\"0\"/></row>"
                               "<row r=\"6\"><c r=\"C6\" t=\"s\"><v>2</v></c><c r=\"B6\"><v>12.300000000000001</v></c></row>";
    // Targets are resolved three ways: an absolute path from the package root, a path relative to
    // the workbook's folder, and one that climbs out with ".." and back into Book.
    const QList<QPair<QString, QByteArray>> parts = {
        {QStringLiteral("_rels/.rels"), relationships({{"rId1", "officeDocument", "/Book/Cartella.xml"}})},
        {QStringLiteral("Book/Cartella.xml"), workbook},
        {QStringLiteral("Book/_rels/Cartella.xml.rels"),
         relationships({{"rId1", "worksheet", "/Book/sheets/sheet1.xml"},
                        {"rId2", "worksheet", "sheets/sheet2.xml"},
                        {"rId3", "sharedStrings", "../Book/strings.xml"}})},
        {QStringLiteral("Book/sheets/sheet1.xml"),
         worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Note</t></is></c></row>")},
        {QStringLiteral("Book/sheets/sheet2.xml"), worksheet(listino)},
        {QStringLiteral("Book/strings.xml"), sharedStrings},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fatto-a-mano.xlsx"));
    QVERIFY(writeZip(path, parts));

    const Result<Table> table = readFile(path);
    QVERIFY2(table.ok(), qPrintable(table.error()));
    // Row 6 lists C6 before B6, yet each cell lands by its reference, leaving A6 empty.
    // 12.300000000000001 shows as 12,3 and 1.5E-3 as 0,0015.
    const Rows expected = {
        {"Vite", QStringLiteral("Tassello\r\nØ 8"), "", "FALSO"},
        {"Inlinea ", "0,0015", "#N/A", "AB", "15/03/2024"},
        {"", "12,3", "Codice _x0031_"},
    };
    QCOMPARE(textsOf(*table), expected);
    // Row 4 holds only a formatted empty cell and is skipped, so the lines run 2, 3, 6.
    QCOMPARE(linesOf(*table), (QList<int>{2, 3, 6}));
}

void TestSupplierFile::cellFormats_data()
{
    QTest::addColumn<int>("formatId");
    QTest::addColumn<QString>("formatCode"); // empty: one of Excel's own formats
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");

    const auto custom = [](const char *name, const QString &code, const char *value, const char *text) {
        // 164 is the first id left for custom formats in the spreadsheet standard; lower ids are
        // built-in formats with no code in the file.
        QTest::newRow(name) << 164 << code << QString::fromLatin1(value) << false << QString::fromUtf8(text);
    };
    // 45366 is 15/03/2024 in the 1900 system. Format 22 also holds a time, but only the date is
    // shown.
    QTest::newRow("built-in short date") << 14 << QString() << "45366" << false << "15/03/2024";
    QTest::newRow("built-in date and time") << 22 << QString() << "45366.75" << false << "15/03/2024";
    QTest::newRow("built-in two decimals") << 2 << QString() << "45366" << false << "45366,00";
    QTest::newRow("General: a whole number gains no decimals") << 0 << QString() << "123" << false << "123";
    // Built-in format 3 is #,##0, so 1234567.4 rounds to 1.234.567 with Italian grouping.
    QTest::newRow("built-in grouping") << 3 << QString() << "1234567.4" << false << "1.234.567";
    QTest::newRow("built-in percentage") << 9 << QString() << "0.22" << false << "22%";
    // The 1904 system counts 1462 days fewer: 45366 − 1462 = 43904 is the same day.
    QTest::newRow("1904 date system") << 14 << QString() << "43904" << true << "15/03/2024";
    // In the 1900 system, serial 60 is a 29 February 1900 that the calendar never had. It must
    // still show as such, with 59 and 61 on either side of it.
    QTest::newRow("Lotus's 29 February 1900") << 14 << QString() << "60" << false << "29/02/1900";
    QTest::newRow("the day after it") << 14 << QString() << "61" << false << "01/03/1900";
    QTest::newRow("day 59") << 14 << QString() << "59" << false << "28/02/1900";
    custom("day, month, year", "dd/mm/yyyy", "45366", "15/03/2024");
    custom("month names in Italian", "[$-410]d mmmm yyyy", "45366", "15/03/2024");
    custom("month and year", "mmm-yy", "45366", "15/03/2024");
    // Times and anything else that is no plain number show the number as it is.
    custom("elapsed hours", "[h]:mm", "1.5", "1,5");
    custom("time of day", "h:mm AM/PM", "45366.75", "45366,75");
    custom("minutes and seconds", "mm:ss", "45366.5", "45366,5");
    custom("scientific", "0.00E+00", "1234", "1234");
    // A code kept with its leading zeros, as the sheet shows it.
    custom("leading zeros", "00000", "123", "00123");
    custom("quoted unit", "#,##0.00 \"mq\"", "12.5", "12,50 mq");
    custom("colour in brackets", "[Red]0.00;[Blue]-0.00", "12.5", "12,50");
    // The second section shows negatives in brackets without their minus: -4.5 becomes (4,50).
    custom("negative section", "0.00;(0.00)", "-4.5", "(4,50)");
    // With a single section the minus stays, and -4.25 rounds away from zero to one decimal as
    // -4,3.
    custom("a minus without a negative section", "0.0", "-4.25", "-4,3");
    custom("optional decimals", "0.##", "7.5", "7,5");
    custom("currency symbol", QStringLiteral("[$€-410] #,##0.00"), "1234.5", "€ 1.234,50");
    custom("escaped letters", "0\\ \\d\\a\\y", "3", "3 day");
    custom("text format", "@", "42", "42");
}

void TestSupplierFile::cellFormats()
{
    QFETCH(int, formatId);
    QFETCH(QString, formatCode);
    QFETCH(QString, value);
    QFETCH(bool, date1904);
    QFETCH(QString, text);

    QByteArray styles = "<styleSheet xmlns=\"" + mainNs + "\">";
    if (!formatCode.isEmpty()) {
        // The code goes into an XML attribute, so quotes and ampersands must be escaped, and it is
        // written as UTF-8 for the euro sign.
        QString escaped = formatCode.toHtmlEscaped();
        styles += "<numFmts count=\"1\"><numFmt numFmtId=\"" + QByteArray::number(formatId) + "\" formatCode=\""
            + escaped.toUtf8() + "\"/></numFmts>";
    }
    // A differential format may reuse the number with a date code; it must not count.
    const QByteArray id = QByteArray::number(formatId);
    styles += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs>"
              "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"" + id + "\"/></cellXfs>"
              "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"" + id + "\" formatCode=\"dd/mm/yyyy\"/></dxf></dxfs>"
              "</styleSheet>";
    // The single cell uses style 1, the cellXfs entry that carries formatId; style 0 is General.
    const QByteArray sheet = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>" + value.toUtf8() + "</v></c></row>";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("date.xlsx"));
    QVERIFY(writeZip(path, oneSheetWorkbook(sheet, styles, {}, date1904)));
    const Result<Table> table = readFile(path);
    QVERIFY2(table.ok(), qPrintable(table.error()));
    QCOMPARE(textsOf(*table), (Rows{{text}}));
}

void TestSupplierFile::brokenWorkbooks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray good = readBytes(dataFile(QStringLiteral("listino-gnumeric.xlsx")));
    // An opened row is left unclosed and the closing tags are cut off below, so the XML ends in
    // the middle of an element.
    QList<QPair<QString, QByteArray>> cutSheet = oneSheetWorkbook("<row r=\"1\">");
    for (auto &[name, bytes] : cutSheet) {
        if (name.endsWith(QLatin1String("sheet1.xml")))
            bytes.chop(QByteArray("</sheetData></worksheet>").size());
    }

    QTest::newRow("text under an .xlsx name") << QByteArray("Codice;Prezzo\nA1;2\n")
                                              << "il contenuto non è un archivio ZIP";
    // Keeping only the first half drops the ZIP central directory, which sits at the end of the
    // archive, so the bytes are not recognised as a ZIP.
    QTest::newRow("cut short in a download") << good.left(good.size() / 2) << "il contenuto non è un archivio ZIP";
    // A valid archive with no workbook part fails on the missing xl/workbook.xml.
    QTest::newRow("a ZIP but no workbook") << zipped({{QStringLiteral("listino.csv"), "Codice;Prezzo\n"}})
                                           << "manca la parte xl/workbook.xml";
    QTest::newRow("sheet XML cut short") << zipped(cutSheet) << "la parte xl/worksheets/sheet1.xml è danneggiata";
    // Index 3 points past the single string, which is at index 0.
    QTest::newRow("shared string that is not there")
        << zipped(oneSheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>", {},
                                   "<sst xmlns=\"" + mainNs + "\"><si><t>solo uno</t></si></sst>"))
        << "una cella rimanda a un testo che non c'è";
    // XFD is column 16384, the last one; XFE is one past it.
    QTest::newRow("column past XFD") << zipped(oneSheetWorkbook("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"))
                                     << "la cella XFE1 è oltre l'ultima colonna di un foglio (16384)";
    QTest::newRow("row past the last")
        << zipped(oneSheetWorkbook("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"))
        << "la riga 1048577 è oltre l'ultima riga di un foglio (1048576)";
    // An entity that would grow a billion times over is never expanded: a DTD is refused.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"ha\">";
    // Worked: each level from b to j holds ten references to the level before, so &j; would stand
    // for 10^9 copies of "ha", two billion characters.
    for (char level = 'b'; level <= 'j'; ++level) {
        laughs += QByteArray("<!ENTITY ") + level + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += QByteArray("&") + char(level - 1) + ';';
        laughs += "\">";
    }
    laughs += "]><sst xmlns=\"" + mainNs + "\"><si><t>&j;</t></si></sst>";
    QTest::newRow("entities in a DTD")
        << zipped(oneSheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", {}, laughs))
        << "la parte xl/sharedStrings.xml è danneggiata (dichiara una DTD o un'entità";
    // Even a bare DOCTYPE with no entities is refused, this time in a sheet part.
    QList<QPair<QString, QByteArray>> dtdSheet = oneSheetWorkbook({});
    for (auto &[name, bytes] : dtdSheet) {
        if (name.endsWith(QLatin1String("sheet1.xml")))
            bytes = "<?xml version=\"1.0\"?><!DOCTYPE worksheet><worksheet xmlns=\"" + mainNs
                + "\"><sheetData/></worksheet>";
    }
    QTest::newRow("a DTD in the sheet")
        << zipped(dtdSheet) << "la parte xl/worksheets/sheet1.xml è danneggiata (dichiara una DTD o un'entità";
}

void TestSupplierFile::brokenWorkbooks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rotto.xlsx"));
    // The .xlsx name sends these bytes to the workbook reader, whatever they hold.
    QVERIFY(writeFile(path, bytes));
    const Result<Table> table = readFile(path);
    QVERIFY(!table.ok());
    const QString prefix = QStringLiteral("Il file \"rotto.xlsx\" non è una cartella di lavoro Excel (.xlsx) leggibile: ");
    // Only the start is compared, because more detail may follow the reason.
    QVERIFY2(table.error().startsWith(prefix + reason), qPrintable(table.error()));
}

namespace {

qint64 residentBytes()
{
    // The second field of statm is the resident set size in pages, taken here as 4096 bytes each.
    // Where the file cannot be opened, both readings are 0 and the growth is 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

} // namespace

// One value per row in the sheet's last column: a table holds the values, not the empty
// columns before them, so a small file stays small in memory.
void TestSupplierFile::aSparseWorkbookCostsWhatItHolds()
{
    constexpr int rows = 30000;
    QByteArray sheet;
    // Worked: filling each row with the empty columns before XFD would mean 16384 cells per row,
    // about 491 million cells for 30000 rows.
    for (int r = 1; r <= rows; ++r)
        sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r)
            + "</v></c></row>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rado.xlsx"));
    QVERIFY(writeZip(path, oneSheetWorkbook(sheet)));
    // Keeps the premise of the test: the file itself is small, so any large growth would come from
    // the reading.
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);

    const qint64 before = residentBytes();
    const Result<Table> table = readFile(path);
    const qint64 grown = residentBytes() - before;
    QVERIFY2(table.ok(), qPrintable(table.error()));
    QCOMPARE(table->rows.size(), rows);
    // The last row's one cell sits at column index maxColumns - 1, and usedColumns lists only that
    // column.
    QCOMPARE(table->rows.constLast().cells.size(), 1);
    QCOMPARE(table->rows.constLast().cells.constFirst().column, maxColumns - 1);
    QCOMPARE(table->rows.constLast().text(maxColumns - 1), QString::number(rows));
    QCOMPARE(table->usedColumns(), QList<int>{maxColumns - 1});
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer the memory a process holds is the sanitizer's as much as its own.
    QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
#else
    Q_UNUSED(grown);
#endif
}

// A part that would unpack past the limit is refused from what the archive says of it.
void TestSupplierFile::aLargeSheetIsRefusedUnread()
{
    QByteArray sheet = worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // The padding alone is maxSheetBytes, so the part unpacks to more than the limit by the rest
    // of its XML.
    sheet.insert(sheet.indexOf("<sheetData>"), QByteArray(maxSheetBytes, ' '));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("enorme.xlsx"));
    QList<QPair<QString, QByteArray>> parts = oneSheetWorkbook({});
    for (auto &[name, bytes] : parts) {
        if (name.endsWith(QLatin1String("sheet1.xml")))
            bytes = sheet;
    }
    QVERIFY(writeZip(path, parts));
    // The large buffers are released once the archive is written, since writeZip needs them only
    // until zip_close.
    sheet.clear();
    parts.clear();
    const Result<Table> table = readFile(path);
    QVERIFY(!table.ok());
    QVERIFY2(table.error().contains(QStringLiteral("la parte xl/worksheets/sheet1.xml supera i 256 MiB una volta decompressa")),
             qPrintable(table.error()));
}

void TestSupplierFile::limitsOfATextFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QByteArray wide = "Codice;Prezzo\n";
    wide += QByteArray("x;").repeated(maxColumns) + "x\n";
    QTest::newRow("a row past the last column") << wide << "la riga 2 ha più di 16384 colonne";
    // maxRows + 1 lines of "a;1" is one row over the limit.
    QTest::newRow("more rows than a sheet") << QByteArray("a;1\n").repeated(maxRows + 1) << "ha più di 1048576 righe";
    // A sheet's own width holds: as many columns as it has are read.
    QByteArray widest = QByteArray("x;").repeated(maxColumns - 1) + "x\n";
    QTest::newRow("exactly the last column") << widest << QString();
}

void TestSupplierFile::limitsOfATextFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const Result<Table> table = readText(bytes);
    if (reason.isEmpty()) {
        QVERIFY2(table.ok(), qPrintable(table.error()));
        // The only row must be exactly maxColumns wide.
        QCOMPARE(table->rows.constFirst().width(), maxColumns);
        return;
    }
    QVERIFY(!table.ok());
    QVERIFY2(table.error().contains(reason), qPrintable(table.error()));
}

void TestSupplierFile::aTextFileOverTheSizeLimitIsNotRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("enorme.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A hole in the file: it takes no disk, and nothing of it may be read.
    QVERIFY(file.resize(maxTextFileBytes + 1));
    file.close();
    const Result<Table> table = readFile(path);
    QVERIFY(!table.ok());
    QCOMPARE(table.error(), QStringLiteral("Il file \"enorme.csv\" supera i 1024 MiB e non viene letto."));
}

// What an export wrote with an apostrophe, so that a spreadsheet would not run it, reads
// back as it was typed; an apostrophe before anything else is the text's own.
void TestSupplierFile::formulaTextsKeepTheirApostropheOnlyInTheFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // A text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in front.
    QTest::newRow("equals") << "=HYPERLINK(\"http://x\")" << "'=HYPERLINK(\"http://x\")";
    QTest::newRow("plus") << "+39 02 1234" << "'+39 02 1234";
    QTest::newRow("minus") << "-10% sconto" << "'-10% sconto";
    QTest::newRow("at") << "@SOMMA(A1)" << "'@SOMMA(A1)";
    QTest::newRow("tab") << "\t=1" << "'\t=1";
    QTest::newRow("carriage return") << "\r=1" << "'\r=1";
    QTest::newRow("plain text") << "Vite" << "Vite";
    // An apostrophe before ordinary text is left alone. One before a formula character gains a
    // second, so that reading strips exactly one and gives back "'=1".
    QTest::newRow("an apostrophe of its own") << "'70 vintage" << "'70 vintage";
    QTest::newRow("an apostrophe before a formula") << "'=1" << "''=1";
}

void TestSupplierFile::formulaTextsKeepTheirApostropheOnlyInTheFile()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(defusedCsvText(text), written);
    // A quoted line break reads as "\n" whatever wrote it, so a carriage return does not
    // come back as one.
    if (text.contains(u'\r'))
        return;
    QString quoted = written;
    // Doubling the quotes lets the written text sit in one quoted field. Reading must then drop
    // the export's apostrophe and give back the original text.
    quoted.replace(u'"', QStringLiteral("\"\""));
    const Result<Table> table = readText(("Codice;Descrizione\r\nA1;\"" + quoted + "\"\r\n").toUtf8());
    QVERIFY2(table.ok(), qPrintable(table.error()));
    // Row 1 is A1, and its column 1 is the description.
    QCOMPARE(table->rows.at(1).text(1), text);
}

void TestSupplierFile::mapping_data()
{
    QTest::addColumn<QStringList>("heading");
    // The column of code, description, unit, cost and VAT; -1 for none.
    QTest::addColumn<QList<int>>("columns");

    // The five columns map onto code, description, unit, cost and VAT, in the order of the fields
    // used in mapping.
    QTest::newRow("Italian") << QStringList{"Codice", "Descrizione", "U.M.", "Prezzo", "IVA"}
                             << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("case, accents, dots and extra words")
        << QStringList{"COD.ART.", "Descrizione prodotto", QStringLiteral("UNITÀ DI MISURA"),
                       QStringLiteral("Prezzo netto €"), "Aliquota %"}
        << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("English, and a unit price is a price")
        << QStringList{"SKU", "Description", "Unit", "Unit price", "VAT"} << QList<int>{0, 1, 2, 3, 4};
    // Worked: the description is found in column 0, the cost in "Listino" at column 1 and the code
    // at column 2; unit and VAT are absent.
    QTest::newRow("earlier words of a field win over earlier columns")
        << QStringList{"Descrizione articolo", "Listino", "Codice"} << QList<int>{2, 0, -1, 1, -1};
    // "Prezzo IVA inclusa" is taken as the cost, so VAT goes to the plain "IVA" at column 2 and
    // never shares column 1.
    QTest::newRow("a column serves one field")
        << QStringList{"Articolo", "Prezzo IVA inclusa", "IVA"} << QList<int>{0, -1, -1, 1, 2};
    QTest::newRow("whole words only")
        << QStringList{"Numero", "Cartone", "Prezzo unitario"} << QList<int>{-1, -1, -1, 2, -1};
    // An empty heading and unknown words give an empty map.
    QTest::newRow("nothing known") << QStringList{"", "Note", "Quantità"} << QList<int>{-1, -1, -1, -1, -1};
}

void TestSupplierFile::mapping()
{
    QFETCH(QStringList, heading);
    QFETCH(QList<int>, columns);

    QMap<Field, int> expected;
    const Field fields[] = {Field::Code, Field::Description, Field::Unit, Field::Cost, Field::Vat};
    for (int i = 0; i < 5; ++i) {
        // Fields marked -1 are left out, so the comparison also checks that guessMapping adds
        // nothing for them.
        if (columns[i] >= 0)
            expected.insert(fields[i], columns[i]);
    }
    QCOMPARE(guessMapping(heading), expected);
}

// A main without a GUI is enough, because no widget is built here.
QTEST_GUILESS_MAIN(TestSupplierFile)
#include "tst_supplierfile.moc"
