#include "app/mdiMain.h"
#include "core/HelpNumbers.h"
#include "core/Settings.h"
#include "pricelist/frmStrutturaListini.h"
#include "support/ArchiveHarness.h"
#include "support/ProgramWindows.h"
#include "support/SqlFixture.h"
#include "support/WebEngineTestMain.h"
#include "ui/Helpers.h"
#include "ui/DesktopServices.h"
#include "ui/WindowPlaces.h"
#include "ui/frmGuida.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

#include <functional>
#include <memory>

using namespace brenzola;

namespace {

// Runs `drive` on the modal window once it is up.
void whenModalShows(const std::function<void(QWidget *)> &drive)
{
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [watch, drive] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            watch->stop();
            watch->deleteLater();
            drive(modal);
        }
    });
    watch->start(10);
}

frmGuida *shownHelp()
{
    return qobject_cast<frmGuida *>(helpWindow());
}

QString helpPage(const QString &name)
{
    return QStringLiteral(BRENZOLA_SHARE_DIR "/Help/") + name;
}

} // namespace

// The child windows as the main window opens them, each on the program's own database.
class TestWindows : public QObject {
    Q_OBJECT

    test::ProgramWindows m_program;
    test::ScriptedServices &m_services = m_program.services;
    std::unique_ptr<mdiMain> &m_main = m_program.main;

    QSqlDatabase db() const { return m_program.db(); }

    void openMain() { QVERIFY(m_program.openMain()); }

    QMdiSubWindow *frameOf(QWidget *window) const { return qobject_cast<QMdiSubWindow *>(window->parentWidget()); }

    // Opens the window of a command; "explorer" opens the explorer of the open list.
    QWidget *openByCommand(const QString &command)
    {
        if (command == QLatin1String("explorer")) {
            m_main->treePane()->selectNode(QStringLiteral("LS00000001"));
        }
        const QString key = command == QLatin1String("explorer") ? QStringLiteral("mnuVisualizzaEsploraListino") : command;
        QAction *action = m_main->action(key);
        if (!action || !action->isEnabled())
            return nullptr;
        action->trigger();
        QMdiSubWindow *active = m_main->mdiArea()->activeSubWindow();
        return active ? active->widget() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("BRENZOLA_PROGRAM_FOLDER", BRENZOLA_SHARE_DIR);
    }

    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        const QString error = m_program.start(QStringLiteral("Ferramenta"), QStringLiteral("Utensili"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup()
    {
        if (QWidget *help = helpWindow())
            delete help;
        m_program.finish();
    }

    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("tools");
        QTest::newRow("address book") << "mnuStrumentiRubrica" << "frmRubrica" << true;
        QTest::newRow("mail editor") << "mnuStrumentiMailer" << "frmMailEditor" << true;
        QTest::newRow("internet agenda") << "mnuStrumentiAgendaInternet" << "frmAgendaInternet" << true;
        QTest::newRow("web browser") << "mnuStrumentiWebBrowser" << "frmWebBrowser" << true;
        QTest::newRow("company data") << "mnuImpostazioniAnagraficaDitta" << "frmAnagraficaDitta" << true;
        QTest::newRow("currencies") << "mnuImpostazioniValute" << "frmImpostazioniValute" << true;
        QTest::newRow("users") << "mnuStrumentiGestioneUtenti" << "frmGestioneUtenti" << true;
        // The search has buttons, not a tool bar.
        QTest::newRow("search") << "mnuModificaCerca" << "frmCerca" << false;
        QTest::newRow("explorer") << "explorer" << "frmEsploraListino" << true;
    }

    // At its first opening every child window is wide enough for all its tools: no tool
    // bar hides any behind its "»" button.
    void everyChildWindowShowsAllItsTools_data() { commands_data(); }

    void everyChildWindowShowsAllItsTools()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(bool, tools);
        openMain();
        QWidget *child = openByCommand(command);
        QVERIFY(child);
        QCOMPARE(child->objectName(), window);
        QCOMPARE(!child->findChildren<QToolBar *>().isEmpty(), tools);
        QVERIFY(!windowplaces::hidesTools(child));
        for (QToolBar *bar : child->findChildren<QToolBar *>()) {
            for (QAction *tool : bar->actions()) {
                if (QWidget *button = bar->widgetForAction(tool))
                    QVERIFY2(button->isVisible(), qPrintable(tool->objectName()));
            }
        }
        QVERIFY(m_main->mdiArea()->viewport()->rect().contains(frameOf(child)->geometry()));
    }

