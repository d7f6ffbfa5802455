// The action engine of a grid pane in a real child frame on the embedded server: the keys of
// an action as a table of cases (texts, failures with their messages and error file,
// follow-up codes, tab and page moves, edit mode, the nested check, the busy refusal, the
// month and file choices answered by the test), the row collapse and pane 3's refresh, the
// sort, and the commands that turn pane messages into actions.

#include "GridPaneFixture.h"

#include "CMainFrame.h"
#include "CommandIds.h"
#include "ModalHelpers.h"
#include "grid/ActionChooser.h"
#include "grid/comsele.h"
#include "grid/GridDesigner.h"

#include "office/XlsxWriter.h"

#include <QDir>
#include <QSplitter>

#include <functional>

namespace {

// Answers the choices of an action as the test says.
class TestChooser : public ActionChooser
{
public:
    QString file;        // the chosen path; empty: Cancel
    QString fileStart;   // where the dialog was asked to start
    int fileAsks = 0;
    bool monthOk = true; // OK or Cancel
    QString month;
    QString prompt;
    int monthAsks = 0;

    // Stands in for the file dialog: it notes where it was asked to start and returns the preset
    // path. Because it moves the current folder first, FileChoice can check that RunAction puts
    // the folder back.
    QString chooseFile(QWidget *, const QString &startFolder) override
    {
        ++fileAsks;
        fileStart = startFolder;
        // A file dialog may leave the current folder elsewhere.
        QDir::setCurrent(QDir::tempPath());
        return file;
    }
    // The text goes into *chosen whether monthOk is true or false, so a test can play a cancel
    // that still leaves a text behind, as MonthChoice does with 2026-02.
    bool chooseMonth(QWidget *, const QString &p, const QString &, QString *chosen) override
    {
        ++monthAsks;
        prompt = p;
        *chosen = month;
        return monthOk;
    }
};

class ActionEngine : public GridPaneTest
{
protected:
    // The base class goes first, then the settings and the table, then the frame, so that the
    // panes open on files and a table already in place. The logs are emptied last; from there on
    // they hold what the test's own actions cause and not the messages of the opening.
    void SetUp() override
    {
        GridPaneTest::SetUp();
        ini(QStringLiteral("mf3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        ini(QStringLiteral("ms3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        exec(QStringLiteral("if object_id('acttab') is not null drop table acttab"));
        // The primary key is a tool of the tests: a second insert with k = 1 parses but fails when
        // it runs, which is how FailingText2ForAdmin gets an error after a first text that worked.
        exec(QStringLiteral(
            "create table acttab(k int not null primary key, v nvarchar(50) null)"));
        // The engine is given the address of a fixture member, so TearDown has to take it back
        // before this object is destroyed.
        SetActionChooser(&chooser);
        ASSERT_TRUE(open(2));
        log1.entries.clear();
        log2.entries.clear();
        // Emptied so that a test can tell whether an action published a name: a reload leaves
        // mf3277301 here, a failing text leaves it empty.
        g_activeFormIni.clear();
    }
    // Undoes SetUp in reverse: the chooser is withdrawn first, the frame goes before the table its
    // panes may be bound to, and the current folder, which FileChoice leaves at g_appDir, is moved
    // away before the base class cleans up.
    void TearDown() override
    {
        SetActionChooser(nullptr);
        m_frame.reset();
        exec(QStringLiteral("drop table acttab"));
        QDir::setCurrent(QDir::tempPath());
        GridPaneTest::TearDown();
    }

    // The keys of a settings file, one "section|key=value" per line of keys.
    void keys(const QString &file, const QString &section, const QString &lines)
    {
        for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts)) {
            // The line is cut at its first '=', so a value may hold more of them, as the
            // OPENROWSET text with HDR=no does. Keys are added to what the file has; writing one
            // again replaces its value.
            const int eq = line.indexOf(u'=');
            WriteIniString(file, section, line.left(eq), line.mid(eq + 1));
        }
    }

