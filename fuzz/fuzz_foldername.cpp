// The name of a catalogue's folder, made from a list's title. Whatever the title holds, the
// folder must be made inside the destination: no path separator, no control character, and
// never "." or "..".
#include "FuzzCheck.h"

#include "web/CatalogueWriter.h"

#include <QFile>

#include <cstring>

using namespace brenzola;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Titles come from the database as any text at all, so the bytes are read as UTF-16:
    // every code unit can be reached, lone surrogates included.
    QString title(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(title.data(), data, size / 2 * sizeof(QChar));
    const QString name = catalogue::folderName(title);

    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(name != u"." && name != u"..");
    for (const QChar c : name) {
        FUZZ_CHECK(c != u'/' && c != u'\\');
        FUZZ_CHECK(c.category() != QChar::Other_Control);
    }
    // And as the file system gets it.
    const QByteArray onDisk = QFile::encodeName(name);
    FUZZ_CHECK(!onDisk.isEmpty() && onDisk != "." && onDisk != "..");
    FUZZ_CHECK(!onDisk.contains('/') && !onDisk.contains('\0'));
    // The folder the catalogue is written to is that name, inside the destination.
    const QString destination = QStringLiteral("/srv/catalogo");
    FUZZ_CHECK(catalogue::folderPath(destination, title) == destination + u'/' + name);
    return 0;
}
