#pragma once
// The purchase order pane on dialog template 369, "购货订单": pane 1 of layout 11. Its paper
// scrolls when the pane is smaller than the template.

#include "DocumentForm.h"

class morder : public DocumentFormPane
{
    Q_OBJECT

public:
    static constexpr int IDD = 369;
    enum ControlId {
        IDC_PAPER = 1072,
        IDC_COMPANY = 1327,
        IDC_TITLE = 1052,
        IDC_SUPPLIER = 1315,
        IDC_CONTACT = 1312,
        IDC_PHONE = 1313,
        IDC_FAX = 1316,
        IDC_MOBILE = 1317,
        IDC_ADDRESS = 1314,
        IDC_SELECT_SUPPLIER = 1007,
        IDC_NUMBER_LABEL = 1395,
        IDC_DATE_LABEL = 1066,
        IDC_DELIVERY_LABEL = 1322,
        IDC_NUMBER = 1091,
        IDC_NEW_NUMBER = 1008,
        IDC_DATE = 1020,
        IDC_DELIVERY = 1021,
        IDC_TERMS = 1092,
        IDC_SIGN_MAKER = 1068,
        IDC_SIGN_MANAGER = 1324,
        IDC_SIGN_PURCHASE_HEAD = 1320,
        IDC_SIGN_BUYER = 1071,
        IDC_STATUS = 1399,
    };

    Q_INVOKABLE explicit morder(QWidget *parent = nullptr);

    // The header query when [form] puttext is not set: the supplier named %listsele% from
    // mclitable, null order fields, and the terms [form] say.
    static QString DefaultHeaderQuery(const QString &say);

    // Fills (clear false) or empties (clear true) the order header; m_headerTexts[0] is the
    // supplier code, the first column of the header query.
    void ShowOrderHeader(const QString &listValue, bool clear);
    // "选": the supplier pick list ([form] listtext) under the supplier line, listhight rows of
    // 20 pixels high; the pick comes back as FA_LIST_PICKED.
    void OnSelectSupplier();
    // "...": the next number of the order date's month; a supplier first.
    bool MakeOrderNo();
    void OnNewOrderNo();
    void OnOrderDateCloseUp();
    void OnDeliveryDateCloseUp();

    bool onCommand(int id) override;

protected:
    QList<DocumentMacro> DocumentMacros() const override;
    // The supplier's six lines, the order number, the order date and the terms.
    bool FillReportHeader(Sreportfrm &frame) override;
    void BuildReport(Sreportfrm &frame, int mode) override;
    void LoadFormHeader(const QString &listValue, bool clear) override;
    // The supplier's lines first, then the action listng.
    void OnListPicked(const QString &text) override;
    void OnCalendarClosed(int id) override;
    // The supplier caption, the company line and title, the number and terms edits, the
    // supplier and number buttons by [form] showbutton. The pop-up captions are the grid
    // pane's, with the %dp% rule.
    void SetUpPaper() override;
    QList<int> PaperControls() const override;
    QString DefaultEmptyCondition() const override;

private:
    QString m_loadedNumber; // the number the last header query gave
};
