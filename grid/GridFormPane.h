#pragma once
// What the grid-form family (Sgridform, Sgridform1, mcertif, morder) has in common as panes of
// a working screen: the parent frame and settings name that BindParentFrame takes, and the
// close check that the child frame asks before the screen closes.

#include "FormPane.h"

#include <QString>

#include <functional>

class GridFormPane : public FormPane
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit GridFormPane(QWidget *parent = nullptr);

    // Stores the parent child frame in m_frame and its main grid name in m_name; returns the
    // name.
    virtual QString BindParentFrame();

    // True when the pane may close.
    virtual bool CanCloseForm();

    // Test switch: when set, CanCloseForm answers with its result.
    std::function<bool()> m_closeCheckForTest;

    CChildFrame *m_frame = nullptr;
    QString m_name;
};
