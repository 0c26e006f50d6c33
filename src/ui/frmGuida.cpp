/*
 * Builds the help window: a toolbar with back, forward, index and close actions above a text
 * browser that shows local help pages. The constructor wires the actions to the browser's history
 * and to the window. refreshTools keeps the actions enabled in step with that history and with the
 * remembered help folder. showPage records the page's folder, which showIndex then uses to open
 * index.html. followModalWindow reparents the window under a modal window while keeping its place
 * and visibility, and leaveModalWindow, run when a followed QDialog finishes, hands the window to
 * the next modal window in front or to none.
 */
#include "ui/frmGuida.h"

#include "core/LanguageStrings.h"
#include "ui/WindowPictures.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace brenzola {

// Qt::Window keeps this a separate top-level window even when a parent is given; every tool and
// the browser are children of it.
frmGuida::frmGuida(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_barToolbar(new QToolBar(this))
    , m_mnuIndietro(new QAction(this))
    , m_mnuAvanti(new QAction(this))
    , m_mnuSommario(new QAction(this))
    , m_mnuChiudi(new QAction(this))
    , m_txtGuida(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmGuida"));
    // Reading the help never keeps the program running once its main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 560);

    m_barToolbar->setObjectName(QStringLiteral("barToolbar"));
    m_barToolbar->setMovable(false);
    m_barToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // These object names are what tool() matches; renaming one makes tool() return null for the
    // old name.
    m_mnuIndietro->setObjectName(QStringLiteral("mnuIndietro"));
    m_mnuAvanti->setObjectName(QStringLiteral("mnuAvanti"));
    m_mnuSommario->setObjectName(QStringLiteral("mnuSommario"));
    m_mnuChiudi->setObjectName(QStringLiteral("mnuChiudi"));
    m_barToolbar->addActions({m_mnuIndietro, m_mnuAvanti, m_mnuSommario});
    m_barToolbar->addSeparator();
    m_barToolbar->addAction(m_mnuChiudi);
    m_mnuIndietro->setShortcut(QKeySequence::Back);
    m_mnuAvanti->setShortcut(QKeySequence::Forward);

    m_txtGuida->setObjectName(QStringLiteral("txtGuida"));
    // Links to the web or to a mail address belong to the desktop's programs.
    m_txtGuida->setOpenExternalLinks(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_barToolbar);
    layout->addWidget(m_txtGuida, 1);

    connect(m_mnuIndietro, &QAction::triggered, m_txtGuida, &QTextBrowser::backward);
    connect(m_mnuAvanti, &QAction::triggered, m_txtGuida, &QTextBrowser::forward);
    connect(m_mnuSommario, &QAction::triggered, this, &frmGuida::showIndex);
    connect(m_mnuChiudi, &QAction::triggered, this, &QWidget::close);
    connect(m_txtGuida, &QTextBrowser::historyChanged, this, &frmGuida::refreshTools);
    connect(m_txtGuida, &QTextBrowser::sourceChanged, this, &frmGuida::refreshTools);
    // Before any page is shown the history is empty and m_folder is empty, so this first call
    // leaves back, forward and index disabled.
    refreshTools();
}

// The actions are created without text or picture; until this runs they show nothing in the
// toolbar.
void frmGuida::Init()
{
    setWindowTitle(uiText({"FINESTRE E AIUTO", "Guida"}));
    DressTools({
        {m_mnuIndietro, {"FINESTRE E AIUTO", "Indietro"}, 301},
        {m_mnuAvanti, {"FINESTRE E AIUTO", "Avanti"}, 302},
        {m_mnuSommario, {"MENU AIUTO", "Sommario"}, 128},
        {m_mnuChiudi, {"MENU FILE", "Chiudi"}, 103},
    });
    SetHandPointers(this, true);
}

void frmGuida::showPage(const QString &path)
{
    const QFileInfo page(path);
    // The folder is taken even when the page is missing, so the index tool still looks for
    // index.html there; the search path lets relative names in the shown HTML resolve in that
    // folder.
    m_folder = page.absolutePath();
    m_txtGuida->setSearchPaths({m_folder});
    if (!page.isFile()) {
        // Said in the window itself: an empty window would look like a help that is not there.
        m_txtGuida->setHtml(QStringLiteral("<p>%1</p>")
                                .arg(uiText({"FINESTRE E AIUTO", "Pagina Mancante"}).arg(path.toHtmlEscaped())));
        // m_folder changed without a new source being set, so the tools are refreshed here by
        // hand.
        refreshTools();
        return;
    }
    m_txtGuida->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

void frmGuida::showIndex()
{
    // Before any showPage this does nothing; a missing index.html gets the missing-page message
    // like any other page.
    if (!m_folder.isEmpty())
        showPage(QDir(m_folder).filePath(QStringLiteral("index.html")));
}

void frmGuida::followModalWindow(QWidget *modal)
{
    // Following itself would make the window its own parent.
    if (modal == this)
        return;
    // Drops every connection from the previous modal window to this one, so its finished signal no
    // longer calls leaveModalWindow.
    if (m_modal)
        disconnect(m_modal, nullptr, this, nullptr);
    m_modal = modal;
    // Only a QDialog reports when it is done; another modal widget is followed until the next
    // call.
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        connect(dialog, &QDialog::finished, this, &frmGuida::leaveModalWindow);
    // Already under that window, or already under none when modal is null: there is nothing to
    // move.
    if (parentWidget() == modal)
        return;
    const bool shown = isVisible();
    const QRect place = geometry();
    // setParent hides the widget; the window flags are passed again so it stays a top-level
    // window, and the old geometry and visibility are put back after it.
    setParent(modal, windowFlags());
    setGeometry(place);
    if (shown)
        show();
}

void frmGuida::leaveModalWindow()
{
    // The modal window in front now, if any, is the one the user goes back to.
    QWidget *next = QApplication::activeModalWidget();
    // While finished is being emitted the finishing dialog can still be the active modal widget;
    // in that case the window goes back to no parent.
    followModalWindow(next == m_modal ? nullptr : next);
}

QAction *frmGuida::tool(const QString &name) const
{
    for (QAction *action : m_barToolbar->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QString frmGuida::currentPage() const
{
    // A source that is not a local file gives an empty string.
    return m_txtGuida->source().toLocalFile();
}

void frmGuida::refreshTools()
{
    m_mnuIndietro->setEnabled(m_txtGuida->isBackwardAvailable());
    m_mnuAvanti->setEnabled(m_txtGuida->isForwardAvailable());
    // The index becomes available once any showPage has run, even for a missing page.
    m_mnuSommario->setEnabled(!m_folder.isEmpty());
}

} // namespace brenzola
