/*
 * Checks the UI helper functions with Qt Test. Text and colour conversions are table-driven
 * through the _data slots. Help, shell and folder-picker calls are recorded by a ScriptedServices
 * instance that init() installs before each test. Help-page tests build a throwaway program folder
 * and reload the global uiStrings() to switch language. Window tests use ProbeWindow to count and
 * veto closes, while message-box tests call installWidgetServices() and answer the modal box from
 * a polling timer set up with whenMessageBoxShows before the blocking call.
 */
#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "support/ScriptedServices.h"
#include "ui/Helpers.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"
#include "ui/DesktopServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

using namespace brenzola;
using brenzola::test::ScriptedServices;

namespace {

// A window that counts how often its close handling ran and may refuse to close, like a
// record editor with unsaved changes.
class ProbeWindow : public QWidget {
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the window; both
    // tests below destroy the window before their local count goes out of scope.
    ProbeWindow(int &closeCount, bool refuse) : m_closeCount(closeCount), m_refuse(refuse) {}

protected:
    // The count rises before the veto is applied, so a refused close still counts once. That is
    // how the tests tell a refusal from a close that never ran.
    void closeEvent(QCloseEvent *event) override
    {
        ++m_closeCount;
        event->setAccepted(!m_refuse);
    }

private:
    int &m_closeCount;
    bool m_refuse;
};

// Runs once the next modal box is up, so a test can look at it and answer it.
void whenMessageBoxShows(const std::function<void(QMessageBox *)> &answer)
{
    // Parented to the application rather than to a local, the timer outlives this function and
    // keeps firing inside the nested event loop of the blocking confirm() or error() call.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    // The timer is also the connection's context, so deleting it ends the polling; until a
    // QMessageBox is the active modal widget, each 10 ms tick does nothing.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // Stopped and scheduled for deletion before answering, so one call answers exactly one
            // box; a second box in the same test needs its own whenMessageBoxShows.
            timer->stop();
            timer->deleteLater();
            answer(box);
        }
    });
    timer->start();
}

} // namespace

class TestHelpers : public QObject {
    Q_OBJECT

private:
    // Reassigned in init(); the exact counts and lists each test compares rely on it holding only
    // that test's calls.
    ScriptedServices m_services;

private slots:
    void initTestCase();
    void init();

    void formatAmount_data();
    void formatAmount();

    void colorToHtml_data();
    void colorToHtml();
    void colorToHtmlOfPlatformColor_data();
    void colorToHtmlOfPlatformColor();

    void lastPathPart_data();
    void lastPathPart();
    void upToLastSlash_data();
    void upToLastSlash();

    void helpPagePath_data();
    void helpPagePath();
    void helpPageInTheLanguageOfTheTexts();
    void f1InADialogOpensItsPage();
    void openHelpPageShowsThePageInTheHelpWindow();
    void shellOpenSkipsOnlyAnEmptyTarget();

    void browseForFolder();

    void listHasItemData_data();
    void listHasItemData();

    void unloadWindowClosesAndDropsTheReference();
    void unloadWindowKeepsAWindowThatRefuses();

    void shellUrl_data();
    void shellUrl();
    void messageBoxShowsCaptionTextAndIcon();
    void aClosedBoxGivesTheKeyboardBackToItsWindow();
};

void TestHelpers::initTestCase()
{
    // Amounts must come out Italian on a machine that is not.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestHelpers::init()
{
    // Runs before every test function, so a check such as one shown help page is not thrown off by
    // an earlier test's calls.
    m_services = ScriptedServices::install();
}

void TestHelpers::formatAmount_data()
{
    // Expected output is Italian: a dot between thousands and a comma before two decimals,
    // whatever the default locale. Empty, null and unreadable values all give zero, and
    // Italian-formatted text is read back, so "1.234,5" gives "1.234,50".
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty text") << QVariant(QStringLiteral("")) << "0,00";
    QTest::newRow("null value") << QVariant() << "0,00";
    QTest::newRow("unreadable text") << QVariant(QStringLiteral("abc")) << "0,00";
    QTest::newRow("number") << QVariant(1234.5) << "1.234,50";
    QTest::newRow("negative number") << QVariant(-1234.5) << "-1.234,50";
    QTest::newRow("Italian text") << QVariant(QStringLiteral("1.234,5")) << "1.234,50";
    // 0.0725 keeps two decimals and comes out as 0,07.
    QTest::newRow("rounds to two decimals") << QVariant(0.0725) << "0,07";
    QTest::newRow("integer") << QVariant(1000000) << "1.000.000,00";
    // By this row, a Money of 1404000 units prints as 140,40, which is ten thousand units to one.
    QTest::newRow("amount") << QVariant::fromValue(Money::fromUnits(1404000)) << "140,40";
}

void TestHelpers::formatAmount()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    QCOMPARE(FormatAmount(value), text);
}

