/*
 * Exercises AcquireScannerImage against SANE's test backend, with a scripted save dialog that
 * supplies the target path and records every request. Each test rewrites dll.conf and test.conf in
 * one shared configuration folder through configure. It then calls AcquireScannerImage and checks
 * the returned path, the JPEG, its companion ".bmp" file and the messages the scripted services
 * recorded. init installs fresh services and the dialog before each test and resets the backend to
 * "test" with default options. cleanup deletes the files left in the output folder, which the
 * checks for an empty folder rely on.
 */
#include "support/ScriptedServices.h"
#include "ui/Scanner.h"
#include "ui/Services.h"
#include "ui/WindowPictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace brenzola;
using brenzola::test::ScriptedServices;

namespace {

// Answers the save dialog and remembers what it was asked, the folder included.
class SaveDialog final : public DialogService {
public:
    // openFile, chooseColor, chooseFolder and printerSetup give empty or false answers; the tests
    // here check only saveFile.
    std::optional<QString> openFile(const FileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialogOptions &options) override
    {
        // Every call is recorded before answering, so tests can count how often the dialog
        // appeared and inspect its filter, kind and initial path.
        asked.append(options);
        return answer;
    }
    std::optional<QColor> chooseColor(const QColor &, const QList<QColor> &) override { return std::nullopt; }
    QString chooseFolder(const QString &) override { return {}; }
    bool printerSetup() override { return false; }

    // std::nullopt plays a cancelled dialog; a path is handed back exactly as set, like a user's
    // choice.
    std::optional<QString> answer;
    QList<FileDialogOptions> asked;
};

} // namespace

// SANE reads its configuration folder once per process, so the whole program uses one folder
// and each test rewrites the files in it: dll.conf says which backends exist, test.conf how
// SANE's test scanner behaves. Scans are small (25 dpi, 8 × 10 cm) and fast.
class TestScanner : public QObject {
    Q_OBJECT

private:
    // Holds dll.conf and test.conf; its path goes into SANE_CONFIG_DIR once, in initTestCase.
    QTemporaryDir m_config;
    // Receives the scans and holds the program folder as a subfolder; cleanup removes only files,
    // so that subfolder survives from test to test.
    QTemporaryDir m_files;
    QString m_programFolder;
    ScriptedServices m_services;
    // Non-owning pointer to the dialog handed to services::install in init; each init points it at
    // the newly installed one.
    SaveDialog *m_dialog = nullptr;

    bool configure(const QByteArray &backends, const QByteArray &testOptions = {});
    // For example, target("scan.jpg") gives "<m_files>/scan.jpg".
    QString target(const QString &name) const { return m_files.filePath(name); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void acquiresAJpegAndKeepsTheBitmap_data();
    void acquiresAJpegAndKeepsTheBitmap();
    void threePassesGiveTheSamePage_data();
    void threePassesGiveTheSamePage();
    void nameWithoutExtensionGetsJpg();
    void jpegFileName_data();
    void jpegFileName();
    void noScannerSaysSo();
    void cancelledDialogScansNothing();
    void failedScanGivesNothing();
    void windowKeepsRunningDuringTheScan();
};

bool TestScanner::configure(const QByteArray &backends, const QByteArray &testOptions)
{
    QFile dll(m_config.filePath(QStringLiteral("dll.conf")));
    QFile test(m_config.filePath(QStringLiteral("test.conf")));
    // Both files are truncated, so options from an earlier test never carry over; if either fails
    // to open, the caller's QVERIFY fails.
    if (!dll.open(QIODevice::WriteOnly | QIODevice::Truncate) || !test.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    dll.write(backends);
    // The fixed lines make one device at 25 dpi with its bottom-right corner at 80 × 100 mm;
    // testOptions are appended after them.
    test.write("number_of_devices 1\nresolution 25\nbr_x 80.0\nbr_y 100.0\n" + testOptions);
    return true;
}

void TestScanner::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_files.isValid());
    // Set before any scan runs, because SANE reads this folder once per process.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_config.path()));
    m_programFolder = m_files.filePath(QStringLiteral("program"));
    // The program folder is created before its path is exported.
    QVERIFY(QDir().mkpath(m_programFolder));
    qputenv("BRENZOLA_PROGRAM_FOLDER", QFile::encodeName(m_programFolder));
}

