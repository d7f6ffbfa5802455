#pragma once
// The report viewer: the laid-out pages one at a time, with page navigation, zoom, print and
// export. It stands where the report frame's viewer control stood.

#include "Layout.h"

#include <QList>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;

namespace report {

class ReportViewer : public QWidget
{
    Q_OBJECT
public:
    explicit ReportViewer(QWidget *parent = nullptr);

    void setPages(const QList<Page> &pages);
    const QList<Page> &pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_current; } // 0-based; -1 without pages

    void showPage(int index); // clamped to the pages there are
    void firstPage() { showPage(0); }
    void previousPage() { showPage(m_current - 1); }
    void nextPage() { showPage(m_current + 1); }
    void lastPage() { showPage(pageCount() - 1); }

    void setZoom(int percent); // 25 to 400
    int zoom() const { return m_zoom; }

    // Prints after the print dialog; failures are shown in a message box.
    void print();
    // Asks for a file and writes the report as a workbook (.xlsx) or a PDF file; a name
    // without one of these extensions gets ".xlsx".
    void exportReport();
    // Writes the report to the path, by its extension; shows a message on failure.
    bool exportTo(const QString &path);

    QToolBar *toolBar() const { return m_toolBar; }
    QAction *action(const QString &objectName) const;

private:
    void refresh();

    QList<Page> m_pages;
    int m_current = -1;
    int m_zoom = 100;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_picture = nullptr;
};

} // namespace report
