#include "web/FtpClient.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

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

// An SFTP path made plain: absolute, "." and ".." taken away, no "/" at the end but the root's.
QByteArray plainPath(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

// A path as an argument of libcurl's SFTP commands: quoted, so that a blank or a quote in a
// name stays part of it.
QByteArray quotedArgument(const QByteArray &path)
{
    QByteArray quoted = path;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// The client whose transfer runs on this thread: OpenSSL's check of a certificate has no
// place for one of its own, and libcurl runs the check on the thread that performs.
thread_local Client *performing = nullptr;

} // namespace

struct Trust {
    // Every host key the server shows passes here: a known one is taken, an unknown one only
    // when the user accepted that very key, and then stored; a changed one never.
    static int onHostKey(CURL *, const curl_khkey *, const curl_khkey *found, curl_khmatch match, void *self)
    {
        auto *client = static_cast<Client *>(self);
        const QByteArray key = found->len == 0 ? QByteArray::fromBase64(found->key)
                                               : QByteArray(found->key, static_cast<qsizetype>(found->len));
        client->m_fingerprint = QStringLiteral("SHA256:")
            + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256)
                                      .toBase64(QByteArray::OmitTrailingEquals));
        switch (match) {
        case CURLKHMATCH_OK:
            return CURLKHSTAT_FINE;
        case CURLKHMATCH_MISSING:
            if (!client->m_acceptedHostKey.isEmpty() && client->m_acceptedHostKey == client->m_fingerprint) {
                client->m_hostKeyStored = true;
                return CURLKHSTAT_FINE_ADD_TO_FILE;
            }
            client->m_refusal = Refusal::UnknownHostKey;
            return CURLKHSTAT_REJECT;
        default:
            client->m_refusal = Refusal::ChangedHostKey;
            return CURLKHSTAT_REJECT;
        }
    }

    // libcurl checks the certificate itself; this only takes note of which one it was, so
    // that a refusal can show it.
    static CURLcode onSslContext(CURL *, void *context, void *)
    {
        auto *ssl = static_cast<SSL_CTX *>(context);
        SSL_CTX_set_verify(ssl, SSL_CTX_get_verify_mode(ssl), &Trust::onCertificate);
        return CURLE_OK;
    }

    static int onCertificate(int ok, X509_STORE_CTX *store)
    {
        X509 *certificate = X509_STORE_CTX_get0_cert(store);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (performing && certificate && X509_digest(certificate, EVP_sha256(), digest, &length)) {
            performing->m_fingerprint =
                QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex(':').toUpper());
            if (!ok)
                performing->m_refusal = Refusal::Certificate;
        }
        return ok;
    }
};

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
    m_failure.detail = QString::fromUtf8(m_errorText);
    if (code == CURLE_PEER_FAILED_VERIFICATION && m_refusal == Refusal::None && m_scheme == Scheme::Ftps)
        m_refusal = Refusal::Certificate; // the name, checked after the chain
    if (m_refusal != Refusal::None) {
        m_failure.refusal = m_refusal;
        m_failure.fingerprint = m_fingerprint;
    }
    // The server's last reply tells the user why only when it was a refusal.
    m_failure.serverReply.clear();
    if (!m_replies.isEmpty()) {
        const QByteArray &last = m_replies.constLast();
        if (last.startsWith('4') || last.startsWith('5'))
            m_failure.serverReply = QString::fromUtf8(last);
    }
    return false;
}

bool Client::open(const QString &server, const QString &user, const QString &password, const Security &security)
{
    m_failure = Failure();
    // What an earlier server showed says nothing of this one, even when this one is never reached.
    m_errorText[0] = '\0';
    m_refusal = Refusal::None;
    m_fingerprint.clear();
    if (!m_handle)
        return fail(CURLE_FAILED_INIT);
    close();
    QString text = server.trimmed();
    m_scheme = Scheme::Ftp;
    static const struct {
        QLatin1String prefix;
        Scheme scheme;
    } schemes[] = {{QLatin1String("ftp://"), Scheme::Ftp},
                   {QLatin1String("ftps://"), Scheme::Ftps},
                   {QLatin1String("sftp://"), Scheme::Sftp}};
    for (const auto &known : schemes) {
        if (text.startsWith(known.prefix, Qt::CaseInsensitive)) {
            m_scheme = known.scheme;
            text = text.mid(known.prefix.size());
            break;
        }
    }
    // The server text names a host and maybe a port, nothing else: a path, a user or a query
    // typed into it must not reach the URL.
    const QUrl url(QStringLiteral("ftp://") + text + u'/', QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.path() != QLatin1String("/") || url.hasQuery() || url.hasFragment())
        return fail(CURLE_URL_MALFORMAT);
    const bool sftp = m_scheme == Scheme::Sftp;
    QUrl base;
    base.setScheme(sftp ? QStringLiteral("sftp") : QStringLiteral("ftp"));
    base.setHost(url.host());
    base.setPort(url.port(sftp ? 22 : 21));
    base.setPath(QStringLiteral("/"));
    m_baseUrl = base.toEncoded();
    m_user = user;
    m_acceptedHostKey = security.acceptedHostKey;
    m_hostKeyStored = false;

    CURL *h = curl(m_handle);
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, sftp ? "sftp" : "ftp");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorText);
    // Never part of the URL: the URL may end up in a message, these never do.
    curl_easy_setopt(h, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.toUtf8().constData());
    if (sftp) {
        QString knownHosts = security.knownHostsFile;
        if (knownHosts.isEmpty())
            knownHosts = QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
        // A key the user accepts is written there: the folder has to be there for it.
        if (!security.acceptedHostKey.isEmpty()) {
            const QString folder = QFileInfo(knownHosts).absolutePath();
            if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, QFile::encodeName(knownHosts).constData());
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &Trust::onHostKey);
        curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, this);
        if (!security.keyFile.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
            curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(security.keyFile).constData());
            curl_easy_setopt(h, CURLOPT_KEYPASSWD, password.toUtf8().constData());
        } else {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                             static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        }
        // libcurl's answer to "pwd" comes as a header, not in the trace.
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Client::onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    } else {
        if (m_scheme == Scheme::Ftps) {
            // Every command and every file in TLS, or nothing: a server that will not
            // ends the call before the password is sent.
            curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            if (!security.caFile.isEmpty())
                curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(security.caFile).constData());
            curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &Trust::onSslContext);
        }
        // Plain FTP in active mode, as the publishing always worked: the server connects back
        // to the address the control connection comes from. FTPS goes passive, as hosting
        // providers expect: a router cannot read the address in an encrypted PORT command to
        // let the server's connection in, and this libcurl sends an active TLS data
        // connection's bytes unencrypted.
        if (m_scheme == Scheme::Ftp)
            curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    }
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
    if (sftp) {
        // SFTP has no folder of its own: the session starts in the user's home, which the
        // server names.
        m_listing.clear();
        if (!perform({"pwd"}, Transfer::List))
            return false;
        const QByteArray home = folderOfReply(lastReplyWithCode("257"));
        if (home.isEmpty())
            return fail(CURLE_WEIRD_SERVER_REPLY);
        m_folder = plainPath(home);
        return true;
    }
    // Logging in is a call that transfers nothing.
    return perform({}, Transfer::None);
}

