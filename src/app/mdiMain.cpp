#include "app/mdiMain.h"

#include "app/Commands.h"
#include "app/frmAboutBox.h"
#include "app/frmGestioneUtenti.h"
#include "app/frmImpostazioniGenerali.h"
#include "contacts/frmAnagraficaDitta.h"
#include "contacts/frmMailEditor.h"
#include "contacts/frmRubrica.h"
#include "core/Backup.h"
#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "pricelist/frmCerca.h"
#include "pricelist/frmEsploraListino.h"
#include "pricelist/PriceListModel.h"
#include "supplier/frmEsportaListino.h"
#include "supplier/frmImportaListino.h"
#include "pricelist/frmStrutturaListini.h"
#include "pricing/Repricing.h"
#include "pricing/frmImpostazioniValute.h"
#include "pricing/frmProprietaListino.h"
#include "pricing/frmProprietaLivello.h"
#include "pricing/frmProprietaVoceListino.h"
#include "supplier/frmVariazioneCosti.h"
#include "supplier/frmVariazioniPrezzi.h"
#include "ui/Helpers.h"
#include "ui/Pictures.h"
#include "ui/ReportPreview.h"
#include "ui/Services.h"
#include "ui/WindowPlaces.h"
#include "web/frmAgendaInternet.h"
#include "web/frmGeneratoreHTML.h"
#include "web/frmWebBrowser.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QDockWidget>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace brenzola {

namespace {

constexpr int clientBackgroundPicture = 602;
constexpr int barTexturePicture = 601;
constexpr QSize smallestRestoredSize(800, 600);
// The tree band is 3200 twips wide; a twip is 1/1440 of an inch.
constexpr int treeBandTwips = 3200;

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

struct ShortcutBinding {
    const char *key;
    QKeyCombination keys;
    // Copy, paste, delete, undo and rename act on the selected node, so they listen only
    // while the tree has the focus: anywhere else the same keys belong to whatever field or
    // grid of a child window is being used.
    bool treeOnly;
};

const ShortcutBinding shortcutBindings[] = {
    {"mnuNuovoLivello", Qt::CTRL | Qt::Key_N, false},
    {"mnuFileApri", Qt::CTRL | Qt::Key_O, false},
    {"mnuModificaCopia", Qt::CTRL | Qt::Key_C, true},
    {"mnuModificaIncolla", Qt::CTRL | Qt::Key_V, true},
    {"mnuModificaElimina", QKeyCombination(Qt::Key_Delete), true},
    {"mnuModificaAnnulla", Qt::CTRL | Qt::Key_Z, true},
    {"mnuModificaCerca", Qt::CTRL | Qt::Key_F, false},
    {"mnuFileStampa", Qt::CTRL | Qt::Key_P, false},
    {"mnuGuidaInLinea", QKeyCombination(Qt::Key_F1), false},
    {"mnuRinomina", QKeyCombination(Qt::Key_F2), true},
};

} // namespace

mdiMain::mdiMain(QWidget *parent)
    : QMainWindow(parent),
      m_commands(this),
      m_exit([] { QCoreApplication::exit(0); }),
      m_mdiArea(new QMdiArea(this)),
      m_barTreeView(new QDockWidget(this)),
      m_treePane(new frmStrutturaListini(m_barTreeView))
{
    setObjectName(QStringLiteral("mdiMain"));
    setProperty(help::property, help::mainWindow);

    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdiArea);

    buildActions();
    buildBands();
    bindShortcuts();
    bindActions();
    applyMinimumSize();
    windowplaces::rememberPaneWidth(m_barTreeView);
}

mdiMain::~mdiMain() = default;

void mdiMain::buildActions()
{
    for (const CommandInfo &command : commandTable) {
        const QString key = command.keyText();
        auto *action = new QAction(this);
        action->setObjectName(key);
        connect(action, &QAction::triggered, this, [this, key] { m_commands.dispatch(key); });
        action->setEnabled(m_commands.isEnabled(key));
        m_actions.insert(key, action);
    }
    // One place decides what is enabled (the dispatcher); every copy of a tool follows it.
    connect(&m_commands, &CommandDispatcher::enabledChanged, this, [this](const QString &key, bool enabled) {
        if (QAction *a = action(key))
            a->setEnabled(enabled);
    });
}

