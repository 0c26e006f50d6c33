#pragma once

#include "core/Result.h"

#include <QImage>
#include <QString>

namespace brenzola::scanner {

// One page from a scanner, through SANE.
struct Scan {
    enum class Outcome {
        Scanned,    // image holds the page
        NoDevice,   // no scanner is known, or the first one cannot be opened
        Failed,     // the scanner was there but the page could not be read; error says why
    };
    Outcome outcome = Outcome::Failed;
    QImage image;
    QString error;
};

// Scans one page from the first device SANE lists: grey (1, 8 or 16 bits) and colour (8 or
// 16 bits, in one pass or three). Blocks until the page is read, so it belongs off the
// user-interface thread; one scan runs at a time.
Scan scanFirstDevice();

// scanFirstDevice() on a thread of its own while the calling thread keeps handling its
// events, user input excepted, so a window neither freezes nor takes a second click.
Scan scanWhileEventsRun();

// The name a scan is saved under: the chosen name, with ".jpg" added unless it already ends
// in ".jpg" (exactly that letter case).
QString jpegFileName(const QString &chosen);

// Keeps the scan as jpegPath + ".bmp", then writes jpegPath as a JPEG at quality 100.
Status saveScan(const QImage &image, const QString &jpegPath);

} // namespace brenzola::scanner
