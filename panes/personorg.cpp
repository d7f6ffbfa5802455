#include "personorg.h"

#include "depart.h"

namespace {

void runEditor(QWidget *parent)
{
    depart dialog(parent);
    dialog.DoModal();
}

OrganisationEditorRun &editorRun()
{
    static OrganisationEditorRun run = runEditor;
    return run;
}

} // namespace

void RunOrganisationEditor(QWidget *parent)
{
    editorRun()(parent);
}

void SetOrganisationEditorRun(OrganisationEditorRun run)
{
    editorRun() = run ? std::move(run) : OrganisationEditorRun(runEditor);
}
