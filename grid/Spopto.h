#pragma once
// The totals pop-up (dialog 332): four choices of the report's totals for the selected grid
// columns, at the grid's top right corner. It opens on "不合计"; OK keeps the chosen mode,
// Cancel or the loss of the focus ends it without one.
//
// Its controls carry their dialog ids as object names (radio buttons "1390", "1366", "1009",
// "1383").

#include <QDialog>
#include <QRect>

class QRadioButton;

class Spopto : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 332;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_NONE = 1390,
        IDC_SUBTOTALS = 1366,
        IDC_TOTALS = 1009,
        IDC_GRAND_TOTAL = 1383,
    };

    explicit Spopto(QWidget *parent = nullptr);

    int m_mode = 0;    // 0 no totals, 1 subtotals, 2 and totals, 3 and the grand total
    QRect m_gridRect;  // the grid control's rectangle on the screen, set by the opener

    // Set-up, then the modal run; IDOK or IDCANCEL.
    int DoModal();
    // "不合计" checked, mode 0, the place beside the grid.
    void OnInitDialog();

    QRadioButton *modeButton(int mode) const { return m_buttons[mode]; }

protected:
    // OnKillFocusClose: the pop-up goes when another window becomes active.
    void changeEvent(QEvent *e) override;
    void done(int r) override;

private:
    QRadioButton *m_buttons[4];
    bool m_ending = false; // OK or Cancel is closing the pop-up
};
