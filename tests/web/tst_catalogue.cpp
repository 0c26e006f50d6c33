/*
 * Tests catalogue::write, which turns one price list's levels and items into a folder of
 * Windows-1252 HTML pages under a destination, and the file choice made by
 * ftp::Publisher::localFiles. Each test seeds the tables with the insert helpers below, builds
 * Options from options(), runs write and then reads the bytes, lines or names it left on disk.
 * init gives every test its own TestDatabase and temporary folder, and cleanup drops both, so no
 * rows or files pass between tests. Several tests run write twice, changing rows or files in
 * between, to check that a second run removes only what the catalogue's own-files list names.
 */
#include "core/Database.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "web/CatalogueWriter.h"
#include "web/FtpPublisher.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;
using brenzola::test::TestDatabase;

namespace {

using brenzola::test::exec;

// Adds a list row whose date is always 9 March 2001, which is why index headers are expected to
// show "[09/03/2001]"; an omitted header or logo is stored as an empty string.
bool addList(QSqlDatabase db, qint64 id, const QString &title, const QString &header = {}, const QString &logo = {})
{
    return exec(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"strIntestazione\", \"datData\", "
                                   "\"strLogo\") VALUES (?, ?, ?, ?, ?)"),
                {id, title, header, QDate(2001, 3, 9), logo});
}

// The values are bound in column order (id, upper, list), not in argument order; tests pass upper
// as 0 for a level at the top.
bool addLevel(QSqlDatabase db, qint64 id, qint64 list, qint64 upper, const QString &description)
{
    return exec(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                   "\"strDescrizione\") VALUES (?, ?, ?, ?)"),
                {id, upper, list, description});
}