    // Moved and resized, a window opens again where it was left, in the same run and at the
    // next start; other windows keep their own places.
    void aChildWindowOpensWhereItWasLeft_data() { commands_data(); }

    void aChildWindowOpensWhereItWasLeft()
    {
        QFETCH(QString, command);
        openMain();
        QWidget *child = openByCommand(command);
        QVERIFY(child);
        QMdiSubWindow *frame = frameOf(child);
        const QRect place(37, 29, frame->width() + 41, frame->height() + 23);
        frame->setGeometry(place);
        frame->close();
        QTRY_VERIFY(m_main->mdiArea()->subWindowList().isEmpty());

        child = openByCommand(command);
        QVERIFY(child);
        QCOMPARE(frameOf(child)->geometry(), place);

        // Moved again, and left open as the program ends.
        const QRect moved = place.translated(12, 8);
        frameOf(child)->setGeometry(moved);
        QTRY_COMPARE(settings::windowPlace(*settings::openStore(), child->objectName()), std::optional<QRect>(moved));
        m_main.reset();
        openMain();
        child = openByCommand(command);
        QCOMPARE(frameOf(child)->geometry(), moved);

        if (command != QLatin1String("mnuStrumentiRubrica")) {
            QWidget *other = openByCommand(QStringLiteral("mnuStrumentiRubrica"));
            QVERIFY(other);
            QVERIFY(frameOf(other)->geometry() != moved);
        }
    }

    // A place kept while the client area was larger comes back into view.
    void aPlaceOutOfViewComesBackIntoView()
    {
        settings::setWindowPlace(*settings::openStore(), QStringLiteral("frmRubrica"), QRect(5000, 4000, 700, 500));
        openMain();
        QWidget *child = openByCommand(QStringLiteral("mnuStrumentiRubrica"));
        QVERIFY(child);
        QVERIFY(m_main->mdiArea()->viewport()->rect().intersects(frameOf(child)->geometry()));
        QCOMPARE(frameOf(child)->height(), 500);
    }

    // The Livelli pane keeps the width the user gave it.
    void theTreePaneKeepsItsWidth()
    {
        openMain();
        QDockWidget *pane = m_main->barTreeView();
        const int first = pane->width();
        const int wanted = first + 57;
        m_main->resizeDocks({pane}, {wanted}, Qt::Horizontal);
        QTRY_COMPARE(pane->width(), wanted);
        QTRY_COMPARE(settings::paneWidth(*settings::openStore(), QStringLiteral("barTreeView")), std::optional<int>(wanted));
        m_main.reset();

        openMain();
        QTRY_COMPARE(m_main->barTreeView()->width(), wanted);
    }

    // F1 in a child window opens the program's own help window on that window's page; its
    // back, forward and index tools walk the pages read.
    void f1OpensTheWindowsPageInTheHelpWindow()
    {
        installWidgetServices();
        openMain();
        QWidget *child = openByCommand(QStringLiteral("mnuStrumentiRubrica"));
        QVERIFY(child);
        QWidget *field = child->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_F1);

