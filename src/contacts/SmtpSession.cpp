#include "contacts/SmtpSession.h"

#include "contacts/MailAddress.h"
#include "contacts/mdlUUEncode.h"
#include "core/LanguageStrings.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace brenzola::mail {

namespace {

// RFC 5321 allows 998 characters on a line of the message; a longer line makes the server
// refuse the whole message, so such a body travels quoted-printable.
constexpr qsizetype LongestLine = 998;
// Header lines are folded before they pass this many characters (RFC 5322's advice).
constexpr qsizetype FoldAt = 78;
// Bytes of text per encoded word: "Subject: =?UTF-8?B?…?=" then stays within FoldAt.
constexpr qsizetype EncodedWordBytes = 39;

struct Endpoint {
    QString host;
    quint16 port = 0;
};

std::optional<Endpoint> parseServer(const QString &text, Security security)
{
    const QString address = text.trimmed();
    Endpoint endpoint;
    QString port;
    bool hasPort = false;
    if (address.startsWith(u'[')) {
        const qsizetype close = address.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        endpoint.host = address.mid(1, close - 1);
        const QString rest = address.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            port = rest.mid(1);
            hasPort = true;
        }
    } else if (address.count(u':') == 1) {
        const qsizetype colon = address.indexOf(u':');
        endpoint.host = address.left(colon);
        port = address.mid(colon + 1);
        hasPort = true;
    } else {
        // A bare IPv6 address holds several colons and no port.
        endpoint.host = address;
    }
    if (endpoint.host.isEmpty())
        return std::nullopt;
    for (const QChar c : std::as_const(endpoint.host)) {
        if (c.isSpace() || c == u'/' || c == u'@')
            return std::nullopt;
    }
    endpoint.port = security == Security::Tls ? 465 : 25;
    if (hasPort) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        if (!ok || number == 0 || number > 65535)
            return std::nullopt;
        endpoint.port = static_cast<quint16>(number);
    }
    return endpoint;
}

// The sender's address has been found of the form local@domain: HELO names the local part.
QByteArray heloName(const QString &senderAddress)
{
    return senderAddress.left(senderAddress.indexOf(u'@')).toUtf8();
}

// The line the log shows for an address that is not offered to the server. Only an address of
// the form local@domain goes between angle brackets on a command line: a blank, a line break
// or a bracket in it would end the command early or smuggle in another one.
QString unusableAddressLine(const QString &address)
{
    return uiText({"POSTA E SMTP", "Indirizzo Inutilizzabile"}).arg(address);
}

// The file's name in the message: the text after the last "\" or "/" of its path, as the
// uuencoded block has always named it.
QString fileNameOf(const QString &path)
{
    return path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// A header holds one line: a line break typed into a name or subject must not start a header
// of its own.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
    return text;
}

bool needsEncodedWords(const QString &text)
{
    return !isAscii(text.toUtf8()) || text.contains(QLatin1String("=?"));
}

// RFC 2047 words of whole characters; a reader joins adjacent words without the blank
// between them.
QList<QByteArray> encodedWords(const QString &text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    const auto flush = [&] {
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + character.size() > EncodedWordBytes)
            flush();
        chunk += character;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        flush();
    return words;
}

// Free text as header words: encoded when it is not plain ASCII, split at its blanks otherwise
// (so that folding between the words gives the same text back).
QList<QByteArray> textTokens(const QString &text)
{
    const QString line = oneLine(text);
    if (needsEncodedWords(line))
        return encodedWords(line);
    return line.toLatin1().split(' ');
}

// A display name and address: "Name <address>", with the name quoted when it holds a
// character that has a meaning in an address header, and encoded when it is not ASCII.
QList<QByteArray> mailboxTokens(const QString &name, const QString &address)
{
    const QString display = oneLine(name).trimmed();
    QList<QByteArray> tokens;
    if (needsEncodedWords(display)) {
        tokens = encodedWords(display);
    } else if (display.contains(QRegularExpression(QStringLiteral(R"([()<>\[\]:;@\\,."])")))) {
        QByteArray quoted = display.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        tokens.append('"' + quoted + '"');
    } else {
        tokens = display.toLatin1().split(' ');
        tokens.removeAll(QByteArray());
    }
    tokens.append('<' + address.toUtf8() + '>');
    return tokens;
}

// "Name: token token …", folded before a token that would pass FoldAt, ended by CR LF.
QByteArray headerLine(const QByteArray &name, const QList<QByteArray> &tokens)
{
    QByteArray line = name + ':';
    qsizetype width = line.size();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QByteArray &token = tokens[i];
        if (i > 0 && !token.isEmpty() && width + 1 + token.size() > FoldAt) {
            line += "\r\n";
            width = 0;
        }
        line += ' ' + token;
        width += 1 + token.size();
    }
    return line + "\r\n";
}

