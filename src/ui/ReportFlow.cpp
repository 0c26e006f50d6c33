#include "ui/ReportFlow.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace brenzola::report {

namespace {

// A letter spacing too small to see keeps Qt from joining "ff", "fi" and the like into one
// glyph: the words of the PDF are then found and copied as they were typed.
constexpr double unligatedSpacing = 0.05;

// The look of the item tables, as the report's style sheet gives it to Qt's rich text. The
// pages must break where they broke when the tables were rich text, so the numbers are the
// ones Qt derived from that style sheet: paddings, half of each collapsed border on either
// side of it, the table's bottom margin.
constexpr double cellPadding = 4;
constexpr double halfRule = 0.5;
// The style sheet's 4 and the last row's rule.
constexpr double tableBottomMargin = 5;
constexpr double levelTopPadding = 16;
// Qt sets the level's name 2.5 units further from the column headings than its style sheet's
// padding says.
constexpr double levelBottomPadding = 7.5;
constexpr double subLevelTopPadding = 11;
constexpr double subLevelBottomPadding = 6.5;
constexpr double levelPoints = 12.5;
constexpr double subLevelPoints = 10.5;
constexpr double headingPoints = 8;
constexpr double bodyPoints = 9;
const QColor headingInk(0x1f, 0x3a, 0x5f);
const QColor headingBackground(0xe6, 0xec, 0xf3);
const QColor rowRule(0xd5, 0xdb, 0xe3);
// A row carried onto the next page starts under the repeated headings, below the empty line
// one point high that pushed it there in Qt's rich text (see carriedRowTop()).
constexpr double carrierPoints = 1;

// Qt rounds a cell's height to whole units, halves up.
double rounded(double value)
{
    return std::floor(value + 0.5);
}

enum RowKind { LevelRow = 0, HeadingRow = 1, BodyRow = 2 };

QTextOption cellOption(FlowTable::Align align)
{
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WordWrap);
    switch (align) {
    case FlowTable::Align::Left:
        option.setAlignment(Qt::AlignLeft);
        break;
    case FlowTable::Align::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case FlowTable::Align::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    }
    return option;
}

// A text set on one line as the report sets its lines: design metrics, the measuring device.
// What it measures (its advance, its natural width) is that of the report's pages.
struct OneLine {
    QTextLayout layout;
    QTextLine line;

    OneLine(const QString &text, const QFont &font) : layout(text, font, &ReportFlow::measuringDevice())
    {
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        line.setLeadingIncluded(true);
        layout.endLayout();
    }
};

// The metrics of the report's type on the measuring device, kept per size.
struct Metrics {
    QFont font;
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double widest = 0;   // no character of the text is wider than this
    mutable QHash<char16_t, double> advances;   // each character's, as a line sets it

    // How wide a text could at most be on one line: its characters' own advances, with room
    // to spare for what kerning may add between letters (in this type it mostly takes away).
    double atMost(const QString &text) const
    {
        double sum = 0;
        bool figures = true;
        for (const QChar c : text) {
            figures = figures && (c.isDigit() || c == u'.' || c == u',' || c == u'%' || c == u'-');
            auto it = advances.constFind(c.unicode());
            if (it == advances.cend()) {
                const OneLine one(QString(c), font);
                it = advances.insert(c.unicode(), one.line.isValid() ? one.line.horizontalAdvance() : widest);
            }
            sum += *it;
        }
        // Figures and their signs are set side by side without kerning.
        return figures ? sum + 0.01 : sum * 1.005 + 1;
    }
};

const Metrics &metricsOf(double points, bool bold)
{
    // By size in hundredths of a point, bold or not.
    thread_local QHash<int, Metrics> cache;
    const int key = int(std::lround(points * 100)) * 2 + (bold ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        Metrics metrics;
        metrics.font = QFont(ReportFlow::font(points, bold), &ReportFlow::measuringDevice());
        const OneLine probe(QStringLiteral("Hg"), metrics.font);
        metrics.ascent = probe.line.ascent();
        metrics.descent = probe.line.descent();
        metrics.leading = probe.line.leading();
        const QFontMetricsF measure(metrics.font, &ReportFlow::measuringDevice());
        metrics.widest = measure.maxWidth() + unligatedSpacing;
        it = cache.insert(key, metrics);
    }
    return it.value();
}

// One line of a cell: a piece of one run, and whether the line break that ends it (in the
// cell's own type) stands on it.
struct CellLine {
    int run = 0;
    int start = 0;
    int length = 0;
    bool endsWithBreak = false;
    double height = 0;
    int partStart = 0;    // the text between two line breaks the line is part of
    int partLength = 0;
    bool partBroken = false;   // a line break follows that text
};

