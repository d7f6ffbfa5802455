/*
 * Saves reports as templates, reads them back and compares the two, and checks that wrong names,
 * too many sort fields and damaged templates end in an Error. One helper builds a report rich in
 * settings and another walks two reports side by side. The helpers belong together: a new property
 * has to be set in the first and compared in the second, or its loss on saving can go unnoticed.
 * Damaged templates are parsed from bytes in memory, with a file name that serves the message
 * only.
 */
#include "report/TemplateFile.h"

#include <QTemporaryDir>

#include "report/ReportData.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// A report with every kind of property set away from its default.
std::unique_ptr<Report> fullReport()
{
    auto r = std::make_unique<Report>();
    r->page.paperName = QStringLiteral("A3");
    r->page.paperWidth = 16838;
    r->page.paperHeight = 23811;
    r->page.orientation = Orientation::Landscape;
    r->page.leftMargin = 100;
    r->page.topMargin = 200;
    r->page.rightMargin = 300;
    r->page.bottomMargin = 400;
    r->table().fields = {{QStringLiteral("name"), FieldType::Text},
                         {QStringLiteral("qty"), FieldType::Number},
                         {QStringLiteral("d"), FieldType::DateTime}};
    r->table().setLogOnInfo("SRV", "db1", "sa2", "secret");
    r->sqlQueryString = QStringLiteral("select tex.cord from u.printcord order by nu");
    r->recordSelectionFormula = QStringLiteral("{Command.qty}>=5");
    r->addFormula("fu1", "{Command.name}");
    r->addFormula("fp2", QStringLiteral("'报表 ''一'''"));
    r->addFormula("empty", QString());
    // The two groups differ in direction, and so do the two sort fields below, so a direction that
    // is dropped or mixed up shows in the comparison.
    r->groups.append({QStringLiteral("{@fu1}"), 0});
    r->groups.append({QStringLiteral("{Command.d}"), 1});
    r->addSortField("{Command.qty}", 1);
    r->addSortField("{Command.name}", 0);

    Section &ph = r->addSection("PageHeaderSection1", SectionKind::PageHeader);
    ph.height = 1200;
    // The markup characters have to be escaped in XML, and so does the carriage return: an XML
    // reader turns a bare \r\n into \n, and the text would come back changed.
    ReportObject &t = ph.addTextObject(QStringLiteral("第一行\r\n第二行 <&> \"x\""), 50, 60);
    t.width = 3000;
    t.height = 500;
    QFont f(QStringLiteral("黑体"));
    f.setPointSizeF(10.5);
    f.setWeight(QFont::Bold);
    f.setItalic(true);
    f.setUnderline(true);
    t.setFont(f);
    t.color = qRgb(0x12, 0x34, 0x56);
    t.alignment = Alignment::Right;
    t.border = true;
    t.canGrow = true;
    Section &gh = r->addSection("GroupHeaderSection1", SectionKind::GroupHeader, 1);
    gh.suppress = true;
    gh.newPageBefore = true;
    gh.repeatOnEachPage = true;
    Section &d = r->addSection("D", SectionKind::Details);
    ReportObject &fld = d.addFieldObject("{Command.qty}", 10, 20);
    // The fixed number of decimals and the DecimalPlaces condition set further down are separate
    // properties, and both have to survive saving.
    fld.number.decimals = 3;
    fld.number.roundingSetting = 8;
    fld.number.thousands = false;
    fld.number.negative = NegativeFormat::Brackets;
    fld.number.symbol = "%";
    fld.number.symbolFormat = 2;
    fld.number.symbolPosition = 3;
    fld.suppressIfDuplicated = true;
    fld.setConditionFormula("DecimalPlaces", "if {Command.qty} > 1 then 2 else 0");
    fld.setConditionFormula("Suppress", "isnull({Command.qty})");
    // Left, top, right and bottom: the equal top and bottom make the line horizontal, and the test
    // that moves it relies on that.
    ReportObject &line = d.addLineObject(0, 0, 5000, 0);
    line.lineWidth = 20;
    line.color = qRgb(255, 0, 0);
    d.addBoxObject(0, 0, 100, 100);
    d.addPictureObject(QStringLiteral("picture\\logo.png"), 10, 10, 1010, 510);
    Section &gf = r->addSection("GroupFooterSection1", SectionKind::GroupFooter, 1);
    gf.newPageAfter = true;
    gf.addSummaryField("{Command.name}", SummaryKind::Count, 0, 0);
    // A height of 0 has to come back as 0 and not as if no height had been given.
    r->addSection("PageFooterSection2", SectionKind::PageFooter).height = 0;
    return r;
}