QByteArray addressList(const QList<Recipient> &recipients)
{
    QList<QByteArray> tokens;
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        QList<QByteArray> mailbox = mailboxTokens(recipients[i].name, recipients[i].address);
        if (i + 1 < recipients.size())
            mailbox.last() += ',';
        tokens += mailbox;
    }
    return headerLine("To", tokens);
}

// Every line end a body may carry (CR LF, LF, a lone CR) ends a line.
QStringList textLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

// One line of text as quoted-printable lines of at most 76 characters, each but the last
// ended by a soft break.
QList<QByteArray> quotedPrintable(const QByteArray &line)
{
    QList<QByteArray> lines;
    QByteArray current;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool blank = c == ' ' || c == '\t';
        QByteArray piece;
        if ((c >= 33 && c <= 126 && c != '=') || (blank && i + 1 < line.size()))
            piece = QByteArray(1, static_cast<char>(c));
        else
            piece = '=' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        if (current.size() + piece.size() > 75) {
            lines.append(current + '=');
            current.clear();
        }
        current += piece;
    }
    lines.append(current);
    return lines;
}

// How lines of text travel. 7bit: as they are, short ASCII lines. 8bit: as they are, only to a
// server that announced 8BITMIME. Quoted-printable: everything else, and always a line longer
// than SMTP allows, since 8BITMIME does not lift that limit.
enum class Transfer { SevenBit, EightBit, QuotedPrintable };

QByteArray transferName(Transfer transfer)
{
    switch (transfer) {
    case Transfer::EightBit:
        return "8bit";
    case Transfer::QuotedPrintable:
        return "quoted-printable";
    case Transfer::SevenBit:
        break;
    }
    return "7bit";
}

Transfer transferFor(const QList<QByteArray> &lines, bool eightBitAccepted)
{
    bool eightBit = false;
    for (const QByteArray &line : lines) {
        if (line.size() > LongestLine)
            return Transfer::QuotedPrintable;
        eightBit = eightBit || !isAscii(line);
    }
    if (!eightBit)
        return Transfer::SevenBit;
    return eightBitAccepted ? Transfer::EightBit : Transfer::QuotedPrintable;
}

QList<QByteArray> utf8Lines(const QStringList &lines)
{
    QList<QByteArray> bytes;
    bytes.reserve(lines.size());
    for (const QString &line : lines)
        bytes.append(line.toUtf8());
    return bytes;
}

// Lines as they go on the wire, each ended by CR LF; a line that begins with "." gets a second
// one, or a lone "." would end the data.
void appendLines(QByteArray &data, const QList<QByteArray> &lines, Transfer transfer)
{
    for (const QByteArray &line : lines) {
        for (const QByteArray &wireLine : transfer == Transfer::QuotedPrintable ? quotedPrintable(line) : QList<QByteArray>{line}) {
            if (wireLine.startsWith('.'))
                data += '.';
            data += wireLine + "\r\n";
        }
    }
}

QByteArray textHeaders(Transfer transfer)
{
    return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: " + transferName(transfer) + "\r\n";
}

// A MIME parameter as it follows ";" and a line break in a header: name="value" when the value
// is short printable ASCII; RFC 2231's UTF-8 form otherwise (name*=UTF-8''…, percent-encoded),
// cut into numbered sections on lines of their own (name*0*=…;, name*1*=…) where one line
// would pass FoldAt. A reader joins the sections back into the one value.
QByteArray parameter(const QByteArray &name, const QString &value)
{
    // A line holds a leading blank, the parameter and the ";" that may follow it.
    constexpr qsizetype room = FoldAt - 2;
    const QByteArray bytes = oneLine(value).toUtf8();
    const bool printable = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 32 && c < 127; });
    if (printable) {
        QByteArray quoted = bytes;
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        const QByteArray whole = name + "=\"" + quoted + '"';
        if (whole.size() <= room)
            return whole;
    }
    const QByteArray encoded = "UTF-8''" + bytes.toPercentEncoding();
    if (name.size() + 2 + encoded.size() <= room)
        return name + "*=" + encoded;
    QList<QByteArray> sections;
    for (qsizetype at = 0; at < encoded.size();) {
        const QByteArray head = name + '*' + QByteArray::number(sections.size()) + "*=";
        qsizetype take = std::min(room - head.size(), encoded.size() - at);
        // A "%XX" is never cut in two.
        const qsizetype percent = encoded.lastIndexOf('%', at + take - 1);
        if (at + take < encoded.size() && percent >= at && percent + 3 > at + take)
            take = percent - at;
        sections.append(head + encoded.mid(at, take));
        at += take;
    }
    return sections.join(";\r\n ");
}

