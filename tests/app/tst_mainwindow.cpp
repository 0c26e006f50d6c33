/*
 * Drives the main window mdiMain as Init builds it. The tests cover its menu bar, menus, tool bars
 * and docked tree pane, and the single QAction per commandTable key that all bands share. They
 * also check how tools route through the commands() dispatcher, how CurrentUser's rights grey
 * commands out, how child windows open in the MDI area, and the window's sizing, help, exit,
 * backup and restore. init installs ScriptedServices, resets uiStrings and signs in a user with
 * every right before building a fresh window, so each test starts alike. recordCommands and
 * registerDummy swap real work for recorders that fill m_ran, m_inits and m_closeAsks.
 */
#include "app/Commands.h"
#include "app/mdiMain.h"
#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/frmStrutturaListini.h"
#include "support/ArchiveHarness.h"
#include "support/ScriptedServices.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

using namespace brenzola;
using brenzola::test::ScriptedServices;

namespace {

// Converts explicitly from UTF-8 for the expected captions that hold an accented letter or the
// ellipsis.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// With every flag true, no command is greyed for lack of a right. Tests that need fewer rights
// change CurrentUser or call signInWith afterwards.
void signInWithEveryRight()
{
    CurrentUserRecord user;
    user.displayName = QStringLiteral("Mario Rossi");
    user.userName = QStringLiteral("mario");
    user.bolAccesso = user.bolLettura = user.bolScrittura = user.bolStampa = true;
    user.bolImpostazioni = user.bolRubrica = user.bolAdmin = true;
    CurrentUser() = user;
}

// A band as a person reads it: "key=caption" per tool, "|" per separator line. Tool bars
// show each tool's iconText.
QStringList describe(const QList<QAction *> &actions, bool toolBar)
{
    QStringList tools;
    for (const QAction *action : actions) {
        if (action->isSeparator())
            tools.append(QStringLiteral("|"));
        else
            tools.append(action->objectName() + u'=' + (toolBar ? action->iconText() : action->text()));
    }
    return tools;
}

// A child window with something to type in and a grid, like the archive windows; it counts
// its Init runs and may refuse to close, like a record editor holding a change.
class DummyWindow : public QWidget {
public:
    // closeAsks is held by reference, so each close request is counted in the fixture's
    // m_closeAsks, which outlives every window built in a test.
    DummyWindow(bool refuseClose, int &closeAsks) : m_refuseClose(refuseClose), m_closeAsks(closeAsks)
    {
        auto *layout = new QVBoxLayout(this);
        // The line edit and the grid give the shortcut tests a field and a grid to put the focus
        // in.
        edit = new QLineEdit(this);
        grid = new QTableWidget(2, 2, this);
        layout->addWidget(edit);
        layout->addWidget(grid);
    }

    QLineEdit *edit;
    QTableWidget *grid;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Every request is counted, refused ones included. Refusing keeps the window open, and the
        // main window's close then fails.
        ++m_closeAsks;
        event->setAccepted(!m_refuseClose);
    }

private:
    bool m_refuseClose;
    int &m_closeAsks;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Reassigned in init, so each test reads fresh recorders: queued answers, shown messages,
    // dialog calls, help pages and shell opens.
    ScriptedServices m_services;
    // The program folder named through the environment in initTestCase; help pages are expected
    // under it.
    QTemporaryDir m_programFolder;
    std::unique_ptr<mdiMain> m_window;
    // Keys of the commands run through the dispatcher, in order; recordCommands fills it.
    QStringList m_ran;
    // Number of Init runs per registered child window name.
    QHash<QString, int> m_inits;
    int m_closeAsks = 0;

    // Every command records its key instead of doing its work.
    void recordCommands()
    {
        // Covers every entry of commandTable, including commands that stay disabled. Each lambda
        // captures its key by value.
        for (const CommandInfo &command : commandTable) {
            const QString key = command.keyText();
            m_window->commands().setAction(key, [this, key] { m_ran.append(key); });
        }
    }

    void registerDummy(const QString &name, bool refuseClose = false)
    {
        // The first lambda builds the widget when the window is opened. The second is the init
        // callback, counted per name, which aChildWindowOpensOnceAndIsInitialisedEachTime expects
        // to run on every opening.
        m_window->registerChildWindow(
            name, [this, refuseClose] { return new DummyWindow(refuseClose, m_closeAsks); },
            [this, name](QWidget *) { ++m_inits[name]; });
    }

    void showActive()
    {
        m_window->show();
        // Shortcut and focus tests need the main window to be the active window.
        // qWaitForWindowActive fails the test if it never becomes active.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_programFolder.isValid());
        // Set before any mdiMain is built, so every window of the run sees the same folder.
        qputenv("BRENZOLA_PROGRAM_FOLDER", m_programFolder.path().toUtf8());
    }

    void init()
    {
        // Services and strings are reset before the window is built, because the window takes its
        // captions at build time. captionsFollowTheLanguageFile loads a file and then builds a
        // second window for that reason.
        m_services = ScriptedServices::install();
        uiStrings() = LanguageStrings();
        signInWithEveryRight();
        m_ran.clear();
        m_inits.clear();
        m_closeAsks = 0;
        m_window = std::make_unique<mdiMain>();
        m_window->Init();
    }

    void cleanup()
    {
        // The window is destroyed before the strings are reset, so nothing of this test outlives
        // it.
        m_window.reset();
        uiStrings() = LanguageStrings();
    }

