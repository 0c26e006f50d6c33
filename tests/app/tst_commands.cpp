/*
 * Qt Test checks of the command layer. The static command and band tables are checked against a
 * permission map written out by hand here. CommandDispatcher is checked for permission checks read
 * when a command runs, Yes/No confirmations answered through scripted message services, and enable
 * state that combines the selection, a running write and whether an action is set. It is also
 * checked for its enabledChanged signal and for captions taken from a language file. Before each
 * test, init installs fresh services, resets the UI strings and signs in a user holding the seven
 * flags in allFlags. The helpers in the anonymous namespace build those users and the expected
 * results fed to the data rows.
 */
#include "app/CommandDispatcher.h"
#include "app/Commands.h"
#include "core/CurrentUser.h"
#include "core/LanguageStrings.h"
#include "support/ScriptedServices.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;
using brenzola::test::ScriptedServices;

namespace {

// Who may run what, written out from the permission rules of the program rather than read
// back from the command table, so that a wrong entry there shows up here.
const QHash<QString, Permission> &expectedPermissions()
{
    // Built once, on the first call. Keys must match keyText() exactly, including the accented one
    // built through fromUtf8. Permission::None means anyone runs the command, even a user with no
    // flag at all. Because of the comparison in theTableHoldsExactlyTheCommandsOfTheWindow, a
    // command added to the table needs an entry here too.
    static const QHash<QString, Permission> needs = {
        {QStringLiteral("mnuFileNuovo"), Permission::Scrittura},
        {QStringLiteral("mnuNuovoListino"), Permission::Scrittura},
        {QStringLiteral("mnuNuovoLivello"), Permission::Scrittura},
        {QStringLiteral("mnuNuovoVoceListino"), Permission::Scrittura},
        {QStringLiteral("mnuModificaAnnulla"), Permission::Scrittura},
        {QStringLiteral("mnuModificaCopia"), Permission::Scrittura},
        {QStringLiteral("mnuModificaIncolla"), Permission::Scrittura},
        {QStringLiteral("mnuModificaElimina"), Permission::Scrittura},
        {QStringLiteral("mnuRinomina"), Permission::Scrittura},
        {QStringLiteral("mnuStrumentiImportaListino"), Permission::Scrittura},
        {QStringLiteral("mnuStrumentiVariazioneCosti"), Permission::Scrittura},
        {QStringLiteral("mnuFileApri"), Permission::Lettura},
        {QString::fromUtf8("mnuFileProprietà"), Permission::Lettura},
        {QStringLiteral("mnuModificaCerca"), Permission::Lettura},
        {QStringLiteral("mnuVisualizzaEsploraListino"), Permission::Lettura},
        {QStringLiteral("mnuStrumentiEsporta"), Permission::Lettura},
        {QStringLiteral("mnuStrumentiAgendaInternet"), Permission::Lettura},
        {QStringLiteral("mnuStrumentiMailer"), Permission::Lettura},
        {QStringLiteral("mnuStrumentiVariazioniPrezzi"), Permission::Lettura},
        {QStringLiteral("mnuFileStampa"), Permission::Stampa},
        // The preview is the way to print, and needs what printing needs.
        {QStringLiteral("mnuFileAnteprimaDiStampa"), Permission::Stampa},
        {QStringLiteral("mnuImpostazioniAnagraficaDitta"), Permission::Impostazioni},
        {QStringLiteral("mnuImpostazioniGenerali"), Permission::Impostazioni},
        {QStringLiteral("mnuImpostazioniValute"), Permission::Impostazioni},
        {QStringLiteral("mnuFileBackup"), Permission::Impostazioni},
        {QStringLiteral("mnuFileRipristina"), Permission::Impostazioni},
        {QStringLiteral("mnuStrumentiRubrica"), Permission::Rubrica},
        {QStringLiteral("mnuStrumentiGestioneUtenti"), Permission::Admin},
        {QStringLiteral("mnuFileChiudi"), Permission::None},
        {QStringLiteral("mnuFileImpostaStampante"), Permission::None},
        {QStringLiteral("mnuFileEsci"), Permission::None},
        {QStringLiteral("mnuStrumentiGeneratoreHTML"), Permission::None},
        {QStringLiteral("mnuStrumentiWebBrowser"), Permission::None},
        {QStringLiteral("mnuTavrenLiveUpdate"), Permission::None},
        {QStringLiteral("mnuGuidaInLinea"), Permission::None},
        {QStringLiteral("mnuSommario"), Permission::None},
        {QStringLiteral("mnuInformazioni"), Permission::None},
    };
    return needs;
}

// Commands that put a Yes/No question before running. This list must agree with the asking list in
// confirmations_data. Elsewhere it decides whether one shown message is expected, and which
// commands commandsWithoutConfirmationRunWithoutAsking skips.
const QSet<QString> &expectedConfirmations()
{
    static const QSet<QString> confirm = {
        QStringLiteral("mnuFileChiudi"), QStringLiteral("mnuFileEsci"), QStringLiteral("mnuModificaAnnulla"),
        QStringLiteral("mnuModificaIncolla"), QStringLiteral("mnuModificaElimina")};
    return confirm;
}

// The seven real flags, with None left out, so a loop over this array never produces a "without
// none" user.
const Permission allFlags[] = {Permission::Accesso, Permission::Lettura, Permission::Scrittura, Permission::Stampa,
                               Permission::Impostazioni, Permission::Rubrica, Permission::Admin};

// Gives readable row tags such as "without bolScrittura". The return after the switch covers a
// value outside the listed cases.
QString flagName(Permission flag)
{
    switch (flag) {
    case Permission::None: return QStringLiteral("none");
    case Permission::Accesso: return QStringLiteral("bolAccesso");
    case Permission::Lettura: return QStringLiteral("bolLettura");
    case Permission::Scrittura: return QStringLiteral("bolScrittura");
    case Permission::Stampa: return QStringLiteral("bolStampa");
    case Permission::Impostazioni: return QStringLiteral("bolImpostazioni");
    case Permission::Rubrica: return QStringLiteral("bolRubrica");
    case Permission::Admin: return QStringLiteral("bolAdmin");
    }
    return {};
}

// Maps a flag onto its CurrentUserRecord field. None touches nothing, so a list holding None signs
// in the same user as one without it.
void setFlag(CurrentUserRecord &user, Permission flag, bool value)
{
    switch (flag) {
    case Permission::None: break;
    case Permission::Accesso: user.bolAccesso = value; break;
    case Permission::Lettura: user.bolLettura = value; break;
    case Permission::Scrittura: user.bolScrittura = value; break;
    case Permission::Stampa: user.bolStampa = value; break;
    case Permission::Impostazioni: user.bolImpostazioni = value; break;
    case Permission::Rubrica: user.bolRubrica = value; break;
    case Permission::Admin: user.bolAdmin = value; break;
    }
}

using Flags = QList<Permission>;

// Starts from a default-constructed record, so flags from an earlier sign-in in the same run do
// not carry over. Only the listed flags are set to true here.
void signIn(const Flags &flags)
{
    CurrentUser() = CurrentUserRecord{};
    CurrentUser().displayName = QStringLiteral("Mario Rossi");
    for (Permission flag : flags)
        setFlag(CurrentUser(), flag, true);
}

// everyFlagBut(Permission::None) keeps all seven flags, because None is not in allFlags. That is
// how the "every flag" user is built.
Flags everyFlagBut(Permission missing)
{
    Flags flags;
    for (Permission flag : allFlags) {
        if (flag != missing)
            flags.append(flag);
    }
    return flags;
}

// The expected outcome of a dispatch. A command needing None runs even for the empty "no flag"
// user; otherwise the one needed flag must be present. Accesso is never demanded by itself. For
// example, mnuFileStampa needs Stampa, and the reader's {Accesso, Lettura} lacks it, so the result
// is false.
bool holds(const Flags &flags, Permission needed)
{
    return needed == Permission::None || flags.contains(needed);
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private:
    // messages->answers is a queue that supplies the replies to questions, and messages->shown
    // records what was asked. The object is replaced in init, so shown starts empty for every row.
    ScriptedServices m_services;

private slots:
    // Qt Test runs this before every test function and before every data row.
    void init()
    {
        m_services = ScriptedServices::install();
        uiStrings() = LanguageStrings();
        // This user holds every flag, so the tests that do not sign in again see enable state that
        // depends only on the selection, the write flag and the actions.
        signIn(everyFlagBut(Permission::None));
    }

    // Undoes a language file loaded by a test, so later captions fall back to the defaults.
    void cleanup() { uiStrings() = LanguageStrings(); }

    void theTableHoldsExactlyTheCommandsOfTheWindow()
    {
        QSet<QString> keys;
        for (const CommandInfo &command : commandTable) {
            // A key seen twice fails here and names the duplicate.
            QVERIFY2(!keys.contains(command.keyText()), qPrintable(command.keyText()));
            keys.insert(command.keyText());
            // Compares addresses, so find must return a pointer into commandTable itself, not into
            // a copy.
            QCOMPARE(commands::find(command.keyText()), &command);
        }
        // A set comparison catches both a command missing from the map and a map entry with no
        // command.
        QCOMPARE(keys, QSet<QString>(expectedPermissions().keyBegin(), expectedPermissions().keyEnd()));
    }

    // Menu-bar bands list menu titles, and the other bands list commands. Separators are skipped
    // as entries, but a band may neither start nor end with one; an empty band passes.
    void everyToolOfEveryBandIsKnown()
    {
        for (const BandInfo &band : bandTable) {
            for (const QString &key : band.toolKeys()) {
                if (key == commands::separatorText())
                    continue;
                const bool known = band.kind == BandKind::MenuBar ? commands::findMenuTitle(key) != nullptr
                                                                  : commands::find(key) != nullptr;
                QVERIFY2(known, qPrintable(band.nameText() + u' ' + key));
            }
            const QStringList keys = band.toolKeys();
            if (!keys.isEmpty()) {
                QVERIFY2(keys.first() != commands::separatorText() && keys.last() != commands::separatorText(),
                         qPrintable(band.nameText()));
            }
        }
    }

    // Ten users per command: the one with every flag, seven that each lack one flag, a reader, and
    // one with no flag.
    void dispatchFollowsPermissions_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Flags>("flags");
        QTest::addColumn<bool>("runs");

        QList<QPair<QString, Flags>> users = {{QStringLiteral("every flag"), everyFlagBut(Permission::None)}};
        for (Permission flag : allFlags)
            users.append({QStringLiteral("without ") + flagName(flag), everyFlagBut(flag)});
        users.append({QStringLiteral("reader"), {Permission::Accesso, Permission::Lettura}});
        users.append({QStringLiteral("no flag"), {}});

        for (const CommandInfo &command : commandTable) {
            const QString key = command.keyText();
            const Permission needed = expectedPermissions().value(key);
            for (const auto &[name, flags] : users) {
                // The row tag reads, for example, "mnuFileStampa, reader", and that row expects
                // false.
                QTest::addRow("%s, %s", qPrintable(key), qPrintable(name)) << key << flags << holds(flags, needed);
            }
        }
    }

