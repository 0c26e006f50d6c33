// The "Moderno" catalogue: one UTF-8 HTML5 page for a list with nesting, two currencies and
// pictures, its texts escaped, its pictures made small, its site map, and HTML Tidy's verdict.
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "web/CatalogueWriter.h"
#include "web/ModernCatalogue.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::TestDatabase;

namespace {

// Reads the whole file as UTF-8 and returns the marker text "<missing>" when it cannot be opened,
// so a page that was never written fails the later startsWith and contains checks instead of
// looking like an empty page.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Lists plain files only, hidden ones included so the dot-named file the writer leaves shows up.
// The names are sorted case-sensitively, which puts "EL…" before "index.html", so comparing with a
// fixed QStringList does not depend on the order the directory returns them in.
QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Writes a solid-colour picture whose format QImage::save picks from the extension. An empty
// result on failure makes buildList fail as a whole.
QString makePicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path) ? path : QString();
}

// The text between the first `from` and the next `to` after it.
QString between(const QString &page, const QString &from, const QString &to)
{
    // No match for `from` gives an empty string, and so do the contains checks that follow on it.
    const qsizetype start = page.indexOf(from);
    if (start < 0)
        return {};
    // The search for `to` starts after the end of `from`, so between(page, "<nav", "</nav>")
    // returns the nav's attributes and content but neither tag.
    const qsizetype end = page.indexOf(to, start + from.size());
    return end < 0 ? QString() : page.mid(start + from.size(), end - start - from.size());
}

} // namespace

