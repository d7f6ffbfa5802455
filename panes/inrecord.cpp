#include "inrecord.h"

inrecord::inrecord(QWidget *parent) : FormPane(parent) {}

void inrecord::OnInitialUpdate() {}

bool inrecord::onCommand(int id)
{
    return false;
}

void inrecord::OnFormAction(const FormActionEvent &e) {}