// The attachment block as a MIME part of its own, 7-bit, its lines as uuencode wrote them and
// its file name in the part's headers. The block's first line holds the name in ASCII: it is
// 7-bit text, and a uudecode that knows nothing of MIME still takes the name from there.
QByteArray attachmentPart(const QByteArray &attachment)
{
    QList<QByteArray> block = attachment.split('\n');
    if (block.constLast().isEmpty())
        block.removeLast();
    const QByteArray begin = "begin 664 ";
    const QString name = QString::fromUtf8(block.constFirst().mid(begin.size()));
    QString asciiName = name;
    for (QChar &c : asciiName) {
        if (c.unicode() > 126)
            c = u'_';
    }
    block.first() = begin + asciiName.toLatin1();

    QByteArray part = "Content-Type: application/octet-stream;\r\n " + parameter("name", name) + "\r\n";
    part += "Content-Disposition: attachment;\r\n " + parameter("filename", name) + "\r\n";
    part += "Content-Transfer-Encoding: x-uuencode\r\n\r\n";
    appendLines(part, block, Transfer::SevenBit);
    return part;
}

// The attached file as a MIME part of its own: its type by its name's ending, its name in the
// part's headers, its bytes in base64 lines of 76 characters.
QByteArray filePart(const QString &name, const QByteArray &bytes)
{
    const QString type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    QByteArray part = "Content-Type: " + type.toLatin1() + ";\r\n " + parameter("name", name) + "\r\n";
    part += "Content-Disposition: attachment;\r\n " + parameter("filename", name) + "\r\n";
    part += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray base64 = bytes.toBase64();
    for (qsizetype at = 0; at < base64.size(); at += 76)
        part += base64.mid(at, 76) + "\r\n";
    return part;
}

struct Composed {
    QByteArray data;        // headers, body and the closing ".", as they go on the wire
    QStringList log;        // the lines the log shows for the message
    bool eightBit = false;  // the data holds 8-bit text: MAIL FROM must say BODY=8BITMIME
};

// The message as the server is to receive it. Plain ASCII text goes as it always has, the
// attachment block after the body, where a reader finds it whether or not it knows MIME. Text
// that must be encoded goes as MIME; with an attachment, the body and the block become parts
// of their own, so that encoding the body never touches the block: its lines arrive exactly
// as uuencode wrote them, and a reader that knows "x-uuencode" offers the file by its name.
// A file sent the MIME way (`file`) always makes the body and the file two parts, the file in
// base64; the log shows the body and one line that names the file.
Composed compose(const Outgoing &message, const QByteArray &attachment, const std::optional<QByteArray> &file,
                 bool eightBitAccepted)
{
    Composed composed;
    const bool mimeFile = file.has_value();
    // The body, then (unless the file goes as a part of its own) an empty line and the
    // attachment block with its own CR LF, cut into lines.
    composed.log = mimeFile ? textLines(message.body)
                            : textLines(message.body + QStringLiteral("\r\n\r\n") + QString::fromUtf8(attachment)
                                        + QStringLiteral("\r\n"));
    const QList<QByteArray> wholeText = utf8Lines(composed.log);
    const Transfer whole = transferFor(wholeText, eightBitAccepted);

    const qsizetype at = message.senderAddress.indexOf(u'@');
    const QString domain = at >= 0 ? message.senderAddress.mid(at + 1) : QHostInfo::localHostName();

    QByteArray &data = composed.data;
    data += headerLine("From", mailboxTokens(message.senderName, message.senderAddress));
    data += addressList(message.to);
    data += headerLine("Subject", textTokens(message.subject));
    data += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    data += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain.toUtf8() + ">\r\n";
    if (whole == Transfer::SevenBit && !mimeFile) {
        data += "\r\n";
        appendLines(data, wholeText, whole);
    } else if (attachment.isEmpty() && !mimeFile) {
        data += "MIME-Version: 1.0\r\n" + textHeaders(whole) + "\r\n";
        appendLines(data, wholeText, whole);
        composed.eightBit = whole == Transfer::EightBit;
    } else {
        const QList<QByteArray> body = utf8Lines(textLines(message.body));
        const Transfer bodyTransfer = transferFor(body, eightBitAccepted);
        // "=_" cannot occur in quoted-printable text, and the rest is unique to this message.
        const QByteArray boundary = "=_Brenzola_" + QUuid::createUuid().toByteArray(QUuid::Id128);
        data += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n";
        // The whole says the widest encoding of its parts.
        if (bodyTransfer == Transfer::EightBit)
            data += "Content-Transfer-Encoding: 8bit\r\n";
        data += "\r\n";
        data += "--" + boundary + "\r\n" + textHeaders(bodyTransfer) + "\r\n";
        appendLines(data, body, bodyTransfer);
        const QString name = fileNameOf(message.attachmentPath);
        data += "--" + boundary + "\r\n" + (mimeFile ? filePart(name, *file) : attachmentPart(attachment));
        data += "--" + boundary + "--\r\n";
        composed.eightBit = bodyTransfer == Transfer::EightBit;
        if (mimeFile)
            composed.log.append(uiText({"CATALOGO E POSTA", "Allegato MIME"}).arg(name).arg(file->size()));
    }
    data += ".\r\n";

    composed.log.prepend(QStringLiteral("Subject:") + message.subject);
    composed.log.append(QStringLiteral("."));
    return composed;
}

