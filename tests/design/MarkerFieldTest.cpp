// The marker fields of the screen designers: the texts built from the keys and the values
// cut from what the designer typed.

#include "design/MarkerField.h"

#include <gtest/gtest.h>

// Checks how a MarkerField turns key values into "key=" lines and cuts them back out of edited
// text. One test builds each field from empty values and cuts the result, one places a single
// value, and a table covers what typing can do to the lines. This printer shows strings as UTF-8
// in failures; it stays outside the unnamed namespace because gtest finds it by argument-dependent
// lookup on QString.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A lookup for build that has a value for no key, as with a file lacking them all.
QString none(const QString &)
{
    return QString();
}

TEST(MarkerField, EmptyKeysGiveTheMarkerLinesAndCutBackToEmptyValues)
{
    QString groups;
    // Nine pairs make the 18 keys expected below. The closing group10= is only an end mark, so it
    // has no line end and is not counted.
    for (int i = 1; i <= 9; ++i)
        groups += QStringLiteral("group%1=\r\ngroupcaip%1=\r\n").arg(i);
    groups += QStringLiteral("group10=");
    QString commands = QStringLiteral("trectrl=\r\n");
    for (int i = 1; i <= 5; ++i)
        commands += QStringLiteral("treeini%1=\r\n").arg(i);
    QString inports;
    for (int i = 1; i <= 7; ++i)
        inports += QStringLiteral("inport%1=\r\n").arg(i);

    const struct
    {
        MarkerField field;
        QString text;
        int keys;
    } cases[] = {{MarkerField::treeGroups(), groups, 18},
                 {MarkerField::treeCommands(), commands, 6},
                 {MarkerField::webParameters(), inports, 7}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.field.build(none), c.text);
        const QMap<QString, QString> values = c.field.cut(c.text);
        // The count proves that an empty marker line still yields its key. A key missing from the
        // map means something else to the caller: its stored value is left alone.
        EXPECT_EQ(values.size(), c.keys) << c.text.toStdString();
        for (const QString &value : values)
            EXPECT_TRUE(value.isEmpty()); // saved unchanged: every key is deleted
        // The edit gives its lines back with LF only.
        QString lf = c.text;
        lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(c.field.cut(lf), values);
    }
}

TEST(MarkerField, BuildsTheValuesInTheirLines)
{
    // Only treeini2 gets a value; the other five keys must still show their bare marker lines.
    const QString text = MarkerField::treeCommands().build([](const QString &key) {
        return key == u"treeini2" ? QStringLiteral("select 名称") : QString();
    });
    EXPECT_EQ(text, QStringLiteral("trectrl=\r\ntreeini1=\r\ntreeini2=select 名称\r\n"
                                   "treeini3=\r\ntreeini4=\r\ntreeini5=\r\n"));
}

TEST(MarkerField, CutsWhatTheDesignerTyped)
{
    using Values = QMap<QString, QString>;
    const MarkerField groups = MarkerField::treeGroups();
    const MarkerField commands = MarkerField::treeCommands();
    const struct
    {
        const char *what;
        // The rows refer to the two locals above, which therefore have to outlive the table.
        const MarkerField &field;
        QString text;
        Values expected; // only the keys listed are checked, plus the ones listed missing
        QStringList missing;
    } cases[] = {
        {"a value on two lines is joined by one blank", groups,
         "group1=\r\ngroupcaip1=\r\ngroup2=a\r\nb\r\ngroupcaip2=\r\ngroup10=",
         {{"group2", "a b"}, {"groupcaip2", ""}}, {}},
        {"SQL over several lines stays valid, LF only", commands,
         "trectrl=\ntreeini1=select a\n   from b\n\nwhere c = 1\ntreeini2=\n",
         {{"treeini1", "select a from b where c = 1"}, {"treeini2", ""}}, {}},
        {"a value begun on the next line gets no blank in front", commands,
         "trectrl=\ntreeini1=\nselect a\ntreeini2=x", {{"treeini1", "select a"}}, {}},
        {"text after group10= is dropped", groups,
         "groupcaip9=末\r\ngroup10=lost\r\ngroup1=lost too", {{"groupcaip9", "末"}}, {"group1"}},
        {"text after treeini5= belongs to it", commands,
         "treeini5=select 1\r\nunion select 2\r\n", {{"treeini5", "select 1 union select 2"}},
         {}},
        {"a leading blank after the marker is kept, the value's own text unchanged", groups,
         "group1= 部门 \r\ngroupcaip1=%dp1%\r\ngroup10=",
         {{"group1", " 部门 "}, {"groupcaip1", "%dp1%"}}, {}},
        {"a deleted marker line leaves its key out", commands,
         "trectrl=1\r\ntreeini1=a\r\ntreeini3=c\r\n", {{"trectrl", "1"}, {"treeini1", "a"}},
         {"treeini2", "treeini4", "treeini5"}},
        {"a marker inside a line is plain text", commands,
         "treeini1=select 'treeini2=' as t\r\ntreeini2=b",
         {{"treeini1", "select 'treeini2=' as t"}, {"treeini2", "b"}}, {}},
        {"the first marker line of a key wins, a later one continues", commands,
         "treeini1=a\r\ntreeini1=b\r\ntreeini2=c", {{"treeini1", "a treeini1=b"}, {"treeini2", "c"}},
         {}},
        {"text before the first marker line is dropped", groups, "  hello\r\ngroup1=x",
         {{"group1", "x"}}, {}},
        {"markers are case-sensitive", commands, "TREEINI1=x\r\ntreeini1=y",
         {{"treeini1", "y"}}, {}},
    };
    for (const auto &c : cases) {
        // All rows share the same assertions, so the trace names the row that failed.
        SCOPED_TRACE(c.what);
        const Values values = c.field.cut(c.text);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            // Presence is checked first because value() returns an empty string for a missing key
            // too, which would satisfy the rows that expect "".
            ASSERT_TRUE(values.contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(values.value(it.key()), it.value());
        }
        // These keys must be absent, not empty: treeini2 without its marker line is not the same
        // as "treeini2=".
        for (const QString &key : c.missing)
            EXPECT_FALSE(values.contains(key)) << key.toStdString();
    }
}

} // namespace
