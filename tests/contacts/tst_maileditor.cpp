/*
 * Checks the mail editor and its recipient picker over the message, recipient and address-book
 * tables: how a message loads, which tools and fields each edit mode allows, how saving rewrites
 * recipients and picks identifiers, how deletes and another user's concurrent changes are handled,
 * how mail::loadOutgoing assembles a message, and how sending goes through an SMTP test server or
 * local sockets that refuse or never answer. Helpers in the anonymous namespace insert fixture
 * rows with chosen identifiers and read rows back in sorted text form, so expected values can be
 * written as plain string lists. initTestCase points QSettings at a private temporary folder; init
 * then clears that store, writes the sender name and address, signs in and starts the harness, so
 * every test begins from the same settings. Class helpers drive the window: the picker is modal,
 * so it is found by polling a timer while the click that opens it blocks, and sending is
 * asynchronous, so tests wait on sending() with a timeout.
 */
#include "contacts/MailStore.h"
#include "contacts/frmMailEditor.h"
#include "contacts/frmSelezioneDestinatari.h"
#include "core/Settings.h"
#include "support/ArchiveHarness.h"
#include "support/OtherUser.h"
#include "support/SmtpTestServer.h"
#include "support/SqlFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUuid>

#include <functional>
#include <memory>

using namespace brenzola;

namespace {

// Written into the settings by init(); tests compare the sender fields and the SMTP envelope
// against them.
const QString senderName = QStringLiteral("Ufficio Vendite");
const QString senderAddress = QStringLiteral("vendite@esempio.it");

// Returns the new contact's identifier, or 0 when the insert fails, so a failed fixture shows up
// as a wrong id in later checks. The address is a QVariant so callers can pass QVariant() as well
// as a string; the picker and loadOutgoing tests use this for contacts without an address.
qint64 addContact(QSqlDatabase db, const QString &name, const QVariant &address)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblRubrica\" (\"strDenominazione\", \"strEmail\") VALUES (?, ?) RETURNING \"IDRubrica\""));
    insert.addBindValue(name);
    insert.addBindValue(address);
    if (!insert.exec() || !insert.next())
        return 0;
    return insert.value(0).toLongLong();
}

// Lower-cases the whole name, so a name with an accented letter gets an address spelled
// differently from the name; those cases are written out literally in the tests.
QString mailOf(const QString &name)
{
    return name.toLower() + QStringLiteral("@esempio.it");
}

// "Name <name@esempio.it>", as the recipient lists show a contact of the fixtures.
QString entry(const QString &name)
{
    // Builds the text the recipient boxes and lists show for a fixture contact whose address came
    // from mailOf.
    return name + QStringLiteral(" <") + mailOf(name) + u'>';
}

// The identifier is given explicitly so tests can create gaps and out-of-order rows; the sender
// column always gets the same fixed name, which loadOutgoing returns as senderName.
bool addMail(QSqlDatabase db, qint64 id, const QString &subject, const QString &body = {}, const QString &attachment = {})
{
    return test::exec(db,
                      QStringLiteral("INSERT INTO \"tblMail\" (\"IDMail\", \"strDa\", \"strOggetto\", \"strCorpo\", \"strAllegato\") "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {id, QStringLiteral("Mario Rossi"), subject, body, attachment});
}

// Kind defaults to "TO"; tests also store "CC", "BC" and an unknown "XX" to check that every row
// of a message is affected.
bool addRecipient(QSqlDatabase db, qint64 mailId, qint64 contactId, const QString &kind = QStringLiteral("TO"))
{
    return test::exec(db, QStringLiteral("INSERT INTO \"tblMailTo\" (\"IDMail\", \"IDRubrica\", \"strTipo\") VALUES (?, ?, ?)"),
                      {mailId, contactId, kind});
}

// The recipient rows of a message as "kind contact", sorted.
QStringList recipientRows(QSqlDatabase db, qint64 mailId)
{
    // Rows come back as "kind contactId" and sorted, matching what row() builds for the expected
    // side.
    QSqlQuery rows(db);
    rows.prepare(QStringLiteral("SELECT \"strTipo\", \"IDRubrica\" FROM \"tblMailTo\" WHERE \"IDMail\" = ?"));
    rows.addBindValue(mailId);
    QStringList found;
    // A failed query returns the single entry "error" so any comparison with expected rows fails
    // visibly instead of looking like no rows.
    if (!rows.exec())
        return {QStringLiteral("error")};
    while (rows.next())
        found.append(rows.value(0).toString() + u' ' + rows.value(1).toString());
    found.sort();
    return found;
}

QString row(const QString &kind, qint64 contactId)
{
    return kind + u' ' + QString::number(contactId);
}

// Identifiers in ascending order; a failed query gives {-1}, which no fixture uses.
QList<qint64> mailIds(QSqlDatabase db)
{
    QSqlQuery rows(db);
    QList<qint64> ids;
    if (!rows.exec(QStringLiteral("SELECT \"IDMail\" FROM \"tblMail\" ORDER BY \"IDMail\"")))
        return {-1};
    while (rows.next())
        ids.append(rows.value(0).toLongLong());
    return ids;
}

bool deleteContact(QSqlDatabase db, qint64 id)
{
    return test::exec(db, QStringLiteral("DELETE FROM \"tblRubrica\" WHERE \"IDRubrica\" = ?"), {id});
}

// Runs `drive` on the modal recipient picker once it is up; gives up after a few seconds,
// so a picker that never comes leaves no timer behind.
void whenPickerShows(const std::function<void(frmSelezioneDestinatari *)> &drive)
{
    // The pending timer keeps the attempt alive; the attempt itself only looks at it, so
    // that nothing is left behind once the picker is found or the tries run out.
    auto attempt = std::make_shared<std::function<void(int)>>();
    // The lambda holds only a weak reference to itself; the strong references live in the pending
    // timer callbacks, so there is no ownership cycle and the function is freed once no timer is
    // pending.
    const std::weak_ptr<std::function<void(int)>> self = attempt;
    *attempt = [drive, self](int left) {
        // The picker counts as shown once it is the active modal widget; drive runs inside the
        // picker's own event loop, while the click that opened it is still blocked.
        if (auto *picker = qobject_cast<frmSelezioneDestinatari *>(QApplication::activeModalWidget()))
            drive(picker);
        else if (const auto again = self.lock(); again && left > 0)
            QTimer::singleShot(10, [again, left] { (*again)(left - 1); });
    };
    // First look on the next event-loop turn, then up to 500 more tries 10 ms apart, about five
    // seconds in all.
    QTimer::singleShot(0, [attempt] { (*attempt)(500); });
}

// "name|address|key|ticked" for each entry of the picker, top to bottom.
QStringList pickerRows(const frmSelezioneDestinatari &picker)
{
    // Each entry is read from column 0 (name), column 1 (address), the UserRole data of column 0
    // (key) and the check state, with "x" for ticked and empty otherwise.
    QStringList rows;
    for (int i = 0; i < picker.lvwSeleziona()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = picker.lvwSeleziona()->topLevelItem(i);
        rows.append(QStringList{item->text(0), item->text(1), item->data(0, Qt::UserRole).toString(),
                                item->checkState(0) == Qt::Checked ? QStringLiteral("x") : QString()}
                        .join(u'|'));
    }
    return rows;
}

} // namespace

// Reuses the archive harness for the mail editor; its fields, tools, grid, printing and navigation
// checks come from the base, while the helpers below cover the recipient lists, the picker and
// sending.
class TestMailEditor : public QObject, public test::ArchiveHarness<frmMailEditor> {
    Q_OBJECT

    QTemporaryDir m_settingsFolder;

