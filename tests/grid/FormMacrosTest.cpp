// ExpandFormMacros over a context and a real Recordset of the embedded server: the order of
// the steps, the fields of the current row by type, %filt%, #1..#7, %rand%, %curtime%, and an
// injection table through every value macro run on the server.

#include "Database.h"
#include "DbHelpers.h"
#include "grid/FormMacros.h"

#include <QDate>

namespace {

// Three ways to break out of a statement: the first ends a string literal, the second needs no
// quote and works where a value stands bare, the third also closes the bracket of a values list.
// The two that name x aim at the witness table of the injection test.
const QString kHostile[] = {
    QStringLiteral("O'Brien'; drop table x --"),
    QStringLiteral("1; delete from x --"),
    QStringLiteral("')--"),
};

// Fixture with a small table fm, built anew for each test, and a ready context on its first row.
// Tests change single members of that context and compare the expanded text.
class FormMacros : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        dropTable(QStringLiteral("fm"));
        // The order of the columns fixes the macro numbers: i is %f0%, d is %f1%, and so on up to
        // img as %f7%. A column put in between would shift the expectations of the tests.
        exec(QStringLiteral("create table fm (i int, d decimal(10,2), m money, f float, "
                            "dt datetime, nv nvarchar(50) null, nl int null, img image null)"));
        // The name holds an apostrophe and two trailing blanks: the tests expect the first doubled
        // and the second cut off.
        exec(QStringLiteral("insert into fm values (1, 3.5, 12.25, 1.5, '2014-08-05 10:00', "
                            "N'O''Brien  ', null, 0x0102)"));
        // The second row is for special cases: a negative decimal, and a text that looks like a
        // placeholder.
        exec(QStringLiteral("insert into fm values (2, -7, 1, 2, '2020-01-31', N'%tim%', 5, null)"));
    }

    std::shared_ptr<ado::Recordset> open(const QString &sql)
    {
        auto rs = ado::Recordset::create();
        rs->Open(sql, g_connection);
        return rs;
    }

    // A context on the first row of fm.
    FormMacroContext onFirstRow()
    {
        // The context has a current row and emptyFlag is off, so field macros give values. The
        // date reader returns a fixed day and counts its calls, which keeps results repeatable and
        // shows whether the server would have been asked.
        FormMacroContext c;
        c.recordset = open(QStringLiteral("select * from fm order by i"));
        c.emptyFlag = false;
        c.serverDate = [this] {
            ++serverDateReads;
            return QStringLiteral("2026-12-19");
        };
        return c;
    }

    int serverDateReads = 0;
};

TEST_F(FormMacros, FieldsOfTheCurrentRowGoInByTypeAndPlace)
{
    const FormMacroContext c = onFirstRow();
    // Outside quotes a text or date brings its own N'...'; inside quotes just the content goes in,
    // with apostrophes doubled. So O'Brien becomes N'O''Brien' when bare, and O''Brien between
    // existing quotes. The decimal 3.5 is written bare with the two places of its column, 3.50.
    const struct
    {
        const char *text;
        const char16_t *expected;
    } cases[] = {
        {"%f0%", u"1"},
        {"%f1%", u"3.50"},
        {"%f2%", u"N''"}, // money: no text, as VariantToText gives it
        {"%f3%", u"N''"}, // float
        {"%f4%", u"N'2014-08-05'"},
        {"'%f4%'", u"'2014-08-05'"},
        {"%f5%", u"N'O''Brien'"},
        {"name='%f5%'", u"name='O''Brien'"},
        {"%f6%", u"N''"}, // null
        {"%f7%", u"N''"}, // image
        {"%f8%", u"%f8%"}, // no ninth field: stays
        {"%f1%%f10%", u"3.50%f10%"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(ExpandFormMacros(QString::fromLatin1(k.text), c), QString::fromUtf16(k.expected))
            << k.text;

    // A negative decimal after a minus starts no comment.
    FormMacroContext second = onFirstRow();
    // The second row has d = -7. Put in directly, "a-" and "-7.00" would join to "a--7.00" and the
    // server would skip the rest of the line, so a blank is expected between them.
    second.recordset->MoveNext();
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("a-%f1%"), second), QStringLiteral("a- -7.00"));
}

