#pragma once
// The stock document pane (by default the material receipt note).

#include "GridFormPane.h"

class mcertif : public GridFormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit mcertif(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;
    bool CanCloseForm() override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