void TestHelpers::colorToHtml_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("html");

    // Output is "#" plus red, green and blue as two upper-case hex digits each: 1, 10 and 254 give
    // 01, 0A and FE. An alpha of 10 is dropped.
    QTest::newRow("red") << QColor(Qt::red) << "#FF0000";
    QTest::newRow("black") << QColor(Qt::black) << "#000000";
    QTest::newRow("zero-padded, upper case") << QColor(1, 10, 254) << "#010AFE";
    QTest::newRow("alpha plays no part") << QColor(255, 0, 0, 10) << "#FF0000";
}

void TestHelpers::colorToHtml()
{
    QFETCH(QColor, color);
    QFETCH(QString, html);

    QCOMPARE(ColorToHtml(color), html);
}

void TestHelpers::colorToHtmlOfPlatformColor_data()
{
    // The quint32 column makes the comparison below call the ColorToHtml overload for a packed
    // platform value, not the QColor one.
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("html");

    // The platform keeps red in the lowest byte: 0x00BBGGRR.
    QTest::newRow("red") << quint32(0x0000FF) << "#FF0000";
    // Each row reverses the byte order: 0x563412 holds red 0x12, green 0x34 and blue 0x56, giving
    // #123456. Only the low three bytes count, so 0x80000005 reads as red 5 and 0xFF563412 matches
    // 0x563412.
    QTest::newRow("blue") << quint32(0xFF0000) << "#0000FF";
    QTest::newRow("black") << quint32(0) << "#000000";
    QTest::newRow("mixed") << quint32(0x563412) << "#123456";
    QTest::newRow("system colour flag ignored") << quint32(0x80000005) << "#050000";
    QTest::newRow("all high bits ignored") << quint32(0xFF563412) << "#123456";
}

void TestHelpers::colorToHtmlOfPlatformColor()
{
    QFETCH(quint32, color);
    QFETCH(QString, html);

    QCOMPARE(ColorToHtml(color), html);
}

void TestHelpers::lastPathPart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("part");

    // Both slash and backslash separate parts, whichever comes last. A path ending in either
    // separator has an empty last part.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("backslashes") << "C:\\Immagini\\foto.jpg" << "foto.jpg";
    QTest::newRow("slashes") << "/home/anna/foto.jpg" << "foto.jpg";
    QTest::newRow("no separator") << "foto.jpg" << "foto.jpg";
    QTest::newRow("ends in a backslash") << "C:\\Immagini\\" << "";
    QTest::newRow("ends in a slash") << "/home/anna/" << "";
    QTest::newRow("slash after backslash") << "a\\b/c.jpg" << "c.jpg";
    QTest::newRow("backslash after slash") << "a/b\\c.jpg" << "c.jpg";
}

void TestHelpers::lastPathPart()
{
    QFETCH(QString, path);
    QFETCH(QString, part);

    QCOMPARE(LastPathPart(path), part);
}

void TestHelpers::upToLastSlash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");

    // Keeps everything up to and including the last forward slash. Unlike LastPathPart, a
    // backslash is not a separator here, so a backslash-only path gives empty, as does a path with
    // no slash.
    QTest::newRow("one level up") << "/www/listino" << "/www/";
    QTest::newRow("up to the root") << "/www" << "/";
    QTest::newRow("ends in a slash") << "/www/" << "/www/";
    QTest::newRow("relative") << "a/b/c" << "a/b/";
    QTest::newRow("no slash") << "www" << "";
    QTest::newRow("backslash is not a separator") << "\\www\\listino" << "";
    QTest::newRow("empty") << "" << "";
}

