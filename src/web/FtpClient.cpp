#include "web/FtpClient.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace brenzola::ftp {

namespace {

CURL *curl(void *handle) { return static_cast<CURL *>(handle); }

// A reply line is three digits and a blank; "NNN-" opens a reply of several lines.
bool endsReply(const QByteArray &line)
{
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0]))
           && std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]))
           && line[3] == ' ';
}

// The folder as a path of the URL: absolute ("%2F" first), each part percent-encoded, so that
// libcurl changes to it with one CWD and only when the last call left the server elsewhere.
QByteArray urlPath(const QByteArray &folder)
{
    QByteArray path = "%2F";
    for (const QByteArray &part : folder.split('/')) {
        if (part.isEmpty())
            continue;
        path += QUrl::toPercentEncoding(QString::fromUtf8(part)) + '/';
    }
    return path;
}

bool hasLineBreak(const QByteArray &text) { return text.contains('\r') || text.contains('\n'); }

} // namespace

QByteArray folderOfReply(const QByteArray &reply)
{
    const qsizetype open = reply.indexOf('"');
    if (open < 0)
        return QByteArray();
    QByteArray folder;
    for (qsizetype i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != '"') {
            folder += reply[i];
        } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
            folder += '"';
            ++i;
        } else {
            // The folder goes back to the server in a CWD command: a line break in it would end
            // that command early, and a NUL cut it short, so that the command named another
            // folder. A folder no command can name is no folder.
            return folder.contains('\r') || folder.contains('\n') || folder.contains('\0') ? QByteArray() : folder;
        }
    }
    return QByteArray();
}

QStringList namesOfListing(const QByteArray &listing)
{
    QStringList names;
    for (const QByteArray &line : listing.split('\n')) {
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
    return names;
}

Client::Client()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_handle = curl_easy_init();
    if (!m_handle)
        fail(CURLE_FAILED_INIT);
}

Client::~Client()
{
    if (m_handle)
        curl_easy_cleanup(curl(m_handle));
}

bool Client::fail(int code, const QString &message)
{
    m_failure.code = code;
    m_failure.message = message.isEmpty() ? QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(code))) : message;
    m_failure.connectionLost = code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING;
    // The server's last reply tells the user why only when it was a refusal.
    m_failure.serverReply.clear();
    if (!m_replies.isEmpty()) {
        const QByteArray &last = m_replies.constLast();
        if (last.startsWith('4') || last.startsWith('5'))
            m_failure.serverReply = QString::fromUtf8(last);
    }
    return false;
}

bool Client::open(const QString &server, const QString &user, const QString &password)
{
    m_failure = Failure();
    if (!m_handle)
        return fail(CURLE_FAILED_INIT);
    close();
    // The server text names a host and maybe a port, nothing else: a path, a user or a query
    // typed into it must not reach the URL.
    const QUrl url(QStringLiteral("ftp://") + server.trimmed() + u'/', QUrl::StrictMode);
    if (server.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.path() != QLatin1String("/") || url.hasQuery() || url.hasFragment())
        return fail(CURLE_URL_MALFORMAT);
    QUrl base;
    base.setScheme(QStringLiteral("ftp"));
    base.setHost(url.host());
    base.setPort(url.port(21));
    base.setPath(QStringLiteral("/"));
    m_baseUrl = base.toEncoded();

    CURL *h = curl(m_handle);
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.toUtf8().constData());
    // Active mode, as the publishing always worked: the server connects back to the address
    // the control connection comes from.
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    const long limit = m_timeLimit;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limit);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, limit * 1000);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limit);
    // The replies are read from the protocol trace; the password goes out in it too, but the
    // trace is only read for what comes in.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Client::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Client::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    m_folder.clear();
    // Logging in is a call that transfers nothing.
    return perform({}, Transfer::None);
}

void Client::close()
{
    if (!m_handle)
        return;
    // A handle keeps its connection open for the next call: only a new handle ends the session.
    curl_easy_cleanup(curl(m_handle));
    m_handle = curl_easy_init();
    m_folder.clear();
}

bool Client::currentFolder(QString *folder)
{
    QList<QByteArray> commands;
    if (!m_folder.isEmpty())
        commands << "CWD " + m_folder;
    commands << "PWD";
    if (!perform(commands, Transfer::None))
        return false;
    const QByteArray found = folderOfReply(lastReplyWithCode("257"));
    if (found.isEmpty())
        return fail(CURLE_WEIRD_SERVER_REPLY);
    m_folder = found;
    *folder = QString::fromUtf8(found);
    return true;
}

