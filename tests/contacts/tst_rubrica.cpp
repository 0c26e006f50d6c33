/*
 * Drives the contacts window under Qt Test through a harness that holds the window, a database and
 * recording message, shell and print services. Each slot signs a user in and starts the harness in
 * init, seeds rows in tblRubrica directly with SQL, opens the window, then works its tools,
 * fields, grid and letter labels, and checks both the screen and the table. Answers to prompts are
 * queued before the action that asks. With none queued, the prompt counts as refused, as the
 * cancel and delete steps show. Data-driven slots take their rows from the matching _data slot.
 */
#include "contacts/frmRubrica.h"
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "support/ArchiveHarness.h"
#include "support/OtherUser.h"
#include "ui/LetterGroups.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

using namespace brenzola;

namespace {

// Every test user gets access, read and contacts rights, plus writing and printing as asked.
// mayPrint defaults to true, so signIn(true) in init grants every right, and the permission cases
// sign in again with a narrower mix before open().
void signIn(bool mayWrite, bool mayPrint = true)
{
    QList<Permission> rights{Permission::Accesso, Permission::Lettura, Permission::Rubrica};
    if (mayWrite)
        rights.append(Permission::Scrittura);
    if (mayPrint)
        rights.append(Permission::Stampa);
    test::signInWith(rights);
}

// Seeds one contact with bound values straight into the table, bypassing the window and its
// checks. It returns whether the statement ran, so callers wrap it in QVERIFY and a failed seed
// stops the test.
bool addContact(QSqlDatabase db, const QString &name, const QString &phone = {})
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblRubrica\" (\"strDenominazione\", \"strTelefono\") VALUES (?, ?)"));
    insert.addBindValue(name);
    insert.addBindValue(phone);
    return insert.exec();
}

// Types the text key by key, letters beyond ASCII included (keyClicks knows only ASCII keys).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Qt key codes for letters are the upper-case values, so 'a' (97) is sent as Qt::Key_A
        // (65). A character above 127 goes out as Key_unknown with only its text, which a line
        // edit still inserts.
        const auto key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The harness, templated on the window class, provides m_window, m_services, db() and the helpers
// open(), click(), field(), enabledTools() and gridColumn() used throughout.
class TestRubrica : public QObject, public test::ArchiveHarness<frmRubrica> {
    Q_OBJECT

    // The names the grid lists, top to bottom.
    QStringList listed() const { return gridColumn(1); }

private Q_SLOTS:
    // Every test starts signed in with every right. A non-empty string from start() is the setup
    // failure, reported through QVERIFY2 so the slot stops there.
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        signIn(true);
        const QString error = start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Pairs with start() in init and runs after each slot, including data rows and failed slots.
    void cleanup() { finish(); }

    // The label a name is listed under, read without accents or case; whatever does not
    // begin with a letter goes under "0-9".
    void groupOfAName_data()
    {
        // The rows fold accented letters to their base letter, including the stroke and slashed
        // forms, which have no Unicode decomposition. A first character that is still not a Latin
        // letter after folding (a digit, a blank, an apostrophe, Greek, or nothing at all) goes to
        // the catch-all group.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("capital") << "Anna" << "A";
        QTest::newRow("small") << "anna" << "A";
        QTest::newRow("grave accent") << "Èrcole" << "E";
        QTest::newRow("small accent") << "élite" << "E";
        QTest::newRow("I in H-L") << "Ivo" << "H-L";
        QTest::newRow("J in H-L") << "jolly" << "H-L";
        QTest::newRow("Q in P-Q") << "Quadri" << "P-Q";
        QTest::newRow("X in W-Y") << "Xeno" << "W-Y";
        QTest::newRow("stroke") << "Łukasz" << "H-L";
        QTest::newRow("slashed O") << "Ørsted" << "O";
        QTest::newRow("cedilla") << "Çelik" << "C";
        QTest::newRow("digit") << "3M Italia" << "0-9";
        QTest::newRow("blank first") << " Mario" << "0-9";
        QTest::newRow("apostrophe first") << "'Ndrangheta" << "0-9";
        QTest::newRow("Greek") << "Ωmega" << "0-9";
        QTest::newRow("empty") << "" << "0-9";
    }

