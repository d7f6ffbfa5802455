#include "Sdateform.h"

Sdateform::Sdateform(QWidget *parent) : FormPane(parent) {}

void Sdateform::OnInitialUpdate() {}

bool Sdateform::onCommand(int id)
{
    return false;
}

void Sdateform::OnFormAction(const FormActionEvent &e) {}
