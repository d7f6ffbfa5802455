#pragma once
// The calendar pop-up (dialog 364): a borderless window filled by one month calendar (1022),
// opening on today. A clicked day is posted to the owner as "Y/M/D" without leading zeros,
// Enter posts the selected day as "YYYY/MM/DD"; the arrow keys move the selection by a day
// (left, right) or a week (up, down). Losing the focus closes it without a result.
//
// The owner makes a new datectrl for every opening and keeps a guarded pointer to the last
// one: set m_cellMode, m_owner and an empty m_text; Create; move it to its place (the size
// stays); show it. The posted event carries a copy of the text, so the pop-up deletes itself
// when its window closes.

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>

class QCalendarWidget;

class datectrl : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 364;
    enum ControlId { IDC_CALENDAR = 1022 };

    explicit datectrl(QWidget *parent = nullptr);

    QString m_text;            // the date text built for the owner
    QPointer<QWidget> m_owner; // receives the result
    bool m_cellMode = false;   // true: FA_CELL_PICKED for a grid cell; false: PICK_DATE

    // Makes the pop-up window, hidden, as a window of parent (the owner when null) and runs
    // OnInitDialog.
    bool Create(QWidget *parent = nullptr);
    void OnInitDialog();

    // A day was clicked: posted without leading zeros.
    void OnCalendarSelect();
    // Enter: posted with two-digit month and day.
    void OnCalendarEnter();

    QCalendarWidget *calendar() const { return m_calendar; }

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool event(QEvent *e) override;

private:
    void post(const QString &text);

    QCalendarWidget *m_calendar;
};
