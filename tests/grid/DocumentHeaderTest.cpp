// The headers of the document forms against the materials database: the stock document loaded
// and cleared, the order's supplier picked from the list, the calendars' close-ups, the option
// list, and the settings page chosen by a query.

#include "DocumentFormFixture.h"

#include "grid/gridlist.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A header query giving the stored stock document RK2013050001.
const QString kStoredDocument = QStringLiteral(
    "puttext=select 'B2013050001' as morderno, maname, documno, busday from inventory "
    "join mclitable on suppliers=clino where documno='RK2013050001'\n");

// Fixture that opens one of the two forms with settings text written in the test, drives it
// through posted actions and its widgets, and reads the controls back. m_frame keeps the form
// open: a case ends with m_frame.reset(), and the pointer from openStock or openOrder is not used
// after that. messages collects what the forms report, so tests whose cases expect different
// reports clear it between cases.
class DocumentHeader : public DocumentFormTest
{
protected:
    // The caller's settings are appended after the [order] section, so text that belongs elsewhere
    // must open its own section, which is why the tests begin it with [form]. qobject_cast gives
    // null when the opened form is no mcertif, so callers assert the pointer before using it.
    mcertif *openStock(const QString &settings)
    {
        return qobject_cast<mcertif *>(openForm(
            12, QStringLiteral("[format]\nstartmsg=0\n[order]\n") + stockQuery() + settings));
    }

    // The appended settings and the null result follow the same rules as in openStock. The listng
    // text leaves a row 'ran' in picklog, the table made in SetUp, and that row is how a test sees
    // that listng was run.
    morder *openOrder(const QString &settings)
    {
        return qobject_cast<morder *>(openForm(
            11, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select morderno, mcoding "
                               "from morder where 1=1 and %where%\n"
                               // listng reloads nothing, so the picked header stays.
                               "listngtext1=insert picklog values('ran')\nlistngpostnu=6\n")
                    + settings));
    }

    static QDateEdit *picker(DocumentFormPane *p, int id) { return p->control<QDateEdit>(id); }

    // The calendar of the picker opened, a date chosen in it, and closed.
    static void chooseInCalendar(DocumentFormPane *p, int id, const QDate &date)
    {
        // calendarWidget() gives null unless the date edit has its calendar popup switched on, so
        // the pickers passed in must have it. The date is set while the popup window is shown, and
        // hiding the window afterwards makes the close-up; a plain setDate changes the date
        // without one.
        QWidget *calendar = picker(p, id)->calendarWidget()->window();
        calendar->show();
        picker(p, id)->setDate(date);
        calendar->hide();
        settle();
    }

    void SetUp() override
    {
        DocumentFormTest::SetUp();
        // The drop comes first so that a picklog left behind by an interrupted run does not make
        // the create fail.
        exec(QStringLiteral("if object_id('picklog') is not null drop table picklog "
                            "create table picklog(t nvarchar(50) null)"));
    }
    void TearDown() override
    {
        // The form goes before the table its listng text writes to, and before the base class
        // tears down what the form was opened on.
        m_frame.reset();
        exec(QStringLiteral("drop table picklog"));
        DocumentFormTest::TearDown();
    }
};

