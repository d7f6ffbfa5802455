// The grid report's building steps: settings, template, page header, group captions and
// fields, sort fields, and the column layout with captions, values, rules and totals.

#include "ReportBuilder.h"

#include "Globals.h"
#include "IniFiles.h"

#include "report/TemplateFile.h"

#include <cmath>

using report::Alignment;
using report::ReportObject;
using report::Section;
using report::SummaryKind;

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kReport = QStringLiteral("report");
const QString kPageHeader = QStringLiteral("PageHeaderSection1");
const QString kGroupHeader1 = QStringLiteral("GroupHeaderSection1");
const QString kGroupHeader2 = QStringLiteral("GroupHeaderSection2");
const QString kDetails = QStringLiteral("D");
const QString kGroupFooter2 = QStringLiteral("GroupFooterSection2");
const QString kGroupFooter1 = QStringLiteral("GroupFooterSection1");
const QString kReportFooter = QStringLiteral("ReportFooterSection1");

const QString kSubtotal = QStringLiteral("小  计");
const QString kPageGroupTotal = QStringLiteral("合  计");
const QString kGrandTotal = QStringLiteral("总  计");

// ADO data type numbers, compared with the type field of a GridColumnRecord.
constexpr int adInteger = 3;
constexpr int adDouble = 5;
constexpr int adNumeric = 131;
constexpr int adDBTimeStamp = 135;
constexpr int adLongVarBinary = 205;

int ReportSetting(const QString &key, const QString &fallback)
{
    return IniNumber(GetIniString(kCliuseinfo, kReport, key, fallback));
}

// Decides both formatting and totals: a column of one of these three types gets decimals and a
// sum, while a column of another type gets a count in the footers.
bool IsNumericType(int type)
{
    return type == adInteger || type == adDouble || type == adNumeric;
}

// A percentage column prints a formula named after its field instead of the field itself, because
// a ratio has to be worked out again for each total.
bool IsPercentage(const GridColumnRecord &c)
{
    return c.numberFormat.endsWith(u'%');
}

QString CommandField(const QString &field)
{
    return QStringLiteral("{Command.") + field + u'}';
}

QString FormulaRef(const QString &field)
{
    return QStringLiteral("{@") + field + u'}';
}

Alignment ColumnAlignment(const GridColumnRecord &c)
{
    if (c.alignment == 1)
        return Alignment::Right;
    if (c.alignment == 2)
        return Alignment::Center;
    return Alignment::Left;
}

} // namespace

// Makes a quoted string for the formula language, where a quote inside the text is written twice:
// O'Neil becomes 'O''Neil' and an empty text becomes ''.
QString FormulaLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// Builds a formula that yields how many decimals x needs once rounded to n places, so trailing
// zeros are not printed. It writes the value with six decimals and looks for the longest run of
// zeros at the end: 1.5 gives 1.500000, whose last five digits are zeros, so the result is 6 - 5 =
// 1.
QString DecimalsFormula(const QString &x, int n)
{
    const QString value = QStringLiteral("ToText (round (%1,%2),6)").arg(x).arg(n);
    QString f;
    // The longest run is tested first; starting at k = 1, a whole number such as 12.000000 would
    // match at once and ask for 5 decimals instead of 0.
    for (int k = 6; k >= 1; --k) {
        f += QStringLiteral("if Right (%1,   %2)   = '%3'   then  %4   else ")
                 .arg(value)
                 .arg(k)
                 .arg(QString(k, u'0'))
                 .arg(6 - k);
    }
    return f + u'6';
}

ReportBuilder::ReportBuilder() = default;
ReportBuilder::~ReportBuilder() = default;

// Numbers outside 0 to 2 fall back to colour 1. Number 2 is the header colour, which SetHeaderFont
// sets from the open template, so objects are coloured only after that call.
QRgb ReportBuilder::ReportColor() const
{
    const int i = (m_colorNumber >= 0 && m_colorNumber <= 2) ? m_colorNumber : 1;
    return g_reportColors[i];
}