void mdiMain::buildBands()
{
    for (const BandInfo &band : bandTable) {
        if (band.kind == BandKind::DropDown || band.kind == BandKind::SubMenu || band.kind == BandKind::ContextMenu) {
            auto *menu = new QMenu(this);
            menu->setObjectName(band.nameText());
            menu->installEventFilter(this);
            m_menus.insert(band.nameText(), menu);
        }
    }
    // A tool that opens a band (Nuovo › popNuovo) keeps its own key and action: chosen in a
    // tool bar it runs its command, and its arrow or menu entry shows the band.
    for (const CommandInfo &command : commandTable) {
        if (!command.submenu.empty())
            action(command.keyText())->setMenu(menuBand(command.submenuName()));
    }

    for (const BandInfo &band : bandTable) {
        const QString name = band.nameText();
        switch (band.kind) {
        case BandKind::MenuBar:
            menuBar()->setObjectName(name);
            for (const QString &key : band.toolKeys()) {
                const MenuTitleInfo *title = commands::findMenuTitle(key);
                QMenu *menu = menuBand(text(title->band));
                menu->menuAction()->setObjectName(key);
                menuBar()->addMenu(menu);
            }
            break;
        case BandKind::ToolBar: {
            auto *bar = new QToolBar(band.captionText(), this);
            bar->setObjectName(name);
            // Pictures only: the captions are the tool tips, and with captions under the
            // pictures the two bars would not fit the window's smallest width.
            bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
            fillToolBar(bar, name);
            addToolBar(Qt::TopToolBarArea, bar);
            m_toolBars.insert(name, bar);
            break;
        }
        case BandKind::StatusBar:
            statusBar()->setObjectName(name);
            break;
        case BandKind::DropDown:
        case BandKind::SubMenu:
        case BandKind::ContextMenu:
            fillMenu(menuBand(name), name);
            break;
        case BandKind::DockedPane:
            m_barTreeView->setObjectName(name);
            m_barTreeView->setWindowTitle(band.captionText());
            // Nothing in the menus brings a closed pane back, so it can move and float but
            // not be closed.
            m_barTreeView->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
            m_barTreeView->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
            m_barTreeView->setWidget(m_treePane);
            addDockWidget(Qt::LeftDockWidgetArea, m_barTreeView);
            break;
        }
    }
    m_treePane->setContextMenu(popNode());
    connect(m_treePane, &frmStrutturaListini::commandStateChanged, &m_commands, &CommandDispatcher::setEnabled);
    connect(m_treePane, &frmStrutturaListini::writingChanged, &m_commands, &CommandDispatcher::setWriting);
}

void mdiMain::fillMenu(QMenu *menu, const QString &band)
{
    for (const QString &key : commands::findBand(band)->toolKeys()) {
        if (key == commands::separatorText())
            menu->addSeparator();
        else
            menu->addAction(action(key));
    }
}

