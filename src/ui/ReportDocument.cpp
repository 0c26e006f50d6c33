#include "ui/ReportDocument.h"

#include "core/LanguageStrings.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <limits>

namespace brenzola::report {

namespace {

// The strip at the foot of each page that holds the footer line, in millimetres.
constexpr double footerStripMm = 9.0;

// A letter spacing too small to see keeps Qt from joining "ff", "fi" and the like into one
// glyph: the words of the PDF are then found and copied as they were typed, "Caffè" and
// not "Ca" + a ligature + "è".
constexpr double unligatedSpacing = 0.05;

QFont reportFont(double pointSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, unligatedSpacing);
    return font;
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

} // namespace

ReportDocument::ReportDocument(QString title, QString footer, const QPageLayout &pageLayout)
    : m_title(std::move(title))
    , m_footer(std::move(footer))
    , m_pageLayout(pageLayout)
    , m_measure(std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied))
    , m_document(std::make_unique<QTextDocument>())
{
    // 96 dots per inch, exactly: 3780 dots per metre reads back as 96.
    m_measure->setDotsPerMeterX(3780);
    m_measure->setDotsPerMeterY(3780);
    m_document->documentLayout()->setPaintDevice(m_measure.get());
    // Hinted glyph widths belong to one resolution; the page is drawn at another.
    m_document->setUseDesignMetrics(true);
    m_document->setDocumentMargin(0);
    // Words break only between words. With Qt's default mode a table that overflows once is
    // laid out again breaking anywhere, and (in Qt 6.4) the document keeps that mode from
    // then on; the first layout, before the paper is known, always overflows.
    QTextOption wrapping = m_document->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    m_document->setDefaultTextOption(wrapping);
    m_document->setDefaultFont(reportFont(9));
    // Pagination edits the document each time it runs; nobody will ever undo that.
    m_document->setUndoRedoEnabled(false);
}

ReportDocument::~ReportDocument() = default;

double ReportDocument::pageTextWidth() const
{
    return m_pageLayout.paintRect(QPageLayout::Inch).width() * unitsPerInch;
}

double ReportDocument::textWidth(const QString &text, double pointSize, bool bold) const
{
    QFont font = reportFont(pointSize);
    font.setBold(bold);
    // Measured the way the document sets its lines (design metrics, this device), so that a
    // column made as wide as a word holds it.
    QTextLayout layout(text, font, m_measure.get());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0.0;
}

Result<int> ReportDocument::paint(QPagedPaintDevice &device, const PageProgress &progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return Result<int>::failure(QStringLiteral("Impossibile disegnare le pagine della stampa."));

    // The device's size is its printable area, inside the margins, in device pixels.
    const double scaleX = device.logicalDpiX() / unitsPerInch;
    const double scaleY = device.logicalDpiY() / unitsPerInch;
    const double strip = footerStripMm / 25.4 * device.logicalDpiY();
    const QSizeF area(device.width(), device.height());
    const QSizeF body(area.width() / scaleX, (area.height() - strip) / scaleY);
    paginate(body);
    const int pages = m_document->pageCount();
    placeBookmarks(body.height(), device.pageLayout().paintRectPoints().top());

    const QPageRanges ranges = device.pageRanges();
    const QFont font(reportFont(7.5), &device);
    const QFontMetricsF metrics(font, &device);
    const QString footer = metrics.elidedText(m_footer, Qt::ElideRight, area.width() * 0.7);

    bool first = true;
    for (int page = 1; page <= pages; ++page) {
        if (!ranges.isEmpty() && !ranges.contains(page))
            continue;
        if (!first && !device.newPage())
            return Result<int>::failure(QStringLiteral("Impossibile aggiungere una pagina alla stampa."));
        first = false;

        painter.save();
        painter.scale(scaleX, scaleY);
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        // Black ink whatever the desktop's colour scheme says text looks like.
        context.palette.setColor(QPalette::Text, Qt::black);
        m_document->documentLayout()->draw(&painter, context);
        painter.restore();

        const double top = area.height() - strip + strip * 0.35;
        painter.setPen(QPen(QColor(0x99, 0x99, 0x99), std::max(1.0, device.logicalDpiY() / 300.0)));
        painter.drawLine(QPointF(0, top), QPointF(area.width(), top));
        painter.setFont(font);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        const QRectF line(0, top + metrics.height() * 0.3, area.width(), metrics.height() * 1.2);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, footer);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Pagina %1 di %2").arg(page).arg(pages));
        if (progress && !progress(page, pages)) {
            painter.end();
            return Result<int>::failure(stoppedText());
        }
    }
    if (!painter.end())
        return Result<int>::failure(QStringLiteral("Impossibile completare le pagine della stampa."));
    return pages;
}

namespace {

const QString bookmarkPrefix = QStringLiteral("brenzola-bookmark-");

} // namespace

QString ReportDocument::bookmark(const QString &title, int depth)
{
    m_bookmarks.append({title.simplified(), depth});
    return QStringLiteral("<a name=\"%1%2\"></a>").arg(bookmarkPrefix).arg(m_bookmarks.size() - 1);
}

