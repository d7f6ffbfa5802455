#pragma once
// The piece-work entry pane (template 365): date, worker, order, job sheet, process and
// quantity (or a scanned barcode), saved into prodamount by Enter in the last field. Drop-down
// lists and type-ahead pick lists help with order, job sheet and process, an initials search
// with the worker and a calendar with the date; the fields stand in the daily-report or the
// flow-card arrangement. The save itself is inrecordsave.

#include "FormPane.h"
#include "inrecordsave.h"

#include "grid/gridlist.h"

#include <QPointer>
#include <QString>

#include <array>

class CChildFrame;
class DropdownCombo;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class datectrl;

class inrecord : public FormPane
{
    Q_OBJECT

public:
    enum ControlId {
        IDC_DATE = 1092,
        IDC_WORKER = 1091,
        IDC_ORDER = 1364,
        IDC_JOBSHEET = 1369,
        IDC_PROCESS = 1003,
        IDC_QUANTITY = 1078,
        IDC_LABEL1 = 1065,
        IDC_LABEL2 = 1339,
        IDC_LABEL3 = 1067,
        IDC_LABEL4 = 1341,
        IDC_LABEL5 = 1069,
        IDC_LABEL6 = 1389,
        IDC_DAILY = 1390,
        IDC_FLOWCARD = 1388,
    };
    // The result codes of the order and process pick lists (worker, job sheet and date are
    // shared codes).
    enum { PICK_ORDER = 2, PICK_PROCESS = 3 };

    Q_INVOKABLE explicit inrecord(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool onCommand(int id) override;

    void ArrangeFields();
    void SaveRecord();

    // What a pick of code puts into its field; the cut rules of the pick lists.
    static QString PickedText(int code, const QString &text);

    QWidget *field(EntryField f) const;
    QLabel *label(int id) const;

    CChildFrame *m_frame = nullptr;
    QPointer<datectrl> m_calendar;
    gridlist m_pickList;
    int m_arrangement = 0;
    std::array<QString, 27> m_initials;
    inrecordsave m_save;

    QLineEdit *m_date;
    QLineEdit *m_worker;
    DropdownCombo *m_order;
    DropdownCombo *m_jobSheet;
    DropdownCombo *m_process;
    QLineEdit *m_quantity;
    std::array<QLabel *, 6> m_labels;
    QRadioButton *m_daily;
    QRadioButton *m_flowCard;

protected:
    void OnFormAction(const FormActionEvent &e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QString screenIni() const;
    QString setting(const QString &key, const QString &def) const;
    void moveFocus(bool forward);
    void focusField(QWidget *w, bool select);

    // The Enter rules of the fields; true when the key is handled.
    bool FindWorkerByInitials(bool ctrl);
    bool OpenCalendar(bool ctrl);
    bool OpenOrderList(bool ctrl);
    bool OpenProcessList(bool ctrl);
    bool OpenJobSheetList(bool ctrl);
    void showPickList(QWidget *above, const QString &sql, int height, int code);

    void OnOrderDropDown();
    void OnJobSheetDropDown();
    void OnProcessDropDown();
    void fillDropDown(QComboBox *combo, const QString &key);

    void OnFlowCardMode();
    void OnDailyMode();
};
