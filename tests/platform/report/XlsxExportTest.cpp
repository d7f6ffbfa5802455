// The exported workbook is read back with the workbook reader of the office layer.
#include "ReportFixtures.h"
#include "office/Workbook.h"
#include "report/XlsxExport.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

namespace {

// Cells by reference ("B2"): numbers as double, texts as QString.
QMap<QString, QVariant> readCells(const QString &path)
{
    // A file that cannot be opened or has no sheet gives an empty map. A caller has to check for
    // that itself, because a missing key in the map only reads as an invalid value.
    QMap<QString, QVariant> cells;
    office::Workbook book;
    EXPECT_TRUE(book.open(path)) << book.errorText().toStdString();
    // EXPECT_TRUE records a failed open but does not leave the function, so an empty sheet list
    // has to be caught here before first() is called on it.
    if (book.sheets().isEmpty())
        return cells;
    const office::Sheet &sheet = book.sheets().first();
    for (int r = 0; r < sheet.rowCount(); ++r)
        for (int c = 0; c < sheet.columnCount(); ++c) {
            const office::Cell &cell = sheet.cell(r, c);
            // One letter carries the column, which covers the first 26 columns. With r = 2 and c =
            // 3 the reference is "D3".
            const QString ref = QChar(u'A' + c) + QString::number(r + 1);
            // A cell of another type gets no entry, so contains() being false means that neither a
            // number nor a text stands there.
            if (cell.type == office::Cell::Type::Number)
                cells.insert(ref, cell.number);
            else if (cell.type == office::Cell::Type::Text)
                cells.insert(ref, cell.text);
        }
    return cells;
}

} // namespace

TEST(XlsxExport, DetailRowsUnderTheCaptionsWithNumbersAsNumbers)
{
    auto r = reporttest::groupedReport();
    r->section("GroupHeaderSection1").newPageBefore = true;
    // With the page break set above, the rows come from several pages and must still join into one
    // sheet.
    const QList<Page> pages = layoutReport(*r);
    ASSERT_EQ(pages.size(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xlsx");
    writeXlsx(pages, path);
    const auto cells = readCells(path);
    ASSERT_FALSE(cells.isEmpty());

    // Header row: the captions of the first group header, once.
    EXPECT_EQ(cells.value("A1").toString(), QStringLiteral("物料名称\n（中文全\n称）"));
    EXPECT_EQ(cells.value("B1").toString(), QStringLiteral("数量"));
    // Details of department A, then its total row.
    EXPECT_EQ(cells.value("A2").toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(cells.value("B2").typeId(), QMetaType::Double);
    EXPECT_EQ(cells.value("B2").toDouble(), 7.5);
    EXPECT_EQ(cells.value("C3").toDouble(), 1234.5);
    // The date has to be a text cell; a numeric one would come back as a double and not as this
    // string.
    EXPECT_EQ(cells.value("D3").toString(), QStringLiteral("2024-03-06"));
    EXPECT_EQ(cells.value("A4").toString(), QStringLiteral("合  计"));
    EXPECT_EQ(cells.value("B4").toDouble(), 10.5);
    EXPECT_EQ(cells.value("C4").toDouble(), 2);
    // Department B follows without a second header row; the grand total ends the sheet.
    EXPECT_EQ(cells.value("A5").toString(), QStringLiteral("弹簧"));
    EXPECT_EQ(cells.value("A8").toString(), QStringLiteral("轴承"));
    EXPECT_EQ(cells.value("A9").toString(), QStringLiteral("合  计"));
    EXPECT_EQ(cells.value("A10").toString(), QStringLiteral("总  计"));
    EXPECT_EQ(cells.value("B10").toDouble(), 43.75);
    // Row 10 is the last: captions in row 1, department A in rows 2 to 4, department B in rows 5
    // to 9, then the grand total.
    EXPECT_FALSE(cells.contains("A11"));
    // Page headers and footers are not rows of the workbook.
    for (const QVariant &v : cells)
        EXPECT_FALSE(v.toString().contains(QStringLiteral("页"))) << v.toString().toStdString();
}

TEST(XlsxExport, UnwritableFileIsAnError)
{
    const auto r = reporttest::groupedReport();
    EXPECT_THROW(writeXlsx(layoutReport(*r), "/nonexistent/folder/out.xlsx"), Error);
}

// A grid report whose row leaves columns empty, and whose printed cell cut a long value.
TEST(XlsxExport, EveryCaptionHasItsColumnAndValuesAreNotCutToThePrintedWidth)
{
    Page page;
    // Items with the same band number belong to one row, and x places them in it. The width equals
    // the step of 1000 between columns, so neighbours touch without overlapping. A caption passes
    // no value and leaves it invalid.
    const auto text = [](int band, SectionKind section, int x, const QString &shown,
                         const QString &object, const QVariant &value = {}) {
        Primitive p;
        p.x = x;
        p.w = 1000;
        p.h = 300;
        p.text = shown;
        p.band = band;
        p.section = section;
        p.object = object;
        p.value = value;
        return p;
    };
    const QStringList captions{"身份证号", "工号", "部门", "电话"};
    for (int i = 0; i < captions.size(); ++i)
        page.items << text(0, SectionKind::GroupHeader, 1000 * i, captions[i], "c" + QString::number(i));
    // The printed text has 16 digits and the value behind it 18, so the two can be told apart in
    // the sheet. Nothing is placed at x = 2000, under the third caption.
    page.items << text(1, SectionKind::Details, 0, "4401011990010112", "f0",
                       QStringLiteral("440101199001011234"))
               << text(1, SectionKind::Details, 1000, "A001", "f1", QStringLiteral("A001"))
               << text(1, SectionKind::Details, 3000, "13800000000", "f3", QStringLiteral("13800000000"));
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xlsx");
    writeXlsx({page}, path);
    const auto cells = readCells(path);
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(cells.value(QChar(u'A' + i) + QStringLiteral("1")).toString(), captions[i]);
    // The number must stay a text as well, since a double cannot hold 18 digits exactly.
    EXPECT_EQ(cells.value("A2").toString(), QStringLiteral("440101199001011234"));
    EXPECT_EQ(cells.value("B2").toString(), QStringLiteral("A001"));
    // The gap stays empty, and the item at x = 3000 keeps to column D instead of moving up into C.
    EXPECT_FALSE(cells.contains("C2"));
    EXPECT_EQ(cells.value("D2").toString(), QStringLiteral("13800000000"));
}
