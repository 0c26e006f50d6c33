/*
 * Checks the price-changes window against a scratch database. initTestCase fills the database once
 * with two lists and one item's price history. init gives every test fresh scripted dialogs and
 * messages, and a user with access, read and print rights. Each test builds its own window, calls
 * Init with a list id and drives the form's named child widgets. Export takes its file path from
 * the scripted dialog queue and writes a file that the test reads back; preview goes through a
 * hook that cleanup removes after every test.
 */
#include "core/CurrentUser.h"
#include "supplier/frmVariazioniPrezzi.h"
#include "support/ScriptedServices.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"
#include "ui/ReportPreviewWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;
using brenzola::test::exec;
using brenzola::test::run;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

// Two lists, the second with one item whose price went from 10 to 12 on 1 May and whose
// cost alone moved on 1 June.
class TestPriceChangesWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    ScriptedServices m_services;
    QSqlDatabase db() const { return m_database->db(); }

    // Finds a descendant by object name and type with Qt's findChild, which searches the whole
    // widget tree below the window.
    template <typename T>
    static T *child(QWidget &window, const char *name)
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        // List 1 is titled Zucche and list 2 Bulloni, so ordered by title the list with the higher
        // id comes first.
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Zucche'), (2, 'Bulloni')")));
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                         "\"strDescrizione\") VALUES (20, 0, 2, 'Dadi')")));
        // Money columns hold four decimal places: 120000 is 12,00, 100000 is 10,00 and 10000 is
        // 1,00, as the exported "10,00;12,00" shows.
        QVERIFY(run(db(), QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                         "\"strDescrizione\", \"curPrezzoValutaBase\") VALUES (5, 20, 'D8', 'Dado 8', 120000)")));
        // The May row changes only the price, from 10,00 to 12,00. The June row changes only the
        // cost, from 0 to 1,00, and leaves the price at 12,00.
        QVERIFY(run(db(), QStringLiteral(
            "INSERT INTO \"tblStoricoPrezzi\" (\"IDVoceListino\", \"datData\", \"strUtente\", \"curCostoPrima\", \"curCosto\", "
            "\"curPrezzoPrima\", \"curPrezzo\", \"strOrigine\") VALUES "
            "(5, '2026-05-01T08:00:00', 'mario', 0, 0, 100000, 120000, 'Voce'), "
            "(5, '2026-06-01T08:00:00', 'mario', 0, 10000, 120000, 120000, 'Importazione')")));
    }

    void init()
    {
        // Reinstalled before every test, so the queue of file answers and the list of shown
        // messages start empty each time.
        m_services = ScriptedServices::install();
        // Resetting to a default record first clears any flag a previous test changed, such as the
        // print right that the preview test turns off at its end.
        CurrentUser() = CurrentUserRecord();
        CurrentUser().bolAccesso = CurrentUser().bolLettura = CurrentUser().bolStampa = true;
    }

    // The preview test's hook captures a local string by reference; clearing it here keeps a later
    // preview from writing through that reference after the string is gone.
    void cleanup() { reports::setPreviewHook({}); }

    void theListsComeInReadingOrderWithTheTreesChosen()
    {
        frmVariazioniPrezzi window(db());
        // The combo is ordered by title, yet Init(1) selects list 1 by its id, so item 0 is
        // Bulloni while the current text is Zucche. The start date stays disabled until its check
        // box is ticked.
        window.Init(1);
        auto *lists = child<QComboBox>(window, "cboListino");
        QCOMPARE(lists->count(), 2);
        QCOMPARE(lists->itemText(0), QStringLiteral("Bulloni"));
        QCOMPARE(lists->currentText(), QStringLiteral("Zucche"));
        QVERIFY(!child<QDateEdit>(window, "dtpDal")->isEnabled());
        child<QCheckBox>(window, "chkDal")->setChecked(true);
        QVERIFY(child<QDateEdit>(window, "dtpDal")->isEnabled());
    }

    void exportWritesTheChangesSinceTheDayChosen_data()
    {
        QTest::addColumn<QDate>("since");
        QTest::addColumn<int>("lines");
        // An invalid date leaves the check box unticked, so the whole history is exported.
        QTest::newRow("whole history") << QDate() << 2;
        QTest::newRow("since May") << QDate(2026, 5, 1) << 2;
        QTest::newRow("since June") << QDate(2026, 6, 1) << 1;
    }

    void exportWritesTheChangesSinceTheDayChosen()
    {
        QFETCH(QDate, since);
        QFETCH(int, lines);
        frmVariazioniPrezzi window(db());
        window.Init(2);
        if (since.isValid()) {
            child<QCheckBox>(window, "chkDal")->setChecked(true);
            child<QDateEdit>(window, "dtpDal")->setDate(since);
        }
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("variazioni.csv"));
        // The scripted file dialog returns this path when the export asks where to save.
        m_services.dialogs->files.enqueue(path);
        child<QPushButton>(window, "cmdEsporta")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written.count('\n'), lines);
        // With two lines, the last one must be the May change: code, description, old and new
        // price, 20 (the rise from 10,00 to 12,00 in percent) and the day, ended by CR LF.
        if (lines == 2)
            QVERIFY2(written.endsWith("D8;Dado 8;10,00;12,00;20;2026-05-01\r\n"), written.constData());
        // Exactly one message follows each export, whichever start date is chosen.
        QCOMPARE(m_services.messages->shown.size(), 1);
    }

    void thePreviewShowsTheSameRowsToAUserWhoMayPrint()
    {
        QString printed;
        reports::setPreviewHook([&printed](ReportPreviewWindow &, report::ReportDocument &document) {
            printed = document.plainText();
        });
        frmVariazioniPrezzi window(db());
        window.Init(2);
        child<QPushButton>(window, "cmdAnteprima")->click();
        QVERIFY2(printed.contains(QStringLiteral("Bulloni")), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("Dado 8")), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("12,00")), qPrintable(printed));

        // Without the print right the preview button is disabled, while export stays enabled.
        CurrentUser().bolStampa = false;
        frmVariazioniPrezzi denied(db());
        denied.Init(2);
        QVERIFY(!child<QPushButton>(denied, "cmdAnteprima")->isEnabled());
        QVERIFY(child<QPushButton>(denied, "cmdEsporta")->isEnabled());
    }
};

QTEST_MAIN(TestPriceChangesWindow)
#include "tst_pricechangeswindow.moc"