// Splits a run into the lines it takes in the given width. A text that plainly fits is one
// line without being shaped; only what may wrap is laid out.
QList<std::pair<int, int>> wrapped(const QString &text, const Metrics &metrics, double width)
{
    if (text.isEmpty() || metrics.atMost(text) < width)
        return {{0, int(text.size())}};
    QTextLayout layout(text, metrics.font, &ReportFlow::measuringDevice());
    layout.setTextOption(cellOption(FlowTable::Align::Left));
    layout.beginLayout();
    QList<std::pair<int, int>> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append({0, int(text.size())});
    return lines;
}

// The lines of a cell of text in the given width, each with the height Qt gives it: the
// whole units above the tallest ascent and descent of what stands on it.
QList<CellLine> cellLines(const FlowCell &cell, const Metrics &base, double width)
{
    QList<CellLine> lines;
    const auto height = [](const Metrics &a, const Metrics *b) {
        const double ascent = b ? std::max(a.ascent, b->ascent) : a.ascent;
        const double descent = b ? std::max(a.descent, b->descent) : a.descent;
        const double leading = b ? std::max(a.leading, b->leading) : a.leading;
        return std::ceil(ascent + descent + leading);
    };
    if (cell.runs.isEmpty()) {
        lines.append({0, 0, 0, false, height(base, nullptr)});
        return lines;
    }
    for (int r = 0; r < cell.runs.size(); ++r) {
        const TextRun &run = cell.runs.at(r);
        const Metrics &metrics = metricsOf(run.points, run.bold);
        const bool lastRun = r == cell.runs.size() - 1;
        const QStringList parts = run.text.contains(u'\n') ? run.text.split(u'\n') : QStringList{run.text};
        int offset = 0;
        for (int p = 0; p < parts.size(); ++p) {
            const QString &part = parts.at(p);
            const bool lastPart = p == parts.size() - 1;
            const QList<std::pair<int, int>> pieces = wrapped(part, metrics, width);
            for (int i = 0; i < pieces.size(); ++i) {
                CellLine line{r, offset + pieces.at(i).first, pieces.at(i).second, false, 0,
                              offset, int(part.size()), !(lastPart && lastRun)};
                const bool lastPiece = i == pieces.size() - 1;
                // A line break stands on the line it ends, in the cell's own type (Qt gives
                // it the cell's format even inside a smaller run).
                // A line without text of its own (an empty value) is as tall as the cell's type.
                if (lastPiece && !(lastPart && lastRun)) {
                    line.endsWithBreak = true;
                    line.height = part.isEmpty() ? height(base, nullptr) : height(metrics, &base);
                } else {
                    line.height = part.isEmpty() ? height(base, nullptr) : height(metrics, nullptr);
                }
                lines.append(line);
            }
            offset += int(part.size()) + 1;
        }
    }
    return lines;
}

// The width of a cell's widest word, the least it can be laid out in.
double cellMinimumWidth(const FlowCell &cell)
{
    if (!cell.picture.isEmpty())
        return cell.picture.width();
    double widest = 0;
    for (const TextRun &run : cell.runs) {
        const Metrics &metrics = metricsOf(run.points, run.bold);
        for (const QString &part : run.text.split(u'\n')) {
            QTextLayout layout(part, metrics.font, &ReportFlow::measuringDevice());
            layout.setTextOption(cellOption(FlowTable::Align::Left));
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(1e6);
            layout.endLayout();
            widest = std::max(widest, layout.minimumWidth());
        }
    }
    return widest;
}

double picturedHeight(const FlowCell &cell)
{
    // An inline picture stands on the line's baseline: its height is all ascent.
    return std::ceil(double(cell.picture.height()));
}


// Marks the empty lines that carry a row over the foot of a page.
constexpr int spacerProperty = QTextFormat::UserProperty + 1;

// The last block of a cell that holds its own text, not a carrying line.
QTextBlock lastTextBlock(const QTextTableCell &cell)
{
    QTextBlock block = cell.lastCursorPosition().block();
    if (block.blockFormat().boolProperty(spacerProperty))
        block = block.previous();
    return block;
}

