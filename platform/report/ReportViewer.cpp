/*
 * Shows one laid-out page as a picture in a scroll area, with navigation, zoom, printing and
 * export on a tool bar. The state is m_pages, m_current and m_zoom; setPages(), showPage() and
 * setZoom() change it and then call refresh(), which redraws the page and enables the actions to
 * match. Printing and export take the whole page list, not the picture, so the zoom does not
 * affect them.
 */
#include "ReportViewer.h"

#include "PageRenderer.h"
#include "XlsxExport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

namespace {

const QString kFirst = QStringLiteral("首页");
const QString kPrevious = QStringLiteral("上一页");
const QString kNext = QStringLiteral("下一页");
const QString kLast = QStringLiteral("末页");
const QString kPrint = QStringLiteral("打印");
const QString kExport = QStringLiteral("导出");
const QString kPageOf = QStringLiteral("第 %1 页 / 共 %2 页");
const QString kExportTitle = QStringLiteral("导出报表");
// exportReport() looks for "pdf" in the chosen entry, so the PDF entry must contain it in lower
// case and the workbook entry must not.
const QString kExportFilter = QStringLiteral("Excel 工作簿 (*.xlsx);;PDF 文件 (*.pdf)");

} // namespace

ReportViewer::ReportViewer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    layout->addWidget(m_toolBar);

    auto add = [&](const QString &text, const char *name, QKeySequence key, auto slot) {
        QAction *a = m_toolBar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(kFirst, "first", QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportViewer::firstPage);
    add(kPrevious, "previous", QKeySequence(Qt::Key_PageUp), &ReportViewer::previousPage);
    add(kNext, "next", QKeySequence(Qt::Key_PageDown), &ReportViewer::nextPage);
    add(kLast, "last", QKeySequence(Qt::CTRL | Qt::Key_End), &ReportViewer::lastPage);
    m_pageLabel = new QLabel(m_toolBar);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    m_toolBar->addWidget(m_pageLabel);
    m_toolBar->addSeparator();
    m_zoomBox = new QComboBox(m_toolBar);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    // Index 2 is the 100 % entry and matches the initial m_zoom.
    m_zoomBox->setCurrentIndex(2);
    // The signal comes from a choice by the user, not from setCurrentIndex(), so setZoom() can set
    // the box without being called again.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int i) { setZoom(m_zoomBox->itemData(i).toInt()); });
    m_toolBar->addWidget(m_zoomBox);
    m_toolBar->addSeparator();
    add(kPrint, "print", QKeySequence::Print, &ReportViewer::print);
    add(kExport, "export", QKeySequence(), &ReportViewer::exportReport);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("page"));
    // The scroll area takes ownership of the label, which is why it is made without a parent.
    m_scroll->setWidget(m_picture);
    layout->addWidget(m_scroll, 1);
    // Comes last because refresh() uses the page label, the named actions and the picture.
    refresh();
}

QAction *ReportViewer::action(const QString &objectName) const
{
    return m_toolBar->findChild<QAction *>(objectName);
}

void ReportViewer::setPages(const QList<Page> &pages)
{
    m_pages = pages;
    m_current = pages.isEmpty() ? -1 : 0;
    refresh();
}

void ReportViewer::showPage(int index)
{
    if (m_pages.isEmpty())
        return;
    // The clamp lets previousPage() and nextPage() pass an index beyond either end: on the first
    // page, -1 becomes 0.
    m_current = qBound(0, index, pageCount() - 1);
    refresh();
}

void ReportViewer::setZoom(int percent)
{
    m_zoom = qBound(25, percent, 400);
    // A zoom that is not in the list, such as 110, is still used; the box then keeps its former
    // entry.
    const int i = m_zoomBox->findData(m_zoom);
    if (i >= 0)
        m_zoomBox->setCurrentIndex(i);
    refresh();
}

void ReportViewer::refresh()
{
    const bool any = !m_pages.isEmpty();
    m_pageLabel->setText(kPageOf.arg(any ? m_current + 1 : 0).arg(pageCount()));
    action(QStringLiteral("first"))->setEnabled(any && m_current > 0);
    action(QStringLiteral("previous"))->setEnabled(any && m_current > 0);
    action(QStringLiteral("next"))->setEnabled(any && m_current < pageCount() - 1);
    action(QStringLiteral("last"))->setEnabled(any && m_current < pageCount() - 1);
    action(QStringLiteral("print"))->setEnabled(any);
    action(QStringLiteral("export"))->setEnabled(any);
    if (!any) {
        m_picture->setPixmap(QPixmap());
        m_picture->resize(0, 0);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // At 150 % on a screen of ratio 2 the resolution is 96 * 1.5 * 2 = 288; setting the ratio on
    // the image then shows it at its 144 dpi size with the full detail.
    QImage image = renderPage(m_pages[m_current], 96.0 * m_zoom / 100.0 * ratio);
    image.setDevicePixelRatio(ratio);
    m_picture->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget by default, so the label has to follow each new
    // page size itself.
    m_picture->resize(m_picture->sizeHint());
}

void ReportViewer::print()
{
    try {
        printPages(m_pages, true, this);
    } catch (const Error &e) {
        QMessageBox::warning(this, QApplication::applicationName(), e.message());
    }
}

void ReportViewer::exportReport()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, kExportTitle, QString(), kExportFilter,
                                                &filter);
    if (path.isEmpty())
        return;
    const QString lower = path.toLower();
    // "sales" becomes "sales.pdf" when the PDF filter is chosen and "sales.xlsx" otherwise; a
    // known extension typed by the user wins over the filter.
    if (!lower.endsWith(u".xlsx") && !lower.endsWith(u".pdf"))
        path += filter.contains(u"pdf") ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
    exportTo(path);
}

bool ReportViewer::exportTo(const QString &path)
{
    try {
        // Any path that does not end in .pdf is written as a workbook, whatever its extension.
        if (path.endsWith(u".pdf", Qt::CaseInsensitive))
            writePdf(m_pages, path);
        else
            writeXlsx(m_pages, path);
        return true;
    } catch (const Error &e) {
        QMessageBox::warning(this, QApplication::applicationName(), e.message());
        return false;
    }
}

} // namespace report
