#pragma once
// The month choice (dialog 367): a prompt and an editable combo box whose list offers the
// months ("yyyy-MM") from the first month kept in contrast row 77 to about three months after
// the server's date, the newest first. The user picks a month or types one.
//
// Its controls carry their dialog ids as object names ("1027", "1364").

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

class comsele : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 367;
    enum ControlId { IDC_OK = 1, IDC_CANCEL = 2, IDC_PROMPT = 1027, IDC_VALUE = 1364 };

    explicit comsele(QWidget *parent = nullptr);

    QString m_result;  // the chosen or typed value, trimmed; empty after Cancel
    QString m_caption; // the prompt

    // OnInitDialog, then the modal run.
    int DoModal();
    void OnInitDialog();
    // The list opens: it is filled anew.
    void OnDropdown();
    // "确定": the text of the edit field, trimmed, becomes m_result.
    void OnOK();

    QComboBox *valueBox() const { return m_value; }

    // The month list from the start text of contrast row 77 ("0" stands for 2013/01/01) to
    // the server's date plus 90 days: the start month, then the month of each 28-day step
    // that lands in a new month, the newest first.
    static QStringList MonthList(const QString &startText, const QDate &serverDate);

private:
    QLabel *m_prompt;
    QComboBox *m_value;
};
