// Start-up steps of the application object: the command-line user, the restore of the
// delivered settings folders by their stamp, the program-wide settings and the saved bar
// states in the registry store.

#include "AppFolder.h"
#include "CcorvaneApp.h"
#include "Globals.h"
#include "TestSupport.h"

#include "ado/Ado.h"
#include "registry/Registry.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using testsupport::readFile;
using testsupport::writeCp936;
using testsupport::writeFile;

// One row of the command-line table. The name becomes the suffix of the test name, so it may hold
// only letters, digits and underscores. Both texts are UTF-16 here, although the cut they describe
// is counted in bytes.
struct CommandLineCase
{
    const char *name;
    const char16_t *commandLine;
    const char16_t *user;
};

class CommandLineUserTest : public ::testing::TestWithParam<CommandLineCase>
{
};

// The limit is six bytes: up to that length the text is the user as it stands, and from the
// seventh byte on the first byte is skipped and bytes 2 to 7 are taken.
TEST_P(CommandLineUserTest, TakesBytesTwoToSevenOfALongCommandLine)
{
    const CommandLineCase &c = GetParam();
    EXPECT_EQ(CcorvaneApp::CommandLineUser(QString::fromUtf16(c.commandLine)),
              QString::fromUtf16(c.user));
}

// The expected values count a Chinese character as two bytes, as CP936 does. "/设计师" is 1 + 6 = 7
// bytes, so bytes 2 to 7 are the bare name, while "设计师" alone has 6 bytes and passes whole. "设计师x"
// has 7 bytes, and the cut starts at the second half of the first character.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUserTest,
    ::testing::Values(CommandLineCase{"empty", u"", u""},
                      CommandLineCase{"short_taken_whole", u"abc", u"abc"},
                      CommandLineCase{"six_bytes_whole", u"abcdef", u"abcdef"},
                      CommandLineCase{"seven_bytes", u"abcdefg", u"bcdefg"},
                      CommandLineCase{"long", u"abcdefghij", u"bcdefg"},
                      CommandLineCase{"slash_designer", u"/设计师", u"设计师"},
                      CommandLineCase{"designer_alone", u"设计师", u"设计师"},
                      CommandLineCase{"slash_designer_more", u"/设计师 -x", u"设计师"},
                      // bytes 2 to 7 start inside the first character: it is dropped
                      CommandLineCase{"cut_character", u"设计师x", u"计师x"}),
    [](const auto &info) { return std::string(info.param.name); });

// Runs each test inside the temporary program folder and with the application's registry key
// removed, since the start-up functions take no folder argument and work on process-wide state.
class StartupTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        m_oldCurrent = QDir::currentPath();
        // The start-up code finds inifo, html and the others through the current directory, so it
        // has to point to the test folder before the first call.
        QDir::setCurrent(dir.path());
        // Bar states left by an earlier run would otherwise be seen by this test.
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
    }
    void TearDown() override
    {
        // Done before the base fixture cleans up: on Windows a folder that is still the current
        // directory of a process cannot be removed.
        QDir::setCurrent(m_oldCurrent);
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        AppFolderTest::TearDown();
    }

    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }
    // The stamp is the ed value of [system] in cliuseinfo.ini. An empty stamp still writes the
    // file with a bare "ed=", which is a different case from having no file at all.
    void writeStamp(const QString &folder, const QString &stamp)
    {
        writeCp936(path(folder + QStringLiteral("/cliuseinfo.ini")),
                   QStringLiteral("[system]\r\ned=") + stamp
                       + QStringLiteral("\r\ndatabase=文件\r\n"));
    }

    // The current directory belongs to the whole process, so the one found in SetUp is put back
    // for the tests that follow.
    QString m_oldCurrent;
};

