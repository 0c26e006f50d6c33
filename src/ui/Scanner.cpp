/*
 * Reads one page from the first scanner SANE lists and turns its raw frames into a QImage, within
 * a single SANE session that runs from sane_init to sane_exit. scanFirstDevice lets only one
 * session run at a time, opens the device and hands it to scanPage. scanPage repeats start, get
 * parameters, readFrame and decodeFrame until SANE marks the last frame. Single-colour frames are
 * kept as planes and merged at the end. AtScopeEnd guards release the device and the library on
 * every return path. scanWhileEventsRun runs this on a worker thread under a local event loop, and
 * saveScan writes the result as a BMP and then as a JPEG.
 */
#include "ui/Scanner.h"

#include "core/LanguageStrings.h"

#include <QByteArray>
#include <QEventLoop>
#include <QThread>

#include <sane/sane.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace brenzola::scanner {

namespace {

// Uses the text SANE itself gives for a status, decoded in the local 8-bit encoding.
QString saneError(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

// A Failed scan that carries the message and leaves the image null.
Scan failed(const QString &error)
{
    Scan scan;
    scan.outcome = Scan::Outcome::Failed;
    scan.error = error;
    return scan;
}

// NoDevice carries no error text; every failure before a device handle exists maps to it.
Scan noDevice()
{
    Scan scan;
    scan.outcome = Scan::Outcome::NoDevice;
    return scan;
}

// One 8-bit sample of a row. SANE's 1-bit grey means black where the bit is set; its 16-bit
// samples come in the machine's own byte order.
uchar sampleAt(const uchar *row, int index, int depth)
{
    switch (depth) {
    case 1:
        // Bits are read from the most significant bit down: index 10 reads byte 1, bit 5, and a
        // set bit gives black (0), a clear one white (255).
        return (row[index / 8] >> (7 - index % 8)) & 1 ? 0 : 255;
    case 16: {
        quint16 value;
        // The sample is copied rather than cast, so the row need not be 2-byte aligned; only the
        // high byte is kept, so 0x1234 becomes 0x12.
        std::memcpy(&value, row + 2 * index, sizeof value);
        return uchar(value >> 8);
    }
    default:
        return row[index];
    }
}

// The rows a frame really delivered: a hand scanner does not know its height in advance.
int rowsOf(const SANE_Parameters &parameters, const QByteArray &data)
{
    // A non-positive line length would make the division below meaningless, so it yields no rows.
    if (parameters.bytes_per_line <= 0)
        return 0;
    // Only whole rows count, so a trailing partial row is dropped. For example, 10,000 bytes at
    // 3,000 per line give 3 rows. When the height is known, any surplus data is ignored.
    int rows = int(data.size() / parameters.bytes_per_line);
    if (parameters.lines > 0)
        rows = std::min(rows, int(parameters.lines));
    return rows;
}

// One frame as an image: grey for grey and single-colour frames, RGB for colour ones.
Result<QImage> decodeFrame(const SANE_Parameters &parameters, const QByteArray &data)
{
    const int depth = parameters.depth;
    const bool colour = parameters.format == SANE_FRAME_RGB;
    // 1-bit depth is accepted only for single-channel frames; colour frames need 8 or 16 bits.
    const bool depthKnown = depth == 8 || depth == 16 || (depth == 1 && !colour);
    // SANE numbers its frame formats grey, RGB, red, green, blue, so any value above blue is
    // unknown.
    if (!depthKnown || parameters.format > SANE_FRAME_BLUE)
        return Result<QImage>::failure(
            uiText({"IMMAGINI E SCANNER", "Formato Scanner"}).arg(parameters.format).arg(depth));

    const int width = parameters.pixels_per_line;
    const int height = rowsOf(parameters, data);
    const int samplesPerPixel = colour ? 3 : 1;
    // Bytes one row needs, rounded up to whole bytes: 100 pixels at 1 bit need (100+7)/8 = 13
    // bytes, while 100 RGB pixels at 16 bits need 600.
    const qsizetype neededPerLine = (qsizetype(width) * samplesPerPixel * depth + 7) / 8;
    // Rows may be padded beyond what they need, because each row is addressed by bytes_per_line;
    // rows shorter than needed are rejected, so every read stays inside its row.
    if (width <= 0 || height <= 0 || parameters.bytes_per_line < neededPerLine)
        return Result<QImage>::failure(uiText({"IMMAGINI E SCANNER", "Nessuna Riga"}));

    // Red, green and blue passes also become grey images here; combinePlanes merges them later.
    QImage image(width, height, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    for (int y = 0; y < height; ++y) {
        const uchar *row = bytes + qsizetype(y) * parameters.bytes_per_line;
        uchar *line = image.scanLine(y);
        // 8-bit rows already match Qt's Grayscale8 and RGB888 byte layout, so they are copied
        // whole.
        if (depth == 8) {
            std::memcpy(line, row, size_t(width) * samplesPerPixel);
            continue;
        }
        // The index runs over samples, not pixels, so in colour it covers R, G and B of each pixel
        // in turn.
        for (int i = 0; i < width * samplesPerPixel; ++i)
            line[i] = sampleAt(row, i, depth);
    }
    return image;
}

// Puts the red, green and blue frames of a three-pass scanner together.
QImage combinePlanes(const std::array<QImage, 3> &planes)
{
    // The planes can differ in size when a pass delivered fewer rows, so the result takes the
    // smallest width and height and every read stays inside each plane.
    int width = planes[0].width();
    int height = planes[0].height();
    for (const QImage &plane : planes) {
        width = std::min(width, plane.width());
        height = std::min(height, plane.height());
    }
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int c = 0; c < 3; ++c) {
            const uchar *plane = planes[c].constScanLine(y);
            // Plane c becomes byte c of every RGB888 pixel.
            for (int x = 0; x < width; ++x)
                line[3 * x + c] = plane[x];
        }
    }
    return image;
}

// Appends chunks until SANE reports the end of the frame; any other status than good abandons the
// frame. Space is reserved only when the height is known in advance.
Result<QByteArray> readFrame(SANE_Handle handle, const SANE_Parameters &parameters)
{
    QByteArray data;
    if (parameters.lines > 0 && parameters.bytes_per_line > 0)
        data.reserve(qsizetype(parameters.lines) * parameters.bytes_per_line);
    // One 64 KiB buffer is reused for every sane_read.
    std::array<SANE_Byte, 65536> buffer;
    for (;;) {
        SANE_Int length = 0;
        const SANE_Status status = sane_read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
        if (status == SANE_STATUS_EOF)
            return data;
        if (status != SANE_STATUS_GOOD)
            return Result<QByteArray>::failure(saneError(status));
        data.append(reinterpret_cast<const char *>(buffer.data()), length);
    }
}

// Runs its action when the scope ends, however it ends.
class AtScopeEnd {
public:
    // The action runs once, from the destructor, so it must not throw and must be callable.
    explicit AtScopeEnd(std::function<void()> action) : m_action(std::move(action)) {}
    ~AtScopeEnd() { m_action(); }
    // Copying is forbidden so that the action cannot run twice.
    AtScopeEnd(const AtScopeEnd &) = delete;
    AtScopeEnd &operator=(const AtScopeEnd &) = delete;

private:
    std::function<void()> m_action;
};

// Any failed step returns Failed at once; the caller's guards cancel and close the device.
Scan scanPage(SANE_Handle handle)
{
    std::array<QImage, 3> planes;
    QImage page;
    for (;;) {
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD)
            return failed(saneError(status));
        SANE_Parameters parameters{};
        // Parameters are fetched after each sane_start because every frame of a multi-pass scan
        // has its own.
        status = sane_get_parameters(handle, &parameters);
        if (status != SANE_STATUS_GOOD)
            return failed(saneError(status));
        const Result<QByteArray> data = readFrame(handle, parameters);
        if (!data)
            return failed(data.error());
        const Result<QImage> frame = decodeFrame(parameters, *data);
        if (!frame)
            return failed(frame.error());

        switch (parameters.format) {
        case SANE_FRAME_RED:
            planes[0] = *frame;
            break;
        case SANE_FRAME_GREEN:
            planes[1] = *frame;
            break;
        case SANE_FRAME_BLUE:
            planes[2] = *frame;
            break;
        default:
            page = *frame;
            break;
        }
        if (parameters.last_frame)
            break;
    }
    // The page stays null only when every frame was single-colour; all three planes must then have
    // arrived.
    if (page.isNull()) {
        if (std::any_of(planes.begin(), planes.end(), [](const QImage &plane) { return plane.isNull(); }))
            return failed(uiText({"IMMAGINI E SCANNER", "Colori Mancanti"}));
        page = combinePlanes(planes);
    }
    Scan scan;
    scan.outcome = Scan::Outcome::Scanned;
    scan.image = page;
    return scan;
}

} // namespace

