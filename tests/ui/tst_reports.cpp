/*
 * Exercises the report engine end to end against a test database. Templates are checked, and price
 * lists and single archive records are built into report documents. These are written to PDF and
 * read back through poppler's command-line tools. The preview window, the printer set-up and the
 * command-line export are driven through scripted dialogs and message boxes. The helpers above the
 * class fill tables through bound INSERTs, run the tools and parse their output into text, placed
 * words, bookmarks and image counts. Tests that go through PrintReport catch the preview in a hook
 * that receives the window and the built document; cleanup resets the shared state after each
 * test.
 */
#include "app/ReportCommand.h"
#include "core/Accounts.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Settings.h"
#include "pricelist/ListReport.h"
#include "support/ScriptedServices.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "support/WholeDocumentPrint.h"
#include "ui/ReportEngine.h"
#include "ui/ReportPreview.h"
#include "ui/ReportPreviewWindow.h"
#include "ui/DesktopServices.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QProcess>
#include <QXmlStreamReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>
#include <QTextLayout>
#include <QTextFrame>
#include <QTextCursor>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTimer>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

using Row = QList<std::pair<QString, QVariant>>;

// Builds one INSERT from the row's pairs in their order. Each name is wrapped in double quotes and
// gets a "?" placeholder, and the values are then bound in the same order, so names and values
// cannot drift apart. A failed statement is warned with the driver's error and gives false, so
// callers chain inserts with && and stop at the first failure.
bool insert(QSqlDatabase db, const QString &table, const Row &row)
{
    QStringList names;
    QStringList marks;
    for (const auto &[name, value] : row) {
        names.append(u'"' + name + u'"');
        marks.append(QStringLiteral("?"));
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')));
    for (const auto &[name, value] : row)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << table << query.lastError().text();
        return false;
    }
    return true;
}

// Money columns hold whole ten-thousandths: units(0.92) gives 9200 and units(1250.5) gives
// 12505000. qRound64 rounds the product, so an amount such as 140.40, whose double is not exact,
// still lands on 1404000 and prints as "140,40".
qint64 units(double amount)
{
    return qRound64(amount * 10000);
}

// Encodes a solid-colour image of the given size as PNG bytes for the picture columns; the buffer
// writes straight into the returned array.
QByteArray pngPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One list as a shop keeps it: two top levels whose names sort differently with and without
// letter case, a sub-level named before its upper level, a level whose upper level is gone,
// a hidden cost column with its own label, a logo and two currencies; and a second list.
bool fillPriceLists(QSqlDatabase db)
{
    // Currency 1 is stored at a rate of 10000 units and currency 2 at 9200. Both carry explicit
    // ids so the lists below can name them.
    bool ok = insert(db, QStringLiteral("tblValute"),
                     {{"IDValuta", 1}, {"strDenominazione", "Euro"}, {"curCambio", units(1)}})
              && insert(db, QStringLiteral("tblValute"),
                        {{"IDValuta", 2}, {"strDenominazione", "Dollaro USA"}, {"curCambio", units(0.92)}});
    // These captions and show flags are appended to both lists. Five of the eleven bol flags are
    // true; a false flag keeps its column, caption and values off the printed list. This is how
    // "Costo riservato", "IVA" and "Note" stay absent in the whole-list test.
    const Row labels = {
        {"strCodice", "Cod."},           {"strDescrizione", "Articolo"}, {"strUnitàDiMisura", "U.M."},
        {"strCosto", "Costo riservato"}, {"strAliquotaIVA", "IVA"},      {"strRicarico", "Ricarico"},
        {"strSconto", "Sconto"},         {"strValutaBase", "Al pubblico"},
        {"strValuta2", "Prezzo USD"},    {"strAnnotazioni", "Note"},     {"strImmagine", "Foto"},
        {"bolCodice", true},             {"bolDescrizione", true},       {"bolUnitàDiMisura", true},
        {"bolCosto", false},             {"bolAliquotaIVA", false},      {"bolRicarico", false},
        {"bolSconto", false},            {"bolValutaBase", true},        {"bolValuta2", true},
        {"bolAnnotazioni", false},       {"bolImmagine", false},
    };
    // List 1 carries the heading, a date, a logo picture and both currencies. "Row{...} + labels"
    // appends the shared captions and flags after its own fields.
    ok = ok && insert(db, QStringLiteral("tblListini"),
                      Row{{"IDListino", 1},
                          {"strTitolo", "Listino Primavera"},
                          {"strIntestazione", "Prezzi validi dal primo marzo"},
                          {"datData", QDate(2024, 3, 1)},
                          {"oleLogo", pngPicture(QSize(120, 60), QColor(0x20, 0x60, 0xa0))},
                          {"IDValutaBase", 1},
                          {"IDValuta2", 2},
                          {"bolAperto", true}}
                          + labels);
    // List 2 has only a title and heading besides the captions. Its level 20 and item 7 show that
    // a formula on one list leaves the other out.
    ok = ok && insert(db, QStringLiteral("tblListini"),
                      Row{{"IDListino", 2}, {"strTitolo", "Listino Estate"}, {"strIntestazione", "Altro"}} + labels);

    // Inserts one level; a parent of 0 makes it a top level.
    const auto level = [&](int id, int parent, int list, const char *name) {
        return insert(
            db, QStringLiteral("tblLivelli"),
            {{"IDLivello", id}, {"IDLivelloSuperiore", parent}, {"IDListino", list}, {"strDescrizione", name}});
    };
    // Level 11 has a lower-case name and level 10 a capital, which tests ordering without regard
    // to case. Level 12 sits under 11. Level 13 names parent 99, which no row has, so it and its
    // item 6 are left out of the printed tree.
    ok = ok && level(10, 0, 1, "Caffetteria") && level(11, 0, 1, "bevande") && level(12, 11, 1, "Acque minerali")
         && level(13, 99, 1, "Livello senza padre") && level(20, 0, 2, "Gelati");

    // Inserts one item with its cost, base-currency price and second-currency price, each
    // converted with units().
    const auto item = [&](int id, int levelId, const char *code, const char *description, double cost, double price,
                          double price2) {
        return insert(db, QStringLiteral("tblVociListini"),
                      {{"IDVoceListino", id},
                       {"IDLivello", levelId},
                       {"strCodice", code},
                       {"strUnitàDiMisura", "PZ"},
                       {"strDescrizione", description},
                       {"curCosto", units(cost)},
                       {"curPrezzoValutaBase", units(price)},
                       {"curPrezzoValuta2", units(price2)}});
    };
    // Items 1 and 5 carry the costs 77.77 and 555.55, the values of the hidden cost column that
    // the whole-list test checks never print. Item 5's price 1234.50 shows the thousands separator
    // as "1.234,50".
    ok = ok && item(1, 11, "SUC-01", "Succo di arancia", 77.77, 140.40, 152.61)
         && item(2, 11, "ARA-01", "aranciata amara", 1.11, 2.10, 2.28)
         && item(3, 12, "ACQ-01", "Acqua frizzante", 0.33, 0.90, 0.98)
         && item(4, 10, "ESP-01", "Espresso", 0.44, 1.20, 1.30)
         && item(5, 10, "CAP-01", "Cappuccino reale", 555.55, 1234.50, 1341.85)
         && item(6, 13, "ORF-01", "Voce del livello senza padre", 1, 3.30, 3.59)
         && item(7, 20, "GEL-01", "Gelato al limone", 1, 2.50, 2.72);
    return ok;
}

// What one of poppler's tools prints for the PDF; empty when the tool is missing or fails.
QString toolOutput(const QString &tool, const QStringList &arguments)
{
    // The tool is looked up on PATH; a missing tool gives a warning that names the package and an
    // empty result.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        qWarning("%s (poppler-utils) is needed; scripts/setup.sh installs it", qPrintable(tool));
        return {};
    }
    QProcess process;
    process.start(program, arguments);
    // A run that exceeds 30 seconds or exits non-zero also gives an empty string, so callers treat
    // empty output as failure.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// "-layout" keeps each page's physical layout, and "-" sends the text to standard output.
// pdftotext ends each page with a form feed, which the pagination test splits on.
QString pdfText(const QString &path)
{
    return toolOutput(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

// The same extraction for one 1-based page, given as both first (-f) and last (-l) page, in the
// default reading order rather than the physical layout.
QString pageText(const QString &path, int page)
{
    return toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                    QString::number(page), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                    path, QStringLiteral("-")});
}

// One outline entry: its title, its nesting depth with 0 for a top level, and the page number
// pdftohtml gives for it.
struct Bookmark {
    QString title;
    int depth = 0;
    int page = 0;
};

// The PDF's outline as poppler reads it: pdftohtml's XML nests an <outline> per level.
QList<Bookmark> bookmarksOf(const QString &path)
{
    // "-xml" with "-stdout" writes the document, outline included, as XML on standard output; "-i"
    // leaves images out and "-q" silences messages.
    const QString xml = toolOutput(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"),
                                                                 QStringLiteral("-stdout"), QStringLiteral("-q"), path});
    QList<Bookmark> found;
    QXmlStreamReader reader(xml);
    // Each <outline> opened deepens the level and each one closed lifts it. Starting at -1, the
    // outermost outline's items get depth 0 and the items of an outline nested inside it get depth
    // 1.
    int depth = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"outline")
            ++depth;
        else if (reader.isEndElement() && reader.name() == u"outline")
            --depth;
        else if (reader.isStartElement() && reader.name() == u"item") {
            const int page = reader.attributes().value(QStringLiteral("page")).toInt();
            // readElementText reads the item up to its own end tag, so the item's text becomes the
            // title and the reader moves past it.
            found.append({reader.readElementText().trimmed(), depth, page});
        }
    }
    return found;
}

int imagesIn(const QString &path)
{
    // Gives -1 when the tool gives nothing, so a missing tool cannot pass as a PDF with no images.
    // With the two header lines taken off, a listing of three lines gives 3 − 2 = 1 image.
    const QString list = toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (list.isEmpty())
        return -1;
    // Two header lines, then one line per image.
    return int(list.trimmed().split(u'\n').size()) - 2;
}

// The report as the text of its PDF.
QString reportText(QSqlDatabase db, const QString &file, const QString &formula, const QString &pdfPath)
{
    // Builds the report for the template and formula under the title "Prova", writes it to pdfPath
    // and returns pdftotext's text. A failure at any step is warned and gives an empty string,
    // which callers check with !isEmpty() or which fails the texts they search for.
    Result<report::ReportPointer> built = report::buildReport(db, file, formula, QStringLiteral("Prova"));
    if (!built) {
        qWarning().noquote() << built.error();
        return {};
    }
    if (Status s = built.value()->writePdf(pdfPath); !s) {
        qWarning().noquote() << s.error();
        return {};
    }
    return pdfText(pdfPath);
}

// Each part is searched for only after the end of the part before it, so a part that appears
// earlier than its predecessor fails. A failing QVERIFY2 here returns only from this helper: the
// calling test is marked failed but goes on with its next line.
void verifyInOrder(const QString &text, const QStringList &parts)
{
    qsizetype from = 0;
    for (const QString &part : parts) {
        const qsizetype at = text.indexOf(part, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("«%1» missing or out of order in:\n%2").arg(part, text)));
        from = at + part.size();
    }
}