// Each delivered folder ends in 1 and is copied to the same name without it. The stamps in the two
// inifo folders decide for html and usepicture as well, which carry no stamp of their own.
TEST_F(StartupTest, DeliveredFoldersAreCopiedOnceWhenTheStampDiffers)
{
    writeStamp(QStringLiteral("inifo1"), QStringLiteral("v2"));
    writeStamp(QStringLiteral("inifo"), QStringLiteral("v1"));
    writeFile(path(QStringLiteral("inifo1/dtmf32790.ini")), "[child]\r\nchilsort=3\r\n");
    writeFile(path(QStringLiteral("inifo/dtmf32790.ini")), "[child]\r\nchilsort=1\r\n");
    // Exists in the working folder alone: the copy overwrites and adds files but does not clear
    // the target first.
    writeFile(path(QStringLiteral("inifo/own.ini")), "mine");
    // Sub-folders are not followed; the copy takes the files directly inside the delivered folder.
    writeFile(path(QStringLiteral("inifo1/sub/deep.ini")), "deep");
    writeFile(path(QStringLiteral("html1/index.htm")), "<html>new</html>");
    writeFile(path(QStringLiteral("html/index.htm")), "<html>old</html>");
    // There is no usepicture folder yet, so the copy has to create it.
    writeFile(path(QStringLiteral("usepicture1/p1.jpg")), "JPEG");
    // The working folder has the same name in another case: the delivered spelling replaces it.
    writeFile(path(QStringLiteral("inifo1/Menu.ini")), "new menu");
    writeFile(path(QStringLiteral("inifo/MENU.INI")), "old menu");

    CcorvaneApp::SyncSettingsFolders();

    EXPECT_EQ(readFile(path(QStringLiteral("inifo/dtmf32790.ini"))), "[child]\r\nchilsort=3\r\n");
    EXPECT_EQ(readFile(path(QStringLiteral("inifo/own.ini"))), "mine");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("inifo/sub"))));
    EXPECT_EQ(readFile(path(QStringLiteral("html/index.htm"))), "<html>new</html>");
    EXPECT_EQ(readFile(path(QStringLiteral("usepicture/p1.jpg"))), "JPEG");
    EXPECT_EQ(readFile(path(QStringLiteral("inifo/Menu.ini"))), "new menu");
    // The complete list shows what single file checks cannot: MENU.INI is gone rather than
    // standing beside Menu.ini on a case-sensitive file system.
    QStringList names = QDir(path(QStringLiteral("inifo"))).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    // sort() is case-sensitive by default, so the capital M comes before the small c.
    EXPECT_EQ(names, (QStringList{"Menu.ini", "cliuseinfo.ini", "dtmf32790.ini", "own.ini"}));

    // The copied stamp now equals the delivered one: a second start copies nothing.
    writeFile(path(QStringLiteral("inifo/dtmf32790.ini")), "changed by the designer");
    CcorvaneApp::SyncSettingsFolders();
    EXPECT_EQ(readFile(path(QStringLiteral("inifo/dtmf32790.ini"))), "changed by the designer");
}

// One pair of stamps and the expected decision. A null pointer and u"" are different inputs: no
// file against a file whose stamp is empty.
struct StampCase
{
    const char *name;
    const char16_t *delivered; // nullptr: no cliuseinfo.ini in inifo1
    const char16_t *working;   // nullptr: no cliuseinfo.ini in inifo
    // Whether form.ini, which is put into inifo1 alone, must turn up in inifo.
    bool copied;
};

// StartupTest already brings the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second one.
class StampTest : public StartupTest, public ::testing::WithParamInterface<StampCase>
{
};

TEST_P(StampTest, CopiesOnlyForANonEmptyDifferentDeliveredStamp)
{
    const StampCase &c = GetParam();
    if (c.delivered)
        writeStamp(QStringLiteral("inifo1"), QString::fromUtf16(c.delivered));
    if (c.working)
        writeStamp(QStringLiteral("inifo"), QString::fromUtf16(c.working));
    // Written in every case, so inifo1 has something to copy even when its stamp file is missing,
    // and a copy that should not happen would be noticed.
    writeFile(path(QStringLiteral("inifo1/form.ini")), "delivered");

    CcorvaneApp::SyncSettingsFolders();

    EXPECT_EQ(QFile::exists(path(QStringLiteral("inifo/form.ini"))), c.copied);
}

// An empty or missing delivered stamp stops the copy even when it differs from the working one, as
// "" does from "2026.1". A missing working file counts as different, so a first start copies.
INSTANTIATE_TEST_SUITE_P(
    Cases, StampTest,
    ::testing::Values(StampCase{"equal", u"2026.1", u"2026.1", false},
                      StampCase{"different", u"2026.2", u"2026.1", true},
                      StampCase{"working_file_missing", u"2026.1", nullptr, true},
                      StampCase{"delivered_stamp_empty", u"", u"2026.1", false},
                      StampCase{"both_empty", u"", u"", false},
                      StampCase{"delivered_file_missing", nullptr, u"2026.1", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupTest, MissingDeliveredFolderLeavesTheWorkingOneAsItWas)
{
    // With no working stamp, "v2" counts as different and the copy does run. It then meets the
    // missing html1 and usepicture1, which must neither empty html nor create usepicture.
    writeStamp(QStringLiteral("inifo1"), QStringLiteral("v2"));
    writeFile(path(QStringLiteral("html/index.htm")), "old");
    CcorvaneApp::SyncSettingsFolders();
    EXPECT_EQ(readFile(path(QStringLiteral("html/index.htm"))), "old");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("usepicture"))));
}

