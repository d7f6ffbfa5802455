#include "office/Workbook.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using office::Cell;
using office::Sheet;
using office::Workbook;

namespace {

QString fixture(const char *name)
{
    return testsupport::fixturePath(QStringLiteral("office/") + QLatin1String(name));
}

void expectText(const Sheet &s, int row, int column, const QString &text)
{
    const Cell &c = s.cell(row, column);
    EXPECT_EQ(c.type, Cell::Type::Text) << row << "," << column;
    EXPECT_EQ(c.text, text) << row << "," << column;
}

void expectNumber(const Sheet &s, int row, int column, double value)
{
    const Cell &c = s.cell(row, column);
    EXPECT_EQ(c.type, Cell::Type::Number) << row << "," << column;
    EXPECT_DOUBLE_EQ(c.number, value) << row << "," << column;
}

class PeopleWorkbook : public ::testing::TestWithParam<const char *>
{
};

// The same sheet saved by a spreadsheet program as BIFF and as OOXML reads the same.
TEST_P(PeopleWorkbook, ReadsTextsNumbersDatesAndEmptyCells)
{
    Workbook wb;
    ASSERT_TRUE(wb.open(fixture(GetParam()))) << wb.errorText().toStdString();
    EXPECT_EQ(wb.sheetNames(), (QStringList{QStringLiteral("人员"), QStringLiteral("Sheet2")}));

    const Sheet *s = wb.sheet(QStringLiteral("人员"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rowCount(), 5);
    EXPECT_EQ(s->columnCount(), 5);

    const QStringList heading{QStringLiteral("编号"), QStringLiteral("姓名"),
                              QStringLiteral("工资"), QStringLiteral("入职日期"),
                              QStringLiteral("备注")};
    for (int c = 0; c < heading.size(); ++c)
        expectText(*s, 0, c, heading[c]);

    expectNumber(*s, 1, 0, 1);
    expectText(*s, 1, 1, QStringLiteral("张三"));
    expectNumber(*s, 1, 2, 3500.5);
    const Cell &date = s->cell(1, 3);
    EXPECT_EQ(date.type, Cell::Type::Date);
    EXPECT_EQ(date.dateTime.date(), QDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(date.number, 45352); // the serial day number of 2024-03-01

    EXPECT_TRUE(s->cell(2, 2).isEmpty());
    EXPECT_TRUE(s->cell(2, 3).isEmpty());
    expectText(*s, 2, 4, QStringLiteral("O'Brien “引号”"));
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(s->cell(3, c).isEmpty()) << "blank row, column " << c;

    expectNumber(*s, 4, 0, -0.25);
    expectNumber(*s, 4, 2, 1234567.125);
    expectText(*s, 4, 4, QStringLiteral("末行"));

    // Outside the used range and at nonsense positions every cell is empty.
    EXPECT_TRUE(s->cell(5, 0).isEmpty());
    EXPECT_TRUE(s->cell(0, 5).isEmpty());
    EXPECT_TRUE(s->cell(-1, -1).isEmpty());
}

TEST_P(PeopleWorkbook, FindsSheetsWithoutRegardToCase)
{
    Workbook wb;
    ASSERT_TRUE(wb.open(fixture(GetParam())));
    for (const char *name : {"sheet2", "SHEET2", "Sheet2"}) {
        const Sheet *s = wb.sheet(QLatin1String(name));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->name(), QStringLiteral("Sheet2"));
        expectText(*s, 0, 0, QStringLiteral("second"));
    }
    // The query spelling "Sheet2$" is the caller's to strip.
    QString error;
    EXPECT_EQ(wb.sheet(QStringLiteral("Sheet2$"), &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("工作簿“%1”中没有工作表“Sheet2$”。").arg(wb.path()));
}

INSTANTIATE_TEST_SUITE_P(Formats, PeopleWorkbook, ::testing::Values("people.xls", "people.xlsx"),
                         [](const auto &info) {
                             return std::string(info.param).substr(7); // "xls", "xlsx"
                         });

// What other producers write: prefixed elements, rich text with a phonetic run, inline strings,
// booleans, a custom date format in the 1904 system, cached formula texts, error values,
// cells and rows without references, an absolute relationship target.
TEST(Workbook, ReadsTheOtherSpellingsOfOoxml)
{
    Workbook wb;
    ASSERT_TRUE(wb.open(fixture("handmade.xlsx"))) << wb.errorText().toStdString();
    const Sheet *s = wb.sheet(QStringLiteral("contrast"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rowCount(), 2) << "row 4 holds only an error, a format and an uncached formula";
    EXPECT_EQ(s->columnCount(), 4);

    expectText(*s, 0, 0, QStringLiteral("公司 名称"));
    expectText(*s, 0, 1, QStringLiteral("内联文本"));
    EXPECT_EQ(s->cell(0, 2).type, Cell::Type::Boolean);
    EXPECT_EQ(s->cell(0, 2).number, 1);
    EXPECT_EQ(s->cell(0, 3).type, Cell::Type::Boolean);
    EXPECT_EQ(s->cell(0, 3).number, 0);

    expectText(*s, 1, 0, QStringLiteral("第一行\r第二行"));
    EXPECT_EQ(s->cell(1, 1).type, Cell::Type::Date);
    EXPECT_EQ(s->cell(1, 1).dateTime.date(), QDate(1904, 1, 1));
    expectNumber(*s, 1, 2, 1234.5); // a number format with "[Red]" is no date
    expectText(*s, 1, 3, QStringLiteral("公式结果"));
    for (int c = 0; c < 6; ++c)
        EXPECT_TRUE(s->cell(3, c).isEmpty()) << c;
}

struct FailureCase
{
    const char *name;
    QByteArray bytes;    // written to a file of the given name, or copied from the fixture
    const char *fixture; // when set, the file starts as a copy of this fixture
    int keepBytes;       // with a fixture: its first bytes only (-1: all)
    const char *fileName;
    const char *reason; // the start of the error text after the file name
};

class WorkbookFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(WorkbookFailure, GivesAClearErrorAndNoSheets)
{
    const FailureCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(c.fileName));
    if (c.fixture) {
        QByteArray bytes = testsupport::readFile(fixture(c.fixture));
        ASSERT_FALSE(bytes.isEmpty());
        if (c.keepBytes >= 0)
            bytes.truncate(c.keepBytes);
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
    } else if (!c.bytes.isNull()) {
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
    }
    Workbook wb;
    EXPECT_FALSE(wb.open(path));
    EXPECT_TRUE(wb.sheets().isEmpty());
    EXPECT_TRUE(wb.errorText().contains(QStringLiteral("“%1”").arg(path)))
        << wb.errorText().toStdString();
    EXPECT_TRUE(wb.errorText().contains(QString::fromUtf8(c.reason)))
        << wb.errorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkbookFailure,
    ::testing::Values(
        FailureCase{"missing_file", QByteArray(), nullptr, -1, "无此文件.xls", "找不到工作簿文件"},
        FailureCase{"text_renamed_xls", QByteArrayLiteral("chna,engl\r\n公司,x\r\n"), nullptr, -1,
                    "Contrast.XLS", "不是 Excel 工作簿"},
        FailureCase{"empty_file", QByteArray(""), nullptr, -1, "empty.xlsx", "不是 Excel 工作簿"},
        FailureCase{"truncated_zip", QByteArray(), "people.xlsx", 3000, "cut.xlsx",
                    "已损坏或无法识别：ZIP 包无法打开"},
        FailureCase{"zip_head_only", QByteArray(), "people.xlsx", 4, "head.xlsx",
                    "已损坏或无法识别"},
        FailureCase{"truncated_xls", QByteArray(), "people.xls", 3000, "cut.xls",
                    "已损坏或无法识别"},
        FailureCase{"xls_header_only", QByteArray(), "people.xls", 512, "head.xls",
                    "已损坏或无法识别"},
        FailureCase{"damaged_sheet_xml", QByteArray(), "broken-sheet.xlsx", -1, "b.xlsx",
                    "不是有效的 XML"},
        FailureCase{"zip_without_workbook", QByteArray(), "foreign.xlsx", -1, "f.xlsx",
                    "缺少部件 xl/workbook.xml"}),
    [](const auto &info) { return std::string(info.param.name); });

// Cut anywhere, a workbook gives an error or what it still holds, and never brings the reader
// down.
TEST(Workbook, SurvivesEveryTruncation)
{
    QTemporaryDir dir;
    for (const char *name : {"people.xls", "people.xlsx", "handmade.xlsx"}) {
        const QByteArray bytes = testsupport::readFile(fixture(name));
        ASSERT_FALSE(bytes.isEmpty());
        for (int keep = 0; keep < bytes.size(); keep += 97) {
            const QString path = dir.filePath(QStringLiteral("cut-%1-%2").arg(keep).arg(name));
            ASSERT_TRUE(testsupport::writeFile(path, bytes.left(keep)));
            Workbook wb;
            if (!wb.open(path)) {
                EXPECT_FALSE(wb.errorText().isEmpty()) << name << " " << keep;
            }
        }
    }
}

} // namespace
