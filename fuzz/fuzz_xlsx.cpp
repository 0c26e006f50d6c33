// Workbooks as the import reads them: readWorkbook on a whole .xlsx file, then the amounts of
// its first sheet read as the import reads them. readWorkbook opens a path, so each input is
// written to a file in memory (/dev/shm) first.
//
// The parts of a workbook are deflated and their checksums are checked, so a byte changed in
// the file would almost never get past the ZIP layer. The mutator below therefore opens the
// package, lets libFuzzer change one part (now and then its name), and packs it again; now and
// then it changes the file's bytes as they are, for the ZIP layer's own sake.
#include "SupplierTableChecks.h"

#include "supplier/XlsxReader.h"

#include <QCoreApplication>
#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <random>

using namespace brenzola;

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

QString workbookPath;

struct Part {
    QByteArray name;
    QByteArray bytes;
};

// The parts of a package, or nothing when it is no readable ZIP archive.
std::optional<QList<Part>> unpack(const uint8_t *data, size_t size)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(data, size, 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source)
            zip_source_free(source);
        return std::nullopt;
    }
    QList<Part> parts;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    bool readable = true;
    for (zip_int64_t i = 0; readable && i < count; ++i) {
        zip_stat_t stat;
        zip_file_t *file = nullptr;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || stat.size > size * 64 + 65536 || !(file = zip_fopen_index(zip, zip_uint64_t(i), 0))) {
            readable = false;
            break;
        }
        Part part{QByteArray(stat.name), QByteArray(qsizetype(stat.size), Qt::Uninitialized)};
        readable = zip_fread(file, part.bytes.data(), stat.size) == zip_int64_t(stat.size);
        zip_fclose(file);
        parts.append(std::move(part));
    }
    zip_discard(zip); // frees the source too
    if (!readable)
        return std::nullopt;
    return parts;
}

// The parts as a ZIP archive, stored rather than deflated: a deflater set up for every part
// of every mutation would cost more than the reading itself. Empty when libzip refuses them.
QByteArray pack(const QList<Part> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *zip = out ? zip_open_from_source(out, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (out)
            zip_source_free(out);
        return QByteArray();
    }
    zip_source_keep(out);
    for (const Part &part : parts) {
        zip_source_t *in = zip_source_buffer(zip, part.bytes.constData(), zip_uint64_t(part.bytes.size()), 0);
        const zip_int64_t index = in ? zip_file_add(zip, part.name.constData(), in, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (in)
                zip_source_free(in);
            continue; // an empty or repeated name: the part is left out
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    QByteArray packed;
    if (zip_close(zip) != 0) {
        zip_discard(zip);
    } else if (zip_source_open(out) == 0) {
        char buffer[16384];
        zip_int64_t n;
        while ((n = zip_source_read(out, buffer, sizeof buffer)) > 0)
            packed.append(buffer, qsizetype(n));
        zip_source_close(out);
    }
    zip_source_free(out);
    return packed;
}

// The parts the reader may open; the theme and the document properties are never read.
bool isRead(const QByteArray &name)
{
    return !name.contains("theme") && !name.startsWith("docProps/");
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int start)
{
    std::minstd_rand random(start);
    std::optional<QList<Part>> parts = unpack(data, size);
    if (!parts || parts->isEmpty() || random() % 16 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);

    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < parts->size(); ++i) {
        if (isRead(parts->at(i).name))
            candidates.append(i);
    }
    if (candidates.isEmpty())
        return LLVMFuzzerMutate(data, size, maxSize);
    Part &part = (*parts)[candidates.at(qsizetype(random() % candidates.size()))];
    QByteArray &target = random() % 8 == 0 ? part.name : part.bytes;
    const qsizetype before = target.size();
    const qsizetype room = before + 256;
    target.resize(room);
    target.resize(qsizetype(LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(target.data()), size_t(before), size_t(room))));

    const QByteArray packed = pack(*parts);
    if (packed.isEmpty() || size_t(packed.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, packed.constData(), size_t(packed.size()));
    return size_t(packed.size());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    workbookPath = QStringLiteral("/dev/shm/brenzola-fuzz-xlsx-%1.xlsx").arg(QCoreApplication::applicationPid());
    std::atexit([] { QFile::remove(workbookPath); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(workbookPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(workbookPath));
            std::exit(1);
        }
    }
    const Result<supplier::Table> table = supplier::readWorkbook(workbookPath, QStringLiteral("listino.xlsx"));
    if (!table) {
        FUZZ_CHECK(table.error().contains(QStringLiteral("listino.xlsx")));
        return 0;
    }
    FUZZ_CHECK(table->isWorkbook() && table->encoding.isEmpty());
    fuzz::checkTable(*table);
    fuzz::readAmounts(*table);
    return 0;
}
