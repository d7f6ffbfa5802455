// The order and stock-document reports over the delivered templates order.rpt, receive.rpt and
// receive1.rpt and a few order lines, checked by the laid-out pages: texts and rules at their
// places, not pixels.

#include "AppFolder.h"
#include "Globals.h"

#include "panes/ReportBuilder.h"

#include "report/Layout.h"
#include "report/ReportError.h"
#include "report/TemplateFile.h"

#include <QFile>

#include <gtest/gtest.h>

using report::FieldType;
using report::Primitive;

// QString lives in the global namespace, and gtest finds PrintTo by argument-dependent lookup, so
// this must stay outside the unnamed namespace. Inline allows the same definition in other test
// files.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Field type numbers as in ADO's DataTypeEnum.
constexpr int adDouble = 5;
constexpr int adVarWChar = 202;

// A visible column that prints its values (print mode 2). A sum level of 3 gives it a total in the
// report footer; 0 leaves it without one.
GridColumnRecord column(const char *caption, const char *field, int width, int type,
                        int sumLevel = 0)
{
    GridColumnRecord c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QLatin1String(field);
    c.width = width;
    c.visible = 1;
    c.type = type;
    c.printMode = 2;
    c.sumLevel = sumLevel;
    c.decimals = 2;
    return c;
}

class DocumentReportTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        QDir(dir.path()).mkpath("report");
        // The test run must set this variable; without it the copy below fails and ends the
        // set-up.
        const QString from = qEnvironmentVariable("CORVANE_TEST_SOURCE_DIR") + "/appdir/report/";
        // The tests work on copies in the temporary folder, so one of them can alter a template
        // without touching the delivered ones.
        for (const char *name : {"order.rpt", "receive.rpt", "receive1.rpt"})
            ASSERT_TRUE(QFile::copy(from + name, dir.path() + "/report/" + name));
        // Colours and fonts are globals that an earlier test may have changed, and they would show
        // in the layout.
        g_reportColors = {0, 0, 0};
        for (auto &f : g_reportFonts)
            f.reset();
        // The heights expected below come from here: a row is 250 high and an extra 20, so a rule
        // under one caption row lies 250 + 2 x 20 = 290 below the first.
        settings("[report]\nhight=20\nhi=250\n");
        g_companyName = "东方机械厂";
        g_companyAddress = "北京路1号";
        g_userContactName = "张三";
        g_userTel = "010-1";
        g_userFax = "010-2";
        g_userMobile = "139";
        // The widths add up to 4000, the divisor of the scale checked further down.
        columns[0] = column("物料", "name", 3000, adVarWChar);
        columns[1] = column("数量", "qty", 1000, adDouble, 3);
        b.m_columns = &columns;
        b.m_data.addColumn("name", FieldType::Text);
        b.m_data.addColumn("qty", FieldType::Number);
        // The quantities add up to 14.5, the total the tests look for.
        b.m_data.addRow({"垫片", 12.5});
        b.m_data.addRow({"弹簧", 2.0});
        // Parameter 20 names the section that takes the column captions.
        b.m_params[20] = "GroupHeaderSection2";
        b.m_params[1] = FormulaLiteral("购货订单");
        b.m_captionRows = 1;
        b.m_fontNumber = 5;
    }

    // Lays out the report built last, so one of the build methods must have run before.
    QList<report::Page> pages() { return report::layoutReport(*b.m_report); }

    static QStringList texts(const QList<report::Page> &pages)
    {
        QStringList out;
        for (const report::Page &p : pages) {
            for (const Primitive &item : p.items) {
                if (item.kind == Primitive::Kind::Text)
                    out << item.text;
            }
        }
        return out;
    }
    // The horizontal rules of a section, measured from its top and in the order the objects were
    // added, not sorted.
    QList<int> rules(const char *section) const
    {
        QList<int> ys;
        for (const auto &o : b.m_report->section(section).objects()) {
            if (o->kind() == report::ObjectKind::Line && o->height == 0)
                ys << o->top;
        }
        return ys;
    }
    QString formula(const char *name) const { return b.m_report->formula(name).text; }
    // Joined with backslashes, as the builder itself writes its template paths.
    QString receiptTemplate(const char *name) const
    {
        return g_appDir + "\\report\\" + name;
    }

    // Declared before b, which points to it, and so destroyed after it.
    GridColumnTable columns;
    ReportBuilder b;
};

