/*
 * Checks picture loading by number and kind, icon sizes, tree images, the hand cursor, pattern
 * fills and SetHandPointers. It also checks how a file is read into a record or model field in
 * blocks under a size limit, and the file and colour choosers that go through the dialog service.
 * initTestCase points BRENZOLA_PROGRAM_FOLDER at a folder inside the shared temporary directory.
 * init installs fresh scripted services before each test, so queued dialog answers, recorded calls
 * and shown messages never carry over. Widgets and pixmaps need an application object, so the test
 * uses QTEST_MAIN.
 */
#include "support/ScriptedServices.h"
#include "ui/PictureOperations.h"
#include "ui/Pictures.h"
#include "ui/Services.h"
#include "ui/WindowPictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace brenzola;
using brenzola::test::ScriptedServices;

namespace {

// Remembers the options of the last file dialog, which the scripted service does not keep.
class RecordingDialogs final : public DialogService {
public:
    // The options are stored and the preset answer is returned. While answer is unset it is
    // nullopt, so the chooser sees a cancelled dialog.
    std::optional<QString> openFile(const FileDialogOptions &options) override
    {
        last = options;
        return answer;
    }
    std::optional<QString> saveFile(const FileDialogOptions &options) override
    {
        last = options;
        return answer;
    }
    // The remaining dialogs answer as cancelled: no colour, no folder, no printer setup.
    std::optional<QColor> chooseColor(const QColor &, const QList<QColor> &) override { return std::nullopt; }
    QString chooseFolder(const QString &) override { return {}; }
    bool printerSetup() override { return false; }

    // Overwritten by every openFile or saveFile call, so a test clears it between calls.
    FileDialogOptions last;
    std::optional<QString> answer;
};

// A file of the given length whose bytes differ from block to block, so a block read twice
// or out of order shows.
QByteArray patternBytes(qsizetype length)
{
    // Uninitialized skips the zero fill, since the loop below writes every byte.
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char((i * 7 + i / 100000 * 13) & 0xff);
    return bytes;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failed open or a short write yields an empty path, which callers check with QVERIFY.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The two fields match the tblVociListini columns, and their values start null, which the failure
// tests rely on.
QSqlRecord pictureRecord()
{
    QSqlRecord record;
    record.append(QSqlField(QStringLiteral("IDVoceListino"), QMetaType(QMetaType::Int)));
    record.append(QSqlField(QStringLiteral("oleImmagine"), QMetaType(QMetaType::QByteArray)));
    return record;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private:
    // Reassigned in init. It gives access to the installed scripted dialogs and messages for
    // queuing answers and reading what was called or shown.
    ScriptedServices m_services;
    // Shared by every test and data function. Files written here are overwritten by name or
    // removed explicitly.
    QTemporaryDir m_dir;
    QString m_programFolder;

private slots:
    void initTestCase();
    void init();

    void everyNumberLoads_data();
    void everyNumberLoads();
    void picturesHaveTheSizeTheWindowsLayOut_data();
    void picturesHaveTheSizeTheWindowsLayOut();
    void unknownNumbersGiveNothing();
    void toolIconsCarryBothSizes();
    void treeImages_data();
    void treeImages();
    void handCursorPointsWithTheFingertip();

    void patternFillTilesFromTheRectanglesCorner();
    void patternFillWithoutPatternLeavesTheSurface();

    void setHandPointers_data();
    void setHandPointers();

    void pictureBlockSizes_data();
    void pictureBlockSizes();
    void loadFileIntoFieldStoresExactBytes_data();
    void loadFileIntoFieldStoresExactBytes();
    void loadFileIntoFieldWithEmptyOrMissingFile_data();
    void loadFileIntoFieldWithEmptyOrMissingFile();
    void loadFileIntoFieldWithEmptyPath();
    void pictureFilesUpToTheLimit_data();
    void pictureFilesUpToTheLimit();
    void loadFileIntoFieldFailures_data();
    void loadFileIntoFieldFailures();
    void loadFileIntoModelRow();

    void fileChoosers_data();
    void fileChoosers();
    void fileChoosersNameTheirKindOfFile();
    void chooseColor();
    void chooseColorCancelled();
};

void TestPictures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_programFolder = m_dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(m_programFolder));
    // Code that reads this variable finds an empty folder inside the temporary directory.
    qputenv("BRENZOLA_PROGRAM_FOLDER", m_programFolder.toUtf8());
}