// Where each bookmark's heading stands once the pages are laid out: the page, and how far
// down it in points, the margin included, as a PDF reader measures it.
void ReportDocument::placeBookmarks(double pageHeight, double topMarginPoints)
{
    m_placed.clear();
    if (m_bookmarks.isEmpty() || pageHeight <= 0)
        return;
    QList<std::optional<OutlineEntry>> found(m_bookmarks.size());
    const QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    constexpr double pointsPerUnit = 72.0 / unitsPerInch;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            for (const QString &name : fragment.fragment().charFormat().anchorNames()) {
                if (!name.startsWith(bookmarkPrefix))
                    continue;
                bool ok = false;
                const qsizetype index = name.mid(bookmarkPrefix.size()).toLongLong(&ok);
                if (!ok || index < 0 || index >= m_bookmarks.size() || found.at(index))
                    continue;
                const double top = layout->blockBoundingRect(block).top();
                const int page = int(top / pageHeight);
                found[index] = OutlineEntry{m_bookmarks.at(index).title, page + 1,
                                            topMarginPoints + (top - page * pageHeight) * pointsPerUnit,
                                            m_bookmarks.at(index).depth};
            }
        }
    }
    for (const std::optional<OutlineEntry> &entry : std::as_const(found)) {
        if (entry)
            m_placed.append(*entry);
    }
}

void ReportDocument::setContent(const QString &styleSheet, const QString &html)
{
    m_html = html;
    m_document->setDefaultStyleSheet(styleSheet);
    m_document->setHtml(m_html);
    m_document->setMetaInformation(QTextDocument::DocumentTitle, m_title);
    m_paginated = false;
}

void ReportDocument::paginate(const QSizeF &pageSize)
{
    // The pages of another paper (the preview may switch orientation) break elsewhere: start
    // again from the document as it was built. Its pictures stay, they are resources.
    if (m_paginated) {
        m_document->setHtml(m_html);
        m_document->setMetaInformation(QTextDocument::DocumentTitle, m_title);
        m_paginated = false;
    }
    m_document->setPageSize(pageSize);
    // Each step moves one row to the next page; a list has far fewer page breaks than this.
    int moved = 0;
    while (moved < 10000 && moveFirstSplitRow(pageSize.height()))
        ++moved;
    m_paginated = moved > 0;
}

// Qt breaks a table row across two pages line by line, which leaves the first line of a
// description beside its price and the rest on the next page. A row that would be cut is
// moved whole to the next page instead: the row above it is carried over the foot of the
// page by an empty line one point high (and loses its closing rule and its padding, which
// would otherwise show under the headings of the next page), or, for the first row under
// the headings, the table itself starts on the next page, headings and all. What could not
// stand whole on any page (a row taller than most of a page, headings and first row taller
// than a page) is left to break.
bool ReportDocument::moveFirstSplitRow(double pageHeight)
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    const QList<QTextFrame *> frames = m_document->rootFrame()->childFrames();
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

QString ReportDocument::stoppedText()
{
    return uiText({"STAMPA", "Annullata"});
}

Status ReportDocument::writePdf(const QString &path, const std::optional<QPageLayout> &pageLayout,
                                const PageProgress &progress)
{
    const auto failed = [&path](const QString &why) {
        return Status::failure(QStringLiteral("Impossibile scrivere il file PDF %1: %2").arg(path, why));
    };
    // Written beside the file it replaces and renamed over it at the end, so that the file
    // appears complete or not at all; the bookmarks are added to what Qt wrote before that.
    // A link is followed, as a save through it would be: the file it names is replaced.
    const QFileInfo named(path);
    const QString target = named.isSymLink() ? named.symLinkTarget() : named.absoluteFilePath();
    QTemporaryFile file(QFileInfo(target).absoluteDir().filePath(QStringLiteral(".brenzola-XXXXXX.pdf")));
    if (!file.open())
        return failed(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(pdfTitle());
        writer.setCreator(QStringLiteral("Brenzola"));
        writer.setResolution(600);
        if (!writer.setPageLayout(pageLayout.value_or(m_pageLayout)))
            return Status::failure(QStringLiteral("Il formato di pagina non è valido per il file PDF %1.").arg(path));
        const Result<int> pages = paint(writer, progress);
        if (!pages)
            return pages.error() == stoppedText() ? pages.status() : failed(pages.error());
    }
    if (!file.flush())
        return failed(file.errorString());
    const qint64 size = file.size();
    uchar *mapped = file.map(0, size);
    if (!mapped)
        return failed(file.errorString());
    const Result<QByteArray> update =
        outlineUpdate(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size)),
                      {pdfTitle(), m_author, QStringLiteral("Brenzola"), QDateTime::currentDateTime()}, m_placed);
    file.unmap(mapped);
    if (!update)
        return failed(update.error());
    if (!file.seek(size) || file.write(*update) != update->size() || !file.flush())
        return failed(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    file.close();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(), QFile::encodeName(target).toStdString(),
                            error);
    if (error)
        return failed(QString::fromStdString(error.message()));
    file.setAutoRemove(false);
    return {};
}

QString ReportDocument::pdfTitle() const
{
    // The report's own title and what it prints, the lists' titles say.
    // An archive report's footer already starts with its title ("Rubrica – Rossi").
    if (m_footer.isEmpty() || m_footer == m_title || m_footer.startsWith(m_title + QStringLiteral(" – ")))
        return m_footer.isEmpty() ? m_title : m_footer;
    return m_title + QStringLiteral(" - ") + m_footer;
}

} // namespace brenzola::report
