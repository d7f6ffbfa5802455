#include "tarntree.h"

tarntree::tarntree(QWidget *parent) : FormPane(parent) {}

void tarntree::OnInitialUpdate() {}

bool tarntree::onCommand(int id)
{
    return false;
}

void tarntree::OnFormAction(const FormActionEvent &e) {}
