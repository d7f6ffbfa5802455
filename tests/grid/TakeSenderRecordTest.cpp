// TakeSenderRecord on a sender's Recordset of the embedded server: the pf slots, the picture
// files, the message text filled by the value rule, and a hostile cell through %where% and
// %msgctrl%.

#include "Database.h"
#include "grid/FormMacros.h"

#include <QDir>
#include <QFile>

namespace {

// Each test writes a message template, opens a select on the two-row sender table and hands the
// Recordset to TakeSenderRecord, then compares the returned slots and message text. Picture
// columns are checked through the files left in the usepicture folder. Two tests carry the result
// on into ExpandFormMacros, where placeholders still standing in the message get filled. The
// template has to be written before the record is taken, and the Recordset's current row decides
// which record that is.
class TakeRecord : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // With the folder in place beforehand, a missing picture file means that no picture was
        // kept, not that the path was absent.
        QDir(dir.path()).mkpath(QStringLiteral("usepicture"));
        // The create below would fail on a sender table left by an earlier test.
        dropTable(QStringLiteral("sender"));
        exec(QStringLiteral("create table sender (code nvarchar(40), name nvarchar(40) null, "
                            "p1 image null, n int, d decimal(8,2), e nvarchar(5) null, "
                            "p2 image null)"));
        // The two pictures hold different bytes, so swapped files would be noticed.
        exec(QStringLiteral("insert into sender values (N'A01', N'张三', 0x89504E47AA, 7, 2.5, "
                            "N'e', 0x0102030405)"));
        exec(QStringLiteral("insert into sender values (N'A02', null, null, 8, 1, null, null)"));
    }

    // The ini name matches the one take() passes. ASSERT_TRUE leaves just this helper, so after a
    // failed write the calling test still runs on, already marked as failed.
    void setTemplate(const QString &msgctrl)
    {
        ASSERT_TRUE(testsupport::writeCp936(inifo(QStringLiteral("mf1t01.ini")),
                                            QStringLiteral("[message]\r\nmsgctrl=") + msgctrl
                                                + QStringLiteral("\r\n")));
    }

    std::shared_ptr<ado::Recordset> open(const QString &sql)
    {
        auto rs = ado::Recordset::create();
        rs->Open(sql, g_connection);
        return rs;
    }

    // k counts picture columns, not columns of the select. The marker text keeps a missing file
    // apart from one that exists but is empty.
    QByteArray picture(int k)
    {
        QFile f(dir.path() + QStringLiteral("/usepicture/pic%1.jpg").arg(k));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    TakenRecord take(const std::shared_ptr<ado::Recordset> &rs)
    {
        return TakeSenderRecord(rs, QStringLiteral("mf1t01"));
    }
};

TEST_F(TakeRecord, TwoTextColumnsAndAPicture)
{
    // The three placeholders differ in kind: a bare one becomes a whole literal, N'A01'; one
    // already inside quotes receives just the cell's text; the third names a picture column.
    setTemplate(QStringLiteral("code=%pf0% and name='%pf1%' and p=%pf2%"));
    auto rs = open(QStringLiteral("select code, name, p1 from sender order by code"));
    const TakenRecord t = take(rs);
    EXPECT_EQ(t.pf[0], QStringLiteral("A01"));
    EXPECT_EQ(t.pf[1], QStringLiteral("张三"));
    EXPECT_EQ(t.pf[2], QString());
    // p1 is column 2 of the select but its first picture, hence file 0.
    EXPECT_EQ(picture(0), QByteArray::fromHex("89504E47AA"));
    // The picture column leaves its placeholder for the macro layer (the empty slot).
    EXPECT_EQ(t.message.text, QStringLiteral("code=N'A01' and name='张三' and p=%pf2%"));
    EXPECT_FALSE(t.message.fromPage);
    EXPECT_EQ(rs->AbsolutePosition(), 1); // the sender stays where it was
}

TEST_F(TakeRecord, ASlotBeyondTheSendersColumnsStaysForTheMacroLayer)
{
    // The select has columns 0 to 2, so slot 5 has no column behind it.
    setTemplate(QStringLiteral("a=%pf0% and b=%pf5%"));
    const TakenRecord t = take(open(QStringLiteral("select code, n, d from sender order by code")));
    EXPECT_EQ(t.pf[1], QStringLiteral("7"));
    // The column is decimal(8,2), so the inserted 2.5 comes out with both decimals.
    EXPECT_EQ(t.pf[2], QStringLiteral("2.50"));
    EXPECT_EQ(t.message.text, QStringLiteral("a=N'A01' and b=%pf5%"));
    FormMacroContext c;
    c.pf = t.pf;
    c.message = t.message;
    // The expansion reaches into the message text itself: the %pf5% left there meets an empty slot
    // and becomes the empty literal N''.
    EXPECT_EQ(ExpandFormMacros(QStringLiteral("%msgctrl%"), c),
              QStringLiteral("a=N'A01' and b=N''"));
}

