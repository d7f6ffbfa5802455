/*
 * Lays out the receipt note pane from a fixed control table and adds two commands to those of
 * DocumentFormPane. The constructor builds the controls, then connects the number button. The
 * overrides supply what differs from other document panes: the paper's controls, the condition for
 * an empty document and a menu without captions. Commands not taken here go on to the base class,
 * so both command methods must keep their closing base call.
 */
#include "mcertif.h"

#include "StoreGridSettings.h"

#include <QPushButton>

namespace {

using C = DocumentFormPane::TemplateControl;

// Template 370, 566 by 310 dialog units. The header reads as the printed note does: the
// company line and the title over the paper's width, the supplier and the order on the left,
// the date under them, the number on the right; then the lines and the footer.
const C kTemplate[] = {
    {mcertif::IDC_PAPER, C::Frame, QRect(22, 0, 520, 293)},
    {mcertif::IDC_COMPANY, C::CentredLabel, QRect(32, 6, 500, 12), "Static"},
    {mcertif::IDC_TITLE, C::CentredLabel, QRect(32, 19, 500, 18), "材料入库单"},
    {mcertif::IDC_SUPPLIER_LABEL, C::Label, QRect(34, 42, 36, 10), "供货商:"},
    {mcertif::IDC_SUPPLIER, C::Label, QRect(70, 42, 160, 10)},
    {mcertif::IDC_ORDER_LABEL, C::Label, QRect(236, 42, 30, 10), "订单号"},
    {mcertif::IDC_ORDER, C::Label, QRect(268, 42, 96, 10)},
    {mcertif::IDC_OPTION_CAPTION, C::RightLabel, QRect(366, 42, 70, 10)},
    {mcertif::IDC_OPTION, C::Combo, QRect(438, 40, 94, 12), "", true},
    {mcertif::IDC_DATE_LABEL, C::Label, QRect(34, 57, 36, 10), "日  期:"},
    {mcertif::IDC_DATE, C::DatePicker, QRect(70, 55, 80, 12)},
    {mcertif::IDC_DATE_COVER, C::Label, QRect(70, 55, 80, 12), "", true},
    {mcertif::IDC_AUTO, C::Check, QRect(156, 56, 50, 10), "自动生成", true},
    {mcertif::IDC_VOID, C::Label, QRect(236, 55, 60, 12), " 作 废", true},
    {mcertif::IDC_NUMBER_LABEL, C::Label, QRect(380, 57, 30, 10), "单  号"},
    {mcertif::IDC_NUMBER, C::Edit, QRect(412, 55, 100, 12)},
    {mcertif::IDC_NEW_NUMBER, C::Button, QRect(514, 55, 18, 12), ".."},
    {mcertif::IDC_SPARE_COMBO, C::Combo, QRect(0, 0, 20, 12), "", true},
    {GridFormPane::IDC_GRID, C::Grid, QRect(32, 72, 500, 194)},
    {mcertif::IDC_FOOTER, C::Label, QRect(32, 270, 500, 20)},
};

} // namespace

mcertif::mcertif(QWidget *parent) : DocumentFormPane(parent)
{
    // The button exists only after this call, so connect has to follow it. The layout is tight:
    // the grid ends at 72 + 194 = 266 and the footer starts at 270, so a taller grid means moving
    // the footer.
    BuildTemplate(kTemplate, QSize(566, 310), false);
    connect(control<QPushButton>(IDC_NEW_NUMBER), &QPushButton::clicked, this,
            &mcertif::OnNewDocumentNumber);
}

QList<int> mcertif::PaperControls() const
{
    // Names the controls of kTemplate except IDC_SPARE_COMBO; a control added to the table does
    // not get in here by itself.
    return {IDC_PAPER,  IDC_COMPANY, IDC_TITLE,     IDC_NUMBER_LABEL, IDC_DATE_LABEL,
            IDC_ORDER_LABEL, IDC_SUPPLIER_LABEL, IDC_DATE,   IDC_ORDER,   IDC_SUPPLIER,
            IDC_GRID,   IDC_FOOTER,  IDC_OPTION,    IDC_OPTION_CAPTION, IDC_DATE_COVER,
            IDC_NUMBER, IDC_NEW_NUMBER, IDC_VOID,   IDC_AUTO};
}

QString mcertif::DefaultEmptyCondition() const
{
    return QStringLiteral("documno is null");
}

void mcertif::SetUpPaper()
{
    // The entries stay and only their texts go, so an index into the list remains valid.
    for (QString &caption : m_popupCaptions)
        caption.clear();
}

bool mcertif::onCommand(int id)
{
    // Returning true reports the command as done, and the base class does not see it.
    if (id == ID_FORM_STORESETTINGS) {
        StoreGridSettings();
        return true;
    }
    if (id == ID_FORM_TREEMSG) {
        SelectVariantByQuery();
        return true;
    }
    return DocumentFormPane::onCommand(id);
}

void mcertif::updateCommand(int id, CommandState &state)
{
    // Enabled whatever the document's state. ID_FORM_TREEMSG has no branch here, so its state
    // comes from the base class.
    if (id == ID_FORM_STORESETTINGS) {
        state.handled = true;
        state.enabled = true;
        return;
    }
    DocumentFormPane::updateCommand(id, state);
}