    // Backup and restore from the File menu: the file is asked for; the restore names the
    // backup and its rows, writes nothing on No, and on Yes puts the rows back after keeping
    // the current state beside the database, with nothing left to undo.
    void backupAndRestoreFromTheFileMenu()
    {
        test::TestDatabase database(QStringLiteral("menu"));
        QVERIFY2(database.db().isOpen(), qPrintable(database.error()));
        // One row, so both the backup summary and the restore question read "tblListini: 1 righe".
        QVERIFY(test::exec(database.db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Casa')")));
        // The backup and restore commands work on the tree pane's database, so the pane is given
        // this one.
        m_window->treePane()->setDatabase(database.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copia.db"));
        // The next file request of the dialogs service returns this path.
        m_services.dialogs->files.enqueue(path);
        QVERIFY(m_window->commands().dispatch(QStringLiteral("mnuFileBackup")));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        QVERIFY2(m_services.messages->shown.last().text.contains(QStringLiteral("tblListini: 1 righe")),
                 qPrintable(m_services.messages->shown.last().text));

        // Emptying the table lets the count show whether a restore wrote anything.
        QVERIFY(test::exec(database.db(), QStringLiteral("DELETE FROM \"tblListini\"")));
        // Returns -1 when the query fails, so a failed query is not mistaken for an empty table.
        const auto listCount = [&] {
            QSqlQuery query(database.db());
            return query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblListini\"")) && query.next() ? query.value(0).toInt() : -1;
        };
        m_services.dialogs->files.enqueue(path);
        // A No answer must leave the table as it is: the count stays 0.
        m_services.messages->answers.enqueue(MessageAnswer::No);
        QVERIFY(m_window->commands().dispatch(QStringLiteral("mnuFileRipristina")));
        const Message question = m_services.messages->shown.last();
        QCOMPARE(question.caption, QString::fromUtf8("Brenzola [Ripristina…]"));
        QVERIFY2(question.text.contains(QStringLiteral("copia.db")) && question.text.contains(QStringLiteral("tblListini: 1 righe")),
                 qPrintable(question.text));
        QCOMPARE(listCount(), 0);

        // A deletion made before the restore cannot be taken back in the restored content.
        m_window->treePane()->setUndoAvailable(true);
        m_services.dialogs->files.enqueue(path);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QVERIFY(m_window->commands().dispatch(QStringLiteral("mnuFileRipristina")));
        QCOMPARE(listCount(), 1);
        QVERIFY(!m_window->treePane()->undoAvailable());
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        // The final message must name the "prima-del-ripristino" copy of the current state, kept
        // beside the database.
        QVERIFY2(m_services.messages->shown.last().text.contains(QStringLiteral("prima-del-ripristino")),
                 qPrintable(m_services.messages->shown.last().text));
        // The window goes before the local database is destroyed at the end of the function, so
        // the tree pane never holds a database that no longer exists.
        m_window.reset();
    }

    void captionNamesTheUser()
    {
        // The program name followed by the display name that signInWithEveryRight set.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Brenzola [Mario Rossi]"));
    }

    void menuBarOpensTheMenus()
    {
        QStringList entries;
        for (QAction *entry : m_window->menuBar()->actions()) {
            // Each bar entry reads "objectName=caption>menu objectName"; every entry must have a
            // menu, since menu() is used without a check.
            entries.append(entry->objectName() + u'=' + entry->text() + u'>' + entry->menu()->objectName());
            QVERIFY(entry->icon().isNull());
        }
        QCOMPARE(entries, QStringList({"mnuFile=File>popFile", "mnuModifica=Modifica>popModifica",
                                       "mnuVisualizza=Visualizza>popVisualizza",
                                       "mnuImpostazioni=Impostazioni>popImpostazioni",
                                       "mnuStrumenti=Strumenti>popStrumenti", "mnuAiuto=?>popAiuto"}));
    }

    void menusHoldTheirToolsInOrder_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QStringList>("tools");

        QTest::newRow("popFile") << "popFile"
                                 << QStringList{"mnuFileNuovo=Nuovo", "|", "mnuFileApri=Apri", "mnuFileChiudi=Chiudi", "|",
                                                "mnuFileImpostaStampante=Imposta stampante",
                                                "mnuFileAnteprimaDiStampa=Anteprima di stampa", "|",
                                                "mnuFileStampa=Stampa", utf8("mnuFileProprietà=Proprietà"), "|",
                                                utf8("mnuFileBackup=Backup…"), utf8("mnuFileRipristina=Ripristina…"), "|",
                                                "mnuFileEsci=Esci"};
        QTest::newRow("popModifica") << "popModifica"
                                     << QStringList{"mnuModificaAnnulla=Annulla", "|", "mnuModificaCopia=Copia",
                                                    "mnuModificaIncolla=Incolla", "|", "mnuModificaElimina=Elimina",
                                                    "|", "mnuModificaCerca=Cerca"};
        QTest::newRow("popImpostazioni")
            << "popImpostazioni"
            << QStringList{"mnuImpostazioniAnagraficaDitta=Anagrafica Ditta", "|", "mnuImpostazioniGenerali=Generali",
                           "|", "mnuImpostazioniValute=Valute"};
        QTest::newRow("popVisualizza") << "popVisualizza" << QStringList{"mnuVisualizzaEsploraListino=Esplora Listino"};
        QTest::newRow("popAiuto") << "popAiuto"
                                  << QStringList{"mnuGuidaInLinea=Guida in linea", "mnuSommario=Sommario", "|",
                                                 "mnuTavrenLiveUpdate=Tavren Live Update", "|",
                                                 "mnuInformazioni=Informazioni"};
        QTest::newRow("popNuovo") << "popNuovo"
                                  << QStringList{"mnuNuovoListino=Listino", "mnuNuovoLivello=Livello",
                                                 "mnuNuovoVoceListino=Voce Listino"};
        // The tree's context menu reuses the actions of the File, Modifica, Visualizza and
        // Strumenti menus; it has no actions of its own.
        QTest::newRow("popNode") << "popNode"
                                 << QStringList{"mnuFileNuovo=Nuovo", "mnuFileChiudi=Chiudi", "|",
                                                "mnuModificaCopia=Copia", "mnuModificaIncolla=Incolla",
                                                "mnuModificaElimina=Elimina", "|",
                                                "mnuVisualizzaEsploraListino=Esplora Listino", "|",
                                                utf8("mnuStrumentiImportaListino=Importa listino fornitore…"),
                                                utf8("mnuStrumentiEsporta=Esporta…"),
                                                utf8("mnuStrumentiVariazioneCosti=Variazione costi…"), "|",
                                                utf8("mnuFileProprietà=Proprietà")};
        QTest::newRow("popStrumenti")
            << "popStrumenti"
            << QStringList{"mnuStrumentiAgendaInternet=Agenda Internet", "mnuStrumentiRubrica=Rubrica", "|",
                           "mnuStrumentiGeneratoreHTML=Autocomposizione Listini Web", "mnuStrumentiMailer=Mail Editor",
                           "mnuStrumentiWebBrowser=Web Browser", "|",
                           utf8("mnuStrumentiImportaListino=Importa listino fornitore…"),
                           utf8("mnuStrumentiEsporta=Esporta…"), utf8("mnuStrumentiVariazioneCosti=Variazione costi…"),
                           utf8("mnuStrumentiVariazioniPrezzi=Variazioni prezzi…"), "|",
                           "mnuStrumentiGestioneUtenti=Gestione Utenti"};
    }

