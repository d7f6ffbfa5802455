#pragma once
// The stock document pane (by default the material receipt note) on dialog template 370,
// "材料入库单": pane 1 of layout 12 and pane 2 of layout 13. Its paper never scrolls.

#include "DocumentForm.h"

class mcertif : public DocumentFormPane
{
    Q_OBJECT

public:
    static constexpr int IDD = 370;
    enum ControlId {
        IDC_PAPER = 1331,
        IDC_COMPANY = 1329,
        IDC_TITLE = 1054,
        IDC_SUPPLIER_LABEL = 1336,
        IDC_SUPPLIER = 1318,
        IDC_ORDER_LABEL = 1060,
        IDC_ORDER = 1397,
        IDC_DATE_LABEL = 1398,
        IDC_DATE = 1020,
        IDC_DATE_COVER = 1076,
        IDC_NUMBER_LABEL = 1396,
        IDC_NUMBER = 1091,
        IDC_NEW_NUMBER = 1007,
        IDC_AUTO = 1012,
        IDC_OPTION = 1090,
        IDC_OPTION_CAPTION = 1028,
        IDC_VOID = 1399,
        IDC_SPARE_COMBO = 1364,
        IDC_FOOTER = 1325,
    };

    Q_INVOKABLE explicit mcertif(QWidget *parent = nullptr);

    static constexpr int ID_FORM_STORESETTINGS = 32931;

    // Fills (clear false) or empties (clear true) the paper header: labels, switches and the
    // footer always; the values from the header query [form] puttext, in which %listsele% is
    // listValue. A stored number disables the number edit and "..".
    void LoadDocumentHeader(const QString &listValue, bool clear);
    // "..": the next number of the date's month into the number edit; false only after a
    // database failure. A month that month-end processing closed is refused.
    bool MakeDocumentNumber();
    void OnNewDocumentNumber();
    // The date's calendar closed: a new document loses its number, a stored one has its month
    // checked; a refused date goes back to the one the picker had when the calendar opened.
    void OnDateCloseUp();
    // The option combo opens: its list from [form] comtext (%cur% the typed text with Shift) or
    // from [commbom] com0 to com19 of the grid base file, sorted.
    void OnDropDownOption();
    void FillOptionList(bool shift);
    // Command 32915: [form] puttext1 chooses the settings page, then the action treemsg.
    void SelectVariantByQuery();

    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

protected:
    QList<DocumentMacro> DocumentMacros() const override;
    // The template of [format] reportname, the date, order, supplier and number lines, and
    // with report\receive.rpt the order's address, contact and mobile from ordreve.
    bool FillReportHeader(Sreportfrm &frame) override;
    void BuildReport(Sreportfrm &frame, int mode) override;
    bool LogsInsertFailure() const override { return true; }
    void LoadFormHeader(const QString &listValue, bool clear) override;
    void OnCalendarClosed(int id) override;
    void OnComboDropDown(int id) override;
    // The stock document reads no pop-up captions: its menu is empty.
    void SetUpPaper() override;
    QList<int> PaperControls() const override;
    QString DefaultEmptyCondition() const override;
};