QString errorLine(int number)
{
    return uiText({"POSTA E SMTP", "Errore Numero"}).arg(number);
}

// A socket error in words, for the person who reads the outcome rather than the log.
QString socketReason(QAbstractSocket::SocketError error, const QString &server, const QString &description)
{
    UiString text{"CATALOGO E POSTA", "Errore Di Rete"};
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        text = {"CATALOGO E POSTA", "Collegamento Rifiutato"};
        break;
    case QAbstractSocket::HostNotFoundError:
        text = {"CATALOGO E POSTA", "Server Non Trovato"};
        break;
    case QAbstractSocket::RemoteHostClosedError:
        text = {"CATALOGO E POSTA", "Collegamento Chiuso"};
        break;
    default:
        break;
    }
    return uiText(text).arg(server, description);
}

QString replyReason(const QByteArray &reply)
{
    const QString said = QString::fromUtf8(reply).replace(QLatin1String("\r\n"), QLatin1String(" "));
    return uiText({"CATALOGO E POSTA", "Risposta Server"}).arg(said);
}

} // namespace

std::optional<QList<QByteArray>> ReplyReader::next()
{
    for (;;) {
        const qsizetype end = m_received.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        QByteArray line = m_received.left(end);
        m_received.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.append(line);
        const bool continues = line.size() >= 4 && line[3] == '-' && std::isdigit(static_cast<unsigned char>(line[0]))
                               && std::isdigit(static_cast<unsigned char>(line[1]))
                               && std::isdigit(static_cast<unsigned char>(line[2]));
        if (!continues)
            return std::exchange(m_lines, {});
    }
}

void ReplyReader::clear()
{
    m_received.clear();
    m_lines.clear();
}

Extensions extensionsOf(const QList<QByteArray> &ehloReply)
{
    Extensions offers;
    for (qsizetype i = 1; i < ehloReply.size(); ++i) {
        const QByteArray keyword = ehloReply[i].mid(4).trimmed().toUpper();
        if (keyword == "STARTTLS") {
            offers.startTls = true;
        } else if (keyword == "8BITMIME") {
            offers.eightBitMime = true;
        } else if (keyword.startsWith("AUTH ") || keyword.startsWith("AUTH=")) {
            for (const QByteArray &mechanism : keyword.mid(5).split(' '))
                offers.authMechanisms.insert(mechanism);
        }
    }
    return offers;
}

Security securityFromText(const QString &text)
{
    const QString key = text.trimmed().toLower();
    if (key == QLatin1String("starttls"))
        return Security::StartTls;
    if (key == QLatin1String("tls"))
        return Security::Tls;
    return Security::None;
}

QString securityText(Security security)
{
    switch (security) {
    case Security::StartTls:
        return QStringLiteral("starttls");
    case Security::Tls:
        return QStringLiteral("tls");
    case Security::None:
        break;
    }
    return QStringLiteral("none");
}

AttachmentStyle attachmentStyleFromText(const QString &text)
{
    return text.trimmed().compare(QLatin1String("MIME"), Qt::CaseInsensitive) == 0 ? AttachmentStyle::Mime
                                                                                    : AttachmentStyle::UUEncode;
}

QString attachmentStyleText(AttachmentStyle style)
{
    return style == AttachmentStyle::Mime ? QStringLiteral("MIME") : QStringLiteral("uuencode");
}