// A list as a shop keeps it, every column shown under its default name: long words in the
// descriptions, a long currency name, notes and pictures, and a level inside a level.
bool fillFullList(QSqlDatabase db, const QStringList &hidden = {})
{
    // The second currency's long name "Dollaro statunitense" is among the words that the no-cut
    // test wants printed whole.
    bool ok = insert(db, QStringLiteral("tblValute"),
                     {{"IDValuta", 1}, {"strDenominazione", "Euro"}, {"curCambio", units(1)}})
              && insert(db, QStringLiteral("tblValute"),
                        {{"IDValuta", 2}, {"strDenominazione", "Dollaro statunitense"}, {"curCambio", units(1.08)}});
    // List 3 uses the default column captions; "Unità di Misura" and "Prezzo Valuta Base" are
    // among the widest headings.
    Row list = {{"IDListino", 3},        {"strTitolo", "Listino Ferramenta"},
                {"IDValutaBase", 1},     {"IDValuta2", 2},
                {"strCodice", "Codice"}, {"strDescrizione", "Descrizione"},
                {"strUnitàDiMisura", "Unità di Misura"}, {"strCosto", "Costo"},
                {"strAliquotaIVA", "Aliquota IVA"},      {"strRicarico", "Ricarico"},
                {"strSconto", "Sconto"},                 {"strValutaBase", "Prezzo Valuta Base"},
                {"strValuta2", "Prezzo Valuta 2"},       {"strAnnotazioni", "Annotazioni"},
                {"strImmagine", "Immagine"}};
    // Every flag is true unless it is named in hidden, so a test hides columns by listing their
    // bol names.
    for (const char *flag : {"bolCodice", "bolDescrizione", "bolUnitàDiMisura", "bolCosto", "bolAliquotaIVA",
                             "bolRicarico", "bolSconto", "bolValutaBase", "bolValuta2", "bolAnnotazioni", "bolImmagine"})
        list.append({QString::fromUtf8(flag), !hidden.contains(QString::fromUtf8(flag))});
    ok = ok && insert(db, QStringLiteral("tblListini"), list);
    ok = ok && insert(db, QStringLiteral("tblLivelli"),
                      {{"IDLivello", 30}, {"IDLivelloSuperiore", 0}, {"IDListino", 3}, {"strDescrizione", "Utensileria"}})
         && insert(db, QStringLiteral("tblLivelli"),
                   {{"IDLivello", 31}, {"IDLivelloSuperiore", 30}, {"IDListino", 3},
                    {"strDescrizione", "Cacciaviti professionali"}});
    const char *descriptions[] = {"Cacciavite a taglio con impugnatura bimateriale antiscivolo",
                                  "Set inserti avvitatore magnetico ventiquattro pezzi", "Chiave dinamometrica",
                                  "Seghetto alternativo professionale 750W con valigetta"};
    // Item i (0 to 3) gets id 40 + i and code UT-10001 + i. Items 0 and 1 go to level 30 and items
    // 2 and 3 to its sub-level 31, so two item tables are printed. Amounts grow with i: item 1's
    // cost is 1250.5 × 2 = 2501, stored as 25010000.
    for (int i = 0; i < 4; ++i) {
        Row item = {{"IDVoceListino", 40 + i},
                    {"IDLivello", i < 2 ? 30 : 31},
                    {"strCodice", QStringLiteral("UT-%1").arg(10001 + i)},
                    {"strUnitàDiMisura", "pz"},
                    {"strDescrizione", QString::fromUtf8(descriptions[i])},
                    {"curCosto", units(1250.5 * (i + 1))},
                    {"curAliquotaIVA", units(22)},
                    {"curRicaricoPercentuale", units(30)},
                    {"curRicaricoImporto", units(375.15 * (i + 1))},
                    {"curScontoPercentuale", units(10)},
                    {"curScontoImporto", units(160.6 * (i + 1))},
                    {"curPrezzoValutaBase", units(1450.25 * (i + 1))},
                    {"curPrezzoValuta2", units(1342.8 * (i + 1))},
                    {"strAnnotazioni", i % 2 ? "" : "Disponibile su ordinazione entro dieci giorni lavorativi"}};
        // Only items 0 and 2 carry notes and a 400×300 picture, so two of the four rows have a
        // thumbnail and two leave those cells empty.
        if (i % 2 == 0)
            item.append({"oleImmagine", pngPicture(QSize(400, 300), QColor(0x30, 0x90, 0x40))});
        ok = ok && insert(db, QStringLiteral("tblVociListini"), item);
    }
    return ok;
}

// A list long enough for several pages: levels inside levels, a level that only heads its
// sub-levels, descriptions that wrap or hold a line break, notes, pictures wide and tall,
// empty units, and levels that run over the foot of a page.
bool fillLongList(QSqlDatabase db, int bussole = 10, const char *headingOnly = "Accessori")
{
    // List 5 uses currency 1 for both prices and shows every column, so its rows are as wide and
    // tall as the data makes them.
    bool ok = insert(db, QStringLiteral("tblValute"),
                     {{"IDValuta", 1}, {"strDenominazione", "Euro"}, {"curCambio", units(1)}});
    Row list = {{"IDListino", 5}, {"strTitolo", "Listino Lungo"}, {"strIntestazione", "Prezzi all'ingrosso"},
                {"IDValutaBase", 1}, {"IDValuta2", 1}};
    for (const char *flag : {"bolCodice", "bolDescrizione", "bolUnitàDiMisura", "bolCosto", "bolAliquotaIVA",
                             "bolRicarico", "bolSconto", "bolValutaBase", "bolValuta2", "bolAnnotazioni", "bolImmagine"})
        list.append({QString::fromUtf8(flag), true});
    ok = ok && insert(db, QStringLiteral("tblListini"), list);
    // Levels 50, 53 and 55 are top levels; 51 sits under 50, 52 under 51 and 54 under 53. The
    // level named by headingOnly has no items, only its sub-level 54. With the defaults the counts
    // add up to 14 + 27 + 10 + 0 + 33 + 24 = 108 items.
    const struct {
        int id;
        int parent;
        const char *name;
        int items;
    } levels[] = {{50, 0, "Attrezzi", 14}, {51, 50, "Chiavi", 27}, {52, 51, "Bussole", bussole},
                  {53, 0, headingOnly, 0}, {54, 53, "Trapani", 33}, {55, 0, "Consumo", 24}};
    const QByteArray wide = pngPicture(QSize(400, 300), QColor(0x30, 0x90, 0x40));
    const QByteArray tall = pngPicture(QSize(60, 200), QColor(0xa0, 0x30, 0x40));
    // Item ids run on from 100 across all levels, and each id's remainders decide the item's
    // variations.
    int id = 100;
    for (const auto &level : levels) {
        ok = ok && insert(db, QStringLiteral("tblLivelli"),
                          {{"IDLivello", level.id}, {"IDLivelloSuperiore", level.parent}, {"IDListino", 5},
                           {"strDescrizione", level.name}});
        for (int i = 0; i < level.items; ++i, ++id) {
            // For id 108, for example, the description starts "Articolo 996" (108 × 37 = 3996). It
            // gets the long tail since 108 % 4 == 0 and a second line since 108 % 9 == 0. It also
            // has notes since 108 % 3 == 0, the tall picture since 108 % 12 == 0, and the unit
            // "pz" since 108 % 5 != 0.
            QString description = QStringLiteral("Articolo %1").arg(id * 37 % 1000);
            if (id % 4 == 0)
                description += QStringLiteral(" con impugnatura bimateriale antiscivolo e valigetta professionale");
            if (id % 9 == 0)
                description += QStringLiteral("\nseconda riga");
            // Odd ids have no discount; even ids get 10% and 0.45 per id. Both prices are 4.1 per
            // id, since the list's two currencies are the same.
            Row item = {{"IDVoceListino", id},
                        {"IDLivello", level.id},
                        {"strCodice", QStringLiteral("A-%1").arg(id)},
                        {"strUnitàDiMisura", id % 5 == 0 ? "" : "pz"},
                        {"strDescrizione", description},
                        {"curCosto", units(3.5 * id)},
                        {"curAliquotaIVA", units(22)},
                        {"curRicaricoPercentuale", units(30)},
                        {"curRicaricoImporto", units(1.05 * id)},
                        {"curScontoPercentuale", units(id % 2 ? 0 : 10)},
                        {"curScontoImporto", units(id % 2 ? 0 : 0.45 * id)},
                        {"curPrezzoValutaBase", units(4.1 * id)},
                        {"curPrezzoValuta2", units(4.1 * id)},
                        {"strAnnotazioni", id % 3 == 0 ? "Disponibile su ordinazione entro dieci giorni lavorativi" : ""}};
            // One item in six has a picture, and one in twelve gets the tall 60×200 one instead of
            // the wide 400×300, so thumbnails of both shapes are laid out.
            if (id % 6 == 0)
                item.append({"oleImmagine", id % 12 == 0 ? tall : wide});
            ok = ok && insert(db, QStringLiteral("tblVociListini"), item);
        }
    }
    return ok;
}

// One word of a PDF page with the top-left corner of its box, in points from the page's top left.
struct PlacedWord {
    QString text;
    double x = 0;
    double y = 0;
};

// The words of each page of a PDF where poppler finds them, in points from the top left.
QList<QList<PlacedWord>> wordsOf(const QString &path)
{
    // "pdftotext -bbox" writes one <page> element per PDF page, with each <word> carrying xMin and
    // yMin attributes; a word seen before any <page> is skipped.
    const QString xml = toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QList<QList<PlacedWord>> pages;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"page") {
            // Each <page> opens a new list, so a page without words still counts in the page
            // total.
            pages.append(QList<PlacedWord>());
        } else if (reader.isStartElement() && reader.name() == u"word" && !pages.isEmpty()) {
            const double x = reader.attributes().value(QStringLiteral("xMin")).toDouble();
            const double y = reader.attributes().value(QStringLiteral("yMin")).toDouble();
            pages.last().append(PlacedWord{reader.readElementText(), x, y});
        }
    }
    return pages;
}

// Where two PDFs differ: a page whose words are not the same, or a word further than the
// tolerance from where it stands in the other; empty when they agree.
QString pagesDiffer(const QString &expectedPdf, const QString &actualPdf, double tolerance)
{
    // The comparison is page by page: an expected PDF without words, or a different page count,
    // stops it at once with that reason.
    const QList<QList<PlacedWord>> expected = wordsOf(expectedPdf);
    const QList<QList<PlacedWord>> actual = wordsOf(actualPdf);
    if (expected.isEmpty())
        return QStringLiteral("no words in %1").arg(expectedPdf);
    if (expected.size() != actual.size())
        return QStringLiteral("%1 pages instead of %2").arg(actual.size()).arg(expected.size());
    for (qsizetype page = 0; page < expected.size(); ++page) {
        // The actual page's words are copied so that matched ones can be erased. Each expected
        // word takes the nearest unused actual word of the same text, so a text printed twice on a
        // page needs two matches.
        QList<PlacedWord> left = actual.at(page);
        for (const PlacedWord &word : expected.at(page)) {
            auto nearest = left.end();
            double distance = 0;
            for (auto it = left.begin(); it != left.end(); ++it) {
                if (it->text != word.text)
                    continue;
                // The distance is the larger of the horizontal and vertical offsets. A word at
                // (100, 200) against one at (100.4, 200.9) is 0.9 away and passes a tolerance of
                // 1.0, since only a distance above the tolerance fails.
                const double d = std::max(std::abs(it->x - word.x), std::abs(it->y - word.y));
                if (nearest == left.end() || d < distance) {
                    nearest = it;
                    distance = d;
                }
            }
            if (nearest == left.end())
                return QStringLiteral("page %1: «%2» is missing").arg(page + 1).arg(word.text);
            if (distance > tolerance)
                return QStringLiteral("page %1: «%2» at (%3, %4) instead of (%5, %6)")
                    .arg(page + 1)
                    .arg(word.text)
                    .arg(nearest->x)
                    .arg(nearest->y)
                    .arg(word.x)
                    .arg(word.y);
            left.erase(nearest);
        }
        // Words left over once every expected word is matched are extra ones on the actual page.
        // Only the first difference found is reported.
        if (!left.isEmpty())
            return QStringLiteral("page %1: «%2» is too many").arg(page + 1).arg(left.first().text);
    }
    return {};
}