    void dispatchFollowsPermissions()
    {
        QFETCH(QString, key);
        QFETCH(Flags, flags);
        QFETCH(bool, runs);

        // Replaces the all-flags user signed in by init with this row's user.
        signIn(flags);
        CommandDispatcher dispatcher;
        int calls = 0;
        // setAction returns true only for a key the command table knows.
        QVERIFY(dispatcher.setAction(key, [&calls] { ++calls; }));
        // A Yes is queued for every row so that confirming commands go on. Rows that never ask
        // leave it unused, and the next init discards it.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);

        // What may not run is disabled, and knows which right it lacks.
        QCOMPARE(dispatcher.isEnabled(key), runs);
        // A refused command reports the flag it lacks: mnuStrumentiGestioneUtenti without bolAdmin
        // reports Admin. A runnable command reports None.
        QCOMPARE(dispatcher.missingPermission(key), runs ? Permission::None : expectedPermissions().value(key));
        QCOMPARE(dispatcher.dispatch(key), runs);
        QCOMPARE(calls, runs ? 1 : 0);
        // A refused command asks nothing, even one that would normally ask; only allowed
        // confirming commands show exactly one question.
        const int asked = runs && expectedConfirmations().contains(key) ? 1 : 0;
        QCOMPARE(m_services.messages->shown.size(), asked);
    }