QString summary(const Report &report)
{
    if (report.outcome == Report::Outcome::Delivered)
        return QString();
    QStringList lines;
    if (report.outcome == Report::Outcome::Partial) {
        lines.append(uiText({"CATALOGO E POSTA", "Inviato In Parte"})
                         .arg(report.accepted.size())
                         .arg(report.accepted.size() + report.refused.size()));
    } else {
        lines.append(uiText({"CATALOGO E POSTA", "Non Inviato"}));
        if (!report.reason.isEmpty())
            lines.append(report.reason);
    }
    if (!report.refused.isEmpty()) {
        lines.append(uiText({"CATALOGO E POSTA", "Rifiutati"}));
        for (const Refusal &refusal : report.refused)
            lines.append(refusal.recipient.entryText() + QStringLiteral(": ") + refusal.reason);
    }
    return lines.join(u'\n');
}

SmtpSession::SmtpSession(QObject *parent)
    : QObject(parent)
{
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &SmtpSession::onTimeLimit);
}

SmtpSession::~SmtpSession() = default;

void SmtpSession::start(const Outgoing &message, const Server &server)
{
    if (m_running)
        return;
    m_running = true;
    m_message = message;
    m_server = server;
    m_report = Report();
    // The caller hears of the end through finished() only, even when the session cannot begin.
    QMetaObject::invokeMethod(this, [this, generation = ++m_generation] { begin(generation); }, Qt::QueuedConnection);
}

void SmtpSession::refuse(const QString &reason)
{
    if (m_running)
        return;
    m_running = true;
    m_report = Report();
    QMetaObject::invokeMethod(
        this,
        [this, reason, generation = ++m_generation] {
            if (m_running && generation == m_generation)
                fail({reason});
        },
        Qt::QueuedConnection);
}

void SmtpSession::begin(quint64 generation)
{
    if (!m_running || generation != m_generation)
        return;
    m_stage = Stage::Idle;
    m_linked = false;
    m_replies.clear();
    m_offers = {};
    m_nextRecipient = 0;

    const std::optional<Endpoint> endpoint = parseServer(m_server.address, m_server.security);
    if (!endpoint) {
        fail({uiText({"POSTA E SMTP", "Server Non Valido"}).arg(m_server.address)},
             m_server.address.trimmed().isEmpty() ? uiText({"CATALOGO E POSTA", "Manca Server"}) : QString());
        return;
    }
    if (m_message.to.isEmpty()) {
        fail({uiText({"POSTA E SMTP", "Nessun Destinatario"})});
        return;
    }
    if (!isValidAddress(m_message.senderAddress)) {
        fail({unusableAddressLine(m_message.senderAddress)}, m_message.senderAddress.isEmpty()
                                                                 ? uiText({"CATALOGO E POSTA", "Manca Mittente"})
                                                                 : invalidAddressText(m_message.senderAddress));
        return;
    }
    // A bad address among the recipients is one recipient refused, not the end of the sending.
    m_offered.clear();
    for (const Recipient &recipient : std::as_const(m_message.to)) {
        if (isValidAddress(recipient.address)) {
            m_offered.append(recipient);
        } else {
            emit logLine(unusableAddressLine(recipient.address));
            m_report.refused.append({recipient, uiText({"CATALOGO E POSTA", "Forma Errata"})});
        }
    }
    if (m_offered.isEmpty()) {
        fail({uiText({"CATALOGO E POSTA", "Nessuno Valido"})});
        return;
    }
    if (!m_server.user.isEmpty() && m_server.security == Security::None) {
        fail({uiText({"POSTA E SMTP", "Password In Chiaro Scelta"})});
        return;
    }
    m_host = endpoint->host;
    m_port = endpoint->port;
    m_heloName = heloName(m_message.senderAddress);

    m_attachment.clear();
    m_file.reset();
    if (const QString &path = m_message.attachmentPath; !path.isEmpty()) {
        if (m_message.attachmentStyle == AttachmentStyle::Mime) {
            QFile file(path);
            if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
                m_file = file.readAll();
        } else {
            m_attachment = UUEncode(path);
        }
        if (m_attachment.isEmpty() && !m_file)
            emit logLine(uiText({"POSTA E SMTP", "Allegato Non Trovato"}).arg(path));
    }
    // Encryption and login need EHLO. So does 8-bit text, to learn whether the server takes
    // it as it is (8BITMIME); without that, the text goes quoted-printable.
    m_needsExtensions = m_server.security != Security::None || !m_server.user.isEmpty();
    m_extended = m_needsExtensions || !isAscii(m_message.body.toUtf8()) || !isAscii(m_attachment);
    m_offers = {};

    m_socket = new QSslSocket(this);
    if (!m_server.extraCertificates.isEmpty()) {
        QSslConfiguration configuration = m_socket->sslConfiguration();
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_server.extraCertificates);
        m_socket->setSslConfiguration(configuration);
    }
    m_socket->setPeerVerifyName(m_host);
    connect(m_socket, &QAbstractSocket::connected, this, [this] { m_linked = true; });
    connect(m_socket, &QSslSocket::readyRead, this, &SmtpSession::onReadyRead);
    connect(m_socket, &QSslSocket::encrypted, this, &SmtpSession::onEncrypted);
    connect(m_socket, &QSslSocket::sslErrors, this, &SmtpSession::onSslErrors);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &SmtpSession::onSocketError);
    // A server hanging up is reported as an error first; this only catches a close without one.
    connect(m_socket, &QAbstractSocket::disconnected, this, &SmtpSession::onSocketError);
    // A large message takes a while to leave: the time limit counts only while nothing moves.
    connect(m_socket, &QIODevice::bytesWritten, this, [this] { m_timeLimit.start(); });

    m_stage = Stage::Greeting;
    m_server.timeLimitSeconds = std::clamp(m_server.timeLimitSeconds, 1, 24 * 3600);
    m_timeLimit.start(m_server.timeLimitSeconds * 1000);
    if (m_server.security == Security::Tls)
        m_socket->connectToHostEncrypted(m_host, m_port, m_host);
    else
        m_socket->connectToHost(m_host, m_port);
}