// Qt breaks a table row across two pages line by line, which leaves the first line of a
// field beside its caption and the rest on the next page. A row that would be cut is moved
// whole to the next page instead: the row above it is carried over the foot of the page by
// an empty line one point high (and loses its closing rule and its padding, which would
// otherwise show at the top of the next page), or, for the first row under the headings, the
// table itself starts on the next page. What could not stand whole on any page (a row taller
// than most of a page) is left to break.
bool moveFirstSplitRow(QTextDocument &document, double pageHeight)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        const int headerRows = table->format().headerRowCount();
        for (int row = headerRows; row < table->rows(); ++row) {
            double top = std::numeric_limits<double>::max();
            double bottom = std::numeric_limits<double>::lowest();
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                top = std::min(top, layout->blockBoundingRect(cell.firstCursorPosition().block()).top());
                bottom = std::max(bottom, layout->blockBoundingRect(lastTextBlock(cell)).bottom());
            }
            if (top > bottom || bottom - top > pageHeight * 0.75)
                continue;
            const int page = int(top / pageHeight);
            if (int((bottom - 0.5) / pageHeight) == page)
                continue;
            const double pageEnd = (page + 1) * pageHeight;

            if (row == headerRows) {
                const double tableTop = layout->frameBoundingRect(table).top();
                if (bottom - tableTop > pageHeight * 0.9)
                    continue;
                QTextTableFormat moved = table->format();
                moved.setTopMargin(moved.topMargin() + pageEnd - tableTop + 1);
                table->setFormat(moved);
                return true;
            }
            QTextTableCell above = table->cellAt(row - 1, 0);
            const double aboveBottom = layout->blockBoundingRect(lastTextBlock(above)).bottom();
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row - 1, column);
                QTextTableCellFormat open = cell.format().toTableCellFormat();
                open.setBottomBorderStyle(QTextFrameFormat::BorderStyle_None);
                open.setBottomPadding(0);
                cell.setFormat(open);
            }
            // The empty line must start on this page, just above its end, to be sent to the
            // next one; a margin that reached past the end would send it a page further.
            QTextBlockFormat spacer;
            spacer.setProperty(spacerProperty, true);
            spacer.setTopMargin(std::max(0.0, pageEnd - 1 - aboveBottom));
            QTextCharFormat tiny;
            tiny.setFontPointSize(1);
            QTextCursor cursor = above.lastCursorPosition();
            cursor.insertBlock(spacer, tiny);
            return true;
        }
    }
    return false;
}

// Lays a piece of rich text out on pages of the given size; returns how many it takes.
int paginate(QTextDocument &document, const QSizeF &page)
{
    document.setPageSize(page);
    // Each step moves one row to the next page; a record has far fewer page breaks than this.
    for (int moved = 0; moved < 10000 && moveFirstSplitRow(document, page.height()); ++moved) {
    }
    return std::max(1, document.pageCount());
}

const QString bookmarkPrefix = QStringLiteral("brenzola-bookmark-");

// The outline entries whose anchors the document holds, with the top of their blocks.
QList<std::pair<int, double>> anchorsOf(const QTextDocument &document)
{
    QList<std::pair<int, double>> found;
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            for (const QString &name : fragment.fragment().charFormat().anchorNames()) {
                if (!name.startsWith(bookmarkPrefix))
                    continue;
                bool ok = false;
                const int index = name.mid(bookmarkPrefix.size()).toInt(&ok);
                if (ok)
                    found.append({index, layout->blockBoundingRect(block).top()});
            }
        }
    }
    return found;
}

// How far down its document the last line of a piece of rich text stops counting for the
// foot of a page: Qt moves a line on only when its own height, not its rounded advance,
// reaches past the foot.
double breakingHeight(const QTextDocument &document)
{
    const double size = document.size().height();
    const QTextBlock last = document.lastBlock();
    const QTextLayout *layout = last.layout();
    if (!layout || layout->lineCount() == 0)
        return size;
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    return size - (std::ceil(line.height()) - line.height());
}

} // namespace

struct ReportFlow::Piece {
    std::variant<FlowText, FlowTable> content;
};

// What a page holds, in order: a page of a piece of rich text, a table's headings, a row.
struct ReportFlow::Placement {
    int piece = 0;
    qsizetype row = -1;     // -1: the headings of a table; for rich text, which of its pages
    double top = 0;         // from the top of the page
    double height = 0;
    bool closed = true;     // the row keeps its closing rule
    double lead = 0;        // of the level's name in a table's headings
    double clipTop = 0;     // where a row carried on from the page before may show
};

struct ReportFlow::TableGeometry {
    QList<double> left;     // of each column, from the left edge of the page
    QList<double> width;
    double headerHeight = 0;
    double levelContent = 0;   // the level's name, without its padding
    double levelPadding = 0;
    // The height of the level's row. A table that starts a page has its name half a unit
    // lower: Qt kept it clear of the headings' rule as if they were repeated there.
    double levelHeight(double lead) const { return std::floor(lead + levelContent + levelPadding + 0.5); }
    double headingHeight = 0;
    double levelReach = 0;     // how far down the page the rows' lines need room
    double headingReach = 0;
};

ReportFlow::ReportFlow() = default;
ReportFlow::~ReportFlow() = default;

QPaintDevice &ReportFlow::measuringDevice()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 96 dots per inch, exactly: 3780 dots per metre reads back as 96.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

