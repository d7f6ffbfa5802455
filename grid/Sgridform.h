#pragma once
// The grid pane: a configurable data grid over the rows of the screen's main grid settings.
// Everything it does is the grid-form family's (GridFormPane).

#include "GridFormPane.h"

class Sgridform : public GridFormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Sgridform(QWidget *parent = nullptr);
};
