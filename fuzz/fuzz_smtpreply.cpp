// The SMTP server's replies as they come off the socket, whole or in pieces, and what an EHLO
// reply offers. The replies must not depend on how the bytes were cut up on the way.
#include "FuzzCheck.h"

#include "contacts/SmtpSession.h"

using namespace brenzola;
using mail::ReplyReader;

namespace {

bool isContinuation(const QByteArray &line)
{
    return line.size() >= 4 && line[3] == '-' && std::isdigit(static_cast<unsigned char>(line[0]))
           && std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]));
}

QList<QList<QByteArray>> readAll(ReplyReader &reader)
{
    QList<QList<QByteArray>> replies;
    while (const std::optional<QList<QByteArray>> reply = reader.next())
        replies.append(*reply);
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);

    ReplyReader whole;
    whole.add(bytes);
    const QList<QList<QByteArray>> replies = readAll(whole);

    // The same bytes as a slow network hands them over: pieces whose sizes the bytes choose,
    // each read as soon as it comes.
    ReplyReader pieces;
    QList<QList<QByteArray>> fromPieces;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype piece = 1 + static_cast<unsigned char>(bytes[at]) % 7;
        pieces.add(bytes.mid(at, piece));
        fromPieces += readAll(pieces);
        at += piece;
    }
    FUZZ_CHECK(fromPieces == replies);

    for (const QList<QByteArray> &reply : replies) {
        FUZZ_CHECK(!reply.isEmpty());
        for (qsizetype i = 0; i < reply.size(); ++i) {
            FUZZ_CHECK(!reply[i].contains('\n'));
            FUZZ_CHECK(isContinuation(reply[i]) == (i + 1 < reply.size()));
        }
        const mail::Extensions offers = mail::extensionsOf(reply);
        for (const QByteArray &mechanism : offers.authMechanisms)
            FUZZ_CHECK(mechanism == mechanism.toUpper() && !mechanism.contains(' '));
    }
    return 0;
}
