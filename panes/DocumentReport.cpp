// The order and stock-document reports: the grid report's build with a page header of their
// own in place of the grid's page header, group captions and caption section. Both headers lay
// the columns across the paper width of [report] pwith less the margins 350 and orderwith,
// with the captions in PageHeaderSection2 between two rules.

#include "ReportBuilder.h"

#include "Globals.h"
#include "IniFiles.h"

using report::ReportObject;
using report::Section;

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kReport = QStringLiteral("report");
const QString kPageHeader = QStringLiteral("PageHeaderSection1");
const QString kCaptions = QStringLiteral("PageHeaderSection2");
const QString kDetails = QStringLiteral("D");
const QString kReportFooter = QStringLiteral("ReportFooterSection1");
const QString kPageFooter2 = QStringLiteral("PageFooterSection2");
const QString kTotal = QStringLiteral("合  计");

constexpr int kLeftMargin = 350;
constexpr int kOrderCaptionOffset = 1300;

} // namespace

// The template is fixed, so a path already in m_templatePath is replaced. The page header must be
// built before LayOutColumns, which reads the margins, the printable width, m_captionOffset and
// m_params[20] that it sets.
void ReportBuilder::BuildOrderLayout()
{
    ReadReportLayout();
    const int widthSum = SumPrintedWidths();
    m_templatePath = g_appDir + QStringLiteral("\\report\\order.rpt");
    OpenTemplate(m_templatePath);
    m_report->setDataSource(m_data);
    SetHeaderFont();
    BuildOrderPageHeader();
    AddSortFields();
    LayOutColumns(widthSum);
}

// Same steps as the order report, but the caller must have put the template's path in
// m_templatePath beforehand.
void ReportBuilder::BuildDocumentLayout()
{
    ReadReportLayout();
    const int widthSum = SumPrintedWidths();
    OpenTemplate(m_templatePath);
    m_report->setDataSource(m_data);
    SetHeaderFont();
    BuildDocumentPageHeader();
    AddSortFields();
    LayOutColumns(widthSum);
}

namespace {

// Margins, printable width and caption section of both headers.
void SetDocumentWidth(ReportBuilder &b)
{
    const auto setting = [](const char *key, const char *fallback) {
        return IniNumber(GetIniString(kCliuseinfo, kReport, QLatin1String(key),
                                      QLatin1String(fallback)));
    };
    const int paperWidth = setting("pwith", "11600");
    // Replaces the left and right margins that ReadReportLayout took from the settings.
    b.m_leftMargin = kLeftMargin;
    b.m_rightMargin = setting("orderwith", "80");
    // With the fallback settings this is 11600 - 350 - 80 = 11170.
    b.m_printableWidth = paperWidth - b.m_leftMargin - b.m_rightMargin;
    // LayOutColumns adds the captions to the section named here.
    b.m_params[20] = kCaptions;
}

} // namespace

