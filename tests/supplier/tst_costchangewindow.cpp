/*
 * Drives frmVariazioneCosti through its widgets against one TestDatabase shared by the whole test
 * case. init clears the tables and rebuilds list 3 before each function, with levels 20 and 21
 * (under 20), level 23, and items 30, 31 and 33. ScriptedServices records every message shown and
 * answers each question from a queue that the test fills before clicking. apply types into
 * txtPercentuale and clicks cmdApplica, and costs() reads the three items' costs back as text. The
 * checks cover the field's filter, bad input refused without a question, the confirmation text,
 * writes below the chosen node, and cancelling a running change.
 */
#include "pricing/PropertyDialogFixture.h"
#include "supplier/frmVariazioneCosti.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "support/WriteBlocker.h"
#include "ui/WriteProgressStrip.h"
#include "core/LanguageStrings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

constexpr qint64 listId = 3;

} // namespace

class TestCostChangeWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<frmStrutturaListini> m_pane;
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

    // node is the text of a pane entry: "Attrezzi" opens the window on the whole list, and
    // "Utensili" opens it on that level.
    std::unique_ptr<frmVariazioneCosti> open(const QString &node) { return fixture::openOn<frmVariazioneCosti>(db(), *m_pane, node); }

    // The field is cleared first so the typed text replaces the old one. keyClicks goes through
    // the field's own filtering, so the window sees only what the filter lets through.
    void apply(frmVariazioneCosti &window, const QString &typed)
    {
        QLineEdit *field = fixture::edit(window, "txtPercentuale");
        field->clear();
        QTest::keyClicks(field, typed);
        window.findChild<QPushButton *>(QStringLiteral("cmdApplica"))->click();
    }

    QStringList costs() const
    {
        QStringList all;
        // The order is the item on Utensili, the item on its sub-level Cacciaviti, then the item
        // on Zappe.
        for (qint64 item : {30, 31, 33})
            all.append(fixture::itemAmount(db(), item, "curCosto"));
        return all;
    }

