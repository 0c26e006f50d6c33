/*
 * Scripted message and dialog services that answer from queues the test fills and record every
 * request they get. install() builds one fresh set, keeps plain pointers to each for the test to
 * inspect, and moves the objects themselves into services::install.
 */
#include "support/ScriptedServices.h"

namespace brenzola::test {

MessageAnswer ScriptedMessages::show(const Message &message)
{
    shown.append(message);
    if (!answers.isEmpty())
        return answers.dequeue();
    // With no queued answer, a YesNo question gets No and any other message gets Ok, so an
    // unscripted question is declined rather than confirmed.
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

std::optional<QString> ScriptedDialogs::openFile(const FileDialogOptions &options)
{
    // The options' kind goes into DialogCall::fileKind, the fifth field, so a test can check which
    // kind of file a dialog was opened for.
    calls.append({QStringLiteral("openFile"), options.title, options.filter, {}, options.kind});
    return files.isEmpty() ? std::nullopt : files.dequeue();
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogOptions &options)
{
    calls.append({QStringLiteral("saveFile"), options.title, options.filter, {}, options.kind});
    return files.isEmpty() ? std::nullopt : files.dequeue();
}

std::optional<QColor> ScriptedDialogs::chooseColor(const QColor &, const QList<QColor> &customColors)
{
    // Only the custom colours are recorded, not the initial colour, and fileKind stays empty.
    calls.append({QStringLiteral("chooseColor"), {}, {}, customColors});
    return colors.isEmpty() ? std::nullopt : colors.dequeue();
}

QString ScriptedDialogs::chooseFolder(const QString &title)
{
    calls.append({QStringLiteral("chooseFolder"), title, {}, {}});
    return folders.isEmpty() ? QString() : folders.dequeue();
}

bool ScriptedDialogs::printerSetup()
{
    calls.append({QStringLiteral("printerSetup"), {}, {}, {}});
    // The hook runs before the answer is taken, so it can change printer state the way the
    // person's choices in the dialog would.
    if (onPrinterSetup)
        onPrinterSetup();
    // An empty queue means the set-up was cancelled.
    return printerAnswers.isEmpty() ? false : printerAnswers.dequeue();
}

ScriptedServices ScriptedServices::install()
{
    ScriptedServices result;
    auto messages = std::make_unique<ScriptedMessages>();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    auto shell = std::make_unique<ScriptedShell>();
    // The pointers are taken before the moves below, which leave the unique_ptrs empty.
    result.messages = messages.get();
    result.dialogs = dialogs.get();
    result.shell = shell.get();
    auto help = std::make_unique<ScriptedHelp>();
    result.help = help.get();
    services::install(std::move(help));
    services::install(std::move(messages));
    services::install(std::move(dialogs));
    services::install(std::move(shell));
    return result;
}

} // namespace brenzola::test
