/*
 * Hands the section htm2 to tarnhtm and adds no behaviour.
 */
#include "tarnhtm1.h"

tarnhtm1::tarnhtm1(QWidget *parent) : tarnhtm(QStringLiteral("htm2"), parent) {}