QFont ReportFlow::font(double points, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, unligatedSpacing);
    return font;
}

double ReportFlow::widthAtMost(const QString &text, double points, bool bold)
{
    return metricsOf(points, bold).atMost(text);
}

double ReportFlow::textWidth(const QString &text, double points, bool bold)
{
    const OneLine one(text, metricsOf(points, bold).font);
    return one.line.isValid() ? one.line.naturalTextWidth() : 0.0;
}

void ReportFlow::addResource(const QString &url, const QImage &image)
{
    m_resources.append({url, image});
}

void ReportFlow::append(FlowText text)
{
    m_pieces.push_back(Piece{std::move(text)});
}

void ReportFlow::append(FlowTable table)
{
    m_pieces.push_back(Piece{std::move(table)});
}

std::unique_ptr<QTextDocument> ReportFlow::textDocument(const QString &html) const
{
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(&measuringDevice());
    document->setUseDesignMetrics(true);
    document->setDocumentMargin(0);
    QTextOption wrapping = document->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(wrapping);
    QFont base = font(bodyPoints);
    document->setDefaultFont(base);
    document->setUndoRedoEnabled(false);
    for (const auto &[url, image] : m_resources) {
        if (html.contains(url))
            document->addResource(QTextDocument::ImageResource, QUrl(url), image);
    }
    document->setDefaultStyleSheet(m_styleSheet);
    document->setHtml(html);
    return document;
}

ReportFlow::TableGeometry ReportFlow::geometry(const FlowTable &table, double pageWidth) const
{
    TableGeometry g;
    const double contents = pageWidth - std::round(table.indent);
    double fixed = 0;
    int flexible = -1;
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns.at(i).width < 0)
            flexible = i;
        else
            fixed += table.columns.at(i).width;
    }
    // Qt gives the columns without a width what the others leave, and rounds the widths
    // carrying each one's rounding on to the next.
    double error = 0;
    double x = std::round(table.indent);
    double flexibleWidth = contents - fixed;
    if (flexible >= 0 && flexibleWidth < table.columns.at(flexible).least) {
        // The table is wider than the page: Qt gave the column its widest word among the
        // table's own rows.
        double least = cellMinimumWidth(table.headings.value(flexible));
        for (qsizetype r = 0; r < table.rows; ++r)
            least = std::max(least, cellMinimumWidth(table.row(r).value(flexible)));
        flexibleWidth = std::max(flexibleWidth, std::ceil(least + 2 * cellPadding));
    }
    for (int i = 0; i < table.columns.size(); ++i) {
        const double wanted = i == flexible ? std::max(1.0, flexibleWidth) : table.columns.at(i).width;
        const double width = rounded(wanted - error);
        error = width - wanted;
        g.left.append(x);
        g.width.append(width);
        x += width;
    }
    const FlowCell title{{TextRun{table.title, table.topLevel ? levelPoints : subLevelPoints, true, headingInk}}, {}, {}};
    for (const CellLine &line : cellLines(title, metricsOf(headingPoints, true), x - g.left.value(0, x)))
        g.levelContent += line.height;
    g.levelPadding = table.topLevel ? levelTopPadding + levelBottomPadding : subLevelTopPadding + subLevelBottomPadding;
    const RowSize headings = measureRow(g, table.headings, HeadingRow);
    g.headingHeight = headings.height;
    g.headingReach = headings.reach;
    g.levelReach = g.levelContent + g.levelPadding + 1;
    return g;
}

const ReportFlow::TableGeometry &ReportFlow::geometryOf(int piece) const
{
    if (m_geometries.size() != m_pieces.size())
        m_geometries.assign(m_pieces.size(), nullptr);
    auto &cached = m_geometries[std::size_t(piece)];
    if (!cached)
        cached = std::make_shared<const TableGeometry>(
            geometry(std::get<FlowTable>(m_pieces[std::size_t(piece)].content), m_page.width()));
    return *cached;
}