TEST_F(TakeRecord, NoCurrentRowClearsTheSlotsAndKeepsTheTemplate)
{
    setTemplate(QStringLiteral("code=%pf0%"));
    auto rs = open(QStringLiteral("select * from sender order by code"));
    // Last row, then one further: the Recordset has rows but no current one.
    rs->MoveLast();
    rs->MoveNext();
    const TakenRecord t = take(rs);
    for (const QString &slot : t.pf)
        EXPECT_TRUE(slot.isEmpty());
    EXPECT_EQ(t.message.text, QStringLiteral("code=%pf0%"));
    EXPECT_EQ(picture(0), QByteArray("<no file>"));

    // A null Recordset and one without rows end the same way as a cursor past the last row.
    EXPECT_EQ(take(nullptr).message.text, QStringLiteral("code=%pf0%"));
    EXPECT_EQ(take(open(QStringLiteral("select * from sender where 1=0"))).message.text,
              QStringLiteral("code=%pf0%"));
}

TEST_F(TakeRecord, PicturesCountPictureColumnsAndANullPictureDeletesItsFile)
{
    setTemplate(QString());
    // Ten columns with the pictures at 4 and 9. Numbering files by column would give 4 and 9; the
    // expected numbers are 0 and 1.
    auto rs = open(QStringLiteral("select code, name, n, d, p1, e, code, n, d, p2 from sender "
                                  "order by code"));
    TakenRecord t = take(rs);
    EXPECT_EQ(picture(0), QByteArray::fromHex("89504E47AA"));
    EXPECT_EQ(picture(1), QByteArray::fromHex("0102030405"));
    EXPECT_EQ(t.pf[4], QString());
    // A picture still occupies its slot, so the column after it keeps index 5.
    EXPECT_EQ(t.pf[5], QStringLiteral("e"));
    EXPECT_EQ(t.pf[9], QString());
    EXPECT_EQ(t.message.text, QString());

    // Without the deletion, the first sender's pictures would remain on disk and pass for the
    // second's.
    rs->MoveNext(); // both pictures null
    t = take(rs);
    EXPECT_EQ(picture(0), QByteArray("<no file>"));
    EXPECT_EQ(picture(1), QByteArray("<no file>"));
    EXPECT_EQ(t.pf[1], QString());
}

TEST_F(TakeRecord, ColumnsFrom100OnHaveNoSlot)
{
    setTemplate(QStringLiteral("%pf99%"));
    QStringList columns;
    // Column i holds the number i, up to 101, so two columns lie past the last slot and a shifted
    // slot would show a wrong number.
    for (int i = 0; i < 102; ++i)
        columns << QStringLiteral("%1 as c%1").arg(i);
    const TakenRecord t = take(open(QStringLiteral("select ") + columns.join(u',')));
    EXPECT_EQ(t.pf[0], QStringLiteral("0"));
    EXPECT_EQ(t.pf[99], QStringLiteral("99"));
    // An integer cell is filled in without quotes, unlike the N'...' of a text cell.
    EXPECT_EQ(t.message.text, QStringLiteral("99"));
}

// A sender's cell with a quote, a statement and a comment arrives as that one value through
// %where% and %msgctrl%, and the receiving pane's SQL does nothing else.
TEST_F(TakeRecord, AHostileCellArrivesAsOneValue)
{
    const QString hostile = QStringLiteral("O'Brien'; drop table x --");
    dropTable(QStringLiteral("x"));
    // This table is the witness: the cell's text names it in a drop statement, and the last line
    // of the test selects from it.
    exec(QStringLiteral("create table x (k int)"));
    exec(QStringLiteral("insert into sender values (N'O''Brien''; drop table x --', null, null, "
                        "9, 0, null, null)"));
    setTemplate(QStringLiteral("code=%pf0%"));
    auto rs = open(QStringLiteral("select code from sender where n=9"));
    const TakenRecord t = take(rs);
    // The slot keeps the cell as it is; the quote is doubled where the value enters the message
    // text.
    EXPECT_EQ(t.pf[0], hostile);
    EXPECT_EQ(t.message.text, QStringLiteral("code=N'O''Brien''; drop table x --'"));

    FormMacroContext c;
    c.message = t.message;
    c.pf = t.pf;
    c.whereIsMessage = true;
    // Three routes to the same condition: the message as %where%, the message as %msgctrl%, and
    // the slot filled directly.
    for (const char *text : {"select n from sender where %where%",
                             "select n from sender where %msgctrl%",
                             "select n from sender where code=%pf0%"}) {
        const QString sql = ExpandFormMacros(QString::fromLatin1(text), c);
        SCOPED_TRACE(sql.toStdString());
        auto result = open(sql);
        ASSERT_FALSE(result->EndOfFile());
        EXPECT_EQ(result->Fields().Item(0).Value().toInt64(), 9);
        // Exactly one row shows that the literal matched the whole cell and that no other sender
        // slipped in.
        EXPECT_EQ(result->RecordCount(), 1);
    }
    EXPECT_NO_THROW(open(QStringLiteral("select * from x")));
}

} // namespace
