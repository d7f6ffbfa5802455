// What each document form puts into its report: the document macros of its paper and the
// header lines of its page header.

#include "mcertif.h"
#include "morder.h"

#include "CommandIds.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "InsertQuery.h"

#include "panes/Sreportfrm.h"

#include <QDateEdit>

namespace {

const QString kForm = QStringLiteral("form");
const QString kFormat = QStringLiteral("format");
const QString kCrLf = QStringLiteral("\r\n");

QString Dotclik(const QString &ini)
{
    return GetIniString(ini, kFormat, QStringLiteral("dotclik"), QString());
}

} // namespace

// ExpandFormMacros applies the entries in list order, so a later macro is also replaced inside
// text an earlier one put in. The flag true marks typed or picked text, which enters SQL by the
// value rule; false goes in as written.
QList<DocumentFormPane::DocumentMacro> mcertif::DocumentMacros() const
{
    const QString ini = FormIni();
    return {
        {"%lin%", GetIniString(ini, kForm, QStringLiteral("lin"), QStringLiteral("13")), false},
        {"%doc%", controlText(IDC_NUMBER).trimmed(), true},
        {"%od%", PickerDate(IDC_DATE), true},
        {"%com%", controlText(IDC_OPTION).trimmed(), true},
        {"%dotclik%", Dotclik(ini), false},
    };
}

QList<DocumentFormPane::DocumentMacro> morder::DocumentMacros() const
{
    const QString ini = FormIni();
    QString terms = controlText(IDC_TERMS).trimmed();
    // The pair goes first, so a Windows line end becomes one caret; replacing the bare newline
    // first would leave the carriage return behind. FillReportHeader turns the carets back into
    // line ends.
    terms.replace(kCrLf, QStringLiteral("^"));
    terms.replace(u'\n', u'^');
    return {
        {"%lin%", GetIniString(ini, kForm, QStringLiteral("lin"), QStringLiteral("16")), false},
        {"%doc%", controlText(IDC_NUMBER).trimmed(), true},
        {"%od%", PickerDate(IDC_DATE), true},
        {"%rd%", PickerDate(IDC_DELIVERY), true},
        {"%not%", terms, true},
        {"%sup%", m_headerTexts[0], true},
        {"%dotclik%", Dotclik(ini), false},
    };
}

// Returning false makes PrintDocument delete the frame without building a report. The template
// name may hold macros, which are expanded as plain text because it is a file name and not SQL.
bool mcertif::FillReportHeader(Sreportfrm &frame)
{
    const QString folder = g_appDir + QStringLiteral("\\report\\");
    frame.m_templatePath =
        folder + ExpandPlainMacros(GetIniString(FormIni(), kFormat, QStringLiteral("reportname"),
                                                QStringLiteral("receive1.rpt")));
    const auto text = [this](int id) { return controlText(id).trimmed(); };
    auto *picker = control<QDateEdit>(IDC_DATE);
    // Uses the date as the picker displays it, not the yyyy-MM-dd form of %od%.
    frame.m_params[21] =
        QStringLiteral("日  期:   ") + (picker ? picker->text().trimmed() : QString());
    frame.m_params[22] = QStringLiteral("订单号:   ") + text(IDC_ORDER);
    frame.m_params[23] = text(IDC_SUPPLIER_LABEL) + QStringLiteral("   ") + text(IDC_SUPPLIER);
    frame.m_params[25] = QStringLiteral("单  号:   ") + text(IDC_NUMBER);
    // Only this template gets the contact lines. The comparison is case-sensitive and made after
    // macro expansion; the default receive1.rpt returns here, without a query.
    if (frame.m_templatePath != folder + QStringLiteral("receive.rpt"))
        return true;
    const QString sql = ExpandFormMacros(
        QStringLiteral("select mperson,mptext1,maddres from ordreve where %where%"));
    QStringList values;
    bool rowFound = false;
    if (!ReadInsertRow(sql, 3, &values, &rowFound)) {
        ReportSqlError(sql, QStringLiteral(" 执行错误"), QString());
        return false;
    }
    // An order without a contact row still prints, with the three lines empty.
    if (rowFound && values.size() == 3) {
        // The indexes follow the select list: 0 is mperson, 1 mptext1, 2 maddres. Reordering the
        // columns means changing these too.
        frame.m_params[24] = QStringLiteral("地  址:   ") + values.at(2);
        frame.m_params[28] = QStringLiteral("联系人:   ") + values.at(0);
        frame.m_params[26] = QStringLiteral("手  机:   ") + values.at(1);
    }
    return true;
}

void mcertif::BuildReport(Sreportfrm &frame, int mode)
{
    frame.BuildDocumentReport(mode);
}

// Reads only the form's controls and macros, so it can't fail. The slot numbers belong to this
// report: 21 is the supplier here but the date line in mcertif.
bool morder::FillReportHeader(Sreportfrm &frame)
{
    const auto text = [this](int id) { return controlText(id).trimmed(); };
    frame.m_params[21] = text(IDC_SUPPLIER);
    frame.m_params[23] = text(IDC_ADDRESS);
    frame.m_params[25] = text(IDC_PHONE);
    frame.m_params[26] = text(IDC_FAX);
    frame.m_params[27] = text(IDC_CONTACT);
    frame.m_params[28] = text(IDC_MOBILE);
    // Going through the macros gives the header the same texts as DocumentMacros, and the plain
    // expansion keeps SQL quoting out of the print.
    frame.m_params[29] = ExpandPlainMacros(QStringLiteral("%doc%"));
    frame.m_params[31] = ExpandPlainMacros(QStringLiteral("%od%"));
    // Carets are replaced after the expansion, since they arrive with the value: a^b prints as two
    // lines.
    frame.m_params[30] = ExpandPlainMacros(QStringLiteral("%not%")).replace(u'^', kCrLf);
    return true;
}

void morder::BuildReport(Sreportfrm &frame, int mode)
{
    frame.BuildOrderReport(mode);
}

// True means the command is taken; ids not handled here go on to the base class.
bool morder::onCommand(int id)
{
    if (id == ID_FORM_TREEMSG) {
        RunAction(QStringLiteral("treemsg"));
        return true;
    }
    // The order keeps no grid settings upload: the id is taken and does nothing.
    if (id == mcertif::ID_FORM_STORESETTINGS)
        return true;
    return DocumentFormPane::onCommand(id);
}