// Every line break inside the item tables, as laid out: "word|next" where a line starts
// in the middle of a word. A break after a blank (or a line break of the text) is fine.
QStringList wordsCut(const QTextDocument &document)
{
    QStringList cut;
    // Only the root frame's direct child frames are examined, so a table nested inside a cell is
    // not searched.
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // cellAt returns a merged cell for every position it covers. Skipping the
                // positions that are not its top-left corner visits each merged cell once.
                if (cell.row() != row || cell.column() != column)
                    continue;
                // Blocks are followed from the cell's first one while they start at or before the
                // cell's last cursor position, which keeps the walk inside the cell.
                for (QTextBlock block = cell.firstCursorPosition().block();
                     block.isValid() && block.position() <= cell.lastCursorPosition().position(); block = block.next()) {
                    const QString text = block.text();
                    const QTextLayout *layout = block.layout();
                    for (int line = 1; layout && line < layout->lineCount(); ++line) {
                        const int start = layout->lineAt(line).textStart();
                        if (start > 0 && start < text.size() && !text.at(start - 1).isSpace())
                            cut.append(text.left(start) + u'|' + text.mid(start));
                    }
                }
            }
        }
    }
    return cut;
}

// The size of the type a text of the document is printed in (0 when it is not there).
double pointSizeOf(const QTextDocument &document, const QString &text)
{
    // A fragment is a run of one character format, so the text must match a whole fragment
    // exactly. A text that shares its run with other characters is not found and gives 0. The
    // first match in document order wins.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == text)
                return it.fragment().charFormat().font().pointSizeF();
        }
    }
    return 0;
}

// The pictures shown in the document's tables, by their width.
QList<double> tablePictures(const QTextDocument &document)
{
    QList<double> widths;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block belongs to a table when a cursor placed in it reports one, so images outside
        // tables are not counted.
        if (!QTextCursor(block).currentTable())
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Each image in a table cell adds the width its format sets, which is 0 when the
            // format sets none.
            if (format.isImageFormat())
                widths.append(format.toImageFormat().width());
        }
    }
    return widths;
}


} // namespace