    static QList<int> rows()
    {
        QList<int> out;
        auto rs = g_connection->Execute(QStringLiteral("select k from acttab order by k"));
        while (rs && !rs->EndOfFile()) {
            out << rs->Fields().Item(0).Value().toInt();
            rs->MoveNext();
        }
        return out;
    }

    static QString errorText()
    {
        return GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                               QStringLiteral("errortext"), QString());
    }

    TestChooser chooser;
};

// One row of the table: the keys and the user that go in, then what the action "save" must return,
// post, store, show and record.
struct ActionCase
{
    const char *name;
    const char *order;  // [order] keys of mf3277301, one per line
    const char *format; // [format] keys of mf3277301
    const char *user;
    bool result;
    // Entries in the form PaneLog gives them: savepostnu=999 is logged as 999, savepostnu=32856 as
    // c32856.
    QStringList received; // what the pane receives after the action
    QList<int> rows;
    QStringList messages;
    const char *errorText; // in error.ini afterwards ("" none)
    std::function<void(GridFormPane *)> more = nullptr;
};

// The user decides what a failed text shows: this one gets the saveerr2 message, while 设计师 gets
// the statement itself with the password masked.
const char *const kAdmin = "admin";

// The texts run as 1, 2, 3 and stop at the first missing number, so savetext2 alone does nothing.
// In FailingText2ForAdmin text 1 stores row 1, text 2 breaks the primary key and text 3 is not
// reached; row 1 stays, saveerr2 is shown and error.ini gets the statement with %pasword% as
// ******. Dropping a missing table does not count as a failure. Without savepostnu the follow-up
// is 1, with abc it is 0. The nested check runs with notwarinsof=no, and its failure is reported
// without stopping the action.
const ActionCase kActionCases[] = {
    {"NoKeysReloadsThePane", "", "", kAdmin, true, {"1"}, {}, {}, "",
     [](GridFormPane *) { EXPECT_EQ(g_activeFormIni, QStringLiteral("mf3277301")); }},
    {"Text1MissingText2Set", "savetext2=insert acttab values(2,'b')", "", kAdmin, true, {"1"}, {},
     {}, ""},
    {"MissingObjectGoesOn",
     "savetext1=drop table nosuchtable\nsavetext2=insert acttab values(2,'b')", "", kAdmin, true,
     {"1"}, {2}, {}, ""},
    {"FailingText2ForAdmin",
     "savetext1=insert acttab values(1,'a')\nsavetext2=insert acttab values(1,'%pasword%')\n"
     "savetext3=insert acttab values(3,'c')\nsaveerr2=保存失败。",
     "", kAdmin, false, {}, {1}, {"保存失败。"}, "insert acttab values(1,'******')",
     [](GridFormPane *) { EXPECT_TRUE(g_activeFormIni.isEmpty()); }},
    {"FailingText1DefaultMessage", "savetext1=insert acttab values(1,'a',3)", "", kAdmin, false,
     {}, {}, {"数据库异常，请稍后重试。"}, "insert acttab values(1,'a',3)"},
    {"FailingText2ForTheDesigner",
     "savetext1=insert acttab values(1,'a')\nsavetext2=insert acttab values(1,'%pasword%')\n"
     "saveerr2=保存失败。",
     "", "设计师", false, {}, {1},
     {"insert acttab values(1,'******')  执行错误，请检查指令后重试。"},
     "insert acttab values(1,'******')"},
    {"PostnuZero", "savepostnu=0", "", kAdmin, true, {"0"}, {}, {}, ""},
    {"PostnuOne", "savepostnu=1", "", kAdmin, true, {"1"}, {}, {}, ""},
    {"Postnu999", "savepostnu=999", "", kAdmin, true, {"999"}, {}, {}, ""},
    {"Postnu32856", "savepostnu=32856", "", kAdmin, true, {"c32856"}, {}, {}, ""},
    {"PostnuNotANumber", "savepostnu=abc", "", kAdmin, true, {"0"}, {}, {}, ""},
    {"Postnu32938ForAdmin", "savepostnu=32938", "", kAdmin, true, {"c32938"}, {}, {}, ""},
    {"PostnuPopupEntry", "savepostnu=1131", "", kAdmin, true, {"c1131", "2"}, {}, {}, "",
     [](GridFormPane *p) { EXPECT_EQ(p->m_page, QStringLiteral("3")); }},
    {"IseditYesClears", "saveisedit=yes", "", kAdmin, true, {"1"}, {}, {}, "",
     [](GridFormPane *p) { EXPECT_FALSE(p->m_editFlag); }},
    {"IseditOneSets", "saveisedit=1", "", kAdmin, true, {"1"}, {}, {}, "",
     [](GridFormPane *p) { EXPECT_TRUE(p->m_editFlag); }},
    {"IseditZeroClears", "saveisedit=0", "", kAdmin, true, {"1"}, {}, {}, "",
     [](GridFormPane *p) { EXPECT_FALSE(p->m_editFlag); }},
    {"NestedCheckRuns", "savecheck=yes\nchecktext1=insert acttab values(5,'c')",
     "notwarinsof=no", kAdmin, true, {"1"}, {5}, {}, ""},
    {"NestedCheckSuppressedByDefault", "savecheck=yes\nchecktext1=insert acttab values(5,'c')",
     "", kAdmin, true, {"1"}, {}, {}, ""},
    {"NestedCheckFailingDoesNotStopTheAction",
     "savecheck=yes\nchecktext1=insert acttab values(1,'x',9)\n"
     "savetext1=insert acttab values(1,'a')",
     "notwarinsof=no", kAdmin, true, {"1"}, {1}, {"数据库异常，请稍后重试。"},
     "insert acttab values(1,'x',9)"},
};

