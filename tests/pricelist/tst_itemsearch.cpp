/*
 * Tests item search at two layers. At the core, itemsearch::search is checked against seeded rows,
 * including its refusal of amounts that are not numbers. At the UI, the frmCerca window is checked
 * for typing filters, searching and opening found items, along with the main-window command that
 * opens it. initTestCase seeds two lists, marks list 2 closed through bolAperto, adds one level to
 * each and inserts the items table. init reinstalls scripted services and signs in before each
 * test, and the last test changes the signed-in user's rights.
 */
#include "app/mdiMain.h"
#include "core/Database.h"
#include "pricelist/ItemSearch.h"
#include "pricelist/frmCerca.h"
#include "pricing/PropertyDialogFixture.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>

// Registers Criteria as a metatype so it can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(brenzola::itemsearch::Criteria)

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Two lists, one open in the tree and one closed, and items that try every condition.
struct Item {
    qint64 id;
    // Level 10 is in the open list Ferramenta; level 20 is in the closed list Magazzino.
    qint64 level;
    // QVariant lets item 6 carry an empty code while item 7 carries a null description. Neither
    // item is ever expected in a result.
    QVariant code;
    QVariant description;
    // Amounts are text with comma decimals, such as "22,5", and go through fixture::money when
    // inserted.
    const char *vat;
    const char *markup;
    const char *discount;
};

const Item items[] = {
    {1, 10, "AB-12", "Vite a legno", "22", "30", "10"},
    {2, 20, "AB-12", "Vite a legno", "22", "30", "10"},          // the same in the closed list
    {3, 10, "ZX-9", "Chiave dell'idraulico", "22,5", "0", "0"},
    {4, 10, "b-7", "Dado", "12345", "12345", "12345"},           // the old "any value" marker
    {5, 10, "a-8", "Rondella", "0", "0", "0"},
    {6, 10, "", "Senza codice", "22", "0", "0"},
    {7, 10, "NO-DESC", QVariant(), "22", "0", "0"},
    {8, 10, "à-1", "Accento", "4", "0", "0"},
    {9, 20, "a-8", "Rondella grande", "4", "0", "0"},
};

// Reduces the results to ids so that both membership and order are checked by a single QCOMPARE.
QList<qint64> ids(const QList<itemsearch::FoundItem> &found)
{
    QList<qint64> result;
    for (const itemsearch::FoundItem &item : found)
        result.append(item.id);
    return result;
}

} // namespace

class TestItemSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        QVERIFY(fixture::addList(db(), 1, QStringLiteral("Ferramenta")));
        QVERIFY(fixture::addList(db(), 2, QStringLiteral("Magazzino")));
        // Items 2 and 9 live in this closed list. Search still returns them, but the window
        // refuses to open them.
        QVERIFY(fixture::setListColumn(db(), 2, "bolAperto", false));
        QVERIFY(fixture::addLevel(db(), 10, 1, 0, QStringLiteral("Minuteria")));
        QVERIFY(fixture::addLevel(db(), 20, 2, 0, QStringLiteral("Scorte")));
        for (const Item &item : items) {
            const auto amount = [](const char *text) { return fixture::money(text); };
            // Values are bound as parameters, so descriptions such as "Chiave dell'idraulico" need
            // no quoting.
            QVERIFY(fixture::exec(
                db(),
                QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                               "\"strDescrizione\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                               "\"curScontoPercentuale\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {item.id, item.level, item.code, item.description, amount(item.vat), amount(item.markup),
                 amount(item.discount)}));
        }
    }

    void init()
    {
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
    }

    void cleanupTestCase() { m_database.reset(); }

    void searchFindsExactValues_data()
    {
        QTest::addColumn<itemsearch::Criteria>("criteria");
        QTest::addColumn<QList<qint64>>("found");

        // Reading order by code, blind to case and accents, ties by identifier. Items without
        // a code or a description are never found; empty amounts put no condition, so the
        // stored 12345 is found too.
        QTest::newRow("all empty") << itemsearch::Criteria{} << QList<qint64>{8, 5, 9, 1, 2, 4, 3};
        // Items 6 and 7 are dropped. Folding case and accents orders the codes as à-1 (8), a-8 (5
        // then 9), AB-12 (1 then 2), b-7 (4), ZX-9 (3). Ties are broken by id, which puts 5 before
        // 9.
        QTest::newRow("code, in every list") << itemsearch::Criteria{.code = "AB-12"} << QList<qint64>{1, 2};
        // Matching is exact, with no prefix match, so "AB-1" finds nothing even though "AB-12"
        // exists.
        QTest::newRow("code is exact") << itemsearch::Criteria{.code = "AB-1"} << QList<qint64>{};
        // Items 6 and 7 also have a rate of 22, but they are never found, which leaves only 1 and
        // 2.
        QTest::newRow("VAT 22") << itemsearch::Criteria{.vatRate = "22"} << QList<qint64>{1, 2};
        QTest::newRow("VAT 22,5") << itemsearch::Criteria{.vatRate = "22,5"} << QList<qint64>{3};
        QTest::newRow("apostrophe is plain text")
            << itemsearch::Criteria{.description = QStringLiteral("Chiave dell'idraulico")} << QList<qint64>{3};
        // The quotes are bound as a plain value and match no stored code.
        QTest::newRow("SQL stays data") << itemsearch::Criteria{.code = QStringLiteral("' OR '1'='1")} << QList<qint64>{};
        QTest::newRow("12345 is a value like any other")
            << itemsearch::Criteria{.markup = "12345"} << QList<qint64>{4};
        // Positional fields follow the declaration order code, description, VAT, markup, discount,
        // and here match items 1 and 2. Changing only the last value to "5" finds nothing.
        QTest::newRow("all five") << itemsearch::Criteria{"AB-12", "Vite a legno", "22", "30", "10"}
                                  << QList<qint64>{1, 2};
        QTest::newRow("one field differs") << itemsearch::Criteria{"AB-12", "Vite a legno", "22", "30", "5"}
                                           << QList<qint64>{};
    }

    void searchFindsExactValues()
    {
        QFETCH(itemsearch::Criteria, criteria);
        QFETCH(QList<qint64>, found);
        const auto result = itemsearch::search(db(), criteria);
        QVERIFY2(result, qPrintable(result.error()));
        QCOMPARE(ids(result.value()), found);
    }

    void anAmountThatIsNoNumberIsRefused()
    {
        const auto result = itemsearch::search(db(), {.vatRate = QStringLiteral("2,2,2")});
        QVERIFY(!result);
        // "2,2,2" is not a number, so the search fails, and its error message repeats the
        // offending text.
        QVERIFY2(result.error().contains(QLatin1String("2,2,2")), qPrintable(result.error()));
    }

    // The window: the fields filter what is typed, Enter searches, the grid shows code and
    // description, a double click opens the item of an open list and does nothing for a
    // closed one.
    void theWindowSearchesAndOpensFoundItems()
    {
        // Uses a standalone pane, not one belonging to the main window.
        frmStrutturaListini pane;
        pane.setDatabase(db());
        QStringList opened;
        // Records the kind together with the pane's selected key at the moment of the call, which
        // shows which node was selected before the dialog opened.
        pane.setItemDialog([&opened, &pane](PriceListModel *, int kind, const QString &) {
            opened.append(QStringLiteral("%1 %2").arg(kind).arg(pane.selectedKey()));
        });
        fixture::showList(pane, 1, QStringLiteral("Ferramenta"));

        frmCerca window(&pane);
        window.Init();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The tester checks the grid model's consistency through every later reset and update.
        QAbstractItemModelTester tester(window.grdElementi()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(window.windowTitle(), QStringLiteral("Cerca"));
        QVERIFY(window.minimumSize().width() >= 471 && window.minimumSize().height() >= 384);
        auto *print = window.findChild<QPushButton *>(QStringLiteral("cmdStampa"));
        // The print button exists but stays hidden and disabled.
        QVERIFY(print && !print->isVisible() && !print->isEnabled());

        // Typing "ab-12/" leaves "AB-12": letters are raised to upper case and the slash is
        // dropped.
        fixture::type(fixture::edit(window, "txtVocCodice"), QStringLiteral("ab-12/"));
        QCOMPARE(fixture::edit(window, "txtVocCodice")->text(), QStringLiteral("AB-12"));
        QTest::keyClick(fixture::edit(window, "txtVocCodice"), Qt::Key_Return);
        QAbstractItemModel *model = window.grdElementi()->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Codice"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrizione"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Vite a legno"));

        // Row 1 is item 2, because ties sort by id. Its list is closed, so the dialog hook is not
        // called.
        window.openRow(1);   // item 2: its list is closed
        QVERIFY(opened.isEmpty());
        window.openRow(0);   // item 1: open in the tree
        // Kind 2 is recorded with item 1's key, so the pane had selected that item before the
        // dialog opened.
        QCOMPARE(opened, QStringList{QStringLiteral("2 EL00000001")});

        // "22.5" typed becomes 22,5 and finds the rate 22.5.
        fixture::edit(window, "txtVocCodice")->clear();
        fixture::type(fixture::edit(window, "txtVocAliquotaIVA"), QStringLiteral("22.5"));
        QCOMPARE(fixture::edit(window, "txtVocAliquotaIVA")->text(), QStringLiteral("22,5"));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdAvvia")), Qt::LeftButton);
        QCOMPARE(model->rowCount(), 1);
        // Only item 3 has the rate 22,5.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("ZX-9"));
    }

    // One window, opened by its command in the main window, and Init again on every opening.
    void theCommandOpensOneWindow()
    {
        mdiMain main;
        main.registerProgramWindows();
        main.treePane()->setDatabase(db());
        main.Init();
        QAction *cerca = main.action(QStringLiteral("mnuModificaCerca"));
        QVERIFY(cerca->isEnabled());
        cerca->trigger();
        // The second trigger reuses the existing window, and the test's own heading says Init runs
        // again, rather than adding a second frame.
        cerca->trigger();
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        auto *window = qobject_cast<frmCerca *>(main.findChildWindow(QStringLiteral("frmCerca")));
        QVERIFY(window);

        // Reading the lists is needed.
        main.findChildWindow(QStringLiteral("frmCerca"))->parentWidget()->close();
        QTRY_VERIFY(!main.findChildWindow(QStringLiteral("frmCerca")));
        // With reading turned off for the current user, the command no longer opens the window.
        CurrentUser().bolLettura = false;
        cerca->trigger();
        QVERIFY(!main.findChildWindow(QStringLiteral("frmCerca")));
    }
};

QTEST_MAIN(TestItemSearch)
#include "tst_itemsearch.moc"
