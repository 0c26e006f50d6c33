#pragma once

#include "app/CommandDispatcher.h"

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <functional>

class QAction;
class QDockWidget;
class QMdiArea;
class QMenu;
class QToolBar;

namespace brenzola {

class frmStrutturaListini;
struct CommandInfo;

// The program's frame: the child windows of the archives and tools in the client area, the
// menus and tool bars of the command table, and the docked tree of the open price lists.
// Every menu entry, tool-bar button, context-menu entry and shortcut is one QAction per
// command key, and every one of them runs through the same dispatcher.
class mdiMain : public QMainWindow {
    Q_OBJECT

public:
    explicit mdiMain(QWidget *parent = nullptr);
    ~mdiMain() override;

    // Caption, icon, texts of the menus and tool bars, pictures, the size of the tree band.
    void Init();
    // Enables each command as far as the signed-in user's rights allow, and gives a command he
    // may not use the tool tip that names the right it needs. Init runs it; the rights are
    // those of the login, so only a new sign-in calls for it again.
    void refreshRights();
    // Every window the program has so far, each behind its commands, and the tree pane's
    // property dialogs. A command whose window is not registered stays disabled.
    void registerProgramWindows();

    CommandDispatcher &commands() { return m_commands; }
    QAction *action(const QString &key) const { return m_actions.value(key); }
    // popFile, popModifica, popVisualizza, popImpostazioni, popStrumenti, popAiuto, popNuovo, popNode
    QMenu *menuBand(const QString &name) const { return m_menus.value(name); }
    QMenu *popNode() const { return menuBand(QStringLiteral("popNode")); }
    QToolBar *toolBand(const QString &name) const { return m_toolBars.value(name); }
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QDockWidget *barTreeView() const { return m_barTreeView; }
    frmStrutturaListini *treePane() const { return m_treePane; }

    // Child windows of the client area, by name. Opening one that is already open runs its
    // Init again and brings it to the front instead of opening a second copy.
    using WindowFactory = std::function<QWidget *()>;
    using WindowInit = std::function<void(QWidget *)>;
    void registerChildWindow(const QString &name, WindowFactory create, WindowInit init);
    template <typename Window>
    void registerChildWindow(const QString &name)
    {
        registerChildWindow(name, [] { return new Window; }, [](QWidget *window) { static_cast<Window *>(window)->Init(); });
    }
    QWidget *findChildWindow(const QString &name) const;

    // Modal windows, by name: the opener creates the window, runs its Init and waits for it.
    using DialogOpener = std::function<void(QWidget *parent)>;
    void setDialogOpener(const QString &name, DialogOpener open);
    template <typename Dialog>
    void registerDialog(const QString &name)
    {
        setDialogOpener(name, [](QWidget *parent) {
            Dialog dialog(parent);
            dialog.Init();
            dialog.exec();
        });
    }

    // Opens the window of that name as it was registered (modal or child window); a name
    // nobody registered opens nothing. The child window, when one is open afterwards.
    QWidget *openWindow(const QString &name);

    // What "Esci" does once confirmed; by default the event loop ends at once.
    void setExitHandler(std::function<void()> exit);

protected:
    void closeEvent(QCloseEvent *event) override;
    // A menu shows the tool tip of an entry only where it explains a greyed entry.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildActions();
    void buildBands();
    void fillMenu(QMenu *menu, const QString &band);
    void fillToolBar(QToolBar *bar, const QString &band);
    void bindShortcuts();
    void bindActions();
    // Gives the commands that open the window of that name their action.
    void bindWindowCommands(const QString &name);
    void applyTexts();
    void applyToolTip(const CommandInfo &command);
    void applyPictures();
    void applyMinimumSize();
    void showHelp();
    void backupDatabase();
    void restoreDatabase();

    struct ChildWindow {
        WindowFactory create;
        WindowInit init;
    };

    CommandDispatcher m_commands;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QToolBar *> m_toolBars;
    QHash<QString, ChildWindow> m_childWindows;
    QHash<QString, DialogOpener> m_dialogs;
    std::function<void()> m_exit;
    QMdiArea *m_mdiArea;
    QDockWidget *m_barTreeView;
    frmStrutturaListini *m_treePane;
};

} // namespace brenzola
