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
#include <optional>

class QSslSocket;

// Sending one message by SMTP, driven by the server's replies on the caller's thread. The mail
// editor and the command line start a session through sendStored() (MailSending.h) and wait for
// finished(); the command line waits on a local event loop. Every reply and command goes to the
// log as the user reads it in the editor's log list.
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

// How the attached file travels. UUEncode: as a uuencoded block after the body, as this
// program has always sent it. Mime: a multipart/mixed message whose second part is the file in
// base64 under its name, which every current mail program offers as an attachment.
enum class AttachmentStyle { UUEncode, Mime };

// The settings text of each: "uuencode" and "MIME"; read blind to case, any other text is
// UUEncode.
AttachmentStyle attachmentStyleFromText(const QString &text);
QString attachmentStyleText(AttachmentStyle style);

struct Outgoing {
    QString senderName;
    QString senderAddress;
    QList<Recipient> to;
    QString subject;
    QString body;
    QString attachmentPath;   // empty: no attachment
    AttachmentStyle attachmentStyle = AttachmentStyle::UUEncode;
};

struct Server {
    QString address;   // "host" or "host:port" ("[v6]:port"); port 25, or 465 for Tls, when none is given
    Security security = Security::None;
    QString user;      // empty: no login
    QString password;
    int timeLimitSeconds = 60;
    QList<QSslCertificate> extraCertificates;   // trusted beside the system store
};

// A recipient the message did not go to: the server refused it, or its address was not one to
// offer a server at all.
struct Refusal {
    Recipient recipient;
    QString reason;   // the server's reply, or why the address was not offered
};

// How a sending ended. Delivered: the server took the message for every recipient. Partial: it
// took it for some, and refused the others. Failed: nobody gets it.
struct Report {
    enum class Outcome { Delivered, Partial, Failed };
    Outcome outcome = Outcome::Failed;
    QList<Recipient> accepted;   // those the message went to: nobody when it failed
    QList<Refusal> refused;
    QString reason;   // a failed sending: why, in words
};

// What a person is told of a sending that did not reach everyone, in words: whether the
// message went, to how many, who was refused and why, or why it did not go. Empty for one
// that was delivered.
QString summary(const Report &report);

// The server's replies as they arrive: bytes go in as the socket gives them, whole replies
// come out, each as its lines without their line ends. Every line of a reply but the last has
// a "-" after its code ("250-8BITMIME"), so a reply is whole at the first line that has not.
class ReplyReader {
public:
    void add(const QByteArray &bytes) { m_received += bytes; }
    // The next whole reply, taken out of what has arrived; nothing until one is whole.
    std::optional<QList<QByteArray>> next();
    // Forgets whatever has arrived, whole or not.
    void clear();

private:
    QByteArray m_received;        // bytes not yet read as lines
    QList<QByteArray> m_lines;    // the lines of a reply not yet whole
};

// What the server offers in its reply to EHLO: the lines after the first name its extensions.
struct Extensions {
    bool startTls = false;
    bool eightBitMime = false;    // 8-bit text may travel as it is
    QSet<QByteArray> authMechanisms;
};
Extensions extensionsOf(const QList<QByteArray> &ehloReply);

class SmtpSession : public QObject {
    Q_OBJECT

public:
    explicit SmtpSession(QObject *parent = nullptr);
    ~SmtpSession() override;

    // Begins sending; the session runs on the event loop and always ends with one finished(),
    // never inside this call. Ignored while a session runs. A recipient whose address is not of
    // the form local@domain is not offered to the server: it counts as refused. One the server
    // refuses does not stop the others; the message goes to those it accepts.
    void start(const Outgoing &message, const Server &server);
    // Ends as a session that could not begin ends: the reason is logged and finished() reports
    // the failure, on the event loop as for any session. For a message that cannot be sent
    // before any server is dialled. Ignored while a session runs.
    void refuse(const QString &reason);
    bool running() const { return m_running; }
    // Closes the connection at once; finished() follows before this returns. The message has
    // not gone, unless the server had taken it already and only the goodbye was awaited.
    void abort();

signals:
    void logLine(const QString &line);
    // The server took the message for all the recipients or for some ("Messaggio inviato con
    // successo", or how many it went to, is logged last), or nobody gets it.
    void finished(const brenzola::mail::Report &report);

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
    // Logs the lines and ends the session as failed; the reason is in words for the report, the
    // last line when none is given.
    void fail(const QStringList &lines, const QString &reason = {});
    void end(bool delivered);

    QSslSocket *m_socket = nullptr;
    QTimer m_timeLimit;
    bool m_running = false;
    quint64 m_generation = 0;
    Stage m_stage = Stage::Idle;
    bool m_linked = false;            // the connection was made: its loss is an interruption
    bool m_extended = false;          // EHLO rather than HELO
    bool m_needsExtensions = false;   // encryption or a login: EHLO or nothing
    ReplyReader m_replies;

    Outgoing m_message;
    Server m_server;
    QString m_host;
    quint16 m_port = 0;
    QByteArray m_heloName;
    QByteArray m_attachment;    // the uuencoded attachment, empty without one or with MIME
    std::optional<QByteArray> m_file;   // MIME: the attached file's bytes, none without one
    QByteArray m_data;          // the message as it goes on the wire, final "." included
    QStringList m_dataLog;      // the message as the log shows it
    QList<Recipient> m_offered;   // the recipients offered to the server, in order
    qsizetype m_nextRecipient = 0;
    Report m_report;
    Extensions m_offers;   // by the last EHLO reply; nothing after HELO
    QString m_certificateRefusal;   // why the certificate check failed, for the error that follows
};

// Runs one session to its end on a local event loop, for a caller that has no window to wait in;
// `begin` starts it (start(), or sendStored()). Every log line goes to `log`.
Report runToEnd(const std::function<void(SmtpSession &)> &begin, const std::function<void(const QString &)> &log);

// Sends one message to its end: runToEnd() with start().
Report deliver(const Outgoing &message, const Server &server, const std::function<void(const QString &)> &log);

} // namespace brenzola::mail