    void groupOfAName()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        // The check goes through groupOf and then caption, so it covers both the choice of group
        // index and the label text that index carries.
        QCOMPARE(lettergroups::caption(lettergroups::groupOf(name)), label);
    }

    // Every label lists exactly the names its group takes, on either engine: no name is
    // listed twice and none is unreachable.
    void theLabelsShareOutEveryName()
    {
        // These are the groupOfAName names plus two more. Pairs that differ only in case must both
        // be listed once.
        const QStringList names{"Anna", "anna", "Èrcole", "élite", "Ivo", "jolly", "Quadri", "Xeno", "Łukasz",
                                "Ørsted", "Çelik", "3M Italia", " Mario", "'Ndrangheta", "Ωmega", "Zeta", "Hotel"};
        for (const QString &name : names)
            QVERIFY(addContact(db(), name));
        open();
        QStringList seen;
        // Each label is clicked in turn; the bold font marks the chosen one. Every name listed
        // must belong to the clicked group. Sorting both lists lets the comparison ignore grid
        // order: a name listed under two labels shows up twice, and one listed under none is
        // missing.
        for (int group = 0; group < lettergroups::count; ++group) {
            QTest::mouseClick(m_window->letterLabel(group), Qt::LeftButton);
            QVERIFY(m_window->letterLabel(group)->font().bold());
            for (const QString &name : listed()) {
                QCOMPARE(lettergroups::groupOf(name), group);
                seen.append(name);
            }
        }
        seen.sort();
        QStringList all = names;
        all.sort();
        QCOMPARE(seen, all);
    }

    void openingListsTheNamesThatBeginWithADigit()
    {
        // Zanzara lies outside the digit group, so it checks that opening lists only the digit
        // names.
        QVERIFY(addContact(db(), QStringLiteral("Zanzara")));
        QVERIFY(addContact(db(), QStringLiteral("7 Nani")));
        QVERIFY(addContact(db(), QStringLiteral("1 Euro")));
        open();
        // Opening selects the catch-all group rather than the first letter label.
        QVERIFY(m_window->letterLabel(lettergroups::others)->font().bold());
        QVERIFY(!m_window->letterLabel(0)->font().bold());
        // Sorted by name, not by insertion order: "1 Euro" was added after "7 Nani" yet comes
        // first, and it also becomes the current record.
        QCOMPARE(listed(), (QStringList{"1 Euro", "7 Nani"}));
        QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("1 Euro"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Rubrica Contatti"));
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lblProvincia"))->text(), QStringLiteral("Prov."));
    }

    // "H-L" lists H, I, J, K and L in reading order, blind to case.
    void aRangeLabelListsItsLettersInReadingOrder()
    {
        // Gino and Mario fall just outside H-L. The mixed case checks that the ordering ignores
        // case.
        for (const char *name : {"Luca", "hotel", "Ivo", "Kappa", "Gino", "Mario", "jolly"})
            QVERIFY(addContact(db(), QString::fromUtf8(name)));
        open();
        // The test takes label index 7 as H-L, after the seven single-letter labels A to G counted
        // from 0.
        QTest::mouseClick(m_window->letterLabel(7), Qt::LeftButton);
        // "hotel" sorts before "Ivo" only because case is ignored.
        QCOMPARE(listed(), (QStringList{"hotel", "Ivo", "jolly", "Kappa", "Luca"}));
    }

    void anEmptyFilterLeavesOnlyNewAndClose()
    {
        open();
        // With no row there is nothing to change, delete, print or move through, so only these two
        // tools stay enabled.
        QCOMPARE(enabledTools(), (QStringList{"mnuNuovo", "mnuChiudi"}));
    }

    // The state table through the edit modes.
    void newSaveAndTheStatesOnTheWay()
    {
        QVERIFY(addContact(db(), QStringLiteral("0 Primo")));
        open();
        // With one row while browsing, every tool except save and cancel is enabled.
        QCOMPARE(enabledTools(),
                 (QStringList{"mnuNuovo", "mnuModifica", "mnuElimina", "mnuAnteprimaDiStampa", "mnuStampa", "mnuPrimo",
                              "mnuPrecedente", "mnuSuccessivo", "mnuUltimo", "mnuChiudi"}));
        QVERIFY(field("txtDenominazione")->isReadOnly());

        // While adding, the grid and letter labels are disabled so the current record cannot
        // change under the edit. The code field stays empty and read-only because the database
        // assigns the identifier on save.
        click("mnuNuovo");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QCOMPARE(enabledTools(), (QStringList{"mnuSalva", "mnuAnnulla", "mnuChiudi"}));
        QVERIFY(!m_window->grid()->isEnabled());
        QVERIFY(!m_window->letterLabel(0)->isEnabled());
        QVERIFY(field("txtCodice")->text().isEmpty());
        QVERIFY(field("txtCodice")->isReadOnly());
        QVERIFY(!field("txtDenominazione")->isReadOnly());
        QVERIFY(field("txtDenominazione")->text().isEmpty());

        // The name is required: the message, and the window stays as it is.
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().caption, QStringLiteral("Brenzola [Denominazione]"));
        QCOMPARE(m_services.messages->shown.first().text, QStringLiteral("E' stato omesso un campo obbligatorio!"));
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));

        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("9 Secondo"));
        // The province is typed in lower case; the table read below must return it in upper case.
        QTest::keyClicks(field("txtProvincia"), QStringLiteral("rm"));
        QTest::keyClicks(field("txtCap"), QStringLiteral("00184"));
        // The Yes answers the save confirmation, which the next checks show as a Question prompt.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Salva]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Question);
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        // The new contact joins the digit group in name order, and the window stands on it.
        QCOMPARE(listed(), (QStringList{"0 Primo", "9 Secondo"}));
        QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("9 Secondo"));
        QSqlQuery stored(db());
        // The row is read back from the table, so the check covers what was stored rather than
        // what the fields show.
        QVERIFY(stored.exec(QStringLiteral("SELECT \"strProvincia\", \"strCap\" FROM \"tblRubrica\" WHERE \"strDenominazione\" = '9 Secondo'")));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("RM"));
        QCOMPARE(stored.value(1).toString(), QStringLiteral("00184"));
    }

    // After a save the window stands on the contact just written, wherever the reading order
    // puts it; a new one by the identifier the database gave it. When the letter on show
    // does not list it, the letter that does takes over, as if clicked.
    void theRecordJustSavedStaysCurrent_data()
    {
        QTest::addColumn<QString>("tool");        // new, or a change of "1 Gamma"
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");       // the bold letter afterwards
        QTest::addColumn<QStringList>("listed");
        // "1 Beta" is new and sorts between Alfa and Gamma, so the current row is not the last
        // one.
        QTest::newRow("new, sorted between") << "mnuNuovo" << "1 Beta" << "0-9"
                                             << QStringList{"1 Alfa", "1 Beta", "1 Gamma", "1 Zeta"};
        // Renaming "1 Gamma" to "1 Omega" moves it past Zeta's neighbour Alfa; Gamma disappears
        // from the list.
        QTest::newRow("changed, sorted further") << "mnuModifica" << "1 Omega" << "0-9"
                                                 << QStringList{"1 Alfa", "1 Omega", "1 Zeta"};
        // The name begins with m, so the M label must take over from the digit label, listing it
        // after Marco regardless of case.
        QTest::newRow("new, under another letter") << "mnuNuovo" << "mario" << "M" << QStringList{"Marco", "mario"};
        QTest::newRow("changed, under another letter") << "mnuModifica" << "Zorro" << "Z" << QStringList{"Zorro"};
    }

    void theRecordJustSavedStaysCurrent()
    {
        QFETCH(QString, tool);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QStringList, listed);
        // Sorted, the digit group reads Alfa, Gamma, Zeta. Opening stands on Alfa, so one
        // Successivo makes "1 Gamma" current, and the change rows edit that record.
        for (const char *contact : {"1 Alfa", "1 Zeta", "1 Gamma", "Marco"})
            QVERIFY(addContact(db(), QString::fromUtf8(contact)));
        open();
        click("mnuSuccessivo");
        QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("1 Gamma"));
        m_window->tool(tool)->trigger();
        // Selecting all lets the typed name replace the old one in the change rows; in the new
        // rows the field is already empty.
        field("txtDenominazione")->selectAll();
        QTest::keyClicks(field("txtDenominazione"), name);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");

        QSqlQuery stored(db());
        // The identifier is looked up by the saved name, which is unique in this data.
        stored.prepare(QStringLiteral("SELECT \"IDRubrica\" FROM \"tblRubrica\" WHERE \"strDenominazione\" = ?"));
        stored.addBindValue(name);
        QVERIFY(stored.exec() && stored.next());
        const qint64 id = stored.value(0).toLongLong();
        expectCurrent(id, "txtDenominazione", name);
        // After a save the code field shows the identifier the database gave the row.
        QCOMPARE(field("txtCodice")->text(), QString::number(id));
        QCOMPARE(this->listed(), listed);
        // Exactly one label is bold: the one whose caption matches the expected label.
        for (int group = 0; group < lettergroups::count; ++group)
            QCOMPARE(m_window->letterLabel(group)->font().bold(), lettergroups::caption(group) == label);
        // The grid's current row must hold the same name as the fields, so the selection and the
        // fields agree.
        QCOMPARE(m_window->grid()->model()->index(m_window->grid()->currentIndex().row(), 1).data().toString(), name);
    }

    // The rows come from the harness, shared with other windows' delete tests.
    void aDeleteLeavesItsNeighbourCurrent_data() { neighbourCases(); }

    void aDeleteLeavesItsNeighbourCurrent()
    {
        // Seeds a row and returns its generated identifier through RETURNING, or 0 when the insert
        // fails. The harness reads the current contact from the named field.
        checkNeighbourAfterDelete([this](const QString &name) {
            QSqlQuery insert(db());
            insert.prepare(QStringLiteral("INSERT INTO \"tblRubrica\" (\"strDenominazione\") VALUES (?) RETURNING \"IDRubrica\""));
            insert.addBindValue(name);
            return insert.exec() && insert.next() ? insert.value(0).toLongLong() : qint64(0);
        }, "txtDenominazione");
    }

    // Three rows, so there is one row strictly between the ends.
    void movesStopAtTheEnds()
    {
        for (const char *name : {"1 a", "2 b", "3 c"})
            QVERIFY(addContact(db(), QString::fromUtf8(name)));
        open();
        QLineEdit *name = field("txtDenominazione");
        // At the first row, Precedente stays on the first row.
        click("mnuPrecedente");
        QCOMPARE(name->text(), QStringLiteral("1 a"));
        click("mnuSuccessivo");
        QCOMPARE(name->text(), QStringLiteral("2 b"));
        QCOMPARE(m_window->grid()->currentIndex().row(), 1);
        click("mnuUltimo");
        // At the last row, Successivo stays on the last row.
        click("mnuSuccessivo");
        QCOMPARE(name->text(), QStringLiteral("3 c"));
        click("mnuPrimo");
        QCOMPARE(name->text(), QStringLiteral("1 a"));
        // A click in the grid moves the fields too.
        m_window->grid()->setCurrentIndex(m_window->grid()->model()->index(2, 1));
        QCOMPARE(name->text(), QStringLiteral("3 c"));
    }

    void changeCancelAndDelete()
    {
        QVERIFY(addContact(db(), QStringLiteral("1 Uno")));
        QVERIFY(addContact(db(), QStringLiteral("2 Due")));
        open();
        click("mnuModifica");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Changing));
        QLineEdit *name = field("txtDenominazione");
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("1 Cambiato"));
        // Refusing the cancel keeps the change in progress.
        click("mnuAnnulla");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Changing));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Warning);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuAnnulla");
        // The accepted cancel discards the typed name: the list still shows the original two
        // names.
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QCOMPARE(listed(), (QStringList{"1 Uno", "2 Due"}));

        // Without a queued answer the delete prompt is refused and nothing is removed.
        click("mnuElimina");
        QCOMPARE(listed(), (QStringList{"1 Uno", "2 Due"}));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuElimina");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Elimina]"));
        // The current row, "1 Uno" as the first listed, is the one deleted.
        QCOMPARE(listed(), (QStringList{"2 Due"}));
    }

    // The tools a user has no right to are greyed out, with a tool tip that names the right;
    // reached anyway (a queued click, a script), they change nothing and say nothing.
    void toolsWithoutTheRightAreGreyedOut_data()
    {
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<bool>("mayPrint");
        QTest::addColumn<QStringList>("usable");
        // Each entry joins the tool key and its expected tool tip with '=', matching how greyed is
        // built below.
        QTest::addColumn<QStringList>("denied");   // "tool=tool tip"
        const QStringList moves{"mnuPrimo", "mnuPrecedente", "mnuSuccessivo", "mnuUltimo", "mnuChiudi"};
        const QStringList writes{"mnuNuovo=Nuovo - non consentito senza il permesso «Scrittura»",
                                 "mnuModifica=Modifica - non consentito senza il permesso «Scrittura»",
                                 "mnuSalva=Salva - non consentito senza il permesso «Scrittura»",
                                 "mnuElimina=Elimina - non consentito senza il permesso «Scrittura»"};
        const QStringList prints{"mnuAnteprimaDiStampa=Anteprima di stampa - non consentito senza il permesso «Stampa»",
                                 "mnuStampa=Stampa - non consentito senza il permesso «Stampa»"};
        // Save and cancel are missing even with every right, because they are disabled while
        // browsing.
        QTest::newRow("every right") << true << true
                                     << QStringList{"mnuNuovo", "mnuModifica", "mnuElimina", "mnuAnteprimaDiStampa", "mnuStampa"} + moves
                                     << QStringList{};
        // A reader keeps only the moves and close; every write and print tool is denied.
        QTest::newRow("reader") << false << false << moves << writes + prints;
        QTest::newRow("reader who prints") << false << true
                                           << QStringList{"mnuAnteprimaDiStampa", "mnuStampa"} + moves << writes;
        QTest::newRow("writer who does not print") << true << false
                                                   << QStringList{"mnuNuovo", "mnuModifica", "mnuElimina"} + moves << prints;
    }

    void toolsWithoutTheRightAreGreyedOut()
    {
        QFETCH(bool, mayWrite);
        QFETCH(bool, mayPrint);
        QFETCH(QStringList, usable);
        QFETCH(QStringList, denied);
        QVERIFY(addContact(db(), QStringLiteral("1 Uno")));
        signIn(mayWrite, mayPrint);
        open();
        QCOMPARE(enabledTools(), usable);
        QStringList greyed;
        // Tools are collected in standardTools() order, so each denied list must follow that
        // order. The refusal phrase in the tip marks a denied tool.
        for (const QString &key : RecordEditor::standardTools()) {
            const QString tip = m_window->tool(key)->toolTip();
            if (tip.contains(QStringLiteral("non consentito")))
                greyed.append(key + u'=' + tip);
        }
        QCOMPARE(greyed, denied);
        // A permitted tool's tip is just its caption.
        QCOMPARE(toolTip("mnuPrimo"), QStringLiteral("Primo"));

        // The key before '=' names the action. Each action is re-enabled and triggered with Yes
        // queued. Afterwards the window must still be browsing, show no message and keep its row,
        // so the right is checked again when the action runs, not only through the greyed state.
        for (const QString &greyedTool : std::as_const(denied)) {
            QAction *action = m_window->tool(greyedTool.section(u'=', 0, 0));
            // A tool that still looks usable to a user who lost the right meanwhile.
            action->setEnabled(true);
            m_services.messages->answers.enqueue(MessageAnswer::Yes);
            action->trigger();
        }
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QVERIFY(m_services.messages->shown.isEmpty());
        QCOMPARE(listed(), (QStringList{"1 Uno"}));
    }

    void theClosePromptGuardsAChangeInProgress_data()
    {
        QTest::addColumn<QString>("tool");
        // Both edit modes count as a change in progress.
        QTest::newRow("new") << "mnuNuovo";
        QTest::newRow("change") << "mnuModifica";
    }

    void theClosePromptGuardsAChangeInProgress()
    {
        QFETCH(QString, tool);
        QVERIFY(addContact(db(), QStringLiteral("1 Uno")));
        open();
        m_window->tool(tool)->trigger();
        // Typing an address makes the record differ from what was read, which is what the close
        // prompt guards.
        QTest::keyClicks(field("txtIndirizzo"), QStringLiteral("Via Roma 1"));
        // No answer is queued, so the Esci prompt is refused and the window stays open.
        click("mnuChiudi");
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Esci]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Warning);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // Closing a widget with WA_DeleteOnClose deletes it, so the attribute is cleared to keep
        // m_window valid for the isVisible check after the accepted close.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        click("mnuChiudi");
        QVERIFY(!m_window->isVisible());
        // Closing with Yes discards the edit: no row carries the typed address.
        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblRubrica\" WHERE \"strIndirizzo\" = 'Via Roma 1'")));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 0);
    }

    // A save the database refuses shows its message; the window keeps the mode and the text.
    void aRefusedSaveLosesNothingTyped()
    {
        open();
        click("mnuNuovo");
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("5 Rifiutato"));
        QSqlQuery rename(db());
        // With the table renamed, the window's insert fails in the database itself, after the
        // confirmation is answered.
        QVERIFY(rename.exec(QStringLiteral("ALTER TABLE \"tblRubrica\" RENAME TO \"tblRubricaAltrove\"")));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("5 Rifiutato"));
        // Restores the table name for the harness's finish().
        QVERIFY(rename.exec(QStringLiteral("ALTER TABLE \"tblRubricaAltrove\" RENAME TO \"tblRubrica\"")));
    }

    // Another user changes or deletes the contact between this window's read and its write:
    // nothing is written over it, the window says so and keeps its mode and what was typed.
    // Without the other user the same steps write; the columns left empty (NULL) match too.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("other");          // the other user's statement; empty: none
        QTest::addColumn<QStringList>("stored");     // name|telephone|fax afterwards
        // Neither statement has a WHERE clause; the table holds only the seeded row.
        const QString change = QStringLiteral("UPDATE \"tblRubrica\" SET \"strTelefono\" = '02 9876'");
        const QString remove = QStringLiteral("DELETE FROM \"tblRubrica\"");
        QTest::newRow("save") << "mnuSalva" << "" << QStringList{"1 Mio|06 1234|06 555"};
        // The other user's telephone survives, and the fax typed in the window is not written.
        QTest::newRow("save over a change") << "mnuSalva" << change << QStringList{"1 Uno|02 9876|"};
        QTest::newRow("save over a delete") << "mnuSalva" << remove << QStringList{};
        QTest::newRow("delete") << "mnuElimina" << "" << QStringList{};
        QTest::newRow("delete over a change") << "mnuElimina" << change << QStringList{"1 Uno|02 9876|"};
        QTest::newRow("delete over a delete") << "mnuElimina" << remove << QStringList{};
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, tool);
        QFETCH(QString, other);
        QFETCH(QStringList, stored);
        // The seeded telephone is what the other user's change overwrites, so a write from the
        // window would show up in the telephone column.
        QVERIFY(addContact(db(), QStringLiteral("1 Uno"), QStringLiteral("06 1234")));
        open();
        const bool saving = tool == QLatin1String("mnuSalva");
        // For a save, the window reads the row and the edit is typed before the other user acts,
        // so the write comes after the conflicting statement.
        if (saving) {
            click("mnuModifica");
            field("txtDenominazione")->selectAll();
            QTest::keyClicks(field("txtDenominazione"), QStringLiteral("1 Mio"));
            QTest::keyClicks(field("txtFax"), QStringLiteral("06 555"));
        }
        test::OtherUser otherUser(*m_database);
        QVERIFY(otherUser.isOpen());
        if (!other.isEmpty())
            QVERIFY(otherUser.exec(other));
        // Yes answers the save or delete confirmation, so any refusal comes from the conflict
        // check, not from the prompt.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        m_window->tool(tool)->trigger();

        // Each row is flattened to name|telephone|fax. A NULL column reads as an empty string.
        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT \"strDenominazione\", \"strTelefono\", \"strFax\" FROM \"tblRubrica\"")));
        QStringList found;
        while (rows.next())
            found.append(QStringList{rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()}.join(u'|'));
        QCOMPARE(found, stored);
        // Without another user, no changed-elsewhere message appears and the window returns to
        // browsing.
        if (other.isEmpty()) {
            QVERIFY(!test::toldChangedElsewhere(m_services.messages->shown));
            QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
            return;
        }
        QVERIFY(test::toldChangedElsewhere(m_services.messages->shown));
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Rubrica Contatti]"));
        // A refused save stays in Changing with the typed name and fax. A refused delete has
        // nothing to keep, so it stays browsing on the old name.
        QCOMPARE(m_window->editMode(), int(saving ? RecordEditor::Changing : RecordEditor::Browsing));
        QCOMPARE(field("txtDenominazione")->text(), saving ? QStringLiteral("1 Mio") : QStringLiteral("1 Uno"));
        if (saving)
            QCOMPARE(field("txtFax")->text(), QStringLiteral("06 555"));
    }

    // Text that looks like SQL is only text: typed into every field, it is stored and shown
    // as the field took it, and nothing else changes. The e-mail field, which takes only an
    // address, gets one with a quote and a comment mark.
    void sqlInTheFieldsIsStoredAsTyped()
    {
        // This witness row would vanish if the text ran as SQL.
        QVERIFY(addContact(db(), QStringLiteral("1 Testimone")));
        open();
        click("mnuNuovo");
        const QString attack = QStringLiteral("0'); DELETE FROM \"tblRubrica\"; --");
        QHash<QString, QString> typed;
        // Read-only fields, such as the code, are skipped; every editable line edit gets the text.
        for (QLineEdit *edit : m_window->findChildren<QLineEdit *>()) {
            if (edit->isReadOnly())
                continue;
            // The e-mail field takes only an address, so it gets one carrying a quote and the
            // comment mark.
            QTest::keyClicks(edit, edit->objectName() == QLatin1String("txtEMail") ? QStringLiteral("o'brien--@esempio.it") : attack);
            // The text is read back from the field rather than using the typed string, because a
            // field may change it (upper case, length).
            typed.insert(edit->objectName(), edit->text());
        }
        // The window has ten editable line edits.
        QCOMPARE(typed.size(), 10);
        QCOMPARE(typed.value(QStringLiteral("txtDenominazione")), attack);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        // The attack text begins with '0', so it sorts before "1 Testimone" in the digit group.
        QCOMPARE(listed(), (QStringList{attack, "1 Testimone"}));
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            QCOMPARE(field(it.key().toUtf8().constData())->text(), it.value());
    }

    void linkLabelsOpenMailAndSite_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("bare") << "www.esempio.it" << QStringList{"mailto:info@esempio.it", "http://www.esempio.it"};
        QTest::newRow("with scheme") << "http://esempio.it" << QStringList{"mailto:info@esempio.it", "http://esempio.it"};
        // The test for the scheme is the old one: exact, anywhere in the text.
        QTest::newRow("capital scheme") << "HTTP://esempio.it" << QStringList{"mailto:info@esempio.it", "http://HTTP://esempio.it"};
        // An empty site opens nothing, so only the mail link is recorded.
        QTest::newRow("empty") << "" << QStringList{"mailto:info@esempio.it"};
    }

    void linkLabelsOpenMailAndSite()
    {
        QFETCH(QString, site);
        QFETCH(QStringList, opened);
        open();
        click("mnuNuovo");
        QTest::keyClicks(field("txtEMail"), QStringLiteral("info@esempio.it"));
        field("txtSitoWeb")->setText(site);
        QTest::mouseClick(m_window->findChild<QLabel *>(QStringLiteral("lblLinkEmail")), Qt::LeftButton);
        // The right click opens nothing; only left clicks add to the opened list.
        QTest::mouseClick(m_window->findChild<QLabel *>(QStringLiteral("lblLinkSitoWeb")), Qt::RightButton);
        QTest::mouseClick(m_window->findChild<QLabel *>(QStringLiteral("lblLinkSitoWeb")), Qt::LeftButton);
        QCOMPARE(m_services.shell->opened, opened);
    }

    // The e-mail address, when there is one, must be of the form local@domain: anything else is
    // refused with a message that names it, before the save is even asked, and the window keeps
    // what was typed.
    void theEmailAddressIsChecked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << "" << true;
        QTest::newRow("plain") << "info@esempio.it" << true;
        QTest::newRow("dotted, subdomain") << "mario.rossi@posta.esempio.it" << true;
        QTest::newRow("no @") << "info.esempio.it" << false;
        // The domain needs a dot.
        QTest::newRow("no dot in the domain") << "info@esempio" << false;
        QTest::newRow("two @") << "info@@esempio.it" << false;
        // A letter beyond ASCII in the local part is refused, which is why typeText is used here.
        QTest::newRow("accented") << "niccolò@esempio.it" << false;
        QTest::newRow("comma") << "info@esempio,it" << false;
    }

    void theEmailAddressIsChecked()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        open();
        click("mnuNuovo");
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("1 Nuovo"));
        typeText(field("txtEMail"), address);
        // The field took the address whole, so any refusal below comes from the check, not the
        // field.
        QCOMPARE(field("txtEMail")->text(), address);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");

        QSqlQuery stored(db());
        QVERIFY(stored.exec(QStringLiteral("SELECT \"strEmail\" FROM \"tblRubrica\"")));
        if (accepted) {
            QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
            QVERIFY(stored.next());
            QCOMPARE(stored.value(0).toString(), address);
            return;
        }
        // A single message means the refused address stopped the save before its confirmation was
        // asked; the queued Yes goes unused.
        QCOMPARE(m_services.messages->shown.size(), 1);
        const Message told = m_services.messages->shown.first();
        QCOMPARE(told.caption, QStringLiteral("Brenzola [Email]"));
        QCOMPARE(told.text, QStringLiteral("L'indirizzo di posta elettronica «%1» non è valido: deve avere la forma "
                                           "nome@dominio, per esempio mario.rossi@esempio.it.")
                                .arg(address));
        QCOMPARE(told.icon, MessageIcon::Error);
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QCOMPARE(field("txtEMail")->text(), address);
        // Nothing was stored.
        QVERIFY(!stored.next());
    }

    // An address stored before addresses were checked, or by another program, is shown as it
    // is; the contact is saved again only once the address is put right.
    void anAddressStoredUncheckedMustBeMendedToSave()
    {
        // Raw SQL stores an address the window's check would refuse.
        QSqlQuery insert(db());
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO \"tblRubrica\" (\"strDenominazione\", \"strEmail\") "
                                           "VALUES ('1 Vecchio', 'vecchio.esempio.it')")));
        open();
        QCOMPARE(field("txtEMail")->text(), QStringLiteral("vecchio.esempio.it"));
        // The grid's fifth column shows the address unchanged.
        QCOMPARE(gridColumn(4), QStringList{"vecchio.esempio.it"});

        click("mnuModifica");
        // Only the telephone is edited. The save is still refused, because the whole record's
        // address is checked.
        QTest::keyClicks(field("txtTelefono"), QStringLiteral("06 1234"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Email]"));
        QCOMPARE(m_window->editMode(), int(RecordEditor::Changing));

        // Once the address is mended, both it and the telephone typed earlier are stored.
        field("txtEMail")->clear();
        QTest::keyClicks(field("txtEMail"), QStringLiteral("vecchio@esempio.it"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QSqlQuery stored(db());
        QVERIFY(stored.exec(QStringLiteral("SELECT \"strEmail\", \"strTelefono\" FROM \"tblRubrica\"")));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("vecchio@esempio.it"));
        QCOMPARE(stored.value(1).toString(), QStringLiteral("06 1234"));
    }

    void printShowsTheCurrentContact()
    {
        // Different telephones tell the two contacts apart in the printed text.
        QVERIFY(addContact(db(), QStringLiteral("1 Uno"), QStringLiteral("06 1234")));
        QVERIFY(addContact(db(), QStringLiteral("2 Due"), QStringLiteral("02 9876")));
        open();
        // Moves to "2 Due", so the print must follow the current record and not the first.
        click("mnuSuccessivo");
        const QString printed = printedBy("mnuStampa");
        QVERIFY2(printed.contains(QStringLiteral("02 9876")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("06 1234")));
        // The preview tool brings up the same preview.
        QCOMPARE(printedBy("mnuAnteprimaDiStampa"), printed);
    }
};

// QTEST_MAIN creates the application and runs each slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRubrica)
#include "tst_rubrica.moc"