// Font numbers run from 1 to 10 and index the table directly; any other number gives a null font.
std::shared_ptr<QFont> ReportBuilder::ReportFont() const
{
    if (m_fontNumber < 1 || m_fontNumber > 10)
        return nullptr;
    return g_reportFonts[m_fontNumber];
}

std::shared_ptr<QFont> ReportBuilder::SecondReportFont() const
{
    if (m_fontNumber < 1 || m_fontNumber > 10)
        return nullptr;
    return g_reportDataFonts[m_fontNumber];
}

// Spans the whole printable width from the current m_leftMargin, so it is only right before
// LayOutColumns starts moving that margin.
void ReportBuilder::AddRule(Section &section, int y)
{
    m_lineObject = &section.addLineObject(m_leftMargin, y, m_leftMargin + m_printableWidth, y);
    m_lineObject->color = ReportColor();
}

void ReportBuilder::AddVerticalRule(Section &section, int x, int top, int bottom)
{
    m_lineObject = &section.addLineObject(x, top, x, bottom);
    m_lineObject->color = ReportColor();
}

// The order matters: the settings give the margins, SumPrintedWidths gives the width that picks
// the template, and the open template gives the header colour. LayOutColumns comes last because it
// uses up m_leftMargin and needs m_captionOffset from SetDetailGroupSection.
void ReportBuilder::BuildGridLayout()
{
    ReadReportLayout();
    const int widthSum = SumPrintedWidths();
    OpenTemplate(GridTemplatePath(widthSum));
    // The rows are the grid's own (its filter and sort applied when they were taken), so the
    // report needs no selection of its own; the template's stays as it is.
    m_report->setDataSource(m_data);
    SetHeaderFont();
    BuildPageHeader();
    SetPageGroupFormulas();
    SetDetailGroupSection();
    AddSortFields();
    LayOutColumns(widthSum);
}

// Each build starts with this call, which also puts m_leftMargin back after an earlier
// LayOutColumns has moved it to the right.
void ReportBuilder::ReadReportLayout()
{
    m_colorNumber = ReportSetting(QStringLiteral("color"), QStringLiteral("1"));
    m_extraHeight = ReportSetting(QStringLiteral("hight"), QStringLiteral("0"));
    m_leftMargin = ReportSetting(QStringLiteral("left"), QStringLiteral("0"));
    m_rightMargin = ReportSetting(QStringLiteral("right"), QStringLiteral("0"));
    m_rowHeight = ReportSetting(QStringLiteral("hi"), QStringLiteral("100"));
    m_groupOffset = ReportSetting(QStringLiteral("grouptop"), QStringLiteral("20"));
    m_footerOffset = ReportSetting(QStringLiteral("foottop"), QStringLiteral("0"));
}

// Adds up the widths that share the printable width and, on the way, marks the columns that are
// shown in a group caption. LayOutColumns relies on these marks, so this must run first, after
// m_params[11] and m_params[12] are set.
int ReportBuilder::SumPrintedWidths()
{
    int sum = 0;
    for (int i = 0; i < GRID_COLUMN_COUNT; ++i) {
        GridColumnRecord &c = (*m_columns)[i];
        c.inGroupCaption = 0;
        c.inPageGroupCaption = 0;
        if (c.fieldName.isEmpty() || c.printMode < 1 || c.visible != 1)
            continue;
        // Called for its marks as well as its answer: with widths 100, 200 and 300 and the second
        // in a caption, the sum is 400.
        if (!IsCaptionField(c.fieldName, i))
            sum += c.width;
    }
    return sum;
}

