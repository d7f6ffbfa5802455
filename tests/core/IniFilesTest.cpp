/*
 * Checks how settings are read from and written to ini files under inifo, how global macros are
 * expanded in texts, and how numbers and login passwords are taken from settings. The tests put a
 * file in place or call WriteIniString, then read back through GetIniString, which expands macros,
 * or GetIniStringRaw, which does not. Expansion draws on the shared globals, so the macro table
 * sets them before each call.
 */
#include "IniFiles.h"

#include "AppFolder.h"
#include "Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using IniFiles = AppFolderTest;

TEST_F(IniFiles, ReadsUnderInifoAndFallsBackToTheDefault)
{
    ASSERT_TRUE(testsupport::writeCp936(inifo("cliuseinfo.ini"),
                                        "[system]\r\ndatabase=库\r\nempty=\r\n"));
    EXPECT_EQ(GetIniString("cliuseinfo", "system", "database", "corvane"), QStringLiteral("库"));
    // A key that is present but empty counts as missing, so the default is returned.
    EXPECT_EQ(GetIniString("cliuseinfo", "system", "empty", "d"), QStringLiteral("d"));
    EXPECT_EQ(GetIniString("cliuseinfo", "system", "missing", "d"), QStringLiteral("d"));
    EXPECT_EQ(GetIniString("nofile", "system", "database", "d"), QStringLiteral("d"));
}

TEST_F(IniFiles, FileNamesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(testsupport::writeCp936(inifo("CliUseInfo.INI"), "[system]\r\ned=7\r\n"));
    EXPECT_EQ(GetIniString("cliuseinfo", "system", "ed", ""), QStringLiteral("7"));
    // The lower-case path with backslashes resolves to the spelling the file has on disk.
    EXPECT_EQ(NativePath(g_appDir + "\\INIFO\\cliuseinfo.ini"), inifo("CliUseInfo.INI"));
}

TEST_F(IniFiles, DefaultIsExpandedBeforeLoginToEmptyUser)
{
    // Macros in the default are expanded too; with no user name, %user% vanishes and "a%user%b"
    // becomes "ab".
    EXPECT_EQ(GetIniString("cliuseinfo", "system", "missing", "a%user%b"), QStringLiteral("ab"));
    EXPECT_EQ(GetIniStringRaw("cliuseinfo", "system", "missing", "a%user%b"),
              QStringLiteral("a%user%b"));
}

TEST_F(IniFiles, ValueOf5000CharactersComesBackCut)
{
    WriteIniString("big", "s", "k", QString(5000, 'x'));
    // A read returns at most 3999 characters; the other 1001 are dropped.
    EXPECT_EQ(GetIniStringRaw("big", "s", "k", "").size(), 3999);
}

TEST_F(IniFiles, EmptyWriteDeletesTheKey)
{
    EXPECT_TRUE(WriteIniString("dtmf32773", "child", "chilsort", "3"));
    EXPECT_EQ(GetIniString("dtmf32773", "child", "chilsort", "0"), QStringLiteral("3"));
    EXPECT_TRUE(WriteIniString("dtmf32773", "child", "chilsort", ""));
    EXPECT_EQ(GetIniString("dtmf32773", "child", "chilsort", "0"), QStringLiteral("0"));
    // The file itself is searched, because reading alone cannot tell an empty key from a deleted
    // one.
    EXPECT_FALSE(testsupport::readFile(inifo("dtmf32773.ini")).contains("chilsort"));
}

TEST_F(IniFiles, FailedWriteStillReportsTrue)
{
    // A plain file stands where the path needs a folder, so the value cannot be stored; the result
    // does not show this.
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/inifo/blocked", "x"));
    EXPECT_TRUE(WriteIniString("blocked\\x", "s", "k", "v"));
}

struct MacroCase
{
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    const char16_t *user;
    const char16_t *password;
    const char16_t *text;
    const char16_t *expected;
};

class Macros : public AppFolderTest, public ::testing::WithParamInterface<MacroCase>
{
};

