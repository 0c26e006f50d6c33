/*
 * A print-preview dialog: a toolbar sits over a scroll area holding a PreviewPages widget. The
 * widget asks the report once for its page count at the printer's page layout, sizes itself to
 * stack all the pages, and paints only the pages in the exposed area. Each page image is drawn
 * from the report the first time it is seen, at a resolution set by the zoom, and the most
 * recently seen pages are kept. The window's page buttons and zoom buttons work through the
 * vertical scroll bar, and the page label follows it.
 */
#include "ui/ReportPreviewWindow.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/ReportDocument.h"
#include "ui/WindowHelpers.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <list>

namespace brenzola {

namespace {

// Grey space above every page and at the sides; pageTop, pageAt and resizeToPages all step by page
// height plus this gap.
constexpr int pageGap = 12;
// At zoom 1 a portrait A4 page (8.27 × 11.69 inches) becomes about 794 × 1123 pixels.
constexpr double screenDotsPerInch = 96;
// The range setZoom clamps to; repeated zoom steps stop here.
constexpr double smallestZoom = 0.25;
constexpr double largestZoom = 4.0;
// Pages drawn and kept while they are near the view; the others are drawn again when they
// come back.
constexpr int keptPages = 24;

} // namespace

// The pages one under the other on a grey ground, each drawn the first time it is seen.
class PreviewPages : public QWidget {
public:
    // The page count is asked for only here, for this paper, so a later change in the report is
    // not seen by this widget.
    PreviewPages(report::ReportDocument &report, QPageLayout paper, QWidget *parent)
        : QWidget(parent), m_report(report), m_paper(std::move(paper))
    {
        m_pages = m_report.previewPages(m_paper);
        setAutoFillBackground(true);
        QPalette ground = palette();
        ground.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(ground);
        resizeToPages();
    }

    int pages() const { return m_pages; }
    int drawn() const { return m_drawn; }
    double zoom() const { return m_zoom; }

    // Every kept image was drawn at the old resolution, so all of them are dropped; m_drawn is not
    // reset, so pages drawn again after a zoom are counted again.
    void setZoom(double zoom)
    {
        m_zoom = std::clamp(zoom, smallestZoom, largestZoom);
        m_images.clear();
        m_order.clear();
        resizeToPages();
        update();
    }

    QSize pageSize() const
    {
        const QSizeF inches = m_paper.fullRect(QPageLayout::Inch).size();
        return (inches * screenDotsPerInch * m_zoom).toSize();
    }

    // The top of a page (from 1) in the widget.
    int pageTop(int page) const { return pageGap + (page - 1) * (pageSize().height() + pageGap); }
    // Integer division by one step (page height plus gap) maps a y to its page; y inside the gap
    // above a page gives that page. Example: height 1123, step 1135, y 1200 gives 1200/1135 + 1 =
    // page 2. The result is clamped to 1..pages, and is 1 when there are no pages.
    int pageAt(int y) const
    {
        const int step = pageSize().height() + pageGap;
        return std::clamp(y / std::max(1, step) + 1, 1, std::max(1, m_pages));
    }

protected:
    // Only the pages from the one at the top of the exposed rectangle to the one at its bottom are
    // visited, so a scroll repaints a page or two, not the whole list.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const QSize size = pageSize();
        // Pages are centred, but never closer than one gap to the left edge when the view is
        // narrower than a page.
        const int left = std::max(pageGap, (width() - size.width()) / 2);
        const int first = pageAt(event->rect().top());
        const int last = pageAt(event->rect().bottom());
        for (int page = first; page <= last && page <= m_pages; ++page) {
            const QRect target(QPoint(left, pageTop(page)), size);
            // Skips a page whose rectangle misses the exposed area, for example when only the side
            // margin was exposed.
            if (!target.intersects(event->rect()))
                continue;
            painter.drawImage(target, image(page));
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.drawRect(target.adjusted(0, 0, -1, -1));
        }
    }

private:
    // With no pages there is still room for one empty page; the scroll area does not resize this
    // widget itself, so the window applies this minimum size.
    void resizeToPages()
    {
        const QSize size = pageSize();
        setMinimumSize(size.width() + 2 * pageGap, pageGap + std::max(1, m_pages) * (size.height() + pageGap));
    }

    // Most-recently-seen cache: a hit moves the page to the front of m_order; a miss draws the
    // page and trims the oldest entries down to keptPages.
    const QImage &image(int page)
    {
        auto it = m_images.find(page);
        if (it != m_images.end()) {
            m_order.remove(page);
            m_order.push_front(page);
            return it.value();
        }
        // The resolution includes the screen's device pixel ratio so pages stay sharp on
        // high-density screens; the ratio set on the image keeps its logical size equal to
        // pageSize.
        const double dpi = screenDotsPerInch * m_zoom * devicePixelRatioF();
        QImage drawn = m_report.previewPage(m_paper, page, dpi);
        drawn.setDevicePixelRatio(devicePixelRatioF());
        ++m_drawn;
        m_order.push_front(page);
        // The new page is already at the front, so trimming only drops older pages: with 24 kept,
        // drawing a 25th removes the least recently seen one.
        while (int(m_order.size()) > keptPages) {
            m_images.remove(m_order.back());
            m_order.pop_back();
        }
        return m_images.insert(page, std::move(drawn)).value();
    }

