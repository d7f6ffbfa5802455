#include "morder.h"

morder::morder(QWidget *parent) : GridFormPane(parent) {}

void morder::OnInitialUpdate()
{
    BindParentFrame();
}

bool morder::onCommand(int id)
{
    return false;
}

bool morder::CanCloseForm()
{
    return GridFormPane::CanCloseForm();
}

void morder::OnFormAction(const FormActionEvent &e) {}