    void menusHoldTheirToolsInOrder()
    {
        QFETCH(QString, band);
        QFETCH(QStringList, tools);
        QMenu *menu = m_window->menuBand(band);
        QVERIFY(menu);
        QCOMPARE(describe(menu->actions(), false), tools);
    }

    void newOpensItsSubmenuEverywhere()
    {
        QAction *nuovo = m_window->action(QStringLiteral("mnuFileNuovo"));
        // Nuovo's action carries popNuovo as its menu. On the tool bar it becomes a split button:
        // the main part triggers Nuovo and the arrow opens the submenu.
        QCOMPARE(nuovo->menu(), m_window->menuBand(QStringLiteral("popNuovo")));
        auto *button = qobject_cast<QToolButton *>(
            m_window->toolBand(QStringLiteral("barToolbar"))->widgetForAction(nuovo));
        QVERIFY(button);
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
    }

    void toolBarsShowTheirFixedCaptions_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("tools");

        QTest::newRow("barToolbar") << "barToolbar" << "Gestione Listini"
                                    << QStringList{"mnuFileNuovo=Nuovo", "|", "mnuFileApri=Apri", "mnuFileChiudi=Chiudi",
                                                   "|", "mnuFileAnteprimaDiStampa=Antemprima di stampa",
                                                   "mnuFileStampa=Stampa", "|", utf8("mnuFileProprietà=Proprietà"), "|",
                                                   "mnuModificaAnnulla=Annulla", "|", "mnuModificaCopia=Copia",
                                                   "mnuModificaIncolla=Incolla", "|", "mnuModificaElimina=Elimina",
                                                   "|", "mnuModificaCerca=Cerca"};
        // Tool-bar captions can differ from the menu captions: here the HTML tool reads
        // "Generatore HTML" while popStrumenti shows "Autocomposizione Listini Web".
        QTest::newRow("barStrumenti") << "barStrumenti" << "Strumenti"
                                      << QStringList{"mnuVisualizzaEsploraListino=Esplora Listino",
                                                     "mnuStrumentiGeneratoreHTML=Generatore HTML", "|",
                                                     "mnuStrumentiAgendaInternet=Agenda Internet",
                                                     "mnuStrumentiRubrica=Rubrica", "|", "mnuStrumentiMailer=Mailer",
                                                     "mnuStrumentiWebBrowser=Web Browser", "|",
                                                     "mnuStrumentiGestioneUtenti=Gestione Utenti"};
    }

    void toolBarsShowTheirFixedCaptions()
    {
        QFETCH(QString, band);
        QFETCH(QString, title);
        QFETCH(QStringList, tools);
        QToolBar *bar = m_window->toolBand(band);
        QVERIFY(bar);
        QCOMPARE(bar->windowTitle(), title);
        QCOMPARE(describe(bar->actions(), true), tools);
        for (QAction *tool : bar->actions()) {
            if (tool->isSeparator())
                continue;
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(tool));
            QVERIFY(button);
            // The button shows the iconText, and the tip is that same text without the ampersand
            // marking the access key.
            QCOMPARE(button->text(), tool->iconText());
            QCOMPARE(tool->toolTip(), StripAmpersand(tool->iconText()));
        }
    }

    void everyKeyIsOneActionSharedByItsBands()
    {
        for (const CommandInfo &command : commandTable) {
            // Searching by object name finds exactly one action per key, so every band shares one
            // QAction and its enabled state, caption and tip.
            const QList<QAction *> named = m_window->findChildren<QAction *>(command.keyText());
            QCOMPARE(named.size(), 1);
            QCOMPARE(named.first(), m_window->action(command.keyText()));
        }
        QAction *copia = m_window->action(QStringLiteral("mnuModificaCopia"));
        QVERIFY(m_window->menuBand(QStringLiteral("popModifica"))->actions().contains(copia));
        QVERIFY(m_window->popNode()->actions().contains(copia));
        QVERIFY(m_window->toolBand(QStringLiteral("barToolbar"))->actions().contains(copia));
    }

    void picturesStandWhereTheTableSays_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("picture");
        for (const CommandInfo &command : commandTable) {
            // Commands not shown in menus get no row here.
            if (!command.inMenus)
                continue;
            const QString key = command.keyText();
            // The supplier commands came without artwork of their own.
            const bool none = key == QLatin1String("mnuFileEsci") || key == QLatin1String("mnuTavrenLiveUpdate")
                              || key == QLatin1String("mnuInformazioni") || key == QLatin1String("mnuFileBackup")
                              || key == QLatin1String("mnuFileRipristina")
                              || key == QLatin1String("mnuStrumentiImportaListino")
                              || key == QLatin1String("mnuStrumentiEsporta")
                              || key == QLatin1String("mnuStrumentiVariazioneCosti")
                              || key == QLatin1String("mnuStrumentiVariazioniPrezzi");
            // The key becomes the row name, so a failure names the command.
            QTest::newRow(qPrintable(key)) << key << !none;
        }
    }

    void picturesStandWhereTheTableSays()
    {
        QFETCH(QString, key);
        QFETCH(bool, picture);
        QAction *tool = m_window->action(key);
        QCOMPARE(!tool->icon().isNull(), picture);
        // Nuovo has its picture on the tool-bar button only.
        QCOMPARE(tool->isIconVisibleInMenu(), key != QLatin1String("mnuFileNuovo"));
    }

    void theDockedPaneHostsTheTree()
    {
        auto *dock = m_window->findChild<QDockWidget *>(QStringLiteral("barTreeView"));
        QVERIFY(dock);
        QCOMPARE(dock->windowTitle(), QStringLiteral("Livelli"));
        QVERIFY(qobject_cast<frmStrutturaListini *>(dock->widget()));
        QCOMPARE(dock->widget(), m_window->treePane());
        QCOMPARE(m_window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        // The tree pane cannot be closed by the user, so the tree is always there.
        QVERIFY(!(dock->features() & QDockWidget::DockWidgetClosable));
    }

    void everyToolGoesThroughTheDispatcher()
    {
        recordCommands();
        // With recorders in place, triggering a tool appends its key. The order of m_ran shows
        // that both went through the dispatcher, the submenu entry included.
        m_window->action(QStringLiteral("mnuFileApri"))->trigger();
        m_window->action(QStringLiteral("mnuNuovoVoceListino"))->trigger();
        QCOMPARE(m_ran, QStringList({"mnuFileApri", "mnuNuovoVoceListino"}));

        // The menu-bar entries run nothing.
        m_window->menuBar()->actions().first()->trigger();
        // Triggering the first menu-bar entry added nothing, so the count stays at the two earlier
        // runs.
        QCOMPARE(m_ran.size(), 2);
    }

    void aToolFollowsTheEnabledStateOfItsCommand()
    {
        recordCommands();
        // Disabling in the dispatcher disables the shared QAction and the tool-bar button showing
        // it, and a trigger then records nothing.
        m_window->commands().setEnabled(QStringLiteral("mnuModificaCopia"), false);
        QAction *copia = m_window->action(QStringLiteral("mnuModificaCopia"));
        QVERIFY(!copia->isEnabled());
        QVERIFY(!m_window->toolBand(QStringLiteral("barToolbar"))->widgetForAction(copia)->isEnabled());
        copia->trigger();
        QVERIFY(m_ran.isEmpty());

        m_window->commands().setEnabled(QStringLiteral("mnuModificaCopia"), true);
        QVERIFY(copia->isEnabled());
    }

    void shortcutsRunTheirCommands_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("command");

        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        // On the tree, Ctrl+N runs mnuNuovoLivello, not mnuFileNuovo.
        QTest::newRow("tree Ctrl+N") << "tree" << int(Qt::Key_N) << ctrl << "mnuNuovoLivello";
        QTest::newRow("tree Ctrl+O") << "tree" << int(Qt::Key_O) << ctrl << "mnuFileApri";
        QTest::newRow("tree Ctrl+C") << "tree" << int(Qt::Key_C) << ctrl << "mnuModificaCopia";
        QTest::newRow("tree Ctrl+V") << "tree" << int(Qt::Key_V) << ctrl << "mnuModificaIncolla";
        QTest::newRow("tree Delete") << "tree" << int(Qt::Key_Delete) << none << "mnuModificaElimina";
        QTest::newRow("tree Ctrl+Z") << "tree" << int(Qt::Key_Z) << ctrl << "mnuModificaAnnulla";
        QTest::newRow("tree Ctrl+F") << "tree" << int(Qt::Key_F) << ctrl << "mnuModificaCerca";
        QTest::newRow("tree Ctrl+P") << "tree" << int(Qt::Key_P) << ctrl << "mnuFileStampa";
        // F1 on the tree opens the pane's own help page instead of the help command.
        QTest::newRow("tree F1") << "tree" << int(Qt::Key_F1) << none << "";
        QTest::newRow("tree F2") << "tree" << int(Qt::Key_F2) << none << "mnuRinomina";

        // Inside a child window the editing keys belong to its fields and grids.
        QTest::newRow("field Ctrl+C") << "field" << int(Qt::Key_C) << ctrl << "";
        QTest::newRow("field Ctrl+V") << "field" << int(Qt::Key_V) << ctrl << "";
        QTest::newRow("field Delete") << "field" << int(Qt::Key_Delete) << none << "";
        QTest::newRow("field Ctrl+Z") << "field" << int(Qt::Key_Z) << ctrl << "";
        QTest::newRow("field F2") << "field" << int(Qt::Key_F2) << none << "";
        QTest::newRow("grid Delete") << "grid" << int(Qt::Key_Delete) << none << "";
        QTest::newRow("grid Ctrl+C") << "grid" << int(Qt::Key_C) << ctrl << "";
        QTest::newRow("grid F2") << "grid" << int(Qt::Key_F2) << none << "";
        // The commands of the whole window work from anywhere in it.
        QTest::newRow("field Ctrl+O") << "field" << int(Qt::Key_O) << ctrl << "mnuFileApri";
        QTest::newRow("field Ctrl+N") << "field" << int(Qt::Key_N) << ctrl << "mnuNuovoLivello";
        QTest::newRow("grid F1") << "grid" << int(Qt::Key_F1) << none << "mnuGuidaInLinea";
    }

    void shortcutsRunTheirCommands()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, command);

        recordCommands();
        registerDummy(QStringLiteral("frmRubrica"));
        showActive();
        for (int i = 0; i < 3; ++i)
            m_services.messages->answers.enqueue(MessageAnswer::Yes);

        QWidget *target = m_window->treePane()->tvwLivelli();
        if (focus != QLatin1String("tree")) {
            // openWindow returns the widget built by registerDummy's factory, which is always a
            // DummyWindow, so the static_cast holds.
            auto *child = static_cast<DummyWindow *>(m_window->openWindow(QStringLiteral("frmRubrica")));
            QVERIFY(child);
            target = focus == QLatin1String("field") ? static_cast<QWidget *>(child->edit) : child->grid;
        }
        target->setFocus();
        // Focus changes arrive through the event loop, so the check waits with QTRY rather than
        // checking once.
        QTRY_COMPARE(QApplication::focusWidget(), target);

        QTest::keyClick(target, Qt::Key(key), modifiers);
        // An empty command column means the key must run nothing; otherwise exactly that one key
        // is recorded.
        QCOMPARE(m_ran, command.isEmpty() ? QStringList() : QStringList{command});
    }

    void aDisabledCommandIgnoresItsShortcut()
    {
        recordCommands();
        showActive();
        m_window->commands().setEnabled(QStringLiteral("mnuModificaCopia"), false);
        QTreeView *tree = m_window->treePane()->tvwLivelli();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        // A disabled command's shortcut records nothing, even with the focus on the tree where
        // Ctrl+C would otherwise run mnuModificaCopia.
        QVERIFY(m_ran.isEmpty());
    }

    void theRestoredWindowKeepsItsSmallestSize_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("kept");
        // The limit is 800 by 600 per side, applied to each side on its own: 900x300 becomes
        // 900x600 and 640x700 becomes 800x700.
        QTest::newRow("both too small") << QSize(500, 400) << QSize(800, 600);
        QTest::newRow("too low") << QSize(900, 300) << QSize(900, 600);
        QTest::newRow("too narrow") << QSize(640, 700) << QSize(800, 700);
        QTest::newRow("large enough") << QSize(1000, 700) << QSize(1000, 700);
        QTest::newRow("exactly the limit") << QSize(800, 600) << QSize(800, 600);
    }

    void theRestoredWindowKeepsItsSmallestSize()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, kept);
        m_window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->resize(requested);
        // Resizing goes through the window system, so the test waits for the size to settle.
        QTRY_COMPARE(m_window->size(), kept);
    }

    void aMaximisedOrMinimisedWindowIsLeftAlone()
    {
        m_window->showMaximized();
        QTRY_VERIFY(m_window->isMaximized());
        // Maximised or minimised, the window has no minimum size; 800x600 comes back only in the
        // normal state.
        QCOMPARE(m_window->minimumSize(), QSize(0, 0));

        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        QCOMPARE(m_window->minimumSize(), QSize(0, 0));

        m_window->showNormal();
        QTRY_VERIFY(!m_window->isMinimized() && !m_window->isMaximized());
        QCOMPARE(m_window->minimumSize(), QSize(800, 600));
        m_window->resize(300, 200);
        // A request for 300x200 in the normal state is raised to the 800x600 limit.
        QTRY_COMPARE(m_window->size(), QSize(800, 600));
    }

    void aChildWindowOpensOnceAndIsInitialisedEachTime()
    {
        registerDummy(QStringLiteral("frmRubrica"));
        registerDummy(QStringLiteral("frmAgendaInternet"));
        showActive();
        QAction *rubrica = m_window->action(QStringLiteral("mnuStrumentiRubrica"));

        rubrica->trigger();
        QWidget *first = m_window->findChildWindow(QStringLiteral("frmRubrica"));
        QVERIFY(first);
        // The first trigger creates the window and runs its init once.
        QCOMPARE(m_inits.value(QStringLiteral("frmRubrica")), 1);

        m_window->action(QStringLiteral("mnuStrumentiAgendaInternet"))->trigger();
        QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmAgendaInternet"));

        rubrica->trigger();
        // Triggering again reuses the same widget and brings it forward, but runs init a second
        // time. There is still one sub-window per name, two in all.
        QCOMPARE(m_inits.value(QStringLiteral("frmRubrica")), 2);
        QCOMPARE(m_window->findChildWindow(QStringLiteral("frmRubrica")), first);
        QCOMPARE(m_window->mdiArea()->subWindowList().size(), 2);
        QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(), first);
    }

    void aClosedChildWindowOpensAfresh()
    {
        registerDummy(QStringLiteral("frmRubrica"));
        showActive();
        // QPointer becomes null once the widget is destroyed, which is how the wait below sees the
        // old window go.
        QPointer<QWidget> first = m_window->openWindow(QStringLiteral("frmRubrica"));
        QVERIFY(first);
        // Closes the QMdiSubWindow that holds the child, not the child itself.
        first->parentWidget()->close();
        QWidget *second = m_window->openWindow(QStringLiteral("frmRubrica"));
        QVERIFY(second);
        // The old widget must be destroyed before the checks go on. The new one is a separate
        // widget, and init has run for both.
        QTRY_VERIFY(!first);
        QCOMPARE(m_window->findChildWindow(QStringLiteral("frmRubrica")), second);
        QCOMPARE(m_inits.value(QStringLiteral("frmRubrica")), 2);
    }

    // The dispatcher checks the right as it stands when the command runs: a tool that still
    // looks usable to a user who has just lost the right opens nothing.
    void aChildWindowNeedsItsRight()
    {
        registerDummy(QStringLiteral("frmRubrica"));
        QAction *rubrica = m_window->action(QStringLiteral("mnuStrumentiRubrica"));
        // The right is taken away without refreshRights, so the tool still looks enabled; the
        // dispatcher's own check must stop it.
        CurrentUser().bolRubrica = false;
        QVERIFY(rubrica->isEnabled());
        rubrica->trigger();
        QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
        QVERIFY(m_inits.isEmpty());

        // Refreshing greys the tool and puts the missing right in its tip. Giving the right back
        // and refreshing again restores the plain caption.
        m_window->refreshRights();
        QVERIFY(!rubrica->isEnabled());
        QCOMPARE(rubrica->toolTip(), QStringLiteral("Rubrica - non consentito senza il permesso «Rubrica»"));
        CurrentUser().bolRubrica = true;
        m_window->refreshRights();
        QVERIFY(rubrica->isEnabled());
        QCOMPARE(rubrica->toolTip(), QStringLiteral("Rubrica"));
    }

    // Each command the signed-in user may not use is greyed out in every band where it stands
    // (menus, tool bars, the tree's menu), even where the selection would allow it, and its
    // tool tip names the right it needs; the others keep their own tool tip. Reached anyway,
    // a greyed command runs nothing.
    void commandsWithoutTheirRightAreGreyedOut_data()
    {
        QTest::addColumn<QList<Permission>>("rights");
        // Each entry reads "key=name of the right shown in the tip", listed in commandTable order.
        QTest::addColumn<QStringList>("denied");   // "key=right", in table order
        const QList<Permission> all{Permission::Accesso, Permission::Lettura,     Permission::Scrittura, Permission::Stampa,
                                    Permission::Impostazioni, Permission::Rubrica, Permission::Admin};
        // The three settings commands, shared by several rows.
        const QStringList settings{"mnuImpostazioniAnagraficaDitta=Impostazioni", "mnuImpostazioniGenerali=Impostazioni",
                                   "mnuImpostazioniValute=Impostazioni"};
        QTest::newRow("reader") << QList<Permission>{Permission::Accesso, Permission::Lettura}
                                << QStringList{"mnuFileNuovo=Scrittura",
                                               "mnuFileAnteprimaDiStampa=Stampa",
                                               "mnuFileStampa=Stampa",
                                               "mnuFileBackup=Impostazioni",
                                               "mnuFileRipristina=Impostazioni",
                                               "mnuNuovoListino=Scrittura",
                                               "mnuNuovoLivello=Scrittura",
                                               "mnuNuovoVoceListino=Scrittura",
                                               "mnuModificaAnnulla=Scrittura",
                                               "mnuModificaCopia=Scrittura",
                                               "mnuModificaIncolla=Scrittura",
                                               "mnuModificaElimina=Scrittura"}
                                       + settings
                                       + QStringList{"mnuStrumentiRubrica=Rubrica", "mnuStrumentiGestioneUtenti=Amministratore",
                                                     "mnuStrumentiImportaListino=Scrittura",
                                                     "mnuStrumentiVariazioneCosti=Scrittura", "mnuRinomina=Scrittura"};
        // Everything but the settings right, so backup, restore and the three settings commands
        // are denied.
        QList<Permission> clerk = all;
        clerk.removeAll(Permission::Impostazioni);
        // Backup and restore stand in the File menu, before the settings' own menu.
        const QStringList backup{"mnuFileBackup=Impostazioni", "mnuFileRipristina=Impostazioni"};
        QTest::newRow("administrator without settings") << clerk << backup + settings;
        // Without Admin as well, user management is denied too, under the right named
        // "Amministratore".
        clerk.removeAll(Permission::Admin);
        QTest::newRow("clerk without settings")
            << clerk << backup + settings + QStringList{"mnuStrumentiGestioneUtenti=Amministratore"};
        // With every right nothing is greyed.
        QTest::newRow("administrator") << all << QStringList{};
    }

    void commandsWithoutTheirRightAreGreyedOut()
    {
        QFETCH(QList<Permission>, rights);
        QFETCH(QStringList, denied);
        // Signs in with just the row's rights before the tools are refreshed.
        test::signInWith(rights);
        recordCommands();
        m_window->refreshRights();
        // A selection that would allow every command.
        for (const CommandInfo &command : commandTable)
            m_window->commands().setEnabled(command.keyText(), true);

        QStringList greyed;
        for (const CommandInfo &command : commandTable) {
            QAction *tool = m_window->action(command.keyText());
            // A greyed tip is the caption, then the fixed phrase, the right and "»".
            // mid(prefix.size()).chopped(1) keeps only the right: "Valute - non consentito senza
            // il permesso «Impostazioni»" gives "Impostazioni".
            const QString own = StripAmpersand(command.toolBarCaptionText());
            const QString prefix = own + QStringLiteral(" - non consentito senza il permesso «");
            if (!tool->isEnabled()) {
                QVERIFY2(tool->toolTip().startsWith(prefix) && tool->toolTip().endsWith(u'»'), qPrintable(tool->toolTip()));
                greyed.append(command.keyText() + u'=' + tool->toolTip().mid(prefix.size()).chopped(1));
            } else {
                QCOMPARE(tool->toolTip(), own);
            }
        }
        QCOMPARE(greyed, denied);
        if (denied.contains(QStringLiteral("mnuImpostazioniValute=Impostazioni"))) {
            QCOMPARE(m_window->action(QStringLiteral("mnuImpostazioniValute"))->toolTip(),
                     QStringLiteral("Valute - non consentito senza il permesso «Impostazioni»"));
        }

        // The same state wherever the tool stands.
        for (const char *band : {"barToolbar", "barStrumenti"}) {
            QToolBar *bar = m_window->toolBand(QString::fromLatin1(band));
            for (QAction *tool : bar->actions()) {
                if (tool->isSeparator())
                    continue;
                auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(tool));
                QVERIFY(button);
                // A tool-bar button must show the same enabled state and tip as its action.
                QCOMPARE(button->isEnabled(), tool->isEnabled());
                QCOMPARE(button->toolTip(), tool->toolTip());
            }
        }
        for (const char *band : {"popFile", "popModifica", "popImpostazioni", "popStrumenti", "popNuovo", "popNode"}) {
            for (QAction *entry : m_window->menuBand(QString::fromLatin1(band))->actions()) {
                // Menu entries are the very same QAction objects, so they carry the same state and
                // need no check of their own.
                if (!entry->isSeparator())
                    QCOMPARE(entry, m_window->action(entry->objectName()));
            }
        }

        // Reached anyway, through a tool made usable behind the dispatcher's back.
        for (const QString &key : std::as_const(denied)) {
            QAction *tool = m_window->action(key.section(u'=', 0, 0));
            // Enabling the action directly bypasses the refresh. The dispatcher must still find
            // the right missing and run nothing, without showing a message.
            tool->setEnabled(true);
            tool->trigger();
        }
        QVERIFY(m_ran.isEmpty());
        QVERIFY(m_services.messages->shown.isEmpty());
    }

    // The tree's menu over a selected list: what the selection allows and the reader may use
    // is there to choose; what only the right to write allows stays grey and says so.
    void theTreeMenuGreysOutWhatTheUserMayNotUse()
    {
        test::signInWith({Permission::Accesso, Permission::Lettura});
        recordCommands();
        m_window->refreshRights();
        frmStrutturaListini *pane = m_window->treePane();
        // One list with id 7 gives the tree a row to select and to right-click on.
        pane->model()->addList(7, QStringLiteral("Listino prova"));
        QTreeView *tree = pane->tvwLivelli();
        tree->setCurrentIndex(pane->model()->index(0, 0));
        showActive();
        // A right click at the centre of the selected row opens the node menu, popNode.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(pane->model()->index(0, 0)).center());
        QMenu *menu = m_window->popNode();
        QTRY_VERIFY(menu->isVisible());
        QStringList entries;
        for (const QAction *entry : menu->actions()) {
            if (entry->isSeparator())
                continue;
            const QString tip = entry->toolTip();
            // Enabled entries are recorded by name only; greyed ones also carry their tip.
            entries.append(entry->objectName() + (entry->isEnabled() ? QString() : u'=' + tip));
        }
        menu->close();
        QCOMPARE(entries, (QStringList{"mnuFileNuovo=Nuovo - non consentito senza il permesso «Scrittura»",
                                       "mnuFileChiudi",
                                       "mnuModificaCopia=Copia - non consentito senza il permesso «Scrittura»",
                                       "mnuModificaIncolla=Incolla - non consentito senza il permesso «Scrittura»",
                                       "mnuModificaElimina=Elimina - non consentito senza il permesso «Scrittura»",
                                       "mnuVisualizzaEsploraListino",
                                       "mnuStrumentiImportaListino=Importa listino fornitore… - non consentito senza il permesso «Scrittura»",
                                       "mnuStrumentiEsporta",
                                       "mnuStrumentiVariazioneCosti=Variazione costi… - non consentito senza il permesso «Scrittura»",
                                       utf8("mnuFileProprietà")}));
    }

    // In a menu the greyed entry shows its tool tip on hovering; an entry the user may use
    // shows none (its tip would only repeat its caption).
    void aGreyedMenuEntrySaysWhyOnHovering()
    {
        recordCommands();
        CurrentUser().bolImpostazioni = false;
        m_window->refreshRights();
        QMenu *menu = m_window->menuBand(QStringLiteral("popImpostazioni"));
        menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const auto hover = [this, menu](const char *key) {
            // Sends a tool-tip event at the centre of the entry, as hovering there would.
            const QPoint at = menu->actionGeometry(m_window->action(QString::fromLatin1(key))).center();
            QHelpEvent tip(QEvent::ToolTip, at, menu->mapToGlobal(at));
            QApplication::sendEvent(menu, &tip);
        };
        hover("mnuImpostazioniValute");
        // The tip is shown through the event loop, so the test waits for it.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Valute - non consentito senza il permesso «Impostazioni»"));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        CurrentUser().bolImpostazioni = true;
        m_window->refreshRights();
        hover("mnuImpostazioniValute");
        // Gives an allowed entry time to show a tip; none must appear, since its tip would only
        // repeat the caption.
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
        menu->close();
    }

    void modalWindowsOpenThroughTheirOpeners_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::newRow("about box") << "mnuInformazioni" << "frmAboutBox";
        QTest::newRow("general settings") << "mnuImpostazioniGenerali" << "frmImpostazioniGenerali";
    }

    void modalWindowsOpenThroughTheirOpeners()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QList<QWidget *> parents;
        // Replaces the opener of the named modal window with a recorder of the parent it gets.
        m_window->setDialogOpener(window, [&parents](QWidget *parent) { parents.append(parent); });
        m_window->action(command)->trigger();
        // The opener must be called once with the main window as parent, and no MDI sub-window is
        // created.
        QCOMPARE(parents, QList<QWidget *>{m_window.get()});
        QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    }

    void printerSetupShowsTheDialog()
    {
        m_window->action(QStringLiteral("mnuFileImpostaStampante"))->trigger();
        // Printer setup goes through the dialogs service, recorded as a single "printerSetup"
        // call.
        QCOMPARE(m_services.dialogs->calls.size(), 1);
        QCOMPARE(m_services.dialogs->calls.first().kind, QStringLiteral("printerSetup"));
    }

    // The window as the program builds it: every tool a user can click does something. A
    // command whose window or operation is missing is disabled in every band, and stays so
    // whatever the tree pane would allow.
    void noCommandIsEnabledWithoutAnAction()
    {
        // Registers the program's real windows in place of dummies, so the enabled list reflects
        // what the program wires.
        m_window->registerProgramWindows();
        // The pane's ShowMenu runs before the check, so whatever it enables for its empty
        // selection is included.
        m_window->treePane()->ShowMenu();

        QStringList enabled;
        for (const CommandInfo &command : commandTable) {
            const QString key = command.keyText();
            QAction *tool = m_window->action(key);
            // An enabled tool must have an action behind it, and its QAction state must equal the
            // dispatcher's.
            QVERIFY2(!tool->isEnabled() || m_window->commands().hasAction(key), qPrintable(key));
            QCOMPARE(tool->isEnabled(), m_window->commands().isEnabled(key));
            if (tool->isEnabled())
                enabled.append(key);
        }
        QCOMPARE(enabled, QStringList({"mnuFileNuovo", "mnuFileApri", "mnuFileImpostaStampante", "mnuFileEsci",
                                       "mnuFileBackup", "mnuFileRipristina",
                                       "mnuNuovoListino", "mnuModificaCerca", "mnuImpostazioniAnagraficaDitta",
                                       "mnuImpostazioniGenerali", "mnuImpostazioniValute", "mnuStrumentiAgendaInternet",
                                       "mnuStrumentiRubrica", "mnuStrumentiMailer", "mnuStrumentiWebBrowser",
                                       "mnuStrumentiGestioneUtenti", "mnuStrumentiVariazioniPrezzi", "mnuGuidaInLinea",
                                       "mnuSommario", "mnuInformazioni", "mnuRinomina"}));
        // The supplier windows are wired, and wait for a list or level to be selected.
        for (const QString key : {"mnuStrumentiImportaListino", "mnuStrumentiEsporta", "mnuStrumentiVariazioneCosti"})
            QVERIFY2(m_window->commands().hasAction(key), qPrintable(key));

        // Every widget that shows a disabled tool is disabled with it.
        for (QToolBar *bar : m_window->findChildren<QToolBar *>()) {
            for (QAction *tool : bar->actions()) {
                if (QWidget *button = bar->widgetForAction(tool); button && !tool->isSeparator())
                    QCOMPARE(button->isEnabled(), tool->isEnabled());
            }
        }

        // Reached anyway, through the trigger of a disabled tool, they do nothing and ask nothing.
        for (const QString key : {"mnuFileAnteprimaDiStampa", "mnuTavrenLiveUpdate", "mnuModificaElimina",
                                  "mnuModificaAnnulla"}) {
            // Each of these tools is disabled here, so each trigger must leave every recorder
            // below empty and open no window.
            m_window->action(key)->trigger();
        }
        QVERIFY(m_services.messages->shown.isEmpty());
        QVERIFY(m_services.dialogs->calls.isEmpty());
        QVERIFY(m_services.shell->opened.isEmpty());
        QVERIFY(m_services.help->shown.isEmpty());
        QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    }

    // A window registered later brings its commands to life.
    void registeringAWindowEnablesItsCommands()
    {
        QAction *mailer = m_window->action(QStringLiteral("mnuStrumentiMailer"));
        // The mailer command starts disabled because no frmMailEditor window is registered.
        QVERIFY(!mailer->isEnabled());
        registerDummy(QStringLiteral("frmMailEditor"));
        // Registering the window enables the command at once.
        QVERIFY(mailer->isEnabled());
    }

    void helpOpensThePageOfTheActiveWindow()
    {
        const QString help = m_programFolder.path() + QStringLiteral("/Help/");
        registerDummy(QStringLiteral("frmRubrica"));
        registerDummy(QStringLiteral("frmWebBrowser"));
        showActive();
        QAction *guida = m_window->action(QStringLiteral("mnuGuidaInLinea"));

        // Without a child window, help opens the main window's 2.html; Sommario opens index.html.
        guida->trigger();
        m_window->action(QStringLiteral("mnuSommario"))->trigger();

        QWidget *rubrica = m_window->openWindow(QStringLiteral("frmRubrica"));
        // A child window carrying help::property opens its own page; for addressBook that page is
        // 14.html.
        rubrica->setProperty(help::property, help::addressBook);
        guida->trigger();

        // A child window without a page of its own falls back to the main window's.
        m_window->openWindow(QStringLiteral("frmWebBrowser"));
        guida->trigger();

        // The expected order follows the four triggers: main window, contents, address book, then
        // the main window's page again for the browser.
        QCOMPARE(m_services.help->shown,
                 QStringList({help + "2.html", help + "index.html", help + "14.html", help + "2.html"}));
    }

    void exitAnsweredNoKeepsTheWindow()
    {
        int exits = 0;
        // Replaces the real exit with a counter, so the test process keeps running.
        m_window->setExitHandler([&exits] { ++exits; });
        showActive();

        m_services.messages->answers.enqueue(MessageAnswer::No);
        m_window->action(QStringLiteral("mnuFileEsci"))->trigger();
        // A No answer calls nothing and keeps the window; the question's caption ends in "[Esci]".
        QCOMPARE(exits, 0);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().caption, QStringLiteral("Brenzola [Esci]"));

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        m_window->action(QStringLiteral("mnuFileEsci"))->trigger();
        // A Yes answer calls the exit handler exactly once.
        QCOMPARE(exits, 1);
    }

    // "Esci" ends at once; the close box asks every child window first.
    void exitSkipsTheChildWindowsCloseRules()
    {
        int exits = 0;
        m_window->setExitHandler([&exits] { ++exits; });
        registerDummy(QStringLiteral("frmRubrica"), true);
        showActive();
        m_window->openWindow(QStringLiteral("frmRubrica"));

        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        m_window->action(QStringLiteral("mnuFileEsci"))->trigger();
        QCOMPARE(exits, 1);
        // Exit after Yes calls the handler without any close request, even though the child would
        // refuse one.
        QCOMPARE(m_closeAsks, 0);
    }

    void closingTheWindowAsksTheChildWindows_data()
    {
        QTest::addColumn<bool>("childRefuses");
        QTest::newRow("child agrees") << false;
        QTest::newRow("child refuses") << true;
    }

    void closingTheWindowAsksTheChildWindows()
    {
        QFETCH(bool, childRefuses);
        registerDummy(QStringLiteral("frmRubrica"), childRefuses);
        registerDummy(QStringLiteral("frmAgendaInternet"));
        showActive();
        m_window->openWindow(QStringLiteral("frmRubrica"));
        m_window->openWindow(QStringLiteral("frmAgendaInternet"));

        // close() returns false when a child refuses. Both children are asked either way, so
        // m_closeAsks is 2. A refusing child keeps both itself and the main window open.
        QCOMPARE(m_window->close(), !childRefuses);
        QCOMPARE(m_closeAsks, 2);
        QCOMPARE(m_window->isVisible(), childRefuses);
        QCOMPARE(m_window->findChildWindow(QStringLiteral("frmRubrica")) != nullptr, childRefuses);
    }

    void captionsFollowTheLanguageFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("TEST.LNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The [MENU FILE] section renames the File menu, Apri and Nuovo. [PERMESSI] gives the
        // denied-tip pattern, with %1 for the caption and %2 for the right, and the admin right's
        // name. The write right's name comes from the user-management window's section.
        file.write("[MENU FILE]\r\nTitolo=&Listini\r\nApri=&Apri listino\r\nNuovo=Nuovo &livello\r\n"
                   "[PERMESSI]\r\nNon Consentito=%1 (serve: %2)\r\nAmministratore=Capo\r\n"
                   "[FINESTRA GESTIONE UTENTI]\r\nScrittura=Scrivere\r\n");
        file.close();
        // Loaded before the new window is built, so the window takes its captions from the file.
        uiStrings().load(path);
        CurrentUser().bolScrittura = false;
        CurrentUser().bolAdmin = false;
        // Assigning a new window destroys the one built in init.
        m_window = std::make_unique<mdiMain>();
        m_window->Init();

        QCOMPARE(m_window->menuBar()->actions().first()->text(), QStringLiteral("&Listini"));
        QAction *apri = m_window->action(QStringLiteral("mnuFileApri"));
        QCOMPARE(apri->text(), QStringLiteral("&Apri listino"));
        // Apri's menu caption follows the file while its tool-bar caption stays "Apri"; Nuovo's
        // tool-bar caption follows the file.
        QCOMPARE(apri->iconText(), QStringLiteral("Apri"));
        QAction *nuovo = m_window->action(QStringLiteral("mnuFileNuovo"));
        QCOMPARE(nuovo->iconText(), QStringLiteral("Nuovo &livello"));
        // The tip of a command the user may not use, and the right it names, come from the file too.
        QCOMPARE(nuovo->toolTip(), QStringLiteral("Nuovo livello (serve: Scrivere)"));
        QCOMPARE(m_window->action(QStringLiteral("mnuStrumentiGestioneUtenti"))->toolTip(),
                 QStringLiteral("Gestione Utenti (serve: Capo)"));
        // Apri is allowed, so its tip is just its tool-bar caption.
        QCOMPARE(apri->toolTip(), QStringLiteral("Apri"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