void PrintTo(const ActionCase &c, std::ostream *os) { *os << c.name; }

class ActionCases : public ActionEngine, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(ActionCases, RunAction)
{
    const ActionCase &c = GetParam();
    // The pane is already open at this point, so the cases rely on RunAction reading its keys when
    // it is called.
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"), QString::fromUtf8(c.order));
    keys(QStringLiteral("mf3277301"), QStringLiteral("format"), QString::fromUtf8(c.format));
    g_userName = QString::fromUtf8(c.user);
    GridFormPane *p = pane(1);
    // Starting from true makes the cases with saveisedit=yes and saveisedit=0, which expect false,
    // show a real change.
    p->m_editFlag = true;
    WriteIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                   QStringLiteral("errortext"), QString());
    EXPECT_EQ(p->RunAction(QStringLiteral("save")), c.result);
    // The flag that marks a running operation must be down again after a failure as well as after
    // a success, or later actions would be refused.
    EXPECT_FALSE(g_uiBusy);
    // Follow-ups are posted and not handled inside RunAction, so the log and the page set by the
    // popup entry are complete after the events have been processed.
    settle();
    EXPECT_EQ(log1.entries, c.received);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(errorText(), QString::fromUtf8(c.errorText));
    EXPECT_EQ(chooser.fileAsks + chooser.monthAsks, 0);
    if (c.more)
        c.more(p);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionCases, ::testing::ValuesIn(kActionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Compare NoKeysReloadsThePane: with no keys "save" posts a 1, whereas these three words return
// true and post nothing.
TEST_F(ActionEngine, WordsWithoutAFollowUp)
{
    for (const char *word : {"startmsg", "check", "close"}) {
        EXPECT_TRUE(pane(1)->RunAction(QLatin1String(word))) << word;
        settle();
        EXPECT_TRUE(log1.entries.isEmpty()) << word;
    }
}

TEST_F(ActionEngine, RefusedWhileAnotherOperationRuns)
{
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("savetext1=insert acttab values(1,'a')"));
    // Set by hand to play another operation. RunAction has to return false and leave the flag up,
    // since it belongs to that other operation; the test lowers it itself before the queue is
    // processed.
    g_uiBusy = true;
    EXPECT_FALSE(pane(1)->RunAction(QStringLiteral("save")));
    EXPECT_TRUE(g_uiBusy);
    g_uiBusy = false;
    settle();
    EXPECT_TRUE(log1.entries.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ActionEngine, TabAndPageMoveTheSettingsFile)
{
    // The page move is read from the file of the new tab, the follow-up from the old page.
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("savetabchang=1\nsavepostnu=2"));
    // Starting at tab 0, page 1: savetabchang=1 makes the tab 1 and the file mf3277311;
    // savesortchang=2 found there moves page 1 to 3. The name is built from tab and page, hence
    // mf3277313.
    keys(QStringLiteral("mf3277311"), QStringLiteral("order"), QStringLiteral("savesortchang=2"));
    CMainFrame main;
    struct : QObject
    {
        QStringList names;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() != AFX_WM_RESETTOOLBAR)
                return false;
            names << static_cast<ResetToolbarEvent *>(e)->formIni();
            return true;
        }
    } toolbar;
    main.installEventFilter(&toolbar);
    GridFormPane *p = pane(1);
    EXPECT_TRUE(p->RunAction(QStringLiteral("save")));
    EXPECT_EQ(p->m_tabNo, 1);
    EXPECT_EQ(p->m_pageNo, 3);
    EXPECT_EQ(p->FormIni(), QStringLiteral("mf3277313"));
    EXPECT_EQ(g_activeFormIni, QStringLiteral("mf3277313"));
    settle();
    EXPECT_EQ(log1.entries, QStringList{"2"});
    // The action publishes the new name, and so do the arrange and show steps it posted.
    ASSERT_FALSE(toolbar.names.isEmpty());
    for (const QString &name : toolbar.names)
        EXPECT_EQ(name, QStringLiteral("mf3277313"));

    // Negative moves go back; nothing bounds them.
    keys(QStringLiteral("mf3277313"), QStringLiteral("order"),
         QStringLiteral("addtabchang=-2\naddpostnu=0"));
    // From tab 1 and page 3, the move by -2 gives tab -1 and so the file mf32773-13; the move by
    // -5 read from it gives page -2, hence mf32773-1-2.
    keys(QStringLiteral("mf32773-13"), QStringLiteral("order"), QStringLiteral("addsortchang=-5"));
    EXPECT_TRUE(p->RunAction(QStringLiteral("add")));
    EXPECT_EQ(p->FormIni(), QStringLiteral("mf32773-1-2"));
}

