/*
 * Checks the report formula language and the data side of a report: parsing, evaluation per
 * record, selection, sorting, grouping and summaries. A Report collects rows, formulas, groups and
 * sort fields first; ReportData built from it applies them and is then asked for values by record
 * index. Those indexes refer to the report order after selection and sorting, not to the order of
 * the source rows. Faulty formulas surface as a thrown Error, not as a value.
 */
#include "ReportFixtures.h"
#include "report/ReportData.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

struct FormulaCase
{
    const char *name;
    const char *formula;
    int record;           // in report order: sorted by dept (group 1), then name
    const char *expected; // the value as ToText shows it; "<null>" for null
};

// The numbers expected below follow from this setup. Qty in report order is 7.5, 3, 1, 12.25 and
// 20, so group A sums to 10.5, B to 13.25 and the report to 43.75.
class FormulaTest : public ::testing::TestWithParam<FormulaCase>
{
protected:
    static std::unique_ptr<Report> report()
    {
        auto r = std::make_unique<Report>();
        r->setDataSource(reporttest::salesRows());
        r->addFormula("fu1", "{Command.dept}");
        r->addFormula("total", "{Command.qty} * {Command.price}");
        // Refers to another formula, which is evaluated for the same record: O'Brien gives 7.5 *
        // 10 = 75.00 inside the text.
        r->addFormula("label", "{Command.name} + ': ' + ToText({@total})");
        r->addFormula("empty", "");
        r->groups.append({"{@fu1}", 0});
        r->addSortField("{Command.name}", 0);
        return r;
    }
};

// Null gets a mark of its own, so a case cannot pass by confusing it with an empty text.
QString shown(const Value &v) { return v.isNull() ? QStringLiteral("<null>") : valueText(v); }

} // namespace

TEST_P(FormulaTest, Evaluates)
{
    const FormulaCase &c = GetParam();
    const auto r = report();
    const ReportData data(*r);
    // Report order: A O'Brien, A 垫片, B 弹簧, B 螺丝, C 轴承 (names in code-point order).
    EXPECT_EQ(shown(data.evaluate(QString::fromUtf8(c.formula), c.record)),
              QString::fromUtf8(c.expected))
        << c.formula;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaTest,
    ::testing::Values(
        FormulaCase{"textLiteral", "'O''Brien''s'", 0, "O'Brien's"},
        FormulaCase{"doubleQuoted", "\"a\"\"b\"", 0, "a\"b"},
        FormulaCase{"number", "12.5", 0, "12.50"},
        FormulaCase{"field", "{Command.name}", 0, "O'Brien"},
        FormulaCase{"fieldNamesIgnoreCase", "{command.NAME}", 1, "垫片"},
        FormulaCase{"nullField", "{Command.note}", 3, "<null>"},
        FormulaCase{"formulaRecursive", "{@label}", 0, "O'Brien: 75.00"},
        FormulaCase{"emptyFormulaIsNull", "{@empty}", 0, "<null>"},
        FormulaCase{"textPlus", "'a' + {Command.dept} + 'b'", 0, "aAb"},
        FormulaCase{"numberPlus", "{Command.qty} + 1 - 0.5", 0, "8.00"},
        FormulaCase{"precedence", "2 + 3 * 4 - (1 + 1) / 2", 0, "13.00"},
        FormulaCase{"unaryMinus", "-{Command.qty}", 0, "-7.50"},
        FormulaCase{"nullPropagates", "{Command.note} + 'x'", 3, "<null>"},
        FormulaCase{"compare", "{Command.qty} >= 7.5", 0, "True"},
        FormulaCase{"compareText", "{Command.dept} <> 'A'", 0, "False"},
        FormulaCase{"andOrNot", "not ({Command.qty} > 100) and ({Command.dept} = 'X' or true)", 0,
                    "True"},
        FormulaCase{"chainedIf",
                    "if {Command.qty} > 10 then 'big' else if {Command.qty} > 5 then 'mid' "
                    "else 'small'",
                    0, "mid"},
        FormulaCase{"ifNullCondition", "if {Command.note} = 'z' then 1 else 2", 3, "2.00"},
        FormulaCase{"ifWithoutElse", "if false then 1", 0, "<null>"},
        FormulaCase{"isnull", "isnull({Command.note})", 3, "True"},
        FormulaCase{"trimLeft", "TrimLeft({Command.note}) + '|'", 1, "x  |"},
        FormulaCase{"trimRight", "'|' + TrimRight({Command.note})", 1, "|  x"},
        FormulaCase{"leftRight", "left('abcdef', 2) + Right('abcdef', 3)", 0, "abdef"},
        FormulaCase{"toTextDecimals", "ToText(1234.5, 6)", 0, "1,234.500000"},
        FormulaCase{"toTextDate", "ToText({Command.d})", 0, "2024-03-07 08:30:00"},
        FormulaCase{"round", "round(2.345, 2)", 0, "2.35"},
        FormulaCase{"roundHalfCent", "round({Command.price}, 2)", 4, "0.01"},
        FormulaCase{"roundUnits", "round(-2.5)", 0, "-3.00"},
        FormulaCase{"dateOfDateTime", "Date({Command.d})", 0, "2024-03-07"},
        FormulaCase{"dateOfNull", "Date({Command.d})", 2, "<null>"},
        FormulaCase{"dateOfParts", "Date(2024, 2, 29)", 0, "2024-02-29"},
        FormulaCase{"dateOfText", "Date('2024-12-01') > Date(2024, 11, 30)", 0, "True"},
        FormulaCase{"sumReport", "Sum({Command.qty})", 0, "43.75"},
        FormulaCase{"sumGroup", "Sum({Command.qty}, {@fu1})", 3, "13.25"},
        FormulaCase{"sumGroupBlanks", "Sum ({Command.qty}, { @fu1 })", 0, "10.50"},
        FormulaCase{"sumOfFormula", "Sum({@total}, {@fu1})", 0, "3,778.50"},
        // The decimals formula of the grid report's number columns.
        FormulaCase{"decimalsOf12_25",
                    "if Right (ToText (round ({Command.qty},2),6),   6)   = '000000'   then  0 "
                    "else if Right (ToText (round ({Command.qty},2),6),   5)   = '00000'   then  1 "
                    "else if Right (ToText (round ({Command.qty},2),6),   4)   = '0000'   then  2 "
                    "else 6",
                    3, "2.00"},
        // Counts far outside int's range are clamped, not converted with undefined results.
        FormulaCase{"roundHugeDecimals", "round(2.5, 99999999999999999999)", 0, "2.50"},
        FormulaCase{"roundHugeNegativeDecimals", "round(1234.5, -99999999999999999999)", 0, "0.00"},
        FormulaCase{"roundLargeNumber", "round(99999999999999999999, 2) = 99999999999999999999", 0, "True"},
        FormulaCase{"toTextHugeDecimals", "ToText(1.5, 99999999999999999999)", 0, "1.500000000000000"},
        FormulaCase{"toTextNegativeDecimals", "ToText(1.5, -99999999999999999999)", 0, "2"},
        FormulaCase{"leftHugeCount", "left('abc', 99999999999999999999)", 0, "abc"},
        FormulaCase{"decimalsOf1",
                    "if Right (ToText (round ({Command.qty},2),6),   6)   = '000000'   then  0 "
                    "else 6",
                    2, "0.00"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ErrorCase
{
    const char *name;
    const char *formula;
    const char *expected; // part of the message
};

class FormulaErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(FormulaErrorTest, IsAClearError)
{
    Report r;
    r.setDataSource(reporttest::salesRows());
    // The formulas a and b refer to each other and self refers to itself, so plain recursive
    // evaluation would not end.
    r.addFormula("a", "{@b} + 1");
    r.addFormula("b", "{@a}");
    r.addFormula("self", "{@self}");
    // Building the data must succeed even with circular formulas in the report; the cycle is
    // reported only when one of them is evaluated.
    const ReportData data(r);
    try {
        data.evaluate(QString::fromUtf8(GetParam().formula), 0);
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().expected)))
            << e.message().toStdString();
    }
}