void SmtpSession::onReadyRead()
{
    if (!m_socket)
        return;
    m_replies.add(m_socket->readAll());
    m_timeLimit.start();
    // A reply may arrive in pieces, and several may come at once: each whole one is taken in
    // turn.
    while (m_running) {
        const std::optional<QList<QByteArray>> lines = m_replies.next();
        if (!lines)
            break;
        emit logLine(QString::fromUtf8(lines->join("\r\n")));
        handleReply(*lines);
    }
}

void SmtpSession::handleReply(const QList<QByteArray> &lines)
{
    const QByteArray reply = lines.join("\r\n");
    const auto expect = [&](char kind) {
        const bool coded = reply.size() >= 3 && std::isdigit(static_cast<unsigned char>(reply[1]))
                           && std::isdigit(static_cast<unsigned char>(reply[2]));
        if (coded && reply[0] == kind)
            return true;
        fail({uiText({"POSTA E SMTP", "Errore SMTP"}).arg(QString::fromUtf8(reply))}, replyReason(reply));
        return false;
    };

    switch (m_stage) {
    case Stage::Greeting:
        if (expect('2')) {
            const QByteArray verb = m_extended ? "EHLO " : "HELO ";
            m_stage = Stage::Hello;
            send(verb + m_heloName, QString::fromUtf8(verb + m_heloName));
        }
        break;
    case Stage::Hello:
        // A server that does not know EHLO refuses it outright; when only 8-bit text asked for
        // it, HELO does as well, and the text goes quoted-printable.
        if (m_extended && !m_needsExtensions && reply.startsWith('5')) {
            m_extended = false;
            send("HELO " + m_heloName, QString::fromUtf8("HELO " + m_heloName));
        } else if (expect('2')) {
            afterHello(lines);
        }
        break;
    case Stage::StartTls:
        if (expect('2')) {
            // Whatever came in clear after the go-ahead was not sent through the encryption, so
            // it must not be read as the server's replies.
            m_replies.clear();
            m_stage = Stage::Handshake;
            m_socket->startClientEncryption();
        }
        break;
    case Stage::AuthLoginUser:
        if (expect('3')) {
            m_stage = Stage::AuthLoginPassword;
            send(m_server.user.toUtf8().toBase64(), QString());
        }
        break;
    case Stage::AuthLoginPassword:
        if (expect('3')) {
            m_stage = Stage::AuthLoginDone;
            send(m_server.password.toUtf8().toBase64(), QString());
        }
        break;
    case Stage::AuthPlain:
    case Stage::AuthLoginDone:
        if (expect('2'))
            sendMailFrom();
        break;
    case Stage::MailFrom:
        if (expect('2')) {
            m_nextRecipient = 0;
            sendRecipient();
        }
        break;
    case Stage::Recipients: {
        // A refusal (4xx or 5xx) concerns this recipient only; a server closing down (421)
        // ends the session.
        const bool coded = reply.size() >= 3 && std::isdigit(static_cast<unsigned char>(reply[1]))
                           && std::isdigit(static_cast<unsigned char>(reply[2]));
        const bool refused = coded && (reply[0] == '4' || reply[0] == '5') && !reply.startsWith("421");
        if (refused) {
            QByteArray said = reply;
            m_report.refused.append({m_offered.at(m_nextRecipient), QString::fromUtf8(said.replace("\r\n", " "))});
        } else if (expect('2')) {
            m_report.accepted.append(m_offered.at(m_nextRecipient));
        } else {
            break;
        }
        if (++m_nextRecipient < m_offered.size()) {
            sendRecipient();
        } else if (m_report.accepted.isEmpty()) {
            fail({uiText({"CATALOGO E POSTA", "Nessuno Accettato"})});
        } else {
            m_stage = Stage::Data;
            send("DATA", QStringLiteral("DATA"));
        }
        break;
    }
    case Stage::Data:
        if (expect('3')) {
            m_stage = Stage::Message;
            for (const QString &line : std::as_const(m_dataLog))
                emit logLine(line);
            m_socket->write(m_data);
            m_timeLimit.start();
        }
        break;
    case Stage::Message:
        if (expect('2')) {
            m_stage = Stage::Quit;
            send("QUIT", QStringLiteral("QUIT"));
        }
        break;
    case Stage::Quit:
        // The server took the message before QUIT; whatever it says now ends the session well.
        end(true);
        break;
    case Stage::Idle:
    case Stage::Handshake:
        fail({uiText({"POSTA E SMTP", "Errore SMTP"}).arg(QString::fromUtf8(reply))}, replyReason(reply));
        break;
    }
}

