/*
 * Drives the frmAgendaInternet window through ArchiveHarness, which supplies the database,
 * scripted services, open, click, field and checks of the current and neighbouring entry; the
 * frmSelezioneSitoWeb picker is built directly. init signs in with the right to write and starts
 * the harness before each test; cleanup finishes it. Each test seeds tblAgendaInternet with SQL,
 * then checks listing by letter group, the required title and note length, which entry stays
 * current after a save or delete, refusal to overwrite another user's work, opening a site,
 * printing, and the picker's order and rights.
 */
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "support/ArchiveHarness.h"
#include "support/OtherUser.h"
#include "ui/LetterGroups.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"
#include "web/frmAgendaInternet.h"
#include "web/frmSelezioneSitoWeb.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

using namespace brenzola;

namespace {

void signIn(bool mayWrite)
{
    // Access, read and print are always granted; write only when mayWrite.
    QList<Permission> rights{Permission::Accesso, Permission::Lettura, Permission::Stampa};
    if (mayWrite)
        rights.append(Permission::Scrittura);
    test::signInWith(rights);
}

bool addSite(QSqlDatabase db, const QString &title, const QString &site, const QString &category = {})
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblAgendaInternet\" (\"strTitolo\", \"strSitoWeb\", \"strCategoria\") VALUES (?, ?, ?)"));
    insert.addBindValue(title);
    insert.addBindValue(site);
    insert.addBindValue(category);
    // Returns false when the insert fails, so the caller's QVERIFY catches it.
    return insert.exec();
}

QStringList pickerRows(const frmSelezioneSitoWeb &picker)
{
    QStringList rows;
    for (int i = 0; i < picker.lvwSeleziona()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = picker.lvwSeleziona()->topLevelItem(i);
        // Each row reads title|category|site, the order the expected strings use.
        rows.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
    }
    return rows;
}

} // namespace

class TestAgenda : public QObject, public test::ArchiveHarness<frmAgendaInternet> {
    Q_OBJECT

    QStringList listed() const { return gridColumn(0); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        signIn(true);
        const QString error = start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup() { finish(); }

    void openingListsTheTitlesThatBeginWithADigit()
    {
        QVERIFY(addSite(db(), QStringLiteral("Comune"), QStringLiteral("www.comune.it")));
        QVERIFY(addSite(db(), QStringLiteral("24 ore"), QStringLiteral("www.24ore.it")));
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Agenda Indirizzi Internet"));
        // Opening lists only the titles that begin with a digit: "24 ore" yes, "Comune" no.
        QCOMPARE(listed(), QStringList{"24 ore"});
        QCOMPARE(m_window->grid()->objectName(), QStringLiteral("grdAgenda"));
        // letterLabel(2) is the group that lists "Comune".
        QTest::mouseClick(m_window->letterLabel(2), Qt::LeftButton);
        QCOMPARE(listed(), QStringList{"Comune"});
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lblTitolo"))->text(), QStringLiteral("Titolo"));
    }

    // The title is required, and the message names the window.
    void aTitleIsRequiredThenTheEntryIsStored()
    {
        open();
        click("mnuNuovo");
        // A new entry puts the focus on the title.
        QCOMPARE(m_window->focusWidget(), field("txtTitolo"));
        QTest::keyClicks(field("txtSitoWeb"), QStringLiteral("www.esempio.it"));
        // A save with no title shows a message captioned with the window's title and stays in
        // Adding.
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Agenda Indirizzi Internet]"));
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QTest::keyClicks(field("txtTitolo"), QStringLiteral("1 Esempio"));
        auto *notes = m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"));
        notes->setPlainText(QString(300, u'n'));
        // The notes are capped at 255 characters: 300 typed, 255 kept.
        QCOMPARE(notes->toPlainText().size(), 255);
        // A Yes is queued for the message the second save shows.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(listed(), QStringList{"1 Esempio"});
        QCOMPARE(field("txtSitoWeb")->text(), QStringLiteral("www.esempio.it"));
        QCOMPARE(notes->toPlainText(), QString(255, u'n'));
    }

    // After a save the agenda stands on the entry just written, under the letter that lists
    // its title and where the reading order puts it.
    void theEntryJustSavedStaysCurrent_data()
    {
        QTest::addColumn<QString>("tool");     // new, or a change of "2 Beta"
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("label");
        QTest::addColumn<QStringList>("listed");
        // "1 Alfa" sorts before the two seeded titles.
        QTest::newRow("new, sorted first") << "mnuNuovo" << "1 Alfa" << int(lettergroups::others)
                                           << QStringList{"1 Alfa", "2 Beta", "3 Gamma"};
        // Changing "2 Beta" to "4 Delta" leaves "3 Gamma" first and the changed entry last.
        QTest::newRow("changed, sorted last") << "mnuModifica" << "4 Delta" << int(lettergroups::others)
                                              << QStringList{"3 Gamma", "4 Delta"};
        QTest::newRow("new, under another letter") << "mnuNuovo" << "Comune" << 2 << QStringList{"Comune"};
        QTest::newRow("changed, under another letter") << "mnuModifica" << "Regione" << 12 << QStringList{"Regione"};
    }

