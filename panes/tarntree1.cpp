/*
 * Adds only a section name; tarntree supplies all the behaviour.
 */
#include "tarntree1.h"

tarntree1::tarntree1(QWidget *parent) : tarntree(QStringLiteral("tree1"), parent) {}