// Formulas thousands of levels deep are refused before they reach the stack's end.
TEST(FormulaDepth, DeepFormulasAreAClearError)
{
    // Each text nests in a different way. plusChain looks flat, yet 100000 additions in a row are
    // refused as too deep as well, while 200 pass at the end of this test.
    const QList<std::pair<const char *, QString>> cases{
        {"parentheses", QString(10000, u'(') + u'1' + QString(10000, u')')},
        {"plusChain", QStringLiteral("1") + QStringLiteral(" + 1").repeated(100000)},
        {"nots", QStringLiteral("not ").repeated(10000) + QStringLiteral("true")},
        {"minuses", QString(10000, u'-') + u'1'},
        {"calls", QStringLiteral("TrimLeft(").repeated(10000) + QStringLiteral("'a'") + QString(10000, u')')},
        {"ifs", QStringLiteral("if true then ").repeated(10000) + u'1'},
    };
    for (const auto &[name, text] : cases) {
        try {
            Formula::parse(text);
            ADD_FAILURE() << name << ": no error";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("嵌套过深"))) << name;
            // The formulas are between 10001 and 400001 characters long, so a message that quoted
            // one in full would break this limit.
            EXPECT_LT(e.message().size(), 400) << name;
        }
    }
    // a formula of ordinary depth and length still works
    Report r;
    r.setDataSource(reporttest::salesRows());
    const ReportData data(r);
    // The brackets give 1 and 200 further additions make 201.
    const Value v = data.evaluate(QString(50, u'(') + QStringLiteral("1") + QString(50, u')')
                                      + QStringLiteral(" + 1").repeated(200),
                                  0);
    EXPECT_EQ(valueText(v), QStringLiteral("201.00"));
}