void SmtpSession::afterHello(const QList<QByteArray> &lines)
{
    m_offers = m_extended ? extensionsOf(lines) : Extensions();
    if (m_server.security == Security::StartTls && !m_socket->isEncrypted()) {
        if (!m_offers.startTls) {
            fail({uiText({"POSTA E SMTP", "Manca STARTTLS"})});
            return;
        }
        m_stage = Stage::StartTls;
        send("STARTTLS", QStringLiteral("STARTTLS"));
        return;
    }
    if (!m_server.user.isEmpty())
        authenticate();
    else
        sendMailFrom();
}

void SmtpSession::authenticate()
{
    if (!m_socket->isEncrypted()) {
        fail({uiText({"POSTA E SMTP", "Password In Chiaro"})});
        return;
    }
    if (m_offers.authMechanisms.contains("PLAIN")) {
        const QByteArray token = QByteArray(1, '\0') + m_server.user.toUtf8() + '\0' + m_server.password.toUtf8();
        m_stage = Stage::AuthPlain;
        send("AUTH PLAIN " + token.toBase64(), QStringLiteral("AUTH PLAIN"));
    } else if (m_offers.authMechanisms.contains("LOGIN")) {
        m_stage = Stage::AuthLoginUser;
        send("AUTH LOGIN", QStringLiteral("AUTH LOGIN"));
    } else {
        fail({uiText({"POSTA E SMTP", "Nessun Accesso"})});
    }
}

void SmtpSession::sendMailFrom()
{
    // Only now is it known how the server takes 8-bit text.
    // The To header names only the addresses offered to the server: no other may reach a header.
    Outgoing offered = m_message;
    offered.to = m_offered;
    Composed composed = compose(offered, m_attachment, m_file, m_extended && m_offers.eightBitMime);
    m_data = std::move(composed.data);
    m_dataLog = std::move(composed.log);
    const QByteArray body = composed.eightBit ? " BODY=8BITMIME" : "";
    m_stage = Stage::MailFrom;
    send("MAIL FROM:<" + m_message.senderAddress.toUtf8() + '>' + body,
         QStringLiteral("MAIL FROM:") + m_message.senderName + QStringLiteral(" <") + m_message.senderAddress + u'>'
             + QString::fromLatin1(body));
}

void SmtpSession::sendRecipient()
{
    const Recipient &recipient = m_offered.at(m_nextRecipient);
    m_stage = Stage::Recipients;
    send("RCPT TO:<" + recipient.address.toUtf8() + '>', QStringLiteral("RCPT TO:") + recipient.entryText());
}

// A null logText keeps the command out of the log: the answers to a login challenge.
void SmtpSession::send(const QByteArray &command, const QString &logText)
{
    if (!logText.isNull())
        emit logLine(logText);
    m_socket->write(command + "\r\n");
    m_timeLimit.start();
}