// Fills the order template's formulas, then prepares the footer, the caption rules and the detail
// height. It needs the header colour that SetHeaderFont leaves in g_reportColors[2].
void ReportBuilder::BuildOrderPageHeader()
{
    // Comes first because the rules and the total caption below are placed from m_leftMargin and
    // m_printableWidth.
    SetDocumentWidth(*this);
    Section &footer = m_report->section(kReportFooter);
    footer.suppress = false;
    Section &ph = m_report->section(kPageHeader);
    ph.object(QStringLiteral("fp11")).color = g_reportColors[2];
    ph.object(QStringLiteral("fp21")).color = g_reportColors[2];
    // Values set this way are plain text and get quoted; fp2 below takes m_params[1] as it is, so
    // that must already be a valid formula.
    const auto set = [this](const char *formula, const QString &value) {
        m_report->setFormulaText(QLatin1String(formula), FormulaLiteral(value));
    };
    set("fp1", g_companyAddress);
    m_report->setFormulaText(QStringLiteral("fp2"), m_params[1]);
    set("capi1", m_params[21]);
    set("capi2", m_params[25]);
    set("capi3", m_params[27]);
    set("capi4", m_params[23]);
    set("capi5", m_params[26]);
    set("capi6", m_params[28]);
    set("caip9", QStringLiteral("订单号:   ") + m_params[29]);
    set("fp5", QStringLiteral("日  期:   ") + m_params[31]);
    set("p1", QStringLiteral("名  称:   ") + g_companyName);
    set("p2", QStringLiteral("电  话:   ") + g_userTel);
    set("p3", QStringLiteral("联系人:   ") + g_userContactName);
    set("p4", QStringLiteral("地  址:   ") + g_companyAddress);
    set("p5", QStringLiteral("传  真:   ") + g_userFax);
    set("p6", QStringLiteral("手  机: ") + g_userMobile);
    footer.height = m_rowHeight + m_extraHeight;
    m_report->section(kPageFooter2).object(QStringLiteral("Text9")).text = m_params[30];
    AddTotalCaption(footer);
    Section &captions = m_report->section(kCaptions);
    // LayOutColumns starts the captions and their vertical rules at this offset, so it must match
    // the upper rule drawn next.
    m_captionOffset = kOrderCaptionOffset;
    AddRule(captions, kOrderCaptionOffset);
    // The same sum as captionBottom in LayOutColumns, so the vertical rules end on this line: one
    // caption row of 100 and no extra height give 1400.
    AddRule(captions, m_captionRows * m_rowHeight + 2 * m_extraHeight + kOrderCaptionOffset);
    m_report->section(kDetails).height = m_rowHeight + m_extraHeight;
}

// Like the order header, but the captions start at the top of their section, the m_params entries
// go to other formulas, and the three footer texts are written straight into text objects, so they
// need no quoting.
void ReportBuilder::BuildDocumentPageHeader()
{
    Section &ph = m_report->section(kPageHeader);
    ph.object(QStringLiteral("fp11")).color = g_reportColors[2];
    ph.object(QStringLiteral("fp21")).color = g_reportColors[2];
    SetDocumentWidth(*this);
    const auto set = [this](const char *formula, const QString &value) {
        m_report->setFormulaText(QLatin1String(formula), FormulaLiteral(value));
    };
    set("fp1", g_companyName);
    m_report->setFormulaText(QStringLiteral("fp2"), m_params[1]);
    set("capi1", m_params[23]);
    set("capi2", m_params[28]);
    set("capi3", m_params[24]);
    set("capi5", m_params[25]);
    set("capi6", m_params[22]);
    set("caip9", m_params[21]);
    set("fu1", m_params[26]);
    Section &footer = m_report->section(kReportFooter);
    footer.object(QStringLiteral("Text12")).text = m_footers[0];
    footer.object(QStringLiteral("Text8")).text = m_footers[1];
    footer.object(QStringLiteral("Text10")).text = m_footers[2];
    Section &captions = m_report->section(kCaptions);
    // Clears any offset an earlier order layout left, so the captions start at the upper rule.
    m_captionOffset = 0;
    AddRule(captions, 0);
    AddRule(captions, m_captionRows * m_rowHeight + 2 * m_extraHeight);
    AddTotalCaption(footer);
    m_report->section(kDetails).height = m_rowHeight + m_extraHeight;
}

// Must run before LayOutColumns, which moves m_leftMargin from column to column. With the margin
// of 350 the caption starts at 1350.
void ReportBuilder::AddTotalCaption(Section &footer)
{
    m_textObject =
        &footer.addTextObject(kTotal, m_leftMargin + 1000, m_footerOffset + m_extraHeight);
    m_textObject->width = 1000;
    m_textObject->height = m_rowHeight + m_extraHeight;
    m_textObject->color = ReportColor();
    m_textObject->setFont(ReportFont());
}