TEST_F(ActionEngine, MonthChoice)
{
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("savesele=yes\nsavetext1=insert acttab values(1,'a')\nsavepostnu=0"));
    GridFormPane *p = pane(1);
    // Confirmed without a choice: the action stops, the chosen month is empty.
    p->m_choiceValue = QStringLiteral("2026-01");
    // m_choiceValue was given an old month just before, so finding it empty afterwards shows that
    // the answer overwrites it even when the action stops.
    chooser.month.clear();
    EXPECT_FALSE(p->RunAction(QStringLiteral("save")));
    EXPECT_EQ(chooser.prompt, QStringLiteral("请选择月份,提交内容将记入该月工资表."));
    EXPECT_TRUE(p->m_choiceValue.isEmpty());
    // Cancelled with a text in the list: the text is kept, the action stops.
    chooser.monthOk = false;
    chooser.month = QStringLiteral("2026-02");
    EXPECT_FALSE(p->RunAction(QStringLiteral("save")));
    EXPECT_EQ(p->m_choiceValue, QStringLiteral("2026-02"));
    EXPECT_TRUE(rows().isEmpty());
    // Chosen: the texts run.
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"), QStringLiteral("saveselecaip=选择月份"));
    chooser.monthOk = true;
    chooser.month = QStringLiteral("2026-03");
    EXPECT_TRUE(p->RunAction(QStringLiteral("save")));
    EXPECT_EQ(chooser.prompt, QStringLiteral("选择月份"));
    EXPECT_EQ(p->m_choiceValue, QStringLiteral("2026-03"));
    EXPECT_EQ(rows(), QList<int>{1});
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(ActionEngine, FileChoice)
{
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("inporthasfile=1\ninporttext1=insert acttab values(1,'a')\n"
                        "inportpostnu=0"));
    GridFormPane *p = pane(1);
    // A known starting folder: the chooser moves to the temporary one, and the comparisons with
    // g_appDir below prove the move was undone, after a cancel as well as after a choice.
    QDir::setCurrent(g_appDir);
    // Cancelled.
    EXPECT_FALSE(p->RunAction(QStringLiteral("inport")));
    EXPECT_TRUE(chooser.fileStart.isEmpty());
    EXPECT_EQ(QDir::currentPath(), QDir(g_appDir).absolutePath());
    // A file on this computer's server.
    chooser.file = dir.path() + QStringLiteral("/工资'表.xls");
    EXPECT_TRUE(p->RunAction(QStringLiteral("inport")));
    EXPECT_EQ(g_chosenFile, chooser.file);
    EXPECT_EQ(QDir::currentPath(), QDir(g_appDir).absolutePath());
    EXPECT_EQ(rows(), QList<int>{1});

    // A server elsewhere reads the file itself: a local path is refused and kept.
    exec(QStringLiteral("delete acttab"));
    // Two different names make the server count as remote. The dialog is then started at \\THISPC,
    // /home/a.xls is turned down with a message, and \\THISPC\share\a.xls passes.
    g_serverName = QStringLiteral("FARAWAY");
    g_computerName = QStringLiteral("THISPC");
    chooser.file = QStringLiteral("/home/a.xls");
    EXPECT_FALSE(p->RunAction(QStringLiteral("inport")));
    EXPECT_EQ(chooser.fileStart, QStringLiteral("\\\\THISPC"));
    EXPECT_EQ(messages,
              QStringList{"导入/备份文件必须是共享文件,请从'网上邻居'中选择，以确保权限适当。"});
    EXPECT_EQ(g_chosenFile, QStringLiteral("/home/a.xls"));
    EXPECT_TRUE(rows().isEmpty());
    chooser.file = QStringLiteral("\\\\THISPC\\share\\a.xls");
    EXPECT_TRUE(p->RunAction(QStringLiteral("inport")));
    EXPECT_EQ(rows(), QList<int>{1});
}