void mdiMain::fillToolBar(QToolBar *bar, const QString &band)
{
    for (const QString &key : commands::findBand(band)->toolKeys()) {
        if (key == commands::separatorText()) {
            bar->addSeparator();
            continue;
        }
        QAction *tool = action(key);
        bar->addAction(tool);
        if (tool->menu()) {
            if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(tool)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void mdiMain::bindShortcuts()
{
    QTreeView *tree = m_treePane->tvwLivelli();
    for (const ShortcutBinding &binding : shortcutBindings) {
        QAction *tool = action(QString::fromUtf8(binding.key));
        tool->setShortcut(QKeySequence(binding.keys));
        if (binding.treeOnly) {
            tool->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            tree->addAction(tool);
        } else {
            tool->setShortcutContext(Qt::WindowShortcut);
            addAction(tool);
        }
    }
}

void mdiMain::bindActions()
{
    const auto tree = [this](void (frmStrutturaListini::*operation)()) {
        return [this, operation] { (m_treePane->*operation)(); };
    };
    const auto set = [this](const char *key, std::function<void()> run) {
        m_commands.setAction(QString::fromUtf8(key), std::move(run));
    };

    set("mnuFileNuovo", tree(&frmStrutturaListini::AddFolder));
    set("mnuFileApri", tree(&frmStrutturaListini::ApriListini));
    set("mnuFileChiudi", tree(&frmStrutturaListini::ChiudiListino));
    set("mnuFileStampa", [this] { m_treePane->PrintCurrentItem(QString()); });
    // Printing shows the preview first, from which the user prints: the preview is the
    // same command, and so is on whenever Stampa is.
    set("mnuFileAnteprimaDiStampa", [this] { m_treePane->PrintCurrentItem(QString()); });
    set("mnuFileProprietà", [this] { m_treePane->ShowProperties(QString()); });
    set("mnuNuovoListino", tree(&frmStrutturaListini::AddFile));
    set("mnuNuovoLivello", tree(&frmStrutturaListini::AddFolder));
    set("mnuNuovoVoceListino", tree(&frmStrutturaListini::AddElement));
    set("mnuModificaAnnulla", tree(&frmStrutturaListini::DoUndo));
    set("mnuModificaCopia", tree(&frmStrutturaListini::CopiaNodo));
    set("mnuModificaIncolla", tree(&frmStrutturaListini::IncollaNodo));
    set("mnuVisualizzaEsploraListino", tree(&frmStrutturaListini::BrowseLevel));
    set("mnuModificaElimina", tree(&frmStrutturaListini::RemoveSelectedItem));
    set("mnuRinomina", tree(&frmStrutturaListini::Rename));

    set("mnuFileImpostaStampante", [this] { ShowPrinterSetup(this); });
    // Ends the event loop straight away: the child windows are destroyed with the frame
    // without being asked to close, so a change in progress is dropped, as "Esci" promises.
    set("mnuFileEsci", [this] { m_exit(); });
    set("mnuGuidaInLinea", [this] { showHelp(); });
    set("mnuSommario", [] { OpenHelpPage(programFolder(), help::index, true); });
    set("mnuFileBackup", [this] { backupDatabase(); });
    set("mnuFileRipristina", [this] { restoreDatabase(); });
    // mnuTavrenLiveUpdate gets no action, and so stays disabled: there is no live-update
    // library on this platform to call. The commands that open a window get their action
    // when the window is registered.
}

void mdiMain::bindWindowCommands(const QString &name)
{
    for (const CommandInfo &command : commandTable) {
        if (command.windowName() == name)
            m_commands.setAction(command.keyText(), [this, name] { openWindow(name); });
    }
}

void mdiMain::registerProgramWindows()
{
    registerDialog<frmAboutBox>(QStringLiteral("frmAboutBox"));
    registerDialog<frmImpostazioniGenerali>(QStringLiteral("frmImpostazioniGenerali"));
    registerChildWindow(
        QStringLiteral("frmRubrica"), [this] { return new frmRubrica(m_treePane->database()); },
        [](QWidget *window) { static_cast<frmRubrica *>(window)->Init(); });
    registerChildWindow(
        QStringLiteral("frmMailEditor"), [this] { return new frmMailEditor(m_treePane->database()); },
        [](QWidget *window) { static_cast<frmMailEditor *>(window)->Init(); });
    registerChildWindow(
        QStringLiteral("frmAgendaInternet"), [this] { return new frmAgendaInternet(m_treePane->database()); },
        [](QWidget *window) { static_cast<frmAgendaInternet *>(window)->Init(); });
    registerChildWindow(
        QStringLiteral("frmWebBrowser"), [this] { return new frmWebBrowser(m_treePane->database()); },
        [](QWidget *window) { static_cast<frmWebBrowser *>(window)->Init(); });
    registerChildWindow(
        QStringLiteral("frmAnagraficaDitta"), [this] { return new frmAnagraficaDitta(m_treePane->database()); },
        [](QWidget *window) { static_cast<frmAnagraficaDitta *>(window)->Init(); });
    registerChildWindow(
        QStringLiteral("frmImpostazioniValute"), [this] { return new frmImpostazioniValute(m_treePane->database()); },
        [](QWidget *window) { static_cast<frmImpostazioniValute *>(window)->Init(); });
    registerChildWindow(
        QStringLiteral("frmGestioneUtenti"), [this] { return new frmGestioneUtenti(m_treePane->database()); },
        [](QWidget *window) { static_cast<frmGestioneUtenti *>(window)->Init(); });
    registerChildWindow(
        QStringLiteral("frmCerca"), [this] { return new frmCerca(m_treePane); },
        [](QWidget *window) { static_cast<frmCerca *>(window)->Init(); });
    // The property dialogs parent on the pane and report their hand-down on its bar.
    m_treePane->setListDialog([this](PriceListModel *model, int kind, const QString &key) {
        frmProprietaListino dialog(model->database(), m_treePane);
        dialog.setProgress(m_treePane->progress());
        dialog.Init(model, key, kind);
        dialog.exec();
    });
    m_treePane->setLevelDialog([this](PriceListModel *model, int kind, const QString &key) {
        frmProprietaLivello dialog(model->database(), m_treePane);
        dialog.setProgress(m_treePane->progress());
        dialog.Init(model, kind, key);
        dialog.exec();
    });
    m_treePane->setPastedItemHook(&RoundPastedItem);
    // Every explorer is a window of its own, each keeping its own place.
    m_treePane->setExplorerOpener([this](const QString &key) {
        auto *explorer = new frmEsploraListino(m_treePane);
        QMdiSubWindow *frame = m_mdiArea->addSubWindow(explorer);
        explorer->Init(key);
        frame->show();
        windowplaces::placeChildWindow(frame);
        m_mdiArea->setActiveSubWindow(frame);
    });
    m_treePane->setHtmlGeneratorOpener([this](qint64 listId) {
        frmGeneratoreHTML wizard(m_treePane->database(), this);
        wizard.Init(QString::number(listId));
        wizard.exec();
    });
    m_commands.setAction(QStringLiteral("mnuStrumentiGeneratoreHTML"), [this] { m_treePane->ShowHTMLGenerator(); });
    m_treePane->setImportOpener([this](PriceListModel *model, const QString &key) {
        frmImportaListino dialog(model->database(), m_treePane);
        dialog.Init(model, key);
        dialog.exec();
    });
    m_commands.setAction(QStringLiteral("mnuStrumentiImportaListino"), [this] { m_treePane->ImportSupplierList(); });
    m_treePane->setExportOpener([this](PriceListModel *model, const QString &key) {
        frmEsportaListino dialog(model->database(), m_treePane);
        dialog.Init(model, key);
        dialog.exec();
    });
    m_commands.setAction(QStringLiteral("mnuStrumentiEsporta"), [this] { m_treePane->ExportList(); });
    m_treePane->setCostChangeOpener([this](PriceListModel *model, const QString &key) {
        frmVariazioneCosti dialog(model->database(), m_treePane);
        dialog.Init(model, key, m_treePane->progress());
        dialog.exec();
    });
    m_commands.setAction(QStringLiteral("mnuStrumentiVariazioneCosti"), [this] { m_treePane->ChangeCosts(); });
    m_commands.setAction(QStringLiteral("mnuStrumentiVariazioniPrezzi"), [this] {
        // The list selected in the tree comes chosen.
        frmVariazioniPrezzi dialog(m_treePane->database(), this);
        PriceListModel *model = m_treePane->model();
        dialog.Init(model ? model->listIdOf(model->index(m_treePane->selectedKey())).value_or(0) : 0);
        dialog.exec();
    });
    m_treePane->setItemDialog([this](PriceListModel *model, int kind, const QString &key) {
        frmProprietaVoceListino dialog(model->database(), m_treePane);
        dialog.Init(model, kind, key);
        dialog.exec();
    });
}

void mdiMain::Init()
{
    setWindowTitle(QStringLiteral("Brenzola [") + CurrentUser().displayName + u']');
    setWindowIcon(pictures::windowIcon());
    applyTexts();
    applyPictures();
    refreshRights();
    resizeDocks({m_barTreeView}, {windowplaces::paneWidth(m_barTreeView, treeBandTwips * logicalDpiX() / 1440)},
                Qt::Horizontal);
}

void mdiMain::applyTexts()
{
    for (const MenuTitleInfo &title : menuTitleTable)
        menuBand(text(title.band))->setTitle(uiText(title.caption));
    for (const CommandInfo &command : commandTable) {
        QAction *tool = action(command.keyText());
        // Menus show text(), tool buttons iconText(): one action carries both captions.
        tool->setText(command.captionText());
        tool->setIconText(command.toolBarCaptionText());
        applyToolTip(command);
    }
}

void mdiMain::applyToolTip(const CommandInfo &command)
{
    const Permission missing = m_commands.missingPermission(command.keyText());
    action(command.keyText())
        ->setToolTip(missing == Permission::None ? command.toolTipText() : deniedToolTip(command.toolTipText(), missing));
}

void mdiMain::refreshRights()
{
    for (const CommandInfo &command : commandTable) {
        action(command.keyText())->setEnabled(m_commands.isEnabled(command.keyText()));
        applyToolTip(command);
    }
}

void mdiMain::applyPictures()
{
    const QPixmap background = cLoadResPicture::LoadResPicture(clientBackgroundPicture, PictureKind::Gif);
    if (!background.isNull())
        m_mdiArea->setBackground(QBrush(background));

    // The bars' texture goes through a style sheet: the styles paint tool bars with a gradient
    // made from the palette's colour, which a pattern brush would turn black.
    if (!cLoadResPicture::LoadResPicture(barTexturePicture, PictureKind::Gif).isNull()) {
        const QString texture = QStringLiteral("background-image: url(:/gif/%1);").arg(barTexturePicture);
        menuBar()->setStyleSheet(QStringLiteral("QMenuBar { %1 }").arg(texture));
        for (QToolBar *bar : std::as_const(m_toolBars))
            bar->setStyleSheet(QStringLiteral("QToolBar { %1 border: none; }").arg(texture));
    }

    for (const CommandInfo &command : commandTable) {
        QAction *tool = action(command.keyText());
        tool->setIcon(command.picture ? pictures::icon(command.picture) : QIcon());
    }
    // Nuovo shows its picture on the tool-bar button only; its menu entries have none.
    action(QStringLiteral("mnuFileNuovo"))->setIconVisibleInMenu(false);
}

void mdiMain::registerChildWindow(const QString &name, WindowFactory create, WindowInit init)
{
    m_childWindows.insert(name, {std::move(create), std::move(init)});
    bindWindowCommands(name);
}

void mdiMain::setDialogOpener(const QString &name, DialogOpener open)
{
    m_dialogs.insert(name, std::move(open));
    bindWindowCommands(name);
}

void mdiMain::setExitHandler(std::function<void()> exit)
{
    m_exit = std::move(exit);
}

QWidget *mdiMain::findChildWindow(const QString &name) const
{
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    const auto found = std::find_if(windows.begin(), windows.end(), [&name](QMdiSubWindow *window) {
        // A window closed a moment ago waits for its deletion hidden; it no longer counts.
        return !window->isHidden() && window->widget() && window->widget()->objectName() == name;
    });
    return found == windows.end() ? nullptr : (*found)->widget();
}

QWidget *mdiMain::openWindow(const QString &name)
{
    if (m_dialogs.contains(name)) {
        const DialogOpener open = m_dialogs.value(name);
        open(this);
        return nullptr;
    }
    if (!m_childWindows.contains(name))
        return nullptr;
    const ChildWindow registered = m_childWindows.value(name);

    if (QWidget *window = findChildWindow(name)) {
        registered.init(window);
        auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        if (frame->isMinimized())
            frame->showNormal();
        m_mdiArea->setActiveSubWindow(frame);
        return window;
    }

    QWidget *window = registered.create();
    window->setObjectName(name);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *frame = m_mdiArea->addSubWindow(window);
    registered.init(window);
    frame->show();
    windowplaces::placeChildWindow(frame);
    m_mdiArea->setActiveSubWindow(frame);
    return window;
}

void mdiMain::showHelp()
{
    int page = property(help::property).toInt();
    if (QMdiSubWindow *frame = m_mdiArea->currentSubWindow(); frame && frame->widget()) {
        const QVariant childPage = frame->widget()->property(help::property);
        if (childPage.isValid())
            page = childPage.toInt();
    }
    OpenHelpPage(programFolder(), page);
}

void mdiMain::backupDatabase()
{
    const QString caption = commands::find(QStringLiteral("mnuFileBackup"))->confirmationCaption();
    FileDialogOptions options;
    options.title = StripAmpersand(commands::find(QStringLiteral("mnuFileBackup"))->captionText());
    options.filter = uiText({"BACKUP E RIPRISTINO", "Filtro"});
    options.kind = QStringLiteral("Backup");
    options.initialPath = QDir(settings::startFolder(options.kind))
                              .filePath(QStringLiteral("Brenzola-%1.db")
                                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"))));
    const std::optional<QString> path = services::dialogs().saveFile(options);
    if (!path || path->isEmpty())
        return;
    Result<QList<backup::TableRows>> written = Result<QList<backup::TableRows>>::failure(QString());
    const Status done = m_treePane->runWrite([&](QSqlDatabase &own, const WriteControl &control) {
        written = backup::write(own, *path, control);
        return written.status();
    });
    if (BackgroundWrite::wasCancelled(done))
        return;
    if (!done) {
        services::messages().error(caption, done.error());
        return;
    }
    services::messages().information(
        caption, uiText({"BACKUP E RIPRISTINO", "Backup Scritto"}).arg(QDir::toNativeSeparators(*path)) + u'\n'
                     + backup::describe(written.value()));
}

void mdiMain::restoreDatabase()
{
    const CommandInfo *command = commands::find(QStringLiteral("mnuFileRipristina"));
    const QString caption = command->confirmationCaption();
    FileDialogOptions options;
    options.title = StripAmpersand(command->captionText());
    options.filter = uiText({"BACKUP E RIPRISTINO", "Filtro"});
    options.kind = QStringLiteral("Backup");
    const std::optional<QString> path = services::dialogs().openFile(options);
    if (!path || path->isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<backup::FileSummary> summary = backup::inspect(*path);
    QApplication::restoreOverrideCursor();
    if (!summary) {
        services::messages().error(caption, summary.error());
        return;
    }
    const QString question = uiText({"BACKUP E RIPRISTINO", "Conferma Ripristino"})
                                 .arg(QFileInfo(*path).fileName(), QLocale().toString(summary->written, QLocale::ShortFormat))
                             + QStringLiteral("\n\n") + backup::describe(summary->rows);
    if (!services::messages().confirm(caption, question))
        return;
    // The windows open on the old content go first, each by its own close rule.
    m_mdiArea->closeAllSubWindows();
    if (!m_mdiArea->subWindowList().isEmpty())
        return;
    Result<backup::Restored> restored = Result<backup::Restored>::failure(QString());
    const Status done = m_treePane->runWrite([&](QSqlDatabase &own, const WriteControl &control) {
        restored = backup::restore(own, *path, backup::safetyFolder(own), control);
        return restored.status();
    });
    if (BackgroundWrite::wasCancelled(done))
        return;
    if (!done) {
        services::messages().error(caption, done.error());
        return;
    }
    // The tree shows the lists the restored database has open. The deletion it could take
    // back was made in the content the restore replaced.
    m_treePane->setUndoAvailable(false);
    m_treePane->Init();
    services::messages().information(
        caption, uiText({"BACKUP E RIPRISTINO", "Ripristinato"}).arg(QDir::toNativeSeparators(*path)) + u'\n'
                     + backup::describe(restored->rows) + QStringLiteral("\n\n")
                     + uiText({"BACKUP E RIPRISTINO", "Stato Precedente"}).arg(QDir::toNativeSeparators(restored->previousState)));
}

void mdiMain::closeEvent(QCloseEvent *event)
{
    // A long write of the tree ends (or is cancelled with its "Annulla") before the program does.
    if (m_treePane->isWriting()) {
        event->ignore();
        return;
    }
    // Each child window applies its own close rule; one that refuses keeps the frame open.
    m_mdiArea->closeAllSubWindows();
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    const bool refused = std::any_of(windows.begin(), windows.end(), [](QMdiSubWindow *window) {
        return !window->isHidden();
    });
    event->setAccepted(!refused);
}

bool mdiMain::eventFilter(QObject *watched, QEvent *event)
{
    // Menus keep their tool tips to themselves (an entry's tip is its own caption), except
    // for an entry greyed out for want of a right: there the tip says which right it needs.
    if (event->type() == QEvent::ToolTip) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            const auto *help = static_cast<QHelpEvent *>(event);
            QAction *entry = menu->actionAt(help->pos());
            if (entry && !entry->isEnabled() && m_commands.missingPermission(entry->objectName()) != Permission::None)
                QToolTip::showText(help->globalPos(), entry->toolTip(), menu, menu->actionGeometry(entry));
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void mdiMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        applyMinimumSize();
}

// The restored window never gets smaller than 800 × 600: as a minimum size the window
// manager refuses the smaller sizes outright instead of showing them and snapping back.
// Minimised, maximised or full-screen, the window keeps whatever size the screen gives it,
// even on a screen smaller than that.
void mdiMain::applyMinimumSize()
{
    const bool restored = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    setMinimumSize(restored ? smallestRestoredSize : QSize(0, 0));
}

} // namespace brenzola
