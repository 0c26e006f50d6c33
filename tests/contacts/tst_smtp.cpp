/*
 * Runs SMTP delivery end to end. Each test builds an Outgoing with message() and a mail::Server
 * with server(), then hands both to send(). send() runs mail::deliver and collects every log line
 * into an Outcome. The test then checks three things: the log the editor shows, the mail::Report,
 * and the JSON record the SmtpTestServer keeps of what it received. That record is found by the
 * unique token() in the subject. Broken or silent servers are played by local QTcpServer peers,
 * and two tests drive mail::SmtpSession directly through its signals. Every logged line also goes
 * into everyLine, which cleanupTestCase scans for the password after all tests have run.
 */
#include "contacts/MailAddress.h"
#include "contacts/SmtpSession.h"
#include "contacts/mdlUUEncode.h"
#include "support/SmtpTestServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace brenzola;
using brenzola::test::SmtpTestServer;
using mail::Outgoing;
using mail::Recipient;
using mail::Security;

namespace {

// Every line any session logged, to make sure no password ever reaches the log.
QStringList everyLine;

// What one call of send() leaves behind: the report, a pass flag derived from it, and the log
// lines in the order the session emitted them.
struct Outcome {
    // Set once deliver returns; it carries accepted and refused recipients, the outcome and the
    // reason text that several tests compare.
    mail::Report report;
    // True only when the report's outcome is Delivered, so a Partial delivery counts as not
    // delivered.
    bool delivered = false;   // to every recipient
    QStringList log;
    // Joined with newlines so a failing QVERIFY2 can print the whole dialogue as one message.
    QString joined() const { return log.join(u'\n'); }
};

// Delivers synchronously; the callback may be invoked many times while deliver runs, once per log
// line.
Outcome send(const Outgoing &message, const mail::Server &server)
{
    Outcome outcome;
    // The lambda captures outcome by reference, so each line lands both in this call's log and in
    // the file-wide everyLine that cleanupTestCase inspects.
    outcome.report = mail::deliver(message, server, [&outcome](const QString &line) {
        outcome.log.append(line);
        everyLine.append(line);
    });
    // Derived after deliver has returned; Partial and Failed both leave delivered false.
    outcome.delivered = outcome.report.outcome == mail::Report::Outcome::Delivered;
    return outcome;
}

// Keeps the report's order, so the result can be compared to an expected list element by element.
QStringList addressesOf(const QList<Recipient> &recipients)
{
    QStringList addresses;
    for (const Recipient &recipient : recipients)
        addresses.append(recipient.address);
    return addresses;
}

// The file of the test's bytes in the folder.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure; an empty array writes 0 of 0 bytes and succeeds, which the
    // "empty file" row relies on. The file is closed when QFile goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A word no other message carries in its subject, to find this one in the shared mailbox.
QString token()
{
    // Counts per process; with process id 4321 the calls yield "#4321-1", "#4321-2" and so on, so
    // two runs sharing the mailbox do not collide.
    static int count = 0;
    return QStringLiteral("#%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

// Builds the message most tests start from: a fixed sender, a two-line body and by default one
// recipient with id 7; callers overwrite the fields they test.
Outgoing message(const QString &subject, const QList<Recipient> &to = {{7, QStringLiteral("Mario Rossi"),
                                                                         QStringLiteral("mario.rossi@example.com")}})
{
    Outgoing outgoing;
    outgoing.senderName = QStringLiteral("Vendite Ditta");
    outgoing.senderAddress = QStringLiteral("vendite@ditta.it");
    outgoing.to = to;
    outgoing.subject = subject;
    outgoing.body = QStringLiteral("Riga uno\nRiga due");
    return outgoing;
}

// Sets only the address and the security mode; login fields, certificates and the time limit stay
// at their defaults unless a test fills them in.
mail::Server server(const QString &address, Security security = Security::None)
{
    mail::Server server;
    server.address = address;
    server.security = security;
    return server;
}

// The lines the session sent or said itself, without the server's replies.
QStringList ownLines(const QStringList &log)
{
    // Keeps a line when it is empty or does not begin with a digit; server replies begin with
    // their numeric code and are dropped. Blank lines are kept because the session logs blank body
    // lines.
    QStringList own;
    for (const QString &line : log) {
        if (line.isEmpty() || !line.front().isDigit())
            own.append(line);
    }
    return own;
}

// A missing key yields an undefined QJsonValue whose toString() is empty, so an absent header
// compares equal to "".
QString jsonText(const QJsonObject &json, const char *key) { return json[QLatin1String(key)].toString(); }

// A value that is not an array gives an empty list, so an absent "defects" field compares equal to
// QStringList().
QStringList jsonStrings(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &item : value.toArray())
        strings.append(item.toString());
    return strings;
}

// [display name, address] of each mailbox of a header, as the server's parser read them.
QList<QStringList> mailboxes(const QJsonValue &value)
{
    // Each element is itself an array of strings, turned into one QStringList per mailbox.
    QList<QStringList> list;
    for (const QJsonValue &item : value.toArray())
        list.append(jsonStrings(item));
    return list;
}

// A closed loopback port: whoever dials it is refused.
quint16 closedPort()
{
    // Listens on a port chosen by the system, reads its number and closes it when probe is
    // destroyed on return, leaving a port nothing listens on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// Test slots run in declaration order after initTestCase; each one that talks to the shared server
// finds its own message by a subject token.
class tst_Smtp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A non-empty result describes what the environment lacks; failing initTestCase stops the
        // whole suite.
        if (const QString missing = SmtpTestServer::missing(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
        // Filled before any test; the TLS tests and cleanupTestCase read its addresses, user and
        // password.
        m_server = SmtpTestServer::fromEnvironment();
        // The TLS tests pass these certificates as extraCertificates; without them every TLS row
        // would fail the certificate check.
        QVERIFY(!m_server.authorityCertificates().isEmpty());
    }

    void cleanupTestCase()
    {
        // Gathers the lines of every session run through send() across the suite.
        const QString all = everyLine.join(u'\n');
        // An empty log would make the two absence checks below pass trivially.
        QVERIFY(!everyLine.isEmpty());
        QVERIFY(!all.contains(m_server.password));
        // The base64 form is what AUTH LOGIN puts on the wire for the password.
        QVERIFY(!all.contains(QString::fromLatin1(m_server.password.toUtf8().toBase64())));
    }

    // One recipient, the way the editor's log has always read: every reply as it came, every
    // command in its own words, then the success line.
    void deliversWithTheLogOfTheDialogue()
    {
        // With no login and ASCII text the session greets with HELO, not EHLO.
        const QString subject = QStringLiteral("Listino ") + token();
        // The expected log puts the server's replies between the session's own lines, and ends
        // with three blank lines after the typed body. The logged Subject line has no space after
        // the colon, while on the wire it becomes "Subject: ".
        const Outcome outcome = send(message(subject), server(m_server.plain));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));
        QCOMPARE(outcome.log, (QStringList{
                                  "220 smtp.prova ESMTP di prova",
                                  "HELO vendite",
                                  "250 smtp.prova",
                                  "MAIL FROM:Vendite Ditta <vendite@ditta.it>",
                                  "250 OK",
                                  "RCPT TO:Mario Rossi <mario.rossi@example.com>",
                                  "250 OK",
                                  "DATA",
                                  "354 End data with <CR><LF>.<CR><LF>",
                                  "Subject:" + subject,
                                  "Riga uno",
                                  "Riga due",
                                  "",
                                  "",
                                  "",
                                  ".",
                                  "250 2.0.0 Messaggio accettato",
                                  "QUIT",
                                  "221 Bye",
                                  "Messaggio inviato con successo",
                              }));

        // The lookup returns an empty value when no received message carries this subject, which
        // QVERIFY catches.
        const auto received = m_server.received(subject);
        QVERIFY(received);
        const QJsonObject &json = received->json;
        QCOMPARE(jsonText(json, "helo"), QStringLiteral("vendite"));
        // The server records whether the client used EHLO; false confirms HELO.
        QCOMPARE(json["extended"].toBool(), false);
        QCOMPARE(jsonText(json, "mail_from"), QStringLiteral("vendite@ditta.it"));
        QCOMPARE(jsonStrings(json["rcpt_tos"]), QStringList{"mario.rossi@example.com"});
        // On the wire, LF has become CR LF, and the three trailing blank lines follow the body.
        QCOMPARE(received->body(), QByteArray("Riga uno\r\nRiga due\r\n\r\n\r\n\r\n"));
        QCOMPARE(jsonStrings(json["defects"]), QStringList());

        const QJsonObject headers = json["headers"].toObject();
        QCOMPARE(jsonText(headers, "Subject"), subject);
        QCOMPARE(mailboxes(json["from"]), (QList<QStringList>{{"Vendite Ditta", "vendite@ditta.it"}}));
        QCOMPARE(mailboxes(json["to"]), (QList<QStringList>{{"Mario Rossi", "mario.rossi@example.com"}}));
        const QDateTime date = QDateTime::fromString(jsonText(headers, "Date"), Qt::RFC2822Date);
        QVERIFY2(date.isValid(), qPrintable(jsonText(headers, "Date")));
        // The Date header must parse as RFC 2822 and lie within five minutes of the test's clock.
        QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTime())) < 300);
        // The Message-ID takes the domain of the sender's address.
        QVERIFY(jsonText(headers, "Message-ID").endsWith(QStringLiteral("@ditta.it>")));
        // A plain ASCII message needs no MIME headers.
        QVERIFY(!headers.contains(QStringLiteral("MIME-Version")));
        // From comes first in the raw data, then To.
        QVERIFY(received->data.startsWith("From: Vendite Ditta <vendite@ditta.it>\r\nTo: Mario Rossi "));
        QVERIFY(received->data.contains("\r\nSubject: " + subject.toUtf8() + "\r\n"));
    }

    // Each recipient gets its own RCPT TO and its own reply; the To header names them all.
    void everyRecipientIsNamed_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("addresses");
        // The single-recipient row checks the same sequence as the three-recipient one, without
        // needing its own test.
        QTest::newRow("one") << QStringList{"Anna Verdi"} << QStringList{"anna@example.com"};
        // The second name contains a comma and the third a non-ASCII letter, so the To header must
        // quote one and encode the other.
        QTest::newRow("three") << QStringList{"Anna Verdi", "Rossi, Mario", "Niccolò Bianchi"}
                               << QStringList{"anna@example.com", "mario@example.org", "niccolo@example.net"};
    }

    void everyRecipientIsNamed()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, addresses);
        QList<Recipient> to;
        QStringList expectedCommands;
        QList<QStringList> expectedTo;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Recipient ids run 1, 2, 3 in the order of the row.
            to.append({i + 1, names[i], addresses[i]});
            // Each recipient contributes its own RCPT TO line followed by the server's "250 OK".
            expectedCommands += {"RCPT TO:" + names[i] + " <" + addresses[i] + ">", "250 OK"};
            expectedTo.append({names[i], addresses[i]});
        }
        const QString subject = QStringLiteral("Destinatari ") + token();
        const Outcome outcome = send(message(subject, to), server(m_server.plain));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));
        // The slice starts at the first RCPT TO; taking one line more than the expected commands
        // also checks that DATA follows directly. With three recipients that is 6 lines plus DATA.
        const qsizetype first = outcome.log.indexOf(expectedCommands.first());
        QCOMPARE(outcome.log.mid(first, expectedCommands.size() + 1), expectedCommands + QStringList{"DATA"});

        const auto received = m_server.received(subject);
        QVERIFY(received);
        // The envelope keeps the row's order of addresses.
        QCOMPARE(jsonStrings(received->json["rcpt_tos"]), addresses);
        QCOMPARE(mailboxes(received->json["to"]), expectedTo);
        QCOMPARE(jsonStrings(received->json["defects"]), QStringList());
    }

    // The log keeps the lines as typed; the wire carries them as SMTP wants them: CR LF line
    // ends, a leading "." doubled (and undone by the server), and a line too long for SMTP
    // folded by quoted-printable. ASCII text needs no EHLO.
    void bodyArrivesAsTyped_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("logLines");
        QTest::addColumn<QByteArray>("wire");       // the data after the headers; empty: not compared
        QTest::addColumn<QString>("decoded");       // the text as a mail reader shows it
        QTest::addColumn<QString>("encoding");      // Content-Transfer-Encoding; empty: none

        // The log shows the lone "." as typed, followed by the three blank lines the session
        // appends.
        QTest::newRow("a lone dot does not end the data")
            << "prima\n.\nultima" << QStringList{"prima", ".", "ultima", "", "", ""}
            << QByteArray("prima\r\n.\r\nultima\r\n\r\n\r\n\r\n") << "prima\r\n.\r\nultima\r\n\r\n\r\n\r\n" << "";
        // The log keeps the typed dots; the stored body shows them after the server has undone the
        // doubling.
        QTest::newRow("leading dots")
            << "..due\n.uno" << QStringList{"..due", ".uno", "", "", ""}
            << QByteArray("..due\r\n.uno\r\n\r\n\r\n\r\n") << "..due\r\n.uno\r\n\r\n\r\n\r\n" << "";
        // CR LF, lone CR and lone LF each count as one line end, so the text splits into four
        // lines a, b, c and d.
        QTest::newRow("every kind of line end")
            << "a\r\nb\rc\nd" << QStringList{"a", "b", "c", "d", "", "", ""}
            << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\n\r\n\r\n") << "a\r\nb\r\nc\r\nd\r\n\r\n\r\n\r\n" << "";
        // The line is 1500 "x" plus " = fine", 1507 characters, past the 1000-byte SMTP line
        // limit. Its "=" must itself be encoded.
        const QString longLine = QString(1500, u'x') + QStringLiteral(" = fine");
        // The wire column is empty because the soft breaks of quoted-printable make the raw body
        // unpredictable; only the decoded text is compared.
        QTest::newRow("a line longer than SMTP allows")
            << longLine << QStringList{longLine, "", "", ""} << QByteArray() << longLine + "\r\n\r\n\r\n\r\n"
            << "quoted-printable";
    }

    void bodyArrivesAsTyped()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, logLines);
        QFETCH(QByteArray, wire);
        QFETCH(QString, decoded);
        QFETCH(QString, encoding);

        const QString subject = QStringLiteral("Corpo ") + token();
        Outgoing outgoing = message(subject);
        outgoing.body = body;
        const Outcome outcome = send(outgoing, server(m_server.plain));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));
        // Starts from the line after the logged Subject; mid takes one line more so that the
        // closing "." is checked as well.
        const qsizetype start = outcome.log.indexOf("Subject:" + subject) + 1;
        QCOMPARE(outcome.log.mid(start, logLines.size() + 1), logLines + QStringList{"."});

        const auto received = m_server.received(subject);
        QVERIFY(received);
        // Rows with an empty wire column skip the raw comparison.
        if (!wire.isEmpty())
            QCOMPARE(received->body(), wire);
        QCOMPARE(jsonText(received->json, "body"), decoded);
        const QJsonObject headers = received->json["headers"].toObject();
        QCOMPARE(jsonText(headers, "Content-Transfer-Encoding"), encoding);
        // MIME-Version and Content-Type are checked only when the row expects an encoding.
        if (!encoding.isEmpty()) {
            QCOMPARE(jsonText(headers, "MIME-Version"), QStringLiteral("1.0"));
            QCOMPARE(jsonText(headers, "Content-Type"), QStringLiteral("text/plain; charset=\"UTF-8\""));
        }
        // Splitting on LF leaves the CR at each line's end, so a line passes with up to 999
        // characters before its CR.
        for (const QByteArray &line : received->data.split('\n'))
            QVERIFY2(line.size() <= 1000, line.left(80).constData());
        // Every row's body is ASCII, so no row should have made the session use EHLO.
        QCOMPARE(received->json["extended"].toBool(), false);
    }

    // Text with a byte above 127 goes 7-bit, quoted-printable, unless the server announced
    // 8BITMIME after EHLO: then it goes as it is, and MAIL FROM says so. The 7-bit servers
    // refuse any 8-bit byte, so a delivery there shows that none left.
    void eightBitTextTravelsAsTheServerAllows_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("greeting");   // the session's own lines before MAIL FROM

        // Data functions take the server addresses from the environment directly rather than from
        // m_server.
        const SmtpTestServer smtp = SmtpTestServer::fromEnvironment();
        // On a server announcing 8BITMIME, an 8-bit body makes the session greet with EHLO and
        // send the text unencoded.
        QTest::newRow("8BITMIME announced") << smtp.plain << "8bit" << QStringList{"EHLO vendite"};
        // The 7-bit server is still greeted with EHLO but lacks 8BITMIME, so the body goes
        // quoted-printable.
        QTest::newRow("8BITMIME not announced") << smtp.sevenBit << "quoted-printable" << QStringList{"EHLO vendite"};
        // When EHLO is refused, the session falls back to HELO and encodes the body, so two own
        // lines precede MAIL FROM.
        QTest::newRow("EHLO refused") << smtp.heloOnly << "quoted-printable" << QStringList{"EHLO vendite", "HELO vendite"};
    }

    void eightBitTextTravelsAsTheServerAllows()
    {
        QFETCH(QString, address);
        QFETCH(QString, encoding);
        QFETCH(QStringList, greeting);

        // Accents, a line far past 76 characters, a lone ".", a "=" and a blank at a line's
        // end, and a line whose soft break puts a "." first on the next wire line.
        const QStringList typed{QStringLiteral("Novità: prezzi più bassi del 5% = risparmio € "),
                                QStringLiteral("àèìòù ").repeated(30).trimmed(), QStringLiteral("."),
                                QStringLiteral("è") + QString(69, u'x') + QStringLiteral(".segue"), QStringLiteral("Fine")};
        const QString subject = QStringLiteral("Otto bit ") + token();
        Outgoing outgoing = message(subject);
        outgoing.body = typed.join(u'\n');
        const Outcome outcome = send(outgoing, server(address));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));

        // Only the 8BITMIME row expects the MAIL FROM parameter.
        const bool eightBit = encoding == QLatin1String("8bit");
        const QString mailFrom = QStringLiteral("MAIL FROM:Vendite Ditta <vendite@ditta.it>")
            + (eightBit ? QStringLiteral(" BODY=8BITMIME") : QString());
        const QStringList own = ownLines(outcome.log);
        // The session's own lines before MAIL FROM must be exactly the greeting of the row.
        QCOMPARE(own.mid(0, own.indexOf(mailFrom)), greeting);
        const qsizetype start = outcome.log.indexOf("Subject:" + subject) + 1;
        // Five typed lines plus three blank lines plus "." gives the nine lines compared here.
        QCOMPARE(outcome.log.mid(start, typed.size() + 4), typed + QStringList({"", "", "", "."}));

        const auto received = m_server.received(subject);
        QVERIFY(received);
        const QJsonObject &json = received->json;
        // The server records the MAIL FROM parameters; BODY=8BITMIME must appear exactly when the
        // text went 8-bit.
        QCOMPARE(jsonStrings(json["mail_options"]).contains(QStringLiteral("BODY=8BITMIME")), eightBit);
        const QJsonObject headers = json["headers"].toObject();
        QCOMPARE(jsonText(headers, "MIME-Version"), QStringLiteral("1.0"));
        QCOMPARE(jsonText(headers, "Content-Type"), QStringLiteral("text/plain; charset=\"UTF-8\""));
        QCOMPARE(jsonText(headers, "Content-Transfer-Encoding"), encoding);
        // Every decoded variant must give back the typed lines with CR LF ends and the three
        // trailing blank lines.
        const QString text = typed.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n\r\n\r\n");
        QCOMPARE(jsonText(json, "body"), text);
        QCOMPARE(jsonStrings(json["defects"]), QStringList());
        if (eightBit) {
            // In the 8-bit case the raw body equals the text's UTF-8 bytes, so no further wire
            // checks apply.
            QCOMPARE(received->body(), text.toUtf8());
            return;
        }
        // Checks the whole data, headers included, not only the body.
        QVERIFY(std::all_of(received->data.begin(), received->data.end(), [](char c) { return uchar(c) < 128; }));
        // chopped(2) drops the final CR LF, and the split leaves a CR on each remaining line; the
        // length check below subtracts that CR against the 76-character limit.
        const QList<QByteArray> wire = received->body().chopped(2).split('\n');
        for (const QByteArray &line : wire)
            QVERIFY2(line.size() - (line.endsWith('\r') ? 1 : 0) <= 76, line.constData());
        // The soft break falls right after the 69 "x", as computed for the typed line.
        QVERIFY(wire.contains(QByteArray("=C3=A8") + QByteArray(69, 'x') + "=\r"));
        // The line that starts with "." after a soft break is stored without the doubling the
        // server removed.
        QVERIFY(wire.contains(QByteArray(".segue\r")));
        QVERIFY(wire.contains(QByteArray(".\r")));
        // "=" becomes "=3D", the trailing blank "=20" and "€" its three UTF-8 bytes "=E2=82=AC".
        QVERIFY(wire.contains(QByteArray("Novit=C3=A0: prezzi pi=C3=B9 bassi del 5% =3D risparmio =E2=82=AC=20\r")));
    }

    // Names and subjects come back from a mail reader as they were written: encoded where
    // they are not ASCII, quoted where they hold an address's special characters, folded
    // where they are long, and never broken into a header of their own.
    void headersReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("recipientName");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("readSubject");

        QTest::newRow("plain") << "Vendite Ditta" << "Mario Rossi" << "Listino di marzo" << "Listino di marzo";
        QTest::newRow("accented") << "Società Ferramenta" << "Niccolò Bianchi" << "Novità: prezzi più bassi"
                                  << "Novità: prezzi più bassi";
        // The sender name has dots, the recipient name a comma and quotes, and the subject
        // parentheses and angle brackets.
        QTest::newRow("special characters") << "Ditta S.p.A." << "Rossi, Mario \"il grande\""
                                            << "Offerta (solo oggi) <tutto>" << "Offerta (solo oggi) <tutto>";
        const QString longAscii = QStringLiteral("parola ").repeated(60).trimmed();
        // 60 words of seven characters exceed a header line, so the Subject must be folded.
        QTest::newRow("long subject") << "Vendite" << "Anna" << longAscii << longAscii;
        const QString longAccented = QStringLiteral("Città più bella ").repeated(12).trimmed();
        QTest::newRow("long accented subject") << "Vendite" << "Anna" << longAccented << longAccented;
        // Text shaped like an encoded word must read back literally, not decoded to "a".
        QTest::newRow("text that looks encoded") << "Vendite" << "Anna" << "=?UTF-8?B?YQ==?= resta" << "=?UTF-8?B?YQ==?= resta";
        // The CR LF must not start a header of its own; it reads back as two spaces and no Bcc
        // header appears.
        QTest::newRow("line break in the subject") << "Vendite" << "Anna" << "Riga\r\nBcc: spia@example.com"
                                                   << "Riga  Bcc: spia@example.com";
    }

    void headersReadBackAsWritten()
    {
        QFETCH(QString, senderName);
        QFETCH(QString, recipientName);
        QFETCH(QString, subject);
        QFETCH(QString, readSubject);

        const QString mark = token();
        // The token follows the subject so the message can be looked up by the token alone,
        // whatever the subject becomes on the wire.
        Outgoing outgoing = message(subject + u' ' + mark, {{1, recipientName, QStringLiteral("anna@example.com")}});
        outgoing.senderName = senderName;
        const Outcome outcome = send(outgoing, server(m_server.plain));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));

        const auto received = m_server.received(mark);
        QVERIFY(received);
        const QJsonObject &json = received->json;
        QCOMPARE(jsonText(json["headers"].toObject(), "Subject"), readSubject + u' ' + mark);
        QCOMPARE(mailboxes(json["from"]), (QList<QStringList>{{senderName, "vendite@ditta.it"}}));
        QCOMPARE(mailboxes(json["to"]), (QList<QStringList>{{recipientName, "anna@example.com"}}));
        QCOMPARE(jsonStrings(json["defects"]), QStringList());
        // A Bcc header would mean the line break in the subject had split the header.
        QVERIFY(!json["headers"].toObject().contains(QStringLiteral("Bcc")));
        // The head runs up to the blank line that ends the headers; each of its lines, with its
        // CR, must stay within 79 bytes.
        const QByteArray head = received->data.left(received->data.indexOf("\r\n\r\n"));
        for (const QByteArray &line : head.split('\n'))
            QVERIFY2(line.size() <= 79, line.constData());
    }

    // ASCII text keeps the attachment block where it always was: after the body and an empty
    // line, with two empty lines closing it. A file that is not there leaves the message as one
    // without an attachment, whichever way files travel.
    void attachmentFollowsTheBody_data()
    {
        QTest::addColumn<QString>("fileName");   // empty: the path names no file
        QTest::addColumn<mail::AttachmentStyle>("style");
        // Only the UUEncode style has a row with an existing file.
        QTest::newRow("attached") << "listino.txt" << mail::AttachmentStyle::UUEncode;
        QTest::newRow("missing") << "" << mail::AttachmentStyle::UUEncode;
        QTest::newRow("missing, MIME") << "" << mail::AttachmentStyle::Mime;
    }

    void attachmentFollowsTheBody()
    {
        QFETCH(QString, fileName);
        QFETCH(mail::AttachmentStyle, style);
        QTemporaryDir folder;
        // In the missing rows the path names a file in the temporary folder that is not created.
        const QString path = folder.filePath(fileName.isEmpty() ? QStringLiteral("manca.txt") : fileName);
        if (!fileName.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Prezzi\n");
        }
        const QString subject = QStringLiteral("Allegato ") + token();
        Outgoing outgoing = message(subject);
        outgoing.body = QStringLiteral("Vedi allegato");
        outgoing.attachmentPath = path;
        outgoing.attachmentStyle = style;
        const Outcome outcome = send(outgoing, server(m_server.plain));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));

        const auto received = m_server.received(subject);
        QVERIFY(received);
        if (fileName.isEmpty()) {
            // The missing file is reported as the first log line, before any server greeting.
            QCOMPARE(outcome.log.first(), QStringLiteral("Allegato non trovato: ") + path);
            // The body goes out as if no attachment had been set, with its usual three trailing
            // blank lines.
            QCOMPARE(received->body(), QByteArray("Vedi allegato\r\n\r\n\r\n\r\n"));
        } else {
            QVERIFY(!outcome.joined().contains(QStringLiteral("Allegato non trovato")));
            // The expected block is produced by the same encoder the session uses, with LF turned
            // into CR LF.
            const QByteArray block = mail::UUEncode(path).replace("\n", "\r\n");
            QVERIFY(block.startsWith("begin 664 " + fileName.toUtf8() + "\r\n"));
            // Body, one blank line, the block, then two CR LF pairs.
            QCOMPARE(received->body(), "Vedi allegato\r\n\r\n" + block + "\r\n\r\n");
        }
        // ASCII text with a uuencoded block needs no MIME headers.
        QVERIFY(!received->json["headers"].toObject().contains(QStringLiteral("MIME-Version")));
    }

    // When the text must be encoded, the body and the attachment block become two parts: the
    // body in its encoding, the block 7-bit and unchanged, so that a mail reader gives back the
    // file under its name and the block's lines are still those uuencode wrote.
    void attachmentStaysReadableBesideEncodedText_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("bodyEncoding");
        QTest::addColumn<QByteArray>("beginLine");

        const SmtpTestServer smtp = SmtpTestServer::fromEnvironment();
        const QString accented = QStringLiteral("Ecco il listino più recente.\n.\nCordialità");
        QTest::newRow("accented body, 7-bit server") << smtp.sevenBit << accented << "listino.bin" << "quoted-printable"
                                                     << QByteArray("begin 664 listino.bin");
        QTest::newRow("accented body, 8BITMIME") << smtp.plain << accented << "listino.bin" << "8bit"
                                                 << QByteArray("begin 664 listino.bin");
        // The body is ASCII but the file name is not, so this row's text goes 7bit while the
        // message is still split into parts.
        QTest::newRow("accented file name") << smtp.sevenBit << "Vedi allegato" << "listino città \"1\".bin" << "7bit"
                                            << QByteArray("begin 664 listino citt_ \"1\".bin");
        QTest::newRow("a line too long") << smtp.plain << QString(1200, u'x') << "listino.bin" << "quoted-printable"
                                         << QByteArray("begin 664 listino.bin");
    }

    void attachmentStaysReadableBesideEncodedText()
    {
        QFETCH(QString, address);
        QFETCH(QString, body);
        QFETCH(QString, fileName);
        QFETCH(QString, bodyEncoding);
        QFETCH(QByteArray, beginLine);

        // Every byte value, so that the block holds "=" and whatever else an encoding of the
        // text might touch.
        QByteArray bytes;
        // Holds all 256 byte values once.
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QString subject = QStringLiteral("Parti ") + token();
        Outgoing outgoing = message(subject);
        outgoing.body = body;
        outgoing.attachmentPath = path;
        const Outcome outcome = send(outgoing, server(address));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));
        // The log shows the message as it always did, whatever the wire carries.
        QByteArray block = mail::UUEncode(path);
        // The block must contain "=" so that a quoted-printable treatment of it would show in the
        // comparison below.
        QVERIFY(block.contains('='));
        const qsizetype start = outcome.log.indexOf("Subject:" + subject) + 1;
        // Takes the log from the line after Subject up to, but not including, the last "." line.
        const QStringList logged = outcome.log.mid(start, outcome.log.lastIndexOf(QStringLiteral(".")) - start);
        // The log shows body, a blank line, the block and a final empty line, as for an unsplit
        // message.
        QCOMPARE(logged.join(u'\n'), body + QStringLiteral("\n\n") + QString::fromUtf8(block) + u'\n');

        const auto received = m_server.received(subject);
        QVERIFY(received);
        const QJsonObject &json = received->json;
        const QJsonObject headers = json["headers"].toObject();
        QVERIFY(jsonText(headers, "Content-Type").startsWith(QStringLiteral("multipart/mixed;")));
        // The top-level header carries a transfer encoding only for 8bit; otherwise the encoding
        // lives in the text part only.
        QCOMPARE(jsonText(headers, "Content-Transfer-Encoding"), bodyEncoding == "8bit" ? bodyEncoding : QString());
        QCOMPARE(jsonText(json["text_headers"].toObject(), "Content-Transfer-Encoding"), bodyEncoding);
        QCOMPARE(jsonText(json, "body"), QString(body).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        // The 8BITMIME parameter appears only in the 8bit row.
        QCOMPARE(jsonStrings(json["mail_options"]).contains(QStringLiteral("BODY=8BITMIME")), bodyEncoding == "8bit");
        const QJsonArray attachments = json["attachments"].toArray();
        QCOMPARE(attachments.size(), 1);
        const QJsonObject attachment = attachments.first().toObject();
        QCOMPARE(jsonText(attachment, "filename"), fileName);
        QCOMPARE(jsonText(attachment, "encoding"), QStringLiteral("x-uuencode"));
        // The parser's decoded attachment, base64 in the JSON, must equal the file's bytes.
        QCOMPARE(QByteArray::fromBase64(jsonText(attachment, "data").toLatin1()), bytes);
        QCOMPARE(jsonStrings(json["defects"]), QStringList());
        // The block on the wire, line for line; only its name is written in ASCII there.
        block = beginLine + block.mid(block.indexOf('\n'));
        // On the wire the block is preceded by a blank line and followed directly by the
        // boundary's "--".
        QVERIFY(received->data.contains("\r\n\r\n" + block.replace("\n", "\r\n") + "--"));
    }

    // Sent the MIME way, the file is a part of its own, in base64 under its name (RFC 2231 when
    // the name is not ASCII, in sections when it is long), beside the body in whatever encoding
    // the body needs: a mail reader counts one attachment and gives back its bytes.
    void mimeAttachmentIsAPartOfItsOwn_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("bodyEncoding");

        const SmtpTestServer smtp = SmtpTestServer::fromEnvironment();
        QByteArray every;
        // 700 bytes cycling through 0 to 255: two full rounds and then 0 to 187.
        for (int i = 0; i < 700; ++i)
            every.append(char(i % 256));
        const QString accented = QStringLiteral("Ecco il listino più recente.\n.\nCordialità");
        // The content type follows the file's extension: pdf, bin and txt give their own types.
        QTest::newRow("plain name") << smtp.plain << "Vedi allegato" << "listino.pdf" << every << "application/pdf" << "7bit";
        QTest::newRow("accented name") << smtp.sevenBit << "Vedi allegato" << "listino città \"1\".bin" << every
                                       << "application/octet-stream" << "7bit";
        // "prezzi di città " is 16 characters, repeated 9 times plus "àè.txt" gives a
        // 150-character name.
        QTest::newRow("long accented name") << smtp.sevenBit << "Vedi allegato"
                                            << QStringLiteral("prezzi di città ").repeated(9) + QStringLiteral("àè.txt")
                                            << QByteArray("Prezzi\n") << "text/plain" << "7bit";
        // "listino-" 12 times plus "fine.bin" gives a 104-character ASCII name.
        QTest::newRow("long ASCII name") << smtp.plain << "Vedi allegato"
                                         << QStringLiteral("listino-").repeated(12) + QStringLiteral("fine.bin") << every
                                         << "application/octet-stream" << "7bit";
        QTest::newRow("accented body, 7-bit server") << smtp.sevenBit << accented << "listino.bin" << every
                                                     << "application/octet-stream" << "quoted-printable";
        QTest::newRow("accented body, 8BITMIME") << smtp.plain << accented << "listino.bin" << every
                                                 << "application/octet-stream" << "8bit";
        // An empty file must still make one attachment.
        QTest::newRow("empty file") << smtp.plain << "Vedi allegato" << "vuoto.bin" << QByteArray()
                                    << "application/octet-stream" << "7bit";
    }

    void mimeAttachmentIsAPartOfItsOwn()
    {
        QFETCH(QString, address);
        QFETCH(QString, body);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, bodyEncoding);

        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);
        QVERIFY(writeFile(path, bytes));
        const QString subject = QStringLiteral("MIME ") + token();
        Outgoing outgoing = message(subject);
        outgoing.body = body;
        outgoing.attachmentPath = path;
        outgoing.attachmentStyle = mail::AttachmentStyle::Mime;
        const Outcome outcome = send(outgoing, server(address));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));
        // The log shows the body, then names the file instead of its base64 lines.
        const qsizetype start = outcome.log.indexOf("Subject:" + subject) + 1;
        const QStringList bodyLines = body.split(u'\n');
        // For example "Allegato: listino.pdf (700 byte, MIME base64)".
        const QString named = QStringLiteral("Allegato: %1 (%2 byte, MIME base64)").arg(fileName).arg(bytes.size());
        // In the MIME style the named line follows the body lines directly and the "." follows it,
        // with no blank lines between.
        QCOMPARE(outcome.log.mid(start, bodyLines.size() + 2), bodyLines + QStringList({named, "."}));

        const auto received = m_server.received(subject);
        QVERIFY(received);
        const QJsonObject &json = received->json;
        QVERIFY(jsonText(json["headers"].toObject(), "Content-Type").startsWith(QStringLiteral("multipart/mixed;")));
        QCOMPARE(jsonText(json["text_headers"].toObject(), "Content-Transfer-Encoding"), bodyEncoding);
        QCOMPARE(jsonText(json, "body"), QString(body).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        const QJsonArray attachments = json["attachments"].toArray();
        QCOMPARE(attachments.size(), 1);
        const QJsonObject attachment = attachments.first().toObject();
        QCOMPARE(jsonText(attachment, "filename"), fileName);
        QCOMPARE(jsonText(attachment, "content_type"), contentType);
        QCOMPARE(jsonText(attachment, "encoding"), QStringLiteral("base64"));
        QCOMPARE(QByteArray::fromBase64(jsonText(attachment, "data").toLatin1()), bytes);
        QCOMPARE(jsonStrings(json["defects"]), QStringList());
        // No line of the message is longer than a mail reader's screen, headers included.
        for (const QByteArray &line : received->data.split('\n'))
            QVERIFY2(line.size() <= 79, line.constData());
        // No uuencoded block travels beside the MIME part.
        QVERIFY(!received->data.contains("begin 664"));
    }

    // A recipient the server refuses, or whose address is not one to offer it, does not stop
    // the others: the message goes to those the server accepts, and the report names the rest
    // with the reason. With nobody accepted there is no DATA, and the sending failed.
    void aRefusedRecipientDoesNotStopTheOthers_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("summary");

        // The server's reply to a refused recipient ends with the address it refused.
        const QString refusedBy = QStringLiteral("550 5.1.1 Destinatario rifiutato: ");
        // The middle address is refused by the server, so the summary names recipient 2 with the
        // server's reply.
        QTest::newRow("one refused between two accepted")
            << QStringList{"anna@example.com", "rifiuta@example.com", "bruno@example.org"}
            << QStringList{"anna@example.com", "bruno@example.org"}
            << "Il messaggio è stato inviato solo a 2 dei 3 destinatari."
            << "Il messaggio è stato inviato solo a 2 dei 3 destinatari.\nDestinatari rifiutati:\n"
               "Destinatario 2 <rifiuta@example.com>: " + refusedBy + "rifiuta@example.com";
        // The address with a blank is rejected before it reaches the server, with a reason of the
        // session's own.
        QTest::newRow("a bad address beside a good one")
            << QStringList{"anna rossi@example.com", "anna@example.com"} << QStringList{"anna@example.com"}
            << "Il messaggio è stato inviato solo a 1 dei 2 destinatari."
            << "Il messaggio è stato inviato solo a 1 dei 2 destinatari.\nDestinatari rifiutati:\n"
               "Destinatario 1 <anna rossi@example.com>: indirizzo non della forma nome@dominio";
        // With no recipient accepted, the summary adds the failure sentence before the list of
        // refused recipients.
        QTest::newRow("every recipient refused")
            << QStringList{"rifiuta@example.com", "rifiuta@example.org"} << QStringList()
            << "Il server non ha accettato nessun destinatario: il messaggio non viene inviato."
            << "Il messaggio non è stato inviato.\n"
               "Il server non ha accettato nessun destinatario: il messaggio non viene inviato.\n"
               "Destinatari rifiutati:\n"
               "Destinatario 1 <rifiuta@example.com>: " + refusedBy + "rifiuta@example.com\n"
               "Destinatario 2 <rifiuta@example.org>: " + refusedBy + "rifiuta@example.org";
    }

    void aRefusedRecipientDoesNotStopTheOthers()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, accepted);
        QFETCH(QString, lastLine);
        QFETCH(QString, summary);

        QList<Recipient> to;
        for (qsizetype i = 0; i < addresses.size(); ++i)
            to.append({i + 1, QStringLiteral("Destinatario %1").arg(i + 1), addresses[i]});
        const QString subject = QStringLiteral("Rifiutati ") + token();
        const Outcome outcome = send(message(subject, to), server(m_server.plain));

        // The last log line is the short statement of the outcome, not the whole summary.
        QCOMPARE(outcome.log.constLast(), lastLine);
        QCOMPARE(mail::summary(outcome.report), summary);
        QCOMPARE(addressesOf(outcome.report.accepted), accepted);
        // Every recipient ends up either accepted or refused.
        QCOMPARE(outcome.report.accepted.size() + outcome.report.refused.size(), addresses.size());
        // Only an address of the right form is ever put to the server.
        for (const QString &address : addresses) {
            const bool offered = mail::isValidAddress(address);
            // An address of valid form must appear in an RCPT TO line; an invalid one must appear
            // only in the invalid-address line.
            QCOMPARE(outcome.log.contains(QStringLiteral("RCPT TO:") + to.at(addresses.indexOf(address)).entryText()), offered);
            QCOMPARE(outcome.log.contains(QStringLiteral("Indirizzo di posta non valido: \"%1\"").arg(address)), !offered);
        }
        const auto received = m_server.received(subject);
        // Nothing accepted means a Failed report, no DATA command and no message on the server.
        if (accepted.isEmpty()) {
            QCOMPARE(outcome.report.outcome, mail::Report::Outcome::Failed);
            QVERIFY(!outcome.log.contains(QStringLiteral("DATA")));
            QVERIFY(!received);
            return;
        }
        // Some accepted means a Partial report; the session still says QUIT but logs no success
        // line.
        QCOMPARE(outcome.report.outcome, mail::Report::Outcome::Partial);
        QVERIFY(outcome.log.contains(QStringLiteral("QUIT")));
        QVERIFY(!outcome.log.contains(QStringLiteral("Messaggio inviato con successo")));
        QVERIFY(received);
        QCOMPARE(jsonStrings(received->json["rcpt_tos"]), accepted);
        QCOMPARE(jsonStrings(received->json["defects"]), QStringList());
    }

    void heloNamesTheSender_data()
    {
        QTest::addColumn<QString>("senderAddress");
        QTest::addColumn<QString>("helo");
        // The HELO argument is the part of the sender address before the "@".
        QTest::newRow("the part before the @") << "vendite@ditta.it" << "vendite";
        // Dots in the local part are kept, and the domain is dropped.
        QTest::newRow("a dotted local part") << "uff.vendite@mail.ditta.it" << "uff.vendite";
    }

    void heloNamesTheSender()
    {
        QFETCH(QString, senderAddress);
        QFETCH(QString, helo);
        const QString subject = QStringLiteral("Helo ") + token();
        Outgoing outgoing = message(subject);
        outgoing.senderAddress = senderAddress;
        const Outcome outcome = send(outgoing, server(m_server.plain));
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));
        // Index 0 holds the server's greeting, so the session's HELO is at index 1.
        QCOMPARE(outcome.log.value(1), QStringLiteral("HELO ") + helo);
        const auto received = m_server.received(subject);
        QVERIFY(received);
        QCOMPARE(jsonText(received->json, "helo"), helo);
    }

    // With a login the dialogue goes through EHLO, whose reply runs over several lines; the
    // log shows the mechanism but never what answers it.
    void loginOverTls_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Security>("security");
        QTest::addColumn<QString>("mechanism");
        const SmtpTestServer smtp = SmtpTestServer::fromEnvironment();
        QTest::newRow("STARTTLS, AUTH PLAIN") << smtp.startTls << Security::StartTls << "PLAIN";
        QTest::newRow("STARTTLS, only AUTH LOGIN offered") << smtp.loginOnly << Security::StartTls << "LOGIN";
        QTest::newRow("STARTTLS by host name") << "localhost:" + smtp.startTls.section(u':', 1) << Security::StartTls
                                               << "PLAIN";
        // Implicit TLS encrypts from the first byte, so no STARTTLS step appears.
        QTest::newRow("implicit TLS") << smtp.tls << Security::Tls << "PLAIN";
    }

    void loginOverTls()
    {
        QFETCH(QString, address);
        QFETCH(Security, security);
        QFETCH(QString, mechanism);
        mail::Server tls = server(address, security);
        tls.user = m_server.user;
        tls.password = m_server.password;
        tls.extraCertificates = m_server.authorityCertificates();
        const QString subject = QStringLiteral("Accesso ") + token();
        const Outcome outcome = send(message(subject), tls);
        QVERIFY2(outcome.delivered, qPrintable(outcome.joined()));

        QStringList expected;
        // STARTTLS needs an EHLO before it and a second EHLO after the handshake.
        if (security == Security::StartTls)
            expected += {"EHLO vendite", "STARTTLS"};
        expected += {"EHLO vendite", "AUTH " + mechanism, "MAIL FROM:Vendite Ditta <vendite@ditta.it>",
                     "RCPT TO:Mario Rossi <mario.rossi@example.com>", "DATA", "Subject:" + subject, "Riga uno",
                     "Riga due", "", "", "", ".", "QUIT", "Messaggio inviato con successo"};
        // Comparing only own lines keeps the check independent of reply texts, and it shows that
        // nothing from the AUTH exchange is logged beyond the AUTH command itself.
        QCOMPARE(ownLines(outcome.log), expected);
        // The last EHLO is the one over TLS; its reply follows it in the log.
        const qsizetype ehlo = outcome.log.lastIndexOf(QStringLiteral("EHLO vendite"));
        const QString offer = outcome.log.value(ehlo + 1);
        // A multi-line reply is one log entry whose lines are joined by CR LF, from the first
        // "250-" line to the final "250 HELP".
        QVERIFY2(offer.startsWith(QStringLiteral("250-smtp.prova\r\n")) && offer.endsWith(QStringLiteral("\r\n250 HELP"))
                     && offer.contains(QStringLiteral("\r\n250-AUTH ")),
                 qPrintable(offer));
        // AUTH LOGIN prompts twice with 334, once for the user name and once for the password.
        if (mechanism == QLatin1String("LOGIN"))
            QCOMPARE(outcome.log.filter(QRegularExpression(QStringLiteral("^334 "))).size(), 2);

        const QString log = outcome.joined();
        // The three forms cover the raw password, its base64 for AUTH LOGIN, and the base64 of
        // NUL, user, NUL, password that AUTH PLAIN sends.
        for (const QByteArray &secret : {m_server.password.toUtf8(), m_server.password.toUtf8().toBase64(),
                                         ('\0' + m_server.user.toUtf8() + '\0' + m_server.password.toUtf8()).toBase64()})
            QVERIFY(!log.contains(QString::fromUtf8(secret)));

        const auto received = m_server.received(subject);
        QVERIFY(received);
        // The server records that the session was encrypted, which mechanism was used and which
        // user logged in.
        QCOMPARE(received->json["secure"].toBool(), true);
        QCOMPARE(jsonText(received->json, "auth"), mechanism);
        QCOMPARE(jsonText(received->json, "user"), m_server.user);
        QCOMPARE(jsonText(received->json, "helo"), QStringLiteral("vendite"));
    }

    void wrongPasswordIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        const SmtpTestServer smtp = SmtpTestServer::fromEnvironment();
        // Both rows use STARTTLS; they differ in whether the server offers AUTH PLAIN or only AUTH
        // LOGIN.
        QTest::newRow("AUTH PLAIN") << smtp.startTls;
        QTest::newRow("AUTH LOGIN") << smtp.loginOnly;
    }

    void wrongPasswordIsRefused()
    {
        QFETCH(QString, address);
        mail::Server tls = server(address, Security::StartTls);
        tls.user = m_server.user;
        tls.password = QStringLiteral("Sbagliata-4411");
        tls.extraCertificates = m_server.authorityCertificates();
        const Outcome outcome = send(message(QStringLiteral("Sbagliata ") + token()), tls);
        QVERIFY(!outcome.delivered);
        // The log quotes the server's 535 reply after "SMTP Error:", while the report gives it as
        // a sentence.
        QCOMPARE(outcome.log.constLast(), QStringLiteral("SMTP Error: 535 5.7.8 Authentication credentials invalid"));
        QCOMPARE(outcome.report.reason, QStringLiteral("Il server ha risposto: 535 5.7.8 Authentication credentials invalid"));
        // The wrong password must stay out of the log, both raw and in base64.
        QVERIFY(!outcome.joined().contains(tls.password));
        QVERIFY(!outcome.joined().contains(QString::fromLatin1(tls.password.toUtf8().toBase64())));
    }

    // A certificate the system does not trust ends the session before any login or message;
    // the log says why, and nothing falls back to plain text.
    void untrustedCertificateIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Security>("security");
        const SmtpTestServer smtp = SmtpTestServer::fromEnvironment();
        QTest::newRow("STARTTLS") << smtp.startTls << Security::StartTls;
        QTest::newRow("implicit TLS") << smtp.tls << Security::Tls;
    }

    void untrustedCertificateIsRefused()
    {
        QFETCH(QString, address);
        QFETCH(Security, security);
        // Unlike the login tests, no extraCertificates are given, so the test server's certificate
        // does not verify.
        mail::Server tls = server(address, security);
        tls.user = m_server.user;
        tls.password = m_server.password;
        const QString subject = QStringLiteral("Non fidato ") + token();
        const Outcome outcome = send(message(subject), tls);
        QVERIFY(!outcome.delivered);
        // The last two log lines are the error number and then the reason.
        QCOMPARE(outcome.log.value(outcome.log.size() - 2), QStringLiteral("Errore n. 13"));
        const QString reason = outcome.log.constLast();
        // The prefix is 38 characters, so more than 40 requires some detail after it.
        QVERIFY2(reason.startsWith(QStringLiteral("Certificato del server non accettato: ")) && reason.size() > 40,
                 qPrintable(reason));
        // Neither a login nor a message was started after the failed handshake.
        QVERIFY(!outcome.joined().contains(QStringLiteral("AUTH")));
        QVERIFY(!outcome.joined().contains(QStringLiteral("MAIL FROM")));
        QVERIFY(!m_server.received(subject));
    }

    void startTlsMustBeOffered()
    {
        const QString subject = QStringLiteral("Senza STARTTLS ") + token();
        // The plain address is a server that does not offer STARTTLS, while the settings demand
        // it.
        const Outcome outcome = send(message(subject), server(m_server.plain, Security::StartTls));
        QVERIFY(!outcome.delivered);
        QCOMPARE(outcome.log.constLast(),
                 QStringLiteral("Il server non offre STARTTLS: il messaggio non viene inviato in chiaro."));
        // The session stops before MAIL FROM instead of going on unencrypted.
        QVERIFY(!outcome.log.contains(QStringLiteral("MAIL FROM:Vendite Ditta <vendite@ditta.it>")));
        QVERIFY(!m_server.received(subject));
    }

    // A password is never sent over a connection in clear: the session does not even dial.
    void passwordNeedsAnEncryptedConnection()
    {
        QTcpServer listener;
        // The listener only counts connections; the session is expected never to reach it.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        mail::Server plain = server(QStringLiteral("127.0.0.1:%1").arg(listener.serverPort()));
        plain.user = m_server.user;
        plain.password = m_server.password;
        const Outcome outcome = send(message(QStringLiteral("In chiaro")), plain);
        QVERIFY(!outcome.delivered);
        // The whole log is this single line, with no greeting and no error number.
        QCOMPARE(outcome.log, QStringList{"Il collegamento al server SMTP non è cifrato: la password non viene "
                                          "inviata in chiaro. Scegliere STARTTLS o TLS."});
        // Gives a connection attempt time to arrive before checking that none did.
        QTest::qWait(100);
        QVERIFY(!listener.hasPendingConnections());
    }

    // Nothing is dialled for a message that cannot go: the log says why, and so does the
    // report, in words.
    void unusableSettingsStopBeforeDialling_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("reason");
        // A well-formed address; the rows using it fail on sender or recipients before anything is
        // dialled.
        const QString ok = QStringLiteral("127.0.0.1:1");
        const QStringList one{"anna@example.com"};
        // Logged after the individual invalid-address lines when no recipient is left.
        const QString noneValid
            = QStringLiteral("Nessun destinatario ha un indirizzo della forma nome@dominio: il messaggio non viene inviato.");
        // When a row gives no reason, the last expected log line is the reason.
        const auto row = [](const char *name, const QString &address, const QString &sender, const QStringList &recipients,
                            const QStringList &lines, const QString &reason = {}) {
            QTest::newRow(name) << address << sender << recipients << lines << (reason.isEmpty() ? lines.last() : reason);
        };
        // An empty server address logs the generic invalid-server line but reports a sentence
        // pointing to the settings.
        row("no server", "", "vendite@ditta.it", one, {"Indirizzo del server SMTP non valido: \"\""},
            "Manca il server di posta: indicarlo nelle Impostazioni Generali (Indirizzo del Server SMTP).");
        row("port not a number", "smtp.ditta.it:posta", "vendite@ditta.it", one,
            {"Indirizzo del server SMTP non valido: \"smtp.ditta.it:posta\""});
        // Ports 0 and 70000 fall outside the valid 1 to 65535 range.
        row("port 0", "smtp.ditta.it:0", "vendite@ditta.it", one, {"Indirizzo del server SMTP non valido: \"smtp.ditta.it:0\""});
        row("port too high", "smtp.ditta.it:70000", "vendite@ditta.it", one,
            {"Indirizzo del server SMTP non valido: \"smtp.ditta.it:70000\""});
        row("a user in the address", "posta@smtp.ditta.it", "vendite@ditta.it", one,
            {"Indirizzo del server SMTP non valido: \"posta@smtp.ditta.it\""});
        row("no recipient", ok, "vendite@ditta.it", {}, {"Nessun destinatario: il messaggio non viene inviato."});
        // An empty sender gets its own reason instead of the generic invalid-address text.
        row("no sender address", ok, "", one, {"Indirizzo di posta non valido: \"\""},
            "Manca l'indirizzo del mittente: indicarlo nelle Impostazioni Generali (Indirizzo E-mail).");
        row("a sender address without @", ok, "vendite", one, {"Indirizzo di posta non valido: \"vendite\""},
            mail::invalidAddressText("vendite"));
        row("a sender address with two @", ok, "uff.vendite@ditta@it", one,
            {"Indirizzo di posta non valido: \"uff.vendite@ditta@it\""}, mail::invalidAddressText("uff.vendite@ditta@it"));
        // An address carrying CR LF and a second command is rejected as a whole, so no recipient
        // remains.
        row("a command smuggled into an address", ok, "vendite@ditta.it",
            {"anna@example.com>\r\nRCPT TO:<spia@example.com"},
            {"Indirizzo di posta non valido: \"anna@example.com>\r\nRCPT TO:<spia@example.com\"", noneValid});
        row("a blank in an address", ok, "vendite@ditta.it", {"anna rossi@example.com"},
            {"Indirizzo di posta non valido: \"anna rossi@example.com\"", noneValid});
    }

    void unusableSettingsStopBeforeDialling()
    {
        QFETCH(QString, address);
        QFETCH(QString, sender);
        QFETCH(QStringList, recipients);
        QFETCH(QStringList, lines);
        QFETCH(QString, reason);
        // Starts with no recipients and adds each of the row's addresses under the name "Anna"
        // with id 1.
        Outgoing outgoing = message(QStringLiteral("Impostazioni"), {});
        outgoing.senderAddress = sender;
        for (const QString &recipient : recipients)
            outgoing.to.append({1, QStringLiteral("Anna"), recipient});
        const Outcome outcome = send(outgoing, server(address));
        QCOMPARE(outcome.report.outcome, mail::Report::Outcome::Failed);
        QCOMPARE(outcome.log, lines);
        QCOMPARE(outcome.report.reason, reason);
        // The summary opens with the failure sentence and continues with the report's reason.
        QVERIFY(mail::summary(outcome.report).startsWith(QStringLiteral("Il messaggio non è stato inviato.\n") + reason));
    }

    // The form an address must have before it is stored or offered to a server.
    void addressesOfTheFormLocalAtDomain_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        // Each good address becomes its own row, named by the address itself.
        for (const char *good : {"mario.rossi@esempio.it", "a@b.it", "MARIO@ESEMPIO.IT", "info+listini@ditta.co.uk",
                                 "o'brien@example.ie", "x_y-z@sub-domain.example.com", "ordini#2@ditta.it", "123@456.it"})
            QTest::newRow(good) << QString::fromLatin1(good) << true;
        // 65 characters before the "@", one more than a local part allows.
        const QString longLocal = QString(65, u'a') + QStringLiteral("@esempio.it");
        // The length is 64 + 1 + 63 + 1 + 63 + 1 + dees + 3, that is 196 + dees, so 58 gives 254
        // characters and 59 gives 255.
        const auto ofLength = [](int dees) {
            return QString(64, u'a') + u'@' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' + QString(dees, u'd')
                + QStringLiteral(".it");
        };
        QTest::newRow("254 characters") << ofLength(58) << true;
        for (const QString &bad : {QString(), QStringLiteral("mario"), QStringLiteral("mario@"), QStringLiteral("@esempio.it"),
                                   QStringLiteral("mario@esempio"), QStringLiteral("mario@@esempio.it"),
                                   QStringLiteral("mario@a@b.it"), QStringLiteral("mario rossi@esempio.it"),
                                   QStringLiteral(" mario@esempio.it"), QStringLiteral("mario@esempio.it "),
                                   QStringLiteral(".mario@esempio.it"), QStringLiteral("mario.@esempio.it"),
                                   QStringLiteral("ma..rio@esempio.it"), QStringLiteral("mario@-esempio.it"),
                                   QStringLiteral("mario@esempio-.it"), QStringLiteral("mario@esempio..it"),
                                   QStringLiteral("mario@.esempio.it"), QStringLiteral("mario@esempio.it."),
                                   QStringLiteral("niccolò@esempio.it"), QStringLiteral("mario@città.it"),
                                   QStringLiteral("mario@[192.0.2.1]"), QStringLiteral("\"mario\"@esempio.it"),
                                   QStringLiteral("mario@esempio.it>\r\nRCPT TO:<spia@x.it"), QStringLiteral("<mario@esempio.it>"),
                                   QStringLiteral("mario,anna@esempio.it"), longLocal, ofLength(59)})
            QTest::newRow(qPrintable(QStringLiteral("bad: ") + QString(bad).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")).left(40)))
                << bad << false;
    }

    void addressesOfTheFormLocalAtDomain()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(mail::isValidAddress(address), valid);
    }

    // A socket error is logged as the editor always showed it, its number then its text; the
    // report says it in words.
    void connectionRefusedIsLoggedWithItsNumber()
    {
        // A port that was just closed, so the connection is refused at once.
        const QString address = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        const Outcome outcome = send(message(QStringLiteral("Nessuno")), server(address));
        QVERIFY(!outcome.delivered);
        // The log shows the error number and then the socket's own text, with nothing else.
        QCOMPARE(outcome.log, (QStringList{"Errore n. 0", "Connection refused"}));
        // The summary names the server address that refused.
        QCOMPARE(mail::summary(outcome.report),
                 QStringLiteral("Il messaggio non è stato inviato.\nIl server %1 ha rifiutato il collegamento (Connection refused).")
                     .arg(address));
    }

    void serverHangingUpIsAnError()
    {
        QTcpServer rude;
        QVERIFY(rude.listen(QHostAddress::LocalHost));
        // The accepted socket is a child of the QTcpServer, so it is freed with rude at the end of
        // the test.
        connect(&rude, &QTcpServer::newConnection, this, [&rude] {
            QTcpSocket *peer = rude.nextPendingConnection();
            // Greets normally, then hangs up as soon as the first command arrives.
            peer->write("220 ciao\r\n");
            connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->disconnectFromHost(); });
        });
        const Outcome outcome = send(message(QStringLiteral("Riattaccato")),
                                     server(QStringLiteral("127.0.0.1:%1").arg(rude.serverPort())));
        QVERIFY(!outcome.delivered);
        const QString interrupted =
            QStringLiteral("Il collegamento con il server di posta 127.0.0.1:%1 si è interrotto durante l'invio.").arg(rude.serverPort());
        // The session's HELO is answered by the hang-up, so the log ends with the error number,
        // the socket text and the sentence.
        QCOMPARE(outcome.log, (QStringList{"220 ciao", "HELO vendite", "Errore n. 1", "The remote host closed the connection",
                                           interrupted + QStringLiteral(" Il messaggio non è stato inviato.")}));
        QCOMPARE(outcome.report.reason, interrupted);
    }

    // The test server hangs up right after a recipient ("tronca…") or in the middle of the
    // message ("chiudi…"), also while a large message is still leaving, and over TLS. The log
    // says in words that the connection broke, naming the server; nothing counts as sent, and
    // the session ends then, not at its time limit.
    void aConnectionDroppedMidwayIsToldInWords_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Security>("security");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<int>("attachmentSize");
        QTest::addColumn<QString>("lastCommand");
        QTest::newRow("after RCPT") << m_server.plain << Security::None << QStringLiteral("tronca@esempio.it") << 0
                                    << QStringLiteral("RCPT TO:Cliente <tronca@esempio.it>");
        // The server closes the connection during the message, after the final "." has been sent.
        QTest::newRow("in DATA") << m_server.plain << Security::None << QStringLiteral("chiudi@esempio.it") << 0 << QStringLiteral(".");
        QTest::newRow("in DATA, still leaving")
            << m_server.plain << Security::None << QStringLiteral("chiudi.subito@esempio.it") << (4 << 20) << QStringLiteral(".");
        // The same drop over TLS, where the socket's own error text differs.
        QTest::newRow("in DATA over TLS") << m_server.tls << Security::Tls << QStringLiteral("chiudi@esempio.it") << 0
                                          << QStringLiteral(".");
    }

    void aConnectionDroppedMidwayIsToldInWords()
    {
        QFETCH(QString, address);
        QFETCH(Security, security);
        QFETCH(QString, recipient);
        QFETCH(int, attachmentSize);
        QFETCH(QString, lastCommand);
        QTemporaryDir folder;
        const QString subject = QStringLiteral("Interrotto ") + token();
        Outgoing outgoing = message(subject, {{3, QStringLiteral("Cliente"), recipient}});
        if (attachmentSize > 0) {
            outgoing.attachmentPath = folder.filePath(QStringLiteral("catalogo.bin"));
            QVERIFY(writeFile(outgoing.attachmentPath, QByteArray(attachmentSize, 'x')));
        }
        mail::Server dropping = server(address, security);
        // Only the encrypted row gets a login and the test certificates; plain rows send without a
        // password.
        if (security != Security::None) {
            dropping.user = m_server.user;
            dropping.password = m_server.password;
            dropping.extraCertificates = m_server.authorityCertificates();
        }
        const Outcome outcome = send(outgoing, dropping);

        QCOMPARE(outcome.report.outcome, mail::Report::Outcome::Failed);
        // Even the recipient the server took counts as not accepted once the connection breaks.
        QVERIFY(outcome.report.accepted.isEmpty());
        const QString interrupted =
            QStringLiteral("Il collegamento con il server di posta %1 si è interrotto durante l'invio.").arg(address);
        // The socket's number and its own text (which differs over TLS) come before the words.
        const QStringList own = ownLines(outcome.log);
        // From the end: the last command sent, then the error number, then the socket's text, then
        // the sentence.
        QCOMPARE(own.value(own.size() - 4), lastCommand);
        QCOMPARE(own.value(own.size() - 3), QStringLiteral("Errore n. 1"));
        QCOMPARE(own.constLast(), interrupted + QStringLiteral(" Il messaggio non è stato inviato."));
        QCOMPARE(outcome.report.reason, interrupted);
        QCOMPARE(mail::summary(outcome.report), QStringLiteral("Il messaggio non è stato inviato.\n") + interrupted);
        // Nothing reached the mailbox under this subject.
        QVERIFY(!m_server.received(subject));
    }

    // A server that stops answering ends the session at the time limit, with the connection
    // closed, wherever in the dialogue it falls silent.
    void silentServerEndsAtTheTimeLimit_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        // An empty greeting means the peer accepts the connection and writes nothing.
        QTest::newRow("no greeting") << QByteArray();
        // Here the peer greets but never answers HELO.
        QTest::newRow("no reply to HELO") << QByteArray("220 zitto\r\n");
    }

    void silentServerEndsAtTheTimeLimit()
    {
        QFETCH(QByteArray, greeting);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTcpSocket *peer = nullptr;
        // peer is captured by reference so the test can check the server-side socket after the
        // session ends.
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            peer = silent.nextPendingConnection();
            peer->write(greeting);
        });

        // Used directly rather than through send(), because the test needs the running state and
        // the finished signal.
        mail::SmtpSession session;
        QSignalSpy finished(&session, &mail::SmtpSession::finished);
        QStringList log;
        connect(&session, &mail::SmtpSession::logLine, this, [&log](const QString &line) { log.append(line); });
        mail::Server quiet = server(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        // A two-second limit keeps the test short; the bounds below allow for scheduling.
        quiet.timeLimitSeconds = 2;
        QElapsedTimer clock;
        clock.start();
        session.start(message(QStringLiteral("Silenzio")), quiet);
        // start returns at once and the session runs on the event loop that finished.wait spins.
        QVERIFY(session.running());
        QVERIFY(finished.wait(8000));
        // The session must end no earlier than 1.9 seconds and well before the 8-second wait.
        QVERIFY2(clock.elapsed() >= 1900 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // The first signal's first argument carries the Report.
        const auto report = finished.first().first().value<mail::Report>();
        QCOMPARE(report.outcome, mail::Report::Outcome::Failed);
        QCOMPARE(report.reason, QStringLiteral("Il server non ha risposto entro 2 secondi."));
        // The last two log lines are the error number and the sentence naming the limit.
        QCOMPARE(log.mid(log.size() - 2), (QStringList{"Errore n. 5", "Il server non ha risposto entro 2 secondi."}));
        QVERIFY(!session.running());
        QVERIFY(peer);
        // Closing happens asynchronously on the peer's side, hence the polling comparison.
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        // The timeout must end the session with exactly one finished signal.
        QCOMPARE(finished.size(), 1);
    }

    void abortClosesTheConnection()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        mail::SmtpSession session;
        QSignalSpy finished(&session, &mail::SmtpSession::finished);
        QStringList log;
        connect(&session, &mail::SmtpSession::logLine, this, [&log](const QString &line) { log.append(line); });
        session.start(message(QStringLiteral("Interrotto")),
                      server(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort())));
        // Waits until the session has dialled, so abort has a connection to close.
        QTRY_VERIFY(silent.hasPendingConnections());
        QTcpSocket *peer = silent.nextPendingConnection();

        // finished is checked right after the call with no wait, so abort reports within the call
        // itself.
        session.abort();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<mail::Report>().outcome, mail::Report::Outcome::Failed);
        // The server never greeted, so the only log line is the abort notice.
        QCOMPARE(log, QStringList{"Invio interrotto."});
        QVERIFY(!session.running());
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        // A second abort after the session ended must not emit finished again.
        session.abort();
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
    }

    // Replies that arrive in pieces, or several lines long, are still one reply each: a real
    // server's timing cannot be made to do this on demand, so a scripted peer does.
    void repliesAreReadWhole()
    {
        QTcpServer scripted;
        QVERIFY(scripted.listen(QHostAddress::LocalHost));
        connect(&scripted, &QTcpServer::newConnection, this, [&scripted] {
            QTcpSocket *peer = scripted.nextPendingConnection();
            // The greeting is split mid-code: "220-primo" and "22", then after 100 ms "0 secondo",
            // making "220 secondo".
            peer->write("220-primo\r\n22");
            QTimer::singleShot(100, peer, [peer] { peer->write("0 secondo\r\n"); });
            connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                // Commands are answered only once a whole line has arrived.
                while (peer->canReadLine()) {
                    const QByteArray line = peer->readLine();
                    if (line.startsWith("HELO ")) {
                        // The HELO reply is split inside its last line, "250 d" and then "ue", so
                        // it completes as "250 due".
                        peer->write("250-uno\r\n250 d");
                        QTimer::singleShot(100, peer, [peer] { peer->write("ue\r\n"); });
                    } else if (line.startsWith("MAIL FROM:")) {
                        // A temporary failure on MAIL FROM ends the session there.
                        peer->write("451 4.3.0 riprovare\r\n");
                    }
                }
            });
        });
        const Outcome outcome = send(message(QStringLiteral("A pezzi")),
                                     server(QStringLiteral("127.0.0.1:%1").arg(scripted.serverPort())));
        QVERIFY(!outcome.delivered);
        // Each multi-line reply is one log entry with its lines joined by CR LF, and the 451 is
        // repeated after "SMTP Error:" as the last line.
        QCOMPARE(outcome.log, (QStringList{"220-primo\r\n220 secondo", "HELO vendite", "250-uno\r\n250 due",
                                           "MAIL FROM:Vendite Ditta <vendite@ditta.it>", "451 4.3.0 riprovare",
                                           "SMTP Error: 451 4.3.0 riprovare"}));
    }

    void securityReadsItsSettingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Security>("security");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "none" << Security::None << "none";
        QTest::newRow("starttls") << "starttls" << Security::StartTls << "starttls";
        // Blanks around the text are ignored, as is letter case.
        QTest::newRow("tls, any case") << " TLS " << Security::Tls << "tls";
        // Empty or unknown text reads as None, and None is written back as "none".
        QTest::newRow("empty") << "" << Security::None << "none";
        QTest::newRow("unknown") << "ssl" << Security::None << "none";
    }

    void securityReadsItsSettingsText()
    {
        QFETCH(QString, text);
        QFETCH(Security, security);
        QFETCH(QString, written);
        QCOMPARE(mail::securityFromText(text), security);
        QCOMPARE(mail::securityText(security), written);
    }

private:
    // Filled by initTestCase and read by the tests and by cleanupTestCase.
    SmtpTestServer m_server;
};

// Creates a QCoreApplication without a GUI; its event loop drives the sockets, timers and signal
// spies of the tests.
QTEST_GUILESS_MAIN(tst_Smtp)
#include "tst_smtp.moc"