QString Client::location() const
{
    QUrl url(QString::fromLatin1(m_baseUrl));
    url.setScheme(m_scheme == Scheme::Ftps ? QStringLiteral("ftps") : url.scheme());
    url.setUserName(m_user);
    url.setPath(QString::fromUtf8(m_folder.isEmpty() ? QByteArray("/") : m_folder));
    return url.toString(QUrl::FullyEncoded);
}

QByteArray Client::folderUrl(const QByteArray &folder) const
{
    if (m_scheme != Scheme::Sftp)
        return folder.isEmpty() ? m_baseUrl : m_baseUrl + urlPath(folder);
    // Paths of an SFTP URL start at the server's root; "~" is the user's home.
    if (folder.isEmpty())
        return m_baseUrl + "~/";
    QByteArray url = m_baseUrl;
    for (const QByteArray &part : folder.split('/')) {
        if (!part.isEmpty())
            url += QUrl::toPercentEncoding(QString::fromUtf8(part)) + '/';
    }
    return url;
}

bool Client::sftpFolderExists(const QByteArray &folder)
{
    const QByteArray kept = m_folder;
    m_folder = folder;
    m_listing.clear();
    const bool listed = perform({}, Transfer::List);
    m_folder = kept;
    return listed;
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
    if (m_scheme == Scheme::Sftp) {
        if (m_folder.isEmpty())
            return fail(CURLE_FAILED_INIT);
        *folder = QString::fromUtf8(m_folder);
        return true;
    }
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
    if (m_scheme == Scheme::Sftp) {
        // The folder is kept here, once the server has listed it.
        const QByteArray path = plainPath(target.startsWith('/') ? target : m_folder + '/' + target);
        if (!sftpFolderExists(path))
            return false;
        m_folder = path;
        return true;
    }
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
    if (m_scheme == Scheme::Sftp)
        names->removeIf([](const QString &name) { return name == QLatin1String(".") || name == QLatin1String(".."); });
    return true;
}

bool Client::putFile(const QString &localPath, const QString &remoteName, bool ascii)
{
    // SFTP moves bytes as they are: no text mode to ask for.
    return perform({}, Transfer::Put, localPath, remoteName.toUtf8(), ascii && m_scheme != Scheme::Sftp);
}

bool Client::removeFile(const QString &remoteName)
{
    const QByteArray name = remoteName.toUtf8();
    if (name.isEmpty() || name.contains('/') || hasLineBreak(name) || name.contains('\0'))
        return fail(CURLE_URL_MALFORMAT);
    if (m_scheme == Scheme::Sftp) {
        m_listing.clear();
        return perform({"rm " + quotedArgument(m_folder + '/' + name)}, Transfer::List);
    }
    QList<QByteArray> commands;
    if (!m_folder.isEmpty())
        commands << "CWD " + m_folder;
    commands << "DELE " + name;
    return perform(commands, Transfer::None);
}

bool Client::perform(const QList<QByteArray> &commands, Transfer transfer, const QString &localPath,
                     const QByteArray &remoteName, bool ascii)
{
    m_failure = Failure();
    m_replies.clear();
    m_replyLine.clear();
    m_errorText[0] = '\0';
    m_refusal = Refusal::None;
    m_fingerprint.clear();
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
    if (transfer != Transfer::None)
        url = folderUrl(m_folder);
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

    performing = this;
    const CURLcode result = curl_easy_perform(h);
    performing = nullptr;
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

size_t Client::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<Client *>(self);
    QByteArray line(data, static_cast<qsizetype>(size * count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    client->noteReplyLine(line);
    return size * count;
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
