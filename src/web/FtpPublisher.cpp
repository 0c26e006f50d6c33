/*
 * Publishes a local folder of pages through a Client and keeps a browsable view of the server's
 * current folder. connectTo() has to come first: it resets the state, logs in, records the
 * server's starting folder in m_root and lists it. changeFolder(), goDown() and goUp() move around
 * and refresh m_folders, m_files and m_relativeFolder. send() compares each local file with a
 * Manifest loaded for the client's location() and uploads only what differs. It then deletes on
 * the server the files the manifest knew that are gone locally, and saves the manifest however the
 * run ends.
 */
#include "web/FtpPublisher.h"

#include "core/LanguageStrings.h"
#include "web/PublishManifest.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace brenzola::ftp {

namespace {

void sortIgnoringCase(QStringList &names)
{
    // std::sort is not stable, so two names differing only in case may come out in either order.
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
    , m_manifestFolder(Manifest::defaultFolder())
{
    // A client without a library handle fails every later call, so the reason is logged once,
    // here.
    if (!m_client.usable())
        logFailure("InternetOpen");
}

void Publisher::logFailure(const char *call)
{
    const Failure &failure = m_client.failure();
    // The message is cut to 256 characters and the server's reply to 2048, so one failure cannot
    // flood the log.
    m_log(uiText({"PUBBLICAZIONE FTP", "Errore Chiamata"})
              .arg(QString::fromLatin1(call), QString::number(failure.code), failure.message.left(256)));
    if (!failure.serverReply.isEmpty())
        m_log(failure.serverReply.left(2048));
}

void Publisher::logRefusal()
{
    const Failure &failure = m_client.failure();
    switch (failure.refusal) {
    case Refusal::None:
        return;
    case Refusal::Certificate:
        m_log(uiText({"PUBBLICAZIONE SICURA", "Certificato Rifiutato"}).arg(m_server, failure.detail, failure.fingerprint));
        return;
    case Refusal::UnknownHostKey:
        m_log(uiText({"PUBBLICAZIONE SICURA", "Chiave Sconosciuta"}).arg(m_server, failure.fingerprint));
        return;
    case Refusal::ChangedHostKey:
        m_log(uiText({"PUBBLICAZIONE SICURA", "Chiave Cambiata"}).arg(m_server, failure.fingerprint));
        return;
    }
}

bool Publisher::connectTo(const QString &server, const QString &user, const QString &password,
                          const Security &security)
{
    // Folder state is dropped before opening, so a failed connection shows nothing left over from
    // the previous server.
    m_relativeFolder.clear();
    m_folders.clear();
    m_files.clear();
    m_connected = false;
    m_server = server;
    const bool opened = m_client.open(server, user, password, security);
    // Stored once met, whether the login that follows succeeds or not.
    if (m_client.hostKeyStored())
        m_log(uiText({"PUBBLICAZIONE SICURA", "Chiave Memorizzata"}).arg(m_server, security.acceptedHostKey));
    if (!opened) {
        m_log(uiText({"PUBBLICAZIONE FTP", "Non Connesso"}));
        logFailure("InternetConnect");
        logRefusal();
        return false;
    }
    m_connected = true;
    m_log(uiText({"PUBBLICAZIONE FTP", "Connesso"}));
    // A failed read leaves m_root empty, and every later folder then counts as a subfolder rather
    // than the main one.
    readCurrentFolder(&m_root);
    list();
    return true;
}

void Publisher::disconnect()
{
    m_client.close();
    m_connected = false;
    m_log(uiText({"PUBBLICAZIONE FTP", "Disconnesso"}));
}

// This is like disconnect() but logs nothing and also drops the folder view, so a caller has to
// connect again before browsing.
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
    // Callers compare the result with m_root or cut it at a slash, so a failed read must give an
    // empty text, not a stale one.
    folder->clear();
    // The language file drops a blank that ends a text; the line has always ended in one.
    m_log(uiText({"PUBBLICAZIONE FTP", "Percorso Non Letto"}) + u' ');
    logFailure("FtpGetCurrentDirectory");
    return false;
}

bool Publisher::changeFolder(const QString &folder)
{
    if (!m_client.changeFolder(folder)) {
        m_log(uiText({"PUBBLICAZIONE FTP", "Cartella Non Assegnata"}));
        logFailure("FtpSetCurrentDirectory");
        return false;
    }
    QString current;
    readCurrentFolder(&current);
    if (current != m_root) {
        // Only the leading character is dropped: "/www/listino" becomes "www/listino".
        m_relativeFolder = current.mid(1);
        m_log(uiText({"PUBBLICAZIONE FTP", "Cartella Attuale"}).arg(current));
    } else {
        m_relativeFolder.clear();
        m_log(uiText({"PUBBLICAZIONE FTP", "Cartella Principale"}));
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
        m_log(uiText({"PUBBLICAZIONE FTP", "Cartella Vuota"}));
        return;
    }
    // The listing is only trusted when the server still answers for its folder.
    QString check;
    // When this check fails, m_folders and m_files stay empty, as they were cleared above.
    if (!m_client.currentFolder(&check)) {
        logFailure("FtpGetCurrentDirectory");
        return;
    }
    for (QString name : std::as_const(names)) {
        // Only the text before the first blank is kept. A name with a dot counts as a file and one
        // without as a folder, so "img" is a folder and "v1.2" is a file.
        if (const qsizetype blank = name.indexOf(u' '); blank >= 0)
            name.truncate(blank);
        (name.contains(u'.') ? m_files : m_folders).append(name);
    }
    sortIgnoringCase(m_folders);
    sortIgnoringCase(m_files);
}

void Publisher::goDown(const QString &entry)
{
    // Names with a dot are files in list()'s split, so they cannot be entered.
    if (entry.isEmpty() || entry.contains(u'.'))
        return;
    changeFolder(entry);
    list();
}

void Publisher::goUp()
{
    QString current;
    readCurrentFolder(&current);
    // When current is "/www/listino", this changes to "/www/". An empty current gives an empty
    // target, which Client::changeFolder refuses.
    changeFolder(upToLastSlash(current));
    list();
}

QStringList Publisher::localFiles(const QString &folder)
{
    // Only plain files are taken, not subfolders, sorted by name ignoring case. send() uploads in
    // this order.
    return QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

bool Publisher::send(const QString &folder, const Progress &progress, const std::atomic_bool *interrupted,
                     bool changedOnly)
{
    if (!QFileInfo(folder).isDir()) {
        m_log(uiText({"PUBBLICAZIONE FTP", "Cartella Locale Non Trovata"}).arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    const QStringList names = localFiles(folder);
    // The manifest is keyed by location(), so each server, user and folder keeps its own record of
    // what was sent.
    Manifest manifest = Manifest::load(m_manifestFolder, m_client.location());

    // What each file is now, read before anything goes: the manifest notes what was sent.
    QMap<QString, SentFile> local;
    // A classic catalogue has a file per item: looked up by name, not walked, for each file.
    const QSet<QString> present(names.cbegin(), names.cend());
    QSet<QString> toSend;
    for (const QString &name : names) {
        const std::optional<SentFile> described = describeFile(QDir(folder).filePath(name));
        if (described)
            local.insert(name, *described);
        // A file whose description cannot be read is always sent, and so is every file when
        // changedOnly is false.
        if (!changedOnly || !described || manifest.files.value(name) != *described)
            toSend.insert(name);
    }
    QStringList gone;
    // Deletions are only worked out when changedOnly is set, so a full send never removes anything
    // on the server.
    if (changedOnly) {
        for (auto sent = manifest.files.cbegin(); sent != manifest.files.cend(); ++sent) {
            if (!present.contains(sent.key()))
                gone.append(sent.key());
        }
    }

    const auto keepManifest = [&] {
        if (!manifest.save())
            m_log(uiText({"PUBBLICAZIONE SICURA", "Elenco Non Scritto"}));
    };
    // The progress total counts only the files to send, not the unchanged ones that are skipped.
    const int total = static_cast<int>(toSend.size());
    int sent = 0;
    if (progress)
        progress(sent, total);
    if (changedOnly && toSend.isEmpty() && gone.isEmpty())
        m_log(uiText({"PUBBLICAZIONE SICURA", "Nessuna Modifica"}));
    for (const QString &name : names) {
        if (!toSend.contains(name)) {
            m_log(uiText({"PUBBLICAZIONE SICURA", "Invariato"}).arg(name));
            continue;
        }
        // The interruption is checked before each upload, not during one. With 10 to send and 3
        // sent, the log reports 7 of 10 left.
        if (interrupted && *interrupted) {
            m_log(uiText({"PUBBLICAZIONE FTP", "Invio Interrotto"}).arg(total - sent).arg(total));
            keepManifest();
            return false;
        }
        // The test is case-sensitive: "page.html" goes as text, while "PAGE.HTML" and "page.htm"
        // go as they are.
        const bool ascii = name.endsWith(QLatin1String("html"), Qt::CaseSensitive);
        if (!m_client.putFile(QDir(folder).filePath(name), name, ascii)) {
            m_log(uiText({"PUBBLICAZIONE FTP", "File Non Trasferito"}).arg(name));
            logFailure("FtpPutFile");
            // The file on the server may be cut short: the next send sends it again.
            manifest.files.remove(name);
            keepManifest();
            if (m_client.failure().connectionLost) {
                m_log(uiText({"CONNESSIONE INTERROTTA", "FTP"}).arg(m_server, name));
                // The library would log in again at the next call, unasked: whoever goes on
                // connects again, and sees where the server stands.
                forgetConnection();
            }
            return false;
        }
        // The description read before the upload is recorded. A file that could not be described
        // is removed from the manifest, so the next send sends it again.
        if (local.contains(name))
            manifest.files.insert(name, local.value(name));
        else
            manifest.files.remove(name);
        ++sent;
        if (progress)
            progress(sent, total);
        m_log(uiText({"PUBBLICAZIONE FTP", "File Trasferito"}).arg(name));
    }
    // The old files go only once the new ones are there: a visitor never finds a page missing.
    const bool deleted = deleteGone(gone, manifest);
    keepManifest();
    if (!deleted)
        return false;
    m_log(uiText({"PUBBLICAZIONE FTP", "Listino Trasferito"}));
    return true;
}

bool Publisher::deleteGone(const QStringList &gone, Manifest &manifest)
{
    QStringList refused;
    for (const QString &name : gone) {
        // Each success is recorded in the manifest at once, so a later failure does not make the
        // next send try it again.
        if (m_client.removeFile(name)) {
            manifest.files.remove(name);
            m_log(uiText({"PUBBLICAZIONE SICURA", "Eliminato"}).arg(name));
            continue;
        }
        m_log(uiText({"PUBBLICAZIONE SICURA", "Non Eliminato"}).arg(name));
        logFailure("FtpDeleteFile");
        if (m_client.failure().connectionLost) {
            forgetConnection();
            return false;
        }
        refused.append(name);
    }
    if (refused.isEmpty())
        return true;
    // A file someone already took away is as good as deleted; one still there is not.
    QStringList present;
    // The listing is of the client's current folder. If it fails, every refused name stays in the
    // manifest and the send reports failure.
    if (!m_client.listNames(&present))
        return false;
    bool allGone = true;
    for (const QString &name : std::as_const(refused)) {
        if (present.contains(name))
            allGone = false;
        else
            manifest.files.remove(name);
    }
    return allGone;
}

} // namespace brenzola::ftp
