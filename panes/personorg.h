#pragma once
// The organisation editor (depart) as the personnel forms open it when strust is empty.

class QWidget;

#include <functional>

// Opens the organisation editor modally over parent. The editor is not built yet: until it is,
// nothing opens. A test sets a run of its own; nullptr restores the program's.
void RunOrganisationEditor(QWidget *parent);
using OrganisationEditorRun = std::function<void(QWidget *parent)>;
void SetOrganisationEditorRun(OrganisationEditorRun run);
