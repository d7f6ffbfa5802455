#pragma once
// The second web pane of a screen: the web pane with the settings of section htm2.

#include "tarnhtm.h"

class tarnhtm1 : public tarnhtm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit tarnhtm1(QWidget *parent = nullptr);
};
