#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QSslSocket;

// Sending one message by SMTP, driven by the server's replies on the caller's thread. The mail
// editor starts a session and waits for finished(); the command line runs one through deliver().
// Every reply and command goes to the log as the user reads it in the editor's log list.
namespace brenzola::mail {

struct Recipient {
    qint64 contactId = 0;
    QString name;
    QString address;

    // As the recipient lists show it: name, " <", address, ">".
    QString entryText() const { return name + QStringLiteral(" <") + address + u'>'; }
};

enum class Security { None, StartTls, Tls };

// The settings text of each: "none", "starttls", "tls"; any other text reads as None.
Security securityFromText(const QString &text);
QString securityText(Security security);

struct Outgoing {
    QString senderName;
    QString senderAddress;
    QList<Recipient> to;
    QString subject;
    QString body;
    QString attachmentPath;   // empty: no attachment
};

struct Server {
    QString address;   // "host" or "host:port" ("[v6]:port"); port 25, or 465 for Tls, when none is given
    Security security = Security::None;
    QString user;      // empty: no login
    QString password;
    int timeLimitSeconds = 60;
    QList<QSslCertificate> extraCertificates;   // trusted beside the system store
};

class SmtpSession : public QObject {
    Q_OBJECT

public:
    explicit SmtpSession(QObject *parent = nullptr);
    ~SmtpSession() override;

    // Begins sending; the session runs on the event loop and always ends with one finished(),
    // never inside this call. Ignored while a session runs.
    void start(const Outgoing &message, const Server &server);
    bool running() const { return m_running; }
    // Closes the connection at once; finished(false) follows before this returns.
    void abort();

signals:
    void logLine(const QString &line);
    // delivered: the server took the message ("Messaggio inviato con successo" is logged).
    void finished(bool delivered);

private:
    enum class Stage {
        Idle, Greeting, Hello, StartTls, Handshake, AuthPlain, AuthLoginUser, AuthLoginPassword,
        AuthLoginDone, MailFrom, Recipients, Data, Message, Quit
    };

    void begin(quint64 generation);
    void onReadyRead();
    void onEncrypted();
    void onSslErrors(const QList<QSslError> &errors);
    void onSocketError();
    void onTimeLimit();
    void handleReply(const QList<QByteArray> &lines);
    void afterHello(const QList<QByteArray> &lines);
    void authenticate();
    void sendMailFrom();
    void sendRecipient();
    void send(const QByteArray &command, const QString &logText);
    void fail(const QStringList &lines);
    void end(bool delivered);

    QSslSocket *m_socket = nullptr;
    QTimer m_timeLimit;
    bool m_running = false;
    quint64 m_generation = 0;
    Stage m_stage = Stage::Idle;
    bool m_extended = false;          // EHLO rather than HELO
    bool m_needsExtensions = false;   // encryption or a login: EHLO or nothing
    QByteArray m_received;     // bytes of replies not yet complete
    QList<QByteArray> m_replyLines;

    Outgoing m_message;
    Server m_server;
    QString m_host;
    quint16 m_port = 0;
    QByteArray m_heloName;
    QByteArray m_attachment;    // the uuencoded attachment, empty without one
    QByteArray m_data;          // the message as it goes on the wire, final "." included
    QStringList m_dataLog;      // the message as the log shows it
    qsizetype m_nextRecipient = 0;
    QSet<QByteArray> m_authMechanisms;
    bool m_offersStartTls = false;
    bool m_offersEightBit = false;   // 8BITMIME: 8-bit text may travel as it is
    QString m_certificateRefusal;   // why the certificate check failed, for the error that follows
};

// Runs one session to its end on a local event loop; true when it ended with
// "Messaggio inviato con successo". For the command line, which has no window to wait in.
bool deliver(const Outgoing &message, const Server &server, const std::function<void(const QString &)> &log);

} // namespace brenzola::mail
