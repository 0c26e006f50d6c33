/*
 * Checks the company-data window against a table meant to hold a single row: the empty row of a
 * new installation can be edited and saved, typed values are normalised on save, a save writes
 * only the row as the window read it, cancelling drops the typing, a missing row is recreated on
 * opening, and without the write right the editing tools stay off. Every test starts from init(),
 * which signs in with a set of rights and starts the archive harness; cleanup() finishes it. The
 * window is driven through its tool actions and fields, while two helpers read the table directly,
 * so each check reaches what was stored and not only what is on screen.
 */
#include "contacts/frmAnagraficaDitta.h"
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "support/ArchiveHarness.h"
#include "support/OtherUser.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace brenzola;

namespace {

// Reads the named column from the first row the query returns. A table with no row gives an empty
// QVariant, whose toString() is empty, so callers cannot tell a missing row from an empty value.
// The column name is pasted into the SQL text, so only fixed literal names are passed in.
QVariant stored(QSqlDatabase db, const char *column)
{
    QSqlQuery row(db);
    row.exec(QStringLiteral("SELECT \"%1\" FROM \"tblAnagraficaDitta\"").arg(QString::fromUtf8(column)));
    return row.next() ? row.value(0) : QVariant();
}

// Counts the table's rows; -1 means the query returned nothing, which keeps a failed query apart
// from an empty table's 0.
int rows(QSqlDatabase db)
{
    QSqlQuery count(db);
    count.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblAnagraficaDitta\""));
    return count.next() ? count.value(0).toInt() : -1;
}

} // namespace

// The harness base gives the tests m_window, m_database, m_services, db(), open(), field(),
// start() and finish(); this class adds only the tool lookup by key.
class TestCompany : public QObject, public test::ArchiveHarness<frmAnagraficaDitta> {
    Q_OBJECT