// Compares by position, so the order of fields, formulas, groups, sections and objects counts too.
// The sizes are asserted before each loop because the loops index both reports. A failed ASSERT
// leaves only this helper, and the calling test goes on. Of the log-on data the server and the
// user are compared; the password cannot match, since it is not saved.
void expectSameReport(const Report &a, const Report &b)
{
    EXPECT_EQ(a.page, b.page);
    ASSERT_EQ(a.table().fields.size(), b.table().fields.size());
    for (int i = 0; i < a.table().fields.size(); ++i) {
        EXPECT_EQ(a.table().fields[i].name, b.table().fields[i].name);
        EXPECT_EQ(a.table().fields[i].type, b.table().fields[i].type);
    }
    EXPECT_EQ(a.table().name, b.table().name);
    EXPECT_EQ(a.table().logOn.server, b.table().logOn.server);
    EXPECT_EQ(a.table().logOn.user, b.table().logOn.user);
    EXPECT_EQ(a.sqlQueryString, b.sqlQueryString);
    EXPECT_EQ(a.recordSelectionFormula, b.recordSelectionFormula);
    ASSERT_EQ(a.formulaFields().size(), b.formulaFields().size());
    for (int i = 0; i < a.formulaFields().size(); ++i) {
        EXPECT_EQ(a.formulaFields()[i].name, b.formulaFields()[i].name);
        EXPECT_EQ(a.formulaFields()[i].text, b.formulaFields()[i].text);
    }
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (int i = 0; i < a.groups.size(); ++i) {
        EXPECT_EQ(a.groups[i].condition, b.groups[i].condition);
        EXPECT_EQ(a.groups[i].direction, b.groups[i].direction);
    }
    ASSERT_EQ(a.recordSortFields().size(), b.recordSortFields().size());
    for (int i = 0; i < a.recordSortFields().size(); ++i) {
        EXPECT_EQ(a.recordSortFields()[i].field, b.recordSortFields()[i].field);
        EXPECT_EQ(a.recordSortFields()[i].direction, b.recordSortFields()[i].direction);
    }
    ASSERT_EQ(a.sections().size(), b.sections().size());
    for (size_t i = 0; i < a.sections().size(); ++i) {
        const Section &sa = *a.sections()[i];
        const Section &sb = *b.sections()[i];
        EXPECT_EQ(sa.name(), sb.name());
        EXPECT_EQ(sa.kind(), sb.kind());
        EXPECT_EQ(sa.group(), sb.group());
        EXPECT_EQ(sa.height, sb.height);
        EXPECT_EQ(sa.suppress, sb.suppress);
        EXPECT_EQ(sa.newPageBefore, sb.newPageBefore);
        EXPECT_EQ(sa.newPageAfter, sb.newPageAfter);
        EXPECT_EQ(sa.repeatOnEachPage, sb.repeatOnEachPage);
        ASSERT_EQ(sa.objects().size(), sb.objects().size()) << sa.name().toStdString();
        for (size_t j = 0; j < sa.objects().size(); ++j)
            EXPECT_TRUE(sa.objects()[j]->sameProperties(*sb.objects()[j]))
                << sa.objects()[j]->name().toStdString();
    }
}

} // namespace

