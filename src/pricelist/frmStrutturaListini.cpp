/*
 * Drives the price-list tree pane: a QTreeView over a PriceListModel, drawn by NodeDelegate with
 * one picture per node kind, with a progress bar above it and a write-progress strip below.
 * Commands from the main window act on the single selected node and open dialogs and windows
 * through opener callbacks set from outside. Afterwards they call ShowMenu, which reports through
 * commandStateChanged which commands the selection, undo and clipboard now allow. Every write the
 * model makes goes through runWrite, which runs it on a BackgroundWrite and brackets it with
 * writingChanged; removal, undo and paste refuse to start while m_writing is set. makeModel
 * replaces the model on construction, in Init and in setDatabase, and carries the undo state over.
 * Mouse handling, Shift-drag moves and F1 on the tree go through eventFilter.
 */
#include "pricelist/frmStrutturaListini.h"

#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "pricelist/NodeCommands.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/frmApriListini.h"
#include "ui/Helpers.h"
#include "ui/Pictures.h"
#include "ui/Services.h"
#include "ui/ReportPreview.h"
#include "ui/WindowHelpers.h"
#include "ui/WriteProgressStrip.h"

#include <QApplication>
#include <QDrag>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace brenzola {

namespace {

// Resource number of the picture that Init loads and paintEvent tiles behind the tree.
constexpr int texturePicture = 601;

// Maps a node kind to its index in m_images: list 0, level 1, item 2. A value outside the enum
// falls back to 0, the list picture.
int imageSlot(NodeKind kind)
{
    switch (kind) {
    case NodeKind::List:
        return 0;
    case NodeKind::Level:
        return 1;
    case NodeKind::Item:
        return 2;
    }
    return 0;
}

// The drag's own data: the key of the dragged node, for this tree only.
constexpr char draggedNodeFormat[] = "application/x-brenzola-node";

// Draws each node with the picture of its kind, highlights the node a drag is over, and
// hands a name typed in place to the pane, which stores it or refuses it: a refused name
// never reaches the node, so the old text stays.
class NodeDelegate : public QStyledItemDelegate {
public:
    // The pane is the delegate's QObject parent, so the delegate is deleted along with the pane.
    explicit NodeDelegate(frmStrutturaListini *pane) : QStyledItemDelegate(pane), m_pane(pane) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shown = option;
        // While a drag hovers over a node, that node is painted as selected even though the
        // selection model is unchanged.
        const QString highlighted = m_pane->dropHighlightKey();
        if (!highlighted.isEmpty() && frmStrutturaListini::keyOf(index) == highlighted)
            shown.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, shown, index);
    }

    // The edited text goes to the pane instead of the model, so the model changes only through
    // renameNode; when the rename is refused, the node keeps its old text.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (auto *field = qobject_cast<QLineEdit *>(editor))
            m_pane->renameNode(frmStrutturaListini::keyOf(index), field->text());
    }

protected:
    // The icon always comes from the pane's picture for the node's kind, whatever decoration the
    // model returns. decorationSize shrinks to what the icon really offers within the slot, so a
    // 16×16 icon in a 20×20 slot is drawn at 16×16.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = m_pane->pictureOf(index);
        option->decorationSize = option->icon.actualSize(option->decorationSize);
    }

private:
    frmStrutturaListini *m_pane;
};

} // namespace

