#pragma once
// The web pane: shows the screen's configured page.

#include "FormPane.h"

class tarnhtm : public FormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit tarnhtm(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;

protected:
    void OnFormAction(const FormActionEvent &e) override;
};
