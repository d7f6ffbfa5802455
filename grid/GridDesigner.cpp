/*
 * Checks the account, then calls a replaceable run function held in one process-wide slot. The
 * default run copies the input's fields into a desig1 and blocks in DoModal.
 */
#include "GridDesigner.h"

#include "Globals.h"
#include "design/desig1.h"

namespace {

void runDesigner(const GridDesignerInput &input, QWidget *parent)
{
    desig1 dialog(parent);
    dialog.m_formName = input.formName;
    dialog.m_column = input.column;
    dialog.m_lastColumn = input.lastColumn;
    dialog.DoModal();
}

GridDesignerRun &designerRun()
{
    static GridDesignerRun run = runDesigner;
    return run;
}

} // namespace

bool OpenGridDesigner(const GridDesignerInput &input, QWidget *parent)
{
    if (g_userName != DESIGNER_ACCOUNT)
        return false;
    designerRun()(input, parent);
    return true;
}

void SetGridDesignerRun(GridDesignerRun run)
{
    // Calling an empty std::function throws, so the default goes back in.
    designerRun() = run ? std::move(run) : GridDesignerRun(runDesigner);
}
