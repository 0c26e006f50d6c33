#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;
class QTreeWidget;

namespace brenzola {

// The pane of the open price lists, docked in the main window. The main window's commands
// call the operations below after checking the user's permission and asking for any
// confirmation; the pane itself never asks again.
class frmStrutturaListini : public QWidget {
    Q_OBJECT

public:
    explicit frmStrutturaListini(QWidget *parent = nullptr);

    void Init();

    QTreeWidget *tvwLivelli() const { return m_tvwLivelli; }

    // The main window's context menu of a node; the pane pops it up over the tree.
    void setContextMenu(QMenu *menu);

    void AddFolder();
    void AddFile();
    void AddElement();
    void ApriListini();
    void ChiudiListino();
    void PrintCurrentItem(const QString &key);
    void ShowProperties(const QString &key);
    void DoUndo();
    void CopiaNodo();
    void IncollaNodo();
    void RemoveSelectedItem();
    void BrowseLevel();
    void ShowHTMLGenerator();
    void Rename();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTreeWidget *m_tvwLivelli;
    QPointer<QMenu> m_contextMenu;
    QPixmap m_texture;
};

} // namespace brenzola
