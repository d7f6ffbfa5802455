#include "Sgridform.h"

Sgridform::Sgridform(QWidget *parent) : GridFormPane(parent) {}

void Sgridform::OnInitialUpdate()
{
    BindParentFrame();
}

bool Sgridform::onCommand(int id)
{
    return false;
}

bool Sgridform::CanCloseForm()
{
    return GridFormPane::CanCloseForm();
}

void Sgridform::OnFormAction(const FormActionEvent &e) {}