TEST_F(DocumentReportTest, OrderHeaderFormulasRulesAndNote)
{
    // In the formula the apostrophe has to be doubled, or it would end the literal early; on the
    // page it is single again.
    b.m_params[21] = "供应商：O'Brien 公司";
    b.m_params[23] = "地址：广州";
    b.m_params[29] = "B2013050001";
    b.m_params[31] = "2013-05-02";
    b.m_params[30] = "一\r\n二\r\n三";
    b.m_params[20] = "D"; // overwritten: the captions are always in PageHeaderSection2
    b.BuildOrderLayout();
    EXPECT_EQ(b.m_templatePath, g_appDir + "\\report\\order.rpt");
    EXPECT_EQ(formula("fp1"), "'北京路1号'");
    EXPECT_EQ(formula("fp2"), "'购货订单'");
    EXPECT_EQ(formula("capi1"), "'供应商：O''Brien 公司'");
    EXPECT_EQ(formula("capi2"), "''"); // an empty supplier line is the empty literal
    EXPECT_EQ(formula("capi4"), "'地址：广州'");
    EXPECT_EQ(formula("caip9"), "'订单号:   B2013050001'");
    EXPECT_EQ(formula("fp5"), "'日  期:   2013-05-02'");
    EXPECT_EQ(formula("p1"), "'名  称:   东方机械厂'");
    EXPECT_EQ(formula("p4"), "'地  址:   北京路1号'");
    EXPECT_EQ(formula("p6"), "'手  机: 139'");
    // The captions begin 1300 down; the rule under them one caption row and two extras lower.
    EXPECT_EQ(rules("PageHeaderSection2"), (QList<int>{1300, 1300 + 250 + 40}));
    EXPECT_EQ(b.m_captionOffset, 1300);
    EXPECT_FALSE(b.m_report->section("ReportFooterSection1").suppress);
    // One row of 250 and one extra of 20, the same as a line of the detail section.
    EXPECT_EQ(b.m_report->section("ReportFooterSection1").height, 270);
    EXPECT_EQ(b.m_report->section("D").height, 270);
    EXPECT_EQ(b.m_report->section("PageFooterSection2").object("Text9").text, "一\r\n二\r\n三");
    const QStringList shown = texts(pages());
    for (const char *t : {"供应商：O'Brien 公司", "订单号:   B2013050001", "名  称:   东方机械厂",
                          "合  计", "物料", "垫片", "14.5"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(t))) << t << shown.join('|').toStdString();
    // The note prints its three lines.
    int noteLines = 0;
    // Adds one for each text that is exactly one of the lines, so a note printed in one piece or
    // twice would miss the 3.
    for (const QString &t : shown)
        noteLines += (t == "一" || t == "二" || t == "三");
    EXPECT_EQ(noteLines, 3) << shown.join('|').toStdString();
}

TEST_F(DocumentReportTest, PaperWidthAndRightMargin)
{
    // The paper is 11600 wide unless pwith says otherwise, and the right margin 80 unless
    // orderwith does. The left margin of 350 is the same in all three cases: 11600 - 350 - 80 =
    // 11170.
    struct Case
    {
        const char *settings;
        int right;
        int printable;
    } cases[] = {
        {"[report]\nhi=250\n", 80, 11600 - 350 - 80},
        {"[report]\nhi=250\npwith=16800\n", 80, 16800 - 350 - 80},
        {"[report]\nhi=250\norderwith=500\n", 500, 11600 - 350 - 500},
    };
    for (const Case &c : cases) {
        settings(c.settings);
        // Orders and stock documents must come to the same measures.
        for (bool order : {true, false}) {
            // Matters for the stock document; the order build sets its own template path.
            b.m_templatePath = receiptTemplate("receive1.rpt");
            order ? b.BuildOrderLayout() : b.BuildDocumentLayout();
            // The rules run from the left margin 350 across the printable width.
            for (const auto &o : b.m_report->section("PageHeaderSection2").objects()) {
                if (o->kind() == report::ObjectKind::Line && o->height == 0) {
                    EXPECT_EQ(o->left, 350) << c.settings;
                    EXPECT_EQ(o->width, c.printable) << c.settings;
                }
            }
            EXPECT_EQ(b.m_rightMargin, c.right) << c.settings;
            EXPECT_EQ(b.m_printableWidth, c.printable) << c.settings;
            // Columns scale to the header's width: 3000 + 1000 across the printable width.
            EXPECT_FLOAT_EQ(b.m_scale, float(c.printable) / 4000.0f) << c.settings;
        }
    }
}

