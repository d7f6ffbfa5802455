// The grid pane's print commands in a real child frame on the embedded server: the report
// frame's inputs from the form settings file, a filtered grid printing exactly its rows, the
// workbook export read back and opened only when written, printing without a printer, the
// card report over printcord and a failing reportsource.

#include "GridPaneFixture.h"

#include "CommandIds.h"

#include "office/Workbook.h"
#include "panes/Sreportfrm.h"
#include "report/Layout.h"
#include "report/ReportViewer.h"

namespace {

constexpr int adInteger = 3;
constexpr int adVarWChar = 202;

// Each test starts with pane 1 bound to the five rows of prtab under a two-column layout, and with
// the report templates copied into the temporary folder. Opening a file is replaced by recording
// its name, so an export never launches a program.
class PrintGrid : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        QDir(dir.path()).mkpath(QStringLiteral("report"));
        for (const char *name : {"sump.rpt", "sumpd.rpt", "suml.rpt", "sumld.rpt",
                                 "cordreportnor.rpt"})
            QFile::copy(testsupport::sourceDir() + QStringLiteral("/appdir/report/")
                            + QLatin1String(name),
                        dir.path() + QStringLiteral("/report/") + QLatin1String(name));
        ini(QStringLiteral("mf3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        ini(QStringLiteral("ms3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        // This TearDown does not drop the table, so one left by the test before would make the
        // create fail.
        exec(QStringLiteral("if object_id('prtab') is not null drop table prtab"));
        exec(QStringLiteral("create table prtab(k int not null primary key, F nvarchar(20) null, "
                            "qty int null)"));
        // Row 4 repeats the A of row 1, which gives a group of two rows and a filter result that
        // skips a row. qty equals k, so the total is 15 and the expected rows of a qty filter can
        // be read off directly.
        exec(QStringLiteral("insert into prtab values (1,'A',1),(2,'B',2),(3,'C',3),(4,'A',4),"
                            "(5,'9',5)"));
        ASSERT_TRUE(open(2));
        p = pane(1);
        bind(p, QStringLiteral("select * from prtab order by k"));
        p->m_sortDir = QStringLiteral("asc");
        GridColumnRecord k;
        k.fieldName = QStringLiteral("k");
        k.caption = QStringLiteral("序号");
        k.width = 100;
        k.visible = 1;
        k.type = adInteger;
        k.printMode = 2;
        p->m_columns[0] = k;
        // Copying k carries over width, visibility and print mode; only the name, the caption and
        // the type differ.
        GridColumnRecord f = k;
        f.fieldName = QStringLiteral("F");
        f.caption = QStringLiteral("类别");
        f.type = adVarWChar;
        p->m_columns[1] = f;
        // The lambda holds this fixture, so it must not stay installed after the test; TearDown
        // replaces it with an empty one.
        shell::setOpener([this](const QString &target) {
            opened << target;
            return true;
        });
    }
    void TearDown() override
    {
        shell::setOpener({});
        // This is static and outlives the test, while the export test's lambdas refer to locals of
        // its body. Left in place, the next export would call into a finished stack frame.
        Sreportfrm::s_exportPathForTest = {};
        // p is still null when SetUp stopped at its ASSERT, because TearDown runs even then.
        if (p && p->m_reportFrame)
            delete p->m_reportFrame.data();
        GridPaneTest::TearDown();
    }

    // The values of the first column's detail field objects, in printing order.
    static QStringList firstColumn(Sreportfrm *frame)
    {
        // Captions and headers are dropped by the section and the object name, and the limit on x
        // keeps only the leftmost column. With k printed first this returns the keys, so a test
        // can tell which rows were printed and in which order.
        QStringList values;
        for (const report::Page &page : frame->viewer()->pages()) {
            for (const report::Primitive &item : page.items) {
                if (item.section == report::SectionKind::Details
                    && item.kind == report::Primitive::Kind::Text
                    && item.object.startsWith(QStringLiteral("Field")) && item.x < 1500)
                    values << item.text;
            }
        }
        return values;
    }

    GridFormPane *p = nullptr;
    // Stays empty as long as nothing was handed to the opener, which is how the tests see that a
    // failed export opens nothing.
    QStringList opened;
};

TEST_F(PrintGrid, FormFileWithoutReportSectionAndSubtitleLines)
{
    // Without a [report] section the title and the footers take the defaults checked below. The
    // subtitle mixes an ASCII comma and a full-width one, and both must become line breaks: a,b，c
    // gives three lines.
    ini(QStringLiteral("mf3277301"),
        QStringLiteral("[format]\nstartmsg=0\ncurtabcaip=a,b，c\n"));
    p->PrintGrid(2);
    Sreportfrm *frame = p->m_reportFrame;
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->m_params[20], "GroupHeaderSection2");
    // The title parameter is a quoted string literal, so the quotes belong to the value.
    EXPECT_EQ(frame->m_params[1], "'草 稿'");
    EXPECT_EQ(frame->m_footers[0], "复核");
    EXPECT_EQ(frame->m_footers[1], "");
    EXPECT_EQ(frame->m_footers[2], "制表");
    EXPECT_EQ(frame->m_params[5], "a\r\nb\r\nc");
    EXPECT_EQ(frame->m_fontNumber, 5);
    EXPECT_EQ(frame->m_captionRows, 1);
    EXPECT_EQ(firstColumn(frame), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PrintGrid, GroupedPreviewWithSubtotals)
{
    settings(QStringLiteral("[report]\nhight=40\nhi=250\nleft=300\nright=300\n"));
    // The title contains an apostrophe, which must be doubled inside the quoted parameter but
    // print as a single one; both forms are checked below. The comma in foot1 turns into a line
    // break.
    ini(QStringLiteral("mf3277301"),
        QStringLiteral("[format]\ngrsort={Command.F}\ngrcaip='类别：' + {Command.F}\n"
                       "curtabcaip=物料,明细\n[report]\nrpname=O'Neil 月报\nfoot1=审核,张三\n"));
    p->m_columns[1].visible = 0; // the group caption names it
    GridColumnRecord q = p->m_columns[0];
    q.fieldName = QStringLiteral("qty");
    q.caption = QStringLiteral("数量");
    // Only qty asks for sums; the subtotal and total captions expected below come from this
    // setting.
    q.sumLevel = 3;
    p->m_columns[1] = q;
    p->m_columns[1].visible = 1;
    p->onCommand(ID_FORM_PREVIEW);
    Sreportfrm *frame = p->m_reportFrame;
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->m_params[1], "'O''Neil 月报'");
    EXPECT_EQ(frame->m_footers[1], "审核\r\n张三");
    QStringList texts;
    for (const report::Primitive &item : frame->viewer()->pages().first().items) {
        if (item.kind == report::Primitive::Kind::Text)
            texts << item.text;
    }
    // 15 is 1+2+3+4+5 over qty. The groups add up to 5 for A, 2 for B, 3 for C and 5 for 9, so no
    // subtotal can be mistaken for the grand total.
    for (const char *t : {"O'Neil 月报", "类别：9", "小  计", "总  计", "15"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    frame->resize(900, 700);
    frame->viewer()->setZoom(75);
    // Lets the new size and zoom take effect before the picture is taken; nothing is asserted on
    // the picture.
    QCoreApplication::processEvents();
    frame->grab().save(QStringLiteral("/tmp/report-grouped-preview.png"));
}

TEST_F(PrintGrid, ThousandsFlagFromFormFileOrSystem)
{
    // The form file decides when it has the key, even with no against a system yes; the system
    // setting counts only when the form is silent, and with neither the flag is 0.
    struct Case
    {
        const char *form;
        const char *system;
        int flag;
    } cases[] = {{"", "yes", 1}, {"thou=no\n", "yes", 0}, {"thou=yes\n", "", 1}, {"", "", 0}};
    for (const Case &c : cases) {
        settings(QStringLiteral("[system]\nthou=%1\n").arg(c.system));
        ini(QStringLiteral("mf3277301"), QStringLiteral("[format]\n") + c.form);
        p->PrintGrid(2);
        ASSERT_TRUE(p->m_reportFrame);
        EXPECT_EQ(p->m_reportFrame->m_thousands, c.flag) << c.form << c.system;
        // Deleting the frame empties the pane's pointer, so the ASSERT in the next round proves
        // that a new frame was made.
        delete p->m_reportFrame.data();
    }
}

TEST_F(PrintGrid, FilteredGridPrintsExactlyItsRows)
{
    // The cases cover an or on text, a range, a text comparison and a number comparison. In F<='9'
    // the digit sorts before the letters, so A, B and C fall out and only row 5 remains.
    struct Case
    {
        const char *filter;
        QStringList rows;
    } cases[] = {
        {"F='A' or F='B'", {"1", "2", "4"}},
        {"qty>=2 and qty<=4", {"2", "3", "4"}},
        {"F<='9'", {"5"}},
        {"qty<=2", {"1", "2"}},
    };
    for (const Case &c : cases) {
        p->m_recordset->setFilter(QString::fromUtf8(c.filter));
        p->PrintGrid(2);
        ASSERT_TRUE(p->m_reportFrame);
        EXPECT_EQ(firstColumn(p->m_reportFrame), c.rows) << c.filter;
        // The filter reaches the report through the rows alone; it must not also be turned into a
        // selection formula.
        EXPECT_TRUE(p->m_reportFrame->m_report->recordSelectionFormula.isEmpty());
        delete p->m_reportFrame.data();
    }
}

TEST_F(PrintGrid, ExportIsReadBackAndOpenedOnlyWhenWritten)
{
    // The mixed-case extension must count as present: the opened name has to equal the chosen one,
    // with nothing appended.
    const QString chosen = dir.path() + QStringLiteral("/out.Xlsx");
    Sreportfrm::s_exportPathForTest = [&] { return chosen; };
    p->onCommand(ID_FORM_EXPORT);
    EXPECT_FALSE(p->m_reportFrame); // destroyed after the export
    ASSERT_EQ(opened, QStringList{chosen});
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    office::Workbook book;
    ASSERT_TRUE(book.open(chosen)) << book.errorText().toStdString();
    const office::Sheet &sheet = book.sheets().first();
    EXPECT_EQ(sheet.cell(0, 0).text, "序号");
    EXPECT_EQ(sheet.cell(0, 1).text, "类别");
    // One caption row plus five records, so index 5 below is the last record, whose F is 9.
    EXPECT_EQ(sheet.rowCount(), 6);
    EXPECT_EQ(sheet.cell(5, 1).text, "9");

    // A name without the extension gets it; a place that cannot be written shows the message
    // and opens nothing.
    opened.clear();
    Sreportfrm::s_exportPathForTest = [&] { return dir.path() + QStringLiteral("/none/x"); };
    p->PrintGrid(3);
    // messages was not cleared since the first export, so this list of one also proves that the
    // successful export was silent.
    EXPECT_EQ(messages, QStringList{"导出错误，请检查文件是否正在使用。"});
    EXPECT_TRUE(opened.isEmpty());

    // Cancel: nothing written, no message.
    messages.clear();
    // An empty path stands for a cancelled file dialog.
    Sreportfrm::s_exportPathForTest = [] { return QString(); };
    p->PrintGrid(3);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(PrintGrid, PrintWithoutPrinterShowsItsMessage)
{
    // The expected message depends on the machine having no working default printer.
    p->onCommand(ID_FORM_PRINT);
    EXPECT_EQ(messages, QStringList{"打印错误，请确认默认打印机正常工作。"});
    EXPECT_FALSE(p->m_reportFrame);
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(PrintGrid, TemplateFaultShowsOneMessageAndLeavesTheProgramUsable)
{
    // The sort names a column that prtab does not have, so building the report fails.
    ini(QStringLiteral("mf3277301"), QStringLiteral("[format]\nsosort=nosuch\n"));
    p->PrintGrid(2);
    EXPECT_EQ(messages, QStringList{"报表生成错误，请检查报表模板。"});
    EXPECT_FALSE(g_uiBusy);
    messages.clear();
    // The designer account gets the detail: its message names the missing column, where other
    // users see only the general text.
    g_userName = DESIGNER_ACCOUNT;
    p->PrintGrid(2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("nosuch")) << messages[0].toStdString();
}

TEST_F(PrintGrid, CardReportOverPrintcord)
{
    exec(QStringLiteral("if object_id('admin.printcord') is not null drop table admin.printcord"));
    exec(QStringLiteral("create table admin.printcord(cord nvarchar(20) null, nu int null)"));
    // Ordered by nu the cards would come as 卡-2, 卡-1. The preview is expected in the order of the
    // card text, so the two orders cannot be confused.
    exec(QStringLiteral("insert into admin.printcord values ('卡-2',1),('卡-1',2)"));
    // Emptied so that the entry 4 looked for at the end can only come from this command.
    log1.entries.clear();
    p->onCommand(ID_FORM_CARDREPORT);
    Sreportfrm *frame = p->m_reportFrame;
    ASSERT_TRUE(frame) << messages.join('|').toStdString();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->m_report->sqlQueryString, "select tex.cord from admin.printcord order by nu");
    EXPECT_EQ(frame->m_report->table().logOn.user, g_userName);
    EXPECT_TRUE(frame->m_report->table().logOn.password.isEmpty());
    QStringList cards;
    for (const report::Primitive &item : frame->viewer()->pages().first().items) {
        if (item.section == report::SectionKind::Details
            && item.kind == report::Primitive::Kind::Text)
            cards << item.text;
    }
    EXPECT_EQ(cards, (QStringList{"卡-1", "卡-2"}));
    // A later look-up on the shared Recordset leaves the preview's data alone.
    g_recordset->Close();
    EXPECT_EQ(frame->m_data.rows.size(), 2);
    settle();
    EXPECT_TRUE(log1.entries.contains("4"));
}

TEST_F(PrintGrid, FailingReportSourceShowsTheMessageAndDoesNotRequery)
{
    ini(QStringLiteral("mf3277301"),
        QStringLiteral("[format]\nreportsource=select * from nosuchtable\n"));
    log1.entries.clear();
    p->OnCardReport();
    EXPECT_FALSE(p->m_reportFrame);
    EXPECT_EQ(messages, QStringList{"数据库异常，请稍后重试。"});
    // Pending events must run first; otherwise the missing entry 4 would prove nothing, since a
    // requery could still be waiting in the queue.
    settle();
    EXPECT_FALSE(log1.entries.contains("4"));
    // The user sees only the general database message; the detail with the table name goes to
    // error.ini.
    QFile error(inifo(QStringLiteral("error.ini")));
    ASSERT_TRUE(error.open(QIODevice::ReadOnly));
    EXPECT_TRUE(error.readAll().contains("nosuchtable"));
}

} // namespace
