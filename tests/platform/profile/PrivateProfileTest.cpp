/*
 * Checks reading, writing and deleting entries of CP936-encoded ini files through the profile
 * functions. ProfileRead gives its tests a fresh copy of one fixture file, the table of ReadCase
 * entries runs against it, and the ProfileWrite tests build files of their own. Results are
 * checked both through the read functions and on the raw file content, because a write must not
 * change lines it does not concern.
 */
#include "profile/PrivateProfile.h"

#include "TestSupport.h"
#include "text/Cp936.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeCp936;

namespace {

// A CP936 file with the cases the reader must handle.
const char16_t *kFixture =
    u"; 说明: 程序的设置\r\n"
    u"[system]\r\n"
    u"database = corvane \r\n"
    u"Database=second\r\n"
    u"quoted=\"  空格  \"\r\n"
    u"single='x'\r\n"
    u"half=\"open\r\n"
    u";commented=1\r\n"
    u"empty=\r\n"
    u"\r\n"
    u"[菜单]\r\n"
    u"标题=人事管理\r\n"
    u"[SYSTEM]\r\n"
    u"later=not seen\r\n";

class ProfileRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.path() + "/cliuseinfo.ini";
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs against a
        // missing fixture file.
        ASSERT_TRUE(writeCp936(path, QString::fromUtf16(kFixture)));
    }
    QTemporaryDir dir;
    QString path;
};

struct ReadCase
{
    const char *name;
    const char16_t *section;
    const char16_t *key;
    const char16_t *expected;
};

// The parameter interface is mixed into the existing fixture instead of deriving from
// TestWithParam, so TEST_F and TEST_P tests share one SetUp and the same file content.
class ProfileReadCases : public ProfileRead, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ProfileReadCases, FollowsTheWindowsRules)
{
    const ReadCase &c = GetParam();
    // A null QString equals an empty one, so the cases with an empty expected text do not tell a
    // missing key from an empty value.
    EXPECT_EQ(profile::readString(path, QString::fromUtf16(c.section), QString::fromUtf16(c.key)),
              QString::fromUtf16(c.expected));
}

