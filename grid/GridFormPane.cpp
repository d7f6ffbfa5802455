#include "GridFormPane.h"

#include "CChildFrame.h"

GridFormPane::GridFormPane(QWidget *parent) : FormPane(parent) {}

QString GridFormPane::BindParentFrame()
{
    m_frame = parentFrame();
    m_name = m_frame ? m_frame->m_mainGridName : QString();
    return m_name;
}

bool GridFormPane::CanCloseForm()
{
    if (m_closeCheckForTest)
        return m_closeCheckForTest();
    return true;
}
