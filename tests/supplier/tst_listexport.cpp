/*
 * Checks the price-list export against a database built by buildFixture: two lists, nested levels,
 * and items whose amounts exercise rounding, quoting and ordering. CSV output is compared byte for
 * byte. XLSX output is read back twice: through supplier::readFile for the values, and through
 * libzip and QXmlStreamReader for how each cell is stored and formatted. Each test gets a fresh
 * database and temporary folder from init(). exportList takes the list id, an optional level (none
 * for the whole list), the target path, whose suffix picks the format, and the level style.
 */
#include "core/Money.h"
#include "supplier/ListExport.h"
#include "supplier/SupplierFile.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::TestDatabase;
using listexport::LevelStyle;

Q_DECLARE_METATYPE(brenzola::listexport::LevelStyle)

namespace {

// Turns fixture money text such as 1234,5 into the integer units that the item columns store,
// through the same readMoney the program uses.
qint64 units(const char *text)
{
    return readMoney(QString::fromLatin1(text)).units();
}

// The list shows code, description, cost, markup (percentage and amount), both prices and
// notes, most under names of its own; the unit is stored but not shown, and the notes'
// caption was left empty.
bool addList(QSqlDatabase db)
{
    // List 2 exists only so that its level and item can be shown never to leak into list 1's
    // export.
    if (!exec(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Ferramenta'), "
                                 "(2, 'Altro')")))
        return false;
    const QList<QPair<QString, QString>> shown{
        {QStringLiteral("strCodice"), QStringLiteral("Cod.")},
        {QStringLiteral("strDescrizione"), QStringLiteral("Articolo")},
        {QStringLiteral("strCosto"), QStringLiteral("Costo netto")},
        {QStringLiteral("strRicarico"), QStringLiteral("Ricarico")},
        {QStringLiteral("strValutaBase"), QStringLiteral("Prezzo €")},
        {QStringLiteral("strValuta2"), QStringLiteral("Prezzo $")},
        {QStringLiteral("strAnnotazioni"), QStringLiteral("  ")},
    };
    for (const auto &[caption, text] : shown) {
        // Each caption column's flag is its name with str replaced by bol; for example, strCodice
        // turns on bolCodice, and each pair is set in its own update on list 1.
        const QString flag = QStringLiteral("bol") + caption.mid(3);
        const QString set = QStringLiteral("UPDATE \"tblListini\" SET \"%1\" = ?, \"%2\" = ? WHERE \"IDListino\" = 1");
        if (!exec(db, set.arg(caption, flag), {text, true}))
            return false;
    }
    // The unit gets a caption, but its bol flag is never set, so the export is expected to leave
    // it out.
    return exec(db, QStringLiteral("UPDATE \"tblListini\" SET \"strUnitàDiMisura\" = 'U.M.' WHERE \"IDListino\" = 1"));
}

bool addLevel(QSqlDatabase db, qint64 id, qint64 list, qint64 upper, const QString &description)
{
    return exec(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                   "\"strDescrizione\") VALUES (?, ?, ?, ?)"),
                {id, upper, list, description});
}

// Amounts are money text in the fixture's comma form and go through units() on insert; the code is
// taken as Latin-1.
struct Item {
    qint64 id;
    qint64 level;
    const char *code;
    QString description;
    const char *cost;
    const char *markupPercent;
    const char *markupAmount;
    const char *base;
    const char *second;
    QString notes;
};

// Every item gets unit PZ, which no export shows.
bool addItem(QSqlDatabase db, const Item &item)
{
    return exec(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                   "\"strUnitàDiMisura\", \"strDescrizione\", \"curCosto\", \"curRicaricoPercentuale\", "
                                   "\"curRicaricoImporto\", \"curPrezzoValutaBase\", \"curPrezzoValuta2\", "
                                   "\"strAnnotazioni\") VALUES (?, ?, ?, 'PZ', ?, ?, ?, ?, ?, ?, ?)"),
                {item.id, item.level, QString::fromLatin1(item.code), item.description, units(item.cost),
                 units(item.markupPercent), units(item.markupAmount), units(item.base), units(item.second), item.notes});
}

