/*
 * Keeps one replaceable callback in a function-local static; opening the editor calls it, and an
 * empty callback makes that call do nothing.
 */
#include "personorg.h"

namespace {

OrganisationEditorRun &editorRun()
{
    static OrganisationEditorRun run;
    return run;
}

} // namespace

void RunOrganisationEditor(QWidget *parent)
{
    if (editorRun())
        editorRun()(parent);
}

void SetOrganisationEditorRun(OrganisationEditorRun run)
{
    editorRun() = std::move(run);
}
