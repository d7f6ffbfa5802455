#pragma once
// The value filter dialog (dialog 333, "筛选条件"): beside the grid's top right corner, three
// editable lists for one column: equal to (one value or several separated by commas), from
// and to. Each list offers the column's distinct values, filled anew at every drop-down; OK
// keeps the three texts, trimmed, as the condition.
//
// Its controls carry their dialog ids as object names ("1364", "1003", "1369", the labels
// "1400", "1382", "1010").

#include "ValueFilter.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class popsele : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 333;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_EQUAL = 1364,
        IDC_LOWER = 1003,
        IDC_UPPER = 1369,
        IDC_EQUAL_LABEL = 1400,
        IDC_LOWER_LABEL = 1382,
        IDC_UPPER_LABEL = 1010,
    };

    explicit popsele(QWidget *parent = nullptr);

    // Set by the opener before the dialog is shown.
    QRect m_gridRect;   // the grid control's rectangle on the screen
    QString m_caption;  // the caption of the column
    std::function<QStringList()> m_listValues; // the column's distinct values, smallest first
    // The result: empty at construction and after Cancel.
    ValueCondition m_condition;

    // Set-up, then the modal run; IDOK or IDCANCEL.
    int DoModal();
    // Labels from the caption, the place beside the grid, the focus on OK.
    void OnInitDialog();
    // A list opens: it is filled anew with the values.
    void OnDropdown(QComboBox *list);
    // "确定": the condition from the three edit texts, then OK.
    void OnOK();

    QComboBox *equalBox() const { return m_equal; }
    QComboBox *lowerBox() const { return m_lower; }
    QComboBox *upperBox() const { return m_upper; }
    QPushButton *okButton() const { return m_ok; }

protected:
    // Enter anywhere but on OK moves to the next control.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_equal;
    QComboBox *m_lower;
    QComboBox *m_upper;
    QLabel *m_equalLabel;
    QLabel *m_lowerLabel;
    QLabel *m_upperLabel;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
