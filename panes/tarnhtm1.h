#pragma once
// The second web pane.

#include "tarnhtm.h"

class tarnhtm1 : public tarnhtm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit tarnhtm1(QWidget *parent = nullptr);
};