frmStrutturaListini::frmStrutturaListini(QWidget *parent)
    : QWidget(parent)
    , m_tvwLivelli(new QTreeView(this))
    , m_pbrLivelli(new QProgressBar(this))
    , m_write(new BackgroundWrite(this))
    , m_strip(new WriteProgressStrip(this))
{
    setObjectName(QStringLiteral("frmStrutturaListini"));
    setProperty(help::property, help::treePane);

    m_pbrLivelli->setObjectName(QStringLiteral("pbrLivelli"));
    m_pbrLivelli->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar; progress() returns to this same idle state
    // whenever the total is 0 or less.
    m_pbrLivelli->setRange(0, 1);
    m_pbrLivelli->setValue(0);
    m_pbrLivelli->setFixedHeight(6);

    m_tvwLivelli->setObjectName(QStringLiteral("tvwLivelli"));
    m_tvwLivelli->setHeaderHidden(true);
    m_tvwLivelli->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of text beside a small picture; saying so spares the view from
    // measuring rows one by one.
    m_tvwLivelli->setUniformRowHeights(true);
    // Editing in place starts on a click on the node that is already selected, or on the
    // platform's edit key; a double click is not a trigger, so it stays free for onDoubleClick.
    m_tvwLivelli->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The right button shows the main window's node menu itself, without selecting; the
    // context-menu event would otherwise reach the main window and offer its tool bars.
    m_tvwLivelli->setContextMenuPolicy(Qt::PreventContextMenu);
    // Dragging is the pane's own (Shift held, nodes only from this tree).
    m_tvwLivelli->viewport()->setAcceptDrops(true);
    // The viewport filter takes the mouse and drag events; the filter on the tree itself takes F1.
    m_tvwLivelli->viewport()->installEventFilter(this);
    m_tvwLivelli->installEventFilter(this);
    connect(m_tvwLivelli, &QTreeView::doubleClicked, this, &frmStrutturaListini::onDoubleClick);

    // A thin margin lets the pane's texture frame the tree; the progress bar runs along the
    // top, as wide as the tree.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    layout->addWidget(m_pbrLivelli);
    layout->addWidget(m_tvwLivelli);
    // A long write shows its progress and "Annulla" below the tree, which stays usable.
    layout->addWidget(m_strip);
    // The strip shows the progress of m_write's jobs and offers to cancel them.
    m_strip->follow(m_write);

    // Before the settings are read (a pane made on its own) the default icon set stands.
    const TreeImageKeys keys = preferences().imageKeys.list.isEmpty() ? treeImageKeysFor(preferences().iconSet)
                                                                      : preferences().imageKeys;
    // The pictures are loaded once per pane; makeModel passes the same keys to each model it
    // builds.
    m_images[imageSlot(NodeKind::List)] = pictures::treeImage(keys.list);
    m_images[imageSlot(NodeKind::Level)] = pictures::treeImage(keys.level);
    m_images[imageSlot(NodeKind::Item)] = pictures::treeImage(keys.item);
    m_tvwLivelli->setItemDelegate(new NodeDelegate(this));

    // A model exists from construction onward, so the view and the commands always have one; Init
    // builds a fresh one later.
    makeModel(database());
}

frmStrutturaListini::~frmStrutturaListini()
{
    // The view would report its emptying to a pane half gone: it goes first, silently, and
    // the model after it. The pane's filters come off it first: a tree being destroyed still
    // sends events, and the filter would ask a half-destroyed tree for its viewport.
    m_tvwLivelli->viewport()->removeEventFilter(this);
    m_tvwLivelli->removeEventFilter(this);
    m_tvwLivelli->blockSignals(true);
    m_tvwLivelli->setModel(nullptr);
    delete m_tvwLivelli;
    // The model is created without a QObject parent in makeModel, so it is deleted here by hand,
    // after the view has let go of it.
    delete m_model;
}

void frmStrutturaListini::makeModel(const QSqlDatabase &db)
{
    const TreeImageKeys keys = preferences().imageKeys.list.isEmpty() ? treeImageKeysFor(preferences().iconSet)
                                                                      : preferences().imageKeys;
    // The new model is attached to the view before the old one is deleted, so the view never
    // points at a freed model; the undo state is copied across.
    PriceListModel *old = m_model;
    m_model = new PriceListModel(db, keys);
    // Every write the model makes is routed through runWrite, and so through the background
    // worker.
    m_model->setWriteRunner([this](const PriceListModel::Write &write) { return runWrite(write); });
    // The pane keeps the paste hook, so each replacement model receives it again.
    m_model->setPastedItemHook(m_pastedItem);
    m_tvwLivelli->setModel(m_model);
    if (old) {
        m_model->setUndoAvailable(old->undoAvailable(), old->lastDeletion());
        delete old;
    }
    // setModel gives the view a new selection model, so the selection handler has to be connected
    // again after every rebuild.
    connect(m_tvwLivelli->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ShowMenu();
        emit selectedNodeChanged(selectedKey());
    });
}

