/*
 * Drives frmEsportaListino against one shared TestDatabase. init rebuilds list 3 with levels
 * Utensili and Zappe, one item on each, and gives every function its own temporary folder.
 * exportTo queues the save dialog's answer in ScriptedServices, a path or nullopt for a cancelled
 * dialog, before clicking cmdEsporta. The tests read back what was written, or check that nothing
 * was. They also inspect the recorded dialog request for its filter and file kind.
 */
#include "supplier/frmEsportaListino.h"
#include "pricing/PropertyDialogFixture.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;
using brenzola::test::DialogCall;

namespace {

constexpr qint64 listId = 3;

// Gives empty text when the file cannot be opened, so the contains checks fail for a file that was
// not written.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestExportWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<frmStrutturaListini> m_pane;
    std::unique_ptr<QTemporaryDir> m_folder;
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

    std::unique_ptr<frmEsportaListino> open(const QString &node) { return fixture::openOn<frmEsportaListino>(db(), *m_pane, node); }

    // The answer must be queued before the click, because the window asks the dialog while
    // handling it.
    void exportTo(frmEsportaListino &window, const std::optional<QString> &path)
    {
        m_services.dialogs->files.enqueue(path);
        window.findChild<QPushButton *>(QStringLiteral("cmdEsporta"))->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
    }

    void init()
    {
        fixture::clearTables(db());
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
        // A new folder per function, removed in cleanup along with anything exported into it.
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(fixture::addList(db(), listId, QStringLiteral("Attrezzi")));
        QVERIFY(fixture::addLevel(db(), 20, listId, 0, QStringLiteral("Utensili")));
        QVERIFY(fixture::addLevel(db(), 23, listId, 0, QStringLiteral("Zappe")));
        QVERIFY(fixture::addItem(db(), 30, 20, QStringLiteral("Martello"), "100", "20"));
        QVERIFY(fixture::addItem(db(), 33, 23, QStringLiteral("Zappa"), "10", "20"));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Attrezzi"));
    }

    void cleanup()
    {
        m_pane.reset();
        m_folder.reset();
    }

    void cleanupTestCase() { m_database.reset(); }

    void theLevelStyleAndTheSelectionChooseWhatIsWritten_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("column");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The list with heading rows holds both items and no "Livello;" column header.
        QTest::newRow("list, heading rows") << "Attrezzi" << false << QStringList{"Martello", "Zappa"}
                                            << QStringList{"Livello;"};
        // With the level column, the header and the level's name are written with the separator,
        // and the selection leaves out Zappe's item.
        QTest::newRow("level, level column") << "Utensili" << true << QStringList{"Livello;", "Utensili;", "Martello"}
                                             << QStringList{"Zappa"};
    }

    void theLevelStyleAndTheSelectionChooseWhatIsWritten()
    {
        QFETCH(QString, node);
        QFETCH(bool, column);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        auto window = open(node);
        // optColonna chooses the level column and optIntestazioni chooses heading rows.
        window->findChild<QRadioButton *>(column ? QStringLiteral("optColonna") : QStringLiteral("optIntestazioni"))
            ->setChecked(true);
        const QString path = m_folder->filePath(QStringLiteral("listino.csv"));
        exportTo(*window, path);
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        const QString written = readText(path);
        for (const QString &text : present)
            QVERIFY2(written.contains(text), qPrintable(text));
        for (const QString &text : absent)
            QVERIFY2(!written.contains(text), qPrintable(text));
    }

    // The save dialog is offered both types, and its choice gives the name its suffix (the
    // dialog's own test shows it); a name that still has none is refused, not guessed.
    void theDialogsFileTypeDecidesTheSuffix()
    {
        auto window = open(QStringLiteral("Attrezzi"));
        exportTo(*window, m_folder->filePath(QStringLiteral("listino")));
        // The last request made to the scripted dialogs, here the save dialog.
        const DialogCall asked = m_services.dialogs->calls.constLast();
        QCOMPARE(asked.kind, QStringLiteral("saveFile"));
        QCOMPARE(asked.filter, QStringLiteral("Cartella di lavoro Excel (*.xlsx);;File CSV (*.csv)"));
        QCOMPARE(asked.fileKind, QStringLiteral("Esportazioni"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        // The name without a suffix is refused with an error, and no file is written either as
        // typed or with .xlsx added.
        QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("listino"))));
        QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("listino.xlsx"))));
    }

    void aCancelledChoiceOrAnUnknownSuffixWritesNothing()
    {
        auto window = open(QStringLiteral("Attrezzi"));
        // A cancelled dialog shows no message and leaves the window open.
        exportTo(*window, std::nullopt);
        QVERIFY(m_services.messages->shown.isEmpty());
        QVERIFY(window->isVisible());

        // .pdf is not among the offered types, so it gives one error, writes no file, and keeps
        // the window open.
        exportTo(*window, m_folder->filePath(QStringLiteral("listino.pdf")));
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("listino.pdf"))));
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(TestExportWindow)
#include "tst_exportwindow.moc"
