// The collation's quick paths (ASCII by rank, UTF-8 without conversion, one class per
// character for LIKE) against the same rules with every text through ICU, over generated texts.

#include "sqlserver/Collation.h"
#include "sqlserver/Functions.h"

#include <gtest/gtest.h>

#include <random>

using namespace sqlserver;

namespace {

// Two comparisons have to agree on the order only, so their results are reduced to -1, 0 or 1
// before they are compared.
int sign(int x)
{
    return x < 0 ? -1 : x > 0 ? 1 : 0;
}

struct Alphabet
{
    const char *name;
    // These are UTF-16 units and not whole characters: picking one at a time can tear a surrogate
    // pair apart.
    QString units;
};

// Takes code units by number, for those that are hard to see or tell apart in a literal, such as
// combining marks, and for halves of surrogate pairs.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s += QChar(u);
    return s;
}

std::vector<Alphabet> alphabets()
{
    QString ascii;
    for (char16_t u = 0; u < 128; ++u)
        ascii += QChar(u);
    return {
        {"every ASCII character", ascii},
        {"letters, digits and punctuation", QStringLiteral("aAbBzZ09 -_.,!~{}[]'\"@#^`|\\/")},
        {"ASCII with Chinese", QStringLiteral("aAbB1 -_张伟中国阿啊")},
        {"full-width and half-width", QStringLiteral("aAbB01 !-_ａＡｂＢ０１　！－＿")},
        {"accents and combining marks", QStringLiteral("aAeEuUáàäÄéüǚ") + units({0x0301, 0x0308, 0x0304})},
        {"Chinese and its variants", QStringLiteral("张伟中国阿啊北京張一") + units({0xF900, 0x8C48, 0x2F00})},
        {"beyond the BMP", QStringLiteral("aB ") + units({0xD840, 0xDC00, 0xD840, 0xDC01, 0x00B2, 0x0001})},
    };
}

// Random texts, half of them pairs that share a prefix (one character changed, added or in
// another case), some with trailing blanks; surrogates stay paired in the UTF-8 forms.
std::vector<std::pair<QString, QString>> pairsOf(const QString &alphabet, int count)
{
    // The fixed seed brings a failing pair up again on the next run.
    std::mt19937 random(20261219);
    auto pick = [&] { return alphabet[int(random() % alphabet.size())]; };
    auto text = [&] {
        QString s;
        const int n = int(random() % 8);
        for (int i = 0; i < n; ++i)
            s += pick();
        if (random() % 4 == 0)
            s += QString(int(random() % 3), u' ');
        return s;
    };
    std::vector<std::pair<QString, QString>> pairs;
    for (int k = 0; k < count; ++k) {
        const QString a = text();
        QString b = a;
        // One case draws an unrelated text. The others start from a, so that the difference may
        // lie late in the text, in the case of its letters or in trailing blanks alone, where a
        // quick path is most easily wrong.
        switch (random() % 5) {
        case 0:
            b = text();
            break;
        case 1:
            // An empty text has no character to change, and the remainder by its size would divide
            // by zero.
            if (!b.isEmpty())
                b[int(random() % b.size())] = pick();
            break;
        case 2:
            // The added 1 allows an insertion at the very end and keeps the divisor above zero for
            // an empty text.
            b.insert(int(random() % (b.size() + 1)), pick());
            break;
        case 3:
            b = random() % 2 ? b.toUpper() : b.toLower();
            break;
        default:
            b += QString(int(random() % 3), u' ');
        }
        pairs.emplace_back(a, b);
    }
    // Two fixed pairs follow the random ones, so the empty text is covered whatever was drawn; a
    // count of 4000 returns 4002 pairs.
    pairs.emplace_back(QString(), QString());
    pairs.emplace_back(QString(), QStringLiteral("   "));
    return pairs;
}

} // namespace

TEST(CollationTest, QuickComparisonsAgreeWithIcu)
{
    for (const Alphabet &alphabet : alphabets()) {
        SCOPED_TRACE(alphabet.name);
        int failures = 0;
        for (const auto &[a, b] : pairsOf(alphabet.units, 4000)) {
            const int expected = sign(collateCompareByIcu(a, b));
            EXPECT_EQ(sign(collateCompare(a, b)), expected) << qPrintable(a) << " | " << qPrintable(b);
            const QByteArray a8 = a.toUtf8(), b8 = b.toUtf8();
            // The expected order is worked out again from the decoded bytes, because a lone
            // surrogate does not survive toUtf8() and the result above may not hold for them.
            EXPECT_EQ(sign(collateUtf8(a8.constData(), int(a8.size()), b8.constData(), int(b8.size()))),
                      sign(collateCompareByIcu(QString::fromUtf8(a8), QString::fromUtf8(b8))))
                << qPrintable(a) << " | " << qPrintable(b);
            // HasFailure() stays true after the first failure, so this counts the pairs from that
            // one on, and the sixth ends the whole test. It keeps one broken rule from printing
            // thousands of lines.
            if (::testing::Test::HasFailure() && ++failures > 5)
                return;
        }
    }
}