ReportFlow::RowSize ReportFlow::measureRow(const TableGeometry &geometry, const QList<FlowCell> &cells, int kind) const
{
    RowSize size;
    size.firstLine = std::numeric_limits<double>::max();
    for (int c = 0; c < cells.size(); ++c) {
        const FlowCell &cell = cells.at(c);
        double top = cellPadding + halfRule;
        double bottom = cellPadding + halfRule;
        double width = 0;
        if (kind == LevelRow) {
            top = cell.runs.value(0).points == levelPoints ? levelTopPadding : subLevelTopPadding;
            bottom = cell.runs.value(0).points == levelPoints ? levelBottomPadding : subLevelBottomPadding;
            width = geometry.left.constLast() + geometry.width.constLast() - geometry.left.constFirst();
        } else {
            if (kind == HeadingRow)
                top = cellPadding;
            width = geometry.width.value(c) - 2 * cellPadding;
        }
        double content = 0;
        double first = 0;
        if (!cell.picture.isEmpty()) {
            content = first = picturedHeight(cell);
        } else {
            const Metrics &base = kind == BodyRow ? metricsOf(bodyPoints, false) : metricsOf(headingPoints, true);
            const QList<CellLine> lines = cellLines(cell, base, width);
            for (const CellLine &line : lines)
                content += line.height;
            first = lines.isEmpty() ? 0 : lines.constFirst().height;
        }
        size.height = std::max(size.height, rounded(content + top + bottom));
        size.reach = std::max(size.reach, top + content + bottom + 1);
        size.firstLine = std::min(size.firstLine, top + first + bottom + 1);
    }
    if (cells.isEmpty())
        size.firstLine = 0;
    return size;
}

// Where Qt's rich text put a row carried over to the next page by an empty line: the row
// above grew to hold the line, under the padding and rule of the repeated headings, and its
// height was rounded to whole units from its own top, which stands on the page before, at a
// fraction of a unit that depends on where that page starts in the whole document.
double ReportFlow::carriedRowTop(int page, double aboveTop, double header) const
{
    const double pageHeight = m_page.height();
    const double pageStart = page * pageHeight;
    const double above = pageStart - pageHeight + aboveTop;
    const Metrics &carrier = metricsOf(carrierPoints, false);
    const double carrierHeight = std::ceil(carrier.ascent + carrier.descent + carrier.leading);
    return above + rounded(pageStart + header + cellPadding + halfRule + carrierHeight - above) - pageStart;
}

int ReportFlow::layOut(const QSizeF &page, const std::function<bool()> &stop)
{
    // Qt's rich text measured its pages in 64ths of a unit; the pages were then drawn a whole
    // page height apart. Laying the pages out the same way keeps every break where it was,
    // and drawing each page shifted by what the two heights differ keeps every line there.
    const double height = std::round(page.height() * 64) / 64;
    m_page = QSizeF(page.width(), height);
    m_drift = height - page.height();
    m_geometries.assign(m_pieces.size(), nullptr);
    m_pages.clear();
    m_bookmarks.clear();
    std::vector<Placement> current;
    double y = 0;                    // on the current page
    double previousBottomMargin = 0; // of the block before, when a block came last
    const auto newPage = [&] {
        m_pages.push_back(std::move(current));
        current.clear();
        y = 0;
    };

    for (int p = 0; p < int(m_pieces.size()); ++p) {
        if (stop && stop()) {
            m_pages.clear();
            return 0;
        }
        const Piece &piece = m_pieces[std::size_t(p)];
        if (const auto *text = std::get_if<FlowText>(&piece.content)) {
            std::unique_ptr<QTextDocument> document = textDocument(text->html);
            if (text->newPage || (m_pages.empty() && current.empty())) {
                if (!current.empty() || !m_pages.empty())
                    newPage();
                // A piece that starts a page lays out its own pages, as a whole report did.
                const int pages = paginate(*document, page);
                const int first = int(m_pages.size());
                for (const auto &[bookmark, top] : anchorsOf(*document)) {
                    const int at = std::clamp(int(top / height), 0, pages - 1);
                    m_bookmarks.append({bookmark, first + at + 1, top - at * height});
                }
                const double used = document->size().height() - (pages - 1) * height;
                for (int i = 0; i < pages; ++i) {
                    current.push_back(Placement{p, i, 0, i == pages - 1 ? used : height, true});
                    if (i < pages - 1)
                        newPage();
                }
                y = used;
            } else {
                document->setTextWidth(page.width());
                // Between blocks the larger of the two margins; after a table, the block's own.
                y += std::max(document->begin().blockFormat().topMargin(), previousBottomMargin);
                if (y + breakingHeight(*document) > height && y > 0)
                    newPage();
                for (const auto &[bookmark, top] : anchorsOf(*document))
                    m_bookmarks.append({bookmark, int(m_pages.size()) + 1, y + top});
                const double size = document->size().height();
                current.push_back(Placement{p, -2, y, size, true});
                y += size;
            }
            previousBottomMargin = document->lastBlock().blockFormat().bottomMargin();
            continue;
        }

        const FlowTable &table = std::get<FlowTable>(piece.content);
        const TableGeometry &g = geometryOf(p);
        double lead = 0;
        double header = g.levelHeight(lead) + g.headingHeight;
        // Qt moved a line of a cell to the next page when it reached past the cell's padding
        // and the table's last rule; a row with such a line was moved whole, and a row whose
        // every first line went was dropped there by Qt itself.
        const auto fits = [&](const RowSize &row) { return y + row.reach <= height; };
        const auto nothingFits = [&](const RowSize &row) { return y + row.firstLine > height; };
        const RowSize first = table.rows > 0 ? measureRow(g, table.row(0), BodyRow) : RowSize{};
        if (y > 0) {
            // Where the table's start does not fit, the table starts on the next page.
            const double top = y;
            if (top + g.levelReach > height) {
                newPage();
            } else if (top + g.levelHeight(0) + g.headingReach > height) {
                newPage();
            } else {
                y = top + header;
                if (table.rows > 0 && !fits(first)) {
                    newPage();
                } else {
                    y = top;
                }
            }
        }
        if (y == 0) {
            lead = halfRule;
            header = g.levelHeight(lead) + g.headingHeight;
        }
        if (table.bookmark >= 0)
            m_bookmarks.append({table.bookmark, int(m_pages.size()) + 1,
                                y + (table.topLevel ? levelTopPadding : subLevelTopPadding)});
        current.push_back(Placement{p, -1, y, header, true, lead});
        y += header;
        for (qsizetype r = 0; r < table.rows; ++r) {
            if ((r & 255) == 0 && stop && stop()) {
                m_pages.clear();
                return 0;
            }
            const RowSize row = r == 0 ? first : measureRow(g, table.row(r), BodyRow);
            if (r > 0 && !fits(row) && row.height <= height * 0.75) {
                const bool dropped = nothingFits(row);
                // A row cut by the foot of the page was carried over by an empty line, which
                // took the closing rule of the row above with it.
                if (!dropped)
                    current.back().closed = false;
                const double above = y - current.back().height;   // the top of the row above
                newPage();
                current.push_back(Placement{p, -1, 0, header, true, lead});
                y = dropped ? header : carriedRowTop(int(m_pages.size()), above, header);
            }
            current.push_back(Placement{p, r, y, row.height, true});
            y += row.height;
            // A row too tall to be moved whole runs on over the following pages under the
            // repeated headings, the part already printed above the top of each.
            while (y > height) {
                const double printed = height - (y - row.height);
                newPage();
                current.push_back(Placement{p, -1, 0, header, true, lead});
                current.push_back(Placement{p, r, header - printed, row.height, true, 0, header});
                y = header - printed + row.height;
            }
        }
        y += tableBottomMargin;
        previousBottomMargin = 0;
    }
    if (!current.empty() || m_pages.empty())
        m_pages.push_back(std::move(current));
    return int(m_pages.size());
}

