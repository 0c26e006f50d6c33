#include "ui/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>

#include <cmath>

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
    m_document->setDefaultFont(reportFont(9));
    m_document->setMetaInformation(QTextDocument::DocumentTitle, m_title);
}

ReportDocument::~ReportDocument() = default;

Result<int> ReportDocument::paint(QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return Result<int>::failure(QStringLiteral("Impossibile disegnare le pagine della stampa."));

    // The device's size is its printable area, inside the margins, in device pixels.
    const double scale = device.logicalDpiY() / unitsPerInch;
    const double strip = footerStripMm / 25.4 * device.logicalDpiY();
    const QSizeF area(device.width(), device.height());
    const QSizeF body(area.width() / scale, (area.height() - strip) / scale);
    m_document->setPageSize(body);
    const int pages = m_document->pageCount();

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
        painter.scale(scale, scale);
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
    }
    if (!painter.end())
        return Result<int>::failure(QStringLiteral("Impossibile completare le pagine della stampa."));
    return pages;
}

Status ReportDocument::writePdf(const QString &path, const std::optional<QPageLayout> &pageLayout)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("Impossibile scrivere il file PDF %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Brenzola"));
        writer.setResolution(600);
        if (!writer.setPageLayout(pageLayout.value_or(m_pageLayout)))
            return Status::failure(QStringLiteral("Il formato di pagina non è valido per il file PDF %1.").arg(path));
        const Result<int> pages = paint(writer);
        if (!pages)
            return Status::failure(QStringLiteral("Impossibile scrivere il file PDF %1: %2").arg(path, pages.error()));
    }
    if (!file.commit())
        return Status::failure(QStringLiteral("Impossibile scrivere il file PDF %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace brenzola::report
