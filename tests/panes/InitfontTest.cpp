/*
 * Runs the initfont dialog against report templates in a temporary application directory and
 * checks the global font and colour tables it fills. A test first puts a template in place, or
 * none, then calls exec(), which here returns Rejected, and reads the results from the globals.
 * Those tables and g_appDir are shared by the whole process, so the fixture clears them before and
 * after each test.
 */
#include "Globals.h"
#include "panes/initfont.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class InitfontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("report");
        g_appDir = dir.path();
        clearTables();
    }
    void TearDown() override
    {
        clearTables();
        g_appDir.clear();
    }
    // Null and 0 are what the tests read as an entry that was not filled, so results of an earlier
    // test cannot pass for new ones.
    static void clearTables()
    {
        g_reportFonts.fill(nullptr);
        g_reportDataFonts.fill(nullptr);
        g_reportColors.fill(0);
    }
    // Needs CORVANE_TEST_SOURCE_DIR to name the directory that holds appdir. The copy gets an
    // upper-case name, so the dialog must find the template whatever the case of its file name.
    void installDeliveredTemplate()
    {
        const QString src = qEnvironmentVariable("CORVANE_TEST_SOURCE_DIR")
            + "/appdir/report/font.rpt";
        ASSERT_TRUE(QFile::copy(src, dir.path() + "/report/FONT.RPT")); // case differs
    }
    // The file is closed, and its bytes written out, when f goes out of scope, so the dialog has
    // to be run after this returns.
    void writeTemplate(const QByteArray &xml)
    {
        QFile f(dir.path() + "/report/font.rpt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(InitfontTest, FillsTheTablesFromTheDeliveredTemplate)
{
    installDeliveredTemplate();
    initfont dlg;
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    // Of the twelve entries only 1 to 10 belong to report objects; 0 and 11 stay null.
    EXPECT_EQ(g_reportFonts[0], nullptr);
    EXPECT_EQ(g_reportFonts[11], nullptr);
    EXPECT_EQ(g_reportDataFonts[0], nullptr);
    EXPECT_EQ(g_reportDataFonts[11], nullptr);
    for (int i = 1; i <= 10; ++i) {
        ASSERT_NE(g_reportFonts[i], nullptr) << i;
        ASSERT_NE(g_reportDataFonts[i], nullptr) << i;
        EXPECT_EQ(g_reportFonts[i]->family(), QStringLiteral("宋体"));
    }
    EXPECT_EQ(g_reportFonts[1]->pointSizeF(), 9);
    EXPECT_EQ(g_reportFonts[5]->pointSizeF(), 12);
    EXPECT_EQ(g_reportFonts[7]->weight(), QFont::Bold);
    EXPECT_EQ(g_reportColors[0], 0u);
    // qRgb sets the alpha to 255, so black is 0xff000000 and differs from the cleared value 0 of
    // entry 0.
    EXPECT_EQ(g_reportColors[1], qRgb(0, 0, 0));
    // 宋体 resolves to an installed CJK font that draws Chinese.
    EXPECT_TRUE(QFontInfo(*g_reportFonts[1]).family().contains("WenQuanYi"))
        << QFontInfo(*g_reportFonts[1]).family().toStdString();
}

TEST_F(InitfontTest, ReadsColourAndFontsOfTheObjects)
{
    // Text1 and Text3 go to entries 1 and 3 of g_reportFonts, while Text63 goes to entry 3 of
    // g_reportDataFonts, 60 below its number.
    writeTemplate(R"(<report version="1"><section name="D" kind="details">
        <text name="Text1" color="#aa0011"><font face="黑体" size="15"/></text>
        <text name="Text3"><font face="宋体" size="11" italic="1"/></text>
        <text name="Text63"><font face="宋体" size="13"/></text>
        </section></report>)");
    initfont dlg;
    dlg.exec();
    EXPECT_EQ(g_reportColors[1], qRgb(0xaa, 0x00, 0x11));
    ASSERT_NE(g_reportFonts[1], nullptr);
    EXPECT_EQ(g_reportFonts[1]->family(), QStringLiteral("黑体"));
    EXPECT_EQ(g_reportFonts[1]->pointSizeF(), 15);
    ASSERT_NE(g_reportFonts[3], nullptr);
    EXPECT_TRUE(g_reportFonts[3]->italic());
    ASSERT_NE(g_reportDataFonts[3], nullptr);
    EXPECT_EQ(g_reportDataFonts[3]->pointSizeF(), 13);
    // Objects that are missing leave their entries empty.
    EXPECT_EQ(g_reportFonts[2], nullptr);
    EXPECT_EQ(g_reportDataFonts[1], nullptr);
}

struct FallbackCase
{
    const char *name;
    const char *xml; // nullptr: no template at all
};

class InitfontFallback : public InitfontTest, public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(InitfontFallback, LeavesTheTablesEmptyAndDoesNotFail)
{
    if (GetParam().xml)
        writeTemplate(GetParam().xml);
    initfont dlg;
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(g_reportFonts[i], nullptr);
        EXPECT_EQ(g_reportDataFonts[i], nullptr);
    }
    EXPECT_EQ(g_reportColors[1], 0u);
}

// The third template is well formed and has a Text1, but in section E, so nothing may be taken
// from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitfontFallback,
    ::testing::Values(FallbackCase{"missingTemplate", nullptr},
                      FallbackCase{"damagedTemplate", "<report version=\"1\"><sect"},
                      FallbackCase{"noSectionD",
                                   "<report version=\"1\"><section name=\"E\" kind=\"details\">"
                                   "<text name=\"Text1\"/></section></report>"}),
    [](const auto &info) { return std::string(info.param.name); });