    void confirmations_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("runs");

        // Captions are the fixed title followed by the command's default word in brackets, since
        // init reset the language strings.
        const QList<QPair<QString, QString>> asking = {
            {QStringLiteral("mnuFileChiudi"), QStringLiteral("Brenzola [Chiudi]")},
            {QStringLiteral("mnuFileEsci"), QStringLiteral("Brenzola [Esci]")},
            {QStringLiteral("mnuModificaAnnulla"), QStringLiteral("Brenzola [Annulla]")},
            {QStringLiteral("mnuModificaIncolla"), QStringLiteral("Brenzola [Incolla]")},
            {QStringLiteral("mnuModificaElimina"), QStringLiteral("Brenzola [Elimina]")},
        };
        for (const auto &[key, caption] : asking) {
            QTest::addRow("%s, Yes", qPrintable(key)) << key << caption << MessageAnswer::Yes << true;
            QTest::addRow("%s, No", qPrintable(key)) << key << caption << MessageAnswer::No << false;
        }
    }

    // Runs with the all-flags user from init, so only the answer decides the outcome.
    void confirmations()
    {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, runs);

        CommandDispatcher dispatcher;
        int calls = 0;
        dispatcher.setAction(key, [&calls] { ++calls; });
        m_services.messages->answers.enqueue(answer);

        QCOMPARE(dispatcher.dispatch(key), runs);
        QCOMPARE(calls, runs ? 1 : 0);
        // The question is shown for both answers. With No, dispatch returns false and the action
        // is not called.
        QCOMPARE(m_services.messages->shown.size(), 1);
        const Message &asked = m_services.messages->shown.first();
        QCOMPARE(asked.caption, caption);
        QCOMPARE(asked.text, QStringLiteral("Confermi l'operazione?"));
        QCOMPARE(asked.icon, MessageIcon::Warning);
        QCOMPARE(asked.buttons, MessageButtons::YesNo);
    }

    // One dispatcher is reused, with an action set for each command as the loop reaches it. No
    // answer is queued, and the final check requires that nothing at all was shown.
    void commandsWithoutConfirmationRunWithoutAsking()
    {
        CommandDispatcher dispatcher;
        for (const CommandInfo &command : commandTable) {
            if (expectedConfirmations().contains(command.keyText()))
                continue;
            bool ran = false;
            dispatcher.setAction(command.keyText(), [&ran] { ran = true; });
            QVERIFY2(dispatcher.dispatch(command.keyText()), qPrintable(command.keyText()));
            QVERIFY(ran);
        }
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    // The right is read as the command runs: a user who lost it since the tools were last
    // set is refused all the same, and asked nothing.
    void theRightIsCheckedWhenTheCommandRuns()
    {
        CommandDispatcher dispatcher;
        int calls = 0;
        const QString key = QStringLiteral("mnuModificaElimina");
        dispatcher.setAction(key, [&calls] { ++calls; });
        QVERIFY(dispatcher.isEnabled(key));
        // The flag is changed directly, with no notice to the dispatcher. The refusal proves that
        // dispatch reads CurrentUser at the moment it runs.
        CurrentUser().bolScrittura = false;
        QVERIFY(!dispatcher.dispatch(key));
        QCOMPARE(calls, 0);
        QVERIFY(m_services.messages->shown.isEmpty());
        // The selection's own state stays as the pane left it.
        dispatcher.setEnabled(key, true);
        QVERIFY(!dispatcher.isEnabled(key));
        // Giving the flag back enables the command without another setEnabled call.
        CurrentUser().bolScrittura = true;
        QVERIFY(dispatcher.isEnabled(key));
    }

    void aDisabledCommandCannotRun()
    {
        CommandDispatcher dispatcher;
        int calls = 0;
        const QString key = QStringLiteral("mnuModificaElimina");
        dispatcher.setAction(key, [&calls] { ++calls; });
        QSignalSpy changes(&dispatcher, &CommandDispatcher::enabledChanged);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);

        QVERIFY(dispatcher.isEnabled(key));
        dispatcher.setEnabled(key, false);
        // The repeated false is no transition, and the single change counted below shows that it
        // emits nothing.
        dispatcher.setEnabled(key, false);
        QVERIFY(!dispatcher.dispatch(key));
        QCOMPARE(calls, 0);
        QVERIFY(m_services.messages->shown.isEmpty());
        QCOMPARE(changes.size(), 1);

        dispatcher.setEnabled(key, true);
        QVERIFY(dispatcher.dispatch(key));
        QCOMPARE(calls, 1);
        QCOMPARE(changes.size(), 2);
        // The signal carries the key and the new enabled state, in that order.
        QCOMPARE(changes.last().at(1).toBool(), true);
    }

    // While a long write runs, what writes (and what opens or closes lists or leaves the
    // program) waits; reading, printing and the rest go on. Afterwards each command is as it
    // was, a command disabled meanwhile for another reason included.
    void commandsThatWriteWaitForARunningWrite_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("waits");
        QTest::newRow("paste") << "mnuModificaIncolla" << true;
        QTest::newRow("delete") << "mnuModificaElimina" << true;
        QTest::newRow("cost change") << "mnuStrumentiVariazioneCosti" << true;
        QTest::newRow("open lists") << "mnuFileApri" << true;
        QTest::newRow("close a list") << "mnuFileChiudi" << true;
        QTest::newRow("leave") << "mnuFileEsci" << true;
        QTest::newRow("search") << "mnuModificaCerca" << false;
        QTest::newRow("print") << "mnuFileStampa" << false;
        QTest::newRow("export") << "mnuStrumentiEsporta" << false;
    }

    void commandsThatWriteWaitForARunningWrite()
    {
        QFETCH(QString, key);
        QFETCH(bool, waits);
        // Same flags as init; this keeps permissions out of the result.
        signIn(Flags(std::begin(allFlags), std::end(allFlags)));
        CommandDispatcher dispatcher;
        int calls = 0;
        dispatcher.setAction(key, [&calls] { ++calls; });
        dispatcher.setAction(QStringLiteral("mnuModificaCopia"), [] {});
        // mnuModificaCopia is disabled by the selection before writing starts, and before the spy
        // exists. Since it is already disabled, entering and leaving write mode must not emit for
        // it, and it must not come back enabled.
        dispatcher.setEnabled(QStringLiteral("mnuModificaCopia"), false);
        QSignalSpy changes(&dispatcher, &CommandDispatcher::enabledChanged);

        dispatcher.setWriting(true);
        QCOMPARE(dispatcher.isEnabled(key), !waits);
        // A waiting command emits once on entering write mode; the others are untouched and emit
        // nothing.
        QCOMPARE(changes.size(), waits ? 1 : 0);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QCOMPARE(dispatcher.dispatch(key), !waits);
        QCOMPARE(calls, waits ? 0 : 1);

        dispatcher.setWriting(false);
        QVERIFY(dispatcher.isEnabled(key));
        QVERIFY(!dispatcher.isEnabled(QStringLiteral("mnuModificaCopia")));
        // Leaving write mode emits once more, and only for a command that had waited.
        QCOMPARE(changes.size(), waits ? 2 : 0);
    }

    // Lookup is exact: letter case, a trailing blank and a dropped accent all miss. A menu-bar
    // title and a band name are not commands either.
    void otherNamesDoNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("menu-bar entry") << QStringLiteral("mnuFile");
        QTest::newRow("band") << QStringLiteral("popFile");
        QTest::newRow("letter case") << QStringLiteral("mnufilechiudi");
        QTest::newRow("blank") << QStringLiteral("mnuFileChiudi ");
        QTest::newRow("accent dropped") << QStringLiteral("mnuFileProprieta");
    }

    void otherNamesDoNothing()
    {
        QFETCH(QString, key);
        CommandDispatcher dispatcher;
        int calls = 0;
        for (const CommandInfo &command : commandTable)
            dispatcher.setAction(command.keyText(), [&calls] { ++calls; });
        // setAction refuses an unknown key, so the call counter can only move through dispatch.
        QVERIFY(!dispatcher.setAction(key, [&calls] { ++calls; }));
        QVERIFY(!dispatcher.dispatch(key));
        QCOMPARE(calls, 0);
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    // Until the part of the program that carries a command out exists, the command is
    // disabled, and reached anyway (a shortcut, a script) it asks nothing even when it would ask.
    void aCommandWithoutActionIsDisabledAndDoesNothing()
    {
        // A fresh dispatcher holds no actions, so every command in the table starts disabled.
        CommandDispatcher dispatcher;
        for (const CommandInfo &command : commandTable)
            QVERIFY2(!dispatcher.isEnabled(command.keyText()), qPrintable(command.keyText()));
        // mnuFileEsci would normally ask, but without an action it shows nothing.
        QVERIFY(!dispatcher.dispatch(QStringLiteral("mnuFileEsci")));
        QVERIFY(!dispatcher.dispatch(QStringLiteral("mnuStrumentiRubrica")));
        QVERIFY(m_services.messages->shown.isEmpty());

        const QString key = QStringLiteral("mnuStrumentiRubrica");
        QSignalSpy changes(&dispatcher, &CommandDispatcher::enabledChanged);
        dispatcher.setAction(key, [] {});
        QVERIFY(dispatcher.hasAction(key));
        QVERIFY(dispatcher.isEnabled(key));
        // Passing nullptr clears the action, which disables the command again.
        dispatcher.setAction(key, nullptr);
        QVERIFY(!dispatcher.hasAction(key));
        QVERIFY(!dispatcher.isEnabled(key));
        QVERIFY(!dispatcher.dispatch(key));
        QCOMPARE(changes.size(), 2);
        // Each emission carries the key and the new state as two variant arguments.
        QCOMPARE(changes.at(0), (QVariantList{key, true}));
        QCOMPARE(changes.at(1), (QVariantList{key, false}));

        // Disabled by the selection meanwhile, an action arriving later does not enable it.
        dispatcher.setEnabled(key, false);
        // The selection keeps the command disabled, so setting the action emits nothing and leaves
        // it off until setEnabled(true).
        dispatcher.setAction(key, [] {});
        QVERIFY(!dispatcher.isEnabled(key));
        QCOMPARE(changes.size(), 2);
        dispatcher.setEnabled(key, true);
        QVERIFY(dispatcher.isEnabled(key));
    }

    void captionsFollowTheLanguageFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("TEST.LNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A minimal file with CRLF line ends and a [MENU FILE] section holding three entries.
        file.write("[MENU FILE]\r\nApri=&Apri listino\r\nChiudi=&Chiudi listino\r\nNuovo=Nuovo &livello\r\n");
        file.close();
        uiStrings().load(path);

        const CommandInfo *apri = commands::find(QStringLiteral("mnuFileApri"));
        // The menu caption comes from the file with its & kept, while the tool-bar caption and
        // tool tip of Apri stay at the default word.
        QCOMPARE(apri->captionText(), QStringLiteral("&Apri listino"));
        QCOMPARE(apri->toolBarCaptionText(), QStringLiteral("Apri"));
        QCOMPARE(apri->toolTipText(), QStringLiteral("Apri"));

        // The tool-bar Nuovo is the one tool-bar caption taken from the language file.
        const CommandInfo *nuovo = commands::find(QStringLiteral("mnuFileNuovo"));
        // The Nuovo entry feeds the tool-bar caption of mnuFileNuovo. The tool tip is the same
        // text with & removed: "Nuovo &livello" becomes "Nuovo livello".
        QCOMPARE(nuovo->toolBarCaptionText(), QStringLiteral("Nuovo &livello"));
        QCOMPARE(nuovo->toolTipText(), QStringLiteral("Nuovo livello"));

        // The Nuovo entry does not reach mnuNuovoLivello, which keeps its default caption.
        QCOMPARE(commands::find(QStringLiteral("mnuNuovoLivello"))->captionText(), QStringLiteral("Livello"));
        QCOMPARE(commands::find(QStringLiteral("mnuFileAnteprimaDiStampa"))->toolBarCaptionText(),
                 QStringLiteral("Antemprima di stampa"));

        CommandDispatcher dispatcher;
        dispatcher.setAction(QStringLiteral("mnuFileChiudi"), [] {});
        dispatcher.dispatch(QStringLiteral("mnuFileChiudi"));
        QCOMPARE(m_services.messages->shown.size(), 1);
        // The confirmation takes the loaded caption with & removed: "&Chiudi listino" gives
        // "Chiudi listino" inside the brackets.
        QCOMPARE(m_services.messages->shown.first().caption, QStringLiteral("Brenzola [Chiudi listino]"));
    }

    void anActionMayReplaceItselfWhileRunning()
    {
        CommandDispatcher dispatcher;
        const QString key = QStringLiteral("mnuFileApri");
        QString log;
        // The action replaces itself while it runs. The running closure must still finish and
        // append its second '1', and the next dispatch must use the new action, giving "112".
        dispatcher.setAction(key, [&] {
            log += u'1';
            dispatcher.setAction(key, [&log] { log += u'2'; });
            log += u'1';
        });
        dispatcher.dispatch(key);
        dispatcher.dispatch(key);
        QCOMPARE(log, QStringLiteral("112"));
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because a
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