    report::ReportDocument &m_report;
    QPageLayout m_paper;
    int m_pages = 0;
    int m_drawn = 0;
    double m_zoom = 1.0;
    QHash<int, QImage> m_images;
    std::list<int> m_order;   // the pages kept, the last seen first
};

ReportPreviewWindow::ReportPreviewWindow(QPrinter &printer, report::ReportDocument &report, QWidget *parent)
    : QDialog(parent), m_printer(printer), m_report(report)
{
    InstallHelpKey(this, help::printPreview);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    layout->addWidget(m_toolBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setWidgetResizable(false);
    // The paper is taken from the printer when the window is built.
    m_pages = new PreviewPages(report, printer.pageLayout(), m_scroll);
    // The scroll area does not resize its widget, so the pages widget keeps its full height and
    // the scroll bar covers every page.
    m_scroll->setWidget(m_pages);
    m_pages->resize(m_pages->minimumSize());
    layout->addWidget(m_scroll);

    const auto add = [this](QStyle::StandardPixmap icon, UiString text, auto slot) {
        auto *action = m_toolBar->addAction(style()->standardIcon(icon), StripAmpersand(uiText(text)));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Previous and next rely on showPage's clamp, so "previous" on page 1 stays on page 1.
    add(QStyle::SP_MediaSkipBackward, {"ANTEPRIMA DI STAMPA", "Prima Pagina"}, [this] { showPage(1); });
    add(QStyle::SP_MediaSeekBackward, {"ANTEPRIMA DI STAMPA", "Pagina Precedente"},
        [this] { showPage(currentPage() - 1); });
    m_pageLabel = new QLabel(m_toolBar);
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    m_toolBar->addWidget(m_pageLabel);
    add(QStyle::SP_MediaSeekForward, {"ANTEPRIMA DI STAMPA", "Pagina Successiva"},
        [this] { showPage(currentPage() + 1); });
    add(QStyle::SP_MediaSkipForward, {"ANTEPRIMA DI STAMPA", "Ultima Pagina"}, [this] { showPage(pageCount()); });
    m_toolBar->addSeparator();
    // Each step multiplies or divides by 1.25: from 1.0, seven steps up reach about 4.77, which is
    // clamped to 4.
    add(QStyle::SP_ArrowUp, {"ANTEPRIMA DI STAMPA", "Ingrandisci"}, [this] { setZoom(zoom() * 1.25); });
    add(QStyle::SP_ArrowDown, {"ANTEPRIMA DI STAMPA", "Riduci"}, [this] { setZoom(zoom() / 1.25); });
    add(QStyle::SP_TitleBarMaxButton, {"ANTEPRIMA DI STAMPA", "Adatta Larghezza"}, [this] {
        // Fit width: the zoom is scaled by the ratio of free width to current page width. Example:
        // room 876, page 794 at zoom 1 gives about 1.10.
        const int room = m_scroll->viewport()->width() - 2 * pageGap;
        const int page = std::max(1, m_pages->pageSize().width());
        setZoom(zoom() * room / page);
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePageLabel(); });
    updatePageLabel();
    resize(900, 760);
}

ReportPreviewWindow::~ReportPreviewWindow() = default;

// A separator goes before the action only while the toolbar holds fewer than 12 actions; the
// separator and the page label count among them.
void ReportPreviewWindow::addToolAction(QAction *action)
{
    if (m_toolBar->actions().size() < 12)
        m_toolBar->addSeparator();
    m_toolBar->addAction(action);
}

int ReportPreviewWindow::pageCount() const
{
    return m_pages->pages();
}

int ReportPreviewWindow::currentPage() const
{
    // The added gap makes a view that still shows the last few pixels of the previous page report
    // the next page instead.
    return m_pages->pageAt(m_scroll->verticalScrollBar()->value() + pageGap);
}

// The scroll bar clamps the value, so the last pages may not reach the top of the view. The label
// is updated here because valueChanged does not fire when the value stays the same.
void ReportPreviewWindow::showPage(int page)
{
    page = std::clamp(page, 1, std::max(1, pageCount()));
    m_scroll->verticalScrollBar()->setValue(m_pages->pageTop(page) - pageGap / 2);
    updatePageLabel();
}

int ReportPreviewWindow::drawnPages() const
{
    return m_pages->drawn();
}

double ReportPreviewWindow::zoom() const
{
    return m_pages->zoom();
}

void ReportPreviewWindow::setZoom(double zoom)
{
    // The page is read before the zoom changes, because every page position scales with the zoom.
    const int page = currentPage();
    m_pages->setZoom(zoom);
    m_pages->resize(m_pages->minimumSize());
    showPage(page);
}

void ReportPreviewWindow::updatePageLabel()
{
    m_pageLabel->setText(uiText({"ANTEPRIMA DI STAMPA", "Pagina Di"}).arg(currentPage()).arg(pageCount()));
}

} // namespace brenzola
