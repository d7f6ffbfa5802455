/*
 * Runs the tree or web designer dialog for a screen's main grid. Both public openers go through
 * open(), which checks the account, prepares the settings file and calls the run function held for
 * that dialog. The setters replace that function, so the next opening uses the new one.
 */
#include "ScreenDesigners.h"

#include "CChildFrame.h"
#include "Globals.h"
#include "desghtm.h"
#include "desigtree.h"

namespace {

// The dialogs keep their section in members of different names, so the member is a template
// argument.
template <typename Dialog, QString Dialog::*Section>
void runDialog(const QString &fileName, const QString &section, QWidget *parent)
{
    Dialog dialog(parent);
    dialog.m_fileName = fileName;
    dialog.*Section = section;
    dialog.DoModal();
}

ScreenDesignerRun &treeRun()
{
    static ScreenDesignerRun run = runDialog<desigtree, &desigtree::m_tree>;
    return run;
}

ScreenDesignerRun &webRun()
{
    static ScreenDesignerRun run = runDialog<desghtm, &desghtm::m_section>;
    return run;
}

bool open(const ScreenDesignerRun &run, const QString &mainGridName, const QString &section,
          QWidget *parent)
{
    // The check comes before the preparation, so a refused call leaves the settings file alone.
    if (g_userName != DESIGNER_ACCOUNT)
        return false;
    PrepareScreenSettingsFile(mainGridName);
    // A grid named g1 is edited in dtg1.
    run(QStringLiteral("dt") + mainGridName, section, parent);
    return true;
}

} // namespace

bool OpenTreeDesigner(const QString &mainGridName, const QString &section, QWidget *parent)
{
    return open(treeRun(), mainGridName, section, parent);
}

bool OpenWebDesigner(const QString &mainGridName, const QString &section, QWidget *parent)
{
    return open(webRun(), mainGridName, section, parent);
}

void SetTreeDesignerRun(ScreenDesignerRun run)
{
    treeRun() = run ? std::move(run) : ScreenDesignerRun(runDialog<desigtree, &desigtree::m_tree>);
}

void SetWebDesignerRun(ScreenDesignerRun run)
{
    webRun() = run ? std::move(run) : ScreenDesignerRun(runDialog<desghtm, &desghtm::m_section>);
}
