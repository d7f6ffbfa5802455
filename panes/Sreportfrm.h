#pragma once
// The report frame: a top-level window that builds one report from a template of the folder
// `report` and prints it on the default printer, shows it in its viewer (control 1159) or
// exports it to a workbook. The caller creates it hidden over the main frame's rectangle,
// fills the inputs of ReportBuilder and calls one build; it shows the frame after a preview.
// A shown frame deletes itself when the user closes it.

#include "ReportBuilder.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace ado {
class Recordset;
}
namespace report {
class ReportViewer;
}

class Sreportfrm : public QMainWindow, public ReportBuilder
{
    Q_OBJECT
public:
    static constexpr int IDC_VIEWER = 1159;

    explicit Sreportfrm(const QRect &frameRect);
    ~Sreportfrm() override;

    // The data Recordset: its rows as they are shown now (filter and sort applied) become the
    // report's data at once, so a later requery or look-up does not change an open preview.
    void SetDataRecordset(std::shared_ptr<ado::Recordset> recordset);

    // Mode 1 prints on the default printer without a dialog, 2 fills the viewer for a
    // preview, 3 exports to a workbook the user names. False when the user cancels the
    // export's file dialog, otherwise true. A failure of the template or the build shows one
    // message and builds nothing; the program stays usable.
    virtual bool BuildGridReport(int mode);
    // The purchase order on report\order.rpt and the stock document on m_templatePath: the
    // grid report with the order's or the document's page header; results as BuildGridReport.
    bool BuildOrderReport(int mode);
    bool BuildDocumentReport(int mode);

    // The card report: the template m_templatePath over the data rows, logged on with the
    // connection's server, database and user, the query string m_params[1]. Throws
    // report::Error when the template cannot be opened or laid out.
    void ShowCardReport();

    report::ReportViewer *viewer() const { return m_viewer; }

    // Test seam: while set, the export asks this for the path (empty: cancelled) instead of
    // showing the file dialog.
    static std::function<QString()> s_exportPathForTest;

private:
    // The layout, then the output of the mode, under the busy state.
    bool RunBuild(int mode, void (ReportBuilder::*layout)());
    void CreateViewer();
    void ShowInViewer(bool cardPreview);
    bool ExportWorkbook();

    report::ReportViewer *m_viewer = nullptr;
    std::shared_ptr<ado::Recordset> m_dataRecordset;
};
