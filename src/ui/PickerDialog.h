#pragma once

#include "core/LanguageStrings.h"

#include <QDialog>

class QAction;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace brenzola {

// The small modal pickers (a currency, a web site, mail recipients): a tool bar with
// "Seleziona" and "Chiudi", a list in report layout that keeps the window's width less 8
// pixels and its height less 53, never smaller than 400 by 400, F1 for the help page. A
// double click on an entry chooses it without any right; the tool needs the right to write
// and a list that is not empty.
class PickerDialog : public QDialog {
    Q_OBJECT

public:
    QTreeWidget *lvwSeleziona() const { return m_lvwSeleziona; }
    QAction *tool(const QString &name) const;

protected:
    PickerDialog(const QString &objectName, int helpPage, const QStringList &columns, QWidget *parent);

    // Captions ("Seleziona" and the picker's own word), tool pictures, the keystroke filter,
    // pointers and icon.
    void setUpTexts(UiString what);
    // A status bar under the list, for pickers that show one.
    QStatusBar *addStatusBar(const QString &objectName);
    // After the list is filled: the first entry starts out selected, the columns fit.
    void listFilled();

    // What choosing the entry does; the picker closes afterwards.
    virtual void choose(QTreeWidgetItem *entry) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void chooseSelected();
    void selectTool();

    int m_helpPage;
    QToolBar *m_barToolbar;
    QAction *m_mnuSeleziona;
    QAction *m_mnuChiudi;
    QTreeWidget *m_lvwSeleziona;
    QStatusBar *m_statusBar = nullptr;
};

} // namespace brenzola