// Traced on the fixture: the line "database = corvane " loses the blanks around key and value, and
// Database=second is passed over because the first match wins in any letter case. One pair of
// matching quotes is stripped and the blanks inside stay, while the lone quote of half is kept.
// The key later stands under [SYSTEM], a second section of the same name, so it is not found.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileReadCases,
    ::testing::Values(ReadCase{"trimmed", u"system", u"database", u"corvane"},
                      ReadCase{"first_key_wins_any_case", u"SYSTEM", u"DATABASE", u"corvane"},
                      ReadCase{"quotes_removed_once", u"system", u"quoted", u"  空格  "},
                      ReadCase{"single_quotes_removed", u"system", u"single", u"x"},
                      ReadCase{"unmatched_quote_kept", u"system", u"half", u"\"open"},
                      ReadCase{"comment_is_no_key", u"system", u";commented", u""},
                      ReadCase{"empty_value", u"system", u"empty", u""},
                      ReadCase{"chinese_section_and_key", u"菜单", u"标题", u"人事管理"},
                      ReadCase{"second_same_section_ignored", u"system", u"later", u""},
                      ReadCase{"missing_section", u"nothing", u"database", u""},
                      ReadCase{"missing_key", u"system", u"nothing", u""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProfileRead, MissingFileReadsEmpty)
{
    EXPECT_EQ(profile::readString(dir.path() + "/none.ini", "system", "database"), QString());
}

TEST_F(ProfileRead, LongValueIsCutTo3999BytesWithoutSplittingACharacter)
{
    // 1 ASCII byte then 2500 double-byte characters: 5001 bytes; 3999 would split one.
    const QString value = "a" + QString(2500, QChar(0x8BBE));
    ASSERT_TRUE(profile::writeString(path, "long", "v", value));
    const QString read = profile::readString(path, "long", "v");
    // The ASCII character takes 1 byte and 1999 double-byte characters take 3998, together 3999,
    // so 2000 of the 2501 characters come back.
    EXPECT_EQ(text::cp936Length(read), 3999);
    EXPECT_EQ(read, value.left(1 + 1999));

    const QString ascii(5000, 'x');
    ASSERT_TRUE(profile::writeString(path, "long", "w", ascii));
    EXPECT_EQ(profile::readString(path, "long", "w"), ascii.left(3999));
}

TEST_F(ProfileRead, WriteReplacesInPlaceAndKeepsEveryOtherLine)
{
    // The key is found in any letter case, but the line keeps the spelling it has in the file; the
    // blanks around = and after the value go with the old text. Only the first matching line
    // changes, so Database=second stays.
    ASSERT_TRUE(profile::writeString(path, "SYSTEM", "DATABASE", "新库"));
    ASSERT_TRUE(profile::writeString(path, "菜单", "新键", "值"));
    const QString after = text::fromCp936(readFile(path));
    const QString expected = QString::fromUtf16(kFixture)
                                 .replace("database = corvane ", "database=新库")
                                 .replace(QStringLiteral("标题=人事管理\r\n"), QStringLiteral("标题=人事管理\r\n新键=值\r\n"));
    EXPECT_EQ(after, expected);
}

// Bytes that are no valid code page 936 (a lead byte with a bad trail, 0x80 and 0xFF alone, a
// lead byte at the very end of the file), LF-only line ends and a last line without a line end
// stay as they were through writes to other lines.
TEST(ProfileWrite, WritesKeepEveryOtherLineByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes.ini"));
    const QByteArray before = QByteArrayLiteral("[a]\r\nbad=\x81\x20x\r\nlone=\x80\xff\n"
                                                "key=old\r\n[b]\nlast=\xb0");
    ASSERT_TRUE(testsupport::writeFile(path, before));
    ASSERT_TRUE(profile::writeString(path, "a", "key", QStringLiteral("新")));
    // The expected content is built from bytes, as decoding to text and back might not keep the
    // invalid ones.
    QByteArray expected = before;
    expected.replace("key=old", text::toCp936(QStringLiteral("key=新")));
    EXPECT_EQ(readFile(path), expected);

    // The last line has no line end, so the writer must add one first; otherwise added=1 would
    // become part of the value of last.
    ASSERT_TRUE(profile::writeString(path, "b", "added", "1"));
    EXPECT_EQ(readFile(path), expected + "\r\nadded=1\r\n");
    ASSERT_TRUE(profile::deleteKey(path, "a", "lone"));
    EXPECT_EQ(readFile(path), QByteArray(expected + "\r\nadded=1\r\n").replace("lone=\x80\xff\n", ""));
}

TEST_F(ProfileRead, NewKeyGoesAfterTheLastLineOfItsSectionNotAfterBlankLines)
{
    // The blank line before [菜单] stays the last line of system: the new key goes above it, right
    // after empty=.
    ASSERT_TRUE(profile::writeString(path, "system", "added", "1"));
    const QString after = text::fromCp936(readFile(path));
    EXPECT_TRUE(after.contains(QStringLiteral("empty=\r\nadded=1\r\n\r\n[菜单]")));
}

TEST_F(ProfileRead, WritingCreatesFileAndSectionWithCrlf)
{
    const QString fresh = dir.path() + "/fresh.ini";
    ASSERT_TRUE(profile::writeString(fresh, "child", "chilsort", "3"));
    ASSERT_TRUE(profile::writeString(fresh, "date", "tite", "日期"));
    EXPECT_EQ(readFile(fresh), text::toCp936("[child]\r\nchilsort=3\r\n[date]\r\ntite=日期\r\n"));
}

TEST_F(ProfileRead, DeleteKeyRemovesOnlyThatKey)
{
    ASSERT_TRUE(profile::deleteKey(path, "system", "database"));
    // Both lines of the key in the first section are gone; the second spelling was a duplicate.
    EXPECT_EQ(profile::readString(path, "system", "database"), QString());
    EXPECT_EQ(profile::readString(path, "system", "quoted"), QStringLiteral("  空格  "));
    EXPECT_TRUE(text::fromCp936(readFile(path)).startsWith(QStringLiteral("; 说明: 程序的设置\r\n[system]\r\nquoted=")));
    // Deleting from a file that does not exist counts as done and must not create the file.
    EXPECT_TRUE(profile::deleteKey(dir.path() + "/none.ini", "a", "b"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/none.ini"));
}

TEST_F(ProfileRead, SectionAndKeyListsKeepFileOrder)
{
    // The second section [SYSTEM] is the same name in another case, so the name is listed once, in
    // the spelling and place of the first.
    EXPECT_EQ(profile::sectionNames(path), (QStringList{"system", QStringLiteral("菜单")}));
    EXPECT_EQ(profile::keyNames(path, QStringLiteral("菜单")), QStringList{QStringLiteral("标题")});
    ASSERT_TRUE(profile::deleteSection(path, QStringLiteral("菜单")));
    EXPECT_EQ(profile::readString(path, QStringLiteral("菜单"), QStringLiteral("标题")), QString());
    EXPECT_EQ(profile::readString(path, "system", "single"), QStringLiteral("x"));
}

TEST(ProfileWrite, ReadOnlyFolderFailsAndLosesNothing)
{
    // Root is not held back by permission bits, so the expected failures would not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.path() + "/ro/set.ini";
    ASSERT_TRUE(testsupport::writeFile(path, "[a]\r\nb=1\r\n"));
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // Without write permission nothing can be created or renamed in the folder, so writing by way
    // of a new file must fail too; the execute bit stays so that set.ini can still be read.
    QFile::setPermissions(dir.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(profile::writeString(path, "a", "b", "2"));
    EXPECT_FALSE(profile::writeString(dir.path() + "/ro/new.ini", "a", "b", "2"));
    EXPECT_EQ(profile::readString(path, "a", "b"), QStringLiteral("1"));
    // Write permission comes back so that QTemporaryDir can delete the folder's content when it
    // goes out of scope.
    QFile::setPermissions(dir.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
}

TEST(ProfileWrite, UnwritablePlaceFailsForEveryUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/plain", "x"));
    // The folder of the settings file is a file: nothing can be created there.
    EXPECT_FALSE(profile::writeString(dir.path() + "/plain/set.ini", "a", "b", "2"));
}

TEST(ProfileWrite, ReadOnlyFileFailsEvenForRoot)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/set.ini";
    ASSERT_TRUE(testsupport::writeFile(path, "[a]\r\nb=1\r\n"));
    // The folder stays writable here and root could write to the file despite its mode, so the
    // refusal depends on the writer looking at the permission itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_FALSE(profile::writeString(path, "a", "b", "2"));
    EXPECT_EQ(profile::readString(path, "a", "b"), QStringLiteral("1"));
}

} // namespace