TEST(TemplateFile, RoundTripKeepsEveryProperty)
{
    QTemporaryDir dir;
    const auto original = fullReport();
    const QString path = dir.filePath("all.rpt");
    saveReport(*original, path);
    const auto reread = openReport(path);
    // This finds only differences in what the helper compares. Comparing the XML as well catches a
    // setting that is written but not read back.
    expectSameReport(*original, *reread);
    // Written again, the file is the same byte for byte.
    EXPECT_EQ(templateXml(*original), templateXml(*reread));
    // The password is never written.
    EXPECT_FALSE(templateXml(*original).contains("secret"));
    EXPECT_TRUE(reread->table().logOn.password.isEmpty());
}

TEST(TemplateFile, RunTimeChangesSurviveSaving)
{
    QTemporaryDir dir;
    auto r = fullReport();
    r->setFormulaText("fu1", QStringLiteral("{Command.name} + 'x'"));
    Section &d = r->section("D");
    // Numbers run per kind of object over the whole report, so the fields and lines already there
    // do not count towards the name of a text.
    ReportObject &added = d.addTextObject(QStringLiteral("合  计"), 500, 40);
    EXPECT_EQ(added.name(), QStringLiteral("Text2")); // Text1 is taken in the page header
    ReportObject &line = r->section("D").object("Line1");
    line.setTop(1300);
    r->section("PageHeaderSection1").object("Text1").setLeft(777);

    const QString path = dir.filePath("changed.rpt");
    saveReport(*r, path);
    const auto reread = openReport(path);
    EXPECT_EQ(reread->formula("fu1").text, QStringLiteral("{Command.name} + 'x'"));
    EXPECT_EQ(reread->section("D").object("Text2").text, QStringLiteral("合  计"));
    const ReportObject &l = reread->section("D").object("Line1");
    EXPECT_EQ(l.top, 1300);
    EXPECT_EQ(l.bottom(), 1300); // a horizontal line stays horizontal when moved
    EXPECT_EQ(l.right(), 5000);
    EXPECT_EQ(reread->section("PageHeaderSection1").object("Text1").left, 777);
    // The checks above look at the changed values one by one; this one shows that the rest of the
    // report came through as well.
    expectSameReport(*r, *reread);
}

// A template whose formula is nested ten thousand levels deep reads, and the formula is a clear
// error where it is used: before, parsing it overflowed the stack and ended the program.
TEST(TemplateFile, ADeepFormulaIsAClearErrorNotACrash)
{
    QTemporaryDir dir;
    auto r = fullReport();
    // 10000 opening brackets, a 1 and 10000 closing ones: the brackets balance, so the depth alone
    // is the reason to refuse the formula.
    r->setFormulaText("fu1", QString(10000, u'(') + u'1' + QString(10000, u')'));
    const QString path = dir.filePath("deep.rpt");
    // Saving and opening stand outside the try, so an Error from either fails the test: the
    // formula is carried as text until it is used.
    saveReport(*r, path);
    const auto reread = openReport(path);
    try {
        // The first group is based on fu1, so building the data may already raise the error. That
        // is why it stands inside the try together with the evaluation.
        const ReportData data(*reread);
        data.evaluate(QStringLiteral("{@fu1}"), -1);
        FAIL() << "no error";
    } catch (const Error &e) {
        // The output is cut to 200 characters, since a message that quotes the formula could run
        // to more than 20000.
        EXPECT_TRUE(e.message().contains(QStringLiteral("嵌套过深"))) << qPrintable(e.message().left(200));
    }
}

TEST(TemplateFile, LookupsOfMissingNamesFail)
{
    auto r = fullReport();
    EXPECT_THROW(r->section("PageHeaderSection9"), Error);
    EXPECT_THROW(r->section("d"), Error); // names are exact
    EXPECT_THROW(r->section("D").object("Text99"), Error);
    EXPECT_THROW(r->formula("nope"), Error);
    EXPECT_THROW(r->table().fieldReference("missing"), Error);
    // Columns are found whatever the case, unlike sections, and the reference comes back in the
    // stored spelling.
    EXPECT_EQ(r->table().fieldReference("QTY"), QStringLiteral("{Command.qty}"));
    try {
        // The throw itself is asserted above; this block looks only at the message, which has to
        // name the object asked for.
        r->section("D").object("Text99");
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("Text99"));
    }
}

