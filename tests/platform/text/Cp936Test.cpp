/*
 * Checks the conversion between QString and code page 936, where an ASCII character takes one byte
 * and a Chinese one two, and the functions that cut by a number of bytes. A limit or offset may
 * fall inside a character, and the cut must then leave that character out whole.
 */
#include "text/Cp936.h"

#include <gtest/gtest.h>

using namespace text;

TEST(Cp936, RoundTripsChineseAndAscii)
{
    const QString s = QStringLiteral("设计师 admin 宋体€");
    const QByteArray b = toCp936(s);
    // The sum is 18: 设计师 takes 6, the word with its two blanks 7, 宋体 4, and the euro sign a single
    // byte.
    EXPECT_EQ(b.size(), 3 * 2 + 7 + 2 * 2 + 1);
    EXPECT_EQ(QByteArray::fromHex("c9e8bcc6caa6"), b.left(6));
    EXPECT_EQ(fromCp936(b), s);
    EXPECT_EQ(cp936Length(s), b.size());
}

struct TruncateCase
{
    // It becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char *name;
    QString text;
    int maxBytes;
    QString expected;
};

class TruncateTest : public ::testing::TestWithParam<TruncateCase>
{
};

TEST_P(TruncateTest, NeverSplitsADoubleByteCharacter)
{
    const TruncateCase &c = GetParam();
    EXPECT_EQ(truncateToBytes(c.text, c.maxBytes), c.expected);
    // The cut on encoded bytes must agree with the one on text. A limit of 5 for 设计师 leaves 4
    // bytes, as the third character would need byte 6.
    const QByteArray cut = truncateBytes(toCp936(c.text), c.maxBytes);
    EXPECT_LE(cut.size(), c.maxBytes);
    EXPECT_EQ(fromCp936(cut), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TruncateTest,
    ::testing::Values(TruncateCase{"ascii", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
                      TruncateCase{"whole", QStringLiteral("设计"), 4, QStringLiteral("设计")},
                      TruncateCase{"mid_char", QStringLiteral("设计师"), 5, QStringLiteral("设计")},
                      TruncateCase{"mixed", QStringLiteral("a设b"), 2, QStringLiteral("a")},
                      TruncateCase{"zero", QStringLiteral("设"), 0, QString()},
                      TruncateCase{"longer_limit", QStringLiteral("a设"), 99, QStringLiteral("a设")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Cp936, MidBytesTakesTheCommandLineBytes)
{
    // Bytes 2 to 7 of "/设计师x" are the designer's name.
    EXPECT_EQ(midBytes(QStringLiteral("/设计师x"), 1, 6), QStringLiteral("设计师"));
    // A character cut at the start is dropped rather than split.
    EXPECT_EQ(midBytes(QStringLiteral("设计师"), 1, 4), QStringLiteral("计"));
    EXPECT_EQ(midBytes(QStringLiteral("ab"), 5, 2), QString());
}