// Each expected text is the part of the message that names the cause, such as the function, the
// field or the offending token. In sumWithoutGroup the formula b exists, but the report has no
// group on it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaErrorTest,
    ::testing::Values(ErrorCase{"unknownFunction", "Average({Command.qty})", "Average"},
                      ErrorCase{"unclosedString", "'abc", "字符串没有结束"},
                      ErrorCase{"missingThen", "if 1 = 1 'a' else 'b'", "then"},
                      ErrorCase{"trailingJunk", "1 2", "不应出现 2"},
                      ErrorCase{"incomplete", "1 +", "不完整"},
                      ErrorCase{"badCharacter", "1 # 2", "#"},
                      ErrorCase{"cycle", "{@a}", "{@a}"},
                      ErrorCase{"selfReference", "{@self}", "self"},
                      ErrorCase{"unknownFormula", "{@nope}", "nope"},
                      ErrorCase{"unknownField", "{Command.nope}", "nope"},
                      ErrorCase{"unknownTable", "{Orders.qty}", "Orders"},
                      ErrorCase{"fieldWithoutTable", "{qty}", "{表.字段}"},
                      ErrorCase{"typeMismatch", "'a' + 1", "类型"},
                      ErrorCase{"divideByZero", "1 / 0", "除数为零"},
                      ErrorCase{"wrongArgumentCount", "left('a')", "left"},
                      ErrorCase{"sumWithoutGroup", "Sum({Command.qty}, {@b})", "{@b}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReportData, SelectionSortingAndGroups)
{
    Report r;
    r.setDataSource(reporttest::salesRows());
    r.addFormula("fu1", "{Command.dept}");
    r.addFormula("fu3", "");
    r.groups.append({"{@fu1}", 0});
    r.groups.append({"{@fu3}", 0}); // empty formula: one group, never breaks
    // Direction 1 sorts descending, but only within the groups: 轴承 has the largest qty, 20, and
    // still comes last because it is in C.
    r.addSortField("{Command.qty}", 1);
    // Selection runs before the totals are formed, so the row with qty 1 is missing from the sums
    // below as well: 43.75 - 1 = 42.75.
    r.recordSelectionFormula = "{Command.qty} >= 3";
    const ReportData data(r);
    ASSERT_EQ(data.recordCount(), 4); // 弹簧 (qty 1) is not selected
    QStringList names;
    for (int i = 0; i < data.recordCount(); ++i)
        names << data.evaluate("{Command.name}", i).text;
    EXPECT_EQ(names, QStringList({"O'Brien", "垫片", "螺丝", "轴承"}));
    // Groups are numbered from 1, outermost first; the second argument is the record index.
    // Records 0 and 1 form A, 2 is B and 3 is C.
    EXPECT_TRUE(data.groupStarts(1, 0));
    EXPECT_FALSE(data.groupStarts(1, 1));
    EXPECT_TRUE(data.groupStarts(1, 2));
    EXPECT_TRUE(data.groupEnds(1, 1));
    EXPECT_TRUE(data.groupStarts(2, 2)); // an inner group restarts with its outer group
    EXPECT_FALSE(data.groupStarts(2, 1));
    // For record 1 the range starts at record 0, and its second number is 2, not the index 1 of
    // the last record.
    EXPECT_EQ(data.groupRange(1, 1), std::make_pair(0, 2));

    ReportObject count(ObjectKind::Summary, "c");
    count.field = "{Command.note}";
    count.summaryKind = SummaryKind::Count;
    // Counting skips nulls. Level 0, used next, stands for the whole report instead of a group.
    EXPECT_EQ(data.summary(count, 1, 2).number, 0); // 螺丝, alone in B, has no note
    EXPECT_EQ(data.summary(count, 0, 2).number, 3);
    ReportObject sum(ObjectKind::Summary, "s");
    sum.field = "{Command.qty}";
    EXPECT_EQ(data.summary(sum, 1, 0).number, 10.5);
    EXPECT_EQ(data.summary(sum, 0, 0).number, 42.75);
}

TEST(ReportData, BadSelectionFormulaIsAnError)
{
    Report r;
    r.setDataSource(reporttest::salesRows());
    r.recordSelectionFormula = "{Command.qty} >=";
    // The incomplete formula is refused while ReportData is constructed, before any record is
    // asked for.
    EXPECT_THROW(ReportData{r}, Error);
}

TEST(ReportData, TextsSortInPinyinOrderAfterDigitsAndLatin)
{
    Report r;
    RowSource rows;
    rows.addColumn("name", FieldType::Text);
    // Plain code-point order would put Zed before abc and 北京 (U+5317) before 阿里 (U+963F); the
    // expected order has both the other way round.
    for (const char *n : {"北京", "阿里", "Zed", "10", "abc"})
        rows.addRow({QString::fromUtf8(n)});
    r.setDataSource(rows);
    r.addSortField("{Command.name}", 0);
    const ReportData data(r);
    QStringList names;
    for (int i = 0; i < data.recordCount(); ++i)
        names << data.evaluate("{Command.name}", i).text;
    EXPECT_EQ(names, QStringList({"10", "abc", "Zed", "阿里", "北京"}));
}