// Picks the template by the total width and sets m_printableWidth to suit it. A path already set
// is returned at once, and m_printableWidth then keeps the value it has.
QString ReportBuilder::GridTemplatePath(int widthSum)
{
    if (!m_templatePath.isEmpty())
        return m_templatePath;
    const int limit = IniNumber(GetIniString(kCliuseinfo, kReport,
                                             QStringLiteral("fontw") + QString::number(m_fontNumber),
                                             QStringLiteral("1050")));
    QString name;
    int paperWidth;
    // With the fallback limit of 1050, a sum of 1050 still takes sump and its width of 11800,
    // while 1051 takes suml and 16800.
    if (widthSum > limit) {
        name = QStringLiteral("suml");
        paperWidth = ReportSetting(QStringLiteral("lwith"), QStringLiteral("16800"));
    } else {
        name = QStringLiteral("sump");
        paperWidth = ReportSetting(QStringLiteral("pwith"), QStringLiteral("11800"));
    }
    m_printableWidth = paperWidth - m_leftMargin - m_rightMargin;
    // Only these two spellings select the template with the added d, so desc turns sump into
    // sump.rpt's neighbour sumpd.rpt.
    if (m_params[10] == u"desc" || m_params[10] == u"DESC")
        name += u'd';
    return g_appDir + QStringLiteral("\\report\\") + name + QStringLiteral(".rpt");
}

// Paths are put together with backslashes and turned into forward slashes here. Sections and
// objects must be fetched from m_report after this call, since it replaces the report.
void ReportBuilder::OpenTemplate(const QString &path)
{
    QString native = path;
    native.replace(u'\\', u'/');
    m_report = report::openReport(native);
}

// Despite its name it sets a colour: the template's own colour of fp11 becomes the shared header
// colour, unless the setting singl is yes, which uses colour 1 instead. It must follow
// OpenTemplate and precede the page header.
void ReportBuilder::SetHeaderFont()
{
    ReportObject &fp11 = m_report->section(kPageHeader).object(QStringLiteral("fp11"));
    g_reportColors[2] = fp11.color;
    if (GetIniString(kCliuseinfo, kReport, QStringLiteral("singl"), QStringLiteral("no"))
        == u"yes")
        g_reportColors[2] = g_reportColors[1];
}

// Colours and places the template's header objects, fills its formulas, and decides which group
// and footer sections are shown. The captions it adds stand relative to m_leftMargin, so it runs
// before the columns are laid out.
void ReportBuilder::BuildPageHeader()
{
    Section &ph = m_report->section(kPageHeader);
    const QRgb header = g_reportColors[2];
    ph.object(QStringLiteral("Text11")).color = header;
    ReportObject &text1 = ph.object(QStringLiteral("Text1"));
    text1.color = header;
    text1.left = m_leftMargin;
    text1.text = m_params[5];
    for (const char *name : {"DataDate1", "fp51", "fp41", "fp31"})
        ph.object(QLatin1String(name)).color = header;

    ReportObject &caip91 = m_report->section(kGroupHeader1).object(QStringLiteral("caip91"));
    caip91.left = m_leftMargin;
    caip91.setFont(ReportFont());
    caip91.color = header;
    ReportObject &capi1 = m_report->section(kGroupHeader2).object(QStringLiteral("capi1"));
    capi1.top = m_extraHeight;
    capi1.left = m_leftMargin;
    capi1.height = m_rowHeight;
    capi1.setFont(ReportFont());
    capi1.color = header;

    m_report->setFormulaText(QStringLiteral("fp1"), FormulaLiteral(g_companyName));
    // The m_params entries are handed over as formula text, unlike the company name and footers,
    // which are quoted as literals.
    m_report->setFormulaText(QStringLiteral("fp2"), m_params[1]);
    for (const char *name : {"fp11", "fp21", "PageNofM1"})
        ph.object(QLatin1String(name)).color = header;
    m_report->setFormulaText(QStringLiteral("fp3"), m_params[2]);
    m_report->setFormulaText(QStringLiteral("fp4"), m_params[3]);
    m_report->setFormulaText(QStringLiteral("fp5"), m_params[4]);
    m_report->setFormulaText(QStringLiteral("p1"), FormulaLiteral(m_footers[0]));
    m_report->setFormulaText(QStringLiteral("p2"), FormulaLiteral(m_footers[1]));
    m_report->setFormulaText(QStringLiteral("p3"), FormulaLiteral(m_footers[2]));

    m_report->section(kDetails).height = m_rowHeight + 2 * m_extraHeight;
    // Shown for now; SetDetailGroupSection hides it again when there is no detail group and the
    // captions stand in the details.
    m_report->section(kGroupHeader2).suppress = false;
    // An empty m_params[6] means no page group and an empty m_params[7] no detail group, so the
    // header and footer that belong to them stay hidden.
    m_report->section(kGroupHeader1).suppress = m_params[6].isEmpty();
    m_report->section(kGroupFooter2).suppress = m_params[7].isEmpty();
    m_report->section(kGroupFooter1).suppress = m_params[6].isEmpty();

    const auto addCaption = [this](Section &section, const QString &text) {
        m_textObject =
            &section.addTextObject(text, m_leftMargin + 500, m_groupOffset + m_extraHeight);
        m_textObject->width = 1000;
        m_textObject->color = ReportColor();
        m_textObject->height = m_extraHeight + m_rowHeight;
        m_textObject->setFont(ReportFont());
    };
    // A total's caption is added only if some column has a total at that level, otherwise it would
    // stand alone in the footer.
    if (!m_params[7].isEmpty() && HasNumericSum(1))
        addCaption(m_report->section(kGroupFooter2), kSubtotal);
    if (!m_params[6].isEmpty() && HasNumericSum(2))
        addCaption(m_report->section(kGroupFooter1), kPageGroupTotal);
    Section &footer = m_report->section(kReportFooter);
    footer.suppress = !HasNumericSum(3);
    if (!footer.suppress)
        addCaption(footer, kGrandTotal);
}