void ReportFlow::drawPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= int(m_pages.size()))
        return;
    int documentOf = -1;
    std::unique_ptr<QTextDocument> document;
    painter.save();
    painter.translate(0, page * m_drift);
    for (const Placement &placement : m_pages[std::size_t(page)]) {
        const Piece &piece = m_pieces[std::size_t(placement.piece)];
        if (const auto *text = std::get_if<FlowText>(&piece.content)) {
            if (documentOf != placement.piece) {
                document = textDocument(text->html);
                documentOf = placement.piece;
                if (placement.row >= 0)
                    paginate(*document, m_page);
                else
                    document->setTextWidth(m_page.width());
            }
            painter.save();
            const double offset = placement.row >= 0 ? placement.row * m_page.height() : 0;
            painter.translate(0, placement.top - offset);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, offset, m_page.width(), placement.height);
            context.palette.setColor(QPalette::Text, Qt::black);
            painter.setClipRect(context.clip);
            document->documentLayout()->draw(&painter, context);
            painter.restore();
            continue;
        }
        const FlowTable &table = std::get<FlowTable>(piece.content);
        const TableGeometry &g = geometryOf(placement.piece);
        if (placement.row < 0) {
            const FlowCell title{{TextRun{table.title, table.topLevel ? levelPoints : subLevelPoints, true, headingInk}}, {}, {}};
            const double level = g.levelHeight(placement.lead);
            drawRow(painter, table, g, {title}, LevelRow, placement.top + placement.lead, level, true);
            drawRow(painter, table, g, table.headings, HeadingRow, placement.top + level, placement.height - level, true);
        } else {
            if (placement.clipTop > 0) {
                painter.save();
                painter.setClipRect(QRectF(0, placement.clipTop, m_page.width(), m_page.height() - placement.clipTop),
                                    Qt::IntersectClip);
            }
            drawRow(painter, table, g, table.row(placement.row), BodyRow, placement.top, placement.height,
                    placement.closed);
            if (placement.clipTop > 0)
                painter.restore();
        }
    }
    painter.restore();
}