// Each test makes its own database with TestDatabase. Tests that call PrintReport open it under
// the main connection name. Tests that open dialogs install ScriptedServices, whose queues supply
// file names and printer answers and record every dialog call and message.
class TestReports : public QObject {
    Q_OBJECT

private:
    // Holds the test's configuration folder for the whole run. It lives as long as the test
    // object, so the XDG_CONFIG_HOME set in initTestCase points at an existing folder in every
    // test.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        listreport::install();
        QVERIFY(m_dir.isValid());
        // The command-line report reads the preferences; these are the test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
    }

    void init() { BRENZOLA_REQUIRE_ENGINE(); }

    // Runs after each test, whether it passed or failed, to undo shared state that some tests
    // change. This covers the printer's output file set when printing to a PDF, the preview hook,
    // the page chosen in the printer set-up, and interface strings loaded from a language file.
    void cleanup()
    {
        currentPrinter().setOutputFileName(QString());
        reports::setPreviewHook({});
        reports::forgetChosenPage();
        uiStrings() = LanguageStrings();
    }

    void everyShippedTemplateIsValid_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"rptListino.rpt", "rptValute.rpt", "rptRubrica.rpt", "rptAgendaInternet.rpt",
                                 "rptUtenti.rpt", "rptMail.rpt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // The installed REPORTS folder is passed explicitly, so each shipped template is read from
    // where it is installed; every one must parse and ask for A4 paper.
    void everyShippedTemplateIsValid()
    {
        QFETCH(QString, file);
        const auto loaded = report::loadTemplate(file, QStringLiteral(BRENZOLA_SHARE_DIR "/REPORTS"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
        QCOMPARE(loaded->pageLayout.pageSize().id(), QPageSize::A4);
    }

    void badTemplatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("reason");
        // Each record-template row completes this shared start for tblUtenti, so only its sections
        // or heading vary. The rows with a complete text of their own test the top-level keys: the
        // table, the kind, the format version and the page size.
        const QByteArray head = R"({"brenzola-report": 1, "kind": "scheda", "table": "tblUtenti", "title": "Utenti", )";
        // strPassword is refused in two ways: as a printed field it is named as a column that is
        // never printed, and as the heading it is reported as though the table had no such column.
        QTest::newRow("password hash")
            << head + R"("sections": [{"fields": [{"column": "strPassword", "caption": "P"}]}]})"
            << "il campo tblUtenti.strPassword non si stampa";
        QTest::newRow("password hash as heading")
            << head + R"("heading": "strPassword", "sections": [{"fields": [{"column": "IDUtente", "caption": "C"}]}]})"
            << "non ha il campo «strPassword»";
        QTest::newRow("unknown column")
            << head + R"("sections": [{"fields": [{"column": "strNome", "caption": "N"}]}]})"
            << "la tabella tblUtenti non ha il campo «strNome»";
        QTest::newRow("unknown text")
            << head + R"("sections": [{"fields": [{"column": "IDUtente", )"
                      R"("caption": {"string": "FINESTRA UTENTI/Nome"}}]}]})"
            << "il testo «FINESTRA UTENTI/Nome» non esiste";
        QTest::newRow("format for another type")
            << head + R"("sections": [{"fields": [{"column": "strCittà", "caption": "C", "format": "money"}]}]})"
            << "il formato «money» non vale per il campo strCittà";
        QTest::newRow("recipients outside a mail")
            << head + R"("sections": [{"fields": [{"recipients": "TO", "caption": "A"}]}]})"
            << "solo la scheda di tblMail ha i destinatari";
        QTest::newRow("no sections") << head + R"("sections": []})" << "almeno una sezione";
        // Table, kind and version are checked before the sections, so these templates without
        // sections fail on those keys alone.
        QTest::newRow("unknown table") << QByteArray(
            R"({"brenzola-report": 1, "kind": "scheda", "table": "tblNote", "title": "N"})")
                                       << "la tabella «tblNote» non esiste";
        QTest::newRow("unknown kind") << QByteArray(R"({"brenzola-report": 1, "kind": "etichette", "title": "E"})")
                                      << "il tipo «etichette» non è conosciuto";
        QTest::newRow("later format") << QByteArray(R"({"brenzola-report": 2, "kind": "listino", "title": "L"})")
                                      << "manca la versione 1 del formato";
        QTest::newRow("unknown paper") << QByteArray(
            R"({"brenzola-report": 1, "kind": "listino", "title": "L", "page": {"size": "B7"}})")
                                       << "il formato di pagina «B7» non è conosciuto";
        // Text that is not JSON is refused with the parser's message, checked only for the word
        // giving the position of the error.
        QTest::newRow("not JSON") << QByteArray("[Report]\nTitle=Listino\n") << "posizione";
    }

    void badTemplatesAreRefused()
    {
        QFETCH(QByteArray, description);
        QFETCH(QString, reason);
        // parseTemplate takes the bytes and the file name used in the message, and every refusal
        // starts with the same sentence naming that file.
        const auto parsed = report::parseTemplate(description, QStringLiteral("rptProva.rpt"));
        QVERIFY(!parsed.ok());
        QVERIFY2(parsed.error().startsWith(QStringLiteral("Il modello di stampa rptProva.rpt non è valido: ")),
                 qPrintable(parsed.error()));
        QVERIFY2(parsed.error().contains(reason), qPrintable(parsed.error()));
    }

    void templateNamesAreOnlyPlainNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // Only a bare name with the .rpt extension is looked up in the default folder. A parent
        // folder, an absolute path or another extension is refused as not being a template name,
        // and a proper name with no file is told as not found.
        QTest::newRow("missing") << "rptInesistente.rpt" << "non si trova nella cartella";
        QTest::newRow("parent folder") << "../REPORTS/rptListino.rpt" << "non è il nome di un modello di stampa";
        QTest::newRow("absolute path") << "/etc/passwd" << "non è il nome di un modello di stampa";
        QTest::newRow("other extension") << "rptListino.json" << "non è il nome di un modello di stampa";
    }

    void templateNamesAreOnlyPlainNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        const auto loaded = report::loadTemplate(file);
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error().contains(reason), qPrintable(loaded.error()));
    }

    void wholeListPrintsItsTreeWithTheListsColumns()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("listino.pdf"));
        const QString text =
            reportText(t.db(), QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = 1"), pdf);
        QVERIFY(!text.isEmpty());

        // The heading comes first: the title, the heading text, the list's date in day/month/year
        // form, then both currency names.
        verifyInOrder(text,
                      {"Listino Primavera", "Prezzi validi dal primo marzo", "01/03/2024", "Euro", "Dollaro USA"});
        // The list's own column names, for the columns it shows.
        verifyInOrder(text, {"Cod.", "Articolo", "U.M.", "Al pubblico", "Prezzo USD"});
        // Tree order: names as a person reads them, whatever their case; a level's items
        // before its sub-levels.
        verifyInOrder(text, {"bevande", "aranciata amara", "2,10", "Succo di arancia", "140,40", "152,61",
                             "Acque minerali", "Acqua frizzante", "0,90", "Caffetteria", "Cappuccino reale",
                             "1.234,50", "Espresso", "1,20"});
        // Hidden columns leave out both their caption and their values; the orphan level 13 and
        // its item are not printed, and nothing of list 2 appears.
        for (const char *absent : {"Costo riservato", "77,77", "555,55", "Livello senza padre",
                                   "Voce del livello senza padre", "Gelati", "Gelato al limone", "IVA", "Note"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
        // The items have no pictures here, so the one image in the PDF is the list's logo.
        QCOMPARE(imagesIn(pdf), 1);
    }

    // Sub-levels print in the order the tree pane shows them: one named after its upper
    // level comes before one named ahead of it, as the tree attaches them.
    void subLevelsPrintInTheOrderOfThePane()
    {
        test::TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        // Level 14 "Succhi" is added under level 11 beside level 12, with item 8 so that it has a
        // row to print.
        QVERIFY(insert(t.db(), QStringLiteral("tblLivelli"),
                       {{"IDLivello", 14}, {"IDLivelloSuperiore", 11}, {"IDListino", 1}, {"strDescrizione", "Succhi"}}));
        QVERIFY(insert(t.db(), QStringLiteral("tblVociListini"),
                       {{"IDVoceListino", 8}, {"IDLivello", 14}, {"strCodice", "SUC-02"},
                        {"strDescrizione", "Succo di pera"}}));
        QTemporaryDir dir;
        const QString text = reportText(t.db(), QStringLiteral("rptListino.rpt"),
                                        QStringLiteral("{tblListini.IDListino} = 1"), dir.filePath(QStringLiteral("l.pdf")));
        verifyInOrder(text, {"bevande", "Succo di arancia", "Succhi", "Succo di pera", "Acque minerali",
                             "Acqua frizzante", "Caffetteria"});
    }

    void longLevelsBreakBetweenRowsUnderRepeatedHeadings_data()
    {
        QTest::addColumn<QPageLayout>("paper");
        // Two papers of different heights; margins are in points, the constructor's default unit,
        // so page ends fall at different rows on each.
        QTest::newRow("A4") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(16, 14, 14, 12));
        QTest::newRow("A5 landscape") << QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                                     QMarginsF(10, 10, 10, 10));
    }

    void longLevelsBreakBetweenRowsUnderRepeatedHeadings()
    {
        QFETCH(QPageLayout, paper);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        // Rows of one, two and three lines in no regular order, so that page ends fall
        // anywhere within a row.
        QRandomGenerator lines(4812);
        // The generator's fixed seed picks the same mix of one-, two- and three-line descriptions
        // on every run, so a failure can be repeated.
        const QStringList lengths = {QString(), QStringLiteral(" in bottiglia di vetro da un litro, con vuoto"),
                                     QStringLiteral(" in bottiglia di vetro da un litro, con vuoto a rendere al "
                                                    "negozio entro trenta giorni dalla consegna")};
        // Items 100 to 189, 90 in all, go to level 12. Every code starts "ACQ-1" and every
        // description ends in " fine", which is how each page's rows and row ends are counted
        // below. Item 3's code "ACQ-01" does not contain "ACQ-1", so it is not counted.
        for (int i = 100; i < 190; ++i) {
            QVERIFY(insert(t.db(), QStringLiteral("tblVociListini"),
                           {{"IDVoceListino", i},
                            {"IDLivello", 12},
                            {"strCodice", QStringLiteral("ACQ-%1").arg(i)},
                            {"strDescrizione",
                             QStringLiteral("Acqua di sorgente %1%2 fine").arg(i).arg(lengths.at(lines.bounded(3)))},
                            {"curPrezzoValutaBase", units(i / 10.0)}}));
        }
        Result<report::ReportPointer> built =
            report::buildReport(t.db(), QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = 1"),
                                QStringLiteral("Prova"));
        QVERIFY2(built.ok(), qPrintable(built.error()));
        QTemporaryDir dir;
        // The same report on a second paper breaks its pages anew.
        QVERIFY(built.value()->writePdf(dir.filePath(QStringLiteral("a4.pdf"))).ok());
        const QString pdf = dir.filePath(QStringLiteral("carta.pdf"));
        QVERIFY(built.value()->writePdf(pdf, paper).ok());

        // Empty pieces, such as the one after the last form feed, are dropped, so pages.size() is
        // the page count.
        const QStringList pages = pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        int items = 0;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString &page = pages.at(i);
            const qsizetype codes = page.count(QStringLiteral("ACQ-1"));
            // A row never leaves the end of its description on the next page.
            QCOMPARE(page.count(QStringLiteral(" fine")), codes);
            // Where the level goes on, its name and the column names come with it.
            if (codes > 0 && i > 0) {
                verifyInOrder(page, {"Acque minerali", "Articolo"});
                QVERIFY2(page.indexOf(QStringLiteral("Articolo")) < page.indexOf(QStringLiteral("ACQ-1")),
                         qPrintable(page));
            }
            // Every page carries its own number and the total, for example "Pagina 2 di 4" on the
            // second of four pages.
            QVERIFY(page.contains(QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(pages.size())));
            items += int(codes);
        }
        // All 90 added items appear once across the pages, none lost or repeated at a page end.
        QCOMPARE(items, 90);
    }

    void formulasRestrictTheItems_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("level") << "{tblVociListini.IDLivello} = 11"
                               << QStringList{"Listino Primavera", "bevande", "aranciata amara", "Succo di arancia",
                                               "140,40"}
                               << QStringList{"Acqua frizzante", "Acque minerali", "Espresso", "Caffetteria"};
        // The shown texts must appear in this order, so the upper level "bevande" heads its
        // sub-level even though the formula names only level 12.
        QTest::newRow("sub-level under its upper level")
            << "{tblVociListini.IDLivello} = 12"
            << QStringList{"Listino Primavera", "bevande", "Acque minerali", "Acqua frizzante"}
            << QStringList{"Succo di arancia", "aranciata amara", "Espresso"};
        // Both conditions must hold: item 4 in level 10. The first refused selection below pairs
        // item 4 with level 11 and finds nothing.
        QTest::newRow("item") << "{tblVociListini.IDVoceListino} = 4 And {tblVociListini.IDLivello} = 10"
                              << QStringList{"Listino Primavera", "Caffetteria", "Espresso", "1,20"}
                              << QStringList{"Cappuccino reale", "bevande", "Succo di arancia"};
        QTest::newRow("other list") << "{tblListini.IDListino} = 2"
                                    << QStringList{"Listino Estate", "Gelati", "Gelato al limone"}
                                    << QStringList{"Listino Primavera", "Espresso"};
    }

    void formulasRestrictTheItems()
    {
        QFETCH(QString, formula);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        QTemporaryDir dir;
        const QString text =
            reportText(t.db(), QStringLiteral("rptListino.rpt"), formula, dir.filePath(QStringLiteral("r.pdf")));
        QVERIFY(!text.isEmpty());
        verifyInOrder(text, shown);
        for (const QString &part : absent)
            QVERIFY2(!text.contains(part), qPrintable(part));
    }

    void selectionsWithoutRowsAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such list") << "rptListino.rpt" << "{tblListini.IDListino} = 99" << "nessun dato corrisponde";
        QTest::newRow("item of another level")
            << "rptListino.rpt"
            << "{tblVociListini.IDVoceListino} = 4 And {tblVociListini.IDLivello} = 11"
            << "nessun dato corrisponde";
        // Level 13's parent does not exist, so its item is left out of the tree and the selection
        // is empty even though a row matches the formula.
        QTest::newRow("item of a level the tree leaves out") << "rptListino.rpt" << "{tblVociListini.IDLivello} = 13"
                                                             << "nessun dato corrisponde";
        QTest::newRow("no such user") << "rptUtenti.rpt" << "{tblUtenti.IDUtente} = 42" << "nessun dato corrisponde";
        // A formula on a table other than the one the template prints is refused with a reason
        // naming both; a list template names its kind instead.
        QTest::newRow("table the template does not print") << "rptUtenti.rpt" << "{tblListini.IDListino} = 1"
                                                           << "ma il modello rptUtenti.rpt stampa la tabella tblUtenti";
        QTest::newRow("archive table in a list") << "rptListino.rpt" << "{tblRubrica.IDRubrica} = 1"
                                                 << "il modello rptListino.rpt stampa listini";
    }

    void selectionsWithoutRowsAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        const auto built = report::buildReport(t.db(), file, formula, QStringLiteral("Prova"));
        QVERIFY(!built.ok());
        QVERIFY2(built.error().contains(reason), qPrintable(built.error()));
    }

    void aListWithoutItemsStillPrintsItsHeading()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        // List 3 has a level but no items: the report still builds, prints the title and the
        // empty-list sentence, and leaves the level without items out.
        QVERIFY(insert(t.db(), QStringLiteral("tblListini"), {{"IDListino", 3}, {"strTitolo", "Listino vuoto"}}));
        QVERIFY(insert(t.db(), QStringLiteral("tblLivelli"),
                       {{"IDLivello", 1}, {"IDListino", 3}, {"strDescrizione", "Scaffale"}}));
        const auto built = report::buildReport(t.db(), QStringLiteral("rptListino.rpt"),
                                               QStringLiteral("{tblListini.IDListino} = 3"), QStringLiteral("Prova"));
        QVERIFY2(built.ok(), qPrintable(built.error()));
        // plainText reads the built document directly, without writing a PDF.
        const QString text = built.value()->plainText();
        QVERIFY(text.contains(QStringLiteral("Listino vuoto")));
        QVERIFY(text.contains(QStringLiteral("Il listino non contiene voci.")));
        QVERIFY(!text.contains(QStringLiteral("Scaffale")));
    }

    void archiveReportsShowOneRecord_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("currency") << "rptValute.rpt" << "{tblValute.IDValuta} = 2"
                                  << QStringList{"Valute", "Dollaro USA", "Cambio", "0,92", "15/01/2024"}
                                  << QStringList{"Euro"};
        QTest::newRow("address book") << "rptRubrica.rpt"
                                      << "{tblRubrica.IDRubrica} = 1"
                                      << QStringList{"Rubrica Contatti", "Bianchi Forniture", "Città",
                                                      "Città di Castello", "info@bianchi.example"}
                                      << QStringList{"Verdi Trasporti", "Fax"};
        QTest::newRow("internet agenda") << "rptAgendaInternet.rpt" << "{tblAgendaInternet.IDAgendaInternet} = 1"
                                         << QStringList{"Agenda Indirizzi Internet", "Catalogo del grossista",
                                                        "http://grossista.example", "Aggiornato ogni lunedì"}
                                         << QStringList{};
        QTest::newRow("mail with its main recipients")
            << "rptMail.rpt" << "{tblMail.IDMail} = 1"
            << QStringList{"Ordine di marzo", "Negozio", "Bianchi Forniture <info@bianchi.example>", "Buongiorno,",
                           "servono dieci casse."}
            << QStringList{"Verdi Trasporti"};
    }

    void archiveReportsShowOneRecord()
    {
        QFETCH(QString, file);
        QFETCH(QString, formula);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QSqlDatabase db = t.db();
        // No ids are given, so these rows rely on the database numbering them. The formulas use 1
        // and 2 as the first and second row of each table, for example IDValuta 2 for "Dollaro
        // USA".
        QVERIFY(insert(db, QStringLiteral("tblValute"), {{"strDenominazione", "Euro"}, {"curCambio", units(1)}}));
        QVERIFY(
            insert(db, QStringLiteral("tblValute"),
                   {{"strDenominazione", "Dollaro USA"}, {"curCambio", units(0.92)}, {"datData", QDate(2024, 1, 15)}}));
        // The empty fax is left out together with its caption, which the address book row lists as
        // absent.
        QVERIFY(insert(db, QStringLiteral("tblRubrica"),
                       {{"strDenominazione", "Bianchi Forniture"}, {"strCittà", "Città di Castello"},
                        {"strEmail", "info@bianchi.example"}, {"strFax", ""}}));
        QVERIFY(insert(db, QStringLiteral("tblRubrica"),
                       {{"strDenominazione", "Verdi Trasporti"}, {"strEmail", "verdi@example.org"}}));
        QVERIFY(insert(db, QStringLiteral("tblAgendaInternet"),
                       {{"strTitolo", "Catalogo del grossista"}, {"strSitoWeb", "http://grossista.example"},
                        {"strNote", "Aggiornato ogni lunedì"}}));
        // The body's "\r\n" prints as two lines, and both are searched in order.
        QVERIFY(insert(db, QStringLiteral("tblMail"),
                       {{"IDMail", 1}, {"strDa", "Negozio"}, {"strOggetto", "Ordine di marzo"},
                        {"strCorpo", "Buongiorno,\r\nservono dieci casse."}}));
        // Contact 1 is a main ("TO") recipient and contact 2 only a copy ("CC"). The mail row
        // expects the first as "name <address>" and the second absent.
        QVERIFY(insert(db, QStringLiteral("tblMailTo"), {{"IDMail", 1}, {"IDRubrica", 1}, {"strTipo", "TO"}}));
        QVERIFY(insert(db, QStringLiteral("tblMailTo"), {{"IDMail", 1}, {"IDRubrica", 2}, {"strTipo", "CC"}}));

        QTemporaryDir dir;
        const QString text = reportText(db, file, formula, dir.filePath(QStringLiteral("r.pdf")));
        QVERIFY(!text.isEmpty());
        verifyInOrder(text, shown);
        for (const QString &part : absent)
            QVERIFY2(!text.contains(part), qPrintable(part));
    }

    void userReportNeverShowsThePasswordHash()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QSqlDatabase db = t.db();
        // The password is stored as a hash; the test reads the hash back so it can look for its
        // pieces in the printed text.
        QVERIFY(accounts::createFirstAdministrator(db, QStringLiteral("mario"), QStringLiteral("Mario Rossi"),
                                              QStringLiteral("segreto")).ok());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT \"IDUtente\", \"strPassword\" FROM \"tblUtenti\"")) && query.next());
        const int id = query.value(0).toInt();
        const QString hash = query.value(1).toString();
        QVERIFY(hash.startsWith(QStringLiteral("$argon2")));

        QTemporaryDir dir;
        const QString text =
            reportText(db, QStringLiteral("rptUtenti.rpt"), QStringLiteral("{tblUtenti.IDUtente} = %1").arg(id),
                       dir.filePath(QStringLiteral("u.pdf")));
        verifyInOrder(text, {"Gestione Utenti", "Mario Rossi", "Username", "mario", "Autorizzazioni", "Stampa", "Sì"});
        QVERIFY(!text.contains(QStringLiteral("argon2")));
        // The last 20 characters of the hash would show even if its prefix were cut off. The
        // caption "Password" must be absent too, so the field is left out whole.
        QVERIFY(!text.contains(hash.right(20)));
        QVERIFY(!text.contains(QStringLiteral("Password")));
    }

    void previewShowsTheReportUnderTheCallersTitle()
    {
        // Opened under the main connection name, as in every test here that calls PrintReport.
        TestDatabase t(QString::fromLatin1(database::mainConnection));
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        const ScriptedServices scripted = ScriptedServices::install();
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("salvato"));
        // The scripted save dialog will answer with this name, given without an extension.
        scripted.dialogs->files.enqueue(saved);

        QStringList titles;
        QString plain;
        int previewPages = 0;
        // The hook receives the preview window and the document built for it. Everything checked
        // after PrintReport returns is gathered here: both titles, the text, the saved file and
        // the page count.
        reports::setPreviewHook([&](ReportPreviewWindow &preview, report::ReportDocument &built) {
            titles << preview.windowTitle() << built.title();
            plain = built.plainText();
            // What the user would do: save the PDF from the preview.
            auto *save = preview.findChild<QAction *>(QString::fromLatin1(reports::savePdfActionName));
            QVERIFY(save);
            save->trigger();
            // The preview draws on its own pages, never on the printer.
            preview.grab();
            previewPages = preview.pageCount();
        });
        PrintReport(QStringLiteral("Titolo"), QStringLiteral("rptListino.rpt"),
                    QStringLiteral("{tblListini.IDListino} = 1"));

        // The window title and the document's title are both the caller's title followed by the
        // preview suffix.
        QCOMPARE(titles, (QStringList{"Titolo - Anteprima di stampa", "Titolo - Anteprima di stampa"}));
        QVERIFY(plain.contains(QStringLiteral("Succo di arancia")));
        QVERIFY(scripted.messages->shown.isEmpty());
        QCOMPARE(previewPages, 1);
        // Saving asked exactly one dialog, a save-file one, whose answer was the name queued
        // above.
        QCOMPARE(scripted.dialogs->calls.size(), 1);
        QCOMPARE(scripted.dialogs->calls.first().kind, QStringLiteral("saveFile"));
        // A name typed without its extension gets it.
        const QString text = pdfText(saved + QStringLiteral(".pdf"));
        verifyInOrder(text, {"Listino Primavera", "Succo di arancia", "140,40", "Pagina 1 di 1"});
    }

    // Saving the PDF or printing from the preview shows the pages as they are written, in a
    // progress over the preview that is modal while the window goes on handling events; the
    // preview's own drawing of its pages shows none. "Annulla" stops the work and is no
    // failure: no file is left under the name, one already there stays as it was.
    void previewWorkShowsItsPagesAndStops_data()
    {
        QTest::addColumn<bool>("printing");
        QTest::addColumn<int>("stopAfter");   // the page after which "Annulla" is clicked; 0: never
        QTest::addColumn<bool>("existing");   // a file of the chosen name is there before
        QTest::newRow("save") << false << 0 << false;
        QTest::newRow("save stopped") << false << 1 << false;
        QTest::newRow("save stopped over a file") << false << 2 << true;
        QTest::newRow("print to a PDF file") << true << 0 << false;
        QTest::newRow("print stopped") << true << 1 << false;
    }

    void previewWorkShowsItsPagesAndStops()
    {
        QFETCH(bool, printing);
        QFETCH(int, stopAfter);
        QFETCH(bool, existing);
        TestDatabase t(QString::fromLatin1(database::mainConnection));
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        // Enough items for a few pages.
        for (int n = 0; n < 120; ++n) {
            // 120 more items in level 11 make the list a few pages long, so the progress has
            // several pages to tell.
            QVERIFY(insert(t.db(), QStringLiteral("tblVociListini"),
                           {{"IDVoceListino", 1000 + n}, {"IDLivello", 11}, {"strCodice", QStringLiteral("C-%1").arg(n)}}));
        }
        const ScriptedServices scripted = ScriptedServices::install();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("listino.pdf"));
        // A file of the chosen name is written first with known bytes, so that the stopped save
        // can be checked to leave it as it was.
        if (existing) {
            QFile before(pdf);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("il listino di ieri");
        }
        // Saving asks for the name through the scripted dialog. Printing instead writes to the
        // file set on the printer in the hook, so it needs no queued name.
        if (!printing)
            scripted.dialogs->files.enqueue(pdf);

        // What the person at the screen sees and does while the program works: the print
        // dialog is confirmed as it comes, and "Annulla" clicked once the page is written.
        struct Seen {
            // What the timer observes: the print dialogs accepted, each new progress label, the
            // page total, and whether the progress was always the active modal widget and
            // "Annulla" was clicked.
            int printDialogs = 0;
            QStringList labels;
            int pages = 0;
            bool alwaysModal = true;
            bool clicked = false;
        } seen;
        ReportPreviewWindow *window = nullptr;
        // A zero-interval timer fires whenever the event loop is free, including inside the nested
        // loops of the print dialog and the progress, so it sees each state the user would see.
        QTimer person;
        person.setInterval(0);
        QObject::connect(&person, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // A print dialog is accepted as soon as it is the active modal widget, and each one is
            // counted.
            if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
                ++seen.printDialogs;
                dialog->accept();
                return;
            }
            auto *progress = window ? window->findChild<QProgressDialog *>(QString::fromLatin1(reports::pageProgressName))
                                    : nullptr;
            if (!progress || !progress->isVisible())
                return;
            // alwaysModal turns false if, while the progress is visible, any other widget is the
            // active modal one.
            seen.alwaysModal = seen.alwaysModal && modal == progress;
            // A label is recorded only when it changes, so repeated ticks on the same page add
            // nothing.
            if (seen.labels.isEmpty() || seen.labels.last() != progress->labelText())
                seen.labels.append(progress->labelText());
            seen.pages = progress->maximum();
            // "Annulla" is clicked once, as soon as the progress value reaches stopAfter; for
            // "save stopped" that happens once page 1 is written.
            if (stopAfter > 0 && progress->value() >= stopAfter && !seen.clicked) {
                auto *annulla = progress->findChild<QPushButton *>();
                QVERIFY(annulla);
                QCOMPARE(annulla->text(), uiText({"PULSANTI", "Annulla"}));
                seen.clicked = true;
                QTest::mouseClick(annulla, Qt::LeftButton);
            }
        });

        bool accepted = false;
        // grab() makes the preview draw its pages; no label may have been recorded by then, since
        // the preview's own drawing shows no progress.
        reports::setPreviewHook([&](ReportPreviewWindow &preview, report::ReportDocument &) {
            window = &preview;
            person.start();
            preview.grab();
            QVERIFY2(seen.labels.isEmpty(), qPrintable(seen.labels.join(u'|')));
            // When printing, the printer writes a PDF to the test's file, which is then checked
            // like a saved one.
            if (printing)
                preview.printer()->setOutputFileName(pdf);
            auto *action = preview.findChild<QAction *>(
                QString::fromLatin1(printing ? reports::printActionName : reports::savePdfActionName));
            QVERIFY(action);
            action->trigger();
            person.stop();
            // result() records whether the finished work closed the window as accepted.
            accepted = preview.result() == QDialog::Accepted;
            // The progress must be gone once the action returns, whether the work finished or was
            // stopped.
            QVERIFY(!preview.findChild<QProgressDialog *>());
        });
        PrintReport(QStringLiteral("Titolo"), QStringLiteral("rptListino.rpt"),
                    QStringLiteral("{tblListini.IDListino} = 1"));

        QVERIFY2(scripted.messages->shown.isEmpty(), qPrintable(scripted.messages->shown.value(0).text));
        QCOMPARE(seen.printDialogs, printing ? 1 : 0);
        QVERIFY(seen.alwaysModal);
        QVERIFY2(seen.pages > 2, qPrintable(QString::number(seen.pages)));
        // Every page is told, up to the last written.
        const int written = stopAfter > 0 ? stopAfter : seen.pages;
        // For a three-page list stopped after page 1, the last label must be the one for page 1 of
        // 3; one not stopped must end with the labels for pages 1, 2 and 3.
        QStringList told;
        for (int page = 1; page <= written; ++page)
            told.append(uiText({"STAMPA", "Pagine Scritte"}).arg(page).arg(seen.pages));
        QCOMPARE(seen.labels.mid(seen.labels.size() - written), told);
        // Printing done closes the preview, as Qt's own printing does; stopped, it stays.
        QCOMPARE(accepted, printing && stopAfter == 0);

        // Hidden files are listed too, so a temporary file left beside the PDF would fail the
        // checks.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (stopAfter == 0) {
            QCOMPARE(files, QStringList{QStringLiteral("listino.pdf")});
            // The chosen page's text must hold the last page's own indicator, which shows that the
            // whole report was written.
            const QString last = QStringLiteral("Pagina %1 di %1").arg(seen.pages);
            QVERIFY2(pageText(pdf, seen.pages).contains(last), qPrintable(last));
        } else if (existing) {
            QCOMPARE(files, QStringList{QStringLiteral("listino.pdf")});
            QFile after(pdf);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), QByteArray("il listino di ieri"));
        } else {
            QVERIFY2(files.isEmpty(), qPrintable(files.join(u' ')));
        }
    }

    // A PDF that cannot be written is still told, once the progress has gone.
    void aPdfThatCannotBeWrittenIsTold()
    {
        TestDatabase t(QString::fromLatin1(database::mainConnection));
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        const ScriptedServices scripted = ScriptedServices::install();
        QTemporaryDir dir;
        // The folder "manca" is never created, so the PDF cannot be written under this name.
        const QString pdf = dir.filePath(QStringLiteral("manca/listino.pdf"));
        scripted.dialogs->files.enqueue(pdf);
        bool progressGone = false;
        reports::setPreviewHook([&](ReportPreviewWindow &preview, report::ReportDocument &) {
            auto *save = preview.findChild<QAction *>(QString::fromLatin1(reports::savePdfActionName));
            QVERIFY(save);
            save->trigger();
            progressGone = !preview.findChild<QProgressDialog *>();
        });
        PrintReport(QStringLiteral("Titolo"), QStringLiteral("rptListino.rpt"),
                    QStringLiteral("{tblListini.IDListino} = 1"));

        // The progress was already gone when the save action returned, and then exactly one error
        // message appeared under the program's caption, naming the path; no file is left.
        QVERIFY(progressGone);
        QCOMPARE(scripted.messages->shown.size(), 1);
        const Message &message = scripted.messages->shown.first();
        QCOMPARE(message.caption, QStringLiteral("Brenzola"));
        QCOMPARE(message.icon, MessageIcon::Error);
        QVERIFY2(message.text.contains(pdf), qPrintable(message.text));
        QVERIFY(!QFile::exists(pdf));
    }

    void previewTitleLeavesOutAccelerators()
    {
        QTemporaryDir dir;
        QFile language(dir.filePath(QStringLiteral("PROVA.LNG")));
        QVERIFY(language.open(QIODevice::WriteOnly));
        // The language entry puts two "&" marks into the string. The preview title must read
        // "Anteprima di stampa", with both marks dropped.
        language.write("[MENU FILE]\r\nAnteprima di stampa=&Anteprima di st&ampa\r\n");
        language.close();
        uiStrings().load(language.fileName());
        QCOMPARE(report::previewTitle(QStringLiteral("Gestione Utenti")),
                 QStringLiteral("Gestione Utenti - Anteprima di stampa"));
    }

    void failuresAreToldAndNothingIsPreviewed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason");
        // Each failure happens before a preview could open: a refused formula, a template that is
        // not found, or a selection without rows.
        QTest::newRow("bad formula") << "rptListino.rpt" << "{tblListini.IDListino} = 1 Or 1 = 1"
                                     << "Formula di selezione non valida: «Or»";
        QTest::newRow("missing template") << "rptOrdini.rpt" << "{tblListini.IDListino} = 1"
                                          << "Il modello di stampa rptOrdini.rpt non si trova";
        QTest::newRow("no rows") << "rptListino.rpt" << "{tblListini.IDListino} = 404" << "nessun dato corrisponde";
    }

    void failuresAreToldAndNothingIsPreviewed()
    {
        QFETCH(QString, file);
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        TestDatabase t(QString::fromLatin1(database::mainConnection));
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        const ScriptedServices scripted = ScriptedServices::install();
        bool previewed = false;
        // The hook only records that it was called; each failing row must leave it uncalled.
        reports::setPreviewHook([&](ReportPreviewWindow &, report::ReportDocument &) { previewed = true; });

        PrintReport(QStringLiteral("Titolo"), file, formula);

        QVERIFY(!previewed);
        QCOMPARE(scripted.messages->shown.size(), 1);
        const Message &message = scripted.messages->shown.first();
        QCOMPARE(message.caption, QStringLiteral("Brenzola"));
        QCOMPARE(message.icon, MessageIcon::Error);
        QVERIFY2(message.text.contains(reason), qPrintable(message.text));
    }

    void printerSetupCancelledSaysNothing()
    {
        const ScriptedServices scripted = ScriptedServices::install();
        // The scripted printer set-up answers "cancel" once; cancelling must not raise a message.
        scripted.dialogs->printerAnswers.enqueue(false);
        ShowPrinterSetup(nullptr);
        QCOMPARE(scripted.dialogs->calls.size(), 1);
        QCOMPARE(scripted.dialogs->calls.first().kind, QStringLiteral("printerSetup"));
        QVERIFY(scripted.messages->shown.isEmpty());
    }

    // The paper and orientation confirmed in the printer set-up are those of every later
    // print: the preview's printer takes them, and the report is laid out for them.
    void thePageOfThePrinterSetUpIsKept()
    {
        TestDatabase t(QString::fromLatin1(database::mainConnection));
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        const ScriptedServices scripted = ScriptedServices::install();
        // A5 landscape with a different margin on each side, in millimetres, so a mix-up of any
        // two sides would show.
        const QPageLayout chosen(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(8, 9, 10, 11),
                                 QPageLayout::Millimeter);
        scripted.dialogs->printerAnswers.enqueue(true);
        // The scripted set-up changes the shared printer as the user would in the dialog, and then
        // answers OK.
        scripted.dialogs->onPrinterSetup = [&chosen] { currentPrinter().setPageLayout(chosen); };
        ShowPrinterSetup(nullptr);

        QList<QPageLayout> printers;
        QList<QPageLayout> documents;
        reports::setPreviewHook([&](ReportPreviewWindow &preview, report::ReportDocument &built) {
            printers.append(preview.printer()->pageLayout());
            documents.append(built.pageLayout());
        });
        const auto print = [] {
            PrintReport(QStringLiteral("Titolo"), QStringLiteral("rptListino.rpt"),
                        QStringLiteral("{tblListini.IDListino} = 1"));
        };
        print();
        // A set-up cancelled later changes nothing.
        scripted.dialogs->printerAnswers.enqueue(false);
        // A second set-up changes the page to Letter but is cancelled, so the A5 choice must stay.
        scripted.dialogs->onPrinterSetup = [] {
            currentPrinter().setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        };
        ShowPrinterSetup(nullptr);
        print();

        QCOMPARE(printers.size(), 2);
        // Both the preview printer's layouts and the document's layouts, for both prints, must be
        // the A5 choice.
        for (const QList<QPageLayout> &layouts : {printers, documents}) {
            for (const QPageLayout &layout : layouts) {
                QCOMPARE(layout.pageSize().id(), QPageSize::A5);
                QCOMPARE(layout.orientation(), QPageLayout::Landscape);
                QCOMPARE(layout.margins(QPageLayout::Millimeter), QMarginsF(8, 9, 10, 11));
            }
        }
        QVERIFY(scripted.messages->shown.isEmpty());

        // Without a set-up, the template's A4 upright.
        reports::forgetChosenPage();
        // After the chosen page is forgotten, the next print falls back to the template's own
        // page.
        print();
        QCOMPARE(printers.last().pageSize().id(), QPageSize::A4);
        QCOMPARE(printers.last().orientation(), QPageLayout::Portrait);
    }

    // The printer set-up is the page set-up form, with nothing in it that would print.
    void thePrinterSetUpIsThePageSetUpForm()
    {
        // The real widget dialogs are installed here instead of the scripted ones.
        installWidgetServices();
        QString shown;
        // The single shot fires once the set-up dialog's event loop runs, records the class of the
        // active modal widget and rejects it so ShowPrinterSetup returns.
        QTimer::singleShot(0, [&shown] {
            QWidget *modal = QApplication::activeModalWidget();
            shown = modal ? QString::fromLatin1(modal->metaObject()->className()) : QString();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        ShowPrinterSetup(nullptr);
        ScriptedServices::install();
        QVERIFY2(shown.contains(QLatin1String("PageSetupDialog")), qPrintable(shown));
    }

    // No word of the printed list is cut in two, whatever the paper: with every column shown
    // on upright A4 (or smaller) the table's type shrinks until the widest words fit side
    // by side; on wider paper it keeps its size. The stored pictures print as thumbnails.
    void noWordIsCutOnAnyPaper_data()
    {
        QTest::addColumn<QPageLayout>("paper");
        QTest::addColumn<bool>("shrinks");
        // The margins are in millimetres, set per paper below, the same on every paper.
        const QMarginsF margins(14, 14, 12, 16);
        QTest::newRow("A4 upright") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                                   QPageLayout::Millimeter)
                                    << true;
        QTest::newRow("A4 landscape") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, margins,
                                                     QPageLayout::Millimeter)
                                      << false;
        QTest::newRow("A5 landscape") << QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, margins,
                                                     QPageLayout::Millimeter)
                                      << true;
    }

    void noWordIsCutOnAnyPaper()
    {
        QFETCH(QPageLayout, paper);
        QFETCH(bool, shrinks);
        test::TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillFullList(t.db()));
        // The paper is given to buildReport, so the columns and type size are chosen for it before
        // the PDF is written.
        auto built = report::buildReport(t.db(), QStringLiteral("rptListino.rpt"),
                                         QStringLiteral("{tblListini.IDListino} = 3"), QStringLiteral("Listino"), paper);
        QVERIFY2(built, qPrintable(built.error()));
        QTemporaryDir dir;
        QVERIFY(built.value()->writePdf(dir.filePath(QStringLiteral("l.pdf")), paper));
        // wholeDocument gives the report as one rich-text document, which the helpers above search
        // for cut words, type sizes and pictures.
        const auto whole = built.value()->wholeDocument();
        const QTextDocument &document = *whole;

        const QStringList cut = wordsCut(document);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" / "))));
        const QString text = document.toPlainText();
        for (const char *word : {"Descrizione", "antiscivolo", "dinamometrica", "statunitense", "UT-10001", "1.450,25",
                                 "ordinazione", "Immagine"})
            QVERIFY2(text.contains(QString::fromUtf8(word)), word);
        // Shrinking means between 60% and 100% of 9 points: at least 5.4 and below 9. Without
        // shrinking the size is exactly 9.
        const double codeSize = pointSizeOf(document, QStringLiteral("UT-10001"));
        QVERIFY2(shrinks ? codeSize < 9 && codeSize >= 9 * 0.6 : qFuzzyCompare(codeSize, 9.0), qPrintable(QString::number(codeSize)));
        // Two items of four have a picture: two thumbnails, none wider than the full 72.
        const QList<double> pictures = tablePictures(document);
        // Each thumbnail is wider than 30 and at most 72, well below the 400-pixel width of the
        // stored picture.
        QCOMPARE(pictures.size(), 2);
        for (double width : pictures)
            QVERIFY2(width > 30 && width <= 72, qPrintable(QString::number(width)));
    }

    // A column the list hides takes no room: with four columns shown, every description
    // stands on one line at the type's full size.
    void hiddenColumnsTakeNoRoom()
    {
        test::TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        // Seven of the eleven flags are off, leaving code, description, base price and picture:
        // four columns.
        QVERIFY(fillFullList(t.db(), {"bolUnitàDiMisura", "bolCosto", "bolAliquotaIVA", "bolRicarico", "bolSconto",
                                      "bolValuta2", "bolAnnotazioni"}));
        auto built = report::buildReport(t.db(), QStringLiteral("rptListino.rpt"),
                                         QStringLiteral("{tblListini.IDListino} = 3"), QStringLiteral("Listino"));
        QVERIFY2(built, qPrintable(built.error()));
        QTemporaryDir dir;
        QVERIFY(built.value()->writePdf(dir.filePath(QStringLiteral("l.pdf"))));
        const auto whole = built.value()->wholeDocument();
        const QTextDocument &document = *whole;
        const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
        int tables = 0;
        for (QTextFrame *frame : frames) {
            // Tables with two heading rows are the item tables, one per level with items: levels
            // 30 and 31.
            auto *table = qobject_cast<QTextTable *>(frame);
            // The item tables: the level's name and the column headings repeat on each page.
            if (!table || table->format().headerRowCount() != 2)
                continue;
            ++tables;
            QCOMPARE(table->columns(), 4);
            // Rows from 2 on are items. Column 1 is the description, which must fit on one line
            // even for the longest one.
            for (int row = 2; row < table->rows(); ++row) {
                const QTextBlock description = table->cellAt(row, 1).firstCursorPosition().block();
                QVERIFY2(description.layout()->lineCount() == 1, qPrintable(description.text()));
            }
        }
        QCOMPARE(tables, 2);
        // With few columns the type keeps its full 9 points.
        QCOMPARE(pointSizeOf(document, QStringLiteral("UT-10001")), 9.0);
    }

    // A column with nothing in any printed row (no unit, no note, no picture) takes only the
    // width of its caption, and the description the rest of the line.
    void anEmptyColumnTakesOnlyItsCaption()
    {
        QMap<QString, double> captionWidths;
        // Lays out the list 3 report and, for the first item table, records each caption cell's
        // block width and the caption's own width from textWidth. It returns after that table.
        // QVERIFY and QFAIL inside a lambda return only from the lambda, which is why the test
        // checks currentTestFailed after both layouts.
        const auto layOut = [&captionWidths](QSqlDatabase db, QMap<QString, double> &widths, double &tableWidth) {
            auto built = report::buildReport(db, QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = 3"),
                                             QStringLiteral("Listino"));
            QVERIFY2(built, qPrintable(built.error()));
            QTemporaryDir dir;
            QVERIFY(built.value()->writePdf(dir.filePath(QStringLiteral("l.pdf"))));
            const auto whole = built.value()->wholeDocument();
        const QTextDocument &document = *whole;
            QAbstractTextDocumentLayout *layout = document.documentLayout();
            for (QTextFrame *frame : document.rootFrame()->childFrames()) {
                auto *table = qobject_cast<QTextTable *>(frame);
                if (!table || table->format().headerRowCount() != 2)
                    continue;
                // The second heading row holds one caption per column; a cell's width is that of
                // its text's block, padding left out.
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(1, column);
                    const QTextBlock block = cell.firstCursorPosition().block();
                    // A price's caption has its currency on a second line.
                    const QString caption = block.text().section(QChar(0x2028), 0, 0);
                    widths.insert(caption, layout->blockBoundingRect(block).width());
                    captionWidths.insert(caption, built.value()->textWidth(caption, 8, true));
                }
                tableWidth = layout->frameBoundingRect(table).width();
                return;
            }
            QFAIL("no table of items");
        };
        // Hiding these five columns leaves six: code, description, unit, base price, notes and
        // picture.
        const QStringList hidden{"bolCosto", "bolAliquotaIVA", "bolRicarico", "bolSconto", "bolValuta2"};

        QMap<QString, double> filled;
        double filledTable = 0;
        {
            test::TestDatabase t;
            QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
            QVERIFY(fillFullList(t.db(), hidden));
            layOut(t.db(), filled, filledTable);
        }
        QMap<QString, double> empty;
        double emptyTable = 0;
        {
            test::TestDatabase t;
            QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
            QVERIFY(fillFullList(t.db(), hidden));
            // In every item the unit becomes empty, the notes only blanks and the picture null, so
            // those three columns have nothing in any row. Notes of blanks count as empty.
            QVERIFY(test::exec(t.db(), QString::fromUtf8("UPDATE \"tblVociListini\" SET \"strUnitàDiMisura\" = '', "
                                                         "\"strAnnotazioni\" = '  ', \"oleImmagine\" = NULL")));
            layOut(t.db(), empty, emptyTable);
        }
        if (QTest::currentTestFailed())
            return;
        const QStringList captions{"Codice", "Descrizione", QString::fromUtf8("Unità di Misura"), "Prezzo Valuta Base",
                                   "Annotazioni", "Immagine"};
        // Both layouts show the same captions and the table keeps its width; only the split of
        // that width between the columns changes.
        QCOMPARE(empty.keys(), filled.keys());
        for (const QString &caption : captions)
            QVERIFY2(empty.contains(caption), qPrintable(caption));
        QCOMPARE(emptyTable, filledTable);

        // Each caption on one line in its own width, and no more than a few pixels around it.
        for (const QString &caption : {QString::fromUtf8("Unità di Misura"), QStringLiteral("Annotazioni"),
                                       QStringLiteral("Immagine")}) {
            const double captionWidth = captionWidths.value(caption);
            QVERIFY(captionWidth > 0);
            // A caption measured at 50, for example, must get a cell at least 50 wide and under
            // 56.
            QVERIFY2(empty.value(caption) >= captionWidth && empty.value(caption) < captionWidth + 6,
                     qPrintable(QStringLiteral("%1: %2 for a caption of %3").arg(caption).arg(empty.value(caption)).arg(captionWidth)));
        }
        // Notes and pictures, shown, wanted more; the code wants the same either way; the
        // description has the rest of the line, more than beside the filled columns.
        QVERIFY(empty.value(QStringLiteral("Annotazioni")) < filled.value(QStringLiteral("Annotazioni")));
        QVERIFY(empty.value(QStringLiteral("Immagine")) < filled.value(QStringLiteral("Immagine")));
        // The code column holds the same data in both databases, so its width must not change.
        QCOMPARE(empty.value(QStringLiteral("Codice")), filled.value(QStringLiteral("Codice")));
        QVERIFY2(empty.value(QStringLiteral("Descrizione")) > filled.value(QStringLiteral("Descrizione")),
                 qPrintable(QStringLiteral("description %1 beside empty columns, %2 beside filled ones")
                                .arg(empty.value(QStringLiteral("Descrizione")))
                                .arg(filled.value(QStringLiteral("Descrizione")))));
    }

    // The pages are drawn one at a time from rows measured on their own, and come out as
    // the whole report laid out by Qt's rich text came out: the same words on the same pages,
    // where they stood (within a point), on upright and on landscape paper.
    void theStreamedPagesAreThoseOfTheWholeReport_data()
    {
        QTest::addColumn<QPageLayout>("paper");
        const QMarginsF margins(14, 14, 12, 16);
        QTest::newRow("A4") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                           QPageLayout::Millimeter);
        QTest::newRow("A5 landscape") << QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, margins,
                                                     QPageLayout::Millimeter);
    }

    void theStreamedPagesAreThoseOfTheWholeReport()
    {
        QFETCH(QPageLayout, paper);
        test::TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillLongList(t.db()));
        auto built = report::buildReport(t.db(), QStringLiteral("rptListino.rpt"),
                                         QStringLiteral("{tblListini.IDListino} = 5"), QStringLiteral("Listino"), paper);
        QVERIFY2(built, qPrintable(built.error()));
        QTemporaryDir dir;
        const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
        const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
        // Neither write passes a paper, so both files use the paper the report was built for.
        QVERIFY(built.value()->writePdf(streamed));
        // The whole-document print is the reference that the streamed pages must match.
        QVERIFY(test::printWholeDocument(*built.value(), whole));

        QVERIFY2(wordsOf(whole).size() >= 5, "the list should run over several pages");
        // The streamed file is compared word by word with the reference, within 1 point.
        const QString difference = pagesDiffer(whole, streamed, 1.0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A level that only heads its sub-levels, between the tables of two other levels, is
    // printed: its heading once vanished under the table before it.
    void aHeadingBetweenTwoTablesIsPrinted()
    {
        test::TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        // The name "Elettrico" sorts after "Consumo", so this level without items comes after
        // Consumo's table and before the table of its own sub-level Trapani. With the default name
        // "Accessori" it would sort first instead.
        QVERIFY(fillLongList(t.db(), 10, "Elettrico"));
        QTemporaryDir dir;
        const QString text = reportText(t.db(), QStringLiteral("rptListino.rpt"),
                                        QStringLiteral("{tblListini.IDListino} = 5"), dir.filePath(QStringLiteral("l.pdf")));
        verifyInOrder(text, {QStringLiteral("Consumo"), QStringLiteral("Elettrico"), QStringLiteral("Trapani")});
    }

    // A table whose first row would be cut at the foot of a page starts at the top of the
    // next page, like any other table moved there, and the pages it runs onto are full.
    void aTableMovedForItsFirstRowStartsAtTheTop()
    {
        test::TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        // With these rows the table of "Consumo" reaches the foot of a landscape A5 page just
        // after its column headings.
        QVERIFY(fillLongList(t.db(), 13));
        // Three more items in "Bussole" than the default move the later tables down the pages, so
        // that Consumo's table reaches the foot of a page on this paper.
        const QPageLayout paper(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(14, 14, 12, 16),
                                QPageLayout::Millimeter);
        auto built = report::buildReport(t.db(), QStringLiteral("rptListino.rpt"),
                                         QStringLiteral("{tblListini.IDListino} = 5"), QStringLiteral("Listino"), paper);
        QVERIFY2(built, qPrintable(built.error()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
        QVERIFY(built.value()->writePdf(pdf));
        const QList<QList<PlacedWord>> pages = wordsOf(pdf);
        QVERIFY(pages.size() > 2);
        // Where a top level's name heads the page it runs onto, it stands at the top.
        double top = -1;
        // top is the height of "Attrezzi" on the first page that begins with it, a page the level
        // runs onto, so it marks where the first line of such a page stands.
        for (const QList<PlacedWord> &page : pages) {
            if (top < 0 && !page.isEmpty() && page.first().text == u"Attrezzi")
                top = page.first().y;
        }
        QVERIFY(top > 0);
        bool found = false;
        for (const QList<PlacedWord> &page : pages) {
            for (const PlacedWord &word : page) {
                if (word.text != u"Consumo")
                    continue;
                // Comparing addresses checks that this very word is the page's first, not merely
                // another "Consumo" on the page.
                QCOMPARE(&word, &page.first());
                QVERIFY2(std::abs(word.y - top) < 1.0, qPrintable(QString::number(word.y)));
                found = true;
            }
        }
        QVERIFY(found);
        // Nine items to a page or so: 101 items take about a dozen pages, not dozens.
        QVERIFY2(pages.size() < 25, qPrintable(QString::number(pages.size())));
    }

    // The preview of a long report draws only the pages that come into view, and moves from
    // the first to the last.
    void thePreviewDrawsOnlyThePagesInView()
    {
        test::TestDatabase t(QString::fromLatin1(database::mainConnection));
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillLongList(t.db()));
        const ScriptedServices scripted = ScriptedServices::install();
        int pages = 0;
        QList<int> drawn;
        QList<int> current;
        QString label;
        reports::setPreviewHook([&](ReportPreviewWindow &preview, report::ReportDocument &) {
            pages = preview.pageCount();
            // show() and grab() make the window lay itself out and paint, so only the pages in
            // view are drawn.
            preview.show();
            preview.grab();
            drawn.append(preview.drawnPages());
            current.append(preview.currentPage());
            // showPage jumps to the last page. The drawn count must then grow but stay below the
            // total, so the pages in between were skipped.
            preview.showPage(pages);
            preview.grab();
            drawn.append(preview.drawnPages());
            current.append(preview.currentPage());
            // The text of every label is joined. The check below expects it to hold nothing but
            // the page indicator of the last page.
            for (QLabel *text : preview.findChildren<QLabel *>())
                label += text->text();
            preview.close();
        });
        PrintReport(QStringLiteral("Titolo"), QStringLiteral("rptListino.rpt"),
                    QStringLiteral("{tblListini.IDListino} = 5"));
        // The hook is cleared here as well as in cleanup, before the checks.
        reports::setPreviewHook({});

        QVERIFY(scripted.messages->shown.isEmpty());
        QVERIFY2(pages >= 5, qPrintable(QString::number(pages)));
        QCOMPARE(current, (QList<int>{1, pages}));
        QVERIFY2(drawn.at(0) >= 1 && drawn.at(0) <= 2, qPrintable(QString::number(drawn.at(0))));
        QVERIFY2(drawn.at(1) > drawn.at(0) && drawn.at(1) < pages, qPrintable(QString::number(drawn.at(1))));
        QCOMPARE(label, QStringLiteral("Pagina %1 di %1").arg(pages));
    }

    // An item whose text is taller than a page runs on over the next pages, under the
    // repeated headings: none of its words is lost.
    void aRowTallerThanAPageRunsOn()
    {
        test::TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        QStringList words;
        // 400 numbered words make item 4's description, Espresso in Caffetteria, taller than a
        // page.
        for (int i = 1; i <= 400; ++i)
            words.append(QStringLiteral("parola%1").arg(i));
        QSqlQuery update(t.db());
        QVERIFY(update.prepare(QStringLiteral("UPDATE \"tblVociListini\" SET \"strDescrizione\" = ? WHERE \"IDVoceListino\" = 4")));
        update.addBindValue(words.join(u' '));
        QVERIFY(update.exec());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
        const QString text = reportText(t.db(), QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = 1"), pdf);
        for (const QString &word : std::as_const(words))
            QVERIFY2(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)).match(text).hasMatch(), qPrintable(word));
        // The level's name heads page 2 again, where the long row goes on.
        QVERIFY(pageText(pdf, 2).contains(QStringLiteral("Caffetteria")));
        // The blank after "parola1" distinguishes it from "parola10" in the ordered check too.
        verifyInOrder(text, {"Cappuccino reale", "parola1 ", "parola400"});
    }

    void commandLineWritesThePdf()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        {
            // The command reads the database path and password from the preferences in the test's
            // configuration folder. The store is released at the end of this block, before the
            // command runs.
            const auto store = settings::openStore();
            settings::write(*store, Setting::DatabasePath, t.description().displayName());
            settings::write(*store, Setting::DatabasePassword, t.description().password);
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cli.pdf"));
        // 0 means the PDF was written.
        QCOMPARE(
            cli::reportToPdf(QStringLiteral("rptListino.rpt"), QStringLiteral("{tblVociListini.IDLivello} = 10"), pdf),
            0);
        verifyInOrder(pdfText(pdf), {"Listino Primavera", "Caffetteria", "Cappuccino reale", "1.234,50", "Espresso"});

        const QString refused = dir.filePath(QStringLiteral("rifiutato.pdf"));
        // A formula with a statement after it, and a formula matching no list, both give 1, and
        // neither leaves the output file behind.
        QCOMPARE(cli::reportToPdf(QStringLiteral("rptListino.rpt"),
                                  QStringLiteral("{tblListini.IDListino} = 1; DELETE"), refused),
                 1);
        QCOMPARE(
            cli::reportToPdf(QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = 77"), refused),
            1);
        QVERIFY(!QFile::exists(refused));
    }

    // The PDF tells a reader its title, its author (the firm) and when it was made, carries
    // its fonts, and leads to every level through its bookmarks: the top levels first, a
    // sub-level under its level, each on the page where its heading stands.
    void thePdfIsNamedAndHasAnOutlineOfTheLevels()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        QSqlQuery firm(t.db());
        // The firm's name is set with a non-ASCII letter, to check that it reaches the PDF's
        // author field intact.
        firm.prepare(QStringLiteral("UPDATE \"tblAnagraficaDitta\" SET \"strDenominazione\" = ?"));
        firm.addBindValue(QString::fromUtf8("Bottega Nàrdi"));
        QVERIFY(firm.exec());
        // Enough items in "bevande" to push the levels after it past the first page.
        for (int n = 0; n < 90; ++n) {
            // 90 items in "bevande" push its sub-level and the later levels past the first page.
            QVERIFY(insert(t.db(), QStringLiteral("tblVociListini"),
                           {{"IDVoceListino", 1000 + n}, {"IDLivello", 11}, {"strCodice", QStringLiteral("C-%1").arg(n)},
                            {"strDescrizione", QStringLiteral("Miscela %1").arg(n)}}));
        }
        Result<report::ReportPointer> built =
            report::buildReport(t.db(), QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = 1"),
                                QStringLiteral("Listino prezzi"));
        QVERIFY2(built.ok(), qPrintable(built.error()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("listino.pdf"));
        const Status written = built.value()->writePdf(pdf);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        // Only the PDF is in the folder, so no temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("listino.pdf")});

        QHash<QString, QString> info;
        for (const QString &line :
             toolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf}).split(u'\n')) {
            // pdfinfo prints "Key: value" lines. Only the first colon splits each line, so values
            // that hold colons themselves stay whole.
            const qsizetype colon = line.indexOf(u':');
            if (colon > 0)
                info.insert(line.left(colon), line.mid(colon + 1).trimmed());
        }
        // The title joins the caller's title and the list's title with " - ".
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Listino prezzi - Listino Primavera"));
        QCOMPARE(info.value(QStringLiteral("Author")), QString::fromUtf8("Bottega Nàrdi"));
        QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("Brenzola"));
        QVERIFY(!info.value(QStringLiteral("CreationDate")).isEmpty());

        // Every font is embedded (a subset of it), so the words stay searchable anywhere.
        const QStringList fonts = toolOutput(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        // pdffonts prints two header lines before one line per font, which is why the first two
        // lines are skipped. Each font line must contain " yes ", as the embedded column of an
        // embedded font does.
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts)
            QVERIFY2(font.contains(QStringLiteral(" yes ")), qPrintable(font));

        const QList<Bookmark> outline = bookmarksOf(pdf);
        // Only titles and depths are compared with this list; its page numbers are not used, and
        // pages are checked separately below.
        const QList<Bookmark> expected{{QStringLiteral("bevande"), 0, 0}, {QStringLiteral("Acque minerali"), 1, 0},
                                       {QStringLiteral("Caffetteria"), 0, 0}};
        QCOMPARE(outline.size(), expected.size());
        for (qsizetype n = 0; n < outline.size(); ++n) {
            QCOMPARE(outline.at(n).title, expected.at(n).title);
            QCOMPARE(outline.at(n).depth, expected.at(n).depth);
        }
        // The first bookmark is on page 1. "Acque minerali" comes after the 90 items, so it must
        // be beyond page 1, and "Caffetteria" comes no earlier.
        QCOMPARE(outline.at(0).page, 1);
        QVERIFY2(outline.at(1).page > 1, qPrintable(QString::number(outline.at(1).page)));
        QVERIFY(outline.at(2).page >= outline.at(1).page);
        // Each bookmark's page holds its heading.
        for (const Bookmark &bookmark : outline)
            QVERIFY2(pageText(pdf, bookmark.page).contains(bookmark.title), qPrintable(bookmark.title));
    }

    // Stopped after its second page, the PDF is not written: a file of that name stays as it
    // was, and nothing half-written is left beside it.
    void aStoppedPdfLeavesNoFile()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QVERIFY(fillPriceLists(t.db()));
        for (int n = 0; n < 120; ++n) {
            QVERIFY(insert(t.db(), QStringLiteral("tblVociListini"),
                           {{"IDVoceListino", 1000 + n}, {"IDLivello", 11}, {"strCodice", QStringLiteral("C-%1").arg(n)}}));
        }
        Result<report::ReportPointer> built = report::buildReport(
            t.db(), QStringLiteral("rptListino.rpt"), QStringLiteral("{tblListini.IDListino} = 1"), QStringLiteral("Prova"));
        QVERIFY2(built.ok(), qPrintable(built.error()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("listino.pdf"));
        // The same built document is written twice: first with no file there, then over a file
        // with known bytes.
        for (const bool existing : {false, true}) {
            if (existing) {
                QFile before(pdf);
                QVERIFY(before.open(QIODevice::WriteOnly));
                before.write("il listino di ieri");
            }
            QList<QPair<int, int>> told;
            // No paper is passed, so the built one is kept. The callback gets each page written
            // and the total, and returns whether to go on: true after page 1, false after page 2,
            // so it is called twice.
            const Status stopped = built.value()->writePdf(pdf, std::nullopt, [&](int page, int pages) {
                told.append({page, pages});
                return page < 2;
            });
            // A stop comes back as a failed status carrying the document's own stopped text, which
            // the preview treats as no failure.
            QCOMPARE(stopped.error(), report::ReportDocument::stoppedText());
            QCOMPARE(told.size(), 2);
            QVERIFY(told.first().second > 2);
            if (existing) {
                QFile after(pdf);
                QVERIFY(after.open(QIODevice::ReadOnly));
                QCOMPARE(after.readAll(), QByteArray("il listino di ieri"));
                QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("listino.pdf")});
            } else {
                QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            }
        }
    }

    // A file that is not a PDF of the kind Qt writes gets no update, and says why.
    void anUnreadablePdfGetsNoOutline_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no cross-references") << QByteArray("%PDF-1.4\n1 0 obj\n<< >>\nendobj\nstartxref\n9\n%%EOF\n");
        QTest::newRow("cross-references past the end") << QByteArray("%PDF-1.4\nstartxref\n99999\n%%EOF\n");
        QTest::newRow("no catalogue") << QByteArray("%PDF-1.4\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Root 5 0 R >>\n"
                                                    "startxref\n9\n%%EOF\n");
    }

    void anUnreadablePdfGetsNoOutline()
    {
        QFETCH(QByteArray, pdf);
        // Each row's bytes are malformed in the way its name says. outlineUpdate must then refuse
        // with a message rather than return updated bytes.
        const Result<QByteArray> update =
            report::outlineUpdate(pdf, {QStringLiteral("T"), QString(), QStringLiteral("Brenzola"), QDateTime()},
                                  {{QStringLiteral("A"), 1, 10, 0}});
        QVERIFY(!update.ok());
        QVERIFY(!update.error().isEmpty());
    }
};

// With the widget headers included, QTEST_MAIN creates a QApplication, which the preview window,
// the progress and the dialogs need.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
