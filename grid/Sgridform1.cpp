/*
 * Binds the grid pane to its parent frame's second grid name.
 */
#include "Sgridform1.h"

#include "CChildFrame.h"

Sgridform1::Sgridform1(QWidget *parent) : Sgridform(parent) {}

QString Sgridform1::BindParentFrame()
{
    m_frame = parentFrame();
    // Without a parent frame the name is empty.
    m_name = m_frame ? m_frame->m_subGridName : QString();
    return m_name;
}