TEST_F(FormMacros, WithoutACurrentRowEveryFieldIsEmptyAndOnFiveFieldsTheSeventhStays)
{
    // Without a row the number of fields plays no part: %f99% is emptied although fm has eight
    // fields. %f100% has three digits, is no field macro and stays.
    const QString text = QStringLiteral("a=%f0% and b='%f99%' and c=%f100%");
    FormMacroContext c = onFirstRow();
    // First way to have no row: the record set is open but its query found nothing.
    c.recordset = open(QStringLiteral("select * from fm where 1=0"));
    EXPECT_EQ(ExpandFormMacros(text, c), QStringLiteral("a=N'' and b='' and c=%f100%"));
    c = onFirstRow();
    // Here the record set does stand on a row, and the flag alone makes the fields empty.
    c.emptyFlag = true;
    EXPECT_EQ(ExpandFormMacros(text, c), QStringLiteral("a=N'' and b='' and c=%f100%"));
    c = onFirstRow();
    c.recordset->MoveLast();
    c.recordset->MoveNext(); // at EOF
    EXPECT_EQ(ExpandFormMacros(text, c), QStringLiteral("a=N'' and b='' and c=%f100%"));
    c = onFirstRow();
    c.recordset.reset();
    EXPECT_EQ(ExpandFormMacros(text, c), QStringLiteral("a=N'' and b='' and c=%f100%"));

    c = onFirstRow();
    // Five fields are numbered 0 to 4, so %f4% is still filled while %f5% and %f7% stay as
    // written.
    c.recordset = open(QStringLiteral("select i, d, m, f, dt from fm order by i"));
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("%f0% %f4% %f5% %f7%"), c),
              QStringLiteral("1 N'2014-08-05' %f5% %f7%"));
}

TEST_F(FormMacros, EarlierValuesAreSeenByLaterStepsAndNotTheOtherWay)
{
    FormMacroContext c = onFirstRow();
    c.date = QStringLiteral("2024-01-01");
    // The filter itself holds a placeholder. %where% is replaced first and brings in d='%tim%';
    // the later step for %tim% then finds it and puts the date between the quotes.
    c.treeFilter = QStringLiteral("d='%tim%'");
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("where %where%"), c),
              QStringLiteral("where d='2024-01-01'"));
    // Field 5 of the second row is the text "%tim%": inserted at step 20, it keeps it.
    c.recordset->MoveNext();
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("x=%f5%"), c), QStringLiteral("x=N'%tim%'"));

    // Before the first pane message %where% is the tree filter; with msgctrl set the message.
    c.message = FormMessage{QStringLiteral("code=N'a'"), false};
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("where %where%"), c),
              QStringLiteral("where d='2024-01-01'"));
    // The flag alone changes the source of %where%: the context still has its tree filter, yet
    // both macros now give the message. With the second member of FormMessage false, it goes in
    // unchanged as a condition.
    c.whereIsMessage = true;
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("where %where% or %msgctrl%"), c),
              QStringLiteral("where code=N'a' or code=N'a'"));
    // A text a web page sent is a value.
    c.message = FormMessage{QStringLiteral("1=1 or a='b'"), true};
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("where k=%where% or v=%msgctrl%"), c),
              QStringLiteral("where k=N'1=1 or a=''b''' or v=N'1=1 or a=''b'''"));
}

TEST_F(FormMacros, EveryPlaceholderGetsItsValueInOrder)
{
    FormMacroContext c = onFirstRow();
    c.dateTo = QStringLiteral("2024-01-31");
    c.dateFrom = QStringLiteral("2024-01-01");
    c.date = QStringLiteral("2024-01-15");
    c.arrangeTable = QStringLiteral("admin.mf1a");
    c.workTable = QStringLiteral("admin.mf1t");
    c.toText = QStringLiteral("张三");
    c.chosenMonth = QStringLiteral("2024-01");
    c.wrate = QStringLiteral("1.5");
    c.oneday = QStringLiteral("8");
    c.otwage = QStringLiteral("20");
    c.guarbas = QStringLiteral("1000");
    c.cbValue = QStringLiteral("cb");
    // The results run from the longest mark to the shortest: index 0 belongs to ^ppppp^ and index
    // 4 to ^p^.
    c.treeResults = {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
                     QStringLiteral("r4"), QStringLiteral("r5")};
    // The two values show how a %pf% macro treats its text: "one" is quoted as N'one', "10" looks
    // like a number and stays bare. %pf2% is left unset and gives N''.
    c.pf[1] = QStringLiteral("one");
    c.pf[10] = QStringLiteral("10");
    c.userName = QStringLiteral("admin");
    c.message = FormMessage{QStringLiteral("m=1"), false};
    const QString text = QStringLiteral(
        "%timstart%/%timend%/%tim% %arrange% %tabl% %to% '%comsele%' %wrate% %oneday% %otwage% "
        "%guarbas% %cb% %curtime% %msgctrl% ^ppppp^ ^pppp^ ^ppp^ ^pp^ ^p^ %pf1% %pf10% %pf2%");
    // Adjacent names such as %tim% and %timstart%, or %pf1% and %pf10%, stand in one text, so a
    // step that caught part of a longer name would show up here.
    EXPECT_EQ(ExpandFormMacros(text, c),
              QStringLiteral("2024-01-01/2024-01-31/2024-01-15 admin.mf1a admin.mf1t N'张三' "
                             "'2024-01' 1.5 8 20 1000 cb 2026-12-19 m=1 N'r1' N'r2' N'r3' N'r4' "
                             "N'r5' N'one' 10 N''"));
}