TEST_F(StartupTest, LoadsTheProgramWideSettingsFromTheCurrentDirectory)
{
    writeCp936(path(QStringLiteral("inifo/cliuseinfo.ini")),
               QStringLiteral("[system]\r\ndatabase=生产库\r\neditno=320\r\n"));
    // These four globals start with the opposite of what is expected below, so the checks fail if
    // LoadStartupSettings leaves one of them untouched.
    g_uiBusy = true;
    g_pendingStockDocuments = false;
    g_password = QStringLiteral("secret");
    g_openScreenRequest.commandId = 32790;

    CcorvaneApp::LoadStartupSettings(QStringLiteral("/设计师"));

    // Compared as QDir, so that two spellings of the same folder count as equal.
    EXPECT_EQ(QDir(g_appDir), QDir(dir.path()));
    EXPECT_EQ(g_databaseName, QStringLiteral("生产库"));
    EXPECT_EQ(g_editionNo, 320);
    EXPECT_EQ(g_localUrl, QStringLiteral("http://127.0.0.1"));
    // The picture path is joined with backslashes, unlike the paths Qt itself builds.
    EXPECT_EQ(g_picturePath, g_appDir + QStringLiteral("\\picture\\qzmainpictur.jpg"));
    // The leading slash is cut off by the byte rule of CommandLineUser, which leaves the
    // designer's account name.
    EXPECT_EQ(g_userName, DESIGNER_ACCOUNT);
    EXPECT_TRUE(g_password.isEmpty());
    EXPECT_FALSE(g_uiBusy);
    EXPECT_TRUE(g_pendingStockDocuments);
    EXPECT_EQ(g_openScreenRequest.commandId, 0);
    EXPECT_FALSE(g_osIsVistaOr7);
}

// An unreadable settings file must not stop the start: the database name falls back to its default
// and the edition to 0. The user comes from the command line, empty here, and not from the file.
TEST_F(StartupTest, BrokenSettingsFileGivesTheDefaults)
{
    // Not a settings file at all: binary junk, a lone section bracket, a non-number edition.
    writeFile(path(QStringLiteral("inifo/cliuseinfo.ini")),
              QByteArray("\x00\xff\xfe[system\r\n=\r\n\x81\r\n[system]\r\neditno=abc\r\n", 37));
    CcorvaneApp::LoadStartupSettings(QString());
    EXPECT_EQ(g_databaseName, QStringLiteral("corvane"));
    EXPECT_EQ(g_editionNo, 0);
    EXPECT_TRUE(g_userName.isEmpty());
}

TEST_F(StartupTest, DeletesTheSavedBarStatesButNotTheirNeighbours)
{
    const QString toolbar342 = CcorvaneApp::MAIN_TOOLBAR_STATE_KEY;
    const QString menuBar = CcorvaneApp::MENU_BAR_STATE_KEY;
    // A neighbour under the same workspace key. It must survive, so the deletion has to go by
    // exact key and not by a common prefix.
    const QString other = CcorvaneApp::WORKSPACE_KEY + QStringLiteral("\\MFCToolBar-128");
    registry::setString(toolbar342, QStringLiteral("Buttons"), QStringLiteral("x"));
    registry::setString(menuBar, QStringLiteral("Buttons"), QStringLiteral("x"));
    registry::setString(other, QStringLiteral("Buttons"), QStringLiteral("x"));
    // A value stored directly in the workspace key, which would be lost if that whole key were
    // deleted.
    registry::setNumber(CcorvaneApp::WORKSPACE_KEY, QStringLiteral("ApplicationLook"), 215);

    CcorvaneApp::LoadStartupSettings(QString());

    EXPECT_FALSE(registry::keyExists(toolbar342));
    EXPECT_FALSE(registry::keyExists(menuBar));
    EXPECT_TRUE(registry::keyExists(other));
    // The fallback 210 differs from the stored 215, so a lost value cannot pass for a kept one.
    EXPECT_EQ(CcorvaneApp::GetInt(QStringLiteral("ApplicationLook"), 210), 215);

    // A saved state with a sub-key is left alone, as the registry's delete rule says.
    registry::setString(toolbar342 + QStringLiteral("\\Sub"), QStringLiteral("v"),
                        QStringLiteral("x"));
    // Writing the sub-key has created the toolbar key anew after the first load removed it. It has
    // to be there still after this second load, which carries on although the key cannot be
    // deleted.
    CcorvaneApp::LoadStartupSettings(QString());
    EXPECT_TRUE(registry::keyExists(toolbar342));
}

TEST_F(StartupTest, SharedObjectsAreCreatedWithTheConfiguredCompanyLineFont)
{
    // Sets the height and the width of the company line font; "abc" is no number and counts as
    // width 0.
    writeCp936(path(QStringLiteral("inifo/cliuseinfo.ini")),
               QStringLiteral("[font]\r\nf5h=30\r\nf5w=abc\r\n"));
    CcorvaneApp::CreateSharedObjects();
    // An assertion and not an expectation: the lines below dereference both pointers.
    ASSERT_TRUE(g_titleFont && g_companyLineFont);
    // The file has no entry for the title font, which keeps its 25 pixels and does not follow f5h.
    EXPECT_EQ(g_titleFont->pixelSize(), 25);
    EXPECT_EQ(g_titleFont->family(), QStringLiteral("宋体"));
    EXPECT_EQ(g_companyLineFont->pixelSize(), 30);
    EXPECT_EQ(g_companyLineFont->stretch(), QFont::AnyStretch); // width 0: no stretch asked
    // The shared ADO objects exist, the connection still closed until the login.
    ASSERT_TRUE(g_connection && g_command && g_recordset);
    EXPECT_EQ(g_connection->State(), ado::adStateClosed);
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);
}
