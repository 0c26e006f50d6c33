#pragma once

#include "core/Result.h"
#include "ui/PdfOutline.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QPagedPaintDevice;
class QTextDocument;

namespace brenzola::report {

// A report ready for paper: the rich-text document, its title and the footer printed on
// every page. The document is laid out in units of 1/96 inch on a fixed measuring device,
// whatever screen the program runs on, and scaled onto the printer or the PDF page, so the
// preview, the paper and the PDF break their pages at the same places.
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

    // The report's rich text, with the style sheet it is written for. Pictures it shows are
    // added to document() as resources beforehand.
    void setContent(const QString &styleSheet, const QString &html);

    QTextDocument &document() { return *m_document; }
    const QTextDocument &document() const { return *m_document; }
    QString title() const { return m_title; }
    QString footer() const { return m_footer; }
    // Who the PDF names as its author: the firm that prints the report.
    void setAuthor(const QString &author) { m_author = author; }
    QString author() const { return m_author; }

    // The markup that makes the heading it opens a bookmark of the PDF, at the given depth
    // (0 for the top). Put it just before the heading's text; it shows nothing.
    QString bookmark(const QString &title, int depth);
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
    // preview has chosen) and paints them, each with the footer line and "Pagina n di N";
    // a page range chosen in the print dialog is honoured. Returns the number of pages of
    // the report.
    Result<int> paint(QPagedPaintDevice &device, const PageProgress &progress = {});

    // Writes the report as a PDF file on the given paper, the template's by default. The file
    // appears complete or not at all.
    Status writePdf(const QString &path, const std::optional<QPageLayout> &pageLayout = std::nullopt,
                    const PageProgress &progress = {});

    // The failure of a printing stopped through its progress.
    static QString stoppedText();

private:
    void paginate(const QSizeF &pageSize);
    bool moveFirstSplitRow(double pageHeight);

    struct Bookmark {
        QString title;
        int depth = 0;
    };
    void placeBookmarks(double pageHeight, double topMarginPoints);

    QString m_title;
    QString m_footer;
    QString m_author;
    QList<Bookmark> m_bookmarks;
    QList<OutlineEntry> m_placed;
    QPageLayout m_pageLayout;
    std::unique_ptr<QImage> m_measure;
    std::unique_ptr<QTextDocument> m_document;
    QString m_html;
    bool m_paginated = false;   // rows were moved for the last paper
};

} // namespace brenzola::report