void TestPictures::init()
{
    // Installs scripted dialog and message services for this test, so no answers, calls or
    // messages are left from the previous one.
    m_services = ScriptedServices::install();
}

void TestPictures::everyNumberLoads_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    const auto add = [](PictureKind kind, int number) {
        // Gif maps to "gif", Bitmap to "bmp", and any other kind (here Icon) to "ico". The same
        // mapping is repeated in everyNumberLoads.
        const char *folder = kind == PictureKind::Gif ? "gif" : kind == PictureKind::Bitmap ? "bmp" : "ico";
        QTest::addRow("%s/%d", folder, number) << int(kind) << number;
    };
    // Gif covers 101–138 plus the listed extra numbers, Bitmap covers 101–108 and Icon covers
    // 101–103, giving 66 rows in all.
    for (int n = 101; n <= 138; ++n)
        add(PictureKind::Gif, n);
    for (int n : {201, 202, 203, 204, 205, 301, 302, 303, 304, 305, 306, 501, 502, 503, 504, 601, 602})
        add(PictureKind::Gif, n);
    for (int n = 101; n <= 108; ++n)
        add(PictureKind::Bitmap, n);
    for (int n = 101; n <= 103; ++n)
        add(PictureKind::Icon, n);
}

void TestPictures::everyNumberLoads()
{
    QFETCH(int, kind);
    QFETCH(int, number);
    const QPixmap picture = cLoadResPicture::LoadResPicture(number, PictureKind(kind));
    QVERIFY(!picture.isNull());

    // The resources are in this program by linking brenzola_core alone: the plain resource
    // path works without going through the loader first.
    const char *folder = PictureKind(kind) == PictureKind::Gif ? "gif" : PictureKind(kind) == PictureKind::Bitmap ? "bmp" : "ico";
    // For example Gif 501 is read from ":/gif/501".
    QVERIFY(!QImage(QStringLiteral(":/%1/%2").arg(QLatin1String(folder)).arg(number)).isNull());
}

void TestPictures::picturesHaveTheSizeTheWindowsLayOut_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size");
    QTest::newRow("splash") << int(PictureKind::Gif) << 501 << QSize(400, 263);
    QTest::newRow("top-left corner") << int(PictureKind::Bitmap) << 101 << QSize(25, 25);
    QTest::newRow("top-right corner") << int(PictureKind::Bitmap) << 103 << QSize(141, 25);
    QTest::newRow("bottom-right corner") << int(PictureKind::Bitmap) << 108 << QSize(145, 5);
    QTest::newRow("minimise") << int(PictureKind::Gif) << 201 << QSize(17, 17);
    QTest::newRow("maximise") << int(PictureKind::Gif) << 202 << QSize(17, 17);
    QTest::newRow("close") << int(PictureKind::Gif) << 203 << QSize(17, 17);
}

void TestPictures::picturesHaveTheSizeTheWindowsLayOut()
{
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QSize, size);
    QCOMPARE(cLoadResPicture::LoadResPicture(number, PictureKind(kind)).size(), size);
}

void TestPictures::unknownNumbersGiveNothing()
{
    // 139 is one past the Gif run 101–138 and 109 one past the Bitmap run 101–108, so both edges
    // of the numbering are checked.
    QVERIFY(cLoadResPicture::LoadResPicture(139).isNull());
    QVERIFY(cLoadResPicture::LoadResPicture(109, PictureKind::Bitmap).isNull());
    QVERIFY(pictures::icon(999).isNull());
}

void TestPictures::toolIconsCarryBothSizes()
{
    // A tool icon holds both a 16 and a 22 pixel version.
    const QIcon tool = pictures::icon(106);
    QVERIFY(tool.availableSizes().contains(QSize(16, 16)));
    QVERIFY(tool.availableSizes().contains(QSize(22, 22)));
    // Pictures we draw ourselves come in one size only.
    QCOMPARE(pictures::icon(203).availableSizes(), QList<QSize>{QSize(17, 17)});
    QVERIFY(!pictures::windowIcon().isNull());
}