void frmStrutturaListini::Init()
{
    // The texture is loaded here rather than in the constructor; update repaints the margins with
    // it.
    m_texture = cLoadResPicture::LoadResPicture(texturePicture, PictureKind::Gif);
    update();

    const bool undo = m_model->undoAvailable();
    const auto deletion = m_model->lastDeletion();
    makeModel(database());
    m_model->setUndoAvailable(undo, deletion);
    // Fetching from the invalid root index loads the top level, the open lists; any load error is
    // reported once.
    m_model->fetchMore({});
    if (!m_model->lastError().isEmpty())
        services::messages().error(QStringLiteral("Brenzola"), m_model->lastError());
    ShowMenu();
}

void frmStrutturaListini::setContextMenu(QMenu *menu)
{
    m_contextMenu = menu;
}

void frmStrutturaListini::setDatabase(const QSqlDatabase &db)
{
    // Once set, this connection replaces the main database for database() and for every later
    // model.
    m_database = db;
    makeModel(db);
}

QSqlDatabase frmStrutturaListini::database() const
{
    // With no database set, each call returns the main database anew.
    return m_database ? *m_database : brenzola::database::mainDatabase();
}

void frmStrutturaListini::paintEvent(QPaintEvent *event)
{
    // Before Init loads the texture, or when it fails to load, the pane paints normally.
    if (m_texture.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The texture is tiled over the whole pane and shows in the 3-pixel margins around the tree.
    pictures::PatternFill(painter, m_texture, rect());
}

// ---- nodes ---------------------------------------------------------------------------------

QString frmStrutturaListini::keyOf(const QModelIndex &node)
{
    return PriceListModel::keyOf(node);
}

QIcon frmStrutturaListini::pictureOf(const QModelIndex &node) const
{
    if (!node.isValid())
        return {};
    // The node's kind is read as an int from NodeKindRole and turned into the index of its
    // picture.
    return m_images[imageSlot(NodeKind(node.data(PriceListModel::NodeKindRole).toInt()))];
}

QModelIndex frmStrutturaListini::findNode(const QString &key) const
{
    // An invalid index means that no node with this key is in the tree, for instance when its list
    // is not open.
    return m_model->reveal(key);
}

bool frmStrutturaListini::selectNode(const QString &key)
{
    const QModelIndex node = findNode(key);
    if (!node.isValid())
        return false;
    // Under single selection, making the node current also selects it, which fires the selection
    // handler: ShowMenu and selectedNodeChanged.
    m_tvwLivelli->setCurrentIndex(node);
    m_tvwLivelli->scrollTo(node);
    return true;
}

QModelIndex frmStrutturaListini::selectedIndex() const
{
    const QModelIndexList selected = m_tvwLivelli->selectionModel()->selectedIndexes();
    // With single selection and one column there is at most one selected index; when nothing is
    // selected, the result is invalid.
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

QString frmStrutturaListini::selectedKey() const
{
    return keyOf(selectedIndex());
}

QString frmStrutturaListini::nodeText(const QString &key) const
{
    // An unknown key gives an invalid index, whose text is empty.
    return findNode(key).data().toString();
}

QString frmStrutturaListini::parentKey(const QString &key) const
{
    // For a top-level list or an unknown key this is the key of an invalid index; the explorer
    // window treats an empty result as having no level above.
    return keyOf(findNode(key).parent());
}

std::optional<qint64> frmStrutturaListini::rootListId(const QString &key) const
{
    return m_model->listIdOf(findNode(key));
}

void frmStrutturaListini::removeNode(const QString &key)
{
    // This looks the node up with the model's index(key), not with reveal as findNode does.
    m_model->removeNode(m_model->index(key));
}

bool frmStrutturaListini::undoAvailable() const
{
    return m_model->undoAvailable();
}

void frmStrutturaListini::setUndoAvailable(bool available)
{
    m_model->setUndoAvailable(available);
    ShowMenu();
}

QString frmStrutturaListini::clipboardKey() const
{
    return m_model->clipboardKey();
}

void frmStrutturaListini::setClipboardKey(const QString &key)
{
    m_model->setClipboardKey(key);
    ShowMenu();
}

void frmStrutturaListini::setListDialog(DialogOpener open)
{
    m_listDialog = std::move(open);
}

void frmStrutturaListini::setLevelDialog(DialogOpener open)
{
    m_levelDialog = std::move(open);
}

void frmStrutturaListini::setItemDialog(DialogOpener open)
{
    m_itemDialog = std::move(open);
}

void frmStrutturaListini::setPastedItemHook(pastestore::PastedItemHook hook)
{
    m_pastedItem = std::move(hook);
    if (m_model)
        m_model->setPastedItemHook(m_pastedItem);
}

// True when all went well; otherwise the error is shown, or that nothing was written when the
// user cancelled.
bool frmStrutturaListini::showError(const Status &status)
{
    if (status)
        return true;
    // A cancelled write only brings an information message; anything else shows the status's error
    // text.
    if (BackgroundWrite::wasCancelled(status))
        services::messages().information(QStringLiteral("Brenzola"), uiText({"SCRITTURE IN CORSO", "Annullata"}));
    else
        services::messages().error(QStringLiteral("Brenzola"), status.error());
    return false;
}

// The write runs on the worker with a connection of its own while the window goes on; the
// main window keeps the commands that write disabled meanwhile.
Status frmStrutturaListini::runWrite(const BackgroundWrite::ControlledJob &write)
{
    // m_writing and writingChanged cover exactly the time runAndWait takes, and its status is
    // returned unchanged.
    m_writing = true;
    emit writingChanged(true);
    const Status done = m_write->runAndWait(database(), write);
    m_writing = false;
    emit writingChanged(false);
    return done;
}

frmStrutturaListini::Progress frmStrutturaListini::progress()
{
    // The callback holds the bar through a QPointer, so a call after the bar is gone does nothing.
    // For example, done 7 of total 5 is clamped to 5 of 5, and total 0 resets the bar to idle.
    // repaint draws at once rather than waiting for the next event-loop pass.
    return [bar = QPointer<QProgressBar>(m_pbrLivelli)](int done, int total) {
        if (!bar)
            return;
        if (total <= 0) {
            bar->setRange(0, 1);
            bar->setValue(0);
            return;
        }
        bar->setRange(0, total);
        bar->setValue(qBound(0, done, total));
        bar->repaint();
    };
}

// ---- commands ------------------------------------------------------------------------------

void frmStrutturaListini::ShowMenu()
{
    const SelectionKind kind = selectionKindOf(selectedKey());
    // Which commands are on depends on the kind of selection, on whether undo is available and on
    // whether a key is held in the clipboard.
    const QList<CommandState> states = menuStates(kind, m_model->undoAvailable(), !m_model->clipboardKey().isEmpty());
    for (const CommandState &state : states)
        emit commandStateChanged(state.key, state.enabled);
    // The supplier commands follow the same selection: an import goes into a level, an
    // export or a cost change covers a list or a level.
    const bool listOrLevel = kind == SelectionKind::List || kind == SelectionKind::Level;
    emit commandStateChanged(QStringLiteral("mnuStrumentiImportaListino"), kind == SelectionKind::Level);
    emit commandStateChanged(QStringLiteral("mnuStrumentiEsporta"), listOrLevel);
    emit commandStateChanged(QStringLiteral("mnuStrumentiVariazioneCosti"), listOrLevel);
}

void frmStrutturaListini::AddFolder()
{
    // Guards against a second request while the worker is still writing the first level.
    if (m_addingLevel)
        return;
    const QModelIndex selected = selectedIndex();
    const SelectionKind kind = selectionKindOf(keyOf(selected));
    // With nothing selected, the command adds a list instead; with an item selected, it adds an
    // item.
    if (kind == SelectionKind::None) {
        AddFile();
        return;
    }
    if (kind == SelectionKind::Item) {
        AddElement();
        return;
    }
    // The new level is written on the worker like every other write of the tree; a second
    // request arriving meanwhile is ignored.
    m_addingLevel = true;
    showError(m_model->createLevel(selected).status());
    m_addingLevel = false;
    ShowMenu();
}

void frmStrutturaListini::AddFile()
{
    // Mode 1 is what the add commands pass, mode 2 what ShowProperties passes; an unset opener
    // makes the command do nothing.
    if (m_listDialog)
        m_listDialog(m_model, 1, QString());
    ShowMenu();
}

void frmStrutturaListini::AddElement()
{
    const QString selected = selectedKey();
    const SelectionKind kind = selectionKindOf(selected);
    // Items are added only from a selected level or item, whose key goes to the dialog.
    if (kind != SelectionKind::Level && kind != SelectionKind::Item)
        return;
    if (m_itemDialog)
        m_itemDialog(m_model, 1, selected);
    ShowMenu();
}

void frmStrutturaListini::ShowProperties(const QString &key)
{
    // A caller naming a node selects it first, so that the tree shows what is being edited.
    if (!key.isEmpty() && !selectNode(key))
        return;
    // An empty key means the node that is already selected.
    const QString selected = selectedKey();
    switch (selectionKindOf(selected)) {
    case SelectionKind::List:
        if (m_listDialog)
            m_listDialog(m_model, 2, selected);
        break;
    case SelectionKind::Level:
        if (m_levelDialog)
            m_levelDialog(m_model, 2, selected);
        break;
    case SelectionKind::Item:
        if (m_itemDialog)
            m_itemDialog(m_model, 2, selected);
        break;
    case SelectionKind::None:
        return;
    }
    ShowMenu();
}

void frmStrutturaListini::PrintCurrentItem(const QString &key)
{
    // An empty key prints the selected node; a key that cannot be parsed prints nothing.
    const QString target = key.isEmpty() ? selectedKey() : key;
    const auto node = parseNodeKey(target);
    if (!node)
        return;
    std::optional<qint64> itemLevel;
    if (node->kind == NodeKind::Item) {
        // An item is printed with the id of the level above it; when its parent is not a level,
        // itemLevel stays empty.
        const auto level = parseNodeKey(parentKey(target));
        if (level && level->kind == NodeKind::Level)
            itemLevel = level->id;
    }
    const auto request = printRequest(*node, itemLevel);
    // Without a print request, nothing is printed.
    if (request)
        PrintReport(request->title, request->reportFile, request->formula);
}

void frmStrutturaListini::ChiudiListino()
{
    const QModelIndex selected = selectedIndex();
    // Only a selected list can be closed.
    if (selectionKindOf(keyOf(selected)) != SelectionKind::List)
        return;
    showError(m_model->closeList(selected));
    ShowMenu();
}

void frmStrutturaListini::RemoveSelectedItem()
{
    const QModelIndex selected = selectedIndex();
    if (!selected.isValid() || m_writing)
        return;
    // On failure the function returns before ShowMenu, so the menu states stay as they were.
    if (!showError(m_model->remove(selected)))
        return;
    ShowMenu();
}

void frmStrutturaListini::DoUndo()
{
    if (!m_model->undoAvailable() || m_writing)
        return;
    // Also after a failure: an undo another user's deletion overtook is no longer available.
    showError(m_model->undo());
    ShowMenu();
}

void frmStrutturaListini::CopiaNodo()
{
    m_model->copy(selectedIndex());
    ShowMenu();
}

void frmStrutturaListini::IncollaNodo()
{
    if (m_writing)
        return;
    // Only the paste's status is used; any node it returns is ignored.
    showError(m_model->paste(selectedIndex()).status());
    ShowMenu();
}

bool frmStrutturaListini::canStartDrag(Qt::KeyboardModifiers modifiers) const
{
    const QModelIndex selected = selectedIndex();
    // Only nodes with a parent (levels and items, never a top-level list) can be dragged, and only
    // with Shift alone; Shift+Ctrl refuses.
    return selected.isValid() && selected.parent().isValid() && modifiers == Qt::ShiftModifier;
}

void frmStrutturaListini::startDrag()
{
    // The Drop handler reads m_draggedKey; exec blocks until the drag ends, so the key is still
    // set when the drop arrives.
    m_draggedKey = selectedKey();
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(draggedNodeFormat), m_draggedKey.toLatin1());
    QDrag drag(m_tvwLivelli);
    drag.setMimeData(data);
    const QPixmap picture = cLoadResPicture::LoadResPicture(103, PictureKind::Icon);
    // When the picture loads, it replaces Qt's default drag image.
    if (!picture.isNull())
        drag.setPixmap(picture);
    drag.exec(Qt::MoveAction);
    // Whatever happened, the drag is over.
    m_draggedKey.clear();
    setDropHighlight(QString());
}

void frmStrutturaListini::setDropHighlight(const QString &key)
{
    // Repainting only on a change keeps each DragMove over the same node from redrawing the
    // viewport.
    if (key == m_dropHighlight)
        return;
    m_dropHighlight = key;
    m_tvwLivelli->viewport()->update();
}

bool frmStrutturaListini::dropNode(const QString &draggedKey, const QString &targetKey)
{
    const Result<bool> moved = m_model->move(findNode(draggedKey), findNode(targetKey));
    // True only when the write succeeded and the model reports the node as moved.
    return showError(moved.status()) && moved.value();
}

void frmStrutturaListini::BrowseLevel()
{
    const QString key = selectedKey();
    const SelectionKind kind = selectionKindOf(key);
    // The explorer opens only for a list or a level, and only once an opener is set.
    if ((kind == SelectionKind::List || kind == SelectionKind::Level) && m_explorerOpener)
        m_explorerOpener(key);
}

void frmStrutturaListini::ShowHTMLGenerator()
{
    const std::optional<ParsedNodeKey> node = parseNodeKey(selectedKey());
    // The HTML generator is given the list's id and opens only for a selected list.
    if (node && node->kind == NodeKind::List && m_htmlGeneratorOpener)
        m_htmlGeneratorOpener(node->id);
}

void frmStrutturaListini::setHtmlGeneratorOpener(HtmlGeneratorOpener open)
{
    m_htmlGeneratorOpener = std::move(open);
}

void frmStrutturaListini::ImportSupplierList()
{
    const QString key = selectedKey();
    if (selectionKindOf(key) == SelectionKind::Level && m_importOpener)
        m_importOpener(m_model, key);
    ShowMenu();
}

void frmStrutturaListini::ExportList()
{
    const QString key = selectedKey();
    const SelectionKind kind = selectionKindOf(key);
    if ((kind == SelectionKind::List || kind == SelectionKind::Level) && m_exportOpener)
        m_exportOpener(m_model, key);
}

void frmStrutturaListini::ChangeCosts()
{
    const QString key = selectedKey();
    const SelectionKind kind = selectionKindOf(key);
    if ((kind == SelectionKind::List || kind == SelectionKind::Level) && m_costChangeOpener)
        m_costChangeOpener(m_model, key);
    ShowMenu();
}

void frmStrutturaListini::setImportOpener(NodeWindowOpener open)
{
    m_importOpener = std::move(open);
}

void frmStrutturaListini::setExportOpener(NodeWindowOpener open)
{
    m_exportOpener = std::move(open);
}

void frmStrutturaListini::setCostChangeOpener(NodeWindowOpener open)
{
    m_costChangeOpener = std::move(open);
}

void frmStrutturaListini::ReloadListino(qint64 listId)
{
    const QModelIndex list = m_model->index(NodeKind::List, listId);
    // A list that is not open in the tree has no node, and nothing is reloaded.
    if (!list.isValid())
        return;
    // The key is kept rather than the index, and the node is found again by key after the reload.
    const QString selected = selectedKey();
    // reload returns an error text, which is empty on success; the list is expanded either way.
    if (const QString failed = m_model->reload(list); !failed.isEmpty())
        showError(Status::failure(failed));
    m_tvwLivelli->expand(list);
    if (!selected.isEmpty())
        selectNode(selected);
    ShowMenu();
}

void frmStrutturaListini::setExplorerOpener(ExplorerOpener open)
{
    m_explorerOpener = std::move(open);
}

void frmStrutturaListini::ApriListini()
{
    // The dialog is modal over the pane's top-level window and is destroyed on return; the menu
    // states are republished afterwards.
    frmApriListini dialog(m_model, window());
    dialog.Init();
    dialog.exec();
    ShowMenu();
}

bool frmStrutturaListini::renameNode(const QString &key, const QString &text)
{
    const Result<bool> renamed = m_model->rename(findNode(key), text);
    // NodeDelegate ignores this result; a refused rename simply leaves the old text in place.
    return showError(renamed.status()) && renamed.value();
}

void frmStrutturaListini::Rename()
{
    const QModelIndex selected = selectedIndex();
    if (selected.isValid()) {
        m_tvwLivelli->scrollTo(selected);
        // When the edit is committed, NodeDelegate::setModelData passes the text to renameNode.
        m_tvwLivelli->edit(selected);
    }
}

// ---- events --------------------------------------------------------------------------------

void frmStrutturaListini::onDoubleClick(const QModelIndex &index)
{
    // A node with children only opens or closes, which the tree does by itself.
    if (!index.isValid() || index != selectedIndex())
        return;
    // Children are loaded first, so a node that has not been expanded yet is not taken for a
    // childless one.
    if (m_model->canFetchMore(index))
        m_model->fetchMore(index);
    // Only a node without children opens its properties; the empty key means the selected node.
    if (m_model->rowCount(index) == 0)
        ShowProperties(QString());
}

void frmStrutturaListini::popUpContextMenu(const QPoint &globalPosition)
{
    // The menu states are refreshed before the menu shows, so its entries match the current
    // selection.
    ShowMenu();
    if (m_contextMenu)
        m_contextMenu->popup(globalPosition);
}

bool frmStrutturaListini::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tvwLivelli->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A drag starts only after a left press in the viewport and a movement of at least
            // startDragDistance in Manhattan length. With a distance of 10, going from (50,50) to
            // (55,53) gives 8, which is too short; going to (56,55) gives 11, and the drag starts.
            if (!m_mayDrag || !(mouse->buttons() & Qt::LeftButton)
                || (mouse->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
                break;
            // Each press gets a single try: even when canStartDrag refuses, no further moves try
            // again until the next press.
            m_mayDrag = false;
            if (!canStartDrag(mouse->modifiers()))
                break;
            startDrag();
            // Returning true keeps the view from seeing this move as a rubber-band or selection
            // gesture.
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // Drags from anywhere else, or without the node format, are refused; returning true
            // keeps the view's own drop handling out.
            if (drag->source() != m_tvwLivelli || !drag->mimeData()->hasFormat(QString::fromLatin1(draggedNodeFormat))) {
                drag->ignore();
                return true;
            }
            // The node under the pointer becomes the drop target; over empty space, the highlight
            // is the key of an invalid index.
            setDropHighlight(keyOf(m_tvwLivelli->indexAt(drag->position().toPoint())));
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            setDropHighlight(QString());
            break;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() == m_tvwLivelli) {
                // The target is the last highlighted node, as DragMove recorded it.
                dropNode(m_draggedKey, m_dropHighlight);
                drop->acceptProposedAction();
            }
            setDropHighlight(QString());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            // Any button but the left leaves the selection alone; going down, it shows the menu.
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (event->type() == QEvent::MouseButtonPress) {
                    m_draggedKey.clear();
                    // The press position is the starting point for the drag-distance check.
                    m_pressPosition = mouse->position().toPoint();
                    m_mayDrag = true;
                }
                // Left-button events go on to the view, so clicking, selecting and editing work as
                // usual.
                break;
            }
            // Only the press opens the menu; the release and double click of the other buttons are
            // swallowed as well.
            if (event->type() == QEvent::MouseButtonPress)
                popUpContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
        default:
            break;
        }
    } else if (watched == m_tvwLivelli) {
        // Accepting ShortcutOverride keeps F1 from firing the main window's shortcut and lets it
        // arrive as a KeyPress, which is when the page opens.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
                // F1 on the tree is the pane's own page, not the main window's help command.
                if (event->type() == QEvent::KeyPress)
                    OpenHelpPage(programFolder(), help::treePane);
                event->accept();
                return true;
            }
        }
    }
    // Every other event is passed on unfiltered.
    return QWidget::eventFilter(watched, event);
}

} // namespace brenzola
