#pragma once
// The second tree pane of a layout: the tree pane on section [tree1]. Its start item sets the
// frame's tree filter without telling any pane.

#include "tarntree.h"

class tarntree1 : public tarntree
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit tarntree1(QWidget *parent = nullptr);
};