void SmtpSession::onEncrypted()
{
    if (m_stage != Stage::Handshake)
        return;
    // What the server offered in clear is forgotten: only the offer made over TLS counts.
    m_stage = Stage::Hello;
    send("EHLO " + m_heloName, QStringLiteral("EHLO ") + QString::fromUtf8(m_heloName));
}

void SmtpSession::onSslErrors(const QList<QSslError> &errors)
{
    // The socket refuses the certificate next, with the first of these only; the log names all.
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons.append(error.errorString());
    m_certificateRefusal = uiText({"POSTA E SMTP", "Certificato Non Accettato"}).arg(reasons.join(QStringLiteral("; ")));
}

void SmtpSession::onSocketError()
{
    if (!m_running || !m_socket)
        return;
    if (m_stage == Stage::Quit) {
        end(true);
        return;
    }
    const QAbstractSocket::SocketError error = m_socket->error();
    const QString description = error == QAbstractSocket::SslHandshakeFailedError && !m_certificateRefusal.isEmpty()
                                    ? m_certificateRefusal
                                    : m_socket->errorString();
    // Once connected, a server that hangs up or a line that breaks interrupts the sending
    // wherever it stands, in the middle of the message too: the log says so in words, beside
    // the socket's own.
    const bool interrupted = m_linked
                             && (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::NetworkError
                                 || error == QAbstractSocket::UnknownSocketError);
    if (interrupted) {
        const QString reason = uiText({"CONNESSIONE INTERROTTA", "Posta"}).arg(m_server.address.trimmed());
        fail({errorLine(error), description, reason + u' ' + uiText({"CATALOGO E POSTA", "Non Inviato"})}, reason);
        return;
    }
    fail({errorLine(error), description},
         error == QAbstractSocket::SslHandshakeFailedError ? description : socketReason(error, m_server.address, description));
}

void SmtpSession::onTimeLimit()
{
    if (!m_running)
        return;
    if (m_stage == Stage::Quit) {
        end(true);
        return;
    }
    fail({errorLine(QAbstractSocket::SocketTimeoutError),
          uiText({"POSTA E SMTP", "Nessuna Risposta"}).arg(m_server.timeLimitSeconds)});
}

void SmtpSession::abort()
{
    if (!m_running)
        return;
    if (m_socket) {
        // Closing must not report itself as the end of the session: this line ends it.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // The server took the message already; only its goodbye was awaited.
    if (m_stage == Stage::Quit) {
        end(true);
        return;
    }
    fail({uiText({"POSTA E SMTP", "Invio Interrotto"})});
}

void SmtpSession::fail(const QStringList &lines, const QString &reason)
{
    for (const QString &line : lines)
        emit logLine(line);
    m_report.reason = reason.isEmpty() ? lines.value(lines.size() - 1) : reason;
    end(false);
}

void SmtpSession::end(bool delivered)
{
    if (!m_running)
        return;
    m_running = false;
    m_stage = Stage::Idle;
    m_timeLimit.stop();
    m_certificateRefusal.clear();
    if (m_socket) {
        // Deleting the socket closes it. It goes once control is back in the event loop, since
        // this may run inside one of its own signals, deep in its TLS code.
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    Report report = std::exchange(m_report, Report());
    if (!delivered) {
        report.outcome = Report::Outcome::Failed;
        // Recipients the server agreed to before the sending broke off got nothing either.
        report.accepted.clear();
    } else if (report.refused.isEmpty()) {
        report.outcome = Report::Outcome::Delivered;
        emit logLine(uiText({"POSTA E SMTP", "Inviato"}));
    } else {
        report.outcome = Report::Outcome::Partial;
        emit logLine(uiText({"CATALOGO E POSTA", "Inviato In Parte"})
                         .arg(report.accepted.size())
                         .arg(report.accepted.size() + report.refused.size()));
    }
    if (delivered)
        report.reason.clear();
    emit finished(report);
}

Report runToEnd(const std::function<void(SmtpSession &)> &begin, const std::function<void(const QString &)> &log)
{
    SmtpSession session;
    QEventLoop loop;
    Report report;
    QObject::connect(&session, &SmtpSession::logLine, &session, [&log](const QString &line) {
        if (log)
            log(line);
    });
    QObject::connect(&session, &SmtpSession::finished, &loop, [&](const Report &ended) {
        report = ended;
        loop.quit();
    });
    begin(session);
    // A session that did not start (one already running) would never end the loop.
    if (session.running())
        loop.exec();
    return report;
}

Report deliver(const Outgoing &message, const Server &server, const std::function<void(const QString &)> &log)
{
    return runToEnd([&](SmtpSession &session) { session.start(message, server); }, log);
}

} // namespace brenzola::mail
