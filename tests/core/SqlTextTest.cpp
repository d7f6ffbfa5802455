// The value rule and the structure rule of core/SqlText: where a place of a T-SQL text stands,
// and what a macro becomes there.

#include "SqlText.h"

#include <gtest/gtest.h>

namespace {

// One row for both replacement rules: the SQL with its macro, the text to put in and the whole SQL
// expected afterwards.
struct ReplaceCase
{
    // Also becomes part of the gtest name, so it may hold only letters and digits and must be
    // unique within its list.
    const char *name;
    const char16_t *sql;
    const char16_t *text;
    const char16_t *expected;
};

// Makes gtest show the case's name where it would otherwise dump the struct's bytes.
void PrintTo(const ReplaceCase &c, std::ostream *os) { *os << c.name; }

class SqlValueRule : public ::testing::TestWithParam<ReplaceCase>
{
};

// The macro is always %v%, and the whole statement is compared, so a change outside the macro's
// place fails as well.
TEST_P(SqlValueRule, PutsTheValueInAsOneValueAtItsPlace)
{
    QString sql = QString::fromUtf16(GetParam().sql);
    ReplaceSqlValue(sql, u"%v%", QString::fromUtf16(GetParam().text));
    EXPECT_EQ(sql.toStdString(), QString::fromUtf16(GetParam().expected).toStdString());
}

// In code a plain number stays bare and other text becomes an N'...' literal; inside a literal or
// a quoted name only the closing character is doubled; in a comment the value is dropped, as a
// line break in it would end a line comment. Blanks keep neighbours apart: -3 after a minus gives
// "- -3", since "--" would start a comment, and N'y' before 'x' gets a blank, since N'y''x' would
// be one literal. After a closing quote none is needed, because the N separates them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlValueRule,
    ::testing::Values(
        ReplaceCase{"TextOutsideALiteral", u"a=%v%", u"O'Brien", u"a=N'O''Brien'"},
        ReplaceCase{"EmptyTextOutside", u"a=%v%", u"", u"a=N''"},
        ReplaceCase{"WholeNumber", u"a=%v%", u"42", u"a=42"},
        ReplaceCase{"DecimalNumber", u"a=%v%", u"12.50", u"a=12.50"},
        ReplaceCase{"NegativeNumber", u"a=%v%", u"-3", u"a=-3"},
        ReplaceCase{"NegativeNumberAfterAMinusStartsNoComment", u"a-%v% and b=1", u"-3",
                    u"a- -3 and b=1"},
        ReplaceCase{"ExponentIsNotAPlainNumber", u"a=%v%", u"1e5", u"a=N'1e5'"},
        ReplaceCase{"SignedPlusIsNotAPlainNumber", u"a=%v%", u"+1", u"a=N'+1'"},
        ReplaceCase{"TrailingPointIsNotAPlainNumber", u"a=%v%", u"1.", u"a=N'1.'"},
        ReplaceCase{"BlankAroundIsNotAPlainNumber", u"a=%v%", u" 5", u"a=N' 5'"},
        ReplaceCase{"NumberWithStatementIsText", u"a=%v%", u"1;drop table x", u"a=N'1;drop table x'"},
        ReplaceCase{"InsideALiteral", u"a='%v%'", u"O'Brien", u"a='O''Brien'"},
        ReplaceCase{"NumberInsideALiteralStaysBare", u"a='%v%'", u"5", u"a='5'"},
        ReplaceCase{"InsideANLiteral", u"a=N'x%v%y'", u"'", u"a=N'x''y'"},
        ReplaceCase{"AfterADoubledQuoteStillInside", u"a='it''s %v%'", u"'", u"a='it''s '''"},
        ReplaceCase{"AfterAClosedLiteralOutside", u"a='x' + %v%", u"y", u"a='x' + N'y'"},
        ReplaceCase{"RightAfterAClosingQuote", u"a='x'%v%", u"y", u"a='x'N'y'"},
        ReplaceCase{"BeforeAnOpeningQuoteKeepsTwoLiterals", u"%v%'x'", u"y", u"N'y' 'x'"},
        ReplaceCase{"UnterminatedLiteral", u"a='%v%", u"'", u"a='''"},
        ReplaceCase{"EveryOccurrenceAtItsOwnPlace", u"'%v%' + %v%", u"a'b", u"'a''b' + N'a''b'"},
        ReplaceCase{"TheValueIsNotSearchedAgain", u"%v%", u"%v%", u"N'%v%'"},
        ReplaceCase{"BracketName", u"select [%v%]", u"a]b", u"select [a]]b]"},
        ReplaceCase{"QuoteInABracketNameOpensNoLiteral", u"[o'k]=%v%", u"1;drop table x",
                    u"[o'k]=N'1;drop table x'"},
        ReplaceCase{"QuotedName", u"select \"%v%\"", u"a\"b", u"select \"a\"\"b\""},
        ReplaceCase{"QuoteInALineCommentOpensNoLiteral", u"-- it's\nwhere a=%v%", u"x",
                    u"-- it's\nwhere a=N'x'"},
        ReplaceCase{"NothingInALineComment", u"select 1 -- %v%\n", u"x\ndrop table t",
                    u"select 1 -- \n"},
        ReplaceCase{"NestedBlockComment", u"/* /* */ %v% */ a=%v%", u"x", u"/* /* */  */ a=N'x'"},
        ReplaceCase{"DroppedValueJoinsNoCommentMark", u"/* a/%v%* */ b=%v%", u"x",
                    u"/* a/ * */ b=N'x'"},
        ReplaceCase{"DashesInALiteralAreNoComment", u"a='--' and b=%v%", u"x",
                    u"a='--' and b=N'x'"},
        ReplaceCase{"Chinese", u"名称=%v%", u"张'三", u"名称=N'张''三'"}),
    [](const auto &info) { return std::string(info.param.name); });