void TestPictures::treeImages_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("known");
    for (const char *key : {"Listino", "Cartella Chiusa", "Cartella Aperta", "Cestino Vuoto", "Cestino Pieno",
                            "Elemento", "Livello", "Prodotto", "Valuta"})
        QTest::newRow(key) << QString::fromLatin1(key) << true;
    // Keys match exactly: a small-letter spelling, a partial key and an empty key all give no
    // image.
    QTest::newRow("other letter case") << QStringLiteral("cartella chiusa") << false;
    QTest::newRow("unknown") << QStringLiteral("Cartella") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPictures::treeImages()
{
    QFETCH(QString, key);
    QFETCH(bool, known);
    const QIcon image = pictures::treeImage(key);
    // The icon must also render a 16-pixel pixmap, not merely be non-null.
    QCOMPARE(!image.isNull() && !image.pixmap(16).isNull(), known);
    // The key list and the image lookup must agree on every key.
    QCOMPARE(pictures::treeImageKeys().contains(key), known);
}

void TestPictures::handCursorPointsWithTheFingertip()
{
    const QCursor hand = pictures::handCursor();
    QCOMPARE(hand.shape(), Qt::BitmapCursor);
    QCOMPARE(hand.hotSpot(), QPoint(12, 1));
    // The hot spot sits on the drawing, not on a transparent corner.
    const QImage picture = hand.pixmap().toImage();
    // (12, 2) is the pixel just below the hot spot (12, 1).
    QVERIFY(qAlpha(picture.pixel(12, 2)) > 0);
}