// Prices are whole numbers that the pages show divided by 10000 with a decimal comma: 125000 comes
// out as "12,5" and 700 as "0,07" in the byte-for-byte test. An empty picture path gives the item
// page an empty picture cell.
bool addItem(QSqlDatabase db, qint64 id, qint64 level, const QString &code, const QString &description, qint64 base = 0,
             qint64 second = 0, const QString &notes = {}, const QString &picture = {})
{
    return exec(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                   "\"strDescrizione\", \"curPrezzoValutaBase\", \"curPrezzoValuta2\", \"strAnnotazioni\", "
                                   "\"strImmagine\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, level, code, description, base, second, notes, picture});
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // An unreadable or absent file yields the marker "<missing>" rather than empty bytes, so it
    // can never match expected empty or user content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList lines(const QString &path)
{
    // Latin-1 maps each byte to one character, so Windows-1252 bytes stay comparable; since pages
    // end in CR LF, the last element is an empty string.
    return QString::fromLatin1(read(path)).split(QStringLiteral("\r\n"));
}

// The bytes of a page against those expected, compared line by line first, so a difference
// shows where it is.
bool samePage(const QByteArray &actual, const QByteArray &expected)
{
    // Splitting on LF leaves each CR on its line, on both sides alike. value() gives empty bytes
    // past the end, so a page with extra or missing lines is reported at the first such line.
    const QList<QByteArray> got = actual.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
        if (got.value(i) != want.value(i)) {
            qWarning() << "line" << i + 1 << "is" << got.value(i) << "expected" << want.value(i);
            return false;
        }
    }
    // Still needed after the loop: "a\n" against "a" splits into {"a", ""} and {"a"}, whose second
    // lines both read as empty, so only this comparison tells them apart.
    return actual == expected;
}

QStringList files(const QString &folder)
{
    // Hidden is included so a dot file counts, sub-folders are left out, and names come sorted,
    // which is why every expected list is written or sorted in name order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool makeFile(const QString &path, const QByteArray &content = "dell'utente")
{
    QFile file(path);
    // True only when every byte is written; the default content marks a user's file, which later
    // checks expect to find unchanged.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Taken from the writer itself, so the tests follow whatever name it gives its list of its own
// files.
const QString ownList = QString(catalogue::ownFilesName);

QString makePicture(const QString &path)
{
    // Saved as PNG whatever the path's suffix, so "foto.jpeg" and the suffix-less "sfondo" hold
    // PNG bytes; the tests expect the copy's suffix to come from the source name, not its content.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // save's result is not checked; the path is returned so it can go straight into an item or
    // list row.
    picture.save(path, "PNG");
    return path;
}

// The lines of the index page that come after its top (line 9 with neither box ticked).
QStringList indexBody(const QString &folder)
{
    const QStringList all = lines(folder + QStringLiteral("/index.html"));
    // Starts after the "<p>&nbsp;</p>" line and stops before the "<p>" that precedes the last
    // "<hr>": for lines "<p>&nbsp;</p>", "<p>", "<li>…", "<p>", "<hr>" the body is "<p>", "<li>…".
    const qsizetype start = all.indexOf(QStringLiteral("<p>&nbsp;</p>")) + 1;
    const qsizetype end = all.lastIndexOf(QStringLiteral("<hr>")) - 1;
    return all.mid(start, end - start);
}

} // namespace

// Each private slot is one test; QTest calls init before and cleanup after every one, and a slot
// ending in _data feeds its rows to the slot of the same name.
class TestCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    // Serves as the destination of every run and also holds source pictures and files meant to lie
    // outside the list's folder.
    std::unique_ptr<QTemporaryDir> m_folder;

    QSqlDatabase db() const { return m_database->db(); }

    // Defaults to list 1 under the temporary folder, with "Catalogo" as header, which the pages
    // carry as their title; colours left unset come out as a #FFFFFF background and #000000 text.
    catalogue::Options options(qint64 list = 1) const
    {
        catalogue::Options o;
        o.listId = list;
        o.destination = m_folder->path();
        o.header = QStringLiteral("Catalogo");
        return o;
    }

    // The folder write is expected to make for a list: its folder name appended to the
    // destination.
    QString folder(const QString &name) const { return m_folder->path() + u'/' + name; }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        // Stops the test with the database's own message if it could not be set up.
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void cleanup()
    {
        // Resetting the temporary folder deletes it with every file the test wrote.
        m_database.reset();
        m_folder.reset();
    }

    // Line for line as the two templates give them, every byte: Windows-1252, CR LF, the
    // Italian way of writing prices, nothing escaped.
    void aSmallCatalogueByteForByte()
    {
        QVERIFY(addList(db(), 1, QStringLiteral("Ferramenta")));
        QVERIFY(addLevel(db(), 10, 1, 0, QStringLiteral("Chiodi")));
        // The description mixes markup with characters inside and outside Windows-1252, and the
        // notes mix CR LF with a bare LF; both kinds of break become "<br>".
        QVERIFY(addItem(db(), 7, 10, QStringLiteral("C1"), QStringLiteral("Chiodo <b>è</b> 5 € Ω"), 125000, 700,
                        QStringLiteral("prima\r\nseconda\nterza")));
        catalogue::Options o = options();
        o.upperText = QStringLiteral("Benvenuti\nnel catalogo");
        o.footer = QStringLiteral("Rossi & figli");
        // Expected back as "#12ABCD": upper-case hex with the channels in red, green, blue order.
        o.background = QColor(0x12, 0xab, 0xcd);
        o.text = QColor(Qt::white);
        const auto written = catalogue::write(db(), o);
        QVERIFY2(written, qPrintable(written.error()));
        // Two pages: one for the single item and the index. Item pages are named "EL" plus the
        // item id zero-padded to eight digits, here "EL00000007.html".
        QCOMPARE(written->pages, 2);
        QCOMPARE(written->folder, folder(QStringLiteral("Ferramenta")));
        QCOMPARE(files(written->folder), (QStringList{ownList, "EL00000007.html", "index.html"}));

        const QByteArray head = "<html>\r\n<head>\r\n<meta name=\"GENERATOR\" content=\"Brenzola\">\r\n<title>Catalogo</title>\r\n"
                                "</head>\r\n<body bgcolor=\"#12ABCD\" text=\"#FFFFFF\">\r\n<font face=\"Verdana\" size=1>\r\n";
        // "€" has its byte in the code page; "Ω" has none and becomes a character reference.
        const QByteArray description = "Chiodo <b>\xe8</b> 5 \x80 &#937;";
        QVERIFY(samePage(read(written->folder + QStringLiteral("/EL00000007.html")),
                 head + "<table border=\"0\" width=\"100%\" height=\"50\">\r\n<tr>\r\n"
                        "<td bgcolor=\"#333399\" width=\"100%\" height=\"19\" colspan=\"2\"><font size=1 color=\"#FFFFFF\"> "
                        "[Chiodi] " + description + "</font></td>\r\n</tr>\r\n<tr>\r\n<td></td>\r\n"
                        "<td width=\"80%\" height=\"19\">\r\n<ul>\r\n"
                        "<li><font size=\"1\" face=\"Verdana\">" + description + " (C1)</font></li>\r\n"
                        "<li><font size=\"1\" face=\"Verdana\">prima<br>seconda<br>terza</font></li>\r\n"
                        "<li><font size=\"1\" face=\"Verdana\"> Prezzo Valuta Base: 12,5</font></li>\r\n"
                        "<li><font size=\"1\" face=\"Verdana\">Prezzo Valuta 2: 0,07</font></li>\r\n"
                        "</ul>\r\n</tr>\r\n</table>\r\n<p>\r\n<hr>\r\n"
                        "<p align=\"center\"><font size=\"1\" face=\"Verdana\">Rossi & figli</font></p>\r\n"
                        "</font>\r\n</body>\r\n</html>\r\n"));
        // The index has the upper text with its line break as "<br>", then one link per item as
        // "[code] description", then the footer without the font tag the item page gives it.
        QVERIFY(samePage(read(written->folder + QStringLiteral("/index.html")),
                 head + "<p align=\"center\"><font size=\"1\" face=\"Verdana\">Benvenuti<br>nel catalogo</font></p>\r\n"
                        "<p>&nbsp;</p>\r\n<p>\r\n<li><a href=\"EL00000007.html\">[C1] " + description + "</a>\r\n"
                        "<p>\r\n<hr>\r\n<p align=\"center\">Rossi & figli</p>\r\n</font>\r\n</body>\r\n</html>\r\n"));
    }

    // Levels by description whatever their nesting, each once, before its items by code.
    void theIndexListsLevelsThenTheirItems()
    {
        QVERIFY(addList(db(), 1, QStringLiteral("Listino")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("B")));
        QVERIFY(addLevel(db(), 2, 1, 0, QStringLiteral("A")));
        QVERIFY(addLevel(db(), 3, 1, 1, QStringLiteral("a nested")));
        QVERIFY(addItem(db(), 11, 1, QStringLiteral("2"), QStringLiteral("Due")));
        QVERIFY(addItem(db(), 12, 1, QStringLiteral("1"), QStringLiteral("Uno")));
        QVERIFY(addItem(db(), 13, 3, QStringLiteral("x"), QStringLiteral("Interno")));
        // Expected order: levels by description but not by raw character codes, which would put "a
        // nested" last, so A, "a nested", B, each once whatever its upper level; under B the items
        // go by code, "1" (id 12) before "2" (id 11). Level A has no items and gives only its
        // "<p>".
        const auto written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(indexBody(written->folder),
                 (QStringList{"<p>", "<p>", "<li><a href=\"EL00000013.html\">[x] Interno</a>", "<p>",
                              "<li><a href=\"EL00000012.html\">[1] Uno</a>", "<li><a href=\"EL00000011.html\">[2] Due</a>"}));
    }

    void theTopOfTheIndex_data()
    {
        // Three flags: whether the logo and list-header boxes are ticked and whether the logo file
        // exists; "top" is the lines expected right after "<p>&nbsp;</p>".
        QTest::addColumn<bool>("logo");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("logoFile");
        QTest::addColumn<QStringList>("top");
        const QString logoCell = QStringLiteral("<td width=\"20%\"><p align=\"center\"><img src=\"index.png\"></td>");
        // The header cell shows the title upper-cased with the list date, then the list's header
        // with its CR LF as "<br>".
        const QStringList headerCell{"<td width=\"80%\"><font size=\"2\" face=\"Verdana\"><b>FERRAMENTA È [09/03/2001] </b></font>",
                                     "<p><font size=\"2\" face=\"Verdana\"><b>Via Roma 1<br>Milano</b></font>", "<p>", "</td>"};
        const QStringList open{"<b>", "<table border=\"0\" width=\"100%\">", "<tr>"};
        const QStringList close{"</tr>", "</table>", "</b>"};
        // With neither box ticked, no table is written at all; with the logo ticked but its file
        // absent, the logo cell is left empty.
        QTest::newRow("neither") << false << false << true << QStringList{};
        QTest::newRow("both") << true << true << true << open + QStringList{logoCell} + headerCell + close;
        QTest::newRow("header only") << false << true << true << open + headerCell + close;
        QTest::newRow("logo only") << true << false << true << open + QStringList{logoCell} + close;
        QTest::newRow("logo missing") << true << false << false << open + QStringList{"<td></td>"} + close;
    }

    void theTopOfTheIndex()
    {
        QFETCH(bool, logo);
        QFETCH(bool, header);
        QFETCH(bool, logoFile);
        QFETCH(QStringList, top);
        // Without logoFile the list points at a file that is never created.
        const QString logoPath = logoFile ? makePicture(m_folder->filePath(QStringLiteral("logo.png")))
                                          : m_folder->filePath(QStringLiteral("nessuno.png"));
        QVERIFY(addList(db(), 1, QStringLiteral("Ferramenta è"), QStringLiteral("Via Roma 1\r\nMilano"), logoPath));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        catalogue::Options o = options();
        o.withLogo = logo;
        o.withListHeader = header;
        const auto written = catalogue::write(db(), o);
        QVERIFY2(written, qPrintable(written.error()));
        const QStringList all = QString::fromLatin1(read(written->folder + QStringLiteral("/index.html"))).split(QStringLiteral("\r\n"));
        const qsizetype start = all.indexOf(QStringLiteral("<p>&nbsp;</p>")) + 1;
        // "È" comes back through Latin-1 reading of the Windows-1252 byte.
        QCOMPARE(all.mid(start, top.size()), top);
        // Right after the top comes the "<p>" that opens level A, which proves nothing else sits
        // between them.
        QCOMPARE(all.at(start + top.size()), QStringLiteral("<p>"));
        // The logo is copied as "index.png" only when its box is ticked and its file exists.
        QCOMPARE(QFile::exists(written->folder + QStringLiteral("/index.png")), logo && logoFile);
    }

    // A picture keeps its own suffix, and the background goes on every page.
    void picturesAreCopiedWithTheirSuffix()
    {
        const QString picture = makePicture(m_folder->filePath(QStringLiteral("foto.jpeg")));
        // The background has no suffix, so its copy is named plain "back", while the item picture
        // keeps ".jpeg".
        const QString background = makePicture(m_folder->filePath(QStringLiteral("sfondo")));
        QVERIFY(addList(db(), 1, QStringLiteral("Foto")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        QVERIFY(addItem(db(), 3, 1, QStringLiteral("1"), QStringLiteral("Con foto"), 0, 0, {}, picture));
        // This item points at a file that does not exist, so it gets no picture file and an empty
        // cell.
        QVERIFY(addItem(db(), 4, 1, QStringLiteral("2"), QStringLiteral("Senza"), 0, 0, {}, m_folder->filePath("manca.jpg")));
        catalogue::Options o = options();
        o.backgroundPicture = background;
        const auto written = catalogue::write(db(), o);
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(files(written->folder),
                 (QStringList{ownList, "EL00000003.html", "EL00000003.jpeg", "EL00000004.html", "back", "index.html"}));
        QVERIFY(lines(written->folder + QStringLiteral("/EL00000003.html"))
                    .contains(QStringLiteral("<td width=\"20%\" height=\"19\"><p align=\"center\"><img src=\"EL00000003.jpeg\"></td>")));
        // Element 12 of the split page is the picture cell, where the other item has its img tag.
        QCOMPARE(lines(written->folder + QStringLiteral("/EL00000004.html")).at(12), QStringLiteral("<td></td>"));
        // The index and the pictureless item page both name the copied background in their body
        // tag.
        for (const QString &page : {QStringLiteral("/index.html"), QStringLiteral("/EL00000004.html")})
            QCOMPARE(lines(written->folder + page).at(5), QStringLiteral("<body background=\"back\" bgcolor=\"#FFFFFF\" text=\"#000000\">"));
    }

    // A second run replaces the first run's files and nothing else: the page and picture of
    // an item deleted in between and a background no longer chosen go; a note, a picture, a
    // name that merely looks like the catalogue's, a hidden file and a sub-folder stay.
    void regeneratingRemovesOnlyTheCataloguesOwnFiles()
    {
        // The first run copies both pictures and the background as back.png, giving the baseline
        // listing below.
        QVERIFY(addList(db(), 1, QStringLiteral("Listino")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        QVERIFY(addItem(db(), 1, 1, QStringLiteral("1"), QStringLiteral("Uno"), 0, 0, {},
                        makePicture(m_folder->filePath(QStringLiteral("uno.png")))));
        QVERIFY(addItem(db(), 2, 1, QStringLiteral("2"), QStringLiteral("Due"), 0, 0, {},
                        makePicture(m_folder->filePath(QStringLiteral("due.png")))));
        catalogue::Options o = options();
        o.backgroundPicture = makePicture(m_folder->filePath(QStringLiteral("sfondo.png")));
        QVERIFY(catalogue::write(db(), o));
        const QString path = folder(QStringLiteral("Listino"));
        QCOMPARE(files(path), (QStringList{ownList, "EL00000001.html", "EL00000001.png", "EL00000002.html",
                                           "EL00000002.png", "back.png", "index.html"}));

        // User files: a hidden one, plain ones and "index.css", whose name starts like the
        // catalogue's index; a sub-folder then holds a name the catalogue once used.
        const QStringList users{".nascosto", "foto.jpg", "index.css", "note.txt"};
        for (const QString &name : users)
            QVERIFY(makeFile(path + u'/' + name));
        QVERIFY(QDir(path).mkpath(QStringLiteral("immagini")));
        QVERIFY(makeFile(path + QStringLiteral("/immagini/EL00000001.png")));
        // Between runs item 1 goes, item 2's picture changes to a .jpeg source, and the second run
        // uses options() without a background.
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 1")));
        QVERIFY(exec(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"strImmagine\" = ? WHERE \"IDVoceListino\" = 2"),
                     {makePicture(m_folder->filePath(QStringLiteral("due.jpeg")))}));
        const auto written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));

        // Of the first run's files only item 2's page survives, its picture now .jpeg;
        // EL00000001.*, EL00000002.png and back.png are gone, and every user file is untouched.
        QStringList expected = users + QStringList{ownList, "EL00000002.html", "EL00000002.jpeg", "index.html"};
        expected.sort();
        QCOMPARE(files(path), expected);
        for (const QString &name : users)
            QCOMPARE(read(path + u'/' + name), QByteArray("dell'utente"));
        QCOMPARE(read(path + QStringLiteral("/immagini/EL00000001.png")), QByteArray("dell'utente"));
        // Publishing sends the user's files beside the pages, never the catalogue's own list.
        QVERIFY(!ftp::Publisher::localFiles(path).contains(ownList));
        QVERIFY(ftp::Publisher::localFiles(path).contains(QStringLiteral("note.txt")));
    }

    // A list titled like a folder that was never a catalogue adds its pages to it; once the
    // list has no levels, its pages go and the folder is as it was.
    void aFolderThatWasNeverACatalogueKeepsItsFiles()
    {
        // The folder already holds names shaped like catalogue files, EL00000099.html and
        // back.jpg, plus a sub-folder; no run listed them, so none may be deleted.
        const QString path = folder(QStringLiteral("Sito"));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/foto")));
        const QStringList users{"EL00000099.html", "back.jpg", "foto.jpg", "note.txt"};
        for (const QString &name : users)
            QVERIFY(makeFile(path + u'/' + name));
        QVERIFY(addList(db(), 1, QStringLiteral("Sito")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        QVERIFY(addItem(db(), 1, 1, QStringLiteral("1"), QStringLiteral("Uno")));
        QVERIFY(catalogue::write(db(), options()));
        QStringList expected = users + QStringList{ownList, "EL00000001.html", "index.html"};
        expected.sort();
        QCOMPARE(files(path), expected);

        // With no levels left, the run writes no pages and removes even its own list, so the
        // listing equals the user files exactly.
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblVociListini\"")));
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblLivelli\"")));
        const auto written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(written->pages, 0);
        QCOMPARE(files(path), users);
        for (const QString &name : users)
            QCOMPARE(read(path + u'/' + name), QByteArray("dell'utente"));
        QVERIFY(QDir(path + QStringLiteral("/foto")).exists());
    }

    // The list of the catalogue's files deletes only names of the catalogue's shapes, and a
    // file that is not such a list deletes nothing.
    void aListNotWrittenByTheCatalogueDeletesNothing_data()
    {
        QTest::addColumn<QByteArray>("list");
        // The first row has the right first line but names that are no page or picture of the
        // catalogue: a plain file, a path leaving the folder, a sub-folder and an absolute path.
        // The second row has a different first line, so even a page-shaped name is kept.
        QTest::newRow("other names") << QByteArray("BRENZOLA CATALOGO 1\nnote.txt\n../fuori.txt\nfoto\n/tmp\n");
        QTest::newRow("not the catalogue's") << QByteArray("ELENCO\nEL00000009.html\n");
    }

    void aListNotWrittenByTheCatalogueDeletesNothing()
    {
        QFETCH(QByteArray, list);
        const QString path = folder(QStringLiteral("Listino"));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/foto")));
        const QStringList users{"EL00000009.html", "note.txt"};
        for (const QString &name : users)
            QVERIFY(makeFile(path + u'/' + name));
        // fuori.txt sits beside the list folder, where "../fuori.txt" in the list would point.
        QVERIFY(makeFile(m_folder->filePath(QStringLiteral("fuori.txt"))));
        QVERIFY(makeFile(path + u'/' + ownList, list));
        QVERIFY(addList(db(), 1, QStringLiteral("Listino")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        QVERIFY(catalogue::write(db(), options()));
        QCOMPARE(files(path), (QStringList{ownList, "EL00000009.html", "index.html", "note.txt"}));
        QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("fuori.txt"))));
        QVERIFY(QDir(path + QStringLiteral("/foto")).exists());
        // The list is rewritten with its first line and only what this run wrote: one level
        // without items gives index.html alone.
        QCOMPARE(read(path + u'/' + ownList), QByteArray("BRENZOLA CATALOGO 1\nindex.html\n"));
    }

    // A link in the folder, wherever it points, is never written or deleted through: a page
    // of that name replaces the link itself, an old page's name that is now a link stays.
    void linksInTheFolderAreNotFollowed()
    {
        QVERIFY(addList(db(), 1, QStringLiteral("Listino")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        QVERIFY(addItem(db(), 1, 1, QStringLiteral("1"), QStringLiteral("Uno")));
        QVERIFY(addItem(db(), 2, 1, QStringLiteral("2"), QStringLiteral("Due")));
        QVERIFY(catalogue::write(db(), options()));
        const QString path = folder(QStringLiteral("Listino"));
        const QString outside = m_folder->filePath(QStringLiteral("fuori.html"));
        QVERIFY(makeFile(outside));
        // Two pages of the first run are replaced by links to a file outside the folder.
        for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("EL00000001.html")}) {
            QVERIFY(QFile::remove(path + u'/' + name));
            QVERIFY(QFile::link(outside, path + u'/' + name));
        }
        // Item 1 is gone, so its link carries an old page name that must stay; index.html is
        // written again and must replace its link, not the outside file.
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 1")));
        auto written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(read(outside), QByteArray("dell'utente"));
        QVERIFY(!QFileInfo(path + QStringLiteral("/index.html")).isSymLink());
        QVERIFY(read(path + QStringLiteral("/index.html")).startsWith("<html>"));
        QVERIFY(QFileInfo(path + QStringLiteral("/EL00000001.html")).isSymLink());
        QCOMPARE(files(path), (QStringList{ownList, "EL00000001.html", "EL00000002.html", "index.html"}));

        // Nor is the catalogue's own list read or written through a link.
        QVERIFY(QFile::remove(path + u'/' + ownList));
        QVERIFY(QFile::link(outside, path + u'/' + ownList));
        written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(read(outside), QByteArray("dell'utente"));
        QVERIFY(!QFileInfo(path + u'/' + ownList).isSymLink());
        // The link standing for EL00000001.html is not listed, since this run did not write it.
        QCOMPARE(read(path + u'/' + ownList), QByteArray("BRENZOLA CATALOGO 1\nEL00000002.html\nindex.html\n"));
    }

    // A run that stops half-way still lists what it wrote, so the next run can replace it.
    void aRunThatStopsHalfWayIsCleanedUpByTheNext()
    {
        QVERIFY(addList(db(), 1, QStringLiteral("Listino")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        QVERIFY(addItem(db(), 1, 1, QStringLiteral("1"), QStringLiteral("Uno")));
        QVERIFY(catalogue::write(db(), options()));
        QVERIFY(addItem(db(), 2, 1, QStringLiteral("2"), QStringLiteral("Due")));
        QVERIFY(addItem(db(), 3, 1, QStringLiteral("3"), QStringLiteral("Tre")));
        const QString path = folder(QStringLiteral("Listino"));
        // A directory with item 3's page name makes writing that page fail, after item 2's page
        // has been written.
        QVERIFY(QDir(path).mkdir(QStringLiteral("EL00000003.html")));
        const auto failed = catalogue::write(db(), options());
        QVERIFY(!failed);
        QVERIFY2(failed.error().contains(QStringLiteral("EL00000003.html")), qPrintable(failed.error()));
        // Item 2's page stays behind and must be in the list the failed run left.
        QVERIFY(QFile::exists(path + QStringLiteral("/EL00000002.html")));

        QVERIFY(QDir(path).rmdir(QStringLiteral("EL00000003.html")));
        // Item 2 is deleted before the next run, so its page goes only if the failed run listed
        // it; the pages of items 1 and 3 remain.
        QVERIFY(exec(db(), QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 2")));
        const auto written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(files(path), (QStringList{ownList, "EL00000001.html", "EL00000003.html", "index.html"}));
    }

    void theFolderNameStaysInsideTheDestination_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Listino 2001" << "Listino 2001";
        // Slashes and backslashes become "_", while the dots between them stay.
        QTest::newRow("slashes") << "a/../b\\c" << "a_.._b_c";
        // The names "." and "..", the empty title and control characters each become "_".
        QTest::newRow("dot dot") << ".." << "_";
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("control") << QStringLiteral("a\tb") << "a_b";
        // Qt takes a path that starts with ":" for one of its resources.
        QTest::newRow("colon first") << ":Listino" << ":Listino";
    }

    void theFolderNameStaysInsideTheDestination()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(catalogue::folderName(title), name);
        QVERIFY(addList(db(), 1, title));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        catalogue::Options o = options();
        o.withListHeader = true;
        const auto written = catalogue::write(db(), o);
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(written->folder, folder(name));
        // The folder's parent is the destination itself, so no title can lead out of it.
        QCOMPARE(QFileInfo(written->folder).absoluteDir().absolutePath(), QDir(m_folder->path()).absolutePath());
        // The pages still show the title as it is.
        QVERIFY(read(written->folder + QStringLiteral("/index.html")).contains(title.toUpper().toLatin1() + " [09/03/2001]"));
    }

    void aMissingListWritesNothingAndAListWithoutLevelsOnlyItsFolder()
    {
        // List 5 does not exist: write still succeeds, reports listFound false and creates
        // nothing, not even a folder.
        auto written = catalogue::write(db(), options(5));
        QVERIFY(written);
        QVERIFY(!written->listFound);
        QVERIFY(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

        QVERIFY(addList(db(), 5, QStringLiteral("Vuoto")));
        written = catalogue::write(db(), options(5));
        QVERIFY(written);
        QVERIFY(written->listFound);
        QCOMPARE(written->pages, 0);
        // A list without levels gets its folder, but neither an index nor its own list.
        QVERIFY(QDir(folder(QStringLiteral("Vuoto"))).exists());
        QVERIFY(files(folder(QStringLiteral("Vuoto"))).isEmpty());
    }

    // A folder that cannot be made stops the writing with its path.
    void aFailureNamesThePath()
    {
        QVERIFY(addList(db(), 1, QStringLiteral("Listino")));
        QVERIFY(addLevel(db(), 1, 1, 0, QStringLiteral("A")));
        // A plain file at the folder's path blocks making the folder.
        QFile blocker(folder(QStringLiteral("Listino")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto written = catalogue::write(db(), options());
        QVERIFY(!written);
        QVERIFY2(written.error().contains(QStringLiteral("Listino")), qPrintable(written.error()));
    }
};

// Runs every private slot as a test under a non-GUI application object.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
