#include "GridDesigner.h"

#include "Globals.h"
#include "MessageBox.h"

namespace {

const QString kNotYetAvailable = QStringLiteral("“%1”尚未开放，请等待后续版本。");
const QString kGridDesignerCaption = QStringLiteral("网格控件参数设置");

void runPlaceholder(const GridDesignerInput &, QWidget *)
{
    AfxMessageBox(kNotYetAvailable.arg(kGridDesignerCaption));
}

GridDesignerRun &designerRun()
{
    static GridDesignerRun run = runPlaceholder;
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
    designerRun() = run ? std::move(run) : GridDesignerRun(runPlaceholder);
}