void ReportFlow::drawRow(QPainter &painter, const FlowTable &table, const TableGeometry &g,
                         const QList<FlowCell> &cells, int kind, double top, double height, bool closed) const
{
    const double left = g.left.constFirst();
    const double right = g.left.constLast() + g.width.constLast();
    // Of a row that runs over pages, only the lines this page shows are written to it.
    const QRectF shown = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    if (kind == HeadingRow) {
        painter.fillRect(QRectF(left, top, right - left, height), headingBackground);
    }
    for (int c = 0; c < cells.size(); ++c) {
        const FlowCell &cell = cells.at(c);
        double padTop = cellPadding + halfRule;
        double padBottom = cellPadding + halfRule;
        double x = 0;
        double width = 0;
        FlowTable::Align align = FlowTable::Align::Left;
        if (kind == LevelRow) {
            padTop = table.topLevel ? levelTopPadding : subLevelTopPadding;
            padBottom = table.topLevel ? levelBottomPadding : subLevelBottomPadding;
            x = left;
            width = right - left;
        } else {
            if (kind == HeadingRow)
                padTop = cellPadding;
            x = g.left.value(c) + cellPadding;
            width = g.width.value(c) - 2 * cellPadding;
            align = table.columns.value(c).align;
        }
        if (!cell.picture.isEmpty()) {
            double offset = 0;
            if (align == FlowTable::Align::Center)
                offset = (width - cell.picture.width()) / 2;
            else if (align == FlowTable::Align::Right)
                offset = width - cell.picture.width();
            if (cell.image) {
                const QImage image = cell.image();
                if (!image.isNull())
                    painter.drawImage(QRectF(QPointF(x + offset, top + padTop), QSizeF(cell.picture)), image);
            }
            continue;
        }
        const Metrics &base = kind == BodyRow ? metricsOf(bodyPoints, false) : metricsOf(headingPoints, true);
        const QList<CellLine> lines = cellLines(cell, base, width);
        double content = 0;
        for (const CellLine &line : lines)
            content += line.height;
        double y = top + padTop;
        if (kind == HeadingRow)
            y = top + height - content - padBottom;   // headings stand on the row's foot
        for (const CellLine &line : lines) {
            if (cell.runs.isEmpty())
                break;
            const TextRun &run = cell.runs.at(line.run);
            const bool visible = shown.isNull() || (y + line.height > shown.top() && y < shown.bottom());
            if (line.length > 0 && visible) {
                const Metrics &metrics = metricsOf(run.points, run.bold);
                // The line is set as Qt set it: within the text between two line breaks,
                // followed by the break and more text, so that the spaces it ends with and
                // the break stay out of its alignment.
                QString text = run.text.mid(line.partStart, line.partLength);
                if (line.partBroken)
                    text += QChar::LineSeparator + QStringLiteral("x");
                QTextLayout layout(text, metrics.font, &measuringDevice());
                layout.setTextOption(cellOption(align));
                layout.beginLayout();
                QTextLine found;
                for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
                    textLine.setLeadingIncluded(true);
                    textLine.setLineWidth(width);
                    textLine.setPosition(QPointF(0, 0));
                    if (textLine.textStart() == line.start - line.partStart)
                        found = textLine;
                }
                layout.endLayout();
                // On a line taller than its own type (a break in a larger type stands on it),
                // the text sits on the line's baseline.
                const double ascent = line.height > std::ceil(metrics.ascent + metrics.descent + metrics.leading)
                                          ? std::max(metrics.ascent, base.ascent) - metrics.ascent
                                          : 0;
                const QColor ink = kind == BodyRow ? run.colour : headingInk;
                // Pens are changed only when the ink does: a PDF writes every change.
                if (painter.pen().color() != ink)
                    painter.setPen(QPen(ink, 1));
                if (found.isValid())
                    found.draw(&painter, QPointF(x, y + ascent));
            }
            y += line.height;
        }
    }
    if (kind == HeadingRow) {
        painter.setPen(QPen(headingInk, 1));
        painter.drawLine(QPointF(left, top + height), QPointF(right, top + height));
    } else if (kind == BodyRow && closed) {
        if (painter.pen().color() != rowRule)
            painter.setPen(QPen(rowRule, 1));
        painter.drawLine(QPointF(left, top + height), QPointF(right, top + height));
    }
}

QString ReportFlow::bookmarkAnchor(int bookmark)
{
    return QStringLiteral("<a name=\"%1%2\"></a>").arg(bookmarkPrefix).arg(bookmark);
}

