#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QString>

#include <optional>

// The SMTP server scripts/test.sh starts on loopback (BRENZOLA_TEST_SMTP_*): a plain port that
// offers 8BITMIME, two plain 7-bit ports (one without 8BITMIME, one that knows only HELO) which
// refuse 8-bit data, two STARTTLS ports with a login (one offering only AUTH LOGIN) and an
// implicit-TLS port with a login, all behind a certificate of a throw-away authority. Every
// message it accepts lands in the mailbox folder; tests find theirs by a word of its subject
// that no other test uses. On every port a recipient whose address begins with "rifiuta@" is
// refused (550), and one that begins with "attendi@" gets no reply for a minute: a stalled
// server. A server that hangs up without a word: right after the RCPT of a recipient whose
// address begins with "tronca", and in the middle of DATA (after the message's headers) for
// one that begins with "chiudi".
namespace brenzola::test {

struct SmtpTestServer {
    QString plain;       // "127.0.0.1:port" each
    QString sevenBit;
    QString heloOnly;
    QString startTls;
    QString loginOnly;
    QString tls;
    QString user;
    QString password;
    QString authority;   // the authority's certificate (PEM)
    QString mailbox;

    // A message as the server received it: its envelope and session as JSON (helo, extended,
    // mail_from, mail_options, rcpt_tos, secure, auth, user; as Python's mail parser reads the
    // message: headers, from, to, body (the text, decoded), text_headers (the headers of the
    // part that holds it), attachments (filename, content_type, encoding, data: the decoded
    // bytes in base64) and defects) and the data as it arrived, dot-stuffing undone.
    struct Received {
        QJsonObject json;
        QByteArray data;
        QByteArray body() const { return data.mid(data.indexOf("\r\n\r\n") + 4); }
    };

    static QString missing()
    {
        for (const char *name : {"BRENZOLA_TEST_SMTP_PLAIN", "BRENZOLA_TEST_SMTP_PLAIN_7BIT", "BRENZOLA_TEST_SMTP_HELO_ONLY"}) {
            if (qEnvironmentVariableIsEmpty(name)) {
                return QStringLiteral("no SMTP test server with every port was started (%1 is not set; "
                                      "run the tests through scripts/test.sh)")
                    .arg(QLatin1String(name));
            }
        }
        return QString();
    }

    static SmtpTestServer fromEnvironment()
    {
        SmtpTestServer server;
        server.plain = qEnvironmentVariable("BRENZOLA_TEST_SMTP_PLAIN");
        server.sevenBit = qEnvironmentVariable("BRENZOLA_TEST_SMTP_PLAIN_7BIT");
        server.heloOnly = qEnvironmentVariable("BRENZOLA_TEST_SMTP_HELO_ONLY");
        server.startTls = qEnvironmentVariable("BRENZOLA_TEST_SMTP_STARTTLS");
        server.loginOnly = qEnvironmentVariable("BRENZOLA_TEST_SMTP_LOGIN_ONLY");
        server.tls = qEnvironmentVariable("BRENZOLA_TEST_SMTP_TLS");
        server.user = qEnvironmentVariable("BRENZOLA_TEST_SMTP_USER");
        server.password = qEnvironmentVariable("BRENZOLA_TEST_SMTP_PASSWORD");
        server.authority = qEnvironmentVariable("BRENZOLA_TEST_SMTP_CA");
        server.mailbox = qEnvironmentVariable("BRENZOLA_TEST_SMTP_MAILBOX");
        return server;
    }

    QList<QSslCertificate> authorityCertificates() const { return QSslCertificate::fromPath(authority); }

    // The message whose decoded subject holds token; none when no such message arrived.
    std::optional<Received> received(const QString &token) const
    {
        const QDir folder(mailbox);
        for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile json(folder.filePath(name));
            if (!json.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject record = QJsonDocument::fromJson(json.readAll()).object();
            if (!record[QStringLiteral("headers")][QStringLiteral("Subject")].toString().contains(token))
                continue;
            QFile data(folder.filePath(name.chopped(5) + QStringLiteral(".eml")));
            if (!data.open(QIODevice::ReadOnly))
                continue;
            return Received{record, data.readAll()};
        }
        return std::nullopt;
    }
};

} // namespace brenzola::test