void TestPictures::patternFillTilesFromTheRectanglesCorner()
{
    // Every pixel of the 2×3 pattern has its own colour, so any tiling offset changes the result.
    QImage pattern(2, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            pattern.setPixel(x, y, qRgb(40 * x, 70 * y, 200));

    QImage surface(20, 20, QImage::Format_RGB32);
    surface.fill(Qt::white);
    // 11×9 is not a multiple of 2×3, so the last column and row of tiles are cut, and the
    // rectangle covers columns 3–13 and rows 4–12.
    const QRect rect(3, 4, 11, 9);
    {
        // The painter is scoped so that painting finishes before the surface is read.
        QPainter painter(&surface);
        pictures::PatternFill(painter, QPixmap::fromImage(pattern), rect);
    }
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            // Tiles start at the rectangle's corner. For (4, 6) the expected pixel is pattern
            // ((4−3) % 2, (6−4) % 3) = (1, 2). Outside the rectangle the surface must stay white.
            const QRgb expected = rect.contains(x, y) ? pattern.pixel((x - rect.left()) % 2, (y - rect.top()) % 3) : qRgb(255, 255, 255);
            if (surface.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void TestPictures::patternFillWithoutPatternLeavesTheSurface()
{
    QImage surface(8, 8, QImage::Format_RGB32);
    surface.fill(Qt::white);
    const QImage before = surface;
    {
        QPainter painter(&surface);
        // A null pattern must draw nothing, so the surface stays equal to its copy.
        pictures::PatternFill(painter, QPixmap(), surface.rect());
    }
    QCOMPARE(surface, before);
}

void TestPictures::setHandPointers_data()
{
    QTest::addColumn<bool>("iconFlag");
    QTest::newRow("with the window icon") << true;
    QTest::newRow("pointers only") << false;
}

void TestPictures::setHandPointers()
{
    QFETCH(bool, iconFlag);
    QWidget window;
    auto *link = new QLabel(QStringLiteral("Aiuto?"), &window);
    // Only widgets whose customPointer property is true get the hand, including ones nested inside
    // another widget. An unset or false property leaves the widget alone.
    link->setProperty("customPointer", true);
    auto *panel = new QWidget(&window);
    auto *nested = new QPushButton(panel);   // controls inside a frame count as well
    nested->setProperty("customPointer", true);
    auto *plain = new QLabel(&window);
    auto *refused = new QLabel(&window);
    refused->setProperty("customPointer", false);

    SetHandPointers(&window, iconFlag);

    for (QWidget *clickable : {static_cast<QWidget *>(link), static_cast<QWidget *>(nested)}) {
        QCOMPARE(clickable->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(clickable->cursor().hotSpot(), pictures::handCursor().hotSpot());
    }
    for (QWidget *other : {static_cast<QWidget *>(plain), static_cast<QWidget *>(refused), panel})
        QVERIFY(!other->testAttribute(Qt::WA_SetCursor));
    // The window icon is set only when the flag asks for it.
    QCOMPARE(!window.windowIcon().isNull(), iconFlag);
}

void TestPictures::pictureBlockSizes_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QList<qint64>>("sizes");
    // The remainder comes first and full 100000-byte blocks follow: 250000 gives 50000 then two of
    // 100000, 100001 gives 1 then 100000, and 0 gives no blocks.
    QTest::newRow("two and a half blocks") << qint64(250000) << QList<qint64>{50000, 100000, 100000};
    QTest::newRow("one block exactly") << qint64(100000) << QList<qint64>{100000};
    QTest::newRow("under a block") << qint64(1) << QList<qint64>{1};
    QTest::newRow("one byte over") << qint64(100001) << QList<qint64>{1, 100000};
    QTest::newRow("empty") << qint64(0) << QList<qint64>{};
}

void TestPictures::pictureBlockSizes()
{
    QFETCH(qint64, length);
    QFETCH(QList<qint64>, sizes);
    QCOMPARE(brenzola::pictureBlockSizes(length), sizes);
}

void TestPictures::loadFileIntoFieldStoresExactBytes_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("two and a half blocks") << 250000;
    QTest::newRow("one block") << 100000;
    QTest::newRow("one byte") << 1;
}

void TestPictures::loadFileIntoFieldStoresExactBytes()
{
    QFETCH(int, length);
    const QByteArray bytes = patternBytes(length);
    const QString path = writeFile(m_dir, QStringLiteral("picture.jpg"), bytes);
    QVERIFY(!path.isEmpty());

    QSqlRecord record = pictureRecord();
    // The earlier content proves the field is replaced, not appended to.
    record.setValue(QStringLiteral("oleImmagine"), QByteArray("previous picture"));
    const Result<bool> stored = LoadFileIntoField(record, QStringLiteral("oleImmagine"), path);
    QVERIFY2(stored.ok(), qPrintable(stored.error()));
    QVERIFY(*stored);
    // Equal bytes mean every block was read once and in order, given the per-block pattern.
    QCOMPARE(record.value(QStringLiteral("oleImmagine")).toByteArray(), bytes);
    // A successful load shows no message.
    QVERIFY(m_services.messages->shown.isEmpty());
}

void TestPictures::loadFileIntoFieldWithEmptyOrMissingFile_data()
{
    QTest::addColumn<bool>("createEmptyFile");
    QTest::newRow("zero-length file") << true;
    QTest::newRow("missing file") << false;
}

void TestPictures::loadFileIntoFieldWithEmptyOrMissingFile()
{
    QFETCH(bool, createEmptyFile);
    const QString path = m_dir.filePath(QStringLiteral("empty-or-missing.jpg"));
    // Both rows share this path, so whatever the previous row left is removed first.
    QFile::remove(path);
    if (createEmptyFile)
        QCOMPARE(writeFile(m_dir, QStringLiteral("empty-or-missing.jpg"), {}), path);

    QSqlRecord record = pictureRecord();
    record.setValue(QStringLiteral("oleImmagine"), QByteArray("kept"));
    // An empty or missing file is not an error: the result is ok with false, the field keeps its
    // value, and exactly one error message is shown.
    const Result<bool> stored = LoadFileIntoField(record, QStringLiteral("oleImmagine"), path);
    QVERIFY(stored.ok());
    QVERIFY(!*stored);
    QCOMPARE(record.value(QStringLiteral("oleImmagine")).toByteArray(), QByteArray("kept"));

    QCOMPARE(m_services.messages->shown.size(), 1);
    const Message &message = m_services.messages->shown.constFirst();
    QCOMPARE(message.caption, QStringLiteral("Brenzola"));
    QCOMPARE(message.text, QStringLiteral("File vuoto o non trovato"));
    QCOMPARE(message.icon, MessageIcon::Error);
    QCOMPARE(QFile::exists(path), createEmptyFile);   // a missing file is not created
}

void TestPictures::pictureFilesUpToTheLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // The limit itself is accepted and one byte more is refused with an error that mentions
    // "troppo grande". The 4 GiB row checks a far larger file the same way.
    QTest::newRow("20 MB exactly") << maxPictureFileSize << true;
    QTest::newRow("one byte over") << maxPictureFileSize + 1 << false;
    QTest::newRow("a whole film") << qint64(4) * 1024 * 1024 * 1024 << false;
}

void TestPictures::pictureFilesUpToTheLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    const QString path = m_dir.filePath(QStringLiteral("big.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.resize(size));   // sparse: costs no disk
    file.close();

    QSqlRecord record = pictureRecord();
    record.setValue(QStringLiteral("oleImmagine"), QByteArray("kept"));
    const Result<bool> stored = LoadFileIntoField(record, QStringLiteral("oleImmagine"), path);
    QCOMPARE(stored.ok(), read);
    // checkPictureFileSize must give the same verdict as the load.
    QCOMPARE(checkPictureFileSize(path).ok(), read);
    if (read) {
        // Every byte of the sparse file, all zeros, must reach the field.
        QCOMPARE(record.value(QStringLiteral("oleImmagine")).toByteArray().size(), size);
    } else {
        QVERIFY2(stored.error().contains(QLatin1String("troppo grande")), qPrintable(stored.error()));
        QCOMPARE(record.value(QStringLiteral("oleImmagine")).toByteArray(), QByteArray("kept"));
    }
    // Removed so the large file does not stay behind for the next row.
    QFile::remove(path);
}

void TestPictures::loadFileIntoFieldWithEmptyPath()
{
    QSqlRecord record = pictureRecord();
    // An empty path means nothing to load: ok with false, the field still null, and no message.
    const Result<bool> stored = LoadFileIntoField(record, QStringLiteral("oleImmagine"), QString());
    QVERIFY(stored.ok());
    QVERIFY(!*stored);
    QVERIFY(record.isNull(QStringLiteral("oleImmagine")));
    QVERIFY(m_services.messages->shown.isEmpty());
}

void TestPictures::loadFileIntoFieldFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("field");
    // A folder path and a field name missing from the record must both give an error result.
    QTest::newRow("a folder") << m_dir.path() << QStringLiteral("oleImmagine");
    QTest::newRow("no such field") << writeFile(m_dir, QStringLiteral("small.jpg"), "abc") << QStringLiteral("oleLogo");
}

void TestPictures::loadFileIntoFieldFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, field);
    QSqlRecord record = pictureRecord();
    const Result<bool> stored = LoadFileIntoField(record, field, path);
    QVERIFY(!stored.ok());
    QVERIFY(!stored.error().isEmpty());
    // The caller shows the failure; nothing was said yet.
    QVERIFY(m_services.messages->shown.isEmpty());
    // On failure the field keeps its null value.
    QVERIFY(record.isNull(QStringLiteral("oleImmagine")));
}