void TestHelpers::upToLastSlash()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);

    QCOMPARE(UpToLastSlash(path), parent);
}

void TestHelpers::helpPagePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("helpNumber");
    QTest::addColumn<bool>("index");
    QTest::addColumn<QString>("page");

    // Pages are found in Help/ under the folder as <number>.html. Help number 1 and the index flag
    // both give index.html, and a trailing slash on the folder is not doubled.
    QTest::newRow("numbered page") << "/opt/brenzola" << 12 << false << "/opt/brenzola/Help/12.html";
    QTest::newRow("help number 1 is the index") << "/opt/brenzola" << 1 << false << "/opt/brenzola/Help/index.html";
    QTest::newRow("index flag wins") << "/opt/brenzola" << 12 << true << "/opt/brenzola/Help/index.html";
    QTest::newRow("folder with trailing slash") << "/opt/brenzola/" << 5 << false << "/opt/brenzola/Help/5.html";
}

void TestHelpers::helpPagePath()
{
    QFETCH(QString, folder);
    QFETCH(int, helpNumber);
    QFETCH(bool, index);
    QFETCH(QString, page);

    QCOMPARE(brenzola::helpPagePath(folder, helpNumber, index), page);
}

void TestHelpers::helpPageInTheLanguageOfTheTexts()
{
    // Builds a throwaway program folder with Italian pages index, 12 and 13 in Help/ and English
    // copies of only index and 12 in Help/en, so a missing translation can be told from a present
    // one.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QDir help(program.filePath(QStringLiteral("Help")));
    QVERIFY(QDir().mkpath(help.filePath(QStringLiteral("en"))));
    for (const QString &page : {QStringLiteral("index.html"), QStringLiteral("12.html"), QStringLiteral("13.html"),
                                QStringLiteral("en/index.html"), QStringLiteral("en/12.html")}) {
        QFile file(help.filePath(page));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Writes a one-key language file naming the code under Lingua, then replaces uiStrings() with
    // a blank LanguageStrings before loading, so nothing from the previous language lingers.
    const auto withLanguage = [&](const QByteArray &code) {
        QFile file(program.filePath(QStringLiteral("lingua.lng")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[CATALOGO MODERNO]\r\nLingua=" + code + "\r\n");
        file.close();
        uiStrings() = LanguageStrings();
        uiStrings().load(file.fileName());
    };
    const QString folder = program.path();

    withLanguage("en");
    // With English active, both a numbered page and number 1 resolve inside Help/en.
    QCOMPARE(brenzola::helpPagePath(folder, 12), help.filePath(QStringLiteral("en/12.html")));
    QCOMPARE(brenzola::helpPagePath(folder, 1), help.filePath(QStringLiteral("en/index.html")));
    // Not translated yet: the Italian page rather than none.
    QCOMPARE(brenzola::helpPagePath(folder, 13), help.filePath(QStringLiteral("13.html")));
    // A language the program has no pages in, or a code that would lead out of Help/.
    withLanguage("de");
    QCOMPARE(brenzola::helpPagePath(folder, 12), help.filePath(QStringLiteral("12.html")));
    // Relative to Help/, this code would point at the existing Help/en folder; the check is that
    // it still gives the Italian page, not the English one.
    withLanguage("../Help/en");
    QCOMPARE(brenzola::helpPagePath(folder, 12), help.filePath(QStringLiteral("12.html")));

    // Blank strings mean no language code at all, so the Italian page is used again; this also
    // leaves the global uiStrings() empty for later tests.
    uiStrings() = LanguageStrings();
    QCOMPARE(brenzola::helpPagePath(folder, 12), help.filePath(QStringLiteral("12.html")));
}

void TestHelpers::f1InADialogOpensItsPage()
{
    // A modal dialog with a field that has the keyboard: the key reaches the help all the same.
    QDialog dialog;
    auto *field = new QLineEdit(&dialog);
    // Besides handling F1, InstallHelpKey stores the number in the dialog's helpNumber property,
    // which is checked next.
    InstallHelpKey(&dialog, 27);
    QCOMPARE(dialog.property("helpNumber").toInt(), 27);
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    // F1 goes to the child field of an active modal dialog, so it must be caught above the field;
    // only the end of the recorded path is checked.
    QTest::keyClick(field, Qt::Key_F1);
    QCOMPARE(m_services.help->shown.size(), 1);
    QVERIFY2(m_services.help->shown.first().endsWith(QLatin1String("/Help/27.html")), qPrintable(m_services.help->shown.first()));
}

void TestHelpers::openHelpPageShowsThePageInTheHelpWindow()
{
    // The second call sets the index flag, so number 7 gives way to index.html; both pages reach
    // the scripted help service in call order.
    OpenHelpPage(QStringLiteral("/opt/brenzola"), 7);
    OpenHelpPage(QStringLiteral("/opt/brenzola"), 7, true);

    QCOMPARE(m_services.help->shown,
             QStringList({QStringLiteral("/opt/brenzola/Help/7.html"), QStringLiteral("/opt/brenzola/Help/index.html")}));
}

void TestHelpers::shellOpenSkipsOnlyAnEmptyTarget()
{
    // A null string and an empty one are both skipped; the test is on emptiness, not on whether
    // the target looks valid.
    ShellOpen(QString());
    ShellOpen(QStringLiteral(""));
    QVERIFY(m_services.shell->opened.isEmpty());

    // An e-mail link with an empty address still starts the mail program.
    ShellOpen(QStringLiteral("mailto:"));
    QCOMPARE(m_services.shell->opened, QStringList{QStringLiteral("mailto:")});
}

void TestHelpers::browseForFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A title containing a line break must reach the picker unchanged.
    const QString title = QStringLiteral("Seleziona\nLa cartella");

    // Cancelled: nothing queued, so the scripted picker answers as a person closing it.
    QCOMPARE(BrowseForFolder(title), QString());
    // Even a cancelled pick records one chooseFolder call carrying the title.
    QCOMPARE(m_services.dialogs->calls.size(), 1);
    QCOMPARE(m_services.dialogs->calls.first().kind, QStringLiteral("chooseFolder"));
    QCOMPARE(m_services.dialogs->calls.first().title, title);

    // Queued answers are used one per call; an existing folder comes back as its path.
    m_services.dialogs->folders.enqueue(folder.path());
    QCOMPARE(BrowseForFolder(title), folder.path());

    // Something that is not a folder counts as nothing chosen.
    m_services.dialogs->folders.enqueue(folder.filePath(QStringLiteral("missing")));
    QCOMPARE(BrowseForFolder(title), QString());
}

void TestHelpers::listHasItemData_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<bool>("found");

    // The list built below holds, in order, the data 3, no data, the text "x" and 12 under
    // Qt::UserRole. Only 3 and 12 match; row index 1 is not data, and neither the empty entry nor
    // the text entry counts as 0.
    QTest::newRow("first entry") << qint64(3) << true;
    QTest::newRow("later entry") << qint64(12) << true;
    QTest::newRow("absent") << qint64(5) << false;
    QTest::newRow("row number is not item data") << qint64(1) << false;
    QTest::newRow("entry without data is not 0") << qint64(0) << false;
}

void TestHelpers::listHasItemData()
{
    QFETCH(qint64, number);
    QFETCH(bool, found);

    QListWidget list;
    for (const QVariant &data : {QVariant(3), QVariant(), QVariant(QStringLiteral("x")), QVariant(12)}) {
        auto *entry = new QListWidgetItem(QStringLiteral("entry"), &list);
        entry->setData(Qt::UserRole, data);
    }

    QCOMPARE(ListHasItemData(number, &list), found);
    // A null list gives false.
    QVERIFY(!ListHasItemData(number, nullptr));
}

void TestHelpers::unloadWindowClosesAndDropsTheReference()
{
    int closeCount = 0;
    // UnloadWindow clears this QPointer itself, so a separate watcher is kept to observe the
    // widget afterwards.
    QPointer<ProbeWindow> window = new ProbeWindow(closeCount, false);
    const QPointer<QWidget> watcher = window.data();
    window->show();

    QVERIFY(UnloadWindow(window));
    QVERIFY(window.isNull());
    // Close handling ran once and was accepted, and the window is hidden at once; deletion may
    // come later, so it is polled.
    QCOMPARE(closeCount, 1);
    QVERIFY(!watcher->isVisible());
    QTRY_VERIFY(watcher.isNull()); // the closed window is deleted too

    // Nothing left to close: nothing happens.
    QVERIFY(UnloadWindow(window));
    // With a null pointer the call still reports success, and closeEvent does not run again.
    QCOMPARE(closeCount, 1);
}

void TestHelpers::unloadWindowKeepsAWindowThatRefuses()
{
    int closeCount = 0;
    auto *refusing = new ProbeWindow(closeCount, true);
    QPointer<ProbeWindow> window = refusing;
    window->show();

    // A vetoed close makes UnloadWindow return false and leaves the pointer set and the window
    // shown. The test then deletes the window itself while closeCount is still alive.
    QVERIFY(!UnloadWindow(window));
    QCOMPARE(closeCount, 1);
    QCOMPARE(window.data(), refusing);
    QVERIFY(refusing->isVisible());
    delete refusing;
}

void TestHelpers::shellUrl_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QUrl>("url");

    QTest::newRow("help page") << "/opt/brenzola/Help/7.html" << QUrl::fromLocalFile(QStringLiteral("/opt/brenzola/Help/7.html"));
    QTest::newRow("path with a blank") << "/home/anna/Listino 1/index.html"
                                       << QUrl::fromLocalFile(QStringLiteral("/home/anna/Listino 1/index.html"));
    QTest::newRow("mail without address") << "mailto:" << QUrl(QStringLiteral("mailto:"));
    QTest::newRow("mail") << "mailto:anna@example.com" << QUrl(QStringLiteral("mailto:anna@example.com"));
    QTest::newRow("web site") << "http://www.example.com/listino" << QUrl(QStringLiteral("http://www.example.com/listino"));
    QTest::newRow("web site typed without scheme") << "www.example.com" << QUrl(QStringLiteral("http://www.example.com"));
}

