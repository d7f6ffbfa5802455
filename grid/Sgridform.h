#pragma once
// The grid pane: a configurable data grid over the rows of the screen's main grid settings.

#include "GridFormPane.h"

class Sgridform : public GridFormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Sgridform(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;
    bool CanCloseForm() override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