void TestPictures::loadFileIntoModelRow()
{
    const QString connection = QStringLiteral("pictures");
    {
        // A named connection lets removeDatabase close it. The inner scope destroys the database
        // handle, query and model before that call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE tblVociListini (IDVoceListino INTEGER PRIMARY KEY, oleImmagine BLOB)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO tblVociListini VALUES (1, NULL), (2, NULL)")));

        QSqlTableModel model(nullptr, db);
        model.setTable(QStringLiteral("tblVociListini"));
        // With manual submit the load only edits the model's cache, and submitAll writes it to the
        // table.
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        // Sorting by key makes row 1 the record with ID 2, so ID 1 must stay NULL.
        model.setSort(0, Qt::AscendingOrder);
        QVERIFY(model.select());

        const QByteArray bytes = patternBytes(250000);
        const QString path = writeFile(m_dir, QStringLiteral("row.jpg"), bytes);
        const Result<bool> stored = LoadFileIntoField(model, 1, QStringLiteral("oleImmagine"), path);
        QVERIFY2(stored.ok(), qPrintable(stored.error()));
        QVERIFY(*stored);
        QVERIFY(model.submitAll());

        QVERIFY(query.exec(QStringLiteral("SELECT IDVoceListino, oleImmagine FROM tblVociListini ORDER BY IDVoceListino")));
        QVERIFY(query.next());
        QVERIFY(query.value(1).isNull());
        QVERIFY(query.next());
        QCOMPARE(query.value(1).toByteArray(), bytes);

        // The model overload also fails for a column the table lacks.
        const Result<bool> wrongField = LoadFileIntoField(model, 1, QStringLiteral("oleLogo"), path);
        QVERIFY(!wrongField.ok());
    }
    QSqlDatabase::removeDatabase(connection);
}

