#pragma once

#include "core/Result.h"
#include "ui/PdfOutline.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace brenzola::report {

// The pages of a report are laid out from a flow of pieces: rich text (the titles of a list,
// the headings of its levels, a whole archive record) and tables of items, whose rows are
// asked for one at a time and never held together. A first pass measures every row and
// notes where each page starts; a page is then drawn alone, when it is wanted, from what the
// pass noted. The pages are those Qt's rich text made of the same report written as one
// document: the same rows on the same pages under the same repeated headings.

// Text set in the report's font: its size in points, bold or not, and its ink.
struct TextRun {
    QString text;
    double points = 9;
    bool bold = false;
    QColor colour = QColor(0x1b, 0x1b, 0x1b);
};

// One cell: runs of text, each starting on a line of its own, or a picture.
struct FlowCell {
    QList<TextRun> runs;
    QSize picture;                  // the size it is shown at, in the document's units
    std::function<QImage()> image;  // read when the cell is drawn
};

// A table of items under its level's name, both repeated on every page it runs onto.
struct FlowTable {
    enum class Align { Left, Center, Right };
    struct Column {
        double width = -1;   // in the document's units; below zero: takes what the others leave
        Align align = Align::Left;
        // For the column that takes what the others leave: a width it can always have, its
        // widest word with the padding (narrower, the table is measured for its own words).
        double least = 0;
    };
    double indent = 0;
    QList<Column> columns;
    // The level's name above the column headings, a top level's larger than a sub-level's.
    QString title;
    bool topLevel = true;
    int bookmark = -1;   // the outline entry of the level, or none
    QList<FlowCell> headings;
    qsizetype rows = 0;
    std::function<QList<FlowCell>(qsizetype row)> row;
};

// A piece of rich text; `newPage` starts it on a page of its own. Its anchors named
// ReportFlow::bookmarkAnchor(n) place the outline's entry n.
struct FlowText {
    QString html;
    bool newPage = false;
};

class ReportFlow {
public:
    ReportFlow();
    ~ReportFlow();
    ReportFlow(const ReportFlow &) = delete;
    ReportFlow &operator=(const ReportFlow &) = delete;

    void setStyleSheet(const QString &styleSheet) { m_styleSheet = styleSheet; }
    void addResource(const QString &url, const QImage &image);
    void append(FlowText text);
    void append(FlowTable table);

    // Measures the whole flow for pages of the given size (in the document's units) and
    // notes where each page starts; returns the number of pages. `stop` is asked now and
    // then and ends the pass early (with no pages) when it answers true.
    int layOut(const QSizeF &page, const std::function<bool()> &stop = {});
    int pageCount() const { return int(m_pages.size()); }
    // Draws one page of the last layOut(); the painter is in the document's units with the
    // page's top left corner at the origin.
    void drawPage(QPainter &painter, int page) const;

    // Where the headings marked with bookmarks stand: page (from 1) and distance from the top
    // of the page, in the document's units.
    struct Placed {
        int bookmark = 0;
        int page = 0;
        double y = 0;
    };
    QList<Placed> bookmarks() const { return m_bookmarks; }

    static QString bookmarkAnchor(int bookmark);

    // The report as one rich text, the way it was printed before its pages were streamed.
    QString wholeHtml() const;
    // That rich text laid out, on pages of the given size when one is given, as it was printed.
    std::unique_ptr<QTextDocument> wholeDocument(const QSizeF &page = {}) const;
    // All its words, piece after piece.
    QString plainText() const;

    // The device the report is measured on: 96 dots per inch.
    static QPaintDevice &measuringDevice();
    // The report's type of the given size.
    static QFont font(double points, bool bold = false);
    // The width of a text set on one line in that type, as the pages set it.
    static double textWidth(const QString &text, double points, bool bold);
    // A width a text set on one line in that type never exceeds, found without laying it out.
    static double widthAtMost(const QString &text, double points, bool bold);
    // The rich text of one piece, laid out on the measuring device.
    std::unique_ptr<QTextDocument> textDocument(const QString &html) const;

private:
    struct Piece;
    struct Placement;
    struct TableGeometry;
    struct Measured;

    TableGeometry geometry(const FlowTable &table, double pageWidth) const;
    const TableGeometry &geometryOf(int piece) const;
    // A row's height, and how far down from its top its lines reach (all of them, and the
    // first of its shortest cell) counting what must stay free under them on a page.
    struct RowSize {
        double height = 0;
        double reach = 0;
        double firstLine = 0;
    };
    RowSize measureRow(const TableGeometry &geometry, const QList<FlowCell> &cells, int kind) const;
    double carriedRowTop(int page, double aboveTop, double header) const;
    void drawRow(QPainter &painter, const FlowTable &table, const TableGeometry &geometry,
                 const QList<FlowCell> &cells, int kind, double top, double height, bool closed) const;

    QString m_styleSheet;
    QList<std::pair<QString, QImage>> m_resources;
    std::vector<Piece> m_pieces;
    mutable std::vector<std::shared_ptr<const TableGeometry>> m_geometries;   // per piece, for m_page
    std::vector<std::vector<Placement>> m_pages;
    QList<Placed> m_bookmarks;
    QSizeF m_page;
    double m_drift = 0;
};

} // namespace brenzola::report
