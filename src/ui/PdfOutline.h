#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What Qt's PDF writer leaves out: the author and the outline (the bookmarks a reader shows
// beside the pages). Both are added to a finished file as an incremental update, the way PDF
// editors add to a file: the bytes Qt wrote stay as they are, and new objects, a new catalogue
// and a new cross-reference section follow them.
namespace brenzola::report {

// One bookmark: its title, the page it leads to (from 1), how far down that page it points
// (in points from the top of the page) and how deep it sits (0 for the top level). A bookmark
// one level deeper than the one before it hangs from it.
struct OutlineEntry {
    QString title;
    int page = 1;
    double top = 0;
    int depth = 0;
};

struct DocumentInfo {
    QString title;
    QString author;
    QString creator;
    QDateTime created;
};

// The update that gives the PDF in `pdf` the document information and, when there are any,
// the bookmarks; empty with a failure when the file is not one this can read (it reads the
// classic cross-reference table Qt writes, not compressed object streams).
Result<QByteArray> outlineUpdate(const QByteArray &pdf, const DocumentInfo &info, const QList<OutlineEntry> &outline);

} // namespace brenzola::report