class SqlStructureRule : public ::testing::TestWithParam<ReplaceCase>
{
};

// Unlike the value rule, this one puts in pieces of SQL, so in code a number or a condition with
// quotes goes in unchanged.
TEST_P(SqlStructureRule, PutsTheTextInAsWrittenUnlessItWouldEndItsLiteral)
{
    QString sql = QString::fromUtf16(GetParam().sql);
    ReplaceSqlStructure(sql, u"%w%", QString::fromUtf16(GetParam().text));
    EXPECT_EQ(sql.toStdString(), QString::fromUtf16(GetParam().expected).toStdString());
}

// Inside exec('...') the quotes of a='x' are doubled, so that the outer literal goes on and the
// inner statement reads a='x' again. An empty text can still need a blank: "1-%w%-1" becomes "1-
// -1", because "1--1" would turn the rest into a comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlStructureRule,
    ::testing::Values(
        ReplaceCase{"CodeAsWritten", u"where %w%", u"a='x' and b=1", u"where a='x' and b=1"},
        ReplaceCase{"InsideALiteralDoubled", u"exec('select 1 where %w%')", u"a='x'",
                    u"exec('select 1 where a=''x''')"},
        ReplaceCase{"NothingInAComment", u"-- and %w%\nselect 1", u"a\ndrop table t",
                    u"-- and \nselect 1"},
        ReplaceCase{"EmptyBetweenMinusesStartsNoComment", u"1-%w%-1", u"", u"1- -1"},
        ReplaceCase{"ALiteralPutAfterALiteralKeepsTwo", u"'a'%w%", u"'b'", u"'a' 'b'"}),
    [](const auto &info) { return std::string(info.param.name); });

// Checks the lookup by itself, apart from any replacement, which makes a wrong place easier to
// trace than through the rules above.
TEST(SqlPlace, FollowsTheServersLexer)
{
    const struct
    {
        const char16_t *sql;
        // Counts UTF-16 units from 0: in "a--b" position 2 is the second minus and already belongs
        // to the comment. A position past the end, such as 99 in "x", must be accepted too.
        qsizetype pos;
        SqlPlace place;
    } cases[] = {
        {u"a=1", 2, SqlPlace::Code},
        {u"'abc'", 2, SqlPlace::Literal},
        {u"N'abc'", 3, SqlPlace::Literal},
        {u"'abc'x", 5, SqlPlace::Code},
        {u"'a''b'", 3, SqlPlace::Literal}, // between the two quotes of ''
        {u"'a''b'", 4, SqlPlace::Literal},
        {u"[a]]b]", 4, SqlPlace::BracketName},
        {u"[a]b", 3, SqlPlace::Code},
        {u"\"a\"b", 3, SqlPlace::Code},
        {u"-- x\ny", 2, SqlPlace::Comment},
        {u"-- x\ny", 5, SqlPlace::Code},
        {u"a-b", 2, SqlPlace::Code},
        {u"a--b", 2, SqlPlace::Comment},
        {u"/* /* */ x */ y", 9, SqlPlace::Comment},
        {u"/* /* */ x */ y", 14, SqlPlace::Code},
        {u"'/*' x", 5, SqlPlace::Code},
        {u"x", 99, SqlPlace::Code},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlPlaceAt(QString::fromUtf16(c.sql), c.pos), c.place)
            << QString::fromUtf16(c.sql).toStdString() << " at " << c.pos;
    // Position 12 is the end of this text, after the closed literal, so the value gets its own
    // N'...'.
    EXPECT_EQ(SqlValueAt(u"a='x' and b=", 12, QStringLiteral("it's")), QStringLiteral("N'it''s'"));
    // Here the literal is still open at the end, so only the quote is doubled and no new quotes
    // are added.
    EXPECT_EQ(SqlValueAt(u"a='x", 4, QStringLiteral("it's")), QStringLiteral("it''s"));
}

} // namespace
