#pragma once

#include "web/FtpClient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Publishing a catalogue folder by FTP, step by step as the publishing window offers it and
// as the command line runs it: connecting, moving through the server's folders, sending the
// files. Every step writes the log lines the user reads; nothing here waits for a window.
namespace brenzola::ftp {

class Manifest;

class Publisher {
public:
    using Log = std::function<void(const QString &line)>;
    // After each file sent: how many are sent so far, and how many there are.
    using Progress = std::function<void(int sent, int total)>;

    explicit Publisher(Log log);

    void setTimeLimit(int seconds) { m_client.setTimeLimit(seconds); }
    // Thread-safe: ends the call under way, and every later one fails.
    void abort() { m_client.abort(); }

    // Logs in, keeps the server's folder as the root and lists it. A server that cannot prove
    // who it is gets no password: the log says why, and shows what it showed.
    bool connectTo(const QString &server, const QString &user, const QString &password,
                   const Security &security = {});
    // Why the last step failed.
    const Failure &failure() const { return m_client.failure(); }
    // Where the lists of what was sent are kept (Manifest::defaultFolder() unless set).
    void setManifestFolder(const QString &folder) { m_manifestFolder = folder; }
    void disconnect();
    bool connected() const { return m_connected; }

    // The current folder below the root, without its leading "/"; empty at the root.
    QString relativeFolder() const { return m_relativeFolder; }
    const QStringList &folders() const { return m_folders; }
    const QStringList &files() const { return m_files; }

    // Changes to a folder (relative to the current one, or a path) and logs where it is.
    bool changeFolder(const QString &folder);
    // Lists the current folder into folders() and files(): a name is cut at its first blank,
    // and it is a file when it holds a ".", a folder otherwise, whatever the server says.
    void list();
    // The double-click on an entry: a folder is entered and listed, a file does nothing.
    void goDown(const QString &entry);
    // One folder up, listed.
    void goUp();

    // Sends every ordinary file of the local folder, by name, into the current remote folder:
    // text (ASCII) for names ending in lower-case "html", as they are otherwise. Stops at the
    // first file that fails, or after the current file once interrupted is set. A connection
    // that breaks under a file ends the session as well: not connected() afterwards. True when
    // every file was sent.
    // changedOnly sends only the files that differ from what an earlier send put in this
    // folder of this server, and deletes there the files such a send put there that the
    // folder no longer has. Either way, what went there is noted for the next send.
    bool send(const QString &folder, const Progress &progress = {}, const std::atomic_bool *interrupted = nullptr,
              bool changedOnly = false);

    // The local files a send takes, in its order.
    static QStringList localFiles(const QString &folder);

private:
    bool readCurrentFolder(QString *folder);
    // After the connection broke: the session is over, as after a disconnect.
    void forgetConnection();
    void logFailure(const char *call);
    void logRefusal();
    bool deleteGone(const QStringList &gone, Manifest &manifest);

    Log m_log;
    Client m_client;
    bool m_connected = false;
    QString m_server;   // as given to connectTo(), for the log
    QString m_manifestFolder;
    QString m_root;
    QString m_relativeFolder;
    QStringList m_folders;
    QStringList m_files;
};

} // namespace brenzola::ftp