// init gives each test a fresh database holding the list built by buildList. The catalogue is
// written under the shared temporary folder, and cleanup drops the database and the written site
// so no test sees another's files.
class TestModernCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;
    // Lives as long as the test object. The source pictures that buildList makes are rewritten on
    // every init; only the "sito" output folder is removed between tests.
    QTemporaryDir m_dir;
    // Valid only after init has created m_t.
    QSqlDatabase db() const { return m_t->db(); }

    // Ferramenta (list 1, second currency "Lire"):
    //   Utensili ── Martelli (item 3 with a large picture) ── item 1 "<script>" with a small one
    //   Viteria (item 2, notes on two lines)
    // Altro (list 2): an item that must not show.
    bool buildList()
    {
        // The large picture must exceed catalogue::thumbnailSide so a reduced copy is made, while
        // the small one stays under it and keeps its 120×60 size. One is PNG and one JPEG, so the
        // tests can see that each copy keeps its own extension.
        const QString large = makePicture(m_dir.filePath(QStringLiteral("grande.png")), 1200, 800);
        const QString small = makePicture(m_dir.filePath(QStringLiteral("piccola.jpg")), 120, 60);
        // The && chain stops at the first failed insert, so init fails rather than testing a
        // half-built list. The ? values bind in order: the small picture goes to item 1, the
        // two-line notes to item 2 and the large picture to item 3. Level 12 has parent 11 to give
        // one nested section. Level 20 and item 4 belong to list 2, to prove that another list is
        // left out.
        return !large.isEmpty() && !small.isEmpty()
            && exec(db(), QStringLiteral("INSERT INTO \"tblValute\" (\"IDValuta\", \"strDenominazione\", \"curCambio\") "
                                         "VALUES (5, 'Lire', 19362700)"))
            && exec(db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"strIntestazione\", "
                                         "\"datData\", \"IDValuta2\") VALUES (1, 'Ferramenta', 'Prezzi IVA <inclusa>', ?, 5), "
                                         "(2, 'Altro', '', ?, 0)"),
                    {QDate(2026, 12, 1), QDate(2026, 12, 1)})
            && exec(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                         "\"strDescrizione\") VALUES (10, 0, 1, 'Viteria'), (11, 0, 1, 'Utensili'), "
                                         "(12, 11, 1, 'Martelli & co'), (20, 0, 2, 'Nascosto')"))
            && exec(db(), QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                         "\"strDescrizione\", \"strUnitàDiMisura\", \"curPrezzoValutaBase\", "
                                         "\"curPrezzoValuta2\", \"strAnnotazioni\", \"strImmagine\") VALUES "
                                         "(1, 12, 'M-1', '<script>alert(1)</script>', 'pz', 12345000, 239030000, '', ?), "
                                         "(2, 10, 'V-2', 'Vite \"testa\" piana', 'kg', 149900, 2902000, ?, ''), "
                                         "(3, 12, 'M-3', 'Mazza', 'pz', 250000, 4840000, '', ?), "
                                         "(4, 20, 'X-4', 'Altro listino', 'pz', 10000, 0, '', '')"),
                    {small, QStringLiteral("Zincata\nconfezione da 100"), large});
    }

    // listId 1 selects "Ferramenta". The header and footer hold "<" and "&" so the escaping of
    // option texts can be checked, and the destination is the "sito" folder that cleanup removes.
    catalogue::Options options() const
    {
        catalogue::Options o;
        o.theme = catalogue::Theme::Modern;
        o.listId = 1;
        o.destination = m_dir.filePath(QStringLiteral("sito"));
        o.header = QStringLiteral("Listino <2026>");
        o.footer = QStringLiteral("Grazie & arrivederci");
        o.withListHeader = true;
        return o;
    }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        QVERIFY(m_dir.isValid());
        // Resetting first closes the previous database before the next one is built; make_unique
        // alone would construct the new one while the old one still existed.
        m_t.reset();
        m_t = std::make_unique<TestDatabase>();
        QVERIFY2(db().isOpen(), qPrintable(m_t->error()));
        QVERIFY(buildList());
    }

    void cleanup()
    {
        // The database goes before the written site is deleted. The source pictures stay in m_dir.
        m_t.reset();
        QDir(m_dir.filePath(QStringLiteral("sito"))).removeRecursively();
    }

    void thePageHoldsTheListInTreeOrder()
    {
        const Result<catalogue::Written> written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(written->pages, 1);
        const QString page = readText(written->folder + QStringLiteral("/index.html"));
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"it\">")));
        QVERIFY(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(page.contains(QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">")));
        QVERIFY(page.contains(QStringLiteral("@media print")));
        // Nothing comes from another site.
        QVERIFY(!page.contains(QStringLiteral("http://")) && !page.contains(QStringLiteral("https://")));

        // The navigation names the top levels only, in reading order.
        const QString nav = between(page, QStringLiteral("<nav"), QStringLiteral("</nav>"));
        // Two entries: Utensili and Viteria are list 1's only top levels, since "Nascosto" belongs
        // to list 2 and Martelli is nested.
        QCOMPARE(nav.count(QStringLiteral("<li>")), 2);
        // L11 comes before L10 although 10 is the smaller id, so the expected order follows the
        // descriptions, Utensili before Viteria, and not the ids.
        QVERIFY(nav.indexOf(QStringLiteral("#L11")) < nav.indexOf(QStringLiteral("#L10")));
        QVERIFY(!nav.contains(QStringLiteral("#L12")));

        // Sections nest as the levels do, each heading one step deeper.
        const QString main = between(page, QStringLiteral("<main>"), QStringLiteral("</main>"));
        // Captures the level id and the heading depth of each section opening. The heading is
        // expected right after a newline, so "11/2" means section L11 opens with an h2.
        const QRegularExpression opening(QStringLiteral("<section id=\"L(\\d+)\">\\n<h(\\d)>"));
        QStringList order;
        for (const QRegularExpressionMatch &m : opening.globalMatch(main))
            order.append(m.captured(1) + u'/' + m.captured(2));
        // Depth first: Martelli (12) opens one heading deeper inside Utensili, and only then does
        // Viteria (10) follow, back at h2.
        QCOMPARE(order, (QStringList{"11/2", "12/3", "10/2"}));
        // Whatever lies between the openings of L11 and L10 must contain L12, which proves L12
        // opens inside Utensili before Viteria starts.
        const QString tools = between(main, QStringLiteral("<section id=\"L11\">"), QStringLiteral("<section id=\"L10\">"));
        QVERIFY(tools.contains(QStringLiteral("<section id=\"L12\">")));
        QVERIFY(!main.contains(QStringLiteral("X-4")));

        // An item: code, description, unit, price with the euro, the second currency, notes.
        const QString screw = between(main, QStringLiteral("<article class=\"voce\" id=\"EL00000002\""), QStringLiteral("</article>"));
        // The article id is the item id zero-padded to eight digits (item 2 gives EL00000002). Its
        // text is printed on failure to show what was written instead.
        QVERIFY2(screw.contains(QStringLiteral("<span class=\"codice\">V-2</span>")), qPrintable(screw));
        QVERIFY(screw.contains(QStringLiteral("Vite &quot;testa&quot; piana")));
        // Worked numbers from the fixture: a stored 149900 is expected as "14,99", with a comma
        // for decimals and a non-breaking space before the euro sign. The second currency's
        // 2902000 becomes "290,20", followed by the currency's name after an ordinary space.
        QVERIFY(screw.contains(QStringLiteral("<p class=\"prezzo\">14,99\u00a0€</p>")));
        QVERIFY(screw.contains(QStringLiteral("<p class=\"prezzo2\">290,20 Lire</p>")));
        QVERIFY(screw.contains(QStringLiteral("<p class=\"unita\">Unità: kg</p>")));
        // The newline stored in the notes must turn into <br>.
        QVERIFY(screw.contains(QStringLiteral("<p class=\"note\">Zincata<br>confezione da 100</p>")));
        const QString hammer = between(main, QStringLiteral("id=\"EL00000001\""), QStringLiteral("</article>"));
        // A stored 12345000 is expected as "1.234,50": a dot groups the thousands.
        QVERIFY(hammer.contains(QStringLiteral("<p class=\"prezzo\">1.234,50\u00a0€</p>")));
        // Within a level the items go by code.
        QVERIFY(main.indexOf(QStringLiteral("id=\"EL00000001\"")) < main.indexOf(QStringLiteral("id=\"EL00000003\"")));

        // The list's own header and the footer, escaped.
        QVERIFY(page.contains(QStringLiteral("Prezzi IVA &lt;inclusa&gt;")));
        // The page title comes from the header option, escaped like the database texts.
        QVERIFY(page.contains(QStringLiteral("<title>Listino &lt;2026&gt;</title>")));
        QVERIFY(page.contains(QStringLiteral("Grazie &amp; arrivederci")));
        QVERIFY(page.contains(QStringLiteral("Martelli &amp; co")));
    }

    // A description "<script>" shows as text, wherever the page repeats it.
    void textFromTheDatabaseIsEscaped()
    {
        const Result<catalogue::Written> written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        const QString page = readText(written->folder + QStringLiteral("/index.html"));
        // The description appears in three places: its paragraph, the picture's alt text and the
        // data-testo attribute, which joins code, description and unit with spaces. Each place
        // must be escaped.
        QVERIFY(!page.contains(QStringLiteral("<script>alert")));
        QVERIFY(page.contains(QStringLiteral("<p class=\"descrizione\">&lt;script&gt;alert(1)&lt;/script&gt;</p>")));
        QVERIFY(page.contains(QStringLiteral("alt=\"&lt;script&gt;alert(1)&lt;/script&gt;\"")));
        QVERIFY(page.contains(QStringLiteral("data-testo=\"M-1 &lt;script&gt;alert(1)&lt;/script&gt; pz\"")));
        // The page's one script tag is its own. An unescaped description anywhere would raise this
        // count.
        QCOMPARE(page.count(QStringLiteral("<script>")), 1); // the page's own search
    }

    // A picture larger than the page shows becomes a copy of at most 400 pixels, linked to the
    // whole picture; a small one keeps its size.
    void picturesAreMadeSmallAndLinked()
    {
        const Result<catalogue::Written> written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        // Each picture is copied under the item's name with its extension kept: item 3's PNG stays
        // .png. Both items also get a "-mini.jpg", even the small picture of item 1.
        QCOMPARE(files(written->folder), (QStringList{".brenzola-catalogo", "EL00000001-mini.jpg", "EL00000001.jpg",
                                                      "EL00000003-mini.jpg", "EL00000003.png", "index.html"}));
        const QImage large(written->folder + QStringLiteral("/EL00000003-mini.jpg"));
        // The expected size is computed the same way the copy must be: 1200×800 fitted into a
        // thumbnailSide square keeps a 3:2 ratio, so the width equals the side and the height is
        // two thirds of it.
        const QSize fitted = QSize(1200, 800).scaled(catalogue::thumbnailSide, catalogue::thumbnailSide, Qt::KeepAspectRatio);
        QCOMPARE(large.size(), fitted);
        const QImage small(written->folder + QStringLiteral("/EL00000001-mini.jpg"));
        QCOMPARE(small.size(), QSize(120, 60));
        const QString page = readText(written->folder + QStringLiteral("/index.html"));
        // The link points at the full copy, while the img width and height give the reduced size
        // just computed.
        QVERIFY(page.contains(QStringLiteral("<a href=\"EL00000003.png\"><img src=\"EL00000003-mini.jpg\" width=\"%1\" "
                                             "height=\"%2\" alt=\"Mazza\" loading=\"lazy\"></a>")
                                  .arg(fitted.width())
                                  .arg(fitted.height())));
    }

    // Written again without a picture, and then as the classic pages, the folder holds only
    // what the last run wrote.
    void anotherRunRemovesWhatItNoLongerWrites()
    {
        catalogue::Options o = options();
        QVERIFY(catalogue::write(db(), o));
        // Item 3 loses its picture, so the second run must delete both EL00000003 files it wrote
        // before.
        QVERIFY(exec(db(), QStringLiteral("UPDATE \"tblVociListini\" SET \"strImmagine\" = '' WHERE \"IDVoceListino\" = 3")));
        const Result<catalogue::Written> again = catalogue::write(db(), o);
        QVERIFY2(again, qPrintable(again.error()));
        QCOMPARE(files(again->folder),
                 (QStringList{".brenzola-catalogo", "EL00000001-mini.jpg", "EL00000001.jpg", "index.html"}));
        // The classic theme writes one page per item and no "-mini" copies. Item 1's picture copy
        // stays because item 1 still has a picture, and every "-mini" file is removed.
        o.theme = catalogue::Theme::Classic;
        QVERIFY(catalogue::write(db(), o));
        QCOMPARE(files(again->folder), (QStringList{".brenzola-catalogo", "EL00000001.html", "EL00000001.jpg",
                                                    "EL00000002.html", "EL00000003.html", "index.html"}));
    }

    // With the company's web site known, a site map names the page.
    void aSiteMapWhenTheCompanyHasASite()
    {
        QVERIFY(catalogue::write(db(), options()));
        // With no site in the company record, no site map is written.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("sito/Ferramenta/sitemap.xml"))));
        QVERIFY(exec(db(), QStringLiteral("UPDATE \"tblAnagraficaDitta\" SET \"strDenominazione\" = 'Brenzola & figli', "
                                          "\"strSitoWeb\" = 'www.esempio.it/listino'")));
        const Result<catalogue::Written> written = catalogue::write(db(), options());
        QVERIFY2(written, qPrintable(written.error()));
        const QString map = readText(written->folder + QStringLiteral("/sitemap.xml"));
        QVERIFY2(map.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")), qPrintable(map));
        QVERIFY(map.contains(QStringLiteral("<loc>https://www.esempio.it/listino/index.html</loc>")));
        // The company name shows in the address block, escaped.
        QVERIFY(readText(written->folder + QStringLiteral("/index.html"))
                    .contains(QStringLiteral("<address><strong>Brenzola &amp; figli</strong>")));
    }

    // HTML Tidy finds no error in the page (warnings aside).
    void tidyFindsNoError()
    {
        const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
        // A missing tidy fails the test instead of skipping it.
        QVERIFY2(!tidy.isEmpty(), "HTML Tidy is not installed: scripts/setup.sh installs it");
        QVERIFY(exec(db(), QStringLiteral("UPDATE \"tblAnagraficaDitta\" SET \"strDenominazione\" = 'Ditta', "
                                          "\"strIndirizzo\" = 'Via Roma 1', \"strCittà\" = 'Brescia'")));
        catalogue::Options o = options();
        // Markup in the upper text must still leave a page Tidy accepts. Whether the markup is
        // kept or escaped is not checked here.
        o.upperText = QStringLiteral("Sconti <b>per</b> quantità");
        const Result<catalogue::Written> written = catalogue::write(db(), o);
        QVERIFY2(written, qPrintable(written.error()));
        QProcess run;
        // -e reports errors only, -q drops the banner and summary, and -utf8 reads the page as
        // UTF-8.
        run.start(tidy, {QStringLiteral("-e"), QStringLiteral("-q"), QStringLiteral("-utf8"),
                         written->folder + QStringLiteral("/index.html")});
        QVERIFY(run.waitForFinished(30000));
        const QString report = QString::fromUtf8(run.readAllStandardError() + run.readAllStandardOutput());
        // Tidy exits with 0 when clean, 1 for warnings and 2 for errors, so 1 is allowed.
        QVERIFY2(run.exitCode() < 2, qPrintable(report));
        QVERIFY2(!report.contains(QStringLiteral("Error:")), qPrintable(report));
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestModernCatalogue)
#include "tst_moderncatalogue.moc"
