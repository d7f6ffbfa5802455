#include "tarnhtm.h"

tarnhtm::tarnhtm(QWidget *parent) : FormPane(parent) {}

void tarnhtm::OnInitialUpdate() {}

bool tarnhtm::onCommand(int id)
{
    return false;
}

void tarnhtm::OnFormAction(const FormActionEvent &e) {}
