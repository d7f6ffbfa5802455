#pragma once
// The date pane (dialog 314): one of four date selectors, chosen by the screen's date kind
// (m_dateKind): 1 a date, 2 a date range, 3 a month, 4 a month range; any other kind shows
// nothing. It writes the child frame's m_date (%tim%), m_dateFrom (%timstart%) and m_dateTo
// (%timend%) and tells a grid pane of the screen to reload, by [tree] message of the screen
// settings file.
//
// Its controls carry their dialog ids as object names ("1386", "1364", ...).

#include "FormPane.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;

class Sdateform : public FormPane
{
    Q_OBJECT

public:
    static constexpr int IDD = 314;
    enum ControlId {
        IDC_TITLE = 1082,      // label of kinds 1 and 3, showing m_dateTitle
        IDC_DATE = 1386,       // kind 1: the date
        IDC_FROM_LABEL = 1041, // kinds 2 and 4: "起始时间"
        IDC_TO_LABEL = 1387,   // kinds 2 and 4: "终止时间"
        IDC_DATE_FROM = 1020,  // kind 2
        IDC_DATE_TO = 1021,    // kind 2
        IDC_MONTH = 1364,      // kind 3: the month
        IDC_MONTH_FROM = 1090, // kind 4
        IDC_MONTH_TO = 1003,   // kind 4
        IDC_SELECTOR = 1033,   // "时间选择器", never shown
    };

    Q_INVOKABLE explicit Sdateform(QWidget *parent = nullptr);

    // Keeps the parent frame and the kind, then SetUpDateControls. Posts nothing.
    void OnInitialUpdate() override;

    // Shows the controls of the kind and writes the frame texts of its set-up. A month range
    // asks the server's date: when that fails the program ends (GetServerDate).
    void SetUpDateControls();

    // Refills month list 1364, 1090 or 1003 (done at each drop-down). The list ends up empty
    // when the first month kept in contrast row 77 is no date or the server's time cannot be
    // read; both are reported. Nothing is chosen afterwards.
    void FillMonthList(int id);

    // Writes the frame texts of the kind, then posts FA_DATE_CHANGED ([grid] screen "yes" or
    // missing) or FA_LOAD_BLANK to pane 1 ([tree] message "10" to "12", the default "10") or
    // pane 2 ("20" to "22"); any other message value posts nothing.
    void ApplyDates();

    // The entries of month list id, newest first, for the first month kept in row 77 and
    // the server's time: from the month of the first month ("0": 2012/01/01 for 1364,
    // 2011/01/01 for the month-range lists) in 28-day steps to 90 days after serverNow.
    // Nothing when the first month is no date.
    static std::optional<QStringList> MonthEntries(int id, const QString &firstMonth,
                                                   const QDateTime &serverNow);

    // The query of the server's time; a test replaces it to make the read fail.
    static QString s_serverTimeSql;

    int kind() const { return m_kind; }
    QLabel *label(int id) const;
    QDateEdit *picker(int id) const;
    QComboBox *monthList(int id) const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The focus reached the pane: the standard toolbar's save, cancel and delete buttons get
    // their default images.
    void OnSetFocus();
    void OnMonthCloseUp(int id);
    void OnPickerCloseUp(int id);
    void layOutControls();
    void showControls(std::initializer_list<int> ids);
    QString *frameTextOf(int pickerId) const;
    static QString chosenText(const QComboBox *list);

    CChildFrame *m_frame = nullptr;
    int m_kind = 0;
    bool m_controlsMade = false;
};
