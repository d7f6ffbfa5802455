/*
 * Checks the text rules behind the web pane on plain strings, without a browser, a pane or a
 * database. Submitted form text is decoded and filled into a command template, and in the other
 * direction values are encoded into a page address. Two further rules turn a page address into a
 * local file name and compare the origins of two addresses. The tests share no state, and most of
 * them walk a table whose case name is printed on failure.
 */
#include "WebPageText.h"

#include "text/Cp936.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

// googletest finds this overload through the namespace of QString, so it has to stay outside the
// unnamed namespace below. Without it a failure would not show the string as readable text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(WebPageText, DecodeUrlText)
{
    // These bytes are not valid UTF-8, which forces the decoder to fall back to code page 936.
    const QString gbk = QString::fromLatin1(text::toCp936(QStringLiteral("中文")).toPercentEncoding());
    // Decoding is a single pass: a plus becomes a blank but %2B stays a plus, and %25sd1%25 ends
    // as %sd1% without being read again. Incomplete or non-hex sequences stay as they are.
    const struct
    {
        const char *name;
        QString in;
        QString out;
    } cases[] = {
        {"plus is a blank", "a+b", "a b"},
        {"upper-case hex", "%41%2B%3D", "A+="},
        {"lower-case hex", "%4a%2b%3d", "J+="},
        {"percent without two digits kept", "100%", "100%"},
        {"percent with one digit kept", "%4", "%4"},
        {"percent with non-hex kept", "%zz%4g", "%zz%4g"},
        {"encoded percent", "%25sd1%25", "%sd1%"},
        {"UTF-8 bytes", "%E4%B8%AD%E6%96%87", QStringLiteral("中文")},
        {"no valid UTF-8: code page 936", gbk, QStringLiteral("中文")},
        {"byte 0 dropped", "a%00b", "ab"},
        {"plain Chinese kept", QStringLiteral("中文+x"), QStringLiteral("中文 x")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeUrlText(c.in), c.out) << c.name;
}

TEST(WebPageText, FillTemplateValuesByTheValueRule)
{
    // Values are matched by position from 1 and their names are ignored. Inside a literal a quote
    // is doubled; outside, a number goes in bare and other text becomes N'...', so a=1&b=&c=x
    // gives 1, N'', N'x'. The text is split at & before decoding, which keeps x%26b%3D2 one value.
    const struct
    {
        const char *name;
        QString templ;
        QString submitted;
        QString out;
    } cases[] = {
        {"a=1, b empty, c=3 in literals", "x='%sd1%' y='%sd2%' z='%sd3%'", "a=1&b=&c=3",
         "x='1' y='' z='3'"},
        {"outside literals: numbers bare, the rest quoted", "v(%sd1%, %sd2%, %sd3%)",
         "a=1&b=&c=x", "v(1, N'', N'x')"},
        {"a piece without '=' is skipped", "%sd1%|%sd2%", "lone&a=1&b=2", "1|2"},
        {"everything after the first '='", "'%sd1%'", "a=b=c", "'b=c'"},
        {"an encoded '&' stays in its value", "'%sd1%' '%sd2%'", "a=x%26b%3D2&c=3",
         "'x&b=2' '3'"},
        {"a quote is doubled", "'%sd1%'", "a=O%27Brien", "'O''Brien'"},
        {"an injection stays one value", "select '%sd1%'",
         "a=%27%3B+drop+table+t%3B--", "select '''; drop table t;--'"},
        {"an encoded placeholder is not filled again", "'%sd1%' '%sd2%'", "a=%25sd2%25&b=2",
         "'%sd2%' '2'"},
        {"placeholders without a value stay", "'%sd1%' %sd2% %sd10%", "a=1", "'1' %sd2% %sd10%"},
        {"Chinese in UTF-8", "'%sd1%'", "n=%E5%BC%A0%E4%B8%89", QStringLiteral("'张三'")},
        {"the text after the last '&' counts", "%sd1%", "a=5", "5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FillTemplateValues(c.templ, c.submitted), c.out) << c.name;

    // Values from the 100th on are ignored.
    QStringList pairs;
    // Of the 101 pairs the first 99 are kept, so %sd99% becomes 99 and %sd100% stays unfilled.
    for (int i = 1; i <= 101; ++i)
        pairs << QStringLiteral("f%1=%1").arg(i);
    EXPECT_EQ(FillTemplateValues("%sd99% %sd100%", pairs.join(u'&')), "99 %sd100%");
}

TEST(WebPageText, PageAddressEncodesEveryValue)
{
    PageAddressParts p;
    p.htm = "http://127.0.0.1:8642/shop/a.htm";
    p.dateFrom = "2026-12-01";
    p.dateTo = "2026-12-31";
    p.date = "2026-12";
    p.treeFilter = " like '%' ";
    p.pageData = QStringLiteral("a&b=c#d%e 中");
    const QString address = BuildPageAddress(p);
    EXPECT_EQ(address, QStringLiteral("http://127.0.0.1:8642/shop/a.htm?star=2026-12-01"
                                      "&end=2026-12-31&time=2026-12&tree=%20like%20%27%25%27%20"
                                      "&dset=a%26b%3Dc%23d%25e%20%E4%B8%AD"));
    // A page reading its query gets every value back whole.
    const QUrlQuery query(QUrl(address).query());
    EXPECT_EQ(query.queryItemValue("tree", QUrl::FullyDecoded), " like '%' ");
    EXPECT_EQ(query.queryItemValue("dset", QUrl::FullyDecoded), QStringLiteral("a&b=c#d%e 中"));

    // Parameters go in unchanged between the question mark and star, so the caller must have
    // encoded them. A leading & is kept as well, giving ?&x=1&star=.
    p.parameters = "pd10=1&pd11=x&y=2";
    EXPECT_TRUE(BuildPageAddress(p).startsWith(p.htm + "?pd10=1&pd11=x&y=2&star="));
    p.parameters = "&x=1";
    EXPECT_TRUE(BuildPageAddress(p).startsWith(p.htm + "?&x=1&star=2026-12-01"));
}

TEST(WebPageText, PageFileNameForTheEditor)
{
    // The query is cut off, then the web root's or the loopback prefix is replaced by the local
    // folder and slashes become backslashes. An address with neither prefix only loses its query,
    // and a question mark at position 0 does not count as the start of one.
    const struct
    {
        const char *name;
        QString htm, webRoot, local, out;
    } cases[] = {
        {"the web root's prefix with its port", "http://127.0.0.1:8642/shop/a.htm?star=1",
         "http://127.0.0.1:8642", "D:\\web", "D:\\web\\shop\\a.htm"},
        {"the loopback prefix when the web root differs", "http://127.0.0.1/shop/a.htm?x",
         "http://intranet", "D:\\web", "D:\\web\\shop\\a.htm"},
        {"another host unchanged", "http://intranet/shop/a.htm?x=1", "http://127.0.0.1:8642",
         "D:\\web", "http://intranet/shop/a.htm"},
        {"a '?' at the start is kept", "?a", "http://127.0.0.1:8642", "D:\\web", "?a"},
        {"Chinese names", QStringLiteral("http://127.0.0.1:8642/报表/月报.htm"),
         "http://127.0.0.1:8642", "C:\\app\\html", QStringLiteral("C:\\app\\html\\报表\\月报.htm")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PageFileName(c.htm, c.webRoot, c.local), c.out) << c.name;
}

TEST(WebPageText, SameOrigin)
{
    // Scheme, host and port must all agree. The host ignores case and a missing http port counts
    // as 80.
    EXPECT_TRUE(SameOrigin("http://127.0.0.1:8642/a.htm?x=1", "http://127.0.0.1:8642"));
    EXPECT_TRUE(SameOrigin("http://LOCALHOST/a.htm", "http://localhost:80/b"));
    EXPECT_FALSE(SameOrigin("http://127.0.0.1:8643/a.htm", "http://127.0.0.1:8642"));
    EXPECT_FALSE(SameOrigin("https://127.0.0.1:8642/a.htm", "http://127.0.0.1:8642"));
    EXPECT_FALSE(SameOrigin("http://evil.example/a.htm", "http://127.0.0.1:8642"));
    // An address without a host has no origin, so it does not even match itself.
    EXPECT_FALSE(SameOrigin("about:blank", "about:blank"));
    EXPECT_FALSE(SameOrigin("http://127.0.0.1:8642/", ""));
}

} // namespace
