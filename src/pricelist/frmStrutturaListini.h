#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "pricelist/ListLoader.h"
#include "pricelist/NodeKey.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

class QMenu;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace brenzola {

// The pane of the open price lists, docked in the main window. The main window's commands
// call the operations below after checking the user's permission and asking for any
// confirmation; the pane itself never asks again. An operation chosen while what it acts on
// is not selected does nothing.
class frmStrutturaListini : public QWidget {
    Q_OBJECT

public:
    explicit frmStrutturaListini(QWidget *parent = nullptr);
    ~frmStrutturaListini() override;

    // Shows every list left open, each with its levels and items, and sets the commands.
    void Init();

    QTreeWidget *tvwLivelli() const { return m_tvwLivelli; }

    // The main window's context menu of a node; the pane pops it up over the tree.
    void setContextMenu(QMenu *menu);
    // The database the pane works on; the program's own connection unless set.
    void setDatabase(const QSqlDatabase &db);

    // Adds the levels and items of a list under its node, which must already be in the tree.
    void OpenListino(qint64 listId);
    // Says which of the main window's commands the selected node, the undo store and the
    // clipboard allow, through commandStateChanged.
    void ShowMenu();

    // Whether the last deletion can be undone, and the node last copied (empty: none).
    bool undoAvailable() const { return m_undoAvailable; }
    void setUndoAvailable(bool available);
    QString clipboardKey() const { return m_clipboardKey; }
    void setClipboardKey(const QString &key);

    // True while a new level is being created: a second request meanwhile is ignored.
    bool isAddingLevel() const { return m_addingLevel; }

    QTreeWidgetItem *findNode(const QString &key) const;
    static QString keyOf(const QTreeWidgetItem *item);
    // Takes the node and everything below it out of the tree.
    void removeNode(const QString &key);
    // The rename of a node in place: refused (false, nothing changes) without the right to
    // write, for an empty name or one holding % < > \ / [ ]; otherwise the record keeps as
    // much of the name as its column holds and the node shows all of it.
    bool renameNode(const QString &key, const QString &text);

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
    // Copy remembers the selected node; paste duplicates its records as they are then, where
    // the selected node says: a list as a new list; a level under the selected level (or at
    // the top of the selected list or of the selected item's list); an item into the
    // selected level or the selected item's level. A level or an item with nothing selected,
    // or an item onto a list node, duplicates nothing and keeps the clipboard.
    void CopiaNodo();
    void IncollaNodo();
    // Dragging: a drag starts only from a node that has a parent (lists stay put), with Shift
    // alone held. A drop moves a level within its list or into another one (with everything
    // below it), or an item into a level; onto an item, onto the dragged node itself or into
    // its own sub-tree, and an item onto a list, nothing happens. Only a user who may write
    // changes anything. True when the node moved.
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

    // The supplier windows, opened through the openers the main window installs: the import
    // into the selected level, the export of the selected list or level, and the cost change
    // below the selected list or level. Each window reads the selection from the pane.
    void ImportSupplierList();
    void ExportList();
    void ChangeCosts();
    using PaneWindowOpener = std::function<void(frmStrutturaListini *pane)>;
    void setImportOpener(PaneWindowOpener open);
    void setExportOpener(PaneWindowOpener open);
    void setCostChangeOpener(PaneWindowOpener open);
    // Shows the list again from the database, after a change that added nodes to it; the
    // node that was selected stays selected when it is still there.
    void ReloadListino(qint64 listId);

    // What the property dialogs need of the pane: they read the selected node, find the
    // node's list, add the node they create and rename the node they edit.
    QSqlDatabase database() const;
    QString selectedKey() const;                       // empty when nothing is selected
    QString nodeText(const QString &key) const;
    QString parentKey(const QString &key) const;       // empty for a list node or an unknown key
    std::optional<qint64> rootListId(const QString &key) const;
    void addListNode(qint64 listId, const QString &title);   // after the lists already shown
    void addNode(const QString &parentKey, NodeKind kind, qint64 id, const QString &text); // last child
    void setNodeText(const QString &key, const QString &text);
    QProgressBar *pbrLivelli() const;

    // The three property dialogs, installed at start-up (the pane does not depend on them):
    // each opens its dialog modally for the pane with a kind of opening (1 new, 2 existing)
    // and a node key (empty: the selected node).
    using DialogOpener = std::function<void(frmStrutturaListini *pane, int kind, const QString &key)>;
    void setListDialog(DialogOpener open);
    void setLevelDialog(DialogOpener open);
    void setItemDialog(DialogOpener open);

signals:
    // Whether the main window's command of that key may run for what the pane shows now.
    void commandStateChanged(const QString &key, bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *makeNode(NodeKind kind, qint64 id, const QString &text);
    QTreeWidgetItem *selectedItem() const;
    void showList(QTreeWidgetItem *listItem, const listloader::LoadedList &nodes);
    void forget(QTreeWidgetItem *item);
    void showError(const QString &text);
    void popUpContextMenu(const QPoint &globalPosition);
    void onDoubleClick(QTreeWidgetItem *item);
    void startDrag();
    void setDropHighlight(const QString &key);

    QTreeWidget *m_tvwLivelli;
    QProgressBar *m_pbrLivelli;
    QPointer<QMenu> m_contextMenu;
    std::optional<QSqlDatabase> m_database;
    QPixmap m_texture;
    QIcon m_images[3];   // list, level, item
    QHash<quint64, QTreeWidgetItem *> m_nodes;
    DialogOpener m_listDialog;
    DialogOpener m_levelDialog;
    DialogOpener m_itemDialog;
    ExplorerOpener m_explorerOpener;
    HtmlGeneratorOpener m_htmlGeneratorOpener;
    PaneWindowOpener m_importOpener;
    PaneWindowOpener m_exportOpener;
    PaneWindowOpener m_costChangeOpener;
    QString m_draggedKey;
    QString m_dropHighlight;
    QPoint m_pressPosition;
    bool m_mayDrag = false;
    bool m_addingLevel = false;
    bool m_undoAvailable = false;
    QString m_clipboardKey;
};

} // namespace brenzola