private Q_SLOTS:
    // The database is created once per test case; init empties its tables instead of making a new
    // one.
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
    }

    // "Utensili" holds an item and a sub-level with another; "Zappe" beside it is never reached
    // from "Utensili".
    void init()
    {
        fixture::clearTables(db());
        // A new install before every function starts the shown messages and queued answers from
        // empty, which the message counts below rely on.
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
        QVERIFY(fixture::addList(db(), listId, QStringLiteral("Attrezzi")));
        QVERIFY(fixture::addLevel(db(), 20, listId, 0, QStringLiteral("Utensili")));
        QVERIFY(fixture::addLevel(db(), 21, listId, 20, QStringLiteral("Cacciaviti")));
        QVERIFY(fixture::addLevel(db(), 23, listId, 0, QStringLiteral("Zappe")));
        QVERIFY(fixture::addItem(db(), 30, 20, QStringLiteral("Martello"), "100", "20"));
        QVERIFY(fixture::addItem(db(), 31, 21, QStringLiteral("Giravite"), "50", "20"));
        QVERIFY(fixture::addItem(db(), 33, 23, QStringLiteral("Zappa"), "10", "20"));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Attrezzi"));
    }

    void cleanup() { m_pane.reset(); }

    void cleanupTestCase() { m_database.reset(); }

    // What the field lets through is only what a percentage is written with.
    void theFieldTakesOnlyAPercentagesCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sign, comma and percent") << "+4,5%" << "+4,5%";
        QTest::newRow("point") << "-3.25" << "-3.25";
        // Letters are dropped as they are typed.
        QTest::newRow("letters dropped") << "4a5x" << "45";
        // Nothing is accepted after the percent sign.
        QTest::newRow("nothing after the percent") << "5%3" << "5%";
    }

    void theFieldTakesOnlyAPercentagesCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto window = open(QStringLiteral("Utensili"));
        QLineEdit *field = fixture::edit(*window, "txtPercentuale");
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
    }

    void aBadPercentageIsRefusedBeforeAnythingIsAsked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("sign only") << "+";
        QTest::newRow("minus a hundred") << "-100";
        QTest::newRow("separator only") << ",";
    }

    void aBadPercentageIsRefusedBeforeAnythingIsAsked()
    {
        QFETCH(QString, typed);
        auto window = open(QStringLiteral("Utensili"));
        apply(*window, typed);
        // Exactly one message, an error, and no confirmation question before it.
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(costs(), (QStringList{"100", "50", "10"}));
    }

    void theConfirmationNamesTheCountAndNoWritesNothing()
    {
        auto window = open(QStringLiteral("Utensili"));
        m_services.messages->answers.enqueue(MessageAnswer::No);
        apply(*window, QStringLiteral("10"));
        QCOMPARE(m_services.messages->shown.size(), 1);
        // 2 items are counted, 30 and 31 below Utensili; the sign is added to the typed "10".
        QCOMPARE(m_services.messages->shown.last().text,
                 QStringLiteral("La variazione del +10% cambia il costo di 2 voci sotto «Utensili» e ne ricalcola "
                                "i prezzi. Continuare?"));
        QCOMPARE(costs(), (QStringList{"100", "50", "10"}));
    }

    void theChangeIsWrittenBelowTheSelection_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        // 100 and 50 rise by 10 %, while Zappa, not below Utensili, stays at 10.
        QTest::newRow("level and its sub-levels") << "Utensili" << "+10%" << QStringList{"110", "55", "10"};
        // -4,5 %: 100 becomes 95,5, 50 becomes 47,75 and 10 becomes 9,55.
        QTest::newRow("whole list, a cut") << "Attrezzi" << "-4,5" << QStringList{"95,5", "47,75", "9,55"};
    }

    void theChangeIsWrittenBelowTheSelection()
    {
        QFETCH(QString, node);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        auto window = open(node);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        apply(*window, typed);
        QCOMPARE(costs(), after);
        // The confirmation and a closing information message; after success the window is hidden.
        QCOMPARE(m_services.messages->shown.size(), 2);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        QVERIFY(!window->isVisible());
        // The item's price follows its new cost (20% VAT, no markup or discount).
        QCOMPARE(fixture::itemAmount(db(), 30, "curPrezzoValutaBase"),
                 node == QLatin1String("Utensili") ? QStringLiteral("132") : QStringLiteral("114,6"));
    }

    // The change runs on its worker: the window shows its progress and an "Annulla" that
    // rolls everything back, and it does not close meanwhile.
    void annullaRollsTheChangeBack()
    {
        auto window = open(QStringLiteral("Attrezzi"));
        const QStringList before = costs();
        // The blocker holds the database from another connection, so the change is still running
        // when the timer's callback runs.
        test::WriteBlocker other(*m_database);
        QVERIFY(other.isHolding());
        bool stripShown = false;
        bool closeRefused = false;
        // From inside the running change, the callback records whether the progress strip is
        // visible. It then tries to close the window, checks that the window stayed open with
        // cmdChiudi disabled, and presses Annulla.
        QTimer::singleShot(0, window.get(), [&] {
            auto *strip = window->findChild<WriteProgressStrip *>();
            stripShown = strip && strip->isVisible();
            window->reject();
            closeRefused = window->isVisible() && !window->findChild<QPushButton *>(QStringLiteral("cmdChiudi"))->isEnabled();
            if (strip)
                strip->cancelButton()->click();
            // Released only after the cancel, so the worker can go on and roll back.
            other.release();
        });
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        apply(*window, QStringLiteral("+10%"));
        QVERIFY(stripShown);
        QVERIFY(closeRefused);
        QCOMPARE(costs(), before);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        // The closing message is the cancelled text, and afterwards the window is open again with
        // Chiudi enabled.
        QCOMPARE(m_services.messages->shown.last().text, uiText({"SCRITTURE IN CORSO", "Annullata"}));
        QVERIFY(window->isVisible());
        QVERIFY(window->findChild<QPushButton *>(QStringLiteral("cmdChiudi"))->isEnabled());
    }
};

QTEST_MAIN(TestCostChangeWindow)
#include "tst_costchangewindow.moc"
