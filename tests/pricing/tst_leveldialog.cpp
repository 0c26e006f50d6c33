/*
 * Drives the level properties dialog against a real test database and checks what each save writes
 * to the level, to every level and item below it, and to the tree pane. Each test starts from the
 * rows built in init, opens the dialog on a node through open, edits its fields and saves through
 * save, which queues the answer for the confirmation question before pressing Shift+Enter. The
 * scripted services record every message and help request, so tests read back captions, texts and
 * counts. The pane is rebuilt per test and the database lives for the whole run.
 */
#include "pricing/PropertyDialogFixture.h"
#include "pricing/frmProprietaLivello.h"
#include "support/OtherUser.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "support/WriteBlocker.h"
#include "ui/WriteProgressStrip.h"
#include "core/LanguageStrings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QModelIndex>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Every list, level and item row built in init hangs from this list id.
constexpr qint64 listId = 3;

using fixture::edit;
using fixture::label;

} // namespace

// One database for the run; a fresh pane and fresh scripted services for each test.
class TestLevelDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    // Rebuilt in init and reset in cleanup; dialogs are locals of each test, so they are gone
    // before the pane is reset.
    std::unique_ptr<frmStrutturaListini> m_pane;
    // Reinstalled in init, so queued answers and recorded messages never carry over from one test
    // to the next.
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

    // Selects the node, builds the dialog on the pane with the pane's progress bar, and waits
    // until it is exposed and active. Failures only warn, so the test goes on and fails on its
    // first real check instead of here.
    std::unique_ptr<frmProprietaLivello> open(const QString &levelName)
    {
        if (!fixture::select(*m_pane, levelName))
            qWarning("no node %s in the pane", qPrintable(levelName));
        auto dialog = std::make_unique<frmProprietaLivello>(db(), m_pane.get());
        dialog->setProgress(m_pane->progress());
        dialog->Init(m_pane->model(), 2, m_pane->selectedKey());
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("the level dialog was not exposed");
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qWarning("the dialog did not become active");
        return dialog;
    }

    // The answer is queued before the keystroke because the save asks its confirmation question
    // while Shift+Enter is being handled.
    void save(QWidget &dialog, MessageAnswer answer = MessageAnswer::Yes)
    {
        m_services.messages->answers.enqueue(answer);
        fixture::shiftEnter(edit(dialog, "txtDescrizione"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Skips or stops the run before any database is built when the engine the tests need is
        // not there.
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
    }

    // A list without a second currency: "Utensili" holds "Cacciaviti", which holds "A-punte"
    // (a name that sorts before both its parents), and each level holds an item. "Zappe" is a
    // level beside "Utensili" that no save below should reach.
    void init()
    {
        // Every test starts from the same rows, whatever the previous test wrote.
        fixture::clearTables(db());
        m_services = ScriptedServices::install();
        // Signs in with the write right; noOrNoRightWritesNothing signs in again without it.
        fixture::signInWith(true);
        QVERIFY(fixture::addList(db(), listId, QStringLiteral("Attrezzi")));
        QVERIFY(fixture::addLevel(db(), 20, listId, 0, QStringLiteral("Utensili"), "5", "0"));
        QVERIFY(fixture::addLevel(db(), 21, listId, 20, QStringLiteral("Cacciaviti")));
        QVERIFY(fixture::addLevel(db(), 22, listId, 21, QStringLiteral("A-punte")));
        QVERIFY(fixture::addLevel(db(), 23, listId, 0, QStringLiteral("Zappe"), "1", "1"));
        QVERIFY(fixture::addItem(db(), 30, 20, QStringLiteral("Martello"), "100", "20", "50", "0"));
        QVERIFY(fixture::addItem(db(), 31, 21, QStringLiteral("Giravite"), "100", "20"));
        QVERIFY(fixture::addItem(db(), 32, 22, QStringLiteral("Punta PH2"), "100", "20"));
        QVERIFY(fixture::addItem(db(), 33, 23, QStringLiteral("Zappa"), "100", "20", "1", "1"));
        // Built after the rows so the pane shows them; a test that changes rows afterwards must
        // rebuild it.
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Attrezzi"));
    }

    void cleanup() { m_pane.reset(); }

    void cleanupTestCase() { m_database.reset(); }

    void opensWithTheLevelAndTheListsCaptions()
    {
        // The list's own caption for the markup column replaces the default label text.
        QVERIFY(fixture::setListColumn(db(), listId, "strRicarico", QStringLiteral("Maggiorazione")));
        QVERIFY(fixture::exec(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"curRicarico\" = ?, \"strAnnotazioni\" = ? "
                                                   "WHERE \"IDLivello\" = 20"),
                              {fixture::money("12,34"), QStringLiteral("Scaffale 3")}));
        auto dialog = open(QStringLiteral("Utensili"));
        QCOMPARE(label(*dialog, "lblIntestazioneFinestra")->text(), QStringLiteral("Proprietà Livello [Utensili]"));
        QCOMPARE(label(*dialog, "lblTitoloSezione")->text(), QStringLiteral("Modifica Livello Esistente"));
        QCOMPARE(label(*dialog, "lblLngRicarico")->text(), QStringLiteral("Maggiorazione"));
        QCOMPARE(label(*dialog, "lblLngSconto")->text(), QStringLiteral("Sconto"));
        QCOMPARE(label(*dialog, "lblLngAnnotazioni")->text(), QStringLiteral("Note"));
        QCOMPARE(edit(*dialog, "txtDescrizione")->text(), QStringLiteral("Utensili"));
        // The stored 12,34 is expected with one decimal in the field.
        QCOMPARE(edit(*dialog, "txtRicarico")->text(), QStringLiteral("12,3"));
        QCOMPARE(edit(*dialog, "txtSconto")->text(), QStringLiteral("0,0"));
        QCOMPARE(edit(*dialog, "txtAnnotazioni")->text(), QStringLiteral("Scaffale 3"));
    }

    // Every level and item below, at any depth and whatever the names, takes the level's
    // percentages; a list without a second currency divides by 1. Nothing beside the level
    // is touched.
    void savingHandsTheMarkupAndDiscountDown()
    {
        auto dialog = open(QStringLiteral("Utensili"));
        fixture::type(edit(*dialog, "txtDescrizione"), QStringLiteral("Utensili a mano"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("30"));
        fixture::type(edit(*dialog, "txtSconto"), QStringLiteral("10"));
        save(*dialog);

        // Only the confirmation question was shown; a second message would mean an error or
        // warning.
        QCOMPARE(fixture::captions(m_services), QStringList{"Brenzola [Salva]"});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Worked number: 100 plus 20 % VAT is 120, plus 30 % markup is 156, less 10 % discount is
        // 140,4.
        for (qint64 level : {20, 21, 22}) {
            QCOMPARE(fixture::levelAmount(db(), level, "curRicarico"), QStringLiteral("30"));
            QCOMPARE(fixture::levelAmount(db(), level, "curSconto"), QStringLiteral("10"));
        }
        for (qint64 item : {30, 31, 32}) {
            QCOMPARE(fixture::itemAmount(db(), item, "curRicaricoPercentuale"), QStringLiteral("30"));
            QCOMPARE(fixture::itemAmount(db(), item, "curPrezzoValutaBase"), QStringLiteral("140,4"));
            QCOMPARE(fixture::itemAmount(db(), item, "curPrezzoValuta2"), QStringLiteral("140,4"));
        }
        // Zappe and its item keep their 1, so the hand-down stayed inside Utensili.
        QCOMPARE(fixture::levelAmount(db(), 23, "curRicarico"), QStringLiteral("1"));
        QCOMPARE(fixture::itemAmount(db(), 33, "curRicaricoPercentuale"), QStringLiteral("1"));
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strDescrizione\" FROM \"tblLivelli\" WHERE \"IDLivello\" = 20"))
                     .toString(),
                 QStringLiteral("Utensili a mano"));
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Utensili a mano")).isValid());
        // The pane's progress bar is back at zero once the save has finished.
        QCOMPARE(m_pane->findChild<QProgressBar *>(QStringLiteral("pbrLivelli"))->value(), 0);
    }

    // The hand-down runs on its worker: the dialog shows its progress with an "Annulla" that
    // rolls back the level's own row and everything below it, and it does not close meanwhile.
    void annullaRollsTheHandDownBack()
    {
        auto dialog = open(QStringLiteral("Utensili"));
        fixture::type(edit(*dialog, "txtDescrizione"), QStringLiteral("Utensili a mano"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("30"));
        const auto stored = [this] {
            QStringList amounts{fixture::levelAmount(db(), 20, "curRicarico"), fixture::levelAmount(db(), 21, "curRicarico")};
            for (qint64 item : {30, 31, 32})
                amounts << fixture::itemAmount(db(), item, "curRicaricoPercentuale")
                        << fixture::itemAmount(db(), item, "curPrezzoValutaBase");
            return amounts;
        };
        const QStringList before = stored();
        // Holds a write on the database so the worker cannot finish before Annulla is pressed.
        test::WriteBlocker other(*m_database);
        QVERIFY(other.isHolding());
        bool stripShown = false;
        bool closeRefused = false;
        // A zero timer fires only once an event loop runs, here while the save waits on its
        // worker; releasing the blocker after the cancel click means nothing can have been
        // committed before the cancel.
        QTimer::singleShot(0, dialog.get(), [&] {
            auto *strip = dialog->findChild<WriteProgressStrip *>();
            stripShown = strip && strip->isVisible();
            // Tries to close while writing; the dialog is expected to stay visible.
            dialog->reject();
            closeRefused = dialog->isVisible();
            if (strip)
                strip->cancelButton()->click();
            other.release();
        });
        save(*dialog);
        QVERIFY(stripShown);
        QVERIFY(closeRefused);
        QVERIFY(dialog->isVisible());
        // The last message is the one that reports the cancelled writes.
        QCOMPARE(m_services.messages->shown.last().text, uiText({"SCRITTURE IN CORSO", "Annullata"}));
        // Levels 20 and 21 and all three items read as they did before the save.
        QCOMPARE(stored(), before);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strDescrizione\" FROM \"tblLivelli\" WHERE \"IDLivello\" = 20"))
                     .toString(),
                 QStringLiteral("Utensili"));
    }

    // The level's own row and everything handed down below it are one unit: when the database
    // refuses the level's row, nothing below it is repriced either, and the dialog stays open.
    void aRefusedLevelRowUndoesTheHandDown()
    {
        // Trigger bodies go to the server as they are, not as a prepared statement.
        const auto runPlain = [this](const QString &sql) { return QSqlQuery(db()).exec(sql); };
        // The trigger refuses updates of level 20 alone, so rows below could be written and only a
        // single unit of work keeps them unchanged. PostgreSQL needs a function plus a trigger;
        // the other backend takes a WHEN clause with RAISE(ABORT).
        const bool refuse = m_database->isPostgres()
            ? runPlain(QStringLiteral("CREATE FUNCTION \"fnRifiutaLivello\"() RETURNS trigger LANGUAGE plpgsql "
                                                 "AS $body$ BEGIN IF OLD.\"IDLivello\" = 20 THEN RAISE EXCEPTION "
                                                 "'rifiutato'; END IF; RETURN NEW; END $body$"))
                && runPlain(QStringLiteral("CREATE TRIGGER \"trgRifiutaLivello\" BEFORE UPDATE ON \"tblLivelli\" "
                                                      "FOR EACH ROW EXECUTE FUNCTION \"fnRifiutaLivello\"()"))
            : runPlain(QStringLiteral("CREATE TRIGGER \"trgRifiutaLivello\" BEFORE UPDATE ON \"tblLivelli\" "
                                                 "WHEN OLD.\"IDLivello\" = 20 BEGIN SELECT RAISE(ABORT, 'rifiutato'); END"));
        QVERIFY(refuse);
        auto dialog = open(QStringLiteral("Utensili"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("30"));
        save(*dialog);
        // Dropped before any check on the result, so a failing check does not leave the trigger
        // behind; clearTables empties rows but keeps triggers.
        const bool dropped = m_database->isPostgres()
            ? runPlain(QStringLiteral("DROP TRIGGER \"trgRifiutaLivello\" ON \"tblLivelli\""))
                && runPlain(QStringLiteral("DROP FUNCTION \"fnRifiutaLivello\"()"))
            : runPlain(QStringLiteral("DROP TRIGGER \"trgRifiutaLivello\""));
        QVERIFY(dropped);

        QVERIFY(dialog->isVisible());
        // The confirmation question and then the error carrying the database's text.
        QCOMPARE(m_services.messages->shown.size(), 2);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QVERIFY(m_services.messages->shown.last().text.contains(QLatin1String("rifiutato")));
        // Every value is the one init wrote: 5 on the level, 0 below it, and the item's own 50.
        QCOMPARE(fixture::levelAmount(db(), 20, "curRicarico"), QStringLiteral("5"));
        for (qint64 level : {21, 22})
            QCOMPARE(fixture::levelAmount(db(), level, "curRicarico"), QStringLiteral("0"));
        QCOMPARE(fixture::itemAmount(db(), 30, "curRicaricoPercentuale"), QStringLiteral("50"));
        QCOMPARE(fixture::itemAmount(db(), 31, "curRicaricoPercentuale"), QStringLiteral("0"));
    }

    // A level another user changed, moved or deleted while the dialog was open gets nothing,
    // and nothing below it is repriced: the dialog says so and stays open with what was typed.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        // Run through a second connection after the dialog has opened and before the save.
        QTest::addColumn<QString>("other");     // the other user's statement
        // Written as description, upper level and markup joined by |, or empty when the row is
        // gone.
        QTest::addColumn<QString>("stored");    // description|upper level|markup of the level; empty: none
        // Even a column the dialog does not show counts as another user's change.
        QTest::newRow("change") << "UPDATE \"tblLivelli\" SET \"strAnnotazioni\" = 'Scaffale 9' WHERE \"IDLivello\" = 20"
                                << "Utensili|0|5";
        QTest::newRow("move") << "UPDATE \"tblLivelli\" SET \"IDLivelloSuperiore\" = 23 WHERE \"IDLivello\" = 20"
                              << "Utensili|23|5";
        QTest::newRow("delete") << "DELETE FROM \"tblLivelli\" WHERE \"IDLivello\" = 20" << "";
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, other);
        QFETCH(QString, stored);
        auto dialog = open(QStringLiteral("Utensili"));
        fixture::type(edit(*dialog, "txtDescrizione"), QStringLiteral("Utensili a mano"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("30"));
        // A separate session, so its statement is committed apart from the dialog's.
        test::OtherUser otherUser(*m_database);
        QVERIFY(otherUser.exec(other));
        save(*dialog);

        // Whatever the other user did, the save reports the level as changed elsewhere.
        QVERIFY(test::toldChangedElsewhere(m_services.messages->shown));
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Salva]"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(*dialog, "txtDescrizione")->text(), QStringLiteral("Utensili a mano"));
        QCOMPARE(edit(*dialog, "txtRicarico")->text(), QStringLiteral("30"));
        const auto levelColumn = [this](const char *column) {
            return fixture::value(db(), QStringLiteral("SELECT \"%1\" FROM \"tblLivelli\" WHERE \"IDLivello\" = 20")
                                            .arg(QString::fromLatin1(column)));
        };
        const QVariant description = levelColumn("strDescrizione");
        // A deleted row gives an invalid value, so found stays empty and matches the delete row's
        // empty expectation.
        const QString found = description.isValid()
            ? QStringList{description.toString(), levelColumn("IDLivelloSuperiore").toString(),
                          fixture::levelAmount(db(), 20, "curRicarico")}
                  .join(u'|')
            : QString();
        QCOMPARE(found, stored);
        // The levels and items below keep the values init wrote.
        for (qint64 below : {21, 22})
            QCOMPARE(fixture::levelAmount(db(), below, "curRicarico"), QStringLiteral("0"));
        QCOMPARE(fixture::itemAmount(db(), 30, "curRicaricoPercentuale"), QStringLiteral("50"));
        QCOMPARE(fixture::itemAmount(db(), 31, "curRicaricoPercentuale"), QStringLiteral("0"));
    }

    // The rule chosen is the level's and goes down with the percentages; each item's price
    // ends as it says. A level beside it keeps its own.
    void theRoundingRuleChosenIsHandedDown()
    {
        // Gives Zappe a rule of its own so the check at the end can see it was left alone.
        QVERIFY(fixture::exec(db(), QStringLiteral("UPDATE \"tblLivelli\" SET \"strArrotondamento\" = '1' "
                                                   "WHERE \"IDLivello\" = 23")));
        auto dialog = open(QStringLiteral("Utensili"));
        auto *rule = dialog->findChild<QComboBox *>(QStringLiteral("cboArrotondamento"));
        QVERIFY(rule && rule->isEnabled());
        QCOMPARE(label(*dialog, "lblArrotondamento")->text(), QStringLiteral("Arrotondamento"));
        QCOMPARE(rule->currentText(), QStringLiteral("Nessuno"));
        // The rule list holds thirteen entries, Nessuno being the one the level starts with.
        QCOMPARE(rule->count(), 13);
        rule->setCurrentIndex(rule->findText(QStringLiteral(",99")));
        save(*dialog);

        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        for (qint64 level : {20, 21, 22}) {
            QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strArrotondamento\" FROM \"tblLivelli\" WHERE \"IDLivello\" = ?"),
                                    {level}).toString(),
                     QStringLiteral(",99"));
        }
        // 100 + 20 % VAT + the level's 5 %: 126.
        for (qint64 item : {30, 31, 32})
            QCOMPARE(fixture::itemAmount(db(), item, "curPrezzoValutaBase"), QStringLiteral("126,99"));
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"strArrotondamento\" FROM \"tblLivelli\" WHERE \"IDLivello\" = 23"))
                     .toString(),
                 QStringLiteral("1"));

        // A new level below starts with the rule of the level it hangs from.
        QVERIFY(fixture::select(*m_pane, QStringLiteral("A-punte")));
        // Never shown; only the rule that Init fills in is read.
        auto child = std::make_unique<frmProprietaLivello>(db(), m_pane.get());
        child->Init(m_pane->model(), 1, m_pane->selectedKey());
        QCOMPARE(child->findChild<QComboBox *>(QStringLiteral("cboArrotondamento"))->currentText(), QStringLiteral(",99"));
    }

    void savingUnchangedStillRepricesWithTheSecondCurrency()
    {
        // Worked number: with this currency's 2 the second price is the base price divided by 2,
        // 126 becoming 63.
        const qint64 dollar = fixture::addCurrency(db(), QStringLiteral("Dollaro"), "2");
        QVERIFY(fixture::setListColumn(db(), listId, "IDValuta2", dollar));
        auto dialog = open(QStringLiteral("Utensili"));
        // Nothing is typed, yet the save still hands the level's percentages down and reprices.
        save(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The item's own 50 % gives way to the level's 5 %: 120 + 6 = 126, halved.
        QCOMPARE(fixture::itemAmount(db(), 30, "curRicaricoPercentuale"), QStringLiteral("5"));
        QCOMPARE(fixture::itemAmount(db(), 30, "curPrezzoValutaBase"), QStringLiteral("126"));
        QCOMPARE(fixture::itemAmount(db(), 30, "curPrezzoValuta2"), QStringLiteral("63"));
    }

    void emptyPercentagesCountAsZero()
    {
        auto dialog = open(QStringLiteral("Utensili"));
        edit(*dialog, "txtRicarico")->clear();
        edit(*dialog, "txtSconto")->clear();
        save(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::levelAmount(db(), 20, "curRicarico"), QStringLiteral("0"));
        QCOMPARE(fixture::itemAmount(db(), 30, "curRicaricoPercentuale"), QStringLiteral("0"));
        // With no markup the price is 100 plus 20 % VAT, 120.
        QCOMPARE(fixture::itemAmount(db(), 30, "curPrezzoValutaBase"), QStringLiteral("120"));
    }

    void aLevelWithNothingBelowWritesOnlyItself()
    {
        // Empties A-punte, which already has no level below it, and rebuilds the pane so it shows
        // the rows as they now are.
        QVERIFY(fixture::exec(db(), QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDLivello\" = 22")));
        m_pane = fixture::paneShowing(db(), listId, QStringLiteral("Attrezzi"));
        auto dialog = open(QStringLiteral("A-punte"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("15"));
        save(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture::levelAmount(db(), 22, "curRicarico"), QStringLiteral("15"));
        // Its parent Cacciaviti and its parent's item keep their 0.
        QCOMPARE(fixture::levelAmount(db(), 21, "curRicarico"), QStringLiteral("0"));
        QCOMPARE(fixture::itemAmount(db(), 31, "curRicaricoPercentuale"), QStringLiteral("0"));
    }

    // The same limit when the save comes while the focus is still in the field.
    void discountIsLimitedWhenSavedFromItsField()
    {
        auto dialog = open(QStringLiteral("Utensili"));
        QLineEdit *discount = edit(*dialog, "txtSconto");
        // Focus is still in the discount field when Shift+Enter saves, so leaving the field cannot
        // be what limits it.
        fixture::type(discount, QStringLiteral("150"));
        QVERIFY(discount->hasFocus());
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        fixture::shiftEnter(discount);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        for (qint64 level : {20, 21, 22})
            QCOMPARE(fixture::levelAmount(db(), level, "curSconto"), QStringLiteral("100"));
        for (qint64 item : {30, 31, 32}) {
            QCOMPARE(fixture::itemAmount(db(), item, "curScontoPercentuale"), QStringLiteral("100"));
            // A 100 % discount leaves a price of 0.
            QCOMPARE(fixture::itemAmount(db(), item, "curPrezzoValutaBase"), QStringLiteral("0"));
        }
    }

    void discountIsLimitedWhenLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Anything above 100, fractions included, becomes 100; anything up to 100 stays exactly as
        // typed, leading zeros too.
        QTest::newRow("150") << "150" << "100";
        QTest::newRow("100") << "100" << "100";
        QTest::newRow("100,5") << "100,5" << "100";
        QTest::newRow("99,9 stays") << "99,9" << "99,9";
        QTest::newRow("leading zeros") << "0099" << "0099";
        QTest::newRow("empty stays") << "" << "";
    }

    void discountIsLimitedWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto dialog = open(QStringLiteral("Utensili"));
        QLineEdit *discount = edit(*dialog, "txtSconto");
        fixture::type(discount, typed);
        // Typing an empty string may leave the field's old text, so it is cleared explicitly.
        if (typed.isEmpty())
            discount->clear();
        // Only leaving the field limits it: the markup has no limit.
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("150"));
        QCOMPARE(discount->text(), shown);
        edit(*dialog, "txtAnnotazioni")->setFocus();
        // The markup keeps 150 after it is left in turn.
        QCOMPARE(edit(*dialog, "txtRicarico")->text(), QStringLiteral("150"));
    }

    void enteringAFieldSelectsItsText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("description") << "txtDescrizione";
        QTest::newRow("markup") << "txtRicarico";
        QTest::newRow("discount") << "txtSconto";
    }

    void enteringAFieldSelectsItsText()
    {
        QFETCH(QString, field);
        auto dialog = open(QStringLiteral("Utensili"));
        // Focus is moved away first so the click is a real entry into the field.
        edit(*dialog, "txtAnnotazioni")->setFocus();
        QLineEdit *entered = dialog->findChild<QLineEdit *>(field);
        QTest::mouseClick(entered, Qt::LeftButton);
        // The selection can come after the click has been handled, so the comparison is retried.
        QTRY_COMPARE(entered->selectedText(), entered->text());
        // An empty field would pass the comparison trivially; all three fields start with text.
        QVERIFY(!entered->text().isEmpty());
    }

    void anEmptyDescriptionIsRefused()
    {
        auto dialog = open(QStringLiteral("Utensili"));
        edit(*dialog, "txtDescrizione")->clear();
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("30"));
        save(*dialog);
        // Only the error is shown, with the description's caption; the queued Yes is never used.
        QCOMPARE(fixture::captions(m_services), QStringList{"Brenzola [Descrizione]"});
        QCOMPARE(m_services.messages->shown.first().text, QStringLiteral("E' stato omesso un campo obbligatorio!"));
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
        QVERIFY(dialog->isVisible());
        QCOMPARE(fixture::levelAmount(db(), 20, "curRicarico"), QStringLiteral("5"));
        QCOMPARE(fixture::itemAmount(db(), 30, "curRicaricoPercentuale"), QStringLiteral("50"));
    }

    void noOrNoRightWritesNothing_data()
    {
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<int>("messages");
        // With the right, a No to the question writes nothing; without it no question is asked at
        // all.
        QTest::newRow("answer No") << true << 1;
        QTest::newRow("no write right") << false << 0;
    }

    void noOrNoRightWritesNothing()
    {
        QFETCH(bool, mayWrite);
        QFETCH(int, messages);
        fixture::signInWith(mayWrite);
        auto dialog = open(QStringLiteral("Utensili"));
        // The save button's state has to match the signed-in right.
        fixture::checkSaveButton(*dialog, "lblBtnSalva", mayWrite);
        fixture::type(edit(*dialog, "txtDescrizione"), QStringLiteral("Altro nome"));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("30"));
        save(*dialog, MessageAnswer::No);
        QCOMPARE(m_services.messages->shown.size(), messages);
        QVERIFY(dialog->isVisible());
        QCOMPARE(fixture::levelAmount(db(), 20, "curRicarico"), QStringLiteral("5"));
        QCOMPARE(fixture::itemAmount(db(), 30, "curRicaricoPercentuale"), QStringLiteral("50"));
        // The pane still shows the old name and not the typed one.
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Utensili")).isValid());
        QVERIFY(!fixture::node(*m_pane, QStringLiteral("Altro nome")).isValid());
    }

    void escapeCancelsAndTheHelpLinkOpensPageSix()
    {
        auto dialog = open(QStringLiteral("Utensili"));
        // The help link opens page six of the help without touching the dialog's fields.
        QTest::mouseClick(label(*dialog, "lblAiuto"), Qt::LeftButton);
        QCOMPARE(m_services.help->shown.size(), 1);
        QVERIFY(m_services.help->shown.first().endsWith(QLatin1String("/Help/6.html")));
        fixture::type(edit(*dialog, "txtRicarico"), QStringLiteral("30"));
        // Escape rejects the dialog and drops the typed markup, so the level keeps its 5.
        QTest::keyClick(edit(*dialog, "txtRicarico"), Qt::Key_Escape);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(fixture::levelAmount(db(), 20, "curRicarico"), QStringLiteral("5"));
    }
};

// Builds the application object and runs each private slot in order, with init and cleanup around
// each test; the moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestLevelDialog)
#include "tst_leveldialog.moc"
