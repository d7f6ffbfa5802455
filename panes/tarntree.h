#pragma once
// The tree pane: its selection sets the screen's tree filter.

#include "FormPane.h"

class tarntree : public FormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit tarntree(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