TEST_F(ActionEngine, InportReadsAWorkbookWhoseNameHoldsAQuote)
{
    // %file% lands between the single quotes of an SQL literal. The quote in this name would end
    // the literal early if it went in unchanged, so the rows expected below depend on its being
    // escaped.
    const QString book = dir.path() + QStringLiteral("/工资'表.xlsx");
    office::XlsxWriter writer(book);
    ASSERT_TRUE(writer.addSheet(QStringLiteral("Sheet1")));
    // Rows and columns count from 0. The sheet has no heading row: HDR=no makes the first row data
    // and names the columns F1 and F2, so 7 and 8 both arrive.
    writer.writeNumber(0, 0, 7);
    writer.writeText(0, 1, QStringLiteral("张三"));
    writer.writeNumber(1, 0, 8);
    writer.writeText(1, 1, QStringLiteral("O'Brien"));
    ASSERT_TRUE(writer.close()) << writer.errorText().toStdString();
    // OPENROWSET with a provider string needs 'Ad Hoc Distributed Queries', an advanced option; it
    // can be set after 'show advanced options' has been turned on and made effective by
    // RECONFIGURE.
    exec(QStringLiteral("EXEC sp_configure 'show advanced options', 1 RECONFIGURE"
                        " EXEC sp_configure 'Ad Hoc Distributed Queries', 1 RECONFIGURE"));
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("inporthasfile=yes\ninportpostnu=999\n"
                        "inporttext1=insert acttab(k, v) select F1, F2 from OPENROWSET("
                        "'Microsoft.Jet.OLEDB.4.0', 'Excel 5.0;HDR=no;Database=%file%', "
                        "'select * from [Sheet1$]')"));
    chooser.file = book;
    EXPECT_TRUE(pane(1)->RunAction(QStringLiteral("inport")));
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(rows(), QList<int>({7, 8}));
    auto rs = g_connection->Execute(QStringLiteral("select v from acttab where k=8"));
    EXPECT_EQ(rs->Fields().Item(0).Value().toString(), QStringLiteral("O'Brien"));
}

