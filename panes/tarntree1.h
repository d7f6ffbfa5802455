#pragma once
// The second tree pane.

#include "tarntree.h"

class tarntree1 : public tarntree
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit tarntree1(QWidget *parent = nullptr);
};
