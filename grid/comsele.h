#pragma once
// The month choice (dialog 367): a prompt and an editable combo box; the user picks an entry
// of its list or types a value. With no list query the list offers the months ("yyyy-MM")
// from the first month kept in contrast row 77 to about three months after the server's date,
// the newest first (the month processing); with one, column 0 of the query's rows, the last
// row on top (a grid action's %comsele%). The list is filled anew at every drop-down.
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
    QString m_listSql; // the list query, its macros expanded; empty: the month list

    // OnInitDialog, then the modal run.
    int DoModal();
    void OnInitDialog();
    // The list opens: it is filled anew.
    void OnDropdown();
    // "确定": the text of the edit field, trimmed, becomes m_result.
    void OnOK();

    QComboBox *valueBox() const { return m_value; }

    // The months from start to end: the start month, then the month of each 28-day step
    // that lands in a new month while the step before is not after end, the newest first.
    // A start after end gives the start month only.
    static QStringList MonthList(const QDate &start, const QDate &end);
    // The month list from the start text of contrast row 77 to the server's date plus 90 days.
    static QStringList MonthList(const QString &startText, const QDate &serverDate);
    // The start date of the month list: the text as a date with '-' or '/' between its
    // parts, with or without leading zeros or a time part. "0", an empty text (no row 77) and
    // a text that is no date stand for 2013/01/01.
    static QDate StartDate(const QString &startText);
    // The platform's date conversion of a text, as the start text is read: the date part,
    // with '-' or '/' between its parts; an invalid date for a text that is no date.
    static QDate TextToDate(const QString &text);

private:
    void fillFromQuery();
    void fillMonths();

    QLabel *m_prompt;
    QComboBox *m_value;
};