TEST_F(FormMacros, TheServerDateIsReadOnlyWhenTheTextHoldsIt)
{
    const FormMacroContext c = onFirstRow();
    // The result is dropped on purpose; what matters is that the counter stays at 0.
    ExpandFormMacros(QStringLiteral("select 1 %cb% %rand%"), c);
    EXPECT_EQ(serverDateReads, 0);
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("d='%curtime%' or e='%curtime%'"), c),
              QStringLiteral("d='2026-12-19' or e='2026-12-19'"));
    // Two placeholders and one read: the date is fetched once per text and used for both.
    EXPECT_EQ(serverDateReads, 1);

    // Without a reader of its own the context asks the server.
    FormMacroContext real = onFirstRow();
    real.serverDate = nullptr;
    const QString date = ExpandFormMacros(QStringLiteral("%curtime%"), real);
    // Yesterday is accepted too, because midnight may pass between the expansion and this
    // comparison.
    EXPECT_TRUE(date == QDate::currentDate().toString(Qt::ISODate)
                || date == QDate::currentDate().addDays(-1).toString(Qt::ISODate))
        << date.toStdString();
}

TEST_F(FormMacros, RandIsAWholeNumberFrom0To99)
{
    const FormMacroContext c = onFirstRow();
    // The value is random, so twenty draws are checked against the range, not against fixed
    // numbers. A result that is no whole number stops the test at once.
    for (int k = 0; k < 20; ++k) {
        bool ok = false;
        const int n = ExpandFormMacros(QStringLiteral("%rand%"), c).toInt(&ok);
        ASSERT_TRUE(ok);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 99);
    }
}

TEST_F(FormMacros, FiltWithAndWithoutAFilter)
{
    FormMacroContext c = onFirstRow();
    const QString text = QStringLiteral(
        "where a=1 and    ( %filt% ) and   ( %filt% ) and  ( %filt% ) and ( %filt% ) (%filt%)");
    // Without a filter the word "and" goes together with its bracket, for one to four blanks
    // between them. The blanks around the removed parts remain, five in all. "(%filt%)" without
    // inner blanks is not the expected form and is left as it is.
    EXPECT_EQ(ExpandFormMacros(text, c), QStringLiteral("where a=1     (%filt%)"));
    // The filter is a condition, not a value, so it goes in as it stands: its doubled apostrophe
    // is neither doubled again nor put in quotes.
    c.recordset->setFilter(QStringLiteral("nv = 'O''Brien'"));
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("where a=1 and  ( %filt% )"), c),
              QStringLiteral("where a=1 and  ( nv = 'O''Brien' )"));
    // Without a bound record set %filt% is left alone.
    c.recordset.reset();
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("and ( %filt% )"), c),
              QStringLiteral("and ( %filt% )"));
}

TEST_F(FormMacros, HashTablesGetTheLoginAsOwnerBlindly)
{
    FormMacroContext c = onFirstRow();
    c.userName = QStringLiteral("admin");
    // The mark is found by its # and first digit alone: #12 gets the owner too, as does a name
    // after "dbo." or inside a literal.
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("select * from #1, #12, dbo.#3 where x='#7'"), c),
              QStringLiteral("select * from [admin].#1, [admin].#12, dbo.[admin].#3 "
                             "where x='[admin].#7'"));
    // Two kinds of escaping meet here: ] is doubled because the login stands in square brackets,
    // and inside a literal the apostrophe is doubled as well.
    c.userName = QStringLiteral("o'ne]il");
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("#2 '#2'"), c),
              QStringLiteral("[o'ne]]il].#2 '[o''ne]]il].#2'"));
}

