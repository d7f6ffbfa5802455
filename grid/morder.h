#pragma once
// The purchase order pane.

#include "GridFormPane.h"

class morder : public GridFormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit morder(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;
    bool CanCloseForm() override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