void TestScanner::init()
{
    // Fresh scripted services for each test, so messages->shown starts empty.
    m_services = ScriptedServices::install();
    auto dialog = std::make_unique<SaveDialog>();
    // The raw pointer is taken before ownership moves into services::install.
    m_dialog = dialog.get();
    services::install(std::move(dialog));
    // Default for every test: only the test backend, with no extra options.
    QVERIFY(configure("test\n"));
}

void TestScanner::cleanup()
{
    // Only plain files are listed, so the program subfolder is left in place.
    const QStringList made = QDir(m_files.path()).entryList(QDir::Files);
    for (const QString &name : made)
        QFile::remove(m_files.filePath(name));
}

void TestScanner::acquiresAJpegAndKeepsTheBitmap_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("corner");   // invalid for a pattern

    // 80 mm at 25 dpi is 80 / 25.4 × 25 ≈ 78.7, and 100 mm is ≈ 98.4, giving the 78 × 98 pixel
    // page.
    const QSize page(78, 98);
    QTest::newRow("grey, 8 bits") << QByteArray("mode Gray\ndepth 8\ntest-picture \"Solid white\"\n") << false << page
                                  << QColor(Qt::white);
    QTest::newRow("line art, 1 bit") << QByteArray("mode Gray\ndepth 1\ntest-picture \"Solid black\"\n") << false << page
                                     << QColor(Qt::black);
    QTest::newRow("grey, 16 bits") << QByteArray("mode Gray\ndepth 16\ntest-picture \"Solid white\"\n") << false << page
                                   << QColor(Qt::white);
    QTest::newRow("colour, 8 bits") << QByteArray("mode Color\ndepth 8\ntest-picture \"Color pattern\"\n") << true << page
                                    << QColor();
    QTest::newRow("colour, 16 bits") << QByteArray("mode Color\ndepth 16\ntest-picture \"Color pattern\"\n") << true << page
                                     << QColor();
    QTest::newRow("colour in three passes")
        << QByteArray("mode Color\ndepth 8\nthree-pass true\nthree-pass-order GBR\ntest-picture \"Color pattern\"\n") << true
        << page << QColor();
    // The expected size is set explicitly here, not taken from the 78 × 98 page.
    QTest::newRow("hand scanner, height unknown")
        << QByteArray("mode Gray\ndepth 8\nhand-scanner true\ntest-picture \"Solid white\"\n") << false << QSize(108, 167)
        << QColor(Qt::white);
    // ppl-loss 7 drops pixels from each line: 78 − 7 = 71 wide, height still 98.
    QTest::newRow("lines padded at the end")
        << QByteArray("mode Gray\ndepth 8\nppl-loss 7\ntest-picture \"Solid black\"\n") << false << QSize(71, 98)
        << QColor(Qt::black);
}

