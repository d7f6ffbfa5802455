#pragma once
// The personnel entry form.

#include "FormPane.h"

class personin : public FormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit personin(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
