#pragma once
// The preview window: a top-level frame over a given rectangle (the main frame's) holding the
// report viewer. It stays open until the user closes it and deletes itself then.

#include "ReportViewer.h"

#include <QMainWindow>

namespace report {

class PreviewFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit PreviewFrame(const QRect &frameRect, QWidget *parent = nullptr);

    ReportViewer *viewer() const { return m_viewer; }

private:
    ReportViewer *m_viewer;
};

} // namespace report
