// The screen dispatcher of the main frame: the 75 configurable commands of the top menus A to
// E, their enable rule from the user's rights, the fixed places of menu A and the opening or
// activation of a working screen.

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "UiBusyGuard.h"

#include "panes/depart.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kDesignerCaption = QStringLiteral("项目");

constexpr int kBackup = ID_SCREEN_FIRST;             // A1
constexpr int kRestore = ID_SCREEN_FIRST + 1;        // A2
constexpr int kUserAccounts = ID_SCREEN_FIRST + 2;   // A3
constexpr int kOrganisation = ID_SCREEN_FIRST + 5;   // A6
constexpr int kStockMonthEnd = ID_SCREEN_FIRST + 11; // A12
constexpr int kMonthStamp = ID_SCREEN_FIRST + 12;    // A13
constexpr int kMonthEnd = ID_SCREEN_FIRST + 13;      // A14

} // namespace

bool CMainFrame::ScreenCommandEnabled(int id)
{
    if (!IsScreenCommand(id))
        return false;
    bool enabled = g_menuRights[ScreenMenuOf(id) - 1][ScreenItemOf(id)] != 0;
    // A12: in the materials editions, enabled exactly when no stock document waits for its
    // month stamp, whatever the rights say.
    if (id == kStockMonthEnd && IsMaterialsEdition(g_editionNo))
        enabled = !g_pendingStockDocuments;
    return enabled;
}

void CMainFrame::OnMenuItem(int id)
{
    // A posted command, a toolbar button or an accelerator reach this handler as well as an
    // enabled menu item: the right is tested again here.
    if (!ScreenCommandEnabled(id))
        return;
    switch (id) {
    case kBackup: OnBackup(); return;
    case kRestore: OnRestore(); return;
    case kUserAccounts: OnUserAccounts(); return;
    case kOrganisation:
        if (IsPersonnelEdition(g_editionNo)) {
            OnEditOrganisation();
            return;
        }
        break;
    case kMonthStamp:
        if (IsMaterialsEdition(g_editionNo)) {
            OnMonthStamp();
            return;
        }
        break;
    case kMonthEnd:
        if (IsMaterialsEdition(g_editionNo)) {
            OnMonthEnd();
            return;
        }
        break;
    default: break;
    }
    OpenWorkScreen(id);
}

void CMainFrame::OpenWorkScreen(int id)
{
    {
        UiBusyGuard busy;
        if (!busy)
            return;
        if (!PrepareScreenRequest(id))
            return;
    }
    // The panes load while the screen is made: g_uiBusy is clear again.
    CChildFrame *frame = CChildFrame::Create();
    if (!frame)
        return;
    QMdiSubWindow *screen = m_mdiArea->addSubWindow(frame);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->show();
    m_mdiArea->setActiveSubWindow(screen);
    frame->InitialUpdateFrame();
}

bool CMainFrame::PrepareScreenRequest(int id)
{
    const QString number = QString::number(id);
    const QString mainGridName = QStringLiteral("mf") + number;
    const QString subGridName = QStringLiteral("ms") + number;
    g_workString = number;

    QString caption = GetIniString(kCliuseinfo, QStringLiteral("caip"), QStringLiteral("c") + number,
                                   QString());
    if (caption.isEmpty()) {
        if (g_userName != DESIGNER_ACCOUNT)
            return false;
        caption = kDesignerCaption + number;
    }
    if (ActivateOpenScreen(caption))
        return false;

    const QString screenFile = QStringLiteral("dt") + mainGridName;
    OpenScreenRequest &request = g_openScreenRequest;
    request.caption = caption;
    request.commandId = id;
    request.mainGridName = mainGridName;
    request.subGridName = subGridName;
    request.layout = IniNumber(GetIniString(screenFile, QStringLiteral("child"),
                                            QStringLiteral("chilsort"), QStringLiteral("0")));
    request.dateKind = GetIniString(screenFile, QStringLiteral("date"), QStringLiteral("sort"),
                                    QStringLiteral("0"));
    request.dateTitle = GetIniString(screenFile, QStringLiteral("date"), QStringLiteral("tite"),
                                     QString());
    return true;
}

bool CMainFrame::ActivateOpenScreen(const QString &caption)
{
    const QList<QMdiSubWindow *> screens = m_mdiArea->subWindowList();
    for (QMdiSubWindow *screen : screens) {
        if (screen->windowTitle() == caption) {
            m_mdiArea->setActiveSubWindow(screen);
            return true;
        }
    }
    return false;
}

void CMainFrame::OnEditOrganisation()
{
    // Reached by a posted command too: the right and the edition are asked again.
    if (!ScreenCommandEnabled(kOrganisation) || !IsPersonnelEdition(g_editionNo))
        return;
    depart dialog(this);
    dialog.DoModal();
}
