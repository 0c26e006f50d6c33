#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The FTP server scripts/test.sh starts on loopback (BRENZOLA_TEST_FTP_*). Each test works in
// a folder of its own under the server's root, so that test programs may run side by side.
// The server hangs up without a word, data and control connection, once the first bytes of a
// file whose name begins with "chiudi-" have arrived.
namespace brenzola::test {

struct FtpTestServer {
    QString server;     // "127.0.0.1:port", as the publishing window's server box takes it
    QString user;
    QString password;
    QString root;       // the server's root folder on this machine

    static QString missing()
    {
        if (qEnvironmentVariableIsEmpty("BRENZOLA_TEST_FTP_URL"))
            return QStringLiteral("no FTP test server was started (BRENZOLA_TEST_FTP_URL is not set; "
                                  "run the tests through scripts/test.sh)");
        return QString();
    }

    static FtpTestServer fromEnvironment()
    {
        const QUrl url(qEnvironmentVariable("BRENZOLA_TEST_FTP_URL"));
        return {url.host() + u':' + QString::number(url.port(21)), url.userName(),
                qEnvironmentVariable("BRENZOLA_TEST_FTP_PASSWORD"), qEnvironmentVariable("BRENZOLA_TEST_FTP_ROOT")};
    }

    // A new empty folder under the root; its name is the path to give the server.
    std::unique_ptr<QTemporaryDir> newFolder() const
    {
        return std::make_unique<QTemporaryDir>(root + QStringLiteral("/test-XXXXXX"));
    }
    static QString remoteName(const QTemporaryDir &folder) { return QDir(folder.path()).dirName(); }
};

} // namespace brenzola::test
