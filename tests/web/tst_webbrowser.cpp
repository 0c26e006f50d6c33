#include "app/mdiMain.h"
#include "core/Settings.h"
#include "pricelist/frmStrutturaListini.h"
#include "support/ArchiveHarness.h"
#include "support/SqlFixture.h"
#include "support/WebEngineTestMain.h"
#include "web/frmSelezioneSitoWeb.h"
#include "web/CatalogueWriter.h"
#include "web/frmWebBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <functional>

#include <unistd.h>

using namespace brenzola;

namespace {

constexpr int loadTimeout = 15000;

// The tests never reach the network: a request for anything but a local file, a blank page
// or the test's own server is written down and refused.
class OfflineInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (url.isLocalFile() || url.scheme() == QLatin1String("about") || url.host() == QLatin1String("127.0.0.1"))
            return;
        refused.append(url.toString());
        info.block(true);
    }

    QStringList refused;
};

bool writePage(const QString &path, const QString &title)
{
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly))
        return false;
    // A link fills the top of the page, so that a click there lands on it.
    const QString html = QStringLiteral("<html><head><title>%1</title></head><body style=\"margin:0\">"
                                        "<a href=\"due.html\" style=\"display:block;height:100px\">%1</a>"
                                        "</body></html>")
                             .arg(title);
    return page.write(html.toUtf8()) > 0;
}

void setLastCatalogue(const QString &folder)
{
    settings::write(*settings::openStore(), Setting::LastCatalogue, folder);
}

// A page whose script asks for the address and puts what came back into its title:
// "letto" with the length of what it read, or "rifiutato".
bool writeProbe(const QString &path, const QString &target)
{
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly))
        return false;
    const QString html = QStringLiteral(
        "<html><head><title>in corso</title><script>"
        "function done(t) { document.title = t; }"
        "try {"
        "  var x = new XMLHttpRequest();"
        "  x.onload = function() { done(x.responseText.length > 0 ? 'letto ' + x.responseText.length : 'rifiutato'); };"
        "  x.onerror = function() { done('rifiutato'); };"
        "  x.open('GET', '%1');"
        "  x.send();"
        "} catch (e) { done('rifiutato'); }"
        "</script></head><body>prova</body></html>")
                             .arg(target);
    return page.write(html.toUtf8()) > 0;
}

// Answers every request with a short page any origin may read.
class OpenServer final : public QTcpServer {
public:
    OpenServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\n"
                                  "Content-Length: 7\r\nConnection: close\r\n\r\nsegreto");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    int connections = 0;
};

} // namespace

class TestWebBrowser : public QObject, public test::ArchiveHarness<frmWebBrowser> {
    Q_OBJECT

    QTemporaryDir m_pages;
    OfflineInterceptor m_interceptor;

    QString pageUrl(const QString &name) const { return QUrl::fromLocalFile(m_pages.filePath(name)).toString(); }
    QWebEngineView *page() const { return m_window->webMain(); }
    QLineEdit *address() const { return m_window->txtURL(); }

    // Types the address into the box as a user would, then clicks Vai and waits for the page.
    bool goTo(const QString &url)
    {
        address()->clear();
        QTest::keyClicks(address(), url);
        QSignalSpy finished(page(), &QWebEngineView::loadFinished);
        QTest::mouseClick(m_window->cmdVai(), Qt::LeftButton);
        return finished.wait(loadTimeout);
    }

