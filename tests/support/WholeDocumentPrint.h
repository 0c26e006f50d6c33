#pragma once

#include "ui/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace brenzola::test {

// Prints a report the way reports were printed before their pages were streamed: the whole
// report as one rich text, paginated by Qt, each page drawn as a window onto it, with the
// same footer. What the streamed pages must look like, page by page.
inline bool printWholeDocument(const report::ReportDocument &report, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    if (!writer.setPageLayout(report.pageLayout()))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double scaleX = writer.logicalDpiX() / report::ReportDocument::unitsPerInch;
    const double scaleY = writer.logicalDpiY() / report::ReportDocument::unitsPerInch;
    const double strip = 9.0 / 25.4 * writer.logicalDpiY();
    const QSizeF area(writer.width(), writer.height());
    const QSizeF body(area.width() / scaleX, (area.height() - strip) / scaleY);
    const auto document = report.flow().wholeDocument(body);
    const int pages = document->pageCount();
    const QFont font(report::ReportFlow::font(7.5), &writer);
    const QFontMetricsF metrics(font, &writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !writer.newPage())
            return false;
        painter.save();
        painter.scale(scaleX, scaleY);
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
        const double top = area.height() - strip + strip * 0.35;
        painter.setFont(font);
        const QRectF line(0, top + metrics.height() * 0.3, area.width(), metrics.height() * 1.2);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(report.footer(), Qt::ElideRight, area.width() * 0.7));
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Pagina %1 di %2").arg(page).arg(pages));
    }
    return painter.end();
}

} // namespace brenzola::test
