#pragma once

#include "core/CurrentUser.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace brenzola {

// The one way into a command of the main window, whichever menu, tool bar, context menu or
// key chose it. Permissions are checked here and nowhere else on this path, so a command can
// never be reached by a route that forgets them. The same check decides what is enabled: a
// command the signed-in user may not use is greyed out, and refused all the same should it
// be reached while it still looks usable.
class CommandDispatcher : public QObject {
    Q_OBJECT

public:
    explicit CommandDispatcher(QObject *parent = nullptr);

    // Runs the command of the key, compared exactly: nothing happens for an unknown key, a
    // disabled command, a command without an action, or a user without the command's
    // permission (and then nothing is shown either). A command that asks for confirmation
    // goes on only on Yes. True when the action ran.
    bool dispatch(const QString &key);

    // Commands get their actions as the parts of the program that carry them out come to
    // exist; a key outside the table is refused (false).
    bool setAction(const QString &key, std::function<void()> action);
    bool hasAction(const QString &key) const;

    // A command is enabled when it has an action, the signed-in user holds its permission and
    // nothing has disabled it: a command whose window or operation is not there yet, or that
    // this user may not run, never looks as if it would do something. The tree pane narrows
    // the rest to what the selection allows.
    void setEnabled(const QString &key, bool enabled);
    bool isEnabled(const QString &key) const;

    // While a long write of the tree runs, the commands that write (and those that open or
    // close lists or leave the program) are disabled; they come back as they were after it.
    void setWriting(bool writing);
    bool isWriting() const { return m_writing; }

    // The permission the signed-in user lacks for the command; Permission::None when he may
    // run it (or it needs none, or the key is unknown).
    Permission missingPermission(const QString &key) const;

signals:
    // Whenever the enabled state of a command changes, for either reason.
    void enabledChanged(const QString &key, bool enabled);

private:
    QHash<QString, std::function<void()>> m_actions;
    QSet<QString> m_disabled;
    bool m_writing = false;
};

} // namespace brenzola