        frmGuida *help = shownHelp();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("Guida in linea"));
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("14.html")));
        QVERIFY(help->txtGuida()->toPlainText().contains(QStringLiteral("Rubrica")));
        QAction *back = help->tool(QStringLiteral("mnuIndietro"));
        QAction *forward = help->tool(QStringLiteral("mnuAvanti"));
        QVERIFY(!back->isEnabled());
        QVERIFY(!forward->isEnabled());

        help->tool(QStringLiteral("mnuSommario"))->trigger();
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("index.html")));
        // A click on a link of the index follows it.
        QTextBrowser *text = help->txtGuida();
        const QTextCursor link = text->document()->find(QStringLiteral("Accesso"));
        QVERIFY(!link.isNull());
        QTextCursor inside(text->document());
        inside.setPosition(link.selectionStart() + 2);
        text->setTextCursor(inside);
        text->ensureCursorVisible();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(inside).center());
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("3.html")));
        QVERIFY(back->isEnabled());

        back->trigger();
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("index.html")));
        back->trigger();
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("14.html")));
        QVERIFY(!back->isEnabled());
        QVERIFY(forward->isEnabled());
        forward->trigger();
        forward->trigger();
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("3.html")));
        QVERIFY(!forward->isEnabled());

        // The main window's own page, with no child window: the same help window.
        frameOf(child)->close();
        QTRY_VERIFY(m_main->mdiArea()->subWindowList().isEmpty());
        m_main->action(QStringLiteral("mnuGuidaInLinea"))->trigger();
        QCOMPARE(shownHelp(), help);
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("2.html")));
        QVERIFY(!windowplaces::hidesTools(help));
    }

    // F1 in a modal dialog: the help window belongs to the dialog while it is open, so it
    // can be used beside it, and stays open, where it was, once the dialog is done.
    void theHelpWindowServesAModalDialog()
    {
        installWidgetServices();
        openMain();
        QPointer<QWidget> dialog;
        QPointer<frmGuida> help;
        QString page;
        bool ownedByDialog = false;
        whenModalShows([&](QWidget *modal) {
            dialog = modal;
            QTest::keyClick(modal, Qt::Key_F1);
            help = shownHelp();
            if (help) {
                page = help->currentPage();
                ownedByDialog = help->parentWidget() == modal && help->isVisible()
                                && help->windowHandle()->transientParent() == modal->windowHandle();
            }
            static_cast<QDialog *>(modal)->reject();
        });
        m_main->treePane()->ApriListini();
        QVERIFY(help);
        QCOMPARE(page, helpPage(QStringLiteral("8.html")));
        QVERIFY(ownedByDialog);
        QVERIFY(!dialog);
        QVERIFY(help->isVisible());
        QCOMPARE(help->parentWidget(), nullptr);
        QCOMPARE(help->currentPage(), helpPage(QStringLiteral("8.html")));
    }

    // The help window opens where it was left.
    void theHelpWindowOpensWhereItWasLeft()
    {
        installWidgetServices();
        OpenHelpPage(QStringLiteral(BRENZOLA_SHARE_DIR), help::index);
        frmGuida *help = shownHelp();
        QVERIFY(help);
        const QRect place(60, 70, 700, 520);
        help->setGeometry(place);
        QTRY_COMPARE(help->geometry(), place);
        help->close();
        QTRY_VERIFY(!helpWindow());

        OpenHelpPage(QStringLiteral(BRENZOLA_SHARE_DIR), help::webBrowser);
        QVERIFY(shownHelp());
        QCOMPARE(shownHelp()->size(), place.size());
        QCOMPARE(shownHelp()->currentPage(), helpPage(QStringLiteral("23.html")));
    }

    // A page the help folder does not have is said in the window.
    void aMissingPageIsSaid()
    {
        installWidgetServices();
        OpenHelpPage(QStringLiteral("/nessuna/cartella"), help::users);
        QVERIFY(shownHelp());
        QVERIFY2(shownHelp()->txtGuida()->toPlainText().contains(QStringLiteral("/nessuna/cartella/Help/13.html")),
                 qPrintable(shownHelp()->txtGuida()->toPlainText()));
    }
};

int main(int argc, char **argv)
{
    return brenzola::test::webEngineTestMain<TestWindows>(argc, argv);
}

#include "tst_windows.moc"
