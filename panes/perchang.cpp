#include "perchang.h"

perchang::perchang(QWidget *parent) : personin(parent) {}