// fu1 is the formula the page group's totals refer to as {@fu1} in FormatSumObject. Without a page
// group the template's formulas are left alone.
void ReportBuilder::SetPageGroupFormulas()
{
    if (m_params[6].isEmpty())
        return;
    m_report->setFormulaText(QStringLiteral("caip9"), m_params[11]);
    m_report->setFormulaText(QStringLiteral("fu1"), m_params[6]);
}

// Places the rules around the column captions and the height of the group header, for captions
// either in that header or in the details. m_captionOffset tells LayOutColumns where the captions
// begin.
void ReportBuilder::SetDetailGroupSection()
{
    Section &gh2 = m_report->section(kGroupHeader2);
    const int captionHeight = m_captionRows * m_rowHeight;
    const bool grouped = !m_params[7].isEmpty();
    if (grouped) {
        m_report->setFormulaText(QStringLiteral("fu3"), m_params[7]);
        m_report->setFormulaText(QStringLiteral("capi"), m_params[12]);
    }
    if (m_params[20] == kGroupHeader2) {
        // With a group, its caption takes the first row. For a row height of 100, extra height 10
        // and one caption row the rules lie at 110 and 110 + 100 + 20 = 230, where LayOutColumns
        // ends the vertical rules too.
        const int g = grouped ? m_extraHeight + m_rowHeight : 0;
        AddRule(gh2, g);
        m_captionOffset = g;
        const int g2 = g + captionHeight + 2 * m_extraHeight;
        AddRule(gh2, g2);
        gh2.height = g2;
        return;
    }
    Section &details = m_report->section(kDetails);
    // Equals valueBase in LayOutColumns, so the rule falls between captions and values: one row of
    // 100 and extra height 10 give 115.
    const int below = int(captionHeight + 1.5 * m_extraHeight);
    // With nothing to show in the group header it is hidden, and the upper rule moves to the top
    // of the details.
    if (!grouped) {
        gh2.suppress = true;
        AddRule(details, 0);
        AddRule(details, below);
        return;
    }
    const int g = m_extraHeight + m_rowHeight;
    m_captionOffset = g;
    AddRule(gh2, g);
    gh2.height = g;
    AddRule(details, below);
}

