/*
 * Drives the currency picker dialog through QtTest against a fresh test database for each test.
 * Each init writes five currencies straight into tblValute, and each test builds an Opened, which
 * owns a target QLineEdit preset to "3" and the picker bound to it through Init. The tests read
 * the list's rows, trigger the picker's actions or click its entries, then check what was written
 * into the target, whether the dialog closed and with which result. Tests change the write right
 * of the shared CurrentUser, so the whole user record is saved before the first test and put back
 * after the last.
 */
#include "core/CurrentUser.h"
#include "pricing/CurrencyList.h"
#include "pricing/frmSelezioneValuta.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Until there is a currency editor, the fixture writes tblValute itself.
bool addCurrency(QSqlDatabase db, int id, const QString &name, const QString &rate, const QVariant &date)
{
    // Binds the four values in the column order of the INSERT. The rate is stored as readMoney's
    // integer units, so "1936,27" is parsed with its decimal comma before it is written. On
    // failure the driver's error is logged and false is returned, so the QVERIFY in init stops the
    // test.
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblValute\" (\"IDValuta\", \"strDenominazione\", \"curCambio\", "
                                  "\"datData\") VALUES (?, ?, ?, ?)"));
    insert.addBindValue(id);
    insert.addBindValue(name);
    insert.addBindValue(readMoney(rate).units());
    insert.addBindValue(date);
    if (!insert.exec()) {
        qWarning() << insert.lastError().text();
        return false;
    }
    return true;
}

QStringList row(const QTreeWidgetItem *item)
{
    QStringList texts;
    // Only the first four columns are read, matching the picker's four headers; for an item with
    // fewer columns, QTreeWidgetItem::text gives empty strings for the rest.
    for (int column = 0; column < 4; ++column)
        texts.append(item->text(column));
    return texts;
}

} // namespace

class TestCurrencyPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_t;
    // The user record as it was before the first test, put back by cleanupTestCase because
    // setWriteRight writes into the shared CurrentUser().
    CurrentUserRecord m_savedUser;

    struct Opened {
        // Declared before picker, so it is destroyed after it: members go in reverse declaration
        // order, and the QLineEdit handed to Init outlives the picker.
        QLineEdit target;
        frmSelezioneValuta picker;

        explicit Opened(QSqlDatabase db)
            : picker(db)
        {
            // The value a test expects back when nothing was picked; the picks tested here write 7
            // or 12 instead.
            target.setText(QStringLiteral("3"));
            picker.Init(&target);
            picker.show();
        }

        QTreeWidget *list() const { return picker.findChild<QTreeWidget *>(QStringLiteral("lvwSeleziona")); }
        QAction *tool(const char *name) const { return picker.findChild<QAction *>(QString::fromLatin1(name)); }

        void doubleClick(int row) const
        {
            // The click point is the centre of the item's visual rectangle, in viewport
            // coordinates, because the QTest mouse events are sent to the viewport.
            QTreeWidgetItem *item = list()->topLevelItem(row);
            const QPoint centre = list()->visualItemRect(item).center();
            // A double click arrives after the press that selects the entry.
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, centre);
        }
    };

    // Writes the right into the shared signed-in user; init sets it back to true before each test.
    void setWriteRight(bool granted) { CurrentUser().bolScrittura = granted; }

