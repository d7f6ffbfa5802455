/*
 * Checks the spreadsheet writer from outside: files it closes are opened again with Workbook and
 * compared cell by cell. The writer's steps report success as a bool and a failed writer refuses
 * further steps, so the tests look at each result. Files go to a temporary folder that is deleted
 * together with its QTemporaryDir.
 */
#include "office/Workbook.h"
#include "office/XlsxWriter.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using office::Cell;
using office::Workbook;
using office::XlsxWriter;

namespace {

TEST(XlsxWriter, AddsTheExtensionWhenTheNameLacksIt)
{
    // Only the end of the name counts, in any letter case: A.XLSX stays as given, while a.xls and
    // a.xlsx.bak get the extension added after what they already have, not in place of it.
    const struct
    {
        const char *given;
        const char *written;
    } cases[] = {
        {"月报", "月报.xlsx"},
        {"/tmp/a.xlsx", "/tmp/a.xlsx"},
        {"/tmp/A.XLSX", "/tmp/A.XLSX"},
        {"/tmp/a.xls", "/tmp/a.xls.xlsx"},
        {"/tmp/a.xlsx.bak", "/tmp/a.xlsx.bak.xlsx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XlsxWriter::withXlsxExtension(QString::fromUtf8(c.given)),
                  QString::fromUtf8(c.written))
            << c.given;
}

TEST(XlsxWriter, RoundTripsThroughTheReader)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("工资表"));
    {
        // The inner block destroys the writer before the reader opens the file.
        XlsxWriter w(chosen);
        ASSERT_EQ(w.path(), chosen + QStringLiteral(".xlsx"));
        ASSERT_TRUE(w.addSheet(QStringLiteral("工资")));
        ASSERT_TRUE(w.writeHeader(0, {QStringLiteral("姓名"), QStringLiteral("实发"),
                                      QStringLiteral("备注")}));
        ASSERT_TRUE(w.setColumnWidth(0, 20));
        ASSERT_TRUE(w.writeText(1, 0, QStringLiteral("张三")));
        ASSERT_TRUE(w.writeNumber(1, 1, 3500.25));
        // The characters < and & have a meaning in the XML inside an xlsx file, so this text comes
        // back unchanged only if the writer escapes them.
        ASSERT_TRUE(w.writeText(1, 2, QStringLiteral("a < b & 'c'")));
        ASSERT_TRUE(w.writeText(2, 0, QStringLiteral("李四")));
        ASSERT_TRUE(w.writeNumber(2, 1, -12));
        // The call still returns true for a value that is not a number and does not put the writer
        // into its failed state.
        ASSERT_TRUE(w.writeNumber(2, 2, std::numeric_limits<double>::quiet_NaN()));
        ASSERT_TRUE(w.addSheet(QStringLiteral("合计")));
        // addSheet makes the new sheet the target of later writes, so this cell lands in the
        // second sheet. Row 0, column 3 alone gives that sheet 1 row and 4 columns.
        ASSERT_TRUE(w.writeNumber(0, 3, 1e15));
        ASSERT_TRUE(w.close()) << w.errorText().toStdString();
    }
    Workbook wb;
    ASSERT_TRUE(wb.open(chosen + QStringLiteral(".xlsx"))) << wb.errorText().toStdString();
    EXPECT_EQ(wb.sheetNames(), (QStringList{QStringLiteral("工资"), QStringLiteral("合计")}));

    const office::Sheet *s = wb.sheet(QStringLiteral("工资"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rowCount(), 3);
    EXPECT_EQ(s->columnCount(), 3);
    EXPECT_EQ(s->cell(0, 0).text, QStringLiteral("姓名"));
    EXPECT_EQ(s->cell(0, 2).text, QStringLiteral("备注"));
    EXPECT_EQ(s->cell(1, 0).text, QStringLiteral("张三"));
    EXPECT_EQ(s->cell(1, 1).type, Cell::Type::Number);
    EXPECT_DOUBLE_EQ(s->cell(1, 1).number, 3500.25);
    EXPECT_EQ(s->cell(1, 2).text, QStringLiteral("a < b & 'c'"));
    EXPECT_DOUBLE_EQ(s->cell(2, 1).number, -12);
    EXPECT_TRUE(s->cell(2, 2).isEmpty()) << "a number that is not finite leaves the cell empty";

    const office::Sheet *total = wb.sheet(QStringLiteral("合计"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->rowCount(), 1);
    EXPECT_EQ(total->columnCount(), 4);
    EXPECT_DOUBLE_EQ(total->cell(0, 3).number, 1e15);
}

TEST(XlsxWriter, AWorkbookWithoutWritesStillOpens)
{
    // Nothing is added before close(), which then has to supply a sheet itself; the reader finds
    // it as Sheet1.
    QTemporaryDir dir;
    XlsxWriter w(dir.filePath(QStringLiteral("empty")));
    ASSERT_TRUE(w.close()) << w.errorText().toStdString();
    Workbook wb;
    ASSERT_TRUE(wb.open(w.path()));
    EXPECT_EQ(wb.sheetNames(), QStringList{QStringLiteral("Sheet1")});
}

TEST(XlsxWriter, FailuresStickAndWriteNoFile)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QString path;
        std::function<bool(XlsxWriter &)> act; // the failing step
    };
    const QString good = dir.filePath(QStringLiteral("x"));
    // Sheet names may not hold a slash, may have at most 31 characters (32 are tried here) and
    // must be unique. Rows count from 0, so with 1048576 rows the last valid index is 1048575.
    const Case cases[] = {
        {"bad_sheet_name", good, [](XlsxWriter &w) { return w.addSheet(QStringLiteral("a/b")); }},
        {"long_sheet_name", good,
         [](XlsxWriter &w) { return w.addSheet(QString(32, u'表')); }},
        {"duplicate_sheet", good,
         [](XlsxWriter &w) {
             // This first add is not the failing step; only the result of the second one is
             // returned.
             w.addSheet(QStringLiteral("数据"));
             return w.addSheet(QStringLiteral("数据"));
         }},
        {"negative_row", good, [](XlsxWriter &w) { return w.writeText(-1, 0, QStringLiteral("x")); }},
        {"beyond_last_row", good, [](XlsxWriter &w) { return w.writeNumber(1048576, 0, 1); }},
        {"missing_folder", dir.filePath(QStringLiteral("no/such/folder/x")),
         [](XlsxWriter &w) { return w.close(); }},
    };
    // Each case needs a new writer, since a failed one cannot be used again. All but the last
    // share one path, so a file left behind by one would show up in the next.
    for (const Case &c : cases) {
        XlsxWriter w(c.path);
        EXPECT_FALSE(c.act(w)) << c.name;
        EXPECT_FALSE(w.writeText(0, 0, QStringLiteral("later"))) << c.name;
        EXPECT_FALSE(w.close()) << c.name;
        EXPECT_FALSE(w.errorText().isEmpty()) << c.name;
        EXPECT_TRUE(w.errorText().contains(w.path())) << c.name << w.errorText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(w.path())) << c.name;
    }
}

} // namespace