void TestHelpers::shellUrl()
{
    QFETCH(QString, target);
    QFETCH(QUrl, url);

    QCOMPARE(brenzola::shellUrl(target), url);
}

void TestHelpers::messageBoxShowsCaptionTextAndIcon()
{
    // Swaps in the widget-based services, so confirm() and error() show an actual QMessageBox for
    // the timer callback to inspect and click.
    installWidgetServices();

    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    // The locals are captured by reference, which works because confirm() blocks until the box is
    // answered, so they are still alive when the callback writes them.
    whenMessageBoxShows([&](QMessageBox *box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        format = box->textFormat();
        box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(services::messages().confirm(QStringLiteral("Brenzola [Elimina]"), QStringLiteral("Confermi <l'operazione>?")));
    QCOMPARE(caption, QStringLiteral("Brenzola [Elimina]"));
    QCOMPARE(text, QStringLiteral("Confermi <l'operazione>?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(format, Qt::PlainText); // a "<" in a name or message is text, not markup

    // Esc on a question answers No.
    whenMessageBoxShows([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(!services::messages().confirm(QStringLiteral("Brenzola"), QStringLiteral("Confermi?")));

    whenMessageBoxShows([&](QMessageBox *box) {
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    // error() returns only once its box is answered with Ok; the box carries the Critical icon.
    services::messages().error(QStringLiteral("Brenzola [Codice]"), QStringLiteral("Campo omesso"));
    QCOMPARE(icon, QMessageBox::Critical);
}

QTEST_MAIN(TestHelpers)
// The window's shortcuts answer only while it is active: after a confirmation it must be
// active again, with or without a window manager to see to it.
void TestHelpers::aClosedBoxGivesTheKeyboardBackToItsWindow()
{
    installWidgetServices();
    QWidget window;
    auto *field = new QLineEdit(&window);
    window.show();
    // The window is activated and its field given focus, so there is a known keyboard owner to
    // come back to.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    // Both answers are tried. After each, activation is polled because it may arrive later, and
    // focus must return to the very same field.
    for (const bool answerYes : {true, false}) {
        whenMessageBoxShows([answerYes](QMessageBox *box) {
            box->button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(services::messages().confirm(QStringLiteral("Brenzola"), QStringLiteral("Confermi?")), answerYes);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(QApplication::focusWidget(), field);
    }
}

#include "tst_helpers.moc"