TEST_P(Macros, ExpandInTheirOrder)
{
    const MacroCase &c = GetParam();
    g_userName = QString::fromUtf16(c.user);
    g_password = QString::fromUtf16(c.password);
    g_databaseName = "corvane";
    g_serverName = "OFFICE";
    // %user% is replaced before %compname%, so the macro brought in by the company name stays as
    // text.
    g_companyName = "%user% 公司";
    g_companyTaxNo = "TAX9";
    // The opposite order: %utax% comes after %uname%, so the tax number still reaches the inserted
    // contact name.
    g_userContactName = "联系人 %utax%";
    g_localUrl = "http://127.0.0.1";
    g_dpCaptions[0] = "一";
    g_dpCaptions[5] = "六h";
    SetChosenFile("C:\\a.xls");
    EXPECT_EQ(ExpandGlobalMacros(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected));
}

// %cuser% completes an SQL condition: admin and the designer match every row with like '%', others
// get an equality with quotes doubled. An empty password turns the quoted macro into NULL and
// leaves the unquoted one alone.
INSTANTIATE_TEST_SUITE_P(
    Table, Macros,
    ::testing::Values(
        MacroCase{"cuser_admin", u"admin", u"", u"where u%cuser%", u"where u like '%' "},
        MacroCase{"cuser_designer", u"设计师", u"", u"u%cuser%", u"u like '%' "},
        MacroCase{"cuser_quote_doubled", u"o'neil", u"", u"u%cuser%", u"u='o''neil'"},
        MacroCase{"cuser_case_sensitive_admin", u"Admin", u"", u"u%cuser%", u"u='Admin'"},
        MacroCase{"password_set", u"u", u"pw", u"pwd='%pasword%' %pasword%", u"pwd='pw' pw"},
        MacroCase{"password_empty", u"u", u"", u"pwd='%pasword%' %pasword%",
                  u"pwd=NULL %pasword%"},
        MacroCase{"user_then_company_keeps_macro", u"bob", u"", u"%compname%", u"%user% 公司"},
        MacroCase{"utax_last_reaches_contact", u"bob", u"", u"%uname%", u"联系人 TAX9"},
        MacroCase{"every_occurrence", u"bob", u"", u"%user%%user%-%database%@%server%",
                  u"bobbob-corvane@OFFICE"},
        MacroCase{"macros_are_case_sensitive", u"bob", u"", u"%USER% %User%", u"%USER% %User%"},
        MacroCase{"unknown_macro_stays", u"bob", u"", u"%tim% %where% 100%", u"%tim% %where% 100%"},
        MacroCase{"dp_file_url", u"bob", u"", u"%dp1%%dp2%%dp6% %file% %url%",
                  u"一六h C:\\a.xls http://127.0.0.1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IniFiles, PathMacroGivesTheApplicationFolder)
{
    EXPECT_EQ(ExpandGlobalMacros("%path%\\picture"), g_appDir + "\\picture");
}

TEST(IniNumber, ReadsLeadingDigits)
{
    EXPECT_EQ(IniNumber("110"), 110);
    EXPECT_EQ(IniNumber(" 300abc"), 300);
    EXPECT_EQ(IniNumber("abc"), 0);
    EXPECT_EQ(IniNumber(""), 0);
    EXPECT_EQ(IniNumber("-5"), -5);
    // Too large a number is held at the int maximum instead of wrapping.
    EXPECT_EQ(IniNumber("99999999999"), 2147483647);
}

} // namespace

#include "Passwords.h"

TEST_F(IniFiles, PasswordsOfNewLoginsComeFromTheSettings)
{
    // Defaults apply until the file below is written; later calls see its values, so nothing is
    // cached.
    EXPECT_EQ(TempLoginPassword(), QStringLiteral("pxqmvt"));
    EXPECT_EQ(InitialAccountPassword(), QStringLiteral("583921"));
    ASSERT_TRUE(testsupport::writeCp936(inifo("cliuseinfo.ini"),
                                        "[system]\r\ntemppwd=t%user%\r\ninitpwd=i'9\r\n"));
    // Taken as written: a password is not a place for macros.
    EXPECT_EQ(TempLoginPassword(), QStringLiteral("t%user%"));
    EXPECT_EQ(InitialAccountPassword(), QStringLiteral("i'9"));
}