TEST_F(ActionEngine, AFollowUpToTheGridDesignerStaysTheDesigners)
{
    QStringList opened;
    // The designer is replaced by a function that records the form's name. It captures a local
    // list by reference, so it has to be taken out again before the test ends.
    SetGridDesignerRun([&opened](const GridDesignerInput &input, QWidget *) {
        opened << input.formName;
    });
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"), QStringLiteral("savepostnu=32938"));
    EXPECT_TRUE(pane(1)->RunAction(QStringLiteral("save")));
    settle();
    EXPECT_TRUE(opened.isEmpty());
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_TRUE(pane(1)->RunAction(QStringLiteral("save")));
    settle();
    SetGridDesignerRun(nullptr);
    EXPECT_EQ(opened, QStringList{"mf3277301"});
}

TEST_F(ActionEngine, TheMonthChoiceListsTheRowsOfItsListText)
{
    SetActionChooser(nullptr); // the program's own month choice
    exec(QStringLiteral("insert acttab values(1,'2026-01') insert acttab values(2,'2026-02')"));
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("savesele=yes\nsaveinserttext=select v from acttab order by k\n"
                        "saveselecaip=选择月份\nsavepostnu=999"));
    QStringList offered;
    QString prompt;
    // Armed before RunAction because that call returns after the choice has been closed. The
    // callback calls OnDropdown() itself, reads the list and confirms entry 0, which is 2026-02.
    whenShown<comsele>([&](comsele *d) {
        d->OnDropdown();
        for (int i = 0; i < d->valueBox()->count(); ++i)
            offered << d->valueBox()->itemText(i);
        prompt = d->m_caption;
        d->valueBox()->setCurrentIndex(0);
        d->OnOK();
    });
    EXPECT_TRUE(pane(1)->RunAction(QStringLiteral("save")));
    EXPECT_EQ(prompt, QStringLiteral("选择月份"));
    // The last row on top.
    EXPECT_EQ(offered, QStringList({"2026-02", "2026-01"}));
    EXPECT_EQ(pane(1)->m_choiceValue, QStringLiteral("2026-02"));
}

TEST_F(ActionEngine, HidCollapsesARowAndRequeriesTheOtherPane)
{
    QSplitter *left = m_frame->m_splitLeft;
    // hid=1 closes row 0 of the splitter; hid=2 closes row 1 and opens row 0 again. The 4 goes to
    // pane 2 in the first case and to pane 1 in the second, where it arrives before the action's
    // own follow-up 0.
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("savehid=1\nsavepostnu=0\naddhid=2\naddpostnu=0\nedithid=3"));
    GridFormPane *p = pane(1);
    EXPECT_TRUE(p->RunAction(QStringLiteral("save")));
    EXPECT_EQ(left->sizes().at(0), 0);
    EXPECT_GT(left->sizes().at(1), 0);
    settle();
    EXPECT_EQ(log2.entries, QStringList{"4"});
    EXPECT_EQ(log1.entries, QStringList{"0"});

    log1.entries.clear();
    log2.entries.clear();
    EXPECT_TRUE(p->RunAction(QStringLiteral("add")));
    EXPECT_GT(left->sizes().at(0), 0);
    EXPECT_EQ(left->sizes().at(1), 0);
    settle();
    EXPECT_EQ(log1.entries, QStringList({"4", "0"}));
    EXPECT_TRUE(log2.entries.isEmpty());

    // Other numbers leave the rows as they are.
    const QList<int> before = left->sizes();
    log1.entries.clear();
    EXPECT_TRUE(p->RunAction(QStringLiteral("edit")));
    EXPECT_EQ(left->sizes(), before);
    settle();
    EXPECT_EQ(log1.entries, QStringList{"1"});
}

TEST_F(ActionEngine, Posto3RefreshesPaneThree)
{
    PaneLog log3;
    m_frame->m_pane3->installEventFilter(&log3);
    // Two actions, one entry in the log: the value yes sends the refresh to pane 3, the value 1
    // does not.
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("saveposto3=yes\nsavepostnu=0\naddposto3=1"));
    EXPECT_TRUE(pane(1)->RunAction(QStringLiteral("save")));
    EXPECT_TRUE(pane(1)->RunAction(QStringLiteral("add")));
    settle();
    EXPECT_EQ(log3.entries, QStringList{"c32856"});
}

