#include "mcertif.h"

mcertif::mcertif(QWidget *parent) : GridFormPane(parent) {}

void mcertif::OnInitialUpdate()
{
    BindParentFrame();
}

bool mcertif::onCommand(int id)
{
    return false;
}

bool mcertif::CanCloseForm()
{
    return GridFormPane::CanCloseForm();
}

void mcertif::OnFormAction(const FormActionEvent &e) {}
