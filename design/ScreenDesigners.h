#pragma once
// Opening the screen designers from a screen's panes: desigtree by the tree pane's command
// 32930 ID_DESIGN_TREE, desghtm by the web pane's command 32942 ID_DESIGN_WEB. Both edit the
// screen settings file "dt" + the screen's main grid name, in the pane's own section.

#include <QString>

#include <functional>

class QWidget;

// For the designer account only (the commands are enabled for no one else, but a posted
// command reaches the handler all the same): makes sure the screen settings file is a
// prepared one (PrepareScreenSettingsFile), then runs the dialog modally on it and section
// ("tree" or "tree1"; "htm1" or "htm2"). Nothing happens after it closes: the panes read the
// keys again at their next build or refresh. Returns whether the dialog ran.
bool OpenTreeDesigner(const QString &mainGridName, const QString &section, QWidget *parent);
bool OpenWebDesigner(const QString &mainGridName, const QString &section, QWidget *parent);

// The modal runs of the dialogs on a file base name and a section. A test sets other ones;
// nullptr restores them.
using ScreenDesignerRun =
    std::function<void(const QString &fileName, const QString &section, QWidget *parent)>;
void SetTreeDesignerRun(ScreenDesignerRun run);
void SetWebDesignerRun(ScreenDesignerRun run);