    // Lists and labels are looked up by object name on every call, so they are found again after
    // the window is rebuilt by open().
    QListWidget *list(const char *name) const { return m_window->findChild<QListWidget *>(QString::fromLatin1(name)); }
    QLabel *label(const char *name) const { return m_window->findChild<QLabel *>(QString::fromLatin1(name)); }
    QPlainTextEdit *body() const { return field<QPlainTextEdit>("txtCorpo"); }

    QStringList entries(const char *name) const
    {
        QStringList texts;
        for (int i = 0; i < list(name)->count(); ++i)
            texts.append(list(name)->item(i)->text());
        return texts;
    }

    // Every tool that can be clicked, the window's own included, in tool-bar order.
    QStringList usableTools() const
    {
        // Only the enabled actions of the main tool bar, in their tool-bar order, so a comparison
        // with an expected list checks both which tools are usable and their order.
        QStringList keys;
        for (const QAction *action : m_window->findChild<QToolBar *>(QStringLiteral("barToolbar"))->actions()) {
            if (action->isEnabled())
                keys.append(action->objectName());
        }
        return keys;
    }

    // Opens the picker through the "A:" link, ticks exactly the named contacts and confirms.
    bool pickRecipients(const QStringList &names)
    {
        // Clicking the link blocks inside the modal picker until drive confirms it, so picked is
        // true on return only if the picker appeared within the polling time.
        bool picked = false;
        whenPickerShows([&](frmSelezioneDestinatari *picker) {
            for (int i = 0; i < picker->lvwSeleziona()->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = picker->lvwSeleziona()->topLevelItem(i);
                // Every entry is set explicitly, so contacts ticked before (the current
                // recipients) are unticked unless named.
                item->setCheckState(0, names.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
            }
            picker->tool(QStringLiteral("mnuSeleziona"))->trigger();
            picked = true;
        });
        QTest::mouseClick(label("lblLinkA"), Qt::LeftButton);
        return picked;
    }

    // A new message with the settings' sender, written and saved through the window.
    void composeAndSave(const QString &subject, const QStringList &recipients)
    {
        // Expects the window to start from Browsing or any state where Nuovo is usable; on return
        // it is Browsing on the saved message.
        click("mnuNuovo");
        QVERIFY(pickRecipients(recipients));
        QTest::keyClicks(field("txtOggetto"), subject);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
    }

    // Sends the message on screen, the confirmation answered Yes.
    void send(const mail::Server &server)
    {
        // The override makes the send use the given server instead of the one from the settings.
        m_window->setServerOverride(server);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuInvia");
    }

    // The tools enabled while a message is shown and nothing is being edited or sent, in tool-bar
    // order; several tests expect the window to come back to exactly this set.
    const QStringList browsingTools{"mnuInvia",  "mnuNuovo",      "mnuModifica",   "mnuElimina", "mnuAnteprimaDiStampa", "mnuStampa",
                                    "mnuPrimo", "mnuPrecedente", "mnuSuccessivo", "mnuUltimo",  "mnuChiudi"};

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode keeps QStandardPaths lookups away from the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        // Test programs run side by side; each keeps its settings to itself.
        QVERIFY(m_settingsFolder.isValid());
        // Redirects user-scope native settings into the temporary folder for the whole run.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder.path());
    }

    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        test::signInWith({Permission::Accesso, Permission::Lettura, Permission::Scrittura, Permission::Stampa});
        // Clearing first means no setting from an earlier test, such as the attachment mode,
        // carries over.
        const auto store = settings::openStore();
        store->clear();
        settings::write(*store, Setting::EmailFrom, senderName);
        settings::write(*store, Setting::EmailAddress, senderAddress);
        const QString error = start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup() { finish(); }