TEST_F(DocumentReportTest, ReceiptHeaderOnBothTemplates)
{
    g_companyName = "O'Neil 公司";
    b.m_params[21] = "日  期:   2013-05-03";
    b.m_params[22] = "订单号:   B2013050001";
    b.m_params[23] = "供货商:   O'Brien 公司";
    b.m_params[25] = "单  号:   RK2013050001";
    // Footers 0, 1 and 2 go to Text12, Text8 and Text10. Number 1 is left unset and must come out
    // as an empty text.
    b.m_footers[0] = "复核\r\n主管";
    b.m_footers[2] = "制表";
    // The same builder serves both rounds, so the second also shows that nothing of the first
    // template or its parameters is left over.
    for (const char *name : {"receive1.rpt", "receive.rpt"}) {
        b.m_templatePath = receiptTemplate(name);
        // The contact lines are filled for receive.rpt and left empty for receive1.rpt, where
        // their formulas must become the empty literal.
        const bool contacts = QString(name) == "receive.rpt";
        b.m_params[24] = contacts ? "地  址:   广州" : "";
        b.m_params[28] = contacts ? "联系人:   李四" : "";
        b.m_params[26] = contacts ? "手  机:   139" : "";
        b.BuildDocumentLayout();
        EXPECT_EQ(formula("fp1"), "'O''Neil 公司'") << name;
        EXPECT_EQ(formula("capi1"), "'供货商:   O''Brien 公司'") << name;
        EXPECT_EQ(formula("caip9"), "'日  期:   2013-05-03'") << name;
        EXPECT_EQ(formula("capi6"), "'订单号:   B2013050001'") << name;
        EXPECT_EQ(formula("capi5"), "'单  号:   RK2013050001'") << name;
        EXPECT_EQ(formula("capi3"), contacts ? "'地  址:   广州'" : "''") << name;
        EXPECT_EQ(formula("capi2"), contacts ? "'联系人:   李四'" : "''") << name;
        EXPECT_EQ(formula("fu1"), contacts ? "'手  机:   139'" : "''") << name;
        // Here the captions start at the very top of the section, not 1300 down as in the order.
        EXPECT_EQ(rules("PageHeaderSection2"), (QList<int>{0, 290})) << name;
        EXPECT_EQ(b.m_captionOffset, 0) << name;
        const report::Section &footer = b.m_report->section("ReportFooterSection1");
        EXPECT_EQ(footer.object("Text12").text, "复核\r\n主管");
        EXPECT_EQ(footer.object("Text8").text, "");
        EXPECT_EQ(footer.object("Text10").text, "制表");
        const QStringList shown = texts(pages());
        for (const char *t : {"O'Neil 公司", "供货商:   O'Brien 公司", "单  号:   RK2013050001",
                              "复核", "主管", "合  计", "14.5"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(t))) << name << " " << t;
        EXPECT_EQ(shown.contains("联系人:   李四"), contacts) << name;
    }
}

TEST_F(DocumentReportTest, TemplateWithoutANameFails)
{
    // A receipt template without capi3: the header step stops the build.
    QFile file(dir.path() + "/report/receive1.rpt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    // Works only while the template holds this element in exactly these bytes. Otherwise nothing
    // is cut out, the build passes and the test fails.
    xml.replace("<formula name=\"capi3\"></formula>", "");
    QFile broken(dir.path() + "/report/broken.rpt");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(xml);
    broken.close();
    b.m_templatePath = receiptTemplate("broken.rpt");
    EXPECT_THROW(b.BuildDocumentLayout(), report::Error);
}

} // namespace