// Splits the comma-separated names in m_params[8] and sorts by each in turn, all in one direction.
// Anything but asc or ASC, an empty m_params[10] included, gives direction 1.
void ReportBuilder::AddSortFields()
{
    if (m_params[8].isEmpty())
        return;
    // The added comma closes the last name, so that "a,b" is read as a, then b, and leaves an
    // empty list that ends the loop.
    QString list = m_params[8] + u',';
    const int direction = (m_params[10] == u"asc" || m_params[10] == u"ASC") ? 0 : 1;
    for (int round = 0; round < report::Report::MaxSortFields; ++round) {
        const int comma = list.indexOf(u',');
        if (comma < 0)
            break;
        const QString name = list.left(comma);
        list = list.mid(comma + 1);
        // An empty name, as between two commas, is skipped but still uses up one of the
        // MaxSortFields rounds.
        if (comma >= 1)
            m_report->addSortField(m_report->table().fieldReference(name), direction);
        if (list.isEmpty())
            break;
    }
}

// Besides answering, it marks the column as part of a caption, and a field found in both captions
// is marked for the page group only. It clears no marks; SumPrintedWidths does that before calling
// it.
bool ReportBuilder::IsCaptionField(const QString &field, int column)
{
    // With its braces, so that a field whose name ends another's (qty in {Command.oldqty})
    // is not taken for it.
    const QString ref = CommandField(field);
    GridColumnRecord &c = (*m_columns)[column];
    if (m_params[11].indexOf(ref) >= 0) {
        c.inPageGroupCaption = 1;
        return true;
    }
    if (m_params[12].indexOf(ref) >= 0) {
        c.inGroupCaption = 1;
        return true;
    }
    return false;
}

// Levels are cumulative: 1 is the detail group, 2 the page group and 3 the whole report, so a
// sumLevel of 2 counts for levels 1 and 2. The field workno counts even when it is not numeric,
// since its total is then a count.
bool ReportBuilder::HasNumericSum(int level) const
{
    for (const GridColumnRecord &c : *m_columns) {
        if (c.visible > 0 && c.sumLevel >= level
            && (IsNumericType(c.type) || c.fieldName == u"workno"))
            return true;
    }
    return false;
}

// Takes its place from m_leftMargin and m_columnWidth, which LayOutColumns has set for the column
// at hand.
void ReportBuilder::FormatCaptionObject(ReportObject &text, int column)
{
    text.color = ReportColor();
    text.setFont(ReportFont());
    text.left = m_leftMargin;
    text.width = m_columnWidth;
    text.height = m_captionRows * m_rowHeight;
    text.alignment = ColumnAlignment(Column(column));
}

// Formats the value of one column in the details; as with the captions, m_leftMargin and
// m_columnWidth must still be those of this column.
void ReportBuilder::FormatFieldObject(ReportObject &field, int column)
{
    const GridColumnRecord &c = Column(column);
    field.color = ReportColor();
    field.setFont(c.printMode == 3 ? SecondReportFont() : ReportFont());
    field.left = m_leftMargin;
    field.width = m_columnWidth;
    field.height = m_rowHeight;
    field.alignment = ColumnAlignment(c);
    if (IsNumericType(c.type)) {
        field.number.thousands = m_thousands == 1;
        field.setConditionFormula(QStringLiteral("DecimalPlaces"),
                                  DecimalsFormula(CommandField(c.fieldName), c.decimals));
        // Each further decimal lowers the setting by one: 0 decimals give 11 and 2 give 9.
        field.number.roundingSetting = 11 - c.decimals;
        // Percentages come after the general number format because they replace its rounding and
        // its decimals.
        if (IsPercentage(c)) {
            field.number.symbolFormat = 2;
            field.number.symbolPosition = 3;
            field.number.symbol = QStringLiteral("%");
            field.setConditionFormula(QStringLiteral("DecimalPlaces"), QStringLiteral("2"));
            field.number.roundingSetting = 4;
        }
    }
    // Without a formula in m_hbbs a repeated value is hidden by comparing it with the one before;
    // with one, the formula decides for the columns that ask for it.
    if (m_hbbs.isEmpty())
        field.suppressIfDuplicated = c.suppressDuplicates;
    else if (c.suppressDuplicates)
        field.setConditionFormula(QStringLiteral("Suppress"), m_hbbs);
}