void TestScanner::acquiresAJpegAndKeepsTheBitmap()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, colour);
    QFETCH(QSize, size);
    QFETCH(QColor, corner);
    QVERIFY(configure("test\n", options));
    m_dialog->answer = target(QStringLiteral("scan.jpg"));

    // Returns the JPEG path on success and an empty string otherwise.
    const QString jpeg = AcquireScannerImage(nullptr);

    // A chosen name that already ends in ".jpg" is kept unchanged.
    QCOMPARE(jpeg, target(QStringLiteral("scan.jpg")));
    QVERIFY(m_services.messages->shown.isEmpty());

    // The bitmap sits next to the JPEG under the full JPEG name plus ".bmp", e.g. "scan.jpg.bmp".
    const QImage bitmap(jpeg + QStringLiteral(".bmp"));
    // QImageReader reports the format it detects in the file, not one taken from the name.
    QCOMPARE(QImageReader(jpeg + QStringLiteral(".bmp")).format(), QByteArray("bmp"));
    QCOMPARE(bitmap.size(), size);
    // A grey or line-art row must give an all-grey bitmap; a colour row must not.
    QCOMPARE(!bitmap.allGray(), colour);
    // Only the solid test pictures have a known corner colour; the pattern rows carry an invalid
    // colour and skip this.
    if (corner.isValid())
        QCOMPARE(bitmap.pixelColor(0, 0), corner);

    QImageReader reader(jpeg);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // The JPEG's pixels are not compared, only its format and size.
    const QImage written = reader.read();
    QCOMPARE(written.size(), size);
}

void TestScanner::threePassesGiveTheSamePage_data()
{
    QTest::addColumn<QByteArray>("options");
    // Two pass orders, so the result cannot depend on which colour arrives first.
    QTest::newRow("green first") << QByteArray("three-pass true\nthree-pass-order GBR\n");
    QTest::newRow("blue first") << QByteArray("three-pass true\nthree-pass-order BRG\n");
}

// The colour pattern read in one pass is the reference: a three-pass scanner hands the same
// page over one colour at a time, in any order, and must give the same pixels.
void TestScanner::threePassesGiveTheSamePage()
{
    QFETCH(QByteArray, options);
    const QByteArray pattern("mode Color\ntest-picture \"Color pattern\"\n");

    QVERIFY(configure("test\n", pattern));
    m_dialog->answer = target(QStringLiteral("reference.jpg"));
    // Each scan gets its own name, so the reference bitmap is not overwritten by the second scan.
    QVERIFY(!AcquireScannerImage(nullptr).isEmpty());
    const QImage reference(target(QStringLiteral("reference.jpg.bmp")));

    QVERIFY(configure("test\n", pattern + options));
    m_dialog->answer = target(QStringLiteral("other.jpg"));
    QVERIFY(!AcquireScannerImage(nullptr).isEmpty());
    const QImage other(target(QStringLiteral("other.jpg.bmp")));

    // Guards against both pictures being trivially equal grey images.
    QVERIFY(!reference.allGray());
    // Both images are converted to one format, so the comparison is of pixels, not of storage
    // format.
    QCOMPARE(other.convertToFormat(QImage::Format_RGB32), reference.convertToFormat(QImage::Format_RGB32));
}

void TestScanner::nameWithoutExtensionGetsJpg()
{
    QVERIFY(configure("test\n", "mode Gray\n"));
    // A chosen name with no extension.
    m_dialog->answer = target(QStringLiteral("listino"));

    const QString jpeg = AcquireScannerImage(nullptr);

    QCOMPARE(jpeg, target(QStringLiteral("listino.jpg")));
    QVERIFY(QFile::exists(target(QStringLiteral("listino.jpg"))));
    QVERIFY(QFile::exists(target(QStringLiteral("listino.jpg.bmp"))));
    // Nothing is written under the bare name the dialog returned.
    QVERIFY(!QFile::exists(target(QStringLiteral("listino"))));

    QCOMPARE(m_dialog->asked.size(), 1);
    // The dialog is asked once, with a JPEG filter, the images kind and no initial path.
    QCOMPARE(m_dialog->asked[0].filter, QStringLiteral("File JPEG (*.jpg)"));
    QVERIFY(m_dialog->asked[0].initialPath.isEmpty());
    QCOMPARE(m_dialog->asked[0].kind, QStringLiteral("Immagini"));
}

