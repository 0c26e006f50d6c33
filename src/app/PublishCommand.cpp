#include "app/PublishCommand.h"

#include "core/LanguageStrings.h"
#include "core/Settings.h"
#include "web/FtpPublisher.h"

#include <QTextStream>
#include <QUrl>

namespace brenzola::cli {

int publishFolder(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QUrl url(request.ftpUrl, QUrl::StrictMode);
    QString server = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    if (url.port() >= 0)
        server += u':' + QString::number(url.port());
    // Plain FTP is named as it always was, in the address and in the log.
    if (url.scheme() != QLatin1String("ftp"))
        server = url.scheme() + QStringLiteral("://") + server;
    // The path names the remote folder from where the login leaves the user; a second "/"
    // after the host's makes it absolute.
    const QString remoteFolder = url.path(QUrl::FullyDecoded).mid(1);

    ftp::Security security;
    security.caFile = request.caFile;
    if (security.caFile.isEmpty())
        security.caFile = settings::read(*settings::openStore(), Setting::PublishingCaFile);
    security.keyFile = request.keyFile;
    security.knownHostsFile = request.knownHostsFile;

    // With a key, what standard input gives unlocks the key, and a key may need nothing.
    const std::optional<QString> password = readPassword();
    if ((!password || password->isEmpty()) && security.keyFile.isEmpty()) {
        err << uiText({"PUBBLICAZIONE SICURA", "Manca Password"}) << '\n';
        return 1;
    }
    ftp::Publisher publisher([&out](const QString &line) {
        out << line << '\n';
        out.flush();
    });
    if (!publisher.connectTo(server, url.userName(), password.value_or(QString()), security))
        return 1;
    bool sent = remoteFolder.isEmpty() || publisher.changeFolder(remoteFolder);
    if (sent)
        sent = publisher.send(request.publishFolder, {}, nullptr, request.changedOnly);
    // A connection that broke during the send is gone already, as the log said.
    if (publisher.connected())
        publisher.disconnect();
    return sent ? 0 : 1;
}

} // namespace brenzola::cli
