/*
 * Turns laid-out pages into a PDF file, an image and a print job, and checks the results by
 * counting page objects in the PDF bytes and by sampling pixels. The common input is the grouped
 * report with one page per department. At 144 dpi one pixel covers 10 twips, and the pixel
 * positions used here rest on that ratio. Output goes to temporary folders that vanish with the
 * test, unless an environment variable names a folder for copies.
 */
#include "ReportFixtures.h"
#include "report/PageRenderer.h"
#include "report/TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

namespace {

QList<Page> threePages()
{
    auto r = reporttest::groupedReport();
    r->section("GroupHeaderSection1").newPageBefore = true;
    return layoutReport(*r, {QDateTime(QDate(2024, 6, 30), QTime(9, 0))});
}

// Counts page objects in the raw bytes. The character after /Page has to be a delimiter, because
// /Type /Pages marks a node of the page tree and would raise the count. This works only while
// these objects stand uncompressed in the file.
int pdfPageCount(const QByteArray &pdf)
{
    return int(pdf.count("/Type /Page\n")) + int(pdf.count("/Type /Page\r"))
        + int(pdf.count("/Type /Page ")) + int(pdf.count("/Type /Page/"))
        + int(pdf.count("/Type /Page>"));
}

// Copies a file for looking at it by hand when CORVANE_REPORT_OUTPUT names a folder.
void keep(const QString &file)
{
    const QString dir = qEnvironmentVariable("CORVANE_REPORT_OUTPUT");
    if (!dir.isEmpty()) {
        // QFile::copy does not overwrite, so the copy of an earlier run has to go first.
        QFile::remove(dir + '/' + QFileInfo(file).fileName());
        QFile::copy(file, dir + '/' + QFileInfo(file).fileName());
    }
}

} // namespace

TEST(Renderer, PdfHoldsEveryPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grouped.pdf");
    writePdf(threePages(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(pdf), 3);
    keep(path);
}

TEST(Renderer, PdfThatCannotBeWrittenIsAnError)
{
    EXPECT_THROW(writePdf(threePages(), "/nonexistent/folder/x.pdf"), Error);
}

TEST(Renderer, PageImageShowsTheTexts)
{
    const QList<Page> pages = threePages();
    const QImage image = renderPage(pages.first(), 144);
    EXPECT_EQ(image.width(), 600); // 6000 twips at 144 dpi
    EXPECT_EQ(image.height(), 800);
    // Something is drawn in the title row (200,300 .. 3200,527 twips) and nothing in the
    // empty band below the page footer's text.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += image.pixelColor(x, y) != Qt::white;
        return n;
    };
    EXPECT_GT(inked(20, 30, 320, 52), 50);
    // The bottom margin of 300 twips begins at pixel row 770, so rows 780 to 799 lie wholly inside
    // it.
    EXPECT_EQ(inked(20, 780, 580, 800), 0);
    if (!qEnvironmentVariable("CORVANE_REPORT_OUTPUT").isEmpty())
        image.save(qEnvironmentVariable("CORVANE_REPORT_OUTPUT") + "/page1.png");
}

TEST(Renderer, PrinterGetsEveryPage)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Output to PDF lets the printing code run without an installed printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    printPagesOn(printer, threePages());
    QFile f(dir.filePath("printed.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfPageCount(f.readAll()), 3);
}

TEST(Renderer, NoPrinterIsAClearError)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    for (bool withDialog : {false, true}) {
        try {
            // With the dialog too, the error must come before anything opens, or the test would
            // wait for a user.
            printPages(threePages(), withDialog);
            FAIL() << "printed without a printer";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("没有安装打印机。"));
        }
    }
}

TEST(Renderer, PictureIsFoundBesideTheTemplateAndDrawn)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("picture");
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("picture/logo.png")));
    // The template names its picture with a backslash and relative to its own folder, so both the
    // separator and the base folder have to be resolved when it is opened.
    const QByteArray xml = R"(<report version="1">
        <page width="2880" height="2880" left="0" top="0" right="0" bottom="0"/>
        <section name="PH" kind="pageHeader" height="1440">
          <picture name="Picture1" left="720" top="0" width="1440" height="720">
            <content>picture\logo.png</content></picture>
          <picture name="Picture2" left="0" top="720" width="720" height="720">
            <content>missing.png</content></picture>
        </section></report>)";
    QFile f(dir.filePath("logo.rpt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    // Closing flushes the written text to disk before the template is read back.
    f.close();
    const auto r = openReport(dir.filePath("logo.rpt"));
    const QList<Page> pages = layoutReport(*r);
    EXPECT_EQ(dumpPages(pages), "page 1 2880x2880\n"
                                "  picture 720,0 1440x720 \"logo.png\"\n"
                                "  picture 0,720 720x720 \"missing.png\"\n");
    const QImage image = renderPage(pages.first(), 144); // 288 x 288 pixels
    // Picture1 covers pixels 72 to 215 across and 0 to 71 down, so (144, 36) is its middle and
    // (36, 36) lies to its left.
    EXPECT_EQ(image.pixelColor(144, 36), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(36, 36), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(36, 108), QColor(Qt::white)); // a missing file draws nothing
}