    void openingShowsTheFirstMessageWithItsCaptions()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        // Message 2 is inserted before message 1; the window still opens on message 1, so it
        // orders by identifier, not by insertion.
        QVERIFY(addMail(db(), 2, QStringLiteral("Secondo")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo"), QStringLiteral("Riga uno\nRiga due")));
        QVERIFY(addRecipient(db(), 1, anna));
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Mail Editor"));
        QCOMPARE(label("lblDa")->text(), QStringLiteral("Da:"));
        QCOMPARE(label("lblLinkA")->text(), QStringLiteral("A:"));
        QCOMPARE(label("lblOggetto")->text(), QStringLiteral("Oggetto:"));
        QCOMPARE(label("lblLinkAllegati")->text(), QStringLiteral("Allegati:"));
        const QAction *invia = m_window->findChild<QToolBar *>(QStringLiteral("barToolbar"))->actions().first();
        QCOMPARE(invia->objectName(), QStringLiteral("mnuInvia"));
        QCOMPARE(invia->text(), QStringLiteral("Invia"));
        QVERIFY(!invia->icon().isNull());
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Primo"));
        QCOMPARE(body()->toPlainText(), QStringLiteral("Riga uno\nRiga due"));
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Anna")));
        QCOMPARE(field("txtEMail")->text(), senderAddress);
        // No grid: the address book's list has no place here.
        QVERIFY(!m_window->grid());
    }

    void statesFollowTheEditMode_data()
    {
        // Each row gives whether a message exists, the tool triggered after opening (none for
        // plain browsing) and the tools that must then be usable.
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("usable");
        const QStringList editing{"mnuSalva", "mnuAnnulla", "mnuChiudi"};
        // With no message only creating one and closing make sense.
        QTest::newRow("empty table") << false << QString() << QStringList{"mnuNuovo", "mnuChiudi"};
        QTest::newRow("browsing") << true << QString() << browsingTools;
        QTest::newRow("new") << true << QStringLiteral("mnuNuovo") << editing;
        QTest::newRow("change") << true << QStringLiteral("mnuModifica") << editing;
    }

    void statesFollowTheEditMode()
    {
        QFETCH(bool, withMessage);
        QFETCH(QString, tool);
        QFETCH(QStringList, usable);
        if (withMessage) {
            // An attachment path is stored so the attachment box is not empty, and its read-only
            // state is checked with content.
            QVERIFY(addMail(db(), 1, QStringLiteral("Primo"), {}, QStringLiteral("/tmp/listino.pdf")));
            QVERIFY(addRecipient(db(), 1, addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")))));
        }
        open();
        if (!tool.isEmpty())
            m_window->tool(tool)->trigger();
        QCOMPARE(usableTools(), usable);
        // Any triggered tool here (Nuovo or Modifica) puts the window into an edit mode.
        const bool editing = !tool.isEmpty();
        for (const char *name : {"txtDa", "txtOggetto"})
            QCOMPARE(field(name)->isReadOnly(), !editing);
        QCOMPARE(body()->isReadOnly(), !editing);
        // The sender's address, the recipients and the attachment are never typed.
        for (const char *name : {"txtEMail", "txtA", "txtAllegati"})
            QVERIFY2(field(name)->isReadOnly(), name);
        // The "A:" and attachment links, the only ways to change those boxes, work only while
        // editing.
        QCOMPARE(label("lblLinkA")->isEnabled(), editing);
        QCOMPARE(label("lblLinkAllegati")->isEnabled(), editing);
    }

    void aNewMessageStartsFromTheSettings()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo"), QStringLiteral("Testo"), QStringLiteral("/tmp/listino.pdf")));
        QVERIFY(addRecipient(db(), 1, anna));
        open();
        // A change of the settings after the window opened counts for the next message.
        settings::write(*settings::openStore(), Setting::EmailFrom, QStringLiteral("Reparto Acquisti"));
        click("mnuNuovo");
        QCOMPARE(field("txtDa")->text(), QStringLiteral("Reparto Acquisti"));
        QCOMPARE(field("txtEMail")->text(), senderAddress);
        QVERIFY(field("txtA")->text().isEmpty());
        QVERIFY(entries("lstMailTo").isEmpty());
        QVERIFY(field("txtAllegati")->text().isEmpty());
        QVERIFY(field("txtOggetto")->text().isEmpty());
        QVERIFY(body()->toPlainText().isEmpty());
    }

    // Saving replaces every recipient row of the message (copies included) with main ones,
    // and the window stays on the message just saved.
    void savingRewritesTheRecipientsAsMainOnes()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        const qint64 bruno = addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        const qint64 carla = addContact(db(), QStringLiteral("Carla"), mailOf(QStringLiteral("Carla")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, anna));
        QVERIFY(addMail(db(), 2, QStringLiteral("Secondo")));
        QVERIFY(addRecipient(db(), 2, anna));
        // Message 2 starts with one TO, one CC and one BC row; after the save only the two picked
        // contacts remain, both as TO.
        QVERIFY(addRecipient(db(), 2, bruno, QStringLiteral("CC")));
        QVERIFY(addRecipient(db(), 2, carla, QStringLiteral("BC")));
        open();
        click("mnuSuccessivo");
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Secondo"));
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Anna")));

        click("mnuModifica");
        QVERIFY(pickRecipients({QStringLiteral("Bruno"), QStringLiteral("Carla")}));
        // While editing, the box shows the picker's list: entries joined by "; " with a final ";".
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Bruno")) + QStringLiteral("; ") + entry(QStringLiteral("Carla")) + u';');
        body()->setPlainText(QStringLiteral("Nuovo testo"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        // The last message shown is the save confirmation, a question captioned with the tool.
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Salva]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Question);

        QCOMPARE(recipientRows(db(), 2), (QStringList{row("TO", bruno), row("TO", carla)}));
        // Message 1 shares a contact with message 2 but its rows are untouched, and no message is
        // added or removed.
        QCOMPARE(recipientRows(db(), 1), QStringList{row("TO", anna)});
        QCOMPARE(mailIds(db()), (QList<qint64>{1, 2}));
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Secondo"));
        QCOMPARE(body()->toPlainText(), QStringLiteral("Nuovo testo"));
        // Read back as stored: the recipients in their order, without the final ";".
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Bruno")) + QStringLiteral("; ") + entry(QStringLiteral("Carla")));
        QCOMPARE(usableTools(), browsingTools);
    }

    // A new message gets its identifier only as it is stored (the first free one, here
    // between two others); the window then stands on it, recipients loaded, and not on the
    // first message of the table.
    void aNewMessageStaysCurrentOnceSaved()
    {
        // Messages 1 and 3 leave identifier 2 free; the new message must take it and the window
        // must stand on it, not on message 1.
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, anna));
        QVERIFY(addMail(db(), 3, QStringLiteral("Terzo")));
        open();
        // Moving to the last message first shows that after the save the window lands on the new
        // message and not on where it was.
        click("mnuUltimo");
        composeAndSave(QStringLiteral("Nuovo"), {QStringLiteral("Bruno")});
        QCOMPARE(mailIds(db()), (QList<qint64>{1, 2, 3}));
        // The harness check that the window's current record has identifier 2 and the given
        // subject.
        expectCurrent(2, "txtOggetto", QStringLiteral("Nuovo"));
        QCOMPARE(field("txtID")->text(), QStringLiteral("2"));
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Bruno")));
        QCOMPARE(entries("lstMailTo"), QStringList{entry(QStringLiteral("Bruno"))});
        click("mnuSuccessivo");
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Terzo"));
    }

    void aDeleteLeavesItsNeighbourCurrent_data() { neighbourCases(); }

    void aDeleteLeavesItsNeighbourCurrent()
    {
        qint64 next = 1;
        // Each subject from the harness's neighbour cases gets the next identifier, 1, 2, 3…; 0
        // signals a failed insert.
        checkNeighbourAfterDelete([this, &next](const QString &subject) {
            const qint64 id = next++;
            return addMail(db(), id, subject) ? id : qint64(0);
        }, "txtOggetto");
    }

    void requiredFieldsAreCheckedInOrder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("recipient");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("caption");
        // The checks run in the order sender, recipient, subject and only the first missing one is
        // reported, so with everything missing the caption names "Da:".
        QTest::newRow("nothing") << QString() << false << QString() << "Brenzola [Da:]";
        QTest::newRow("no sender") << QString() << true << "Listino" << "Brenzola [Da:]";
        QTest::newRow("no recipient") << "Io" << false << "Listino" << "Brenzola [A:]";
        QTest::newRow("no subject") << "Io" << true << QString() << "Brenzola [Oggetto:]";
    }

    void requiredFieldsAreCheckedInOrder()
    {
        QFETCH(QString, from);
        QFETCH(bool, recipient);
        QFETCH(QString, subject);
        QFETCH(QString, caption);
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        open();
        click("mnuNuovo");
        // Nuovo fills the sender from the settings; clearing it lets the row decide whether a
        // sender is present.
        field("txtDa")->clear();
        QTest::keyClicks(field("txtDa"), from);
        QTest::keyClicks(field("txtOggetto"), subject);
        if (recipient) {
            // The recipient is put into the list directly, with the contact id in UserRole as the
            // picker does, and UpdateList refreshes the "A:" box from it, bypassing the picker.
            auto *item = new QListWidgetItem(entry(QStringLiteral("Anna")), list("lstMailTo"));
            item->setData(Qt::UserRole, anna);
            m_window->UpdateList(list("lstMailTo"));
        }
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        // Only the error box is shown: the confirmation is not asked, so the queued Yes stays
        // unused.
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().caption, caption);
        QCOMPARE(m_services.messages->shown.first().text, QStringLiteral("E' stato omesso un campo obbligatorio!"));
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
        // The window stays in Adding with the typed subject and nothing reaches the table.
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QCOMPARE(field("txtOggetto")->text(), subject);
        QVERIFY(mailIds(db()).isEmpty());
    }

    // A new message takes the smallest identifier no message uses.
    void newMessagesFillTheFirstFreeIdentifier()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        open();
        // Three new messages on an empty table take 1, 2 and 3.
        for (const char *subject : {"Uno", "Due", "Tre"})
            composeAndSave(QString::fromLatin1(subject), {QStringLiteral("Anna")});
        QCOMPARE(mailIds(db()), (QList<qint64>{1, 2, 3}));
        QCOMPARE(recipientRows(db(), 1), QStringList{row("TO", anna)});
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Tre"));

        click("mnuPrecedente");
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Due"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // Deleting message 2 moves the window to the following message, number 3.
        click("mnuElimina");
        QCOMPARE(mailIds(db()), (QList<qint64>{1, 3}));
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Tre"));

        // The next new message fills the gap left at 2 rather than taking 4, and the window shows
        // it.
        composeAndSave(QStringLiteral("Quattro"), {QStringLiteral("Anna")});
        QCOMPARE(mailIds(db()), (QList<qint64>{1, 2, 3}));
        QCOMPARE(field("txtID")->text(), QStringLiteral("2"));
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Quattro"));
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Anna")));
    }

    void deletingAMessageDeletesAllItsRecipientRows()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        const qint64 bruno = addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        // Message 1 gets four rows, including the same contact twice and an unknown kind "XX"; the
        // delete must remove them all whatever their kind.
        QVERIFY(addRecipient(db(), 1, anna));
        QVERIFY(addRecipient(db(), 1, bruno, QStringLiteral("CC")));
        QVERIFY(addRecipient(db(), 1, anna, QStringLiteral("BC")));
        QVERIFY(addRecipient(db(), 1, bruno, QStringLiteral("XX")));
        QVERIFY(addMail(db(), 2, QStringLiteral("Secondo")));
        QVERIFY(addRecipient(db(), 2, bruno));
        open();

        // With no answer queued the delete warning is not confirmed, so nothing is deleted and all
        // four rows stay.
        click("mnuElimina");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Elimina]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Warning);
        QCOMPARE(recipientRows(db(), 1).size(), 4);

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuElimina");
        // The second delete is confirmed; message 2 and its row remain, and the window moves to
        // it.
        QVERIFY(recipientRows(db(), 1).isEmpty());
        QCOMPARE(recipientRows(db(), 2), QStringList{row("TO", bruno)});
        QCOMPARE(mailIds(db()), QList<qint64>{2});
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Secondo"));
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Bruno")));
    }

    // A message another user changed or deleted since the window read it is neither
    // overwritten nor deleted, and its recipients stay as that user left them; the window
    // says so and keeps what was typed.
    void anotherUsersWorkIsNeverOverwritten_data()
    {
        // Each row gives the tool used, the other user's statements, the "subject|body" of every
        // message afterwards, and message 1's recipients as "kind name", which the test turns into
        // ids.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("other");          // the other user's statements
        QTest::addColumn<QStringList>("stored");         // subject|body of the messages
        QTest::addColumn<QStringList>("recipients");     // of message 1, "kind contact"
        // The change updates the only message's subject and adds a CC row for the second contact,
        // touching both tables.
        const QStringList change{QStringLiteral("UPDATE \"tblMail\" SET \"strOggetto\" = 'Cambiato'"),
                                 QStringLiteral("INSERT INTO \"tblMailTo\" (\"IDMail\", \"IDRubrica\", \"strTipo\") "
                                                "SELECT 1, \"IDRubrica\", 'CC' FROM \"tblRubrica\" WHERE \"strDenominazione\" = 'Bruno'")};
        // The recipient rows are deleted before the message rows they refer to.
        const QStringList remove{QStringLiteral("DELETE FROM \"tblMailTo\""), QStringLiteral("DELETE FROM \"tblMail\"")};
        // With no interference the save goes through and message 1 keeps its single TO row.
        QTest::newRow("save") << "mnuSalva" << QStringList{} << QStringList{"Primo|Nuovo testo"} << QStringList{"TO anna"};
        QTest::newRow("save over a change") << "mnuSalva" << change << QStringList{"Cambiato|"}
                                            << QStringList{"CC bruno", "TO anna"};
        QTest::newRow("save over a delete") << "mnuSalva" << remove << QStringList{} << QStringList{};
        QTest::newRow("delete over a change") << "mnuElimina" << change << QStringList{"Cambiato|"}
                                              << QStringList{"CC bruno", "TO anna"};
        QTest::newRow("delete over a delete") << "mnuElimina" << remove << QStringList{} << QStringList{};
    }

    void anotherUsersWorkIsNeverOverwritten()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, other);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, recipients);
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        const qint64 bruno = addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, anna));
        open();
        // Only the save cases enter Changing and edit the body; the delete cases act from
        // Browsing.
        const bool saving = tool == QLatin1String("mnuSalva");
        if (saving) {
            click("mnuModifica");
            body()->setPlainText(QStringLiteral("Nuovo testo"));
        }
        // The other user's statements run after the window read the message and before the tool is
        // triggered.
        test::OtherUser otherUser(*m_database);
        for (const QString &statement : other)
            QVERIFY(otherUser.exec(statement));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        m_window->tool(tool)->trigger();

        QSqlQuery rows(db());
        QVERIFY(rows.exec(QStringLiteral("SELECT \"strOggetto\", \"strCorpo\" FROM \"tblMail\"")));
        QStringList found;
        while (rows.next())
            found.append(rows.value(0).toString() + u'|' + rows.value(1).toString());
        QCOMPARE(found, stored);
        QStringList expected;
        for (const QString &recipient : recipients)
            expected.append(recipient.section(u' ', 0, 0) + u' ' + QString::number(recipient.endsWith(QLatin1String("anna")) ? anna : bruno));
        expected.sort();
        QCOMPARE(recipientRows(db(), 1), expected);
        // The changed-elsewhere notice must be shown exactly when another user acted.
        QCOMPARE(test::toldChangedElsewhere(m_services.messages->shown), !other.isEmpty());
        if (other.isEmpty())
            return;
        // A refused save stays in Changing with the typed body and the recipients as read; a
        // refused delete stays in Browsing.
        QCOMPARE(m_window->editMode(), int(saving ? RecordEditor::Changing : RecordEditor::Browsing));
        if (saving) {
            QCOMPARE(body()->toPlainText(), QStringLiteral("Nuovo testo"));
            QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Anna")));
        }
    }

    // The stored recipients read joined by "; "; the picker's list adds ";" after each.
    void theRecipientBoxes()
    {
        const qint64 bruno = addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        const qint64 anna = addContact(db(), QStringLiteral("anna"), mailOf(QStringLiteral("anna")));
        const qint64 carla = addContact(db(), QStringLiteral("Carla"), mailOf(QStringLiteral("Carla")));
        const qint64 dario = addContact(db(), QStringLiteral("Dario"), mailOf(QStringLiteral("Dario")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        // The TO rows are stored with the capitalised contact first, yet the box shows the
        // lower-case one first, so the names are ordered without regard to case.
        QVERIFY(addRecipient(db(), 1, bruno));
        QVERIFY(addRecipient(db(), 1, carla, QStringLiteral("CC")));
        QVERIFY(addRecipient(db(), 1, anna));
        QVERIFY(addRecipient(db(), 1, dario, QStringLiteral("BC")));
        open();
        const QString both = entry(QStringLiteral("anna")) + QStringLiteral("; ") + entry(QStringLiteral("Bruno"));
        QCOMPARE(field("txtA")->text(), both);
        // The list item carries the contact id in UserRole, in the same order as the box.
        QCOMPARE(list("lstMailTo")->item(0)->data(Qt::UserRole).toLongLong(), anna);
        QCOMPARE(entries("lstCC"), QStringList{entry(QStringLiteral("Carla"))});
        QCOMPARE(entries("lstBC"), QStringList{entry(QStringLiteral("Dario"))});
        QCOMPARE(list("lstBC")->item(0)->data(Qt::UserRole).toLongLong(), dario);

        // UpdateList rebuilds a box from its list in the picker's format, adding the final ";".
        m_window->UpdateList(list("lstMailTo"));
        QCOMPARE(field("txtA")->text(), both + u';');
        m_window->UpdateList(list("lstCC"));
        QCOMPARE(field("txtCC")->text(), entry(QStringLiteral("Carla")) + u';');
        // A list whose object name matches none of the window's lists leaves the boxes unchanged.
        QListWidget other;
        other.setObjectName(QStringLiteral("lstAltro"));
        other.addItem(QStringLiteral("Nessuno <nessuno@esempio.it>"));
        m_window->UpdateList(&other);
        QCOMPARE(field("txtA")->text(), both + u';');
    }

    // A recipient whose contact left the address book is gone from the message once it is
    // shown or saved again.
    void aDeletedContactLeavesTheMessage()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        const qint64 bruno = addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        const qint64 carla = addContact(db(), QStringLiteral("Carla"), mailOf(QStringLiteral("Carla")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, anna));
        QVERIFY(addRecipient(db(), 1, bruno));
        open();
        // The contact is deleted while the window is open; moving to the first message reloads it
        // without that recipient.
        QVERIFY(deleteContact(db(), bruno));
        click("mnuPrimo");
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Anna")));

        click("mnuModifica");
        QVERIFY(pickRecipients({QStringLiteral("Anna"), QStringLiteral("Carla")}));
        // A picked contact is deleted before the save; the saved rows and the reloaded box keep
        // only the contact still in the address book.
        QVERIFY(deleteContact(db(), carla));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(recipientRows(db(), 1), QStringList{row("TO", anna)});
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Anna")));
    }

    void thePickerOffersTheContactsWithAnAddress()
    {
        const qint64 bruno = addContact(db(), QStringLiteral("bruno"), mailOf(QStringLiteral("bruno")));
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        // One contact gets an empty string and one a null value as address; neither may appear in
        // the picker.
        addContact(db(), QStringLiteral("Carlo"), QString());
        addContact(db(), QStringLiteral("Dario"), QVariant());
        const qint64 elia = addContact(db(), QStringLiteral("Èlia"), mailOf(QStringLiteral("elia")));
        const qint64 zeno = addContact(db(), QStringLiteral("Zeno"), mailOf(QStringLiteral("Zeno")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, anna));
        QVERIFY(addRecipient(db(), 1, zeno));
        open();
        click("mnuModifica");

        // The picker is built and shown directly instead of through the link, so it is not run
        // modally and the test can inspect it, then triggers its tools step by step.
        frmSelezioneDestinatari picker(db(), m_window.get());
        picker.Init(m_window.get(), list("lstMailTo"));
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral("Seleziona Destinatari"));
        QCOMPARE(picker.minimumSize(), QSize(400, 400));
        // Keys are "CL" plus the id padded to eight digits, e.g. id 3 gives "CL00000003".
        const auto key = [](qint64 id) { return QStringLiteral("CL%1").arg(id, 8, 10, QLatin1Char('0')); };
        // Entries are sorted by name without regard to case, the accented name falling between
        // "bruno" and "Zeno"; the message's current TO recipients come ticked.
        QCOMPARE(pickerRows(picker), (QStringList{QStringLiteral("Anna|anna@esempio.it|") + key(anna) + QStringLiteral("|x"),
                                                  QStringLiteral("bruno|bruno@esempio.it|") + key(bruno) + u'|',
                                                  QStringLiteral("Èlia|elia@esempio.it|") + key(elia) + u'|',
                                                  QStringLiteral("Zeno|zeno@esempio.it|") + key(zeno) + QStringLiteral("|x")}));

        // A double click ticks or unticks, and the picker stays open for more.
        QTreeWidget *view = picker.lvwSeleziona();
        // A double click on the first entry toggles its tick, here from ticked to unticked.
        const QPoint anne = view->visualItemRect(view->topLevelItem(0)).center();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, anne);
        QCOMPARE(view->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QVERIFY(picker.isVisible());
        view->topLevelItem(2)->setCheckState(0, Qt::Checked);
        // The ticks decide, whatever entry is highlighted, or none.
        view->clearSelection();

        picker.tool(QStringLiteral("mnuSeleziona"))->trigger();
        QVERIFY(!picker.isVisible());
        // The list is rebuilt from the ticked entries in the picker's order; the accented
        // contact's address differs from mailOf of its name, so its entry is written out
        // literally.
        QCOMPARE(entries("lstMailTo"), (QStringList{QStringLiteral("Èlia <elia@esempio.it>"), entry(QStringLiteral("Zeno"))}));
        QCOMPARE(list("lstMailTo")->item(0)->data(Qt::UserRole).toLongLong(), elia);
        QCOMPARE(field("txtA")->text(), QStringLiteral("Èlia <elia@esempio.it>; ") + entry(QStringLiteral("Zeno")) + u';');
    }

    // Any button on the "A:" link opens the picker; closing it keeps the recipients.
    void closingThePickerChangesNothing()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, anna));
        open();
        click("mnuModifica");
        bool shown = false;
        // Every entry is ticked and then the picker is closed instead of confirmed, so none of
        // those ticks may reach the list.
        whenPickerShows([&](frmSelezioneDestinatari *picker) {
            for (int i = 0; i < picker->lvwSeleziona()->topLevelItemCount(); ++i)
                picker->lvwSeleziona()->topLevelItem(i)->setCheckState(0, Qt::Checked);
            picker->tool(QStringLiteral("mnuChiudi"))->trigger();
            shown = true;
        });
        // A right click on the link opens the picker as well.
        QTest::mouseClick(label("lblLinkA"), Qt::RightButton);
        QVERIFY(shown);
        QCOMPARE(entries("lstMailTo"), QStringList{entry(QStringLiteral("Anna"))});
        QCOMPARE(field("txtA")->text(), entry(QStringLiteral("Anna")));
    }

    // The path is only ever chosen through the link, never typed, in any mode.
    void theAttachmentComesOnlyThroughItsLink()
    {
        QTemporaryFile attachment;
        QVERIFY(attachment.open());
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")))));
        open();
        QLineEdit *path = field("txtAllegati");
        QLabel *link = label("lblLinkAllegati");
        // Typing into the path in Browsing changes nothing, and the link opens no file dialog.
        QTest::keyClicks(path, QStringLiteral("/etc/passwd"));
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(path->text().isEmpty());
        QVERIFY(m_services.dialogs->calls.isEmpty());

        click("mnuModifica");
        // Even in Changing the path cannot be typed, and a right click on the link opens no
        // dialog.
        QTest::keyClicks(path, QStringLiteral("/etc/passwd"));
        QVERIFY(path->text().isEmpty());
        QTest::mouseClick(link, Qt::RightButton);
        QVERIFY(m_services.dialogs->calls.isEmpty());
        // Cancelled, then chosen.
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(m_services.dialogs->calls.size(), 1);
        QCOMPARE(m_services.dialogs->calls.first().kind, QStringLiteral("openFile"));
        QCOMPARE(m_services.dialogs->calls.first().filter, QStringLiteral("Tutti i file (*)"));
        QVERIFY(path->text().isEmpty());
        // The queued file name is returned by the next dialog call and becomes the path.
        m_services.dialogs->files.enqueue(attachment.fileName());
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(path->text(), attachment.fileName());

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(path->text(), attachment.fileName());
        QVERIFY(path->isReadOnly());
        QSqlQuery stored(db());
        QVERIFY(stored.exec(QStringLiteral("SELECT \"strAllegato\" FROM \"tblMail\"")));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), attachment.fileName());
    }

    void printingShowsTheCurrentMessage()
    {
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo messaggio")));
        QVERIFY(addMail(db(), 2, QStringLiteral("Secondo messaggio")));
        open();
        click("mnuSuccessivo");
        // printedBy, from the harness, returns the printed text; only the current message may
        // appear in it.
        const QString printed = printedBy("mnuStampa");
        QVERIFY2(printed.contains(QStringLiteral("Secondo messaggio")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("Primo messaggio")));
    }

    void loadOutgoingGivesTheMessageAsSent()
    {
        const qint64 carla = addContact(db(), QStringLiteral("Carla"), mailOf(QStringLiteral("Carla")));
        const qint64 anna = addContact(db(), QStringLiteral("anna"), mailOf(QStringLiteral("anna")));
        // A TO contact without an address is dropped from the recipients, and the CC contact is
        // not among the TO recipients.
        const qint64 senzaIndirizzo = addContact(db(), QStringLiteral("Bruno"), QString());
        const qint64 copia = addContact(db(), QStringLiteral("Dario"), mailOf(QStringLiteral("Dario")));
        QVERIFY(addMail(db(), 7, QStringLiteral("Listino 2024"), QStringLiteral("Riga uno\nRiga due"), QStringLiteral("/tmp/listino.pdf")));
        QVERIFY(addRecipient(db(), 7, carla));
        QVERIFY(addRecipient(db(), 7, anna));
        QVERIFY(addRecipient(db(), 7, senzaIndirizzo));
        QVERIFY(addRecipient(db(), 7, copia, QStringLiteral("CC")));

        // The sender name comes from the stored message, the sender address from the argument.
        const Result<mail::Outgoing> message = mail::loadOutgoing(db(), 7, senderAddress);
        QVERIFY2(message, qPrintable(message.error()));
        QCOMPARE(message->senderName, QStringLiteral("Mario Rossi"));
        QCOMPARE(message->senderAddress, senderAddress);
        QCOMPARE(message->subject, QStringLiteral("Listino 2024"));
        QCOMPARE(message->body, QStringLiteral("Riga uno\nRiga due"));
        QCOMPARE(message->attachmentPath, QStringLiteral("/tmp/listino.pdf"));
        QCOMPARE(message->to.size(), 2);
        // The two remaining recipients are ordered by name without regard to case, lower-case name
        // first, whatever the order their rows were stored in.
        QCOMPARE(message->to.at(0).contactId, anna);
        QCOMPARE(message->to.at(0).entryText(), entry(QStringLiteral("anna")));
        QCOMPARE(message->to.at(1).contactId, carla);
        QCOMPARE(message->to.at(1).address, mailOf(QStringLiteral("Carla")));
    }

    void loadOutgoingRefuses_data()
    {
        QTest::addColumn<qint64>("mailId");
        QTest::addColumn<QString>("error");
        const QString nobody = QStringLiteral("Il messaggio n. %1 non ha destinatari con un indirizzo di posta elettronica.");
        QTest::newRow("unknown message") << qint64(99) << QStringLiteral("Il messaggio n. 99 non esiste.");
        // Message 1 has no rows, 2 only CC and BC rows, 3 only a contact without an address, 4
        // only a contact deleted before loading.
        QTest::newRow("no recipients") << qint64(1) << nobody.arg(1);
        QTest::newRow("copies only") << qint64(2) << nobody.arg(2);
        QTest::newRow("no address") << qint64(3) << nobody.arg(3);
        QTest::newRow("contact deleted") << qint64(4) << nobody.arg(4);
    }

    void loadOutgoingRefuses()
    {
        QFETCH(qint64, mailId);
        QFETCH(QString, error);
        const qint64 withAddress = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        const qint64 without = addContact(db(), QStringLiteral("Bruno"), QVariant());
        const qint64 gone = addContact(db(), QStringLiteral("Carla"), mailOf(QStringLiteral("Carla")));
        for (qint64 id = 1; id <= 4; ++id)
            QVERIFY(addMail(db(), id, QStringLiteral("Oggetto")));
        QVERIFY(addRecipient(db(), 2, withAddress, QStringLiteral("CC")));
        QVERIFY(addRecipient(db(), 2, withAddress, QStringLiteral("BC")));
        QVERIFY(addRecipient(db(), 3, without));
        QVERIFY(addRecipient(db(), 4, gone));
        QVERIFY(deleteContact(db(), gone));

        const Result<mail::Outgoing> message = mail::loadOutgoing(db(), mailId, senderAddress);
        QVERIFY(!message);
        QCOMPARE(message.error(), error);
    }

    // Through the test SMTP server of scripts/test.sh: what leaves is the stored message, and
    // while it leaves only closing is possible.
    void sendingDeliversTheMessageOnScreen()
    {
        // A missing test server fails the test rather than skipping it, so the sending tests
        // cannot pass unnoticed.
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer smtp = test::SmtpTestServer::fromEnvironment();
        // A fresh UUID in the subject lets received() find this run's message among others on the
        // same server.
        const QString subject = QStringLiteral("Listino %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        const qint64 bruno = addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        QVERIFY(addMail(db(), 1, subject, QStringLiteral("Riga uno\nRiga due")));
        QVERIFY(addRecipient(db(), 1, anna));
        QVERIFY(addRecipient(db(), 1, bruno));
        open();
        // A line already in the log: a refused send must leave it, a real send clears the log
        // before writing.
        list("lstLOG")->addItem(QStringLiteral("sessione precedente"));
        mail::Server server;
        server.address = smtp.plain;

        // Refused, nothing happens.
        m_window->setServerOverride(server);
        click("mnuInvia");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Invia]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Warning);
        QVERIFY(!m_window->sending());
        QCOMPARE(entries("lstLOG"), QStringList{"sessione precedente"});

        send(server);
        // Sending runs asynchronously: during it only Interrompi and Chiudi are usable and a busy
        // cursor is set.
        QVERIFY(m_window->sending());
        QCOMPARE(usableTools(), (QStringList{"mnuInterrompi", "mnuChiudi"}));
        QVERIFY(QGuiApplication::overrideCursor());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sending(), 30000);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(usableTools(), browsingTools);
        // A message that reached everyone needs no box: the log says it.
        QCOMPARE(m_services.messages->shown.size(), 2);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Warning);
        const QStringList log = entries("lstLOG");
        QVERIFY(!log.contains(QStringLiteral("sessione precedente")));
        QCOMPARE(log.last(), QStringLiteral("Messaggio inviato con successo"));

        const std::optional<test::SmtpTestServer::Received> received = smtp.received(subject);
        QVERIFY2(received, qPrintable(log.join(u'\n')));
        // The envelope sender is the address from the settings, and both TO recipients are in the
        // envelope in the listed order.
        QCOMPARE(received->json.value(QStringLiteral("mail_from")).toString(), senderAddress);
        QCOMPARE(received->json.value(QStringLiteral("rcpt_tos")).toArray(),
                 (QJsonArray{mailOf(QStringLiteral("Anna")), mailOf(QStringLiteral("Bruno"))}));
        QVERIFY(received->body().contains("Riga due"));
    }

    // Saved and sent at once, a new message is the one that leaves: not the first message of
    // the table, with its attachment, to its own customers.
    void theMessageJustSavedIsTheOneSent()
    {
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer smtp = test::SmtpTestServer::fromEnvironment();
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QTemporaryFile attachment;
        QVERIFY(attachment.open());
        // The old message has an attachment; the new one has none, so the attachment's file name
        // in the data would mean the wrong message went out.
        attachment.write("listino vecchio\n");
        attachment.close();
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        addContact(db(), QStringLiteral("Bruno"), mailOf(QStringLiteral("Bruno")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Vecchio ") + token, QStringLiteral("Vecchio testo"), attachment.fileName()));
        QVERIFY(addRecipient(db(), 1, anna));
        open();

        composeAndSave(QStringLiteral("Nuovo ") + token, {QStringLiteral("Bruno")});
        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Nuovo ") + token);
        mail::Server server;
        server.address = smtp.plain;
        send(server);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sending(), 30000);
        QCOMPARE(entries("lstLOG").last(), QStringLiteral("Messaggio inviato con successo"));

        const std::optional<test::SmtpTestServer::Received> received = smtp.received(QStringLiteral("Nuovo ") + token);
        QVERIFY2(received, qPrintable(entries("lstLOG").join(u'\n')));
        // Only the new message's recipient is in the envelope, and no mail with the old subject
        // arrives.
        QCOMPARE(received->json.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{mailOf(QStringLiteral("Bruno"))});
        // The old message's attachment would go out under its file name.
        QVERIFY(!received->data.contains(QFileInfo(attachment.fileName()).fileName().toUtf8()));
        QVERIFY(!smtp.received(QStringLiteral("Vecchio ") + token));
    }

    // However a sending ends, the pointer and the tools come back; a message that cannot go
    // says why in the log, and in words in a box.
    void aSendingThatFailsGivesTheWindowBack()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Senza destinatari")));
        QVERIFY(addMail(db(), 2, QStringLiteral("Per Anna")));
        QVERIFY(addRecipient(db(), 2, anna));
        // Listening and then closing yields a local port on which nothing listens, so the
        // connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        mail::Server server;
        server.address = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        open();

        // Message 1 has no recipients, so it fails while loading, before any connection, and its
        // reason is the only log line.
        send(server);
        QTRY_VERIFY(!m_window->sending());
        const QString nobody = QStringLiteral("Il messaggio n. 1 non ha destinatari con un indirizzo di posta elettronica.");
        QCOMPARE(entries("lstLOG"), QStringList{nobody});
        QCOMPARE(usableTools(), browsingTools);
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Invia]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_services.messages->shown.last().text, QStringLiteral("Il messaggio non è stato inviato.\n") + nobody);

        // Message 2 does reach the connection step, and the refused connection gives the log two
        // lines and a box naming the server.
        click("mnuSuccessivo");
        send(server);
        QVERIFY(m_window->sending());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sending(), 30000);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(usableTools(), browsingTools);
        QCOMPARE(entries("lstLOG"), (QStringList{"Errore n. 0", "Connection refused"}));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_services.messages->shown.last().text,
                 QStringLiteral("Il messaggio non è stato inviato.\nIl server %1 ha rifiutato il collegamento "
                                "(Connection refused).")
                     .arg(server.address));
    }

    // The server hangs up in the middle of the message (the test server does for a recipient
    // "chiudi…"): the log says so, the window is given back with a box that says the message
    // did not go, and the message stays stored as it was, on screen; the next one goes.
    void aDroppedConnectionLeavesTheMessageStored()
    {
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer smtp = test::SmtpTestServer::fromEnvironment();
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The server hangs up for a recipient "chiudi…", as the comment above says.
        const qint64 chiudi = addContact(db(), QStringLiteral("Chiusura"), QStringLiteral("chiudi@esempio.it"));
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        QVERIFY(addMail(db(), 1, QStringLiteral("Interrotto ") + token, QStringLiteral("Riga uno\nRiga due")));
        QVERIFY(addRecipient(db(), 1, chiudi));
        QVERIFY(addMail(db(), 2, QStringLiteral("Dopo ") + token));
        QVERIFY(addRecipient(db(), 2, anna));
        open();
        mail::Server server;
        server.address = smtp.plain;
        send(server);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sending(), 30000);

        const QString interrupted =
            QStringLiteral("Il collegamento con il server di posta %1 si è interrotto durante l'invio.").arg(smtp.plain);
        const QStringList log = entries("lstLOG");
        // A "." line in the log shows the session had got as far as a line of its own before the
        // drop.
        QVERIFY(log.contains(QStringLiteral(".")));
        QCOMPARE(log.constLast(), interrupted + QStringLiteral(" Il messaggio non è stato inviato."));
        QVERIFY(!log.contains(QStringLiteral("Messaggio inviato con successo")));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(usableTools(), browsingTools);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_services.messages->shown.last().text, QStringLiteral("Il messaggio non è stato inviato.\n") + interrupted);
        QVERIFY(!smtp.received(QStringLiteral("Interrotto ") + token));

        QCOMPARE(field("txtOggetto")->text(), QStringLiteral("Interrotto ") + token);
        QCOMPARE(field("txtA")->text(), QStringLiteral("Chiusura <chiudi@esempio.it>"));
        // The failed send neither removes nor alters the stored message or its recipient row, and
        // the window still shows it.
        QCOMPARE(mailIds(db()), (QList<qint64>{1, 2}));
        QCOMPARE(recipientRows(db(), 1), QStringList{row(QStringLiteral("TO"), chiudi)});
        QSqlQuery stored(db());
        QVERIFY(stored.exec(QStringLiteral("SELECT \"strOggetto\", \"strCorpo\" FROM \"tblMail\" WHERE \"IDMail\" = 1")));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("Interrotto ") + token);
        QCOMPARE(stored.value(1).toString(), QStringLiteral("Riga uno\nRiga due"));

        // The next message goes through on a new session, so the dropped one left nothing behind.
        click("mnuSuccessivo");
        send(server);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sending(), 30000);
        QCOMPARE(entries("lstLOG").constLast(), QStringLiteral("Messaggio inviato con successo"));
        QVERIFY(smtp.received(QStringLiteral("Dopo ") + token));
    }

    // A server that never answers keeps the session open until the window closes.
    void closingTheWindowEndsTheSending()
    {
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")))));
        // The server accepts connections but never answers, so the session waits until something
        // ends it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        mail::Server server;
        server.address = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
        open();
        send(server);
        // Waiting for the connection makes sure the session is open before the window is closed.
        QTRY_VERIFY(silent.hasPendingConnections());
        QVERIFY(m_window->sending());
        click("mnuChiudi");
        QVERIFY(!m_window->isVisible());
        QVERIFY(!m_window->sending());
        QVERIFY(!QGuiApplication::overrideCursor());
        // Whoever closes the window asked for the end: no box tells of it.
        QCOMPARE(m_services.messages->shown.size(), 1);
    }

    // The server refuses a recipient: the others get the message, and a box says who did not
    // and why; when it refuses them all, nothing goes and the box says that. An address stored
    // before addresses were checked is refused here, not sent to the server.
    void refusedRecipientsAreNamedInABox_data()
    {
        // Each row gives the recipients' names and addresses, paired by index, the addresses that
        // must arrive, and the icon and text of the final box.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("delivered");   // empty: no message arrives
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<QString>("text");
        // A refused recipient is reported as "Name <address>: " followed by the server's reply.
        const QString refused = QStringLiteral("Nessuno <rifiuta@esempio.it>: 550 5.1.1 Destinatario rifiutato: rifiuta@esempio.it");
        QTest::newRow("one of two refused")
            << QStringList{"Anna", "Nessuno"} << QStringList{"anna@esempio.it", "rifiuta@esempio.it"}
            << QStringList{"anna@esempio.it"} << MessageIcon::Warning
            << "Il messaggio è stato inviato solo a 1 dei 2 destinatari.\nDestinatari rifiutati:\n" + refused;
        QTest::newRow("all refused") << QStringList{"Nessuno"} << QStringList{"rifiuta@esempio.it"} << QStringList()
                                     << MessageIcon::Error
                                     << "Il messaggio non è stato inviato.\nIl server non ha accettato nessun destinatario: il "
                                        "messaggio non viene inviato.\nDestinatari rifiutati:\n" + refused;
        // An address with no "@" is refused before the session; the count still says 1 of 2.
        QTest::newRow("an address stored unchecked")
            << QStringList{"Anna", "Vecchio"} << QStringList{"anna@esempio.it", "vecchio.esempio.it"}
            << QStringList{"anna@esempio.it"} << MessageIcon::Warning
            << "Il messaggio è stato inviato solo a 1 dei 2 destinatari.\nDestinatari rifiutati:\n"
               "Vecchio <vecchio.esempio.it>: indirizzo non della forma nome@dominio";
    }

    void refusedRecipientsAreNamedInABox()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, delivered);
        QFETCH(MessageIcon, icon);
        QFETCH(QString, text);
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer smtp = test::SmtpTestServer::fromEnvironment();
        const QString subject = QStringLiteral("Rifiutati %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QVERIFY(addMail(db(), 1, subject, QStringLiteral("Testo")));
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY(addRecipient(db(), 1, addContact(db(), names[i], addresses[i])));
        open();
        mail::Server server;
        server.address = smtp.plain;
        send(server);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sending(), 30000);

        // Two boxes: the confirmation and the outcome.
        QCOMPARE(m_services.messages->shown.size(), 2);
        const Message told = m_services.messages->shown.last();
        QCOMPARE(told.caption, QStringLiteral("Brenzola [Invia]"));
        QCOMPARE(told.icon, icon);
        QCOMPARE(told.text, text);
        // The last log line is the box's first line when someone got the message, its second line
        // when nobody did; for "all refused" the first line is the generic failure and the second
        // the server's reason.
        QCOMPARE(entries("lstLOG").last(), text.section(u'\n', delivered.isEmpty() ? 1 : 0, delivered.isEmpty() ? 1 : 0));
        const auto received = smtp.received(subject);
        QCOMPARE(bool(received), !delivered.isEmpty());
        if (received) {
            QStringList to;
            for (const QJsonValue &address : received->json.value(QStringLiteral("rcpt_tos")).toArray())
                to.append(address.toString());
            QCOMPARE(to, delivered);
        }
    }

    // While the server keeps the window waiting, Interrompi ends the sending at once. It is
    // usable only then.
    void interrompiEndsAStalledSending()
    {
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer smtp = test::SmtpTestServer::fromEnvironment();
        const QString subject = QStringLiteral("Lento %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QVERIFY(addMail(db(), 1, subject));
        // The server holds its reply for the "attendi" address, keeping the sending stalled at
        // that recipient.
        QVERIFY(addRecipient(db(), 1, addContact(db(), QStringLiteral("Lento"), QStringLiteral("attendi@esempio.it"))));
        open();
        QAction *interrompi = m_window->tool(QStringLiteral("mnuInterrompi"));
        QCOMPARE(interrompi->text(), QStringLiteral("Interrompi"));
        QVERIFY(!interrompi->icon().isNull());
        QVERIFY(!interrompi->isEnabled());

        mail::Server server;
        server.address = smtp.plain;
        send(server);
        // The log line for the RCPT command shows the session reached the stalled step.
        QTRY_VERIFY_WITH_TIMEOUT(entries("lstLOG").contains(QStringLiteral("RCPT TO:Lento <attendi@esempio.it>")), 10000);
        // The server sits on its reply.
        QTest::qWait(300);
        QVERIFY(m_window->sending());
        QVERIFY(interrompi->isEnabled());
        QCOMPARE(usableTools(), (QStringList{"mnuInterrompi", "mnuChiudi"}));

        // Interrompi ends the sending at once: right after the click sending() is false, the
        // cursor and tools are back and the log's last line says so.
        click("mnuInterrompi");
        QVERIFY(!m_window->sending());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!interrompi->isEnabled());
        QCOMPARE(usableTools(), browsingTools);
        QCOMPARE(entries("lstLOG").last(), QStringLiteral("Invio interrotto."));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_services.messages->shown.last().text, QStringLiteral("Il messaggio non è stato inviato.\nInvio interrotto."));
        QVERIFY(!smtp.received(subject));
    }

    // A recipient whose stored address is not of the form local@domain (written before the
    // address book checked addresses) is shown as it is, but a message to it is not saved.
    void aBadRecipientAddressIsRefusedOnSave()
    {
        const qint64 anna = addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")));
        const qint64 vecchio = addContact(db(), QStringLiteral("Vecchio"), QStringLiteral("vecchio.esempio.it"));
        QVERIFY(addMail(db(), 1, QStringLiteral("Primo")));
        QVERIFY(addRecipient(db(), 1, vecchio));
        open();
        // The bad address is shown as stored, with no check on reading.
        QCOMPARE(field("txtA")->text(), QStringLiteral("Vecchio <vecchio.esempio.it>"));
        const QString refusal = QStringLiteral("L'indirizzo di posta elettronica «vecchio.esempio.it» non è valido: deve avere "
                                               "la forma nome@dominio, per esempio mario.rossi@esempio.it.");

        // As read with the message, then as picked.
        click("mnuModifica");
        body()->setPlainText(QStringLiteral("Nuovo testo"));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // The save is refused with the address named, caption "A:", and the window stays in
        // Changing.
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [A:]"));
        QCOMPARE(m_services.messages->shown.last().text, refusal);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        QCOMPARE(m_window->editMode(), int(RecordEditor::Changing));
        QVERIFY(pickRecipients({QStringLiteral("Anna"), QStringLiteral("Vecchio")}));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        // Picking the bad contact again is refused the same way, and the stored rows stay as they
        // were.
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.last().text, refusal);
        QCOMPARE(recipientRows(db(), 1), QStringList{row("TO", vecchio)});

        // With only a valid recipient the save goes through and replaces the row.
        QVERIFY(pickRecipients({QStringLiteral("Anna")}));
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(m_window->editMode(), int(RecordEditor::Browsing));
        QCOMPARE(recipientRows(db(), 1), QStringList{row("TO", anna)});
    }

    // "Allegati" in the settings decides how the editor sends the file: uuencoded in the text as
    // always, or as a MIME attachment that a mail reader counts as one.
    void theAttachmentTravelsAsTheSettingsSay_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("attachments");
        // uuencode leaves no MIME attachment for the server to count, MIME exactly one.
        QTest::newRow("uuencode") << "uuencode" << 0;
        QTest::newRow("MIME") << "MIME" << 1;
    }

    void theAttachmentTravelsAsTheSettingsSay()
    {
        QFETCH(QString, setting);
        QFETCH(int, attachments);
        if (const QString missing = test::SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        const test::SmtpTestServer smtp = test::SmtpTestServer::fromEnvironment();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("listino.pdf"));
        // The literal holds a zero byte and a byte above 0x7f; QByteArray(raw, sizeof raw - 1)
        // keeps them all and drops only the terminating zero.
        static const char raw[] = "%PDF-1.4\n\x00\x01\xff fine";
        const QByteArray bytes(raw, sizeof raw - 1);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The attachment mode is written before the window opens and the message is sent.
        settings::write(*settings::openStore(), Setting::MailAttachments, setting);
        const QString subject = QStringLiteral("Allegato %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QVERIFY(addMail(db(), 1, subject, QStringLiteral("Vedi allegato"), path));
        QVERIFY(addRecipient(db(), 1, addContact(db(), QStringLiteral("Anna"), mailOf(QStringLiteral("Anna")))));
        open();
        mail::Server server;
        server.address = smtp.plain;
        send(server);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sending(), 30000);
        QCOMPARE(entries("lstLOG").last(), QStringLiteral("Messaggio inviato con successo"));

        const auto received = smtp.received(subject);
        QVERIFY(received);
        const QJsonArray found = received->json.value(QStringLiteral("attachments")).toArray();
        QCOMPARE(found.size(), attachments);
        if (attachments == 0) {
            // In uuencode mode the file travels inside the text, starting with a "begin" line that
            // carries mode 664 and the file name.
            QVERIFY(received->body().contains("\r\nbegin 664 listino.pdf\r\n"));
            return;
        }
        const QJsonObject attachment = found.first().toObject();
        QCOMPARE(attachment.value(QStringLiteral("filename")).toString(), QStringLiteral("listino.pdf"));
        QCOMPARE(attachment.value(QStringLiteral("content_type")).toString(), QStringLiteral("application/pdf"));
        // The MIME part decodes to exactly the bytes written, zero and high bytes included, so
        // nothing was lost or changed in transit.
        QCOMPARE(QByteArray::fromBase64(attachment.value(QStringLiteral("data")).toString().toLatin1()), bytes);
    }
};

QTEST_MAIN(TestMailEditor)
#include "tst_maileditor.moc"