// List 1:  Chiodi (1 item) · Rondelle (empty) · Viti (2 items) ─ Autofilettanti (1 item).
// The items go in out of order; list 2 must never show up.
bool buildFixture(QSqlDatabase db)
{
    // V-2 needs quoting for its quotes and its semicolon, and V-10 for its line break; several
    // amounts carry more than two decimals so that rounding to the cent can be checked.
    const QList<Item> items{
        {100, 10, "V-2", QStringLiteral("Vite \"testa piana\""), "1234,5", "30", "370,35", "1604,85", "0,8288",
         QStringLiteral("Confezione da 100; zincate")},
        {101, 10, "V-10", QStringLiteral("Vite zincata"), "0,1", "33,3333", "0,0333", "0,1333", "0,0725",
         QStringLiteral("riga uno\r\nriga due")},
        {102, 11, "A-1", QStringLiteral("Autofilettante"), "2", "0", "0", "2,4", "0,0012", QString()},
        {103, 12, "C-1", QStringLiteral("Chiodo"), "1000000", "0,5", "5000", "1481,115", "0,765", QString()},
        {200, 20, "X-1", QStringLiteral("Altrove"), "1", "0", "0", "1", "1", QString()},
    };
    // Level 11 sits under 10, 13 has no items, and 20 belongs to list 2; the && chain stops at the
    // first failed insert.
    bool ok = addList(db) && addLevel(db, 10, 1, 0, QStringLiteral("Viti"))
        && addLevel(db, 11, 1, 10, QStringLiteral("Autofilettanti")) && addLevel(db, 12, 1, 0, QStringLiteral("Chiodi"))
        && addLevel(db, 13, 1, 0, QStringLiteral("Rondelle"))
        && addLevel(db, 20, 2, 0, QStringLiteral("Altro livello"));
    for (const Item &item : items)
        ok = ok && addItem(db, item);
    return ok;
}

// A level, or the whole list for 0.
std::optional<qint64> wholeOr(qint64 level)
{
    return level ? std::optional<qint64>(level) : std::nullopt;
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as <missing>, which errors() expects when the target
    // folder does not exist.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One part of a workbook, as stored in its zip.
QByteArray zipPart(const QString &archive, const char *part)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The part is read only if zip_stat finds it, since its size sizes the buffer; a short read
    // yields empty bytes rather than a partial part.
    if (zip_stat(zip, part, 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(zip, part, 0)) {
            bytes.resize(qsizetype(stat.size));
            if (zip_fread(file, bytes.data(), stat.size) != zip_int64_t(stat.size))
                bytes.clear();
            zip_fclose(file);
        }
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(zip);
    return bytes;
}

// How each cell of the first sheet is stored: "n <format>" for a number shown with that
// number format, "s" for a text, keyed by reference ("C2").
QHash<QString, QString> storedCells(const QString &archive)
{
    QXmlStreamReader styles(zipPart(archive, "xl/styles.xml"));
    // The built-in number formats 0 and 4 have no numFmt element of their own, so their codes are
    // seeded here; custom formats come from numFmt.
    QHash<int, QString> codes{{0, QStringLiteral("General")}, {4, QStringLiteral("#,##0.00")}};
    // Index i holds the number format of the i-th xf inside cellXfs, which is what a cell's s
    // attribute points to; the flag skips xf elements outside cellXfs.
    QList<int> formatOfStyle;
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement() && styles.name() == QLatin1String("numFmt"))
            codes.insert(styles.attributes().value(QLatin1String("numFmtId")).toInt(),
                         styles.attributes().value(QLatin1String("formatCode")).toString());
        else if (styles.isStartElement() && styles.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
            formatOfStyle.append(styles.attributes().value(QLatin1String("numFmtId")).toInt());
    }

    QHash<QString, QString> cells;
    QXmlStreamReader sheet(zipPart(archive, "xl/worksheets/sheet1.xml"));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement() || sheet.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = sheet.attributes();
        const QString type = a.value(QLatin1String("t")).toString();
        // A cell without s reads as style 0, and a style index past the list reads as format 0.
        const int format = formatOfStyle.value(a.value(QLatin1String("s")).toInt());
        // An empty t means a number, reported with its format code, or with the bare id when no
        // code is known; otherwise the type itself is kept, such as s for a shared string.
        cells.insert(a.value(QLatin1String("r")).toString(),
                     type.isEmpty() ? QStringLiteral("n ") + codes.value(format, QString::number(format)) : type);
    }
    return cells;
}

} // namespace

class TestListExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<QTemporaryDir> m_folder;

    QSqlDatabase db() const { return m_database->db(); }
    QString file(const QString &name) const { return m_folder->filePath(name); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        QVERIFY(buildFixture(db()));
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void cleanup()
    {
        // Dropped after each test, so rows added by one test, as in csvTextsCannotBeFormulas,
        // never reach another.
        m_database.reset();
        m_folder.reset();
    }

    // Every byte: the BOM, ";" between fields, decimal comma without grouping, prices to the
    // cent and percentages as stored, quotes only where a field needs them, CR LF; the
    // levels in reading order, each level's items by code ("V-10" before "V-2"), a level's
    // items before its sub-levels.
    void csvByteForByte_data()
    {
        QTest::addColumn<LevelStyle>("style");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<int>("items");
        QTest::addColumn<QByteArray>("expected");

        // Captions as set in addList: Ricarico yields both Ricarico % and Ricarico, the blank
        // notes caption gives Annotazioni, and the euro sign is UTF-8.
        const QByteArray captions =
            "Cod.;Articolo;Costo netto;Ricarico %;Ricarico;Prezzo \xE2\x82\xAC;Prezzo $;Annotazioni\r\n";
        // Worked rounding: base 1481,115 is written as 1481,12 and second 0,765 as 0,77, while the
        // 0,5 percentage keeps its stored digits.
        const QByteArray c1 = "C-1;Chiodo;1000000,00;0,5;5000,00;1481,12;0,77;\r\n";
        // 0,0333 and 0,0725 go to the cent as 0,03 and 0,07, while 33,3333 stays whole; the CR LF
        // inside the notes forces quotes.
        const QByteArray v10 = "V-10;Vite zincata;0,10;33,3333;0,03;0,13;0,07;\"riga uno\r\nriga due\"\r\n";
        const QByteArray v2 =
            "V-2;\"Vite \"\"testa piana\"\"\";1234,50;30;370,35;1604,85;0,83;\"Confezione da 100; zincate\"\r\n";
        const QByteArray a1 = "A-1;Autofilettante;2,00;0;0,00;2,40;0,00;\r\n";
        // The UTF-8 byte order mark.
        const QByteArray bom = "\xEF\xBB\xBF";

        // Heading-row style puts each level's path in the first of eight fields; Rondelle appears
        // though it is empty, and list 2's X-1 does not, so 4 items are counted and heading rows
        // are not.
        QTest::newRow("whole list, heading rows")
            << LevelStyle::HeadingRows << qint64(0) << 4
            << bom + captions + "Chiodi;;;;;;;\r\n" + c1 + "Rondelle;;;;;;;\r\n" + "Viti;;;;;;;\r\n" + v10 + v2
                   + "Viti > Autofilettanti;;;;;;;\r\n" + a1;
        // The path column adds Livello first and repeats the path on each item; the empty Rondelle
        // has no line at all.
        QTest::newRow("whole list, path column")
            << LevelStyle::PathColumn << qint64(0) << 4
            << bom + "Livello;" + captions + "Chiodi;" + c1 + "Viti;" + v10 + "Viti;" + v2 + "Viti > Autofilettanti;" + a1;
        QTest::newRow("one level with its sub-level, heading rows")
            << LevelStyle::HeadingRows << qint64(10) << 3
            << bom + captions + "Viti;;;;;;;\r\n" + v10 + v2 + "Viti > Autofilettanti;;;;;;;\r\n" + a1;
        // Level 11 exported alone still carries its path from the top.
        QTest::newRow("a sub-level keeps its whole path")
            << LevelStyle::PathColumn << qint64(11) << 1 << bom + "Livello;" + captions + "Viti > Autofilettanti;" + a1;
        // An empty level yields the captions, its heading and 0 items.
        QTest::newRow("an empty level")
            << LevelStyle::HeadingRows << qint64(13) << 0 << bom + captions + "Rondelle;;;;;;;\r\n";
    }

    void csvByteForByte()
    {
        QFETCH(LevelStyle, style);
        QFETCH(qint64, level);
        QFETCH(int, items);
        QFETCH(QByteArray, expected);

        // The upper-case .CSV suffix is expected to pick CSV.
        const listexport::Options options{1, wholeOr(level), file(QStringLiteral("listino.CSV")), style};
        const Result<int> written = listexport::exportList(db(), options);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QCOMPARE(written.value(), items);
        const QByteArray actual = read(options.path);
        // Comparing line by line first makes a failure report the first line that differs; the
        // loop runs to the longer list, so a missing or extra line shows up against an empty one.
        const QList<QByteArray> got = actual.split('\n');
        const QList<QByteArray> want = expected.split('\n');
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
            QCOMPARE(got.value(i), want.value(i));
        QCOMPARE(actual, expected);
    }

    // The workbook as a spreadsheet program reads it: the same rows as the CSV, amounts and
    // percentages stored as numbers (not as text) with every decimal they have, the amounts
    // shown with two.
    void xlsxHoldsNumbers()
    {
        const QString path = file(QStringLiteral("listino.xlsx"));
        const Result<int> written = listexport::exportList(db(), {1, std::nullopt, path, LevelStyle::PathColumn});
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QCOMPARE(written.value(), 4);

        // Number cells come back as doubles and are printed with up to 15 significant digits, so
        // 1481.115 appearing unrounded shows that the workbook keeps every decimal.
        const Result<supplier::Table> table = supplier::readFile(path);
        QVERIFY2(table.ok(), qPrintable(table.error()));
        const QList<QStringList> expected{
            {"Livello", "Cod.", "Articolo", "Costo netto", "Ricarico %", "Ricarico", "Prezzo €", "Prezzo $",
             "Annotazioni"},
            {"Chiodi", "C-1", "Chiodo", "1000000", "0.5", "5000", "1481.115", "0.765"},
            {"Viti", "V-10", "Vite zincata", "0.1", "33.3333", "0.0333", "0.1333", "0.0725", "riga uno\r\nriga due"},
            {"Viti", "V-2", "Vite \"testa piana\"", "1234.5", "30", "370.35", "1604.85", "0.8288",
             "Confezione da 100; zincate"},
            {"Viti > Autofilettanti", "A-1", "Autofilettante", "2", "0", "0", "2.4", "0.0012"},
        };
        // Number cells by the value they store, text cells by their text.
        QList<QStringList> stored;
        for (const supplier::Row &row : table->rows) {
            QStringList values;
            for (const supplier::Cell &cell : row.cells) {
                // Cells can skip columns, as empty notes do; the gap is filled with empty strings
                // so each value keeps its column position, and rows without notes end after eight
                // values.
                while (values.size() < cell.column)
                    values.append(QString());
                values.append(cell.isNumber ? QString::number(cell.number, 'g', 15) : cell.text);
            }
            stored.append(values);
        }
        QCOMPARE(stored, expected);

        const QHash<QString, QString> cells = storedCells(path);
        // Rows 2 to 5 are the four items; row 1 holds the captions.
        for (const char *row : {"2", "3", "4", "5"}) {
            for (const char *column : {"A", "B", "C", "I"}) {
                // Text columns are checked only where a cell exists, since empty notes leave no
                // cell.
                if (cells.contains(QLatin1String(column) + QLatin1String(row)))
                    QCOMPARE(cells.value(QLatin1String(column) + QLatin1String(row)), QStringLiteral("s"));
            }
            // D, F, G and H, the cost, markup amount and both prices, carry the two-decimal
            // format, while E, the percentage, stays General.
            for (const char *column : {"D", "F", "G", "H"})
                QCOMPARE(cells.value(QLatin1String(column) + QLatin1String(row)), QStringLiteral("n #,##0.00"));
            QCOMPARE(cells.value(QLatin1String("E") + QLatin1String(row)), QStringLiteral("n General"));
        }
    }

    void xlsxWithHeadingRowsAndOneLevel()
    {
        const QString path = file(QStringLiteral("viti.xlsx"));
        const Result<int> written = listexport::exportList(db(), {1, 11, path, LevelStyle::HeadingRows});
        QVERIFY2(written.ok(), qPrintable(written.error()));
        const Result<supplier::Table> table = supplier::readFile(path);
        QVERIFY2(table.ok(), qPrintable(table.error()));
        QCOMPARE(table->rows.size(), 3);
        // In heading-row style, the level row holds only its path, and that path is full even
        // though only level 11 is exported.
        QCOMPARE(table->rows.at(1).texts(), QStringList{"Viti > Autofilettanti"});
        QCOMPARE(table->rows.at(2).text(0), QStringLiteral("A-1"));
    }

    // A text that a spreadsheet would run as a formula goes out with an apostrophe before it,
    // so that opening the file runs nothing; numbers keep their minus; and the file reads
    // back through the import as the texts were typed.
    void csvTextsCannotBeFormulas()
    {
        QVERIFY(addLevel(db(), 14, 1, 0, QStringLiteral("=Pericolo")));
        // The code starts with a minus, the description with =, the notes with @, and the amounts
        // are negative; the next item starts with + and a tab, and its notes already begin with an
        // apostrophe.
        QVERIFY(addItem(db(), {104, 14, "-5", QStringLiteral("=HYPERLINK(\"http://x\";\"clic\")"), "-3,75", "0", "0",
                               "-4,5", "0", QStringLiteral("@SOMMA(A1)")}));
        QVERIFY(addItem(db(), {105, 14, "+7", QStringLiteral("\tTab"), "1", "0", "0", "1", "0", QStringLiteral("'=1")}));
        const QString path = file(QStringLiteral("pericolo.csv"));
        const Result<int> written = listexport::exportList(db(), {1, 14, path, LevelStyle::HeadingRows});
        QVERIFY2(written.ok(), qPrintable(written.error()));
        const QByteArray bytes = read(path);
        // Every risky text gains a leading apostrophe, so '=1 becomes ''=1, while the amounts
        // -3,75 and -4,50 are written as numbers without one; the description keeps its CSV
        // quoting around the apostrophe.
        QVERIFY2(bytes.contains("\r\n'=Pericolo;;;;;;;\r\n"
                                "'-5;\"'=HYPERLINK(\"\"http://x\"\";\"\"clic\"\")\";-3,75;0;0,00;-4,50;0,00;'@SOMMA(A1)\r\n"
                                "'+7;'\tTab;1,00;0;0,00;1,00;0,00;''=1\r\n"),
                 bytes.constData());

        // Read back through the import, the texts come without the added apostrophe; row 0 is the
        // captions, row 1 the level heading, rows 2 and 3 the items.
        const Result<supplier::Table> table = supplier::readFile(path);
        QVERIFY2(table.ok(), qPrintable(table.error()));
        QCOMPARE(table->rows.at(1).texts(), QStringList{"=Pericolo"});
        QCOMPARE(table->rows.at(2).texts(),
                 (QStringList{"-5", "=HYPERLINK(\"http://x\";\"clic\")", "-3,75", "0", "0,00", "-4,50", "0,00",
                              "@SOMMA(A1)"}));
        // Only the added apostrophe is removed, and the typed one stays.
        QCOMPARE(table->rows.at(3).text(7), QStringLiteral("'=1"));
    }

    // Each failure names the file and leaves what was there before untouched.
    void errors_data()
    {
        QTest::addColumn<qint64>("list");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a list that does not exist") << qint64(9) << qint64(0) << "listino.csv" << "il listino 9 non esiste";
        QTest::newRow("a level of another list")
            << qint64(1) << qint64(20) << "listino.xlsx" << "il livello 20 non fa parte del listino 1";
        // A level that does not exist gets the same message as a level from another list.
        QTest::newRow("a level that does not exist")
            << qint64(1) << qint64(77) << "listino.csv" << "il livello 77 non fa parte del listino 1";
        // An .ods suffix is refused, with the message naming the two accepted suffixes.
        QTest::newRow("a suffix that names no format") << qint64(1) << qint64(0) << "listino.ods" << ".xlsx o .csv";
        QTest::newRow("a folder that does not exist, csv")
            << qint64(1) << qint64(0) << "manca/listino.csv" << "Impossibile scrivere il file";
        QTest::newRow("a folder that does not exist, xlsx")
            << qint64(1) << qint64(0) << "manca/listino.xlsx" << "Impossibile scrivere il file";
    }

    void errors()
    {
        QFETCH(qint64, list);
        QFETCH(qint64, level);
        QFETCH(QString, name);
        QFETCH(QString, reason);

        const QString path = file(name);
        QFile previous(path);
        // Where the path can be created, a file with known content is put there first so the check
        // can prove that a failed export leaves it alone; in a missing folder the open fails, and
        // the file must stay absent.
        const bool canHoldOne = previous.open(QIODevice::WriteOnly);
        if (canHoldOne) {
            previous.write("vecchio");
            previous.close();
        }
        const Result<int> written =
            listexport::exportList(db(), {list, wholeOr(level), path, LevelStyle::HeadingRows});
        QVERIFY(!written.ok());
        QVERIFY2(written.error().contains(reason), qPrintable(written.error()));
        // The path is expected in native separators.
        QVERIFY2(written.error().contains(QDir::toNativeSeparators(path)), qPrintable(written.error()));
        QCOMPARE(read(path), canHoldOne ? QByteArray("vecchio") : QByteArray("<missing>"));
    }
};

// No widgets are used, so the plain core application is enough.
QTEST_GUILESS_MAIN(TestListExport)
#include "tst_listexport.moc"
