#pragma once

#include <QDialog>
#include <QPageLayout>

class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace brenzola {

namespace report {
class ReportDocument;
}

class PreviewPages;

// The print preview of a report: its pages one under the other, each drawn only when it
// comes into view, so that a list of a thousand pages shows its first at once. The pages are
// laid out for the printer's paper as a PDF of it would have them. The toolbar moves between
// pages and zooms; the caller adds the actions that print and save.
class ReportPreviewWindow : public QDialog {
    Q_OBJECT

public:
    ReportPreviewWindow(QPrinter &printer, report::ReportDocument &report, QWidget *parent = nullptr);
    ~ReportPreviewWindow() override;

    QPrinter *printer() const { return &m_printer; }
    // Adds an action to the toolbar, after the page and zoom controls.
    void addToolAction(QAction *action);

    int pageCount() const;
    // The page at the top of the view, from 1.
    int currentPage() const;
    void showPage(int page);
    // How many of the pages have been drawn so far: only those that came into view.
    int drawnPages() const;
    double zoom() const;
    void setZoom(double zoom);

private:
    void updatePageLabel();

    QPrinter &m_printer;
    report::ReportDocument &m_report;
    QScrollArea *m_scroll = nullptr;
    PreviewPages *m_pages = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolBar *m_toolBar = nullptr;
};

} // namespace brenzola
