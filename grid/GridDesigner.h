#pragma once
// Opening the grid designer (desig1) for a form: the handler of command 32938 ID_DESIGN_GRID
// in the grid panes, the document panes and the personnel forms.

#include <QString>

#include <functional>

class QWidget;

// What the grid designer is given before it opens.
struct GridDesignerInput
{
    QString formName;   // base name of the form settings file: the caption and the file edited
    int column = 0;     // the grid's SelStartCol; -1 when no column is selected
    int lastColumn = 0; // the grid's SelEndCol
};

// Runs the grid designer modally with input, for the designer account only: the command is
// enabled for no one else, but a posted command, a toolbar button or a key reaches the
// handler all the same, so the account is checked here too. The opener does nothing after
// the dialog closes. Returns whether the dialog ran.
bool OpenGridDesigner(const GridDesignerInput &input, QWidget *parent);

// The modal run of the dialog: desig1 with the input. A test sets another one; nullptr
// restores it.
using GridDesignerRun = std::function<void(const GridDesignerInput &, QWidget *parent)>;
void SetGridDesignerRun(GridDesignerRun run);