TEST(CollationTest, CharacterClassesAgreeWithIcu)
{
    std::vector<char16_t> chars;
    for (char16_t u = 0; u < 0x180; ++u)
        chars.push_back(u);
    // The upper bounds are exclusive. The ranges from 0xD800 to 0xDFFF add surrogate halves, each
    // compared as a single unit. With the 384 characters above this makes 552, or 304704 ordered
    // pairs.
    for (auto [from, to] : {std::pair<char16_t, char16_t>{0x0300, 0x0310}, {0x2000, 0x2010}, {0x2F00, 0x2F08},
                            {0x3000, 0x3008}, {0x4E00, 0x4E08}, {0x8C48, 0x8C49}, {0xD800, 0xD802},
                            {0xDBFF, 0xDC02}, {0xDFFF, 0xE000}, {0xF900, 0xF908}, {0xFF00, 0xFF60},
                            {0xFFFD, 0xFFFE}})
        for (char16_t u = from; u < to; ++u)
            chars.push_back(u);
    int equalPairs = 0;
    for (char16_t a : chars)
        for (char16_t b : chars) {
            const bool expected = collateCharEqualByIcu(QChar(a), QChar(b));
            ASSERT_EQ(collateCharEqual(QChar(a), QChar(b)), expected) << std::hex << int(a) << " " << int(b);
            // Both orders of a pair are counted, so a with A adds 2; a character compared with
            // itself adds nothing.
            equalPairs += expected && a != b;
        }
    EXPECT_GT(equalPairs, 200); // case and width pairs at least: the check has something to find
}

// LIKE reads SQLite's UTF-8 itself: what it matches is what the text is as a QString.
TEST(CollationTest, LikeReadsUtf8AsQtDoes)
{
    const struct
    {
        const char *name;
        // QByteArray carries its length, which lets the entry with the NUL keep all three bytes.
        // Some literals below are split before "a" because the letter would otherwise be read as
        // another digit of the hex escape.
        QByteArray value;
    } values[] = {
        {"ASCII", "ab c"},
        {"two-, three- and four-byte characters", "\xC3\xA4\xE4\xBC\x9F\xF0\xA0\x80\x80x"},
        {"a byte-order mark at the start", "\xEF\xBB\xBF\xE4\xBC\x9F"},
        {"an overlong form", "\xC0\x80" "a"},
        {"an encoded surrogate", "\xED\xA0\x80" "a"},
        {"a cut-off character", "a\xE4\xBC"},
        {"a stray continuation byte", "\x80" "a"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"an embedded NUL", QByteArray("a\0b", 3)},
    };
    // The underscore patterns show how many characters a broken sequence turns into, U+FFFD finds
    // its replacements, and U+FEFF shows whether a leading byte-order mark is kept.
    const QString patterns[] = {QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("__"),
                                QStringLiteral("___"), QStringLiteral("%a%"), QStringLiteral("%伟%"),
                                QStringLiteral("_a"), QStringLiteral("%\uFFFD%"), QStringLiteral("\uFEFF%"),
                                QString(QChar(0xD840)) + u'%', QStringLiteral("a_b")};
    for (const auto &v : values) {
        SCOPED_TRACE(v.name);
        for (const QString &p : patterns) {
            LikePattern pattern(p, QChar());
            const LikeResult expected = pattern.match(QString::fromUtf8(v.value), true);
            EXPECT_EQ(pattern.matchUtf8(v.value, true), expected) << qPrintable(p);
        }
    }
}

// A pattern that is one run between two % is a search of its own; PATINDEX runs the same
// pattern through the matcher. Both must find the same texts, case and width variants too.
TEST(CollationTest, RunSearchAgreesWithTheMatcher)
{
    for (const Alphabet &alphabet : alphabets()) {
        SCOPED_TRACE(alphabet.name);
        for (const auto &[text, other] : pairsOf(alphabet.units, 1500)) {
            // Takes 1 to 3 units, depending on the length: a text of 4 gives 2, one of 5 gives 3.
            // The text often resembles the other half of its pair, so both hits and misses occur.
            const QString run = other.left(1 + int(other.size()) % 3);
            // A wildcard inside the run would make the pattern more than one plain run, and an
            // empty run would leave only the two percent signs.
            if (run.isEmpty() || run.contains(u'%') || run.contains(u'_') || run.contains(u'['))
                continue;
            const QString pattern = u'%' + run + u'%';
            LikePattern like(pattern, QChar());
            const bool found = like.match(text, true) == LikeResult::Match;
            // patternIndex() gives a position, of which only being above zero matters here.
            ASSERT_EQ(found, patternIndex(pattern, text) > 0) << qPrintable(pattern) << " in " << qPrintable(text);
            const QByteArray utf8 = text.toUtf8(); // a lone surrogate does not come back
            // The result in found cannot serve here, since the decoded bytes may differ from text.
            ASSERT_EQ(like.matchUtf8(utf8, true), like.match(QString::fromUtf8(utf8), true)) << qPrintable(pattern);
        }
    }
}