TEST_F(DocumentHeader, AStoredDocumentShowsItsValuesAndKeepsItsNumber)
{
    // values covers the supplier text alone. With showeos=0 the number and the date are still
    // taken over although the supplier is not, so that case has values false and yet counts as
    // numbered below.
    const struct
    {
        const char *name;
        QString settings;
        bool values;     // the query's values shown
        bool supplierOn; // the supplier and order lines shown
    } cases[] = {
        {"defaults", QString(), true, true},
        {"twowindow no", QStringLiteral("twowindow=no\n"), false, true},
        {"showeos 0", QStringLiteral("showeos=0\n"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mcertif *p = openStock(QStringLiteral("[form]\n") + kStoredDocument + c.settings);
        ASSERT_TRUE(p);
        // A date far from the stored 2013-05-03 tells the two outcomes apart: with twowindow=no
        // the picker still shows 2020-01-01 after the load, otherwise the query's busday has
        // replaced it.
        picker(p, mcertif::IDC_DATE)->setDate(QDate(2020, 1, 1));
        PostFormAction(p, FA_LOAD);
        settle();
        const bool numbered = c.values || QString(c.name) == QLatin1String("showeos 0");
        EXPECT_EQ(p->controlText(mcertif::IDC_NUMBER),
                  numbered ? QStringLiteral("RK2013050001") : QString());
        // A loaded number locks the button that would make a new one; without a loaded number the
        // button stays usable.
        EXPECT_EQ(p->control(mcertif::IDC_NEW_NUMBER)->isEnabled(), !numbered);
        EXPECT_EQ(picker(p, mcertif::IDC_DATE)->date(),
                  numbered ? QDate(2013, 5, 3) : QDate(2020, 1, 1));
        EXPECT_EQ(p->controlText(mcertif::IDC_SUPPLIER),
                  c.values ? QStringLiteral("东方五金") : QString());
        // isVisibleTo(p) asks whether the control would show if the form did, so the answer does
        // not depend on the window being on screen.
        EXPECT_EQ(p->control(mcertif::IDC_SUPPLIER)->isVisibleTo(p), c.supplierOn);
        EXPECT_EQ(p->controlText(mcertif::IDC_NUMBER_LABEL), QStringLiteral("单  号"));
        EXPECT_TRUE(p->controlText(mcertif::IDC_FOOTER).startsWith(QStringLiteral("审核:      ")));
        EXPECT_FALSE(p->m_editFlag);
        EXPECT_EQ(messages, QStringList());
        m_frame.reset();
    }
}

TEST_F(DocumentHeader, TheOptionListComesFromItsQueryOrTheGridBaseFile)
{
    // The third supplier has a quote in its name, doubled here for SQL. It serves the case where
    // the text typed by the user holds a quote as well.
    exec(QStringLiteral("insert mclitable(clino,maname) values('S3',N'Zeta''s')"));
    const struct
    {
        const char *name;
        QString settings;
        bool shift;
        QString typed;
        QStringList entries;
        QStringList shown;
    } cases[] = {
        {"query without Shift: every entry",
         QStringLiteral("comtext=select maname from mclitable where charindex('%cur%',maname)>0\n"),
         false, QStringLiteral("五金"),
         {QStringLiteral("O'Brien 公司"), QStringLiteral("Zeta's"), QStringLiteral("东方五金")}},
        {"query with Shift and a typed text",
         QStringLiteral("comtext=select maname from mclitable where charindex('%cur%',maname)>0\n"),
         true, QStringLiteral("五金"), {QStringLiteral("东方五金")}},
        {"typed text holding a quote",
         QStringLiteral("comtext=select maname from mclitable where charindex('%cur%',maname)>0\n"),
         true, QStringLiteral("a's"), {QStringLiteral("Zeta's")}},
        {"a query without rows: logged, empty",
         QStringLiteral("comtext=select maname from mclitable where 1=0\n"), false, QString(), {}},
    };
    // The typed text narrows the list only when Shift is passed as true: 五金 gives all three names
    // without it and one name with it. The text a's stands inside the SQL literal '%cur%', where a
    // bare quote would end the literal early; the case expects its one match and no message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mcertif *p = openStock(QStringLiteral("[form]\nshowcom=1\n") + c.settings);
        ASSERT_TRUE(p);
        p->LoadDocumentHeader(QString(), true);
        auto *combo = p->control<QComboBox>(mcertif::IDC_OPTION);
        EXPECT_TRUE(combo->isVisibleTo(p));
        // The text must be in the edit line before FillOptionList runs, because that is where the
        // value for %cur% comes from.
        combo->setEditText(c.typed);
        p->FillOptionList(c.shift);
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        EXPECT_EQ(listed, c.entries);
        // A combo box makes its first entry current when entries are added to an empty one. The
        // list must end with an empty edit line all the same, showing neither that entry nor the
        // text typed before.
        EXPECT_EQ(combo->currentText(), QString());
        EXPECT_EQ(messages, QStringList());
        m_frame.reset();
    }

    // Without comtext: the fixed entries of [commbom] in the grid base file, sorted.
    ini(QStringLiteral("mf32773"), QStringLiteral("[commbom]\ncom0=乙\ncom3=甲\ncom19=A\n"));
    mcertif *p = openStock(QString());
    ASSERT_TRUE(p);
    p->FillOptionList(false);
    auto *combo = p->control<QComboBox>(mcertif::IDC_OPTION);
    // The keys com0, com3 and com19 leave gaps, and all three entries are still expected, so
    // reading must not stop at the first missing number.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("A"));
    // The user may type an option of his own.
    EXPECT_TRUE(combo->isEditable());

    // A failing option query: logged and reported.
    m_frame.reset();
    p = openStock(QStringLiteral("[form]\ncomtext=select x from nosuch\n"));
    ASSERT_TRUE(p);
    p->FillOptionList(false);
    // messages is not cleared within this test, so comparing the whole list also shows that the
    // earlier fills reported nothing.
    EXPECT_EQ(messages, QStringList{QStringLiteral("系统异常，请稍后再试")});
}

TEST_F(DocumentHeader, APageChosenByQueryRunsItsTreemsg)
{
    // The page settings below write their page number into this table, which makes the run of a
    // treemsg action countable.
    exec(QStringLiteral("create table pagelog(p nvarchar(5) null)"));
    const struct
    {
        const char *name;
        QString puttext1;
        int page;
        bool ran;
        int shown;
    } cases[] = {
        {"query giving 3", QStringLiteral("select '3'"), 3, true, 0},
        {"no row: page 1", QStringLiteral("select '3' where 1=0"), 1, true, 0},
        {"failing query: page kept, no action", QStringLiteral("select x from nosuch"), 2, false,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from pagelog"));
        mcertif *p = openStock(QStringLiteral("[form]\nputtext1=") + c.puttext1 + u'\n');
        ASSERT_TRUE(p);
        // Pages 1 and 3 get a file of their own, named by replacing the last character of kForm
        // with the page number, and each logs its number through treemsg. Page 2's file, written
        // further down, has no such action, so a row in pagelog means that another page was chosen
        // and its action ran.
        for (int page : {1, 3})
            ini(kForm.left(kForm.size() - 1) + QString::number(page),
                QStringLiteral("[order]\ntreemsgtext1=insert pagelog values('%1')\n"
                               "treemsgpostnu=0\n")
                        .arg(page)
                    + (page == 1 ? QStringLiteral("[form]\nputtext1=") + c.puttext1 + u'\n'
                                 : QString()));
        // Starting on page 2 keeps the three outcomes apart: 3 is the query's answer, 1 the
        // fallback for an empty result, and 2 means the page was kept. The page is held as a
        // number and as text, and both are set so that they agree.
        p->m_pageNo = 2;
        p->m_page = QStringLiteral("2");
        ini(QStringLiteral("mf3277302"), QStringLiteral("[form]\nputtext1=") + c.puttext1 + u'\n');
        p->SelectVariantByQuery();
        EXPECT_EQ(p->m_pageNo, c.page);
        auto rs = g_connection->Execute(QStringLiteral("select count(*) from pagelog"));
        // The count is compared with exactly 1, so an action that ran twice would fail as well.
        EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), c.ran ? 1 : 0);
        m_frame.reset();
        // Reports are not compared in this test; they are dropped so that those of one case do not
        // reach the next.
        messages.clear();
    }
    exec(QStringLiteral("drop table pagelog"));
}

