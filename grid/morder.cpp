/*
 * Lays out the purchase order pane from a fixed control table and adjusts it to the form's
 * settings. The constructor builds the controls and connects the two buttons that start a supplier
 * choice and a new number. SetUpPaper then overwrites template texts and decides from the settings
 * which controls the user may use, so it needs the built controls. The remaining overrides tell
 * the base class which controls lie on the paper and which condition selects no numbered order.
 */
#include "morder.h"

#include "Globals.h"
#include "IniFiles.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using C = DocumentFormPane::TemplateControl;

// The section SetUpPaper reads for the supplier caption, the terms lock and the buttons; the title
// comes from section report instead.
const QString kForm = QStringLiteral("form");

// Template 369, 540 by 479 dialog units. The header reads as the printed order does: the
// company line and title, the supplier with his contact lines on the left, the number and the
// two dates on the right; then the lines, the terms and the signatures.
const C kTemplate[] = {
    {morder::IDC_PAPER, C::Frame, QRect(29, 0, 483, 467)},
    {morder::IDC_COMPANY, C::CentredLabel, QRect(39, 8, 463, 12), "公司名称"},
    {morder::IDC_TITLE, C::CentredLabel, QRect(39, 22, 463, 18), "购货订单"},
    {morder::IDC_SUPPLIER, C::Label, QRect(40, 48, 230, 10), "供应商："},
    {morder::IDC_SELECT_SUPPLIER, C::Button, QRect(272, 46, 16, 12), "选"},
    {morder::IDC_NUMBER_LABEL, C::Label, QRect(330, 48, 38, 10), "订单号"},
    {morder::IDC_NUMBER, C::Edit, QRect(370, 46, 110, 12)},
    {morder::IDC_NEW_NUMBER, C::Button, QRect(482, 46, 18, 12), "..."},
    {morder::IDC_CONTACT, C::Label, QRect(40, 62, 230, 10), "联系人："},
    {morder::IDC_DATE_LABEL, C::Label, QRect(330, 62, 38, 10), "订货日期"},
    {morder::IDC_DATE, C::DatePicker, QRect(370, 60, 110, 12)},
    {morder::IDC_PHONE, C::Label, QRect(40, 76, 230, 10), "电话："},
    {morder::IDC_DELIVERY_LABEL, C::Label, QRect(330, 76, 38, 10), "交货期限"},
    {morder::IDC_DELIVERY, C::DatePicker, QRect(370, 74, 110, 12)},
    {morder::IDC_FAX, C::Label, QRect(40, 90, 230, 10), "传 真："},
    {morder::IDC_STATUS, C::Label, QRect(330, 90, 170, 10)},
    {morder::IDC_MOBILE, C::Label, QRect(40, 104, 230, 10), "手 机:"},
    {morder::IDC_ADDRESS, C::Label, QRect(40, 118, 460, 10), "地址："},
    {GridFormPane::IDC_GRID, C::Grid, QRect(40, 134, 461, 236)},
    {morder::IDC_TERMS, C::MultiEdit, QRect(40, 376, 461, 62)},
    {morder::IDC_SIGN_MAKER, C::Label, QRect(40, 446, 60, 10), "厂商签章", true},
    {morder::IDC_SIGN_MANAGER, C::Label, QRect(160, 446, 60, 10), "  总经理", true},
    {morder::IDC_SIGN_PURCHASE_HEAD, C::Label, QRect(280, 446, 60, 10), "采购部长", true},
    {morder::IDC_SIGN_BUYER, C::Label, QRect(400, 446, 60, 10), "采购员", true},
};

} // namespace

morder::morder(QWidget *parent) : DocumentFormPane(parent)
{
    // The last argument lets the paper scroll in a small pane, where mcertif passes false. Both
    // connect calls look up buttons this call creates, so they must come after it.
    BuildTemplate(kTemplate, QSize(540, 479), true);
    connect(control<QPushButton>(IDC_SELECT_SUPPLIER), &QPushButton::clicked, this,
            &morder::OnSelectSupplier);
    connect(control<QPushButton>(IDC_NEW_NUMBER), &QPushButton::clicked, this,
            &morder::OnNewOrderNo);
}

QList<int> morder::PaperControls() const
{
    // Names every control of kTemplate; a new table row needs its id added here as well to count
    // as part of the paper.
    return {IDC_PAPER,         IDC_COMPANY,      IDC_TITLE,       IDC_SUPPLIER,
            IDC_PHONE,         IDC_FAX,          IDC_CONTACT,     IDC_MOBILE,
            IDC_ADDRESS,       IDC_NUMBER_LABEL, IDC_DATE_LABEL,  IDC_DELIVERY_LABEL,
            IDC_SIGN_MAKER,    IDC_SIGN_MANAGER, IDC_SIGN_PURCHASE_HEAD, IDC_SIGN_BUYER,
            IDC_DATE,          IDC_DELIVERY,     IDC_TERMS,       IDC_GRID,
            IDC_NUMBER,        IDC_NEW_NUMBER,   IDC_SELECT_SUPPLIER, IDC_STATUS};
}

QString morder::DefaultEmptyCondition() const
{
    return QStringLiteral("morderno is null");
}

void morder::SetUpPaper()
{
    const QString S = FormIni();
    // The fallback differs from the template's "供应商：", so the caption changes here even when sorc
    // is not set.
    setControlText(IDC_SUPPLIER, GetIniString(S, kForm, QStringLiteral("sorc"),
                                              QStringLiteral("供货商：")));
    setControlText(IDC_COMPANY, g_companyName);
    // The fallback is an empty string, so the template's "购货订单" does not survive a missing rpname.
    setControlText(IDC_TITLE,
                   GetIniString(S, QStringLiteral("report"), QStringLiteral("rpname"), QString()));
    // Both fonts are optional: with a null pointer the label keeps the font it was built with.
    if (g_titleFont)
        control(IDC_TITLE)->setFont(*g_titleFont);
    if (g_companyLineFont)
        control(IDC_COMPANY)->setFont(*g_companyLineFont);

    // The number cannot be typed at set-up, whatever showbutton says; that setting governs only
    // the two buttons below.
    control(IDC_NUMBER)->setEnabled(false);
    const QString readOnly = GetIniString(S, kForm, QStringLiteral("isreadonly"), QString());
    // Locked only by a number other than 0: "1" locks the terms, while "0" or a missing key leaves
    // them editable. The empty test comes first, so IniNumber is not called on an empty text.
    control<QPlainTextEdit>(IDC_TERMS)->setReadOnly(!readOnly.isEmpty()
                                                    && IniNumber(readOnly) != 0);
    // One setting, two effects. With "0", also the fallback, "选" is hidden but "..." is merely
    // disabled; with "1" the first is shown and the second can be clicked.
    const int showButton =
        IniNumber(GetIniString(S, kForm, QStringLiteral("showbutton"), QStringLiteral("0")));
    showControl(IDC_SELECT_SUPPLIER, showButton);
    control(IDC_NEW_NUMBER)->setEnabled(showButton != 0);
}
