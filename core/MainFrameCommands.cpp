// The main frame's own commands of the tools, design and help menus, and its close: the web
// pages of the online service and the help, the delivered settings restored over the working
// ones, the printer set-up, the designer's data-dictionary and rights-table screens, the
// program-wide print and format settings, and the end of the program with its screens and
// the shared database objects.

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "DbShared.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Openers.h"
#include "QuestionBox.h"
#include "grid/pagset.h"

#include "ado/Connection.h"
#include "ado/Command.h"
#include "ado/Recordset.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");

// The maker's pages; the help address can be set in [system] help.
const QString kOnlineServicePage =
    MAKER_SITE + QStringLiteral("/kservice/kservice.asp?edit=server");
const QString kOnlineHelpPage = MAKER_SITE + QStringLiteral("/khelp/khelp.asp");

const QString kDefaultConfigWarning =
    QStringLiteral("警告！将清除本机上的全部设定且不可恢复。要继续吗?");
const QString kPrintSetupTitle = QStringLiteral("打印设置");
const QString kOk = QStringLiteral("确定");

// Qt's print dialog as a printer set-up. Its page-range group (with the page-set choice)
// shows on the options page whatever the range options say, so it is hidden each time the
// dialog shows; the accept button reads "确定", as nothing is printed from here.
class PrinterSetupDialog : public QPrintDialog
{
public:
    using QPrintDialog::QPrintDialog;

    void setVisible(bool visible) override
    {
        QPrintDialog::setVisible(visible);
        if (!visible)
            return;
        if (QWidget *range = findChild<QWidget *>(QStringLiteral("gbPrintRange")))
            range->hide();
        if (auto *buttons = findChild<QDialogButtonBox *>()) {
            if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
                ok->setText(kOk);
        }
    }
};

} // namespace

void CMainFrame::OnOnlineService()
{
    OpenPageOrReport(kOnlineServicePage);
}

void CMainFrame::OnHelpOnline()
{
    g_workString = GetIniString(kCliuseinfo, QStringLiteral("system"), QStringLiteral("help"),
                                kOnlineHelpPage);
    OpenPageOrReport(g_workString);
}

void CMainFrame::OnDefaultConfig()
{
    if (AfxMessageBoxOkCancel(kDefaultConfigWarning) != IDOK)
        return;
    CcorvaneApp::CopyDeliveredFolders();
    // The designer sees the working folders, everyone else has them hidden.
    const QString attrib = g_userName == DESIGNER_ACCOUNT
                               ? QStringLiteral("Cmd.exe /C attrib -h   ")
                               : QStringLiteral("Cmd.exe /C attrib +h   ");
    for (const char *folder : {"inifo", "html", "usepicture"})
        shell::startHidden(attrib + QString::fromLatin1(folder));
    // The design waits 500 ms here for the attrib commands; they are no-ops on this system
    // (platform/shell), so there is nothing to wait for. Nothing else is refreshed: the
    // settings are read again where they are next used.
}

void CMainFrame::OnPrintSetup()
{
    // The printer set-up alone: no page range, no selection, no print to file. What is
    // chosen is not kept.
    QPrinter printer;
    PrinterSetupDialog dlg(&printer, this);
    dlg.setWindowTitle(kPrintSetupTitle);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dlg.exec();
}

void CMainFrame::OnDataDictionary()
{
    // The item is the designer's; a posted command or a toolbar button reaches here as well.
    if (!LoggedInAsDesigner())
        return;
    OpenWorkScreen(ID_DATA_DICTIONARY);
}

void CMainFrame::OnRightsTable()
{
    if (!LoggedInAsDesigner())
        return;
    OpenWorkScreen(ID_RIGHTS_TABLE);
}

void CMainFrame::OnFormParamsMain()
{
    // Mode 0, no owning pane, entries 0 and 1 of its parameters empty: only the program-wide
    // settings of cliuseinfo.ini are edited, and nothing is posted after the save.
    pagset dialog(this);
    dialog.m_openMode = 0;
    dialog.m_owner = nullptr;
    dialog.exec();
}

bool CMainFrame::OnClose()
{
    // The active screen first, then the one that was active before it, and so on (the order
    // in which the screens come to the front when the one before them closes), until none is
    // left or one refuses. A screen that is still there after its close counts as refusing.
    QList<QPointer<QMdiSubWindow>> order;
    for (QMdiSubWindow *s : m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder))
        order.prepend(s);
    if (QMdiSubWindow *active = m_mdiArea->activeSubWindow()) {
        order.removeAll(active);
        order.prepend(active);
    }
    for (const QPointer<QMdiSubWindow> &screen : order) {
        if (!screen || screen->isHidden())
            continue;
        bool closed;
        if (auto *frame = qobject_cast<CChildFrame *>(screen->widget()))
            closed = frame->CloseScreen();
        else
            closed = screen->close();
        const bool stays = screen && m_mdiArea->subWindowList().contains(screen)
                           && !screen->isHidden();
        if (!closed || stays)
            return false;
    }

    // No new work starts once the shared objects are gone. A statistics run has its own
    // connection and is waited for when the frame goes.
    m_loginTimer->stop();
    m_statisticsTimer->stop();
    releaseSharedObjects();
    return true;
}

void CMainFrame::releaseSharedObjects()
{
    // A database worker that holds the shared connection finishes its step first. The
    // connection object outlives its lock.
    const std::shared_ptr<ado::Connection> connection = g_connection;
    {
        auto lock = LockSharedConnection();
        try {
            if (g_recordset && g_recordset->State() == ado::adStateOpen)
                g_recordset->Close();
        } catch (...) {
        }
        try {
            if (g_connection && g_connection->State() == ado::adStateOpen)
                g_connection->Close();
        } catch (...) {
        }
        g_connection.reset();
        g_recordset.reset();
        g_command.reset();
    }
}

void CMainFrame::closeEvent(QCloseEvent *e)
{
    if (OnClose())
        e->accept();
    else
        e->ignore();
}
