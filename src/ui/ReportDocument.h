#pragma once

#include "core/Result.h"
#include "ui/PdfOutline.h"
#include "ui/ReportFlow.h"

#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QPagedPaintDevice;
class QPainter;
class QPaintDevice;
class QTextDocument;

namespace brenzola::report {

// A report ready for paper: its flow of rich text and item tables, its title and the footer
// printed on every page. The flow is laid out in units of 1/96 inch on a fixed measuring
// device, whatever screen the program runs on, and scaled onto the printer or the PDF page,
// so the preview, the paper and the PDF break their pages at the same places.
// Told after each page is drawn: the page and how many the report has. Giving false stops the
// printing there; what was drawn is then thrown away where it can be (a PDF is not written).
using PageProgress = std::function<bool(int page, int pages)>;

class ReportDocument {
public:
    ReportDocument(QString title, QString footer, const QPageLayout &pageLayout);
    ~ReportDocument();
    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    static constexpr double unitsPerInch = 96.0;

    // What the report prints, piece after piece; the builders fill it.
    ReportFlow &flow() { return m_flow; }
    const ReportFlow &flow() const { return m_flow; }
    // All the report's words, for a look at what it says.
    QString plainText() const { return m_flow.plainText(); }
    // The report as one rich text, laid out on the paper it was last printed on, as reports
    // were printed before their pages were streamed: a look at the same layout from Qt.
    std::unique_ptr<QTextDocument> wholeDocument() const;
    QString title() const { return m_title; }
    QString footer() const { return m_footer; }
    // Who the PDF names as its author: the firm that prints the report.
    void setAuthor(const QString &author) { m_author = author; }
    QString author() const { return m_author; }

    // The markup that makes the heading it opens a bookmark of the PDF, at the given depth
    // (0 for the top). Put it just before the heading's text; it shows nothing.
    QString bookmark(const QString &title, int depth);
    // The same for a heading the report draws itself: returns the bookmark's number.
    int addBookmark(const QString &title, int depth);
    // The bookmarks where the last paint() placed them, in their order.
    QList<OutlineEntry> outline() const { return m_placed; }
    // The PDF's title: the report's, and the lists' it prints.
    QString pdfTitle() const;
    // The paper the template asks for: A4 and its margins, unless it says otherwise.
    QPageLayout pageLayout() const { return m_pageLayout; }
    // The width of that paper's text area, in the document's units.
    double pageTextWidth() const;
    // The width of a text set on one line in the report's font, in the document's units.
    double textWidth(const QString &text, double pointSize, bool bold) const;

    // Lays the pages out on the device's own paper and margins (what the printer or the
    // preview has chosen) and paints them one after the other, each with the footer line and
    // "Pagina n di N"; a page range chosen in the print dialog is honoured. Returns the
    // number of pages of the report.
    Result<int> paint(QPagedPaintDevice &device, const PageProgress &progress = {});

    // For a view that draws a page only when it is shown: lays the pages out for the paper
    // (as a PDF of it would have them) and returns how many there are; then draws one of them
    // (from 1), the whole sheet at the given resolution.
    int previewPages(const QPageLayout &paper);
    QImage previewPage(const QPageLayout &paper, int page, double dotsPerInch) const;

    // Writes the report as a PDF file on the given paper, the template's by default. The file
    // appears complete or not at all.
    Status writePdf(const QString &path, const std::optional<QPageLayout> &pageLayout = std::nullopt,
                    const PageProgress &progress = {});

    // The failure of a printing stopped through its progress.
    static QString stoppedText();

private:
    struct PageFrame {
        double scaleX = 1;
        double scaleY = 1;
        double strip = 0;
        QSizeF area;
        QSizeF body;
    };
    static PageFrame frameOf(const QPaintDevice &device, const QSizeF &area);
    void layOut(const QSizeF &body);
    void drawPage(QPainter &painter, const QPaintDevice &device, const PageFrame &frame, int page) const;

    struct Bookmark {
        QString title;
        int depth = 0;
    };
    void placeBookmarks(double topMarginPoints);

    QString m_title;
    QString m_footer;
    QString m_author;
    QList<Bookmark> m_bookmarks;
    QList<OutlineEntry> m_placed;
    QPageLayout m_pageLayout;
    ReportFlow m_flow;
    QSizeF m_laidOut;   // the body of the page the flow was last laid out for
};

} // namespace brenzola::report
