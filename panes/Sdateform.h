#pragma once
// The date pane: sets the screen's date or date range.

#include "FormPane.h"

class Sdateform : public FormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Sdateform(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
