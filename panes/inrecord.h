#pragma once
// The piece-work entry pane.

#include "FormPane.h"

class inrecord : public FormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit inrecord(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