    void theEntryJustSavedStaysCurrent()
    {
        QFETCH(QString, tool);
        QFETCH(QString, title);
        QFETCH(int, label);
        QFETCH(QStringList, listed);
        QVERIFY(addSite(db(), QStringLiteral("3 Gamma"), QStringLiteral("www.gamma.it")));
        QVERIFY(addSite(db(), QStringLiteral("2 Beta"), QStringLiteral("www.beta.it")));
        open();
        // The window opens on "2 Beta", first in reading order, so mnuModifica changes that entry.
        QCOMPARE(field("txtTitolo")->text(), QStringLiteral("2 Beta"));
        m_window->tool(tool)->trigger();
        // Selecting all first makes the typed title replace the old one.
        field("txtTitolo")->selectAll();
        QTest::keyClicks(field("txtTitolo"), title);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");

        QSqlQuery stored(db());
        stored.prepare(QStringLiteral("SELECT \"IDAgendaInternet\" FROM \"tblAgendaInternet\" WHERE \"strTitolo\" = ?"));
        stored.addBindValue(title);
        QVERIFY(stored.exec() && stored.next());
        // The window must stand on the stored entry's ID, with its title in txtTitolo.
        expectCurrent(stored.value(0).toLongLong(), "txtTitolo", title);
        QCOMPARE(this->listed(), listed);
        QVERIFY(m_window->letterLabel(label)->font().bold());
        // The others label is bold only when it is the group holding the saved title.
        QCOMPARE(m_window->letterLabel(lettergroups::others)->font().bold(), label == lettergroups::others);
    }

    void aDeleteLeavesItsNeighbourCurrent_data() { neighbourCases(); }

    void aDeleteLeavesItsNeighbourCurrent()
    {
        checkNeighbourAfterDelete([this](const QString &title) {
            QSqlQuery insert(db());
            insert.prepare(QStringLiteral("INSERT INTO \"tblAgendaInternet\" (\"strTitolo\") VALUES (?) RETURNING \"IDAgendaInternet\""));
            insert.addBindValue(title);
            // Gives the new entry's ID, or 0 when the insert fails.
            return insert.exec() && insert.next() ? insert.value(0).toLongLong() : qint64(0);
        }, "txtTitolo");
    }