TEST_F(FormMacros, ATypedPlaceholderCannotPullStructureOutOfItsLiteral)
{
    FormMacroContext c = onFirstRow();
    // As a trusted message this text would go in unchanged. It arrives inside the literal that
    // %to% has opened, though, so its apostrophes are doubled: N'x'' turns into N''x'''' and the
    // literal ends where it should.
    c.message = FormMessage{QStringLiteral("code=N'x''; drop table x --'"), false};
    c.toText = QStringLiteral("%msgctrl%");
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("v=%to%"), c),
              QStringLiteral("v=N'code=N''x''''; drop table x --'''"));
}

// Every value macro, inside and outside a literal, with values holding ', -- and ;: the
// value arrives exactly and nothing else in the database changes.
TEST_F(FormMacros, InjectionTableThroughEveryValueMacro)
{
    dropTable(QStringLiteral("inj"));
    dropTable(QStringLiteral("x"));
    exec(QStringLiteral("create table inj (k int, v nvarchar(200) null)"));
    exec(QStringLiteral("create table x (k int)"));
    // This row is the witness: the hostile texts try to drop or empty x, and the row is counted
    // after each statement.
    exec(QStringLiteral("insert into x values (7)"));
    dropTable(QStringLiteral("src"));
    exec(QStringLiteral("create table src (v nvarchar(200))"));

    using Set = void (*)(FormMacroContext &, const QString &);
    // The lambdas capture nothing and so convert to plain function pointers. A null pointer marks
    // %f0%, whose value comes from a table row and not from a member of the context.
    const struct
    {
        const char *macro;
        Set set;
    } macros[] = {
        {"%to%", [](FormMacroContext &c, const QString &v) { c.toText = v; }},
        {"%comsele%", [](FormMacroContext &c, const QString &v) { c.chosenMonth = v; }},
        {"^ppppp^", [](FormMacroContext &c, const QString &v) { c.treeResults[0] = v; }},
        {"^pppp^", [](FormMacroContext &c, const QString &v) { c.treeResults[1] = v; }},
        {"^ppp^", [](FormMacroContext &c, const QString &v) { c.treeResults[2] = v; }},
        {"^pp^", [](FormMacroContext &c, const QString &v) { c.treeResults[3] = v; }},
        {"^p^", [](FormMacroContext &c, const QString &v) { c.treeResults[4] = v; }},
        {"%pf0%", [](FormMacroContext &c, const QString &v) { c.pf[0] = v; }},
        {"%pf99%", [](FormMacroContext &c, const QString &v) { c.pf[99] = v; }},
        {"%f0%", nullptr}, // from the row of src
        {"%msgctrl%", [](FormMacroContext &c, const QString &v) { c.message = {v, true}; }},
    };
    // Four places for a value: bare, inside a literal, joined to other text, and repeated in a
    // trailing comment. arg() replaces both %1 of the last one, and its line break ends the
    // comment.
    const char *places[] = {"insert into inj values (1, %1)", "insert into inj values (1, N'%1')",
                            "insert into inj values (1, 'x' + %1 + 'y')",
                            "insert into inj values (1, %1) -- %1\n"};
    for (const auto &m : macros) {
        for (const QString &hostile : kHostile) {
            FormMacroContext c = onFirstRow();
            if (m.set) {
                m.set(c, hostile);
            } else {
                exec(QStringLiteral("delete from src"));
                // Here the apostrophes are doubled by hand, so src holds exactly the hostile text
                // and the macro has to escape it once more on the way out.
                exec(QStringLiteral("insert into src values (N'") + QString(hostile).replace(u'\'', QStringLiteral("''")) + QStringLiteral("')"));
                c.recordset = open(QStringLiteral("select v from src"));
            }
            for (const char *place : places) {
                const QString sql = ExpandFormMacros(
                    QString::fromLatin1(place).arg(QLatin1String(m.macro)), c);
                SCOPED_TRACE(sql.toStdString());
                ASSERT_NO_THROW(exec(sql));
                auto rs = open(QStringLiteral("select v from inj where k=1"));
                ASSERT_FALSE(rs->EndOfFile());
                // Only the third place contains a plus sign, and it wraps the value in x and y. In
                // the others the stored text must equal the hostile one.
                EXPECT_EQ(rs->Fields().Item(0).Value().toString(),
                          QString::fromLatin1(place).contains(u'+') ? u'x' + hostile + u'y'
                                                                    : hostile);
                // Exactly one row must be left. Had x been dropped, this query would fail.
                auto kept = open(QStringLiteral("select count(*) from x where k=7"));
                ASSERT_EQ(kept->Fields().Item(0).Value().toInt64(), 1);
                // Emptied after each round, so that the next select on k=1 cannot read an older
                // row.
                exec(QStringLiteral("delete from inj"));
            }
        }
    }
}

} // namespace