TEST(TemplateFile, SortFieldsStopAtSix)
{
    Report r;
    for (int i = 0; i < Report::MaxSortFields; ++i)
        r.addSortField(QStringLiteral("{Command.f%1}").arg(i), 0);
    EXPECT_THROW(r.addSortField("{Command.g}", 0), Error);
    // The refused seventh field must leave the six before it in place.
    EXPECT_EQ(r.recordSortFields().size(), 6);
}

TEST(TemplateFile, BindingTakesASnapshot)
{
    Report r;
    RowSource rows;
    rows.addColumn("a", FieldType::Integer);
    rows.addRow({1});
    r.setDataSource(rows);
    // Added after binding, so the report must still hold one row.
    rows.addRow({2});
    EXPECT_EQ(r.data().rows.size(), 1);
    // Binding also takes over the columns, so the table resolves names without its fields being
    // set by hand.
    EXPECT_EQ(r.table().fieldReference("A"), QStringLiteral("{Command.a}"));
}

TEST(TemplateFile, MissingFileIsAClearError)
{
    try {
        openReport("/nonexistent/folder/x.rpt");
        // FAIL records the failure and returns without throwing an Error, so the catch below
        // cannot mistake it for the expected one.
        FAIL();
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("x.rpt")) << e.message().toStdString();
    }
}

// The XML is read up to its first zero byte, so a case cannot contain one. The name becomes part
// of the test name and must be unique, without blanks or punctuation.
struct DamagedCase
{
    const char *name;
    const char *xml;
    const char *expected; // a part of the message
};

class DamagedTemplate : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(DamagedTemplate, GivesAClearError)
{
    const DamagedCase &c = GetParam();
    try {
        parseTemplate(QByteArray(c.xml), "bad.rpt");
        FAIL() << "accepted";
    } catch (const Error &e) {
        const QString m = e.message();
        EXPECT_TRUE(m.contains("bad.rpt")) << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.expected))) << m.toStdString();
    }
}

// From unknownElement on, the cases are well-formed XML with one wrong or missing element, value
// or name. Object names are unique over the whole report, so T in section A and again in section B
// is refused. In the binary case the escape \x03 ends before the g, which is no hex digit; a
// following letter from a to f would be drawn into it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTemplate,
    ::testing::Values(
        DamagedCase{"empty", "", "不是报表模板"},
        DamagedCase{"binary", "\x01\x02\x03garbage", "不是报表模板"},
        DamagedCase{"wrongRoot", "<workbook/>", "根元素"},
        DamagedCase{"noVersion", "<report/>", "版本"},
        DamagedCase{"truncated",
                    "<report version=\"1\"><section name=\"D\" kind=\"details\"><text name=\"a\"",
                    "第"},
        DamagedCase{"unknownElement", "<report version=\"1\"><chart/></report>", "chart"},
        DamagedCase{"badKind", "<report version=\"1\"><section name=\"D\" kind=\"x\"/></report>",
                    "类型"},
        DamagedCase{"badNumber",
                    "<report version=\"1\"><section name=\"D\" kind=\"details\" height=\"abc\"/>"
                    "</report>",
                    "abc"},
        DamagedCase{"duplicateObject",
                    "<report version=\"1\"><section name=\"A\" kind=\"details\"><text name=\"T\"/>"
                    "</section><section name=\"B\" kind=\"pageHeader\"><text name=\"T\"/>"
                    "</section></report>",
                    "重复"},
        DamagedCase{"fieldWithoutSource",
                    "<report version=\"1\"><section name=\"D\" kind=\"details\"><field "
                    "name=\"F\"/></section></report>",
                    "source"},
        DamagedCase{"groupSectionWithoutGroup",
                    "<report version=\"1\"><section name=\"G\" kind=\"groupHeader\"/></report>",
                    "组号"},
        DamagedCase{"badColour",
                    "<report version=\"1\"><section name=\"D\" kind=\"details\"><text name=\"T\" "
                    "color=\"blau\"/></section></report>",
                    "颜色"}),
    [](const auto &info) { return std::string(info.param.name); });
