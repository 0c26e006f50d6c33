#include "ui/ReportDocument.h"

#include "core/LanguageStrings.h"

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
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace brenzola::report {

namespace {

// The strip at the foot of each page that holds the footer line, in millimetres.
constexpr double footerStripMm = 9.0;

} // namespace

ReportDocument::ReportDocument(QString title, QString footer, const QPageLayout &pageLayout)
    : m_title(std::move(title))
    , m_footer(std::move(footer))
    , m_pageLayout(pageLayout)
{
}

ReportDocument::~ReportDocument() = default;

std::unique_ptr<QTextDocument> ReportDocument::wholeDocument() const
{
    return m_flow.wholeDocument(m_laidOut);
}

double ReportDocument::pageTextWidth() const
{
    return m_pageLayout.paintRect(QPageLayout::Inch).width() * unitsPerInch;
}

double ReportDocument::textWidth(const QString &text, double pointSize, bool bold) const
{
    // Measured the way the report sets its lines, so that a column made as wide as a word
    // holds it.
    return ReportFlow::textWidth(text, pointSize, bold);
}

// Where a page's parts go on a device whose printable area (inside the margins) is `area`
// device pixels: the body of the report, scaled from its units, and the footer's strip.
ReportDocument::PageFrame ReportDocument::frameOf(const QPaintDevice &device, const QSizeF &area)
{
    PageFrame frame;
    frame.scaleX = device.logicalDpiX() / unitsPerInch;
    frame.scaleY = device.logicalDpiY() / unitsPerInch;
    frame.strip = footerStripMm / 25.4 * device.logicalDpiY();
    frame.area = area;
    frame.body = QSizeF(area.width() / frame.scaleX, (area.height() - frame.strip) / frame.scaleY);
    return frame;
}

void ReportDocument::layOut(const QSizeF &body)
{
    if (body != m_laidOut) {
        m_flow.layOut(body);
        m_laidOut = body;
    }
}

void ReportDocument::drawPage(QPainter &painter, const QPaintDevice &device, const PageFrame &frame, int page) const
{
    const int pages = m_flow.pageCount();
    painter.save();
    // The body as it was laid out, stretched over this device's area where its pixels round
    // differently.
    painter.scale(frame.area.width() / m_laidOut.width(), (frame.area.height() - frame.strip) / m_laidOut.height());
    painter.setClipRect(QRectF(QPointF(0, 0), m_laidOut));
    m_flow.drawPage(painter, page - 1);
    painter.restore();

    const QFont font(ReportFlow::font(7.5), const_cast<QPaintDevice *>(&device));
    const QFontMetricsF metrics(font, const_cast<QPaintDevice *>(&device));
    const QSizeF &area = frame.area;
    const double top = area.height() - frame.strip + frame.strip * 0.35;
    painter.save();
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), std::max(1.0, device.logicalDpiY() / 300.0)));
    painter.drawLine(QPointF(0, top), QPointF(area.width(), top));
    painter.setFont(font);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    const QRectF line(0, top + metrics.height() * 0.3, area.width(), metrics.height() * 1.2);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(m_footer, Qt::ElideRight, area.width() * 0.7));
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                     uiText({"REPORT E ANTEPRIMA", "Piede Pagina"}).arg(page).arg(pages));
    painter.restore();
}

Result<int> ReportDocument::paint(QPagedPaintDevice &device, const PageProgress &progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return Result<int>::failure(uiText({"REPORT E ANTEPRIMA", "Disegno Fallito"}));

    // The device's size is its printable area, inside the margins, in device pixels.
    const PageFrame frame = frameOf(device, QSizeF(device.width(), device.height()));
    layOut(frame.body);
    const int pages = m_flow.pageCount();
    placeBookmarks(device.pageLayout().paintRectPoints().top());

    const QPageRanges ranges = device.pageRanges();
    bool first = true;
    for (int page = 1; page <= pages; ++page) {
        if (!ranges.isEmpty() && !ranges.contains(page))
            continue;
        if (!first && !device.newPage())
            return Result<int>::failure(uiText({"REPORT E ANTEPRIMA", "Pagina Non Aggiunta"}));
        first = false;
        drawPage(painter, device, frame, page);
        if (progress && !progress(page, pages)) {
            painter.end();
            return Result<int>::failure(stoppedText());
        }
    }
    if (!painter.end())
        return Result<int>::failure(uiText({"REPORT E ANTEPRIMA", "Pagine Non Completate"}));
    return pages;
}

int ReportDocument::previewPages(const QPageLayout &paper)
{
    // Laid out as a PDF of that paper would be, so that what is seen is what is saved.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int resolution = 600;
    device.setDotsPerMeterX(qRound(resolution / 0.0254));
    device.setDotsPerMeterY(qRound(resolution / 0.0254));
    layOut(frameOf(device, paper.paintRectPixels(resolution).size()).body);
    return m_flow.pageCount();
}

QImage ReportDocument::previewPage(const QPageLayout &paper, int page, double dotsPerInch) const
{
    const int resolution = std::max(10, qRound(dotsPerInch));
    QImage image(paper.fullRectPixels(resolution).size(), QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(resolution / 0.0254));
    image.setDotsPerMeterY(qRound(resolution / 0.0254));
    image.fill(Qt::white);
    if (page < 1 || page > m_flow.pageCount() || m_laidOut.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = paper.paintRectPixels(resolution);
    painter.translate(area.topLeft());
    drawPage(painter, image, frameOf(image, area.size()), page);
    return image;
}

int ReportDocument::addBookmark(const QString &title, int depth)
{
    m_bookmarks.append({title.simplified(), depth});
    return int(m_bookmarks.size()) - 1;
}

QString ReportDocument::bookmark(const QString &title, int depth)
{
    return ReportFlow::bookmarkAnchor(addBookmark(title, depth));
}

// Where each bookmark's heading stands once the pages are laid out: the page, and how far
// down it in points, the margin included, as a PDF reader measures it.
void ReportDocument::placeBookmarks(double topMarginPoints)
{
    m_placed.clear();
    constexpr double pointsPerUnit = 72.0 / unitsPerInch;
    QList<std::optional<OutlineEntry>> found(m_bookmarks.size());
    for (const ReportFlow::Placed &placed : m_flow.bookmarks()) {
        if (placed.bookmark < 0 || placed.bookmark >= m_bookmarks.size() || found.at(placed.bookmark))
            continue;
        const Bookmark &bookmark = m_bookmarks.at(placed.bookmark);
        found[placed.bookmark] =
            OutlineEntry{bookmark.title, placed.page, topMarginPoints + placed.y * pointsPerUnit, bookmark.depth};
    }
    for (const std::optional<OutlineEntry> &entry : std::as_const(found)) {
        if (entry)
            m_placed.append(*entry);
    }
}

QString ReportDocument::stoppedText()
{
    return uiText({"STAMPA", "Annullata"});
}

Status ReportDocument::writePdf(const QString &path, const std::optional<QPageLayout> &pageLayout,
                                const PageProgress &progress)
{
    const auto failed = [&path](const QString &why) {
        return Status::failure(uiText({"REPORT E ANTEPRIMA", "Pdf Non Scritto"}).arg(path, why));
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
            return Status::failure(uiText({"REPORT E ANTEPRIMA", "Formato Pagina Pdf"}).arg(path));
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
