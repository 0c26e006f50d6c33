#include "app/CommandDispatcher.h"

#include "app/Commands.h"
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "ui/Services.h"

#include <QDebug>

namespace brenzola {

CommandDispatcher::CommandDispatcher(QObject *parent) : QObject(parent) {}

bool CommandDispatcher::dispatch(const QString &key)
{
    const CommandInfo *command = commands::find(key);
    // The right first, read now: a tool may still look usable to a user who lost it since.
    if (!command || !CurrentUser().has(command->permission) || !isEnabled(key))
        return false;
    const auto action = m_actions.constFind(key);
    if (action == m_actions.constEnd())
        return false;
    if (command->confirm) {
        const Message question{command->confirmationCaption(), uiText({"MESSAGGI", "Conferma"}),
                               MessageIcon::Warning, MessageButtons::YesNo};
        if (services::messages().show(question) != MessageAnswer::Yes)
            return false;
    }
    // A server that went away and came back since the last command is reached again first, so
    // that the command works instead of failing on a connection that is gone.
    database::reconnectIfLost(database::mainDatabase(), true);
    // A copy: the action may replace itself (or others) while it runs.
    const std::function<void()> run = action.value();
    run();
    return true;
}

bool CommandDispatcher::setAction(const QString &key, std::function<void()> action)
{
    if (!commands::find(key)) {
        qWarning().noquote() << "no command" << key;
        return false;
    }
    const bool wasEnabled = isEnabled(key);
    if (action)
        m_actions.insert(key, std::move(action));
    else
        m_actions.remove(key);
    if (isEnabled(key) != wasEnabled)
        emit enabledChanged(key, !wasEnabled);
    return true;
}

bool CommandDispatcher::hasAction(const QString &key) const
{
    return m_actions.contains(key);
}

void CommandDispatcher::setEnabled(const QString &key, bool enabled)
{
    if (!commands::find(key))
        return;
    const bool wasEnabled = isEnabled(key);
    if (enabled)
        m_disabled.remove(key);
    else
        m_disabled.insert(key);
    if (isEnabled(key) != wasEnabled)
        emit enabledChanged(key, !wasEnabled);
}

namespace {

bool waitsForWrites(const QString &key)
{
    const CommandInfo *command = commands::find(key);
    return command
        && (command->permission == Permission::Scrittura || key == QLatin1String("mnuFileApri")
            || key == QLatin1String("mnuFileChiudi") || key == QLatin1String("mnuFileEsci"));
}

} // namespace

bool CommandDispatcher::isEnabled(const QString &key) const
{
    return m_actions.contains(key) && !m_disabled.contains(key) && missingPermission(key) == Permission::None
        && !(m_writing && waitsForWrites(key));
}

void CommandDispatcher::setWriting(bool writing)
{
    if (writing == m_writing)
        return;
    // The commands that change state are those that wait and are enabled apart from the write.
    m_writing = false;
    QList<QString> changed;
    for (const CommandInfo &command : commandTable) {
        const QString key = QString::fromUtf8(command.key.data(), qsizetype(command.key.size()));
        if (waitsForWrites(key) && isEnabled(key))
            changed.append(key);
    }
    m_writing = writing;
    for (const QString &key : std::as_const(changed))
        emit enabledChanged(key, !writing);
}

Permission CommandDispatcher::missingPermission(const QString &key) const
{
    const CommandInfo *command = commands::find(key);
    if (!command || CurrentUser().has(command->permission))
        return Permission::None;
    return command->permission;
}

} // namespace brenzola