private Q_SLOTS:
    void initTestCase() { m_savedUser = CurrentUser(); }
    void cleanupTestCase() { CurrentUser() = m_savedUser; }

    // Each test gets a new database with the same five rows: inserted out of name order, with
    // mixed case, a duplicate name and a null date, so the data itself tests both the listing
    // order and the date column.
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_t = std::make_unique<TestDatabase>();
        QVERIFY2(m_t->error().isEmpty(), qPrintable(m_t->error()));
        QVERIFY(addCurrency(m_t->db(), 7, QStringLiteral("Lira"), QStringLiteral("1936,27"), QDate(2001, 5, 1)));
        // A null QDate variant is written as SQL NULL, which the picker shows as an empty Data
        // Cambio cell in the second row.
        QVERIFY(addCurrency(m_t->db(), 3, QStringLiteral("Euro"), QStringLiteral("1"), QVariant(QMetaType(QMetaType::QDate))));
        QVERIFY(addCurrency(m_t->db(), 12, QStringLiteral("dollaro"), QStringLiteral("0,9"), QDate(2023, 12, 29)));
        QVERIFY(addCurrency(m_t->db(), 5, QStringLiteral("Zloty"), QStringLiteral("0,2306"), QDate(2023, 1, 2)));
        QVERIFY(addCurrency(m_t->db(), 9, QStringLiteral("Euro"), QStringLiteral("1"), QDate(2002, 1, 1)));
        // The returned services are not kept here; f1OpensTheListDialogsHelp installs them again
        // to read which help page was requested.
        ScriptedServices::install();
        setWriteRight(true);
    }

    // Every Opened is a local that is already gone by the time the database is destroyed.
    void cleanup() { m_t.reset(); }

    void listsEveryCurrencyInReadingOrder()
    {
        Opened o(m_t->db());
        QTreeWidget *list = o.list();
        // Expected order: dollaro, Euro id 3, Euro id 9, Lira, Zloty.
        QCOMPARE(list->topLevelItemCount(), 5);
        QCOMPARE(row(list->headerItem()), (QStringList{"Denominazione", "Tipo", "Cambio", "Data Cambio"}));
        // Blind to case; two currencies of one name in the order of their identifiers.
        QCOMPARE(row(list->topLevelItem(0)), (QStringList{"dollaro", "Valuta", "0,9", "29/12/2023"}));
        QCOMPARE(row(list->topLevelItem(1)), (QStringList{"Euro", "Valuta", "1", ""}));
        QCOMPARE(row(list->topLevelItem(2)), (QStringList{"Euro", "Valuta", "1", "01/01/2002"}));
        QCOMPARE(row(list->topLevelItem(3)), (QStringList{"Lira", "Valuta", "1936,27", "01/05/2001"}));
        QCOMPARE(row(list->topLevelItem(4)), (QStringList{"Zloty", "Valuta", "0,2306", "02/01/2023"}));
        // The user-role data of a row holds the key built from its identifier: the Lira row, id 7,
        // holds "VA00000007".
        QCOMPARE(list->topLevelItem(3)->data(0, Qt::UserRole).toString(), QStringLiteral("VA00000007"));
        QVERIFY(!list->topLevelItem(0)->icon(0).isNull());
        QCOMPARE(o.picker.windowTitle(), QStringLiteral("Seleziona Valuta"));
        QVERIFY(!o.tool("mnuSeleziona")->icon().isNull());
        QVERIFY(!o.tool("mnuChiudi")->icon().isNull());
        QVERIFY(o.picker.findChild<QToolBar *>(QStringLiteral("barToolbar"))->actions().contains(o.tool("mnuSeleziona")));
    }

    // Whether the user may write decides only the tool, greyed out without the right and
    // saying so; a double click picks either way.
    void choosing_data()
    {
        QTest::addColumn<bool>("writeRight");
        QTest::addColumn<bool>("byDoubleClick");
        QTest::addColumn<QString>("expected"); // the target afterwards
        QTest::addColumn<bool>("closed");
        // Row 3 of the sorted list is Lira, id 7, so a successful pick writes "7" and emits
        // textChanged exactly once.
        QTest::newRow("double click, with the right") << true << true << "7" << true;
        QTest::newRow("double click, without the right") << false << true << "7" << true;
        QTest::newRow("tool, with the right") << true << false << "7" << true;
        QTest::newRow("tool, without the right") << false << false << "3" << false;
    }

    void choosing()
    {
        QFETCH(bool, writeRight);
        QFETCH(bool, byDoubleClick);
        QFETCH(QString, expected);
        QFETCH(bool, closed);
        setWriteRight(writeRight);
        Opened o(m_t->db());
        // Waits until the window is on screen, so the double-click rows send their mouse events to
        // a list that has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&o.picker));
        QCOMPARE(o.tool("mnuSeleziona")->isEnabled(), writeRight);
        QCOMPARE(o.tool("mnuSeleziona")->toolTip(),
                 writeRight ? QStringLiteral("Seleziona") : QStringLiteral("Seleziona - non consentito senza il permesso «Scrittura»"));
        // Counts textChanged on the target, so a pick must write exactly once and a refused pick
        // not at all.
        QSignalSpy changed(&o.target, &QLineEdit::textChanged);
        if (byDoubleClick) {
            o.doubleClick(3);
        } else {
            o.list()->setCurrentItem(o.list()->topLevelItem(3));
            // Reached anyway, the tool still asks for the right.
            o.tool("mnuSeleziona")->setEnabled(true);
            o.tool("mnuSeleziona")->trigger();
        }
        QCOMPARE(o.target.text(), expected);
        QCOMPARE(changed.count(), closed ? 1 : 0);
        QCOMPARE(o.picker.isVisible(), !closed);
        // result() is checked only for the rows that close the dialog.
        if (closed)
            QCOMPARE(o.picker.result(), int(QDialog::Accepted));
    }

    void theFirstEntryStartsSelected()
    {
        Opened o(m_t->db());
        // No entry is clicked: the first sorted row, dollaro with id 12, is already current, so
        // the tool writes "12".
        o.tool("mnuSeleziona")->trigger();
        QCOMPARE(o.target.text(), QStringLiteral("12"));
    }

    void closingLeavesTheTarget()
    {
        Opened o(m_t->db());
        o.list()->setCurrentItem(o.list()->topLevelItem(3));
        o.tool("mnuChiudi")->trigger();
        QCOMPARE(o.target.text(), QStringLiteral("3"));
        QVERIFY(!o.picker.isVisible());
        QCOMPARE(o.picker.result(), int(QDialog::Rejected));
    }

    void anEmptyTableGivesNothingToPick()
    {
        QSqlQuery clear(m_t->db());
        QVERIFY(clear.exec(QStringLiteral("DELETE FROM \"tblValute\"")));
        Opened o(m_t->db());
        QVERIFY(QTest::qWaitForWindowExposed(&o.picker));
        QCOMPARE(o.list()->topLevelItemCount(), 0);
        o.tool("mnuSeleziona")->trigger();
        // An empty viewport has no item at (20, 20), so this double click, like the tool before
        // it, has nothing to pick and leaves the dialog open.
        QTest::mouseDClick(o.list()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(o.target.text(), QStringLiteral("3"));
        QVERIFY(o.picker.isVisible());
    }

    void f1OpensTheListDialogsHelp()
    {
        // Kept in a local so its help recorder can be read after F1 is pressed.
        const ScriptedServices services = ScriptedServices::install();
        Opened o(m_t->db());
        QVERIFY(QTest::qWaitForWindowExposed(&o.picker));
        QTest::keyClick(&o.picker, Qt::Key_F1);
        QCOMPARE(services.help->shown.size(), 1);
        QVERIFY2(services.help->shown.first().endsWith(QStringLiteral("/Help/5.html")),
                 qPrintable(services.help->shown.first()));
    }

    void resizing()
    {
        Opened o(m_t->db());
        // The minimum size clamps the smaller resize that follows to 400 by 400.
        QCOMPARE(o.picker.minimumSize(), QSize(400, 400));
        o.picker.resize(200, 100);
        QCOMPARE(o.picker.size(), QSize(400, 400));
        o.picker.resize(640, 500);
        // QTRY_COMPARE waits for the layout to settle after the resize; the height is then read
        // straight away.
        QTRY_COMPARE(o.list()->width(), 632);
        QCOMPARE(o.list()->height(), 447);
        // The tool band above the list and the status bar below it share the rest.
        const QStatusBar *status = o.picker.findChild<QStatusBar *>(QStringLiteral("sbrElementi"));
        // The window is 500 pixels high, so its last pixel row is 499, and the status bar reaches
        // it.
        QCOMPARE(status->geometry().bottom(), 499);
        QCOMPARE(status->geometry().top(), o.list()->geometry().bottom() + 1);
    }

    void readingFailsOnAMissingTable()
    {
        QSqlQuery drop(m_t->db());
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE \"tblValute\"")));
        // With the table dropped, readCurrencies reports failure through ok(), and a picker opened
        // on the same database shows an empty list.
        QVERIFY(!readCurrencies(m_t->db()).ok());
        Opened o(m_t->db());
        QCOMPARE(o.list()->topLevelItemCount(), 0);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test,
// with init and cleanup around each one.
QTEST_MAIN(TestCurrencyPicker)
#include "tst_currencypicker.moc"