bool Client::changeFolder(const QString &folder)
{
    const QByteArray target = folder.toUtf8();
    if (target.isEmpty() || hasLineBreak(target))
        return fail(CURLE_URL_MALFORMAT);
    QList<QByteArray> commands;
    if (!m_folder.isEmpty())
        commands << "CWD " + m_folder;
    commands << "CWD " + target << "PWD";
    if (!perform(commands, Transfer::None))
        return false;
    const QByteArray found = folderOfReply(lastReplyWithCode("257"));
    if (!found.isEmpty())
        m_folder = found;
    return true;
}

bool Client::listNames(QStringList *names)
{
    m_listing.clear();
    if (!perform({}, Transfer::List))
        return false;
    *names = namesOfListing(m_listing);
    return true;
}

bool Client::putFile(const QString &localPath, const QString &remoteName, bool ascii)
{
    return perform({}, Transfer::Put, localPath, remoteName.toUtf8(), ascii);
}

bool Client::perform(const QList<QByteArray> &commands, Transfer transfer, const QString &localPath,
                     const QByteArray &remoteName, bool ascii)
{
    m_failure = Failure();
    m_replies.clear();
    m_replyLine.clear();
    if (!m_handle || m_baseUrl.isEmpty())
        return fail(CURLE_FAILED_INIT);
    if (m_aborted)
        return fail(CURLE_ABORTED_BY_CALLBACK);
    CURL *h = curl(m_handle);

    curl_slist *quote = nullptr;
    for (const QByteArray &command : commands)
        quote = curl_slist_append(quote, command.constData());
    curl_easy_setopt(h, CURLOPT_QUOTE, quote);

    QByteArray url = m_baseUrl;
    QFile local;
    QBuffer text;
    curl_easy_setopt(h, CURLOPT_NOBODY, transfer == Transfer::None ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, transfer == Transfer::List ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, transfer == Transfer::Put ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Client::onListing);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    if (transfer != Transfer::None && !m_folder.isEmpty())
        url += urlPath(m_folder);
    if (transfer == Transfer::Put) {
        if (remoteName.isEmpty() || remoteName.contains('/') || hasLineBreak(remoteName)) {
            curl_slist_free_all(quote);
            return fail(CURLE_URL_MALFORMAT);
        }
        local.setFileName(localPath);
        if (!local.open(QIODevice::ReadOnly)) {
            curl_slist_free_all(quote);
            return fail(CURLE_READ_ERROR, QString::fromUtf8(curl_easy_strerror(CURLE_READ_ERROR)) + QStringLiteral(": ")
                                              + local.errorString());
        }
        QIODevice *source = &local;
        if (ascii) {
            // As text, libcurl turns every line feed into CR LF on the wire, taking the file
            // for a Unix one; the pages end their lines in CR LF already, so they go to it
            // with line feeds alone and reach the wire unchanged.
            text.setData(local.readAll().replace("\r\n", "\n"));
            text.open(QIODevice::ReadOnly);
            source = &text;
        }
        url += QUrl::toPercentEncoding(QString::fromUtf8(remoteName));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Client::onRead);
        curl_easy_setopt(h, CURLOPT_READDATA, source);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, ascii ? curl_off_t(-1) : static_cast<curl_off_t>(local.size()));
    }
    curl_easy_setopt(h, CURLOPT_URL, url.constData());

    const CURLcode result = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    curl_slist_free_all(quote);
    if (result != CURLE_OK)
        return fail(result);
    return true;
}

void Client::noteReplyLine(const QByteArray &line)
{
    // Only a reply's closing line counts; for a reply of several lines it carries the code
    // and usually the gist.
    if (endsReply(line))
        m_replies.append(line);
}

QByteArray Client::lastReplyWithCode(const QByteArray &code) const
{
    for (auto reply = m_replies.crbegin(); reply != m_replies.crend(); ++reply) {
        if (reply->startsWith(code))
            return *reply;
    }
    return QByteArray();
}

int Client::onDebug(void *, int type, char *data, size_t size, void *self)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *client = static_cast<Client *>(self);
    client->m_replyLine.append(data, static_cast<qsizetype>(size));
    qsizetype end;
    while ((end = client->m_replyLine.indexOf('\n')) >= 0) {
        QByteArray line = client->m_replyLine.left(end);
        client->m_replyLine.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        client->noteReplyLine(line);
    }
    return 0;
}

int Client::onProgress(void *self, long long, long long, long long, long long)
{
    return static_cast<Client *>(self)->m_aborted ? 1 : 0;
}

size_t Client::onListing(char *data, size_t size, size_t count, void *self)
{
    static_cast<Client *>(self)->m_listing.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

size_t Client::onRead(char *buffer, size_t size, size_t count, void *source)
{
    const qint64 read = static_cast<QIODevice *>(source)->read(buffer, static_cast<qint64>(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

} // namespace brenzola::ftp
