#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// One connection to a publishing server, spoken through libcurl: FTP in active mode, FTP with
// explicit TLS (AUTH TLS), or SFTP. Every call is synchronous and bounded by the time limit,
// so it belongs on a worker thread when a window waits for it; only abort() may be called
// from another thread.
namespace brenzola::ftp {

enum class Scheme { Ftp, Ftps, Sftp };

// What proves the server to be the one meant, and the user to be who they say, besides the
// password.
struct Security {
    QString caFile;          // FTPS: the authorities the certificate is checked against; empty: the system's
    QString knownHostsFile;  // SFTP: the host keys known; empty: ~/.ssh/known_hosts
    QString keyFile;         // SFTP: the user's private key, which the password then unlocks
    QString acceptedHostKey; // SFTP: the fingerprint of an unknown host key the user accepted; stored when met
};

// Why a server was not trusted.
enum class Refusal { None, Certificate, UnknownHostKey, ChangedHostKey };

// Why the last call failed: libcurl's error number and text, and the server's own reply when
// it was the server that refused (a 4xx or 5xx reply), so that the user reads its reason.
struct Failure {
    int code = 0;
    QString message;
    QString serverReply;
    // The connection broke under the call (the server hung up, the line went): whatever the
    // call was sending did not arrive whole, and the session is gone.
    bool connectionLost = false;
    // The library's own account of what went wrong, when it gives one.
    QString detail;
    // A server that could not prove who it is, and the fingerprint of what it showed: the
    // SHA-256 of its certificate, or its host key as OpenSSH writes it ("SHA256:…").
    Refusal refusal = Refusal::None;
    QString fingerprint;
};

// The folder a PWD reply names: 257 "/www/listino" is the current directory, a quote inside
// the name doubled. Empty when the reply names none, or one with a line break or a NUL in it.
QByteArray folderOfReply(const QByteArray &reply);

// The names of an NLST listing, one a line, in the server's order; blank lines are none.
QStringList namesOfListing(const QByteArray &listing);

class Client {
public:
    Client();
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // Whether the library could be set up; when not, failure() says why and nothing works.
    bool usable() const { return m_handle != nullptr; }

    // A silent server ends a call after this many seconds (30 unless changed).
    void setTimeLimit(int seconds) { m_timeLimit = seconds; }

    // "host" or "host:port", after "ftp://", "ftps://" or "sftp://" (ftp:// when none is
    // given; port 21, or 22 for SFTP); logs in with the user and password.
    bool open(const QString &server, const QString &user, const QString &password, const Security &security = {});
    void close();

    Scheme scheme() const { return m_scheme; }
    // Where the current folder is: scheme, user, host, port and the folder's path; the same
    // place always gives the same text.
    QString location() const;

    // The server's current folder, as its PWD reply gives it.
    bool currentFolder(QString *folder);
    // Changes to a folder named relative to the current one, or to a path.
    bool changeFolder(const QString &folder);
    // The bare names of the current folder (NLST), in the server's order.
    bool listNames(QStringList *names);
    // Sends a local file into the current folder under remoteName, replacing a file of that
    // name; ascii sends it as text (TYPE A), otherwise as it is (TYPE I).
    bool putFile(const QString &localPath, const QString &remoteName, bool ascii);
    // Deletes a file of the current folder.
    bool removeFile(const QString &remoteName);

    // Thread-safe: the call under way ends at its next progress report (about once a second)
    // with an error, and so does every later call: an aborted client is done with. It may come
    // before the call it means has started.
    void abort() { m_aborted = true; }

    const Failure &failure() const { return m_failure; }
    // Whether the last open() met the host key the user accepted, and stored it.
    bool hostKeyStored() const { return m_hostKeyStored; }

private:
    enum class Transfer { None, List, Put };
    bool perform(const QList<QByteArray> &commands, Transfer transfer, const QString &localPath = QString(),
                 const QByteArray &remoteName = QByteArray(), bool ascii = false);
    bool fail(int code, const QString &message = QString());
    void noteReplyLine(const QByteArray &line);
    QByteArray lastReplyWithCode(const QByteArray &code) const;
    // The URL of a folder, with its closing "/".
    QByteArray folderUrl(const QByteArray &folder) const;
    bool sftpFolderExists(const QByteArray &folder);

    static int onDebug(void *handle, int type, char *data, size_t size, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    friend struct Trust; // libcurl's and OpenSSL's calls about the server's proof
    static int onProgress(void *self, long long, long long, long long, long long);
    static size_t onListing(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *buffer, size_t size, size_t count, void *source);

    void *m_handle = nullptr;
    Scheme m_scheme = Scheme::Ftp;
    QString m_user;
    QString m_acceptedHostKey;
    QByteArray m_baseUrl;          // "ftp://host:port/"
    // The folder the server is in, as its PWD said; empty before any change. SFTP knows no
    // current folder: there it is kept here alone, as an absolute path.
    QByteArray m_folder;
    char m_errorText[256] = {};    // libcurl's account of the last failure (CURL_ERROR_SIZE)
    Refusal m_refusal = Refusal::None;
    bool m_hostKeyStored = false;
    QString m_fingerprint;
    QByteArray m_listing;
    QList<QByteArray> m_replies;   // the replies of the current call, each as its last line
    QByteArray m_replyLine;        // a reply line still arriving
    Failure m_failure;
    int m_timeLimit = 30;
    std::atomic_bool m_aborted = false;
};

} // namespace brenzola::ftp
