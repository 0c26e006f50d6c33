#pragma once

#include "ui/Services.h"

#include <QColor>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brenzola::test {

// Answers queued by the test, and a record of everything asked. When the queue of answers
// is empty a question gets No and a dialog is cancelled, as a person closing it would.
class ScriptedMessages final : public MessageService {
public:
    MessageAnswer show(const Message &message) override;

    QQueue<MessageAnswer> answers;
    QList<Message> shown;
};

struct DialogCall {
    QString kind;   // "openFile", "saveFile", "chooseColor", "chooseFolder", "printerSetup"
    QString title;
    QString filter;
    QList<QColor> customColors;
    QString fileKind;   // the kind of file a file dialog was asked for
};

class ScriptedDialogs final : public DialogService {
public:
    std::optional<QString> openFile(const FileDialogOptions &options) override;
    std::optional<QString> saveFile(const FileDialogOptions &options) override;
    std::optional<QColor> chooseColor(const QColor &initial, const QList<QColor> &customColors) override;
    QString chooseFolder(const QString &title) override;
    bool printerSetup() override;

    QQueue<std::optional<QString>> files;    // for openFile and saveFile
    QQueue<std::optional<QColor>> colors;
    QQueue<QString> folders;
    QQueue<bool> printerAnswers;
    // Runs when the printer set-up is shown, as the person's choices in it.
    std::function<void()> onPrinterSetup;
    QList<DialogCall> calls;
};

class ScriptedShell final : public ShellService {
public:
    void open(const QString &target) override { opened.append(target); }
    QStringList opened;
};

// The help pages asked for, in order, as paths.
class ScriptedHelp final : public HelpService {
public:
    void show(const QString &page) override { shown.append(page); }
    QStringList shown;
};

// Installs a fresh scripted set for one test and hands back pointers to inspect it.
struct ScriptedServices {
    ScriptedMessages *messages = nullptr;
    ScriptedDialogs *dialogs = nullptr;
    ScriptedShell *shell = nullptr;
    ScriptedHelp *help = nullptr;

    static ScriptedServices install();
};

} // namespace brenzola::test
