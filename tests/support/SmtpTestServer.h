#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QString>

#include <optional>

// The SMTP server scripts/test.sh starts on loopback (BRENZOLA_TEST_SMTP_*): a plain port, two
// STARTTLS ports with a login (one offering only AUTH LOGIN) and an implicit-TLS port with a
// login, all behind a certificate of a throw-away authority. Every message it accepts lands in
// the mailbox folder; tests find theirs by a word of its subject that no other test uses.
namespace brenzola::test {

struct SmtpTestServer {
    QString plain;       // "127.0.0.1:port" each
    QString startTls;
    QString loginOnly;
    QString tls;
    QString user;
    QString password;
    QString authority;   // the authority's certificate (PEM)
    QString mailbox;

    // A message as the server received it: its envelope and session as JSON (helo, mail_from,
    // rcpt_tos, secure, auth, user; headers, from, to, body and defects as Python's mail parser
    // reads the message) and the data as it arrived, dot-stuffing undone.
    struct Received {
        QJsonObject json;
        QByteArray data;
        QByteArray body() const { return data.mid(data.indexOf("\r\n\r\n") + 4); }
    };

    static QString missing()
    {
        if (qEnvironmentVariableIsEmpty("BRENZOLA_TEST_SMTP_PLAIN"))
            return QStringLiteral("no SMTP test server was started (BRENZOLA_TEST_SMTP_PLAIN is not set; "
                                  "run the tests through scripts/test.sh)");
        return QString();
    }

    static SmtpTestServer fromEnvironment()
    {
        return {qEnvironmentVariable("BRENZOLA_TEST_SMTP_PLAIN"),    qEnvironmentVariable("BRENZOLA_TEST_SMTP_STARTTLS"),
                qEnvironmentVariable("BRENZOLA_TEST_SMTP_LOGIN_ONLY"), qEnvironmentVariable("BRENZOLA_TEST_SMTP_TLS"),
                qEnvironmentVariable("BRENZOLA_TEST_SMTP_USER"),     qEnvironmentVariable("BRENZOLA_TEST_SMTP_PASSWORD"),
                qEnvironmentVariable("BRENZOLA_TEST_SMTP_CA"),       qEnvironmentVariable("BRENZOLA_TEST_SMTP_MAILBOX")};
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
