/*
 * Constructs the grid pane; its behaviour comes from GridFormPane.
 */
#include "Sgridform.h"

Sgridform::Sgridform(QWidget *parent) : GridFormPane(parent) {}
