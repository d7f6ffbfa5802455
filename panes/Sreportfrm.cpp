#include "Sreportfrm.h"

#include "ErrorReport.h"
#include "Globals.h"
#include "MessageBox.h"
#include "RecordsetRows.h"
#include "UiBusyGuard.h"

#include "ado/Recordset.h"
#include "report/Layout.h"
#include "report/PageRenderer.h"
#include "report/ReportError.h"
#include "report/ReportViewer.h"
#include "report/XlsxExport.h"
#include "shell/Shell.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QToolBar>

namespace {

const QString kPreviewError = QStringLiteral("预览错误，请稍后再试。");
const QString kPrintError = QStringLiteral("打印错误，请确认默认打印机正常工作。");
const QString kExportError = QStringLiteral("导出错误，请检查文件是否正在使用。");
// What a user other than the designer sees when a template does not meet the report's
// contract; the designer sees the runtime's own text, which names the missing part.
const QString kTemplateError = QStringLiteral("报表生成错误，请检查报表模板。");
const QString kExportFilter = QStringLiteral("Excel File(*.xlsx)");
const QString kXlsx = QStringLiteral(".xlsx");

void ReportBuildFailure(const report::Error &e)
{
    AfxMessageBox(g_userName == DESIGNER_ACCOUNT ? e.message() : kTemplateError);
}

} // namespace

std::function<QString()> Sreportfrm::s_exportPathForTest;

Sreportfrm::Sreportfrm(const QRect &frameRect)
{
    setGeometry(frameRect);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

Sreportfrm::~Sreportfrm() = default;

void Sreportfrm::SetDataRecordset(std::shared_ptr<ado::Recordset> recordset)
{
    m_dataRecordset = std::move(recordset);
    m_data = m_dataRecordset ? RowsOfRecordset(*m_dataRecordset) : report::RowSource();
}

void Sreportfrm::CreateViewer()
{
    if (m_viewer)
        return;
    m_viewer = new report::ReportViewer(this);
    m_viewer->setObjectName(QString::number(IDC_VIEWER));
    setCentralWidget(m_viewer);
}

void Sreportfrm::ShowInViewer(bool cardPreview)
{
    // The viewer's own toolbar carries its page, zoom, print and export switches; the card
    // preview keeps its toolbar as a bar of the frame that the user can move.
    m_viewer->toolBar()->setMovable(cardPreview);
    m_viewer->setPages(report::layoutReport(*m_report));
    m_viewer->firstPage();
}

bool Sreportfrm::BuildGridReport(int mode)
{
    return RunBuild(mode, &ReportBuilder::BuildGridLayout);
}

bool Sreportfrm::BuildOrderReport(int mode)
{
    return RunBuild(mode, &ReportBuilder::BuildOrderLayout);
}

bool Sreportfrm::BuildDocumentReport(int mode)
{
    return RunBuild(mode, &ReportBuilder::BuildDocumentLayout);
}

bool Sreportfrm::RunBuild(int mode, void (ReportBuilder::*layout)())
{
    UiBusyGuard busy;
    CreateViewer();
    try {
        (this->*layout)();
    } catch (const report::Error &e) {
        ReportBuildFailure(e);
        return true;
    }
    if (mode == 3)
        return ExportWorkbook();
    if (mode == 2) {
        try {
            ShowInViewer(false);
        } catch (const report::Error &) {
            AfxMessageBox(kPreviewError);
        }
        return true;
    }
    try {
        report::printPages(report::layoutReport(*m_report), false, this);
    } catch (const report::Error &) {
        AfxMessageBox(kPrintError);
    }
    return true;
}

bool Sreportfrm::ExportWorkbook()
{
    QString path = s_exportPathForTest
                       ? s_exportPathForTest()
                       : QFileDialog::getSaveFileName(this, QString(), QString(), kExportFilter);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(kXlsx, Qt::CaseInsensitive))
        path += kXlsx;
    QDir::setCurrent(g_appDir);
    bool written = false;
    try {
        report::writeXlsx(report::layoutReport(*m_report), path);
        written = true;
    } catch (const report::Error &) {
        AfxMessageBox(kExportError);
    }
    // A workbook that was not written is not opened: the associated program would show an
    // older file of that name or an error of its own.
    if (written)
        shell::openWithAssociated(path);
    QDir::setCurrent(g_appDir);
    return true;
}

void Sreportfrm::ShowCardReport()
{
    CreateViewer();
    OpenTemplate(m_templatePath);
    m_report->setDataSource(m_data);
    // The password stays with the program's connection: the report needs no second log-on,
    // and a table's log-on data must not carry it where a template could keep it.
    m_report->table().setLogOnInfo(g_serverName, g_databaseName, g_userName, QString());
    m_report->sqlQueryString = m_params[1];
    ShowInViewer(true);
}
