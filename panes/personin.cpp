#include "personin.h"

personin::personin(QWidget *parent) : FormPane(parent) {}

void personin::OnInitialUpdate() {}

bool personin::onCommand(int id)
{
    return false;
}

void personin::OnFormAction(const FormActionEvent &e) {}
