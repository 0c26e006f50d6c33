// The folder an FTP server names in its reply to PWD. The program sends it back in a CWD
// command, so it must be a folder name a command line can carry.
#include "FuzzCheck.h"

#include "web/FtpClient.h"

using namespace brenzola;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply = fuzz::bytesOf(data, size);
    const QByteArray folder = ftp::folderOfReply(reply);
    FUZZ_CHECK(!folder.contains('\r') && !folder.contains('\n') && !folder.contains('\0'));
    // The name stands between quotes in the reply, each of its own quotes doubled there.
    if (!folder.isEmpty())
        FUZZ_CHECK(reply.contains('"' + QByteArray(folder).replace("\"", "\"\"") + '"'));
    return 0;
}
