#pragma once
// The second grid pane: the grid pane on the screen's second grid settings.

#include "Sgridform.h"

class Sgridform1 : public Sgridform
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Sgridform1(QWidget *parent = nullptr);

    // Takes the screen's second grid name.
    QString BindParentFrame() override;
};
