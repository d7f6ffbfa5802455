#pragma once
// The personnel change form.

#include "personin.h"

class perchang : public personin
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit perchang(QWidget *parent = nullptr);
};
