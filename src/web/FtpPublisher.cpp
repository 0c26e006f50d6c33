#include "web/FtpPublisher.h"

#include "core/LanguageStrings.h"

#include <QDir>

#include <algorithm>

namespace brenzola::ftp {

namespace {

void sortIgnoringCase(QStringList &names)
{
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

// "/www/listino" → "/www/"; "/www" → "/".
QString upToLastSlash(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

Publisher::Publisher(Log log)
    : m_log(std::move(log))
{
    if (!m_client.usable())
        logFailure("InternetOpen");
}

void Publisher::logFailure(const char *call)
{
    const Failure &failure = m_client.failure();
    m_log(QString::fromLatin1(call) + QStringLiteral(" error code: ") + QString::number(failure.code)
          + QStringLiteral(" Message: ") + failure.message.left(256));
    if (!failure.serverReply.isEmpty())
        m_log(failure.serverReply.left(2048));
}

bool Publisher::connectTo(const QString &server, const QString &user, const QString &password)
{
    m_relativeFolder.clear();
    m_folders.clear();
    m_files.clear();
    m_connected = false;
    m_server = server;
    if (!m_client.open(server, user, password)) {
        m_log(QStringLiteral("Non connesso!"));
        logFailure("InternetConnect");
        return false;
    }
    m_connected = true;
    m_log(QStringLiteral("Connesso!"));
    readCurrentFolder(&m_root);
    list();
    return true;
}

void Publisher::disconnect()
{
    m_client.close();
    m_connected = false;
    m_log(QStringLiteral("Disconnesso!"));
}

void Publisher::forgetConnection()
{
    m_client.close();
    m_connected = false;
    m_relativeFolder.clear();
    m_folders.clear();
    m_files.clear();
}

bool Publisher::readCurrentFolder(QString *folder)
{
    if (m_client.currentFolder(folder))
        return true;
    folder->clear();
    m_log(QStringLiteral("Impossibile recuperare il percorso corrente ... "));
    logFailure("FtpGetCurrentDirectory");
    return false;
}

bool Publisher::changeFolder(const QString &folder)
{
    if (!m_client.changeFolder(folder)) {
        m_log(QStringLiteral("Impossibile assegnare la nuova cartella!"));
        logFailure("FtpSetCurrentDirectory");
        return false;
    }
    QString current;
    readCurrentFolder(&current);
    if (current != m_root) {
        m_relativeFolder = current.mid(1);
        m_log(QStringLiteral("La cartella attuale è ") + current);
    } else {
        m_relativeFolder.clear();
        m_log(QStringLiteral("Cartella principale del server ..."));
    }
    return true;
}

void Publisher::list()
{
    m_folders.clear();
    m_files.clear();
    QStringList names;
    if (!m_client.listNames(&names)) {
        logFailure("FtpFindFirstFile");
        return;
    }
    if (names.isEmpty()) {
        m_log(QStringLiteral("La cartella in uso è vuota"));
        return;
    }
    // The listing is only trusted when the server still answers for its folder.
    QString check;
    if (!m_client.currentFolder(&check)) {
        logFailure("FtpGetCurrentDirectory");
        return;
    }
    for (QString name : std::as_const(names)) {
        if (const qsizetype blank = name.indexOf(u' '); blank >= 0)
            name.truncate(blank);
        (name.contains(u'.') ? m_files : m_folders).append(name);
    }
    sortIgnoringCase(m_folders);
    sortIgnoringCase(m_files);
}

void Publisher::goDown(const QString &entry)
{
    if (entry.isEmpty() || entry.contains(u'.'))
        return;
    changeFolder(entry);
    list();
}

void Publisher::goUp()
{
    QString current;
    readCurrentFolder(&current);
    changeFolder(upToLastSlash(current));
    list();
}

QStringList Publisher::localFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

bool Publisher::send(const QString &folder, const Progress &progress, const std::atomic_bool *interrupted)
{
    if (!QFileInfo(folder).isDir()) {
        m_log(QStringLiteral("Cartella locale non trovata: ") + QDir::toNativeSeparators(folder));
        return false;
    }
    const QStringList names = localFiles(folder);
    const int total = static_cast<int>(names.size());
    int sent = 0;
    if (progress)
        progress(sent, total);
    for (const QString &name : names) {
        if (interrupted && *interrupted) {
            m_log(QStringLiteral("Invio interrotto: %1 file su %2 non trasferiti.").arg(total - sent).arg(total));
            return false;
        }
        const bool ascii = name.endsWith(QLatin1String("html"), Qt::CaseSensitive);
        if (!m_client.putFile(QDir(folder).filePath(name), name, ascii)) {
            m_log(u'[' + name + QStringLiteral("] File non trasferito!"));
            logFailure("FtpPutFile");
            if (m_client.failure().connectionLost) {
                m_log(uiText({"CONNESSIONE INTERROTTA", "FTP"}).arg(m_server, name));
                // The library would log in again at the next call, unasked: whoever goes on
                // connects again, and sees where the server stands.
                forgetConnection();
            }
            return false;
        }
        ++sent;
        if (progress)
            progress(sent, total);
        m_log(u'[' + name + QStringLiteral("] File trasferito con successo!"));
    }
    m_log(QStringLiteral("Listino transferito con successo!"));
    return true;
}

} // namespace brenzola::ftp
