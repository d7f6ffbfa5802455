#pragma once
// The inputs a grid-form pane gives every report frame it prints through: its rows and
// column table and the print settings of its form settings file.

#include <QRect>
#include <QString>

#include <functional>

class GridFormPane;
class Sreportfrm;

// The main frame's rectangle, which a new report frame takes.
QRect MainFrameRect();

// Rows, column table, the caption section ([report] Section2), the grouping and sorting
// values, the three footers (every "," a line break), the title as a formula literal, the
// font, caption rows, thousands flag and hbbs text. expand is the pane's macro layer for the
// values it names.
void FillReportInputs(GridFormPane &pane, Sreportfrm &frame,
                      const std::function<QString(const QString &)> &expand);
