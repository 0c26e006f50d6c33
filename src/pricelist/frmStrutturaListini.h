#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/BackgroundWrite.h"
#include "core/Result.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PasteStore.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

class QMenu;
class QProgressBar;
class QTreeView;

namespace brenzola {

class BackgroundWrite;
class PriceListModel;
class WriteProgressStrip;

// The pane of the open price lists, docked in the main window: a view over the price-list
// model. The main window's commands call the operations below after checking the user's
// permission and asking for any confirmation; the pane itself never asks again. An operation
// chosen while what it acts on is not selected does nothing.
class frmStrutturaListini : public QWidget {
    Q_OBJECT

public:
    explicit frmStrutturaListini(QWidget *parent = nullptr);
    ~frmStrutturaListini() override;

    // Shows the lists left open, each closed until the user opens it, and sets the commands.
    void Init();

    QTreeView *tvwLivelli() const { return m_tvwLivelli; }
    PriceListModel *model() const { return m_model; }

    // The main window's context menu of a node; the pane pops it up over the tree.
    void setContextMenu(QMenu *menu);
    // The database the pane works on; the program's own connection unless set. Setting it
    // starts a new model over that database.
    void setDatabase(const QSqlDatabase &db);
    QSqlDatabase database() const;

    // Says which of the main window's commands the selected node, the undo store and the
    // clipboard allow, through commandStateChanged.
    void ShowMenu();

    // Whether the last deletion can be undone, and the node last copied (empty: none).
    bool undoAvailable() const;
    void setUndoAvailable(bool available);
    QString clipboardKey() const;
    void setClipboardKey(const QString &key);

    // True while a new level is being created: a second request meanwhile is ignored.
    bool isAddingLevel() const { return m_addingLevel; }
    // True while a write of the tree (a new level, paste, delete, undo) runs on its worker: the pane
    // shows its progress with "Annulla", and the commands that write wait for it to end.
    bool isWriting() const { return m_writing; }
    BackgroundWrite *backgroundWrite() const { return m_write; }

    // The node of that key, with the levels above it read first when needed; invalid when
    // the tree does not show it.
    QModelIndex findNode(const QString &key) const;
    static QString keyOf(const QModelIndex &node);
    // The picture the tree shows beside the node: that of its kind.
    QIcon pictureOf(const QModelIndex &node) const;
    // Selects the node (opening the levels above it) and shows it; false when not shown.
    bool selectNode(const QString &key);
    // Takes the node and everything below it out of the tree; nothing is written.
    void removeNode(const QString &key);
    // The rename of a node in place (see PriceListModel::rename); an error is shown.
    bool renameNode(const QString &key, const QString &text);

    QString selectedKey() const;                       // empty when nothing is selected
    QString nodeText(const QString &key) const;
    QString parentKey(const QString &key) const;       // empty for a list node or an unknown key
    std::optional<qint64> rootListId(const QString &key) const;

    void AddFolder();
    void AddFile();
    void AddElement();
    void ApriListini();
    void ChiudiListino();
    void PrintCurrentItem(const QString &key);
    void ShowProperties(const QString &key);
    // Deletes the selected node with everything below it into the undo store, and takes the
    // last deletion of this run back.
    void RemoveSelectedItem();
    void DoUndo();
    // Copy remembers the selected node; paste duplicates it where the selected node says
    // (see PriceListModel::paste).
    void CopiaNodo();
    void IncollaNodo();
    // Dragging: a drag starts only from a node that has a parent (lists stay put), with Shift
    // alone held; the drop follows PriceListModel::move. True when the node moved.
    bool canStartDrag(Qt::KeyboardModifiers modifiers) const;
    bool dropNode(const QString &draggedKey, const QString &targetKey);
    // The node a drag is over, shown highlighted; empty when none.
    QString dropHighlightKey() const { return m_dropHighlight; }

    // Opens a new explorer window on the selected list or level, through the opener the
    // main window installs (the pane does not know where windows go).
    void BrowseLevel();
    using ExplorerOpener = std::function<void(const QString &key)>;
    void setExplorerOpener(ExplorerOpener open);
    // Opens the web catalogue wizard for the selected list, through the opener the main
    // window installs.
    void ShowHTMLGenerator();
    using HtmlGeneratorOpener = std::function<void(qint64 listId)>;
    void setHtmlGeneratorOpener(HtmlGeneratorOpener open);
    void Rename();

    // The supplier windows, opened through the openers the main window installs, each given
    // the model and the selected node: the import into a level, the export of a list or a
    // level, and the cost change below a list or a level.
    void ImportSupplierList();
    void ExportList();
    void ChangeCosts();
    using NodeWindowOpener = std::function<void(PriceListModel *model, const QString &key)>;
    void setImportOpener(NodeWindowOpener open);
    void setExportOpener(NodeWindowOpener open);
    void setCostChangeOpener(NodeWindowOpener open);
    // Shows the list again from the database, after a change that added nodes to it; the
    // node that was selected stays selected when it is still there.
    void ReloadListino(qint64 listId);

    // Long work below a node reports here, and the pane's bar shows it: done of total, and
    // (0, 0) when the work is over.
    using Progress = std::function<void(int done, int total)>;
    Progress progress();
    // Runs a long write on the pane's worker, with its bar and its "Annulla"; the commands that
    // write wait meanwhile. Also for work of the main window on the whole database.
    Status runWrite(const BackgroundWrite::ControlledJob &write);

    // The three property dialogs, installed at start-up (the pane does not depend on them):
    // each opens its dialog modally with the model, a kind of opening (1 new, 2 existing)
    // and the node it opens on (the selected one).
    using DialogOpener = std::function<void(PriceListModel *model, int kind, const QString &key)>;
    void setListDialog(DialogOpener open);
    void setLevelDialog(DialogOpener open);
    void setItemDialog(DialogOpener open);
    // Given to every model the pane makes, for what a paste does to a copied item.
    void setPastedItemHook(pastestore::PastedItemHook hook);

signals:
    // Whether the main window's command of that key may run for what the pane shows now.
    void commandStateChanged(const QString &key, bool enabled);
    // The selected node changed (empty: nothing selected).
    void selectedNodeChanged(const QString &key);
    // A long write of the tree began or ended.
    void writingChanged(bool writing);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeModel(const QSqlDatabase &db);
    QModelIndex selectedIndex() const;
    bool showError(const Status &status);
    void popUpContextMenu(const QPoint &globalPosition);
    void onDoubleClick(const QModelIndex &index);
    void startDrag();
    void setDropHighlight(const QString &key);

    QTreeView *m_tvwLivelli;
    QProgressBar *m_pbrLivelli;
    BackgroundWrite *m_write;
    WriteProgressStrip *m_strip;
    PriceListModel *m_model = nullptr;
    QPointer<QMenu> m_contextMenu;
    std::optional<QSqlDatabase> m_database;
    QPixmap m_texture;
    QIcon m_images[3];   // list, level, item
    DialogOpener m_listDialog;
    DialogOpener m_levelDialog;
    DialogOpener m_itemDialog;
    pastestore::PastedItemHook m_pastedItem;
    ExplorerOpener m_explorerOpener;
    HtmlGeneratorOpener m_htmlGeneratorOpener;
    NodeWindowOpener m_importOpener;
    NodeWindowOpener m_exportOpener;
    NodeWindowOpener m_costChangeOpener;
    QString m_draggedKey;
    QString m_dropHighlight;
    QPoint m_pressPosition;
    bool m_mayDrag = false;
    bool m_addingLevel = false;
    bool m_writing = false;
};

} // namespace brenzola