namespace {

QString alignmentName(FlowTable::Align align)
{
    switch (align) {
    case FlowTable::Align::Left:
        return QStringLiteral("left");
    case FlowTable::Align::Center:
        return QStringLiteral("center");
    case FlowTable::Align::Right:
        return QStringLiteral("right");
    }
    return QStringLiteral("left");
}

QString runsHtml(const FlowCell &cell, bool bold, const QColor &ink, const QString &pictureUrl)
{
    if (!cell.picture.isEmpty())
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\"/>")
            .arg(pictureUrl)
            .arg(cell.picture.width())
            .arg(cell.picture.height());
    QStringList runs;
    for (const TextRun &run : cell.runs) {
        QString style = QStringLiteral("font-size: %1pt; ").arg(run.points, 0, 'f', 2);
        if (run.bold != bold)
            style += run.bold ? QStringLiteral("font-weight: bold;") : QStringLiteral("font-weight: normal;");
        if (run.colour != ink)
            style += QStringLiteral("color: %1;").arg(run.colour.name());
        QString text = run.text.toHtmlEscaped();
        text.replace(u'\n', QStringLiteral("<br/>"));
        runs.append(QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text));
    }
    return runs.join(QStringLiteral("<br/>"));
}

} // namespace

QString ReportFlow::wholeHtml() const
{
    QString html;
    int pictures = 0;
    for (const Piece &piece : m_pieces) {
        if (const auto *text = std::get_if<FlowText>(&piece.content)) {
            QString part = text->html;
            if (text->newPage && part.startsWith(QStringLiteral("<table")))
                part.insert(6, QStringLiteral(" style=\"page-break-before: always;\""));
            html += part;
            continue;
        }
        const FlowTable &table = std::get<FlowTable>(piece.content);
        html += QStringLiteral("<table class=\"items\" width=\"100%\" cellspacing=\"0\" style=\"margin-left: %1px;\">"
                               "<thead><tr><th colspan=\"%2\" align=\"left\" class=\"%3\">%4%5</th></tr><tr>")
                    .arg(qRound(table.indent))
                    .arg(table.columns.size())
                    .arg(table.topLevel ? QStringLiteral("level") : QStringLiteral("sublevel"))
                    .arg(table.bookmark >= 0 ? bookmarkAnchor(table.bookmark) : QString(),
                         table.title.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>")));
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const FlowTable::Column &column = table.columns.at(c);
            const QString width = column.width < 0 ? QString() : QStringLiteral(" width=\"%1\"").arg(column.width);
            html += QStringLiteral("<th%1 align=\"%2\" valign=\"bottom\">%3</th>")
                        .arg(width, alignmentName(column.align),
                             runsHtml(table.headings.value(c), true, headingInk, QString()));
        }
        html += QStringLiteral("</tr></thead>");
        for (qsizetype r = 0; r < table.rows; ++r) {
            const QList<FlowCell> cells = table.row(r);
            html += QStringLiteral("<tr>");
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const QString url = QStringLiteral("brenzola-report:cell/%1").arg(pictures++);
                html += QStringLiteral("<td valign=\"top\" align=\"%1\">%2</td>")
                            .arg(alignmentName(table.columns.value(c).align),
                                 runsHtml(cells.at(c), false, QColor(0x1b, 0x1b, 0x1b), url));
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    return QStringLiteral("<html><body>%1</body></html>").arg(html);
}

std::unique_ptr<QTextDocument> ReportFlow::wholeDocument(const QSizeF &page) const
{
    auto document = textDocument(wholeHtml());
    int pictures = 0;
    for (const Piece &piece : m_pieces) {
        const auto *table = std::get_if<FlowTable>(&piece.content);
        if (!table)
            continue;
        for (qsizetype r = 0; r < table->rows; ++r) {
            for (const FlowCell &cell : table->row(r)) {
                const QUrl url(QStringLiteral("brenzola-report:cell/%1").arg(pictures++));
                if (!cell.picture.isEmpty() && cell.image)
                    document->addResource(QTextDocument::ImageResource, url, cell.image());
            }
        }
    }
    document->setHtml(wholeHtml());
    if (page.isValid())
        paginate(*document, page);
    return document;
}

QString ReportFlow::plainText() const
{
    QStringList parts;
    for (const Piece &piece : m_pieces) {
        if (const auto *text = std::get_if<FlowText>(&piece.content)) {
            parts.append(textDocument(text->html)->toPlainText());
            continue;
        }
        const FlowTable &table = std::get<FlowTable>(piece.content);
        parts.append(table.title);
        const auto cellsText = [](const QList<FlowCell> &cells) {
            QStringList texts;
            for (const FlowCell &cell : cells) {
                QStringList runs;
                for (const TextRun &run : cell.runs)
                    runs.append(run.text);
                texts.append(runs.join(u'\n'));
            }
            return texts.join(u'\t');
        };
        parts.append(cellsText(table.headings));
        for (qsizetype r = 0; r < table.rows; ++r)
            parts.append(cellsText(table.row(r)));
    }
    return parts.join(u'\n');
}

} // namespace brenzola::report
