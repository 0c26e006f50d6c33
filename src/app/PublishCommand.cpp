#include "app/PublishCommand.h"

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
    // The path names the remote folder from where the login leaves the user.
    const QString remoteFolder = url.path(QUrl::FullyDecoded).mid(1);

    const std::optional<QString> password = readPassword();
    if (!password || password->isEmpty()) {
        err << QStringLiteral("Manca la password del server FTP sullo standard input.") << '\n';
        return 1;
    }
    ftp::Publisher publisher([&out](const QString &line) {
        out << line << '\n';
        out.flush();
    });
    if (!publisher.connectTo(server, url.userName(), *password))
        return 1;
    bool sent = remoteFolder.isEmpty() || publisher.changeFolder(remoteFolder);
    if (sent)
        sent = publisher.send(request.publishFolder);
    // A connection that broke during the send is gone already, as the log said.
    if (publisher.connected())
        publisher.disconnect();
    return sent ? 0 : 1;
}

} // namespace brenzola::cli