void TestScanner::jpegFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "/tmp/logo" << "/tmp/logo.jpg";
    QTest::newRow("already .jpg") << "/tmp/logo.jpg" << "/tmp/logo.jpg";
    // The ".jpg" check is case-sensitive: ".JPG" is not recognised, so ".jpg" is appended.
    QTest::newRow("other letter case") << "/tmp/logo.JPG" << "/tmp/logo.JPG.jpg";
    // Only ".jpg" counts as the extension; ".jpeg" also gets ".jpg" added.
    QTest::newRow("another extension") << "/tmp/logo.jpeg" << "/tmp/logo.jpeg.jpg";
}

void TestScanner::jpegFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QCOMPARE(scanner::jpegFileName(chosen), saved);
}

void TestScanner::noScannerSaysSo()
{
    // An empty dll.conf lists no backend, so no scanner is found.
    QVERIFY(configure(QByteArray()));
    m_dialog->answer = target(QStringLiteral("scan.jpg"));

    // The dialog has a path ready, yet nothing is scanned or written; exactly one warning message
    // is shown instead.
    QCOMPARE(AcquireScannerImage(nullptr), QString());

    QCOMPARE(m_services.messages->shown.size(), 1);
    const Message &message = m_services.messages->shown.constFirst();
    QCOMPARE(message.caption, QStringLiteral("Brenzola"));
    QCOMPARE(message.text, QStringLiteral("Scanner non pronto o non trovato"));
    QCOMPARE(message.icon, MessageIcon::Warning);
    QVERIFY(QDir(m_files.path()).entryList(QDir::Files).isEmpty());
}

void TestScanner::cancelledDialogScansNothing()
{
    // A cancelled dialog: asked once, no message shown, no file written.
    m_dialog->answer = std::nullopt;
    QCOMPARE(AcquireScannerImage(nullptr), QString());
    QCOMPARE(m_dialog->asked.size(), 1);
    QVERIFY(m_services.messages->shown.isEmpty());
    QVERIFY(QDir(m_files.path()).entryList(QDir::Files).isEmpty());
}

void TestScanner::failedScanGivesNothing()
{
    // read-status-code makes the test device fail while the page is read.
    QVERIFY(configure("test\n", "mode Gray\nread-status-code \"SANE_STATUS_IO_ERROR\"\n"));
    m_dialog->answer = target(QStringLiteral("scan.jpg"));

    // The failure is logged as a Qt warning, not shown as a message; QTest also fails the test if
    // that warning is never logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Scansione non riuscita")));
    QCOMPARE(AcquireScannerImage(nullptr), QString());

    QVERIFY(m_services.messages->shown.isEmpty());
    // No partial JPEG or bitmap is left behind.
    QVERIFY(QDir(m_files.path()).entryList(QDir::Files).isEmpty());
}

void TestScanner::windowKeepsRunningDuringTheScan()
{
    // The test scanner pauses a tenth of a second while it hands the page over: time enough
    // for a 5 ms timer to run many times, unless the scan holds this thread.
    QVERIFY(configure("test\n", "mode Gray\nread-delay true\nread-delay-duration 100000\n"));
    m_dialog->answer = target(QStringLiteral("slow.jpg"));

    // ticks counts timer events during the scan; busyWhileTicking stays true only if every tick
    // saw the wait cursor.
    int ticks = 0;
    bool busyWhileTicking = true;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        const QCursor *pointer = QGuiApplication::overrideCursor();
        // Once false it stays false, so a single tick without the wait cursor fails the test.
        busyWhileTicking = busyWhileTicking && pointer && pointer->shape() == Qt::WaitCursor;
    });
    timer.start();

    const QString jpeg = AcquireScannerImage(nullptr);
    timer.stop();

    QCOMPARE(jpeg, target(QStringLiteral("slow.jpg")));
    // At least two ticks show the event loop was serviced while the scan waited.
    QVERIFY2(ticks >= 2, qPrintable(QStringLiteral("%1 timer events during the scan").arg(ticks)));
    QVERIFY(busyWhileTicking);
    // The wait cursor is removed once the scan returns.
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestScanner)
#include "tst_scanner.moc"