TEST_F(ActionEngine, ApplySortFromSosortAndTheDirection)
{
    exec(QStringLiteral("insert acttab values(1,'b') insert acttab values(2,'a')"
                        " insert acttab values(3,'a')"));
    GridFormPane *p = pane(1);
    bind(p, QStringLiteral("select k, v from acttab"));
    p->m_sortDir = QStringLiteral("asc");
    p->ApplySort(); // no sosort: nothing
    EXPECT_EQ(p->m_recordset->Sort(), QString());
    keys(QStringLiteral("mf3277301"), QStringLiteral("format"), QStringLiteral("sosort=k"));
    p->ApplySort();
    EXPECT_EQ(p->m_recordset->Sort(), QStringLiteral("k asc"));
    keys(QStringLiteral("mf3277301"), QStringLiteral("format"), QStringLiteral("sosort=v,k"));
    p->m_sortDir = QStringLiteral("desc");
    p->ApplySort();
    // The direction is put behind each field, not once at the end. That decides the first row:
    // with v desc,k desc it is (1,'b'); with v,k desc it would be (3,'a').
    EXPECT_EQ(p->m_recordset->Sort(), QStringLiteral("v desc,k desc"));
    EXPECT_EQ(p->m_recordset->Fields().Item(0).Value().toInt(), 1);
    // A field the rows do not have is ignored; a blank pane is left alone.
    keys(QStringLiteral("mf3277301"), QStringLiteral("format"), QStringLiteral("sosort=nosuch"));
    p->ApplySort();
    EXPECT_EQ(p->m_recordset->Sort(), QStringLiteral("v desc,k desc"));
    // k is a valid field, so an unchanged sort here is due to m_blank and not to the check for
    // unknown fields.
    keys(QStringLiteral("mf3277301"), QStringLiteral("format"), QStringLiteral("sosort=k"));
    p->m_blank = true;
    p->ApplySort();
    EXPECT_EQ(p->m_recordset->Sort(), QStringLiteral("v desc,k desc"));
}

TEST_F(ActionEngine, SelfPostedCommandsRunTheirActions)
{
    // Each word inserts its own number, so the rows tell which actions ran: datemsg 1, treemsg 2,
    // poputree 3, htmmsg 4, gridmsg 5.
    keys(QStringLiteral("mf3277301"), QStringLiteral("order"),
         QStringLiteral("datemsgtext1=insert acttab values(1,'d')\ndatemsgpostnu=999\n"
                        "treemsgtext1=insert acttab values(2,'t')\ntreemsgpostnu=999\n"
                        "poputreetext1=insert acttab values(3,'p')\npoputreepostnu=999\n"
                        "htmmsgtext1=insert acttab values(4,'h')\nhtmmsgpostnu=999\n"
                        "gridmsgtext1=insert acttab values(5,'g')\ngridmsgpostnu=999\n"));
    GridFormPane *p = pane(1);
    // Without bound rows the pop-up tree and page commands do nothing.
    for (int id : {32914, 32915, 32916, 32917, 32919})
        PostCommand(p, id);
    settle();
    EXPECT_EQ(rows(), QList<int>({1, 2, 5}));
    exec(QStringLiteral("delete acttab"));
    bind(p, QStringLiteral("select k from acttab"));
    for (int id : {32916, 32917})
        PostCommand(p, id);
    settle();
    EXPECT_EQ(rows(), QList<int>({3, 4}));
    // A blank pane does not take them either.
    exec(QStringLiteral("delete acttab"));
    // The settle() between this and the commands makes sure the pane is blank by the time they
    // arrive.
    PostFormAction(p, FA_LOAD_BLANK);
    settle();
    for (int id : {32916, 32917})
        PostCommand(p, id);
    settle();
    EXPECT_TRUE(rows().isEmpty());
}

} // namespace
