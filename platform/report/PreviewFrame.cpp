/*
 * Puts the report viewer into its own window; closing it deletes both, so pointers from viewer()
 * end there.
 */
#include "PreviewFrame.h"

namespace report {

PreviewFrame::PreviewFrame(const QRect &frameRect, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_viewer(new ReportViewer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("打印预览"));
    setCentralWidget(m_viewer);
    if (frameRect.isValid())
        setGeometry(frameRect);
}

} // namespace report