// Formats a total at level 1, 2 or 3. The decimals formula is built on the total itself, because a
// sum may need more or fewer decimals than a single row.
void ReportBuilder::FormatSumObject(int column, ReportObject &summary, int level)
{
    const GridColumnRecord &c = Column(column);
    summary.color = ReportColor();
    summary.setFont(ReportFont());
    summary.left = m_leftMargin;
    summary.width = m_columnWidth;
    summary.height = m_rowHeight;
    summary.alignment = ColumnAlignment(c);
    if (!IsNumericType(c.type))
        return;
    // For a field qty this becomes Sum({Command.qty}) for the report, and Sum ({Command.qty},
    // {@fu1}) or the same with {@fu3} for the page or detail group.
    QString x = CommandField(c.fieldName);
    if (level == 3)
        x = QStringLiteral("Sum(") + x + u')';
    else
        x = QStringLiteral("Sum (") + x + (level == 2 ? QStringLiteral(", {@fu1})")
                                                      : QStringLiteral(", {@fu3})"));
    summary.number.thousands = m_thousands == 1;
    summary.setConditionFormula(QStringLiteral("DecimalPlaces"), DecimalsFormula(x, c.decimals));
    summary.number.roundingSetting = 11 - c.decimals;
    if (IsPercentage(c)) {
        summary.number.symbolFormat = 2;
        summary.number.symbolPosition = 3;
        summary.number.symbol = QStringLiteral("%");
        summary.setConditionFormula(QStringLiteral("DecimalPlaces"), QStringLiteral("2"));
        summary.number.roundingSetting = 4;
    }
}

namespace {

// The summary of one column in a footer section: a sum of a number (of its percentage
// formula), a count of anything else.
ReportObject &AddColumnSummary(Section &section, const GridColumnRecord &c, int left, int top)
{
    if (IsNumericType(c.type)) {
        const QString source = IsPercentage(c) ? FormulaRef(c.fieldName) : CommandField(c.fieldName);
        return section.addSummaryField(source, SummaryKind::Sum, left, top);
    }
    return section.addSummaryField(CommandField(c.fieldName), SummaryKind::Count, left, top);
}

} // namespace

// Adds the column's total to the detail group's footer. It reuses m_fieldObject, so LayOutColumns
// has to finish formatting the value field before calling it.
void ReportBuilder::AddGroup2Sum(int column, const QString &field)
{
    Q_UNUSED(field);
    if (m_params[7].isEmpty() || Column(column).sumLevel < 1)
        return;
    m_fieldObject = &AddColumnSummary(m_report->section(kGroupFooter2), Column(column),
                                      m_leftMargin, m_groupOffset + m_extraHeight);
    FormatSumObject(column, *m_fieldObject, 1);
}

void ReportBuilder::AddGroup1Sum(int column, const QString &field)
{
    Q_UNUSED(field);
    if (m_params[6].isEmpty() || Column(column).sumLevel < 2)
        return;
    m_fieldObject = &AddColumnSummary(m_report->section(kGroupFooter1), Column(column),
                                      m_leftMargin, m_groupOffset + m_extraHeight);
    FormatSumObject(column, *m_fieldObject, 2);
}

// Needs no group, only a sumLevel of 3 or more, and is placed with m_footerOffset.
void ReportBuilder::AddReportFooterSum(int column, const QString &field)
{
    Q_UNUSED(field);
    if (Column(column).sumLevel < 3)
        return;
    m_fieldObject = &AddColumnSummary(m_report->section(kReportFooter), Column(column),
                                      m_leftMargin, m_footerOffset + m_extraHeight);
    FormatSumObject(column, *m_fieldObject, 3);
}

