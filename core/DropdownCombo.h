#pragma once
// A combo box that tells its dialog before its list opens, so that the list can be filled
// anew at every drop-down (the combo boxes of the month choice and the design dialogs).

#include <QComboBox>

#include <functional>

class DropdownCombo : public QComboBox
{
public:
    DropdownCombo(std::function<void()> onDropdown, QWidget *parent)
        : QComboBox(parent), m_onDropdown(std::move(onDropdown))
    {
    }
    void showPopup() override
    {
        if (m_onDropdown)
            m_onDropdown();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_onDropdown;
};