    // Runs `drive` on the modal picker once it is up.
    static void whenPickerShows(const std::function<void(frmSelezioneSitoWeb *)> &drive)
    {
        auto *watch = new QTimer;
        QObject::connect(watch, &QTimer::timeout, [watch, drive] {
            if (auto *picker = qobject_cast<frmSelezioneSitoWeb *>(QApplication::activeModalWidget())) {
                watch->stop();
                watch->deleteLater();
                drive(picker);
            }
        });
        watch->start(10);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_pages.isValid());
        QVERIFY(writePage(m_pages.filePath(QStringLiteral("uno.html")), QStringLiteral("Uno")));
        QVERIFY(writePage(m_pages.filePath(QStringLiteral("due.html")), QStringLiteral("Due")));
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&m_interceptor);
    }

    void cleanupTestCase() { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr); }

    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        test::signInWith({Permission::Accesso, Permission::Lettura, Permission::Scrittura});
        const QString error = start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        setLastCatalogue(QString());
        m_interceptor.refused.clear();
    }

    void cleanup() { finish(); }

    // The window opens on an empty page, with only the tools that can act switched on.
    void opensEmptyWithItsTools()
    {
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Web Browser"));
        QVERIFY(!m_window->windowIcon().isNull());
        QCOMPARE(m_window->cmdVai()->text(), QStringLiteral("Vai"));
        QStringList tools;
        for (QAction *tool : m_window->findChild<QToolBar *>(QStringLiteral("barToolbar"))->actions()) {
            tools.append(tool->objectName() + u'=' + tool->text() + u'|' + tool->toolTip() + u'|'
                         + (tool->isEnabled() ? u'+' : u'-'));
            QVERIFY2(!tool->icon().isNull(), qPrintable(tool->objectName()));
        }
        QCOMPARE(tools, (QStringList{"mnuIndietro=Indietro|Indietro|-", "mnuAvanti=Avanti|Avanti|-", "mnuStop=Stop|Stop|+",
                                     "mnuHome=Home|Home|+", "mnuAggiorna=Aggiorna|Aggiorna|-",
                                     "mnuPreferiti=Preferiti|Preferiti|+", "mnuChiudi=Chiudi|Chiudi|+"}));
        QVERIFY(page()->url().isEmpty());
        QVERIFY(page()->isVisible());
        QVERIFY(!m_window->cmdVai()->isEnabled());
        QVERIFY(m_window->statusText().isEmpty());
    }

    // Whatever way the user says Vai, the page loads, the status line tells the connection
    // and then its end, and the page area stays in view.
    void goLoadsThePageAndReportsIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Vai") << "Vai";
        QTest::newRow("Enter in the address") << "address";
        QTest::newRow("Enter in the window") << "window";
        QTest::newRow("twice") << "twice";
    }

    void goLoadsThePageAndReportsIt()
    {
        QFETCH(QString, how);
        open();
        QStringList statusAtStart;
        connect(page(), &QWebEngineView::loadStarted, this, [&] { statusAtStart.append(m_window->statusText()); });
        QSignalSpy finished(page(), &QWebEngineView::loadFinished);
        QTest::keyClicks(address(), pageUrl(QStringLiteral("uno.html")));
        const auto sayGo = [&] {
            if (how == QLatin1String("address"))
                QTest::keyClick(address(), Qt::Key_Return);
            else if (how == QLatin1String("window"))
                QTest::keyClick(m_window->findChild<QToolBar *>()->widgetForAction(m_window->tool(QStringLiteral("mnuHome"))),
                                Qt::Key_Enter);
            else
                QTest::mouseClick(m_window->cmdVai(), Qt::LeftButton);
        };
        const int goes = how == QLatin1String("twice") ? 2 : 1;
        for (int i = 0; i < goes; ++i) {
            sayGo();
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), i + 1, loadTimeout);
            QCOMPARE(finished.last().first().toBool(), true);
            QVERIFY(page()->isVisible());
        }
        QCOMPARE(statusAtStart, QStringList(goes, QStringLiteral("Connessione in corso... ")));
        QCOMPARE(m_window->statusText(), QStringLiteral("Operazione completata "));
        QCOMPARE(page()->title(), QStringLiteral("Uno"));
        QCOMPARE(address()->text(), pageUrl(QStringLiteral("uno.html")));
        QVERIFY(m_window->tool(QStringLiteral("mnuAggiorna"))->isEnabled());
    }

    // An empty address goes nowhere, by the button (switched off) or by Enter; nor does one
    // that makes no address at all.
    void noAddressGoesNowhere_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("no address") << "#";
    }

    void noAddressGoesNowhere()
    {
        QFETCH(QString, typed);
        open();
        QTest::keyClicks(address(), typed);
        QSignalSpy started(page(), &QWebEngineView::loadStarted);
        QTest::keyClick(address(), Qt::Key_Return);
        QTest::keyClick(m_window.get(), Qt::Key_Enter);
        QTest::mouseClick(m_window->cmdVai(), Qt::LeftButton);
        QVERIFY(!started.wait(300));
        QVERIFY(page()->url().isEmpty());
        QVERIFY(m_window->statusText().isEmpty());
    }

    // Enter inside the page is the page's own (its forms, its links), not Vai.
    void enterInThePageIsThePages()
    {
        open();
        QVERIFY(goTo(pageUrl(QStringLiteral("uno.html"))));
        address()->setText(pageUrl(QStringLiteral("due.html")));
        QWidget *content = page()->focusProxy() ? page()->focusProxy() : page();
        content->setFocus();
        QSignalSpy started(page(), &QWebEngineView::loadStarted);
        QTest::keyClick(content, Qt::Key_Return);
        QVERIFY(!started.wait(300));
        QCOMPARE(page()->title(), QStringLiteral("Uno"));
    }

    // A site written without its scheme is a web site, as anywhere else people type one.
    void aBareSiteIsAWebAddress()
    {
        open();
        QTest::keyClicks(address(), QStringLiteral("www.esempio.it"));
        QTest::mouseClick(m_window->cmdVai(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_interceptor.refused, QStringList{"http://www.esempio.it/"}, loadTimeout);
    }

    // The address box takes only what a web address is made of, typed or pasted.
    void theAddressTakesOnlyWebCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed") << "www.esempio.it/a b<c>\"d" << "" << "www.esempio.it/abcd";
        QTest::newRow("pasted with a blank") << "" << "http://esempio.it/a b" << "";
        QTest::newRow("pasted") << "" << "http://esempio.it/?a=1#b" << "http://esempio.it/?a=1#b";
    }

    void theAddressTakesOnlyWebCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        open();
        QTest::keyClicks(address(), typed);
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(address(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(address()->text(), expected);
    }

    // Stop empties the address whether or not a page is on its way, and ends a load that
    // is waiting.
    void stopEmptiesTheAddress_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::newRow("idle") << false;
        QTest::newRow("loading") << true;
    }

    void stopEmptiesTheAddress()
    {
        QFETCH(bool, loading);
        // A server that takes the connection and never answers keeps the page loading.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        open();
        QSignalSpy started(page(), &QWebEngineView::loadStarted);
        QSignalSpy finished(page(), &QWebEngineView::loadFinished);
        QTest::keyClicks(address(), QStringLiteral("http://127.0.0.1:%1/lento.html").arg(silent.serverPort()));
        if (loading) {
            QTest::mouseClick(m_window->cmdVai(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), loadTimeout);
            QCOMPARE(started.count(), 1);
            QCOMPARE(finished.count(), 0);
        }
        m_window->tool(QStringLiteral("mnuStop"))->trigger();
        QCOMPARE(address()->text(), QString());
        QVERIFY(!m_window->cmdVai()->isEnabled());
        if (loading) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, loadTimeout);
            QCOMPARE(finished.first().first().toBool(), false);
            QCOMPARE(m_window->statusText(), QStringLiteral("Operazione completata "));
        } else {
            QVERIFY(!started.wait(300));
        }
    }

    // Home goes to the firm's site; without one, to the catalogue written last, while its
    // index page is there; without either, to an empty page.
    void homeFillsTheAddressAndGoes_data()
    {
        QTest::addColumn<QString>("firmSite");
        QTest::addColumn<QString>("catalogue");     // a folder of the test's own
        QTest::addColumn<bool>("withIndex");
        QTest::addColumn<QString>("expected");      // "%1": the catalogue's folder as a file URL
        QTest::addColumn<QString>("reached");       // a web address, refused on the way out
        QTest::newRow("firm's site") << "www.ditta.it" << "Estate" << true << "www.ditta.it" << "http://www.ditta.it/";
        QTest::newRow("firm's site with blanks") << "  https://ditta.it/listino  " << "" << false
                                                 << "https://ditta.it/listino" << "https://ditta.it/listino";
        QTest::newRow("blank site, catalogue") << "   " << "Estate" << true << "%1/index.html" << "";
        QTest::newRow("catalogue named like its list") << "" << "Listino #2 estate" << true << "%1/index.html" << "";
        QTest::newRow("catalogue without its index") << "" << "Vuoto" << false << "about:blank" << "";
        QTest::newRow("neither") << "" << "" << false << "about:blank" << "";
    }

    void homeFillsTheAddressAndGoes()
    {
        QFETCH(QString, firmSite);
        QFETCH(QString, catalogue);
        QFETCH(bool, withIndex);
        QFETCH(QString, expected);
        QFETCH(QString, reached);
        QTemporaryDir catalogues;
        const QString folder = catalogues.path() + u'/' + catalogue;
        if (!catalogue.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            if (withIndex)
                QVERIFY(writePage(folder + QStringLiteral("/index.html"), QStringLiteral("Catalogo")));
            setLastCatalogue(folder);
        }
        QVERIFY(test::exec(db(), QStringLiteral("UPDATE \"tblAnagraficaDitta\" SET \"strSitoWeb\" = ?"), {firmSite}));
        expected.replace(QLatin1String("%1"), QUrl::fromLocalFile(folder).toString());

        open();
        QSignalSpy finished(page(), &QWebEngineView::loadFinished);
        m_window->tool(QStringLiteral("mnuHome"))->trigger();
        QCOMPARE(address()->text(), expected);
        if (!reached.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_interceptor.refused, QStringList{reached}, loadTimeout);
        } else if (expected == QLatin1String("about:blank")) {
            QTRY_COMPARE_WITH_TIMEOUT(page()->url(), QUrl(expected), loadTimeout);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, loadTimeout);
            QCOMPARE(page()->title(), QStringLiteral("Catalogo"));
            QCOMPARE(page()->url(), QUrl::fromLocalFile(folder + QStringLiteral("/index.html")));
        }
    }

    // A favourite lands in the address box and waits there for Vai.
    void aFavouriteFillsTheAddressWithoutGoing()
    {
        QVERIFY(test::exec(db(),
                           QStringLiteral("INSERT INTO \"tblAgendaInternet\" (\"strTitolo\", \"strSitoWeb\") VALUES (?, ?)"),
                           {QStringLiteral("Fornitore"), QStringLiteral("www.fornitore.it")}));
        open();
        QVERIFY(goTo(pageUrl(QStringLiteral("uno.html"))));
        bool wasModal = false;
        QStringList listed;
        whenPickerShows([&](frmSelezioneSitoWeb *picker) {
            wasModal = picker->isModal();
            listed.append(picker->lvwSeleziona()->topLevelItem(0)->text(2));
            picker->tool(QStringLiteral("mnuSeleziona"))->trigger();
        });
        QSignalSpy started(page(), &QWebEngineView::loadStarted);
        m_window->tool(QStringLiteral("mnuPreferiti"))->trigger();
        QVERIFY(wasModal);
        QCOMPARE(listed, QStringList{"www.fornitore.it"});
        QCOMPARE(address()->text(), QStringLiteral("www.fornitore.it"));
        QVERIFY(!started.wait(300));
        QCOMPARE(page()->title(), QStringLiteral("Uno"));

        QTest::mouseClick(m_window->cmdVai(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_interceptor.refused, QStringList{"http://www.fornitore.it/"}, loadTimeout);
    }

    // Back and forward walk the pages seen, and are on only while there is somewhere to go;
    // Aggiorna loads the page shown again.
    void backForwardAndRefresh()
    {
        open();
        QAction *back = m_window->tool(QStringLiteral("mnuIndietro"));
        QAction *forward = m_window->tool(QStringLiteral("mnuAvanti"));
        QVERIFY(goTo(pageUrl(QStringLiteral("uno.html"))));
        QVERIFY(goTo(pageUrl(QStringLiteral("due.html"))));
        QTRY_VERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());

        // Each step waits for its load to finish: a step taken while the page still loads
        // would cut that load short.
        QSignalSpy finished(page(), &QWebEngineView::loadFinished);
        back->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, loadTimeout);
        QCOMPARE(page()->title(), QStringLiteral("Uno"));
        // The address box follows the page it shows.
        QCOMPARE(m_window->txtURL()->text(), pageUrl(QStringLiteral("uno.html")));
        QTRY_VERIFY(forward->isEnabled());
        QTRY_VERIFY(!back->isEnabled());
        forward->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, loadTimeout);
        QCOMPARE(page()->title(), QStringLiteral("Due"));
        QTRY_VERIFY(!forward->isEnabled());

        m_window->tool(QStringLiteral("mnuAggiorna"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, loadTimeout);
        QCOMPARE(page()->title(), QStringLiteral("Due"));
        QCOMPARE(page()->history()->count(), 2);
    }

    // The page's own menu offers only what works in this window: nothing is saved from
    // here and no second window opens.
    void thePagesMenuOffersWhatWorks_data()
    {
        QTest::addColumn<QPoint>("where");
        QTest::addColumn<QList<int>>("offered");
        QTest::newRow("page") << QPoint(200, 300)
                              << QList<int>{QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload};
        QTest::newRow("link") << QPoint(50, 50)
                              << QList<int>{QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload,
                                            QWebEnginePage::CopyLinkToClipboard};
    }

    void thePagesMenuOffersWhatWorks()
    {
        QFETCH(QPoint, where);
        QFETCH(QList<int>, offered);
        open();
        QVERIFY(goTo(pageUrl(QStringLiteral("uno.html"))));
        QTest::mouseClick(page()->focusProxy(), Qt::RightButton, {}, where);
        QMenu *menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = page()->findChild<QMenu *>()) && menu->isVisible(), loadTimeout);
        QStringList entries;
        for (const QAction *entry : menu->actions()) {
            if (entry->isVisible() && !entry->isSeparator())
                entries.append(entry->text());
        }
        QStringList expected;
        for (const int action : std::as_const(offered))
            expected.append(page()->pageAction(QWebEnginePage::WebAction(action))->text());
        QCOMPARE(entries, expected);
        menu->close();
    }

    // The address box and the page area follow the window's size, which has a floor; the
    // parts never overlap, and every tool stays on the band (none in its overflow menu).
    void theSizeRules_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("smallest") << QSize(400, 400) << QSize(400, 400);
        QTest::newRow("large") << QSize(1000, 700) << QSize(1000, 700);
        QTest::newRow("below the floor") << QSize(250, 120) << QSize(400, 400);
    }

    void theSizeRules()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        open();
        m_window->resize(asked);
        QTRY_COMPARE(m_window->size(), expected);
        QCOMPARE(address()->width(), expected.width() - 76);
        QCOMPARE(page()->size(), QSize(expected.width() - 15, expected.height() - 114));

        const QToolBar *band = m_window->findChild<QToolBar *>();
        for (QAction *tool : band->actions())
            QVERIFY2(band->widgetForAction(tool)->isVisible(), qPrintable(tool->objectName()));
        const QRect bar = band->geometry();
        const QRect vai = m_window->cmdVai()->geometry();
        const QRect status = m_window->findChild<QStatusBar *>()->geometry();
        QVERIFY(bar.bottom() < address()->geometry().top());
        QVERIFY(address()->geometry().right() < vai.left());
        QVERIFY(vai.right() < expected.width());
        QVERIFY(vai.bottom() < page()->geometry().top());
        QVERIFY(page()->geometry().bottom() < status.top());
        QCOMPARE(status.bottom(), expected.height() - 1);
    }

    // A page opened from a file reads no other file (here the settings, which keep the mail
    // password) and reaches no server through its scripts. The same page in a page area
    // left as Qt makes it reads both: the probe itself works.
    void aLocalPageReadsNoFileAndReachesNoServer_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("inTheWindow");
        QTest::newRow("settings file, browser window") << "settings" << true;
        QTest::newRow("settings file, open page area") << "settings" << false;
        QTest::newRow("server, browser window") << "server" << true;
        QTest::newRow("server, open page area") << "server" << false;
    }

    void aLocalPageReadsNoFileAndReachesNoServer()
    {
        QFETCH(QString, target);
        QFETCH(bool, inTheWindow);
        const auto store = settings::openStore();
        settings::write(*store, Setting::SmtpPassword, QStringLiteral("parola-segreta"));
        QVERIFY(QFile::exists(store->fileName()));
        OpenServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString address = target == QLatin1String("settings")
                                    ? QUrl::fromLocalFile(store->fileName()).toString()
                                    : QStringLiteral("http://127.0.0.1:%1/dati").arg(server.serverPort());
        const QString probe = m_pages.filePath(QStringLiteral("sonda.html"));
        QVERIFY(writeProbe(probe, address));

        open();
        QWebEngineView permissive;
        permissive.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        permissive.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        QWebEngineView *view = inTheWindow ? page() : &permissive;
        if (inTheWindow) {
            QVERIFY(goTo(QUrl::fromLocalFile(probe).toString()));
        } else {
            QSignalSpy finished(view, &QWebEngineView::loadFinished);
            view->load(QUrl::fromLocalFile(probe));
            QVERIFY(finished.wait(loadTimeout));
        }
        QTRY_VERIFY_WITH_TIMEOUT(view->title() != QLatin1String("in corso"), loadTimeout);
        if (inTheWindow) {
            QCOMPARE(view->title(), QStringLiteral("rifiutato"));
            QCOMPARE(server.connections, 0);
        } else {
            QVERIFY2(view->title().startsWith(QLatin1String("letto ")), qPrintable(view->title()));
            QCOMPARE(server.connections, target == QLatin1String("server") ? 1 : 0);
        }
    }

    // The modern catalogue's search, run from the file as a visitor's browser would: each word
    // typed keeps the items that hold it, whatever the case and accents; a section with
    // nothing left goes; no match says so.
    void theModernCatalogueSearchFiltersAsTheUserTypes()
    {
        QVERIFY(test::exec(db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"IDValuta2\") "
                                                "VALUES (1, 'Ricerca', 0)")));
        QVERIFY(test::exec(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                                "\"IDListino\", \"strDescrizione\") VALUES (1, 0, 1, 'Viti'), (2, 0, 1, 'Utensili')")));
        QVERIFY(test::exec(db(), QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", "
                                                "\"strCodice\", \"strDescrizione\", \"strAnnotazioni\") VALUES "
                                                "(1, 1, 'V1', 'Vite a testa piana', 'Zincata'), "
                                                "(2, 1, 'V2', 'Vite autofilettante', ''), "
                                                "(3, 2, 'C3', 'Cacciavite', 'Più robusto')")));
        catalogue::Options options;
        options.theme = catalogue::Theme::Modern;
        options.listId = 1;
        options.destination = m_pages.filePath(QStringLiteral("moderno"));
        const Result<catalogue::Written> written = catalogue::write(db(), options);
        QVERIFY2(written, qPrintable(written.error()));

        open();
        QVERIFY(goTo(QUrl::fromLocalFile(written->folder + QStringLiteral("/index.html")).toString()));
        // What the page shows: the items and sections not hidden, and whether "no match" is.
        const auto shown = [this](const QString &typed) {
            const QString script = QStringLiteral(
                "(function () { var box = document.getElementById('cerca'); box.value = %1;"
                " box.dispatchEvent(new Event('input'));"
                " var ids = []; document.querySelectorAll('article.voce, main section').forEach(function (e) {"
                " if (!e.hidden) ids.push(e.id); });"
                " if (!document.getElementById('nessuna').hidden) ids.push('nessuna');"
                " return ids.join(' '); })()")
                                       .arg(QString::fromUtf8(QJsonDocument(QJsonArray{typed}).toJson(QJsonDocument::Compact))
                                                .mid(1)
                                                .chopped(1));
            QString result = QStringLiteral("<no answer>");
            bool answered = false;
            page()->page()->runJavaScript(script, [&](const QVariant &value) {
                result = value.toString();
                answered = true;
            });
            QTest::qWaitFor([&] { return answered; }, loadTimeout);
            return result;
        };
        QCOMPARE(shown(QString()), QStringLiteral("L2 EL00000003 L1 EL00000001 EL00000002"));
        QCOMPARE(shown(QStringLiteral("VITE")), QStringLiteral("L2 EL00000003 L1 EL00000001 EL00000002"));
        QCOMPARE(shown(QStringLiteral("vite zinc")), QStringLiteral("L1 EL00000001"));
        QCOMPARE(shown(QStringLiteral("piu")), QStringLiteral("L2 EL00000003"));
        QCOMPARE(shown(QStringLiteral("chiodo")), QStringLiteral("nessuna"));
    }

    // Opened from the main window's command by the user the program runs as (root on the
    // test machines, where Chromium would end the whole process without its sandbox turned
    // off), the browser shows a page and the program goes on.
    void theBrowserWorksForTheUserItRunsAs()
    {
        QCOMPARE(qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") == QLatin1String("1"), geteuid() == 0);
        mdiMain main;
        main.registerProgramWindows();
        main.treePane()->setDatabase(db());
        main.Init();
        main.show();
        main.action(QStringLiteral("mnuStrumentiWebBrowser"))->trigger();
        auto *browser = qobject_cast<frmWebBrowser *>(main.findChildWindow(QStringLiteral("frmWebBrowser")));
        QVERIFY(browser);
        QSignalSpy finished(browser->webMain(), &QWebEngineView::loadFinished);
        browser->txtURL()->setText(pageUrl(QStringLiteral("uno.html")));
        browser->go();
        QVERIFY(finished.wait(loadTimeout));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(browser->webMain()->title(), QStringLiteral("Uno"));
    }

    // Only root loses the sandbox, and only when nobody turned it off before.
    void theSandboxIsTurnedOffForRootAlone_data()
    {
        QTest::addColumn<unsigned>("user");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("turnedOff");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("root") << 0u << QByteArray() << true << QByteArray("1");
        QTest::newRow("root, turned off already") << 0u << QByteArray("1") << false << QByteArray("1");
        QTest::newRow("root, set to 0") << 0u << QByteArray("0") << true << QByteArray("1");
        QTest::newRow("another user") << 1000u << QByteArray() << false << QByteArray();
    }

    void theSandboxIsTurnedOffForRootAlone()
    {
        QFETCH(unsigned, user);
        QFETCH(QByteArray, before);
        QFETCH(bool, turnedOff);
        QFETCH(QByteArray, after);
        const QByteArray running = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
        if (before.isNull())
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        else
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", before);
        const bool result = webengine::disableSandboxForRoot(user);
        const QByteArray now = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        if (wasSet)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", running);
        else
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        QCOMPARE(result, turnedOff);
        QCOMPARE(now, after);
    }

    // The main window's command opens the browser as a child window, with its own help page;
    // Chiudi closes it.
    void theMainWindowOpensItAndChiudiClosesIt()
    {
        mdiMain main;
        main.registerProgramWindows();
        main.treePane()->setDatabase(db());
        main.Init();
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));

        QAction *command = main.action(QStringLiteral("mnuStrumentiWebBrowser"));
        QVERIFY(command->isEnabled());
        command->trigger();
        auto *browser = qobject_cast<frmWebBrowser *>(main.findChildWindow(QStringLiteral("frmWebBrowser")));
        QVERIFY(browser);
        QCOMPARE(browser->windowTitle(), QStringLiteral("Web Browser"));
        QVERIFY(browser->webMain()->url().isEmpty());

        main.action(QStringLiteral("mnuGuidaInLinea"))->trigger();
        QCOMPARE(m_services.help->shown.size(), 1);
        QVERIFY2(m_services.help->shown.first().endsWith(QLatin1String("/Help/23.html")),
                 qPrintable(m_services.help->shown.first()));

        browser->tool(QStringLiteral("mnuChiudi"))->trigger();
        QTRY_VERIFY(main.mdiArea()->subWindowList().isEmpty());
    }
};

int main(int argc, char **argv)
{
    return brenzola::test::webEngineTestMain<TestWebBrowser>(argc, argv);
}

#include "tst_webbrowser.moc"