Scan scanFirstDevice()
{
    // SANE is one library-wide session: sane_init and sane_exit must not interleave.
    static std::mutex session;
    // The guards below are destroyed before this lock, so sane_close and sane_exit also run while
    // it is held.
    const std::lock_guard<std::mutex> lock(session);

    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
        return noDevice();
    // Created only after sane_init succeeded, so sane_exit pairs with a successful init; being
    // declared first, it runs last.
    const AtScopeEnd exitSane([] { sane_exit(); });

    const SANE_Device **devices = nullptr;
    // SANE_FALSE asks for network devices as well as local ones; a failed call, a null list or an
    // empty list all mean NoDevice.
    if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices || !devices[0])
        return noDevice();

    SANE_Handle handle = nullptr;
    if (sane_open(devices[0]->name, &handle) != SANE_STATUS_GOOD)
        return noDevice();
    // Declared after exitSane, so the device is cancelled and closed before the library exits.
    const AtScopeEnd closeDevice([handle] {
        // Back to idle whether the page was read to its end or not, then let the device go.
        sane_cancel(handle);
        sane_close(handle);
    });
    return scanPage(handle);
}

Scan scanWhileEventsRun()
{
    Scan scan;
    QEventLoop loop;
    // scan is written only by the worker and read only after wait(), so the two threads never
    // touch it at once.
    const std::unique_ptr<QThread> worker(QThread::create([&scan] { scan = scanFirstDevice(); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The finished signal is queued to this thread, so it cannot be missed before exec().
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Makes sure the thread has fully ended before scan is returned and the QThread is deleted by
    // unique_ptr.
    worker->wait();
    return scan;
}

QString jpegFileName(const QString &chosen)
{
    // The check is case-sensitive, so "page.JPG" becomes "page.JPG.jpg".
    if (chosen.endsWith(QLatin1String(".jpg")))
        return chosen;
    return chosen + QStringLiteral(".jpg");
}

Status saveScan(const QImage &image, const QString &jpegPath)
{
    // "scan.jpg" gives "scan.jpg.bmp". The BMP is written first, and if it fails, no JPEG is
    // attempted.
    const QString bitmapPath = jpegPath + QStringLiteral(".bmp");
    if (!image.save(bitmapPath, "BMP"))
        return Status::failure(uiText({"IMMAGINI E SCANNER", "Scrittura Fallita"}).arg(bitmapPath));
    if (!image.save(jpegPath, "JPG", 100))
        return Status::failure(uiText({"IMMAGINI E SCANNER", "Scrittura Fallita"}).arg(jpegPath));
    // A default-constructed Status means success.
    return {};
}

} // namespace brenzola::scanner
