// The names of an FTP folder as its NLST listing gives them, one a line.
#include "FuzzCheck.h"

#include "web/FtpClient.h"

using namespace brenzola;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray listing = fuzz::bytesOf(data, size);
    const QStringList names = ftp::namesOfListing(listing);
    FUZZ_CHECK(names.size() <= listing.count('\n') + 1);
    for (const QString &name : names) {
        FUZZ_CHECK(!name.isEmpty());
        FUZZ_CHECK(!name.contains(u'\n'));
    }
    return 0;
}
