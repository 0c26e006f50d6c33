#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace brenzola {

// Everything that would block on a person (a message box, a file chooser, the operating
// system opening a link) goes through these small interfaces. The program installs the real
// ones at start-up; tests install scripted ones that answer and record, so no test ever waits
// on a modal box.

enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct Message {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MessageAnswer show(const Message &message) = 0;

    // The forms every window uses: a question with Yes/No (true only for Yes),
    // an error and an information, each with its caption.
    bool confirm(const QString &caption, const QString &text);
    void error(const QString &caption, const QString &text);
    void information(const QString &caption, const QString &text);
};

struct FileDialogOptions {
    QString title;
    QString filter;           // Qt form: "Immagini (*.jpg *.gif);;Tutti i file (*)"
    QString initialPath;      // empty: the folder last used for this kind of file
    QString kind;             // "Immagini", "Listini fornitore", …: the folder is remembered by it
};

// The suffix a save dialog's filter gives a name typed without one: "File CSV (*.csv)" →
// "csv"; none for a filter of every file.
QString filterSuffix(const QString &filter);

class DialogService {
public:
    virtual ~DialogService() = default;
    // Each returns std::nullopt (or an empty text) when the user cancels.
    virtual std::optional<QString> openFile(const FileDialogOptions &options) = 0;
    // The file type chosen in the dialog gives a name typed without a suffix its suffix, and
    // an existing file is replaced only once the final name is confirmed.
    virtual std::optional<QString> saveFile(const FileDialogOptions &options) = 0;
    virtual std::optional<QColor> chooseColor(const QColor &initial, const QList<QColor> &customColors) = 0;
    // Opens in the folder last chosen, else in the user's documents folder.
    virtual QString chooseFolder(const QString &title) = 0;
    // Shows the page set-up of the current printer, which takes what is chosen there; false
    // when cancelled.
    virtual bool printerSetup() = 0;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    // Hands a link ("mailto:…", "http://…") or a file to the operating system; the outcome is ignored.
    virtual void open(const QString &target) = 0;
};

class HelpService {
public:
    virtual ~HelpService() = default;
    // Shows a page of the program's help (a file of its help folder) to the user.
    virtual void show(const QString &page) = 0;
};

// The installed services. Until something is installed, each answers as a cancelled
// dialog would (No, nothing chosen, nothing opened) and logs a warning, so headless code
// can never block.
namespace services {
MessageService &messages();
DialogService &dialogs();
ShellService &shell();
HelpService &help();

void install(std::unique_ptr<MessageService> messages);
void install(std::unique_ptr<DialogService> dialogs);
void install(std::unique_ptr<ShellService> shell);
void install(std::unique_ptr<HelpService> help);
} // namespace services

} // namespace brenzola