// Scales the printed columns to the printable width and lays them out from left to right, each
// with its caption, rules, value and totals. A printable width of 11800 over a sum of 590 gives a
// scale of 20, so a column of width 60 takes 1200.
void ReportBuilder::LayOutColumns(int widthSum)
{
    // No printed width leaves no column to scale: the report keeps its header only.
    m_scale = widthSum > 0 ? float(m_printableWidth) / float(widthSum) : 0.0f;
    int valueBase = 0;
    // Captions in the details share the section with the values, so the values start below them;
    // otherwise they start at the top.
    if (m_params[20] == kDetails) {
        m_captionOffset = 0;
        valueBase = int(m_captionRows * m_rowHeight + 1.5 * m_extraHeight);
    }
    if (widthSum <= 0)
        return;
    Section &captions = m_report->section(m_params[20]);
    Section &details = m_report->section(kDetails);
    // Kept aside because m_leftMargin moves with each column, while the frame needs the original
    // left edge.
    const int L = m_leftMargin;
    const int W = m_printableWidth;
    for (int i = 0; i < GRID_COLUMN_COUNT && !Column(i).fieldName.isEmpty(); ++i) {
        const GridColumnRecord &c = Column(i);
        const int w = int(float(c.width) * m_scale);
        // A column left out here does not move m_leftMargin, so the next one takes its place. That
        // includes columns scaled to 60 or less and those already shown in a group caption.
        if (w <= 60 || c.visible != 1 || c.inGroupCaption || c.inPageGroupCaption
            || c.printMode < 1 || c.type == adLongVarBinary)
            continue;
        m_columnWidth = w;
        m_textObject = &captions.addTextObject(c.caption, m_leftMargin,
                                               int(1.5 * m_extraHeight + m_captionOffset));
        FormatCaptionObject(*m_textObject, i);
        const int captionBottom = m_captionOffset + m_captionRows * m_rowHeight + 2 * m_extraHeight;
        // Each column draws its own left edge, which also closes the column before it; the last
        // one is closed by the frame's right edge at L + W.
        AddVerticalRule(captions, m_leftMargin, m_captionOffset, captionBottom);
        AddVerticalRule(captions, L + W, m_captionOffset, captionBottom);

        m_fieldObject = nullptr;
        // Print mode 1 gives the caption and an empty ruled cell, for which m_fieldObject stays
        // null.
        if (c.printMode >= 2) {
            QString source;
            if (IsPercentage(c)) {
                m_report->formula(c.fieldName); // the template must hold it
                source = FormulaRef(c.fieldName);
            } else if (c.type == adDBTimeStamp) {
                // These two fields keep their time of day; other timestamps are cut to the date by
                // a formula named after the field.
                const bool withTime = c.fieldName == u"changtim" || c.fieldName == u"changtime";
                m_report->addFormula(c.fieldName,
                                     withTime ? CommandField(c.fieldName)
                                              : QStringLiteral("Date(") + CommandField(c.fieldName)
                                                    + u')');
                source = FormulaRef(c.fieldName);
            } else {
                source = CommandField(c.fieldName);
            }
            m_fieldObject = &details.addFieldObject(source, m_leftMargin,
                                                    int(1.5 * m_extraHeight + valueBase));
        }
        const int valueBottom = valueBase + 2 * m_extraHeight + m_rowHeight;
        AddVerticalRule(details, m_leftMargin, 0, valueBottom);
        AddVerticalRule(details, L + W, 0, valueBottom);
        m_lineObject = &details.addLineObject(L, valueBottom, L + W, valueBottom);
        m_lineObject->color = ReportColor();
        if (m_fieldObject)
            FormatFieldObject(*m_fieldObject, i);
        AddGroup2Sum(i, c.fieldName);
        AddGroup1Sum(i, c.fieldName);
        AddReportFooterSum(i, c.fieldName);
        // Done last, since the value, the rules and the totals above all take this column's left
        // edge from m_leftMargin.
        m_leftMargin += w;
    }
}
