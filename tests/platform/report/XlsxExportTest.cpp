// The exported workbook is read back with libzip and the sheet XML (the workbook reader of
// the office layer is not available to this library's tests).
#include "ReportFixtures.h"
#include "report/XlsxExport.h"

#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zip.h>

#include <gtest/gtest.h>

using namespace report;

namespace {

QByteArray zipEntry(zip_t *zip, const char *name)
{
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) != 0)
        return {};
    zip_file_t *f = zip_fopen(zip, name, 0);
    QByteArray data(qsizetype(st.size), '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return data;
}

// Cells by reference ("B2"): numbers as double, texts as QString.
QMap<QString, QVariant> readCells(const QString &path)
{
    QMap<QString, QVariant> cells;
    int err = 0;
    zip_t *zip = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!zip)
        return cells;
    QStringList shared;
    QXmlStreamReader ss(zipEntry(zip, "xl/sharedStrings.xml"));
    QString current;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"si")
            current.clear();
        else if (ss.isStartElement() && ss.name() == u"t")
            current += ss.readElementText();
        else if (ss.isEndElement() && ss.name() == u"si")
            shared << current;
    }
    QXmlStreamReader sheet(zipEntry(zip, "xl/worksheets/sheet1.xml"));
    QString ref, type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == u"c") {
            ref = sheet.attributes().value("r").toString();
            type = sheet.attributes().value("t").toString();
        } else if (sheet.isStartElement() && sheet.name() == u"v") {
            const QString v = sheet.readElementText();
            if (type == u"s")
                cells.insert(ref, shared.value(v.toInt()));
            else
                cells.insert(ref, v.toDouble());
        }
    }
    zip_close(zip);
    return cells;
}

} // namespace

TEST(XlsxExport, DetailRowsUnderTheCaptionsWithNumbersAsNumbers)
{
    auto r = reporttest::groupedReport();
    r->section("GroupHeaderSection1").newPageBefore = true;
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