    QAction *tool(const char *key) { return m_window->tool(QString::fromLatin1(key)); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        // Scrittura is granted here so the editing tests can save; the last test takes it away
        // from the current user before opening the window.
        test::signInWith({Permission::Accesso, Permission::Lettura, Permission::Scrittura, Permission::Impostazioni});
        const QString error = start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup() { finish(); }

    // A new installation's row has no name yet; it can be changed all the same, and the
    // name saved. The window stays on the row afterwards.
    void theEmptyFirmCanBeEnteredAndSaved()
    {
        // The fixture starts with exactly one row, and the window must not add another just by
        // opening.
        QCOMPARE(rows(db()), 1);
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Anagrafica Ditta"));
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lblDenominazione"))->text(), QStringLiteral("Denom."));
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lblPartitaIVA"))->text(), QStringLiteral("Part. IVA"));
        // Only actions named "mnu…" are kept, so any other QAction the window creates is left out
        // of the comparison, which follows the order findChildren returns.
        QStringList tools;
        for (QAction *action : m_window->findChildren<QAction *>()) {
            if (action->objectName().startsWith(QLatin1String("mnu")))
                tools.append(action->objectName());
        }
        QCOMPARE(tools, (QStringList{"mnuModifica", "mnuSalva", "mnuAnnulla", "mnuChiudi"}));
        QVERIFY(tool("mnuModifica")->isEnabled());
        QVERIFY(field("txtDenominazione")->isReadOnly());

        tool("mnuModifica")->trigger();
        QVERIFY(!field("txtDenominazione")->isReadOnly());
        // Saving with the name still empty is refused: the message caption names the field, and
        // the window stays in Changing so the user can go on typing.
        tool("mnuSalva")->trigger();
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Denominazione]"));
        QCOMPARE(m_window->editMode(), int(RecordEditor::Changing));

        // The saved values below show the normalisation: "roma" is stored as "RO", and the digits
        // of "00a1845" are 0,0,1,8,4,5, of which the first five, "00184", are kept.
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("Ferramenta Rossi"));
        QTest::keyClicks(field("txtProvincia"), QStringLiteral("roma"));
        QTest::keyClicks(field("txtCap"), QStringLiteral("00a1845"));
        QTest::keyClicks(field("txtPartitaIVA"), QStringLiteral("IT01234567890"));
        // The save asks for confirmation; the queued Yes is its answer.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        tool("mnuSalva")->trigger();
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        // Still one row: the save updated the existing row rather than inserting a new one.
        QCOMPARE(rows(db()), 1);
        QCOMPARE(stored(db(), "strDenominazione").toString(), QStringLiteral("Ferramenta Rossi"));
        QCOMPARE(stored(db(), "strProvincia").toString(), QStringLiteral("RO"));
        QCOMPARE(stored(db(), "strCap").toString(), QStringLiteral("00184"));
        QCOMPARE(stored(db(), "strPartitaIVA").toString(), QStringLiteral("IT01234567890"));
        QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("Ferramenta Rossi"));
    }

    // The save writes the firm's row only, and only as the window read it: another user's
    // change or delete stays, with the message, the mode and what was typed. Were the table
    // to hold a second row, even one just like the firm's, that row is left alone.
    void theSaveWritesOnlyTheRowAsRead_data()
    {
        // Each row gives the other user's statement (empty for none), the expected
        // "name|telephone" of every row afterwards, and whether the save must be refused.
        QTest::addColumn<QString>("other");          // the other user's statement; empty: none
        QTest::addColumn<QStringList>("stored");     // name|telephone of every row, sorted
        QTest::addColumn<bool>("refused");
        // No interference: the typed name lands in the single row and the telephone stays empty.
        QTest::newRow("save") << "" << QStringList{"Ferramenta Rossi|"} << false;
        // The other user changed the telephone after the window read the row, so the row no longer
        // matches; the save is refused and the stored row keeps the empty name with the new
        // telephone.
        QTest::newRow("save over a change") << "UPDATE \"tblAnagraficaDitta\" SET \"strTelefono\" = '06 1234'"
                                            << QStringList{"|06 1234"} << true;
        // The row is gone by the time of the save; the save is refused and does not recreate it.
        QTest::newRow("save over a delete") << "DELETE FROM \"tblAnagraficaDitta\"" << QStringList{} << true;
        // A second row with the same empty values as the firm's is added; the save changes only
        // one of the two and is not refused.
        QTest::newRow("a second row just the same")
            << "INSERT INTO \"tblAnagraficaDitta\" (\"strDenominazione\") VALUES ('')"
            << QStringList{"Ferramenta Rossi|", "|"} << false;
    }

    void theSaveWritesOnlyTheRowAsRead()
    {
        QFETCH(QString, other);
        QFETCH(QStringList, stored);
        QFETCH(bool, refused);
        open();
        tool("mnuModifica")->trigger();
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("Ferramenta Rossi"));
        // The other user's statement runs after the window read the row and before the save, which
        // is the window in which another user's work could be overwritten.
        test::OtherUser otherUser(*m_database);
        if (!other.isEmpty())
            QVERIFY(otherUser.exec(other));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        tool("mnuSalva")->trigger();

        QSqlQuery all(db());
        QVERIFY(all.exec(QStringLiteral("SELECT \"strDenominazione\", \"strTelefono\" FROM \"tblAnagraficaDitta\"")));
        QStringList found;
        // Rows are rendered as "name|telephone" and sorted, so the comparison ignores the order
        // the database returns them in.
        while (all.next())
            found.append(all.value(0).toString() + u'|' + all.value(1).toString());
        found.sort();
        QCOMPARE(found, stored);
        // A changed-elsewhere message must have been shown exactly in the refused cases.
        QCOMPARE(test::toldChangedElsewhere(m_services.messages->shown), refused);
        // A refused save leaves the window in Changing with the typed name still in the field, so
        // nothing typed is lost.
        QCOMPARE(m_window->editMode(), int(refused ? RecordEditor::Changing : RecordEditor::Browsing));
        if (refused)
            QCOMPARE(field("txtDenominazione")->text(), QStringLiteral("Ferramenta Rossi"));
    }

    void cancellingDropsTheChange()
    {
        open();
        tool("mnuModifica")->trigger();
        QTest::keyClicks(field("txtDenominazione"), QStringLiteral("Provvisoria"));
        // The Yes answers the cancel confirmation; afterwards both the field and the stored column
        // hold the original empty name.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        tool("mnuAnnulla")->trigger();
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QVERIFY(field("txtDenominazione")->text().isEmpty());
        QVERIFY(stored(db(), "strDenominazione").toString().isEmpty());
    }

    // A table that lost its row gets it back, so the firm can still be entered.
    void aLostRowIsPutBack()
    {
        // The row is deleted before opening; opening must put exactly one row back and leave
        // Modifica usable.
        QSqlQuery wipe(db());
        QVERIFY(wipe.exec(QStringLiteral("DELETE FROM \"tblAnagraficaDitta\"")));
        open();
        QCOMPARE(rows(db()), 1);
        QVERIFY(tool("mnuModifica")->isEnabled());
    }

    // Without the right to write, "Modifica" and "Salva" are greyed out and say why; reached
    // anyway, "Modifica" changes nothing.
    void withoutTheRightToWriteNothingChanges()
    {
        // Init signed in with Scrittura; it is cleared here on the current user before the window
        // opens, so the window builds its tools without it.
        CurrentUser().bolScrittura = false;
        open();
        QVERIFY(!tool("mnuModifica")->isEnabled());
        QCOMPARE(tool("mnuModifica")->toolTip(), QStringLiteral("Modifica - non consentito senza il permesso «Scrittura»"));
        QCOMPARE(tool("mnuSalva")->toolTip(), QStringLiteral("Salva - non consentito senza il permesso «Scrittura»"));
        QCOMPARE(tool("mnuChiudi")->toolTip(), QStringLiteral("Chiudi"));
        // The action is forced on so its handler runs anyway; the handler itself must refuse,
        // leaving the window Browsing and the field read-only.
        tool("mnuModifica")->setEnabled(true);
        tool("mnuModifica")->trigger();
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QVERIFY(field("txtDenominazione")->isReadOnly());
    }
};

QTEST_MAIN(TestCompany)
#include "tst_company.moc"