    // An entry another user changed or deleted since the window read it is neither
    // overwritten nor deleted; the window says so and keeps what was typed.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("other");          // the other user's statement; empty: none
        QTest::addColumn<QStringList>("stored");     // title|category|notes afterwards
        // Both statements have no WHERE clause; the table holds a single entry.
        const QString change = QStringLiteral("UPDATE \"tblAgendaInternet\" SET \"strNote\" = 'chiuso'");
        const QString remove = QStringLiteral("DELETE FROM \"tblAgendaInternet\"");
        QTest::newRow("save") << "mnuSalva" << "" << QStringList{"1 Comune|uffici|orari"};
        // The other user's note stays and the category typed here is not stored.
        QTest::newRow("save over a change") << "mnuSalva" << change << QStringList{"1 Comune||chiuso"};
        QTest::newRow("save over a delete") << "mnuSalva" << remove << QStringList{};
        QTest::newRow("delete over a change") << "mnuElimina" << change << QStringList{"1 Comune||chiuso"};
        QTest::newRow("delete over a delete") << "mnuElimina" << remove << QStringList{};
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, tool);
        QFETCH(QString, other);
        QFETCH(QStringList, stored);
        QSqlQuery insert(db());
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO \"tblAgendaInternet\" (\"strTitolo\") VALUES ('1 Comune')")));
        open();
        auto *notes = m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"));
        const bool saving = tool == QLatin1String("mnuSalva");
        if (saving) {
            click("mnuModifica");
            QTest::keyClicks(field("txtCategoria"), QStringLiteral("uffici"));
            QTest::keyClicks(notes, QStringLiteral("orari"));
        }
        test::OtherUser otherUser(*m_database);
        if (!other.isEmpty())
            QVERIFY(otherUser.exec(other));
        // A Yes is queued for whatever the triggered tool asks.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        m_window->tool(tool)->trigger();

        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT \"strTitolo\", \"strCategoria\", \"strNote\" FROM \"tblAgendaInternet\"")));
        QStringList found;
        while (rows.next())
            found.append(QStringList{rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()}.join(u'|'));
        QCOMPARE(found, stored);
        // The window warns of a change made elsewhere exactly when the other user acted.
        QCOMPARE(test::toldChangedElsewhere(m_services.messages->shown), !other.isEmpty());
        if (other.isEmpty())
            return;
        // A refused save stays in Changing with the typed text; a refused delete returns to
        // Browsing.
        QCOMPARE(m_window->editMode(), int(saving ? RecordEditor::Changing : RecordEditor::Browsing));
        if (saving) {
            QCOMPARE(field("txtCategoria")->text(), QStringLiteral("uffici"));
            QCOMPARE(notes->toPlainText(), QStringLiteral("orari"));
        }
    }

    void theSiteOpensWithItsScheme_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("bare") << "www.esempio.it" << QStringList{"http://www.esempio.it"};
        QTest::newRow("with scheme") << "http://www.esempio.it" << QStringList{"http://www.esempio.it"};
        QTest::newRow("scheme inside") << "vedi http://x.it" << QStringList{"vedi http://x.it"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void theSiteOpensWithItsScheme()
    {
        QFETCH(QString, site);
        QFETCH(QStringList, opened);
        QVERIFY(addSite(db(), QStringLiteral("1 Sito"), site));
        open();
        QTest::mouseClick(m_window->findChild<QLabel *>(QStringLiteral("lblLinkSitoWeb")), Qt::LeftButton);
        QCOMPARE(m_services.shell->opened, opened);
    }

    void printShowsTheCurrentEntry()
    {
        QVERIFY(addSite(db(), QStringLiteral("1 Uno"), QStringLiteral("www.uno.it")));
        QVERIFY(addSite(db(), QStringLiteral("2 Due"), QStringLiteral("www.due.it")));
        open();
        click("mnuUltimo");
        // printedBy triggers the tool and returns the printed text; only the current entry "2 Due"
        // may appear.
        const QString printed = printedBy("mnuStampa");
        QVERIFY2(printed.contains(QStringLiteral("www.due.it")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("www.uno.it")));
    }

    // The picker lists every entry whatever the agenda shows, in reading order.
    void thePickerListsEveryEntry()
    {
        QVERIFY(addSite(db(), QStringLiteral("zeta"), QStringLiteral("www.zeta.it"), QStringLiteral("Giochi")));
        QVERIFY(addSite(db(), QStringLiteral("Alfa"), QStringLiteral("www.alfa.it")));
        QVERIFY(addSite(db(), QStringLiteral("3 Tre"), QStringLiteral("www.tre.it")));
        QLineEdit address;
        frmSelezioneSitoWeb picker(db());
        picker.Init(&address);
        QCOMPARE(picker.windowTitle(), QStringLiteral("Seleziona Sito Web"));
        // Rows of every letter group appear, in the order listed here.
        QCOMPARE(pickerRows(picker), (QStringList{"3 Tre||www.tre.it", "Alfa||www.alfa.it", "zeta|Giochi|www.zeta.it"}));
        QCOMPARE(picker.minimumSize(), QSize(400, 400));
    }

    // Choosing by double click needs no right; the tool needs the right to write and a
    // non-empty list.
    void thePickerRights_data()
    {
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<bool>("byTool");
        QTest::addColumn<QString>("expected");
        QTest::newRow("writer, tool") << true << true << "www.alfa.it";
        QTest::newRow("reader, tool") << false << true << "prima";
        QTest::newRow("reader, double click") << false << false << "www.alfa.it";
    }

    void thePickerRights()
    {
        QFETCH(bool, mayWrite);
        QFETCH(bool, byTool);
        QFETCH(QString, expected);
        QVERIFY(addSite(db(), QStringLiteral("Alfa"), QStringLiteral("www.alfa.it")));
        signIn(mayWrite);
        QLineEdit address(QStringLiteral("prima"));
        frmSelezioneSitoWeb picker(db());
        picker.Init(&address);
        picker.show();
        // The tool is enabled only for a user who may write.
        QCOMPARE(picker.tool(QStringLiteral("mnuSeleziona"))->isEnabled(), mayWrite);
        if (byTool) {
            // Enabled by hand, so the tool itself must still refuse a reader: the address stays
            // "prima" and the picker stays open.
            picker.tool(QStringLiteral("mnuSeleziona"))->setEnabled(true);
            picker.tool(QStringLiteral("mnuSeleziona"))->trigger();
        } else {
            QTreeWidget *list = picker.lvwSeleziona();
            const QRect row = list->visualItemRect(list->topLevelItem(0));
            // A double click on the first row chooses it without any right.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        }
        QCOMPARE(address.text(), expected);
        // The picker closes only when a site was put into the address.
        QCOMPARE(picker.isVisible(), expected == QLatin1String("prima"));
    }

    void anEmptyPickerKeepsTheAddress()
    {
        QLineEdit address(QStringLiteral("prima"));
        frmSelezioneSitoWeb picker(db());
        picker.Init(&address);
        picker.show();
        // With an empty list the tool leaves the picker open and the address unchanged.
        picker.tool(QStringLiteral("mnuSeleziona"))->trigger();
        QVERIFY(picker.isVisible());
        // mnuChiudi closes the picker without touching the address.
        picker.tool(QStringLiteral("mnuChiudi"))->trigger();
        QVERIFY(!picker.isVisible());
        QCOMPARE(address.text(), QStringLiteral("prima"));
    }
};

QTEST_MAIN(TestAgenda)
#include "tst_agenda.moc"