TEST_F(DocumentHeader, AStockDateCloseUpEmptiesANewNumberOrChecksAStoredOne)
{
    // A number not loaded from the database is emptied by a close-up even within its month, and
    // has to be made again. A loaded number is kept, and the date must fit it: RK2013050001
    // carries 201305 after the prefix, so 2013-05-20 is accepted and marks a change, while
    // 2013-06-01 is refused and leaves the edit flag unset.
    const struct
    {
        const char *name;
        bool loaded;
        const char *prefix;
        QDate chosen;
        const char *number; // after the close-up
        bool editFlag;
        bool refused;
    } cases[] = {
        {"new, same month", false, "", QDate(2013, 5, 20), "", true, false},
        {"new, other month", false, "RK", QDate(2013, 6, 1), "", true, false},
        {"loaded, same month", true, "", QDate(2013, 5, 20), "2013050001", true, false},
        {"loaded, other month", true, "", QDate(2013, 6, 1), "2013050001", false, true},
        {"loaded with prefix, same month", true, "RK", QDate(2013, 5, 20), "RK2013050001", true,
         false},
        {"loaded with prefix, other month", true, "RK", QDate(2013, 6, 1), "RK2013050001", false,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::fromUtf8(c.prefix) + QStringLiteral("2013050001");
        // Both queries give the date 2013-05-03. They differ in documno: a null there leaves the
        // form without a loaded number, which is what makes the document a new one.
        const QString puttext =
            c.loaded ? QStringLiteral("puttext=select null as morderno, null as maname, '")
                           + number + QStringLiteral("' as documno, '2013-05-03' as busday\n")
                     : QStringLiteral("puttext=select null as morderno, null as maname, null as "
                                      "documno, '2013-05-03' as busday\n");
        // numfirst has to match the prefix used in the number, since the month digits start right
        // behind it: at the first character without a prefix, at the third with RK.
        mcertif *p = openStock(QStringLiteral("[form]\nnumfirst=") + QLatin1String(c.prefix)
                               + u'\n' + puttext);
        ASSERT_TRUE(p);
        PostFormAction(p, FA_LOAD);
        settle();
        // Set after the load has settled, so the number is on the form without having come from
        // the query.
        if (!c.loaded)
            p->setControlText(mcertif::IDC_NUMBER, number); // made with ".." before
        chooseInCalendar(p, mcertif::IDC_DATE, c.chosen);
        EXPECT_EQ(p->controlText(mcertif::IDC_NUMBER), QString::fromUtf8(c.number));
        EXPECT_EQ(p->m_editFlag, c.editFlag);
        EXPECT_EQ(messages.contains(QStringLiteral("这样改可不行哦，单号与日期不匹配")), c.refused);
        // A refused date goes back to the one that matches the number.
        EXPECT_EQ(picker(p, mcertif::IDC_DATE)->date(), c.refused ? QDate(2013, 5, 3) : c.chosen);
        m_frame.reset();
        messages.clear();
    }
}

TEST_F(DocumentHeader, TheNumberButtonNumbersTheDatesMonthOrRefusesAClosedOne)
{
    mcertif *p = openStock(QStringLiteral("[form]\nnumfirst=RK\n"));
    ASSERT_TRUE(p);
    picker(p, mcertif::IDC_DATE)->setDate(QDate(2013, 5, 20));
    QTest::mouseClick(p->control(mcertif::IDC_NEW_NUMBER), Qt::LeftButton);
    // The serial follows the highest May number already in use, RK2013050002; the day of the month
    // does not enter the number.
    EXPECT_EQ(p->controlText(mcertif::IDC_NUMBER), QStringLiteral("RK2013050003"));

    // There is no where clause, so the whole inventory table gets the two values that mark a month
    // as closed.
    exec(QStringLiteral("update inventory set matintext9='x', matindata5=2"));
    // The number made above is removed first; otherwise the empty line expected at the end could
    // not show that the refusal made none.
    p->setControlText(mcertif::IDC_NUMBER, QString());
    // True is returned although no number was made, so the result does not tell success from a
    // closed month. The message and the empty number line do.
    EXPECT_TRUE(p->MakeDocumentNumber());
    EXPECT_EQ(messages, QStringList{QStringLiteral("2013-05月已经进行过月末处理，不可再录入单据。")});
    EXPECT_EQ(p->controlText(mcertif::IDC_NUMBER), QString());
}

TEST_F(DocumentHeader, APickedSupplierFillsTheSixLinesAndRunsListng)
{
    const struct
    {
        const char *name;
        QString supplier;
        QString code;
        QString phone;
    } cases[] = {
        {"plain name", QStringLiteral("东方五金"), QStringLiteral("S1"),
         QStringLiteral("电  话：  010-1234")},
        {"name with a quote", QStringLiteral("O'Brien 公司"), QStringLiteral("S2"),
         QStringLiteral("电  话：  020-1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The row of the previous case would otherwise pass for a run of listng in this one.
        exec(QStringLiteral("delete from picklog"));
        // The say text holds a quote, which must arrive unchanged, and a ^, which becomes a line
        // break in the terms.
        morder *p = openOrder(QStringLiteral("[form]\nsay=It's ours^second line\n"));
        ASSERT_TRUE(p);
        // A number is put in beforehand so that the pick has something to empty: the supplier's
        // header has a null morderno, and that null must clear the line instead of leaving the old
        // number there.
        p->setControlText(morder::IDC_NUMBER, QStringLiteral("B2013050009"));
        PostFormAction(p, FA_LIST_PICKED, c.supplier);
        settle();
        // The picked name is only the key of the search; the supplier's code, S1 or S2, is kept in
        // the first header text, while the visible lines show a label followed by the value.
        EXPECT_EQ(p->m_headerTexts[0], c.code);
        EXPECT_EQ(p->controlText(morder::IDC_SUPPLIER), QStringLiteral("供货商：  ") + c.supplier);
        EXPECT_EQ(p->controlText(morder::IDC_PHONE), c.phone);
        EXPECT_TRUE(p->controlText(morder::IDC_ADDRESS).startsWith(QStringLiteral("地  址：  ")));
        EXPECT_TRUE(p->controlText(morder::IDC_CONTACT).startsWith(QStringLiteral("联系人：  ")));
        EXPECT_TRUE(p->controlText(morder::IDC_FAX).startsWith(QStringLiteral("传  真：  ")));
        EXPECT_TRUE(p->controlText(morder::IDC_MOBILE).startsWith(QStringLiteral("手  机：  1390")));
        EXPECT_EQ(p->controlText(morder::IDC_NUMBER), QString()); // null morderno
        EXPECT_EQ(p->controlText(morder::IDC_TERMS), QStringLiteral("It's ours\nsecond line"));
        auto rs = g_connection->Execute(QStringLiteral("select t from picklog"));
        ASSERT_FALSE(rs->EndOfFile());
        EXPECT_EQ(rs->Fields().Item(0).Value().toString(), QStringLiteral("ran"));
        EXPECT_EQ(messages, QStringList());
        m_frame.reset();
    }
}

TEST_F(DocumentHeader, TheSupplierListOpensUnderTheSupplierLineAndItsPickFillsTheHeader)
{
    ini(QStringLiteral("cliuseinfo"), QStringLiteral("[system]\nlisthight=3\n"));
    morder *p = openOrder(QStringLiteral("[form]\nshowbutton=1\n"
                                         "listtext=select maname from mclitable\n"));
    ASSERT_TRUE(p);
    QWidget *line = p->control(morder::IDC_SUPPLIER);
    QTest::mouseClick(p->control(morder::IDC_SELECT_SUPPLIER), Qt::LeftButton);
    settle();
    ASSERT_TRUE(p->m_pickList && p->m_pickList->isVisible());
    const QRect list = p->m_pickList->geometry();
    // The list is a window of its own with a geometry in screen coordinates, so the corner of the
    // supplier line is mapped to the screen before the two are compared.
    const QPoint lineBottomLeft = line->mapToGlobal(QPoint(0, line->height()));
    EXPECT_EQ(list.topLeft(), lineBottomLeft);
    EXPECT_EQ(list.width(), line->width() - 50);
    // listhight=3 from cliuseinfo gives 60 pixels, 20 for each unit.
    EXPECT_EQ(list.height(), 60);
    ASSERT_EQ(p->m_pickList->listBox()->count(), 2);
    p->m_pickList->listBox()->setCurrentRow(1); // 东方五金 after the Latin name
    // The pick is made by a direct call, and settle lets the resulting action fill the header
    // before it is read.
    p->m_pickList->PickListItem();
    settle();
    EXPECT_EQ(p->m_headerTexts[0], QStringLiteral("S1"));
    EXPECT_EQ(p->controlText(morder::IDC_CONTACT), QStringLiteral("联系人：  王五"));
}

TEST_F(DocumentHeader, TheOrderNumberNeedsASupplierAndFollowsTheMonth)
{
    morder *p = openOrder(QStringLiteral("[form]\nshowbutton=1\n"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->control(morder::IDC_SELECT_SUPPLIER)->isVisibleTo(p));
    EXPECT_FALSE(p->control(morder::IDC_NUMBER)->isEnabled());
    picker(p, morder::IDC_DATE)->setDate(QDate(2013, 5, 20));
    // Without a supplier the call returns false and reports why. MakeDocumentNumber differs here:
    // it returns true even when it refuses a closed month.
    EXPECT_FALSE(p->MakeOrderNo());
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先选择客户/供货商。")});
    PostFormAction(p, FA_LIST_PICKED, QStringLiteral("东方五金"));
    settle();
    // With a supplier picked, the same date now gives a number: B2013050001 is stored already, so
    // May continues with serial 2.
    QTest::mouseClick(p->control(morder::IDC_NEW_NUMBER), Qt::LeftButton);
    EXPECT_EQ(p->controlText(morder::IDC_NUMBER), QStringLiteral("B2013050002"));
}

TEST_F(DocumentHeader, AnOrderDateCloseUpEmptiesOnlyANumberThatWasNotLoaded)
{
    // The supplier's columns come from the row S1, while the number, both dates and the status are
    // constants. The order is thus fixed at May 2013 whatever the morder table holds.
    const QString loadedOrder = QStringLiteral(
        "puttext=select clino, maname, mtelno, mfaxno, maddres, mperson, mptext1, "
        "'B2013050001' as morderno, '2013-05-02' as morderday, '2013-05-30' as mdeliveryday, "
        "N'已下单' as ordtext10, '' as condition from mclitable where clino='S1'\n");
    // The loaded cases are run with showbutton 1 and 0 and expect the same result for both: the
    // month check on B2013050001 does not depend on whether the supplier button is shown.
    const struct
    {
        const char *name;
        int showbutton;
        bool loaded;
        QDate chosen;
        const char *number;
        bool editFlag;
        bool refused;
    } cases[] = {
        {"showbutton 1, new, other month", 1, false, QDate(2013, 6, 1), "", true, false},
        {"showbutton 1, loaded, same month", 1, true, QDate(2013, 5, 20), "B2013050001", true,
         false},
        {"showbutton 1, loaded, other month", 1, true, QDate(2013, 6, 1), "B2013050001", false,
         true},
        {"showbutton 0, loaded, other month", 0, true, QDate(2013, 6, 1), "B2013050001", false,
         true},
        {"showbutton 0, loaded, same month", 0, true, QDate(2013, 5, 20), "B2013050001", true,
         false},
        {"showbutton 0, new", 0, false, QDate(2013, 6, 1), "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        morder *p = openOrder(QStringLiteral("[form]\nshowbutton=%1\n").arg(c.showbutton)
                              + (c.loaded ? loadedOrder : QString()));
        ASSERT_TRUE(p);
        PostFormAction(p, FA_LOAD);
        settle();
        // The status and the delivery date can only have come from the query, so they prove that
        // the load took effect before the close-up is tried.
        if (c.loaded) {
            EXPECT_EQ(p->controlText(morder::IDC_STATUS), QStringLiteral("已下单"));
            EXPECT_EQ(picker(p, morder::IDC_DELIVERY)->date(), QDate(2013, 5, 30));
        }
        chooseInCalendar(p, morder::IDC_DATE, c.chosen);
        EXPECT_EQ(p->controlText(morder::IDC_NUMBER), QString::fromUtf8(c.number));
        EXPECT_EQ(p->m_editFlag, c.editFlag);
        EXPECT_EQ(messages.contains(QStringLiteral("这样改可不行哦，单号与日期不匹配")), c.refused);

        // The delivery deadline always marks the order as changed.
        p->m_editFlag = false;
        // July lies outside the month of the number, and the flag must be set nevertheless: the
        // check against the number belongs to the order date and not to the deadline.
        chooseInCalendar(p, morder::IDC_DELIVERY, QDate(2013, 7, 1));
        EXPECT_TRUE(p->m_editFlag);
        m_frame.reset();
        messages.clear();
    }
}

TEST_F(DocumentHeader, ScreenshotsOfALoadedStockDocumentAndAnOrderWithItsSupplier)
{
    mcertif *stock = openStock(QStringLiteral("[form]\n") + kStoredDocument
                               + QStringLiteral("[report]\nrpname=材料入库单\n"));
    ASSERT_TRUE(stock);
    m_frame->resize(1400, 900);
    // The filter has to be set before FA_LOAD, which reads the records by it. This document has
    // two lines in inventory, and the count is asserted so that no picture of an empty grid is
    // saved.
    m_frame->m_treeFilter = QStringLiteral("documno='RK2013050001'");
    PostFormAction(stock, FA_LOAD);
    settle();
    ASSERT_EQ(stock->m_recordset->RecordCount(), 2);
    saveShot(stock, "stock-loaded");
    m_frame.reset();

    morder *order = openOrder(QStringLiteral("[form]\nshowbutton=1\nsay=货到付款^七日内交货\n"
                                             "[report]\nrpname=购货订单\n"));
    ASSERT_TRUE(order);
    m_frame->resize(1400, 1200);
    // This condition takes the place of %where% in the order query and leaves one order.
    m_frame->m_treeFilter = QStringLiteral("morderno='B2013050001'");
    PostFormAction(order, FA_LOAD);
    settle();
    // The supplier is picked after the load has settled, so the picture shows the record in the
    // grid together with the filled header; listng reloads nothing that could replace them.
    PostFormAction(order, FA_LIST_PICKED, QStringLiteral("东方五金"));
    settle();
    ASSERT_EQ(order->m_recordset->RecordCount(), 1);
    saveShot(order, "order-supplier");
}

} // namespace