void TestPictures::fileChoosers_data()
{
    QTest::addColumn<bool>("anyFile");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("chosen");
    // Written in the data function, so the file exists when the rows run.
    const QString existing = writeFile(m_dir, QStringLiteral("logo.gif"), "GIF89a");
    for (const bool anyFile : {false, true}) {
        const char *which = anyFile ? "any file" : "image file";
        QTest::addRow("%s: an existing file", which) << anyFile << std::optional<QString>(existing) << true;
        QTest::addRow("%s: cancelled", which) << anyFile << std::optional<QString>() << false;
        // Only an answer that names an existing file is returned. A cancel, a missing file and a
        // folder all give an empty path, and none of them shows a message.
        QTest::addRow("%s: a file that is not there", which) << anyFile << std::optional<QString>(m_dir.filePath(QStringLiteral("gone.jpg"))) << false;
        QTest::addRow("%s: a folder", which) << anyFile << std::optional<QString>(m_dir.path()) << false;
    }
}

void TestPictures::fileChoosers()
{
    QFETCH(bool, anyFile);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, chosen);
    // The scripted dialog answers the chooser's openFile with this queued value.
    m_services.dialogs->files.enqueue(answer);

    const QString path = anyFile ? ChooseAnyFile(nullptr) : ChooseImageFile(nullptr);

    QCOMPARE(path, chosen ? *answer : QString());
    // The chooser opens exactly one dialog and does not ask again after a bad answer.
    QCOMPARE(m_services.dialogs->calls.size(), 1);
    QCOMPARE(m_services.dialogs->calls[0].kind, QStringLiteral("openFile"));
    QCOMPARE(m_services.dialogs->calls[0].filter,
             anyFile ? QStringLiteral("Tutti i file (*)") : QStringLiteral("File Immagine (*.jpg *.gif *.bmp)"));
    QVERIFY(m_services.messages->shown.isEmpty());
}

// The choosers name their kind of file and leave the folder to the dialog, which opens where
// that kind was last chosen (never in the program's own folder).
void TestPictures::fileChoosersNameTheirKindOfFile()
{
    // The unique_ptr is moved into services::install, so the raw pointer is the only handle left
    // for reading the recorded options.
    auto recording = std::make_unique<RecordingDialogs>();
    RecordingDialogs *dialogs = recording.get();
    services::install(std::move(recording));

    // answer is unset, so the chooser sees a cancel. Only the options are checked.
    ChooseImageFile(nullptr);
    QVERIFY(dialogs->last.initialPath.isEmpty());
    QCOMPARE(dialogs->last.kind, QStringLiteral("Immagini"));
    // Cleared so the second check sees only what ChooseAnyFile passed.
    dialogs->last = {};
    ChooseAnyFile(nullptr);
    QVERIFY(dialogs->last.initialPath.isEmpty());
    QCOMPARE(dialogs->last.kind, QStringLiteral("Allegati"));
}

void TestPictures::chooseColor()
{
    m_services.dialogs->colors.enqueue(QColor(12, 34, 56));
    const std::optional<QColor> colour = ChooseColor(nullptr, Qt::white);
    QCOMPARE(colour, std::optional<QColor>(QColor(12, 34, 56)));

    QCOMPARE(m_services.dialogs->calls.size(), 1);
    const QList<QColor> ramp = m_services.dialogs->calls[0].customColors;
    // The custom colours are a grey ramp stepping down by 16: entry i is 255 − 16i, so entry 1 is
    // 239, entry 8 is 127 and entry 15 is 15.
    QCOMPARE(ramp.size(), 16);
    QCOMPARE(ramp.first(), QColor(255, 255, 255));
    QCOMPARE(ramp[1], QColor(239, 239, 239));
    QCOMPARE(ramp[8], QColor(127, 127, 127));
    QCOMPARE(ramp.last(), QColor(15, 15, 15));
}

void TestPictures::chooseColorCancelled()
{
    // With no colour queued the scripted dialog cancels and the result is nullopt, yet the dialog
    // is still called once.
    QVERIFY(!ChooseColor(nullptr, Qt::black).has_value());
    QCOMPARE(m_services.dialogs->calls.size(), 1);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
