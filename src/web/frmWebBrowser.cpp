#include "web/frmWebBrowser.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/SqlSteps.h"
#include "ui/KeyValidator.h"
#include "ui/Pictures.h"
#include "ui/WindowHelpers.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"
#include "web/frmSelezioneSitoWeb.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

namespace brenzola {

namespace {

constexpr char blankPage[] = "about:blank";
constexpr int margin = 4;
constexpr int pageLeft = 7;

} // namespace

frmWebBrowser::frmWebBrowser(QSqlDatabase db, QWidget *parent)
    : QWidget(parent)
    , m_db(std::move(db))
    , m_atbChild(new QToolBar(this))
    , m_txtURL(new QLineEdit(this))
    , m_cmdVai(new QPushButton(this))
    , m_webMain(new QWebEngineView(this))
    , m_stbBrowser(new QStatusBar(this))
    , m_status(new QLabel(m_stbBrowser))
{
    setObjectName(QStringLiteral("frmWebBrowser"));
    setProperty(help::property, help::webBrowser);
    setMinimumSize(smallestSize);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 520);

    m_atbChild->setObjectName(QStringLiteral("barToolbar"));
    m_atbChild->setMovable(false);
    // Captions under the pictures. The style's side padding would push the last of the
    // seven tools into the overflow menu at the window's smallest width.
    m_atbChild->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_atbChild->setStyleSheet(QStringLiteral("QToolButton { padding-left: 0px; padding-right: 0px; }"));
    const auto tool = [this](const char *name) {
        QAction *action = m_atbChild->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_mnuIndietro = tool("mnuIndietro");
    m_mnuAvanti = tool("mnuAvanti");
    m_mnuStop = tool("mnuStop");
    m_mnuHome = tool("mnuHome");
    m_mnuAggiorna = tool("mnuAggiorna");
    m_mnuPreferiti = tool("mnuPreferiti");
    m_mnuChiudi = tool("mnuChiudi");

    m_txtURL->setObjectName(QStringLiteral("txtURL"));
    m_txtURL->setProperty(cKeyValidator::tagProperty, keytag::Http.toString());
    m_cmdVai->setObjectName(QStringLiteral("cmdVai"));
    m_cmdVai->setProperty("customPointer", true);
    // Outside a dialog this only draws the button as the default one; Enter is this window's.
    m_cmdVai->setDefault(true);
    m_webMain->setObjectName(QStringLiteral("webMain"));
    // A page from a file (a catalogue, a page someone mailed) must not read the other files
    // of the disk, the settings with the mail password among them, nor send anything out
    // through its scripts.
    QWebEngineSettings *pageSettings = m_webMain->settings();
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_stbBrowser->setObjectName(QStringLiteral("stbBrowser"));
    m_stbBrowser->setSizeGripEnabled(false);
    m_stbBrowser->addWidget(m_status, 1);

    connect(m_mnuIndietro, &QAction::triggered, m_webMain, &QWebEngineView::back);
    connect(m_mnuAvanti, &QAction::triggered, m_webMain, &QWebEngineView::forward);
    connect(m_mnuAggiorna, &QAction::triggered, m_webMain, &QWebEngineView::reload);
    connect(m_mnuStop, &QAction::triggered, this, &frmWebBrowser::stop);
    connect(m_mnuHome, &QAction::triggered, this, &frmWebBrowser::home);
    connect(m_mnuPreferiti, &QAction::triggered, this, &frmWebBrowser::chooseFavourite);
    connect(m_mnuChiudi, &QAction::triggered, this, &frmWebBrowser::closeWindow);
    connect(m_cmdVai, &QPushButton::clicked, this, &frmWebBrowser::go);
    connect(m_txtURL, &QLineEdit::textChanged, this, &frmWebBrowser::refreshTools);
    connect(m_webMain, &QWebEngineView::urlChanged, this, &frmWebBrowser::refreshTools);
    // The box follows the page through its links, back and forward, but never overwrites
    // what the user is typing.
    connect(m_webMain, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
        if (!m_txtURL->isModified() && !url.isEmpty())
            m_txtURL->setText(url.toDisplayString());
    });
    connect(m_webMain, &QWebEngineView::loadStarted, this,
            [this] { m_status->setText(uiText({"FINESTRA WEB BROWSER", "Connessione"}) + u' '); });
    connect(m_webMain, &QWebEngineView::loadFinished, this,
            [this] { m_status->setText(uiText({"FINESTRA WEB BROWSER", "Completata"}) + u' '); });
    // Saving and second windows have nowhere to go from here: the page's own menu leaves
    // them out instead of offering entries that would do nothing.
    for (const QWebEnginePage::WebAction action :
         {QWebEnginePage::SavePage, QWebEnginePage::ViewSource, QWebEnginePage::OpenLinkInNewWindow,
          QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewBackgroundTab,
          QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk})
        m_webMain->pageAction(action)->setVisible(false);
    // The page keeps its own history: its back and forward actions know when there is a
    // page to go to.
    for (const QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
        connect(m_webMain->pageAction(action), &QAction::changed, this, &frmWebBrowser::refreshTools);
    refreshTools();
}

void frmWebBrowser::Init()
{
    KeyFilter::install(this);
    setWindowTitle(uiText({"FINESTRA WEB BROWSER", "Titolo"}));
    m_cmdVai->setText(uiText({"FINESTRA WEB BROWSER", "Vai"}));
    DressTools({
        {m_mnuIndietro, {"FINESTRA WEB BROWSER", "Indietro"}, 301},
        {m_mnuAvanti, {"FINESTRA WEB BROWSER", "Avanti"}, 302},
        {m_mnuStop, {"FINESTRA WEB BROWSER", "Stop"}, 303},
        {m_mnuHome, {"FINESTRA WEB BROWSER", "Home"}, 304},
        {m_mnuAggiorna, {"FINESTRA WEB BROWSER", "Aggiorna"}, 305},
        {m_mnuPreferiti, {"FINESTRA WEB BROWSER", "Preferiti"}, 306},
        {m_mnuChiudi, {"MENU FILE", "Chiudi"}, 103},
    });
    SetHandPointers(this, true);
    refreshTools();
}

void frmWebBrowser::go()
{
    const QString address = m_txtURL->text();
    if (address.isEmpty())
        return;
    // Typed as people type them: "www.example.it" is a web site, "/home/…" a file. What
    // makes no address at all goes nowhere, like an empty box.
    const QUrl url = QUrl::fromUserInput(address);
    if (url.isValid()) {
        m_txtURL->setModified(false);
        m_webMain->load(url);
    }
}

QAction *frmWebBrowser::tool(const QString &name) const
{
    for (QAction *action : m_atbChild->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QString frmWebBrowser::statusText() const
{
    return m_status->text();
}

QString frmWebBrowser::homeAddress() const
{
    QSqlDatabase db = m_db;
    Result<QSqlQuery> firm = sql::query(
        db, QStringLiteral("SELECT %1 FROM %2").arg(schema::quoted("strSitoWeb"), schema::quoted("tblAnagraficaDitta")));
    // The table holds the firm's one row; an unreadable table is as good as a firm without a site.
    if (!firm) {
        qWarning("frmWebBrowser: %s", qPrintable(firm.error()));
    } else if (QSqlQuery &row = firm.value(); row.next()) {
        if (const QString site = row.value(0).toString().trimmed(); !site.isEmpty())
            return site;
    }
    const QString catalogue = settings::read(*settings::openStore(), Setting::LastCatalogue);
    if (!catalogue.isEmpty()) {
        const QFileInfo index(QDir(catalogue).filePath(QStringLiteral("index.html")));
        if (index.isFile())
            return QUrl::fromLocalFile(index.absoluteFilePath()).toString();
    }
    return QString::fromLatin1(blankPage);
}

void frmWebBrowser::stop()
{
    m_webMain->stop();
    m_txtURL->clear();
}

void frmWebBrowser::home()
{
    m_txtURL->setText(homeAddress());
    go();
}

void frmWebBrowser::chooseFavourite()
{
    frmSelezioneSitoWeb picker(m_db, this);
    picker.Init(m_txtURL);
    picker.exec();
}

// Back and forward are on only while the page's history has somewhere to go, Aggiorna once
// there is a page to load again, Vai while there is an address. Stop stays on: it empties
// the address even when nothing is loading.
void frmWebBrowser::refreshTools()
{
    m_mnuIndietro->setEnabled(m_webMain->pageAction(QWebEnginePage::Back)->isEnabled());
    m_mnuAvanti->setEnabled(m_webMain->pageAction(QWebEnginePage::Forward)->isEnabled());
    m_mnuAggiorna->setEnabled(!m_webMain->url().isEmpty());
    m_cmdVai->setEnabled(!m_txtURL->text().isEmpty());
}

void frmWebBrowser::closeWindow()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        unloadWidget(this);
}

void frmWebBrowser::keyPressEvent(QKeyEvent *event)
{
    // Enter anywhere but in the page is Vai; in the page it belongs to the page (its forms
    // and links), even when the page leaves it unused.
    const bool inPage = m_webMain->isAncestorOf(focusWidget()) || focusWidget() == m_webMain;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !inPage) {
        go();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmWebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A minimised window keeps its last layout.
    const auto *frame = qobject_cast<const QMdiSubWindow *>(parentWidget());
    if (isMinimized() || (frame && frame->isMinimized()))
        return;
    const int w = width();
    const int h = height();
    const int barHeight = m_atbChild->sizeHint().height();
    m_atbChild->setGeometry(0, 0, w, barHeight);

    const int rowTop = barHeight + 2;
    const int rowHeight = std::max(m_txtURL->sizeHint().height(), m_cmdVai->sizeHint().height());
    const int addressWidth = std::max(0, w - addressWidthTaken);
    m_txtURL->setGeometry(margin, rowTop, addressWidth, rowHeight);
    const int vaiLeft = margin + addressWidth + margin;
    m_cmdVai->setGeometry(vaiLeft, rowTop, std::max(0, w - margin - vaiLeft), rowHeight);

    m_webMain->setGeometry(pageLeft, rowTop + rowHeight + margin, std::max(0, w - pageWidthTaken),
                           std::max(0, h - pageHeightTaken));
    const int statusHeight = m_stbBrowser->sizeHint().height();
    m_stbBrowser->setGeometry(0, h - statusHeight, w, statusHeight);
}

} // namespace brenzola
