/*
 * Keeps one process-wide instance of each of four user-facing services, each in a function-local
 * static slot. Every slot starts with a silent default that logs a warning and answers as a
 * cancelled dialog would. install() replaces a slot's content, and the services:: accessors return
 * a reference to whatever currently sits there. MessageService's three convenience forms all go
 * through the virtual show(), and filterSuffix takes the first suffix out of a Qt file filter.
 */
#include "ui/Services.h"

#include <QDebug>

namespace brenzola {

bool MessageService::confirm(const QString &caption, const QString &text)
{
    // Any answer but Yes counts as a refusal, including Ok from a service that ignores the
    // buttons.
    return show({caption, text, MessageIcon::Question, MessageButtons::YesNo}) == MessageAnswer::Yes;
}

void MessageService::error(const QString &caption, const QString &text)
{
    // The answer is discarded; with Ok as the only button there is nothing to decide.
    show({caption, text, MessageIcon::Error, MessageButtons::Ok});
}

void MessageService::information(const QString &caption, const QString &text)
{
    show({caption, text, MessageIcon::Information, MessageButtons::Ok});
}

QString filterSuffix(const QString &filter)
{
    // Only the first "(*." counts: "Immagini (*.jpg *.gif)" gives "jpg", "Tutti i file (*)" has
    // none and gives empty, and "(*.tar.gz)" gives "tar".
    const qsizetype open = filter.indexOf(QStringLiteral("(*."));
    if (open < 0)
        return {};
    const qsizetype start = open + 3;
    qsizetype end = start;
    // Stops at the first character that is neither a letter nor a digit, such as a space, a dot or
    // ')'.
    while (end < filter.size() && filter.at(end).isLetterOrNumber())
        ++end;
    return filter.mid(start, end - start);
}

namespace {

class SilentMessages final : public MessageService {
public:
    MessageAnswer show(const Message &message) override
    {
        qWarning().noquote() << "message without a message service:" << message.caption << "-" << message.text;
        // A Yes/No question gets No, so confirm() returns false; anything else gets Ok.
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

class SilentDialogs final : public DialogService {
public:
    // Every chooser reports a cancel, and printerSetup reports one too.
    std::optional<QString> openFile(const FileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialogOptions &) override { return std::nullopt; }
    std::optional<QColor> chooseColor(const QColor &, const QList<QColor> &) override { return std::nullopt; }
    QString chooseFolder(const QString &) override { return {}; }
    bool printerSetup() override { return false; }
};

class SilentShell final : public ShellService {
public:
    void open(const QString &target) override
    {
        qWarning().noquote() << "nothing opens links here:" << target;
    }
};

class SilentHelp final : public HelpService {
public:
    void show(const QString &page) override
    {
        qWarning().noquote() << "no help window here:" << page;
    }
};

std::unique_ptr<MessageService> &messageSlot()
{
    // The slot is built on first use, so it is already filled when any accessor or install()
    // reaches it, even from static initialisers.
    static std::unique_ptr<MessageService> slot = std::make_unique<SilentMessages>();
    return slot;
}

std::unique_ptr<DialogService> &dialogSlot()
{
    static std::unique_ptr<DialogService> slot = std::make_unique<SilentDialogs>();
    return slot;
}

std::unique_ptr<ShellService> &shellSlot()
{
    static std::unique_ptr<ShellService> slot = std::make_unique<SilentShell>();
    return slot;
}

std::unique_ptr<HelpService> &helpSlot()
{
    static std::unique_ptr<HelpService> slot = std::make_unique<SilentHelp>();
    return slot;
}

} // namespace

namespace services {

// The reference is valid only until install() replaces this slot, because the old service is
// destroyed then.
MessageService &messages() { return *messageSlot(); }
DialogService &dialogs() { return *dialogSlot(); }
ShellService &shell() { return *shellSlot(); }
HelpService &help() { return *helpSlot(); }

void install(std::unique_ptr<MessageService> messages)
{
    // A null pointer is ignored and the current service kept, so a slot is never empty and the
    // accessors never dereference null.
    if (messages)
        messageSlot() = std::move(messages);
}

void install(std::unique_ptr<DialogService> dialogs)
{
    if (dialogs)
        dialogSlot() = std::move(dialogs);
}

void install(std::unique_ptr<ShellService> shell)
{
    if (shell)
        shellSlot() = std::move(shell);
}

void install(std::unique_ptr<HelpService> help)
{
    if (help)
        helpSlot() = std::move(help);
}

} // namespace services
} // namespace brenzola
