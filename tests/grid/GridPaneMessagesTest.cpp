// The pane messages in layout 2 (two grid panes), as each pane receives them: the common
// start for every code, the remsg routing of date and tree changes with chains that lead back
// to a pane, the page texts with msgctrl, the row-changed notice by semsg with a sender that
// rebinds first; command availability by the unabl mask and the designer's grid command; the
// pop-up entries routed to the family's operations.

#include "GridPaneFixture.h"

#include "CommandIds.h"
#include "Messages.h"

namespace {

class GridPaneMessages : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        // Neither pane loads at start, so the logs hold only what a test sends.
        ini(QStringLiteral("mf3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        ini(QStringLiteral("ms3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
    }

    void set(const QString &file, const QString &section, const QString &key, const QString &value)
    {
        WriteIniString(file, section, key, value);
    }
};

TEST_F(GridPaneMessages, EveryCodeBeginsWithTheCommonStart)
{
    ASSERT_TRUE(open(2));
    GridFormPane *p = pane(1);
    m_frame->m_treeFilter = QStringLiteral("dept='01'");
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 99}) {
        p->m_blank = true;
        p->m_pageNo = 4;
        p->m_page = QStringLiteral("x");
        p->m_where = nullptr;
        PostFormAction(p, code);
        settle();
        EXPECT_EQ(p->m_page, QStringLiteral("4")) << code;
        EXPECT_EQ(p->m_blank, code == FA_LOAD_BLANK) << code;
        EXPECT_EQ(p->WhereText(), QStringLiteral("dept='01'")) << code;
    }
    // With [message] msgctrl the message text is the condition, and a copy of it is kept.
    set(QStringLiteral("mf3277304"), QStringLiteral("message"), QStringLiteral("msgctrl"),
        QStringLiteral("no=%pf0%"));
    p->m_messageText = QStringLiteral("no='7'");
    PostFormAction(p, 12);
    settle();
    EXPECT_EQ(p->WhereText(), QStringLiteral("no='7'"));
    EXPECT_EQ(p->m_savedMessage.text, QStringLiteral("no='7'"));
    EXPECT_EQ(p->m_page, QStringLiteral("4"));
}

TEST_F(GridPaneMessages, CodesThatPostCommandsToThePaneItself)
{
    ASSERT_TRUE(open(2));
    GridFormPane *p = pane(1);
    log1.entries.clear();
    PostFormAction(p, FA_TREE_PICKED);
    PostFormAction(p, FA_TAKE_RECORD); // without msgctrl: no command
    PostFormAction(p, FA_PAGE_DATA, QStringLiteral("a=1"));
    PostFormAction(p, 12);
    PostFormAction(p, 14);
    settle();
    EXPECT_EQ(log1.entries, QStringList({"13", "9", "15", "12", "14", "c32916", "c32917"}));
    EXPECT_EQ(p->m_messageText, QStringLiteral("a=1"));
    // Without msgctrl %where% stays the tree condition.
    m_frame->m_treeFilter = QStringLiteral("t");
    EXPECT_EQ(p->WhereText(), QStringLiteral("t"));

    // With msgctrl: a page text becomes %where% from this message on; a taken record is
    // followed by 32919.
    set(QStringLiteral("mf3277301"), QStringLiteral("message"), QStringLiteral("msgctrl"),
        QStringLiteral("x=%pf1%"));
    log1.entries.clear();
    PostFormAction(p, FA_TAKE_RECORD);
    PostFormAction(p, FA_PAGE_TEXT, QStringLiteral("name='王五'"));
    settle();
    // 32919 runs "gridmsg", which reloads the pane by default; 32917 waits for bound rows.
    EXPECT_EQ(log1.entries, QStringList({"9", "16", "c32919", "c32917", "1"}));
    EXPECT_EQ(p->m_messageText, QStringLiteral("name='王五'"));
    EXPECT_EQ(p->WhereText(), QStringLiteral("name='王五'"));
    // A web page's text enters the pane's SQL as a value.
    EXPECT_EQ(p->ExpandFormMacros(QStringLiteral("select * from t where a=%where%")),
              QStringLiteral("select * from t where a=N'name=''王五'''"));
}

struct RouteCase
{
    const char *name;
    const char *remsg1; // pane 1's [message] remsg; null: the key is missing
    const char *remsg2;
    QStringList pane1; // what each pane receives after FA_DATE_CHANGED to pane 1
    QStringList pane2;
};

// A date change that a pane takes itself runs the action "datemsg"; without keys it
// reloads the pane ("1").

const RouteCase kRouteCases[] = {
    {"Missing", nullptr, "0", {"5", "c32914", "1"}, {}},
    {"Zero", "0", "0", {"5"}, {}},
    {"One", "1", "0", {"5", "c32914", "1"}, {}},
    {"ElevenReloadsItselfOnce", "11", "0", {"5", "1", "5"}, {}},
    {"Twelve", "12", "0", {"5", "1"}, {"5"}},
    {"TwentyOne", "21", "0", {"5", "5"}, {}},
    {"TwentyTwo", "22", "1", {"5"}, {"5", "c32914", "1"}},
    {"Other", "13", "0", {"5"}, {}},
    {"ChainToPaneTwo", "12", "12", {"5", "1"}, {"5", "1", "5"}},
    {"PanesNamingEachOther", "12", "11", {"5", "1", "5"}, {"5", "1"}},
    {"PassingBackAndForth", "22", "21", {"5", "5"}, {"5"}},
};

void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.name; }

class GridPaneRouting : public GridPaneMessages, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(GridPaneRouting, DateAndTreeChangesByRemsg)
{
    const RouteCase &c = GetParam();
    if (c.remsg1)
        set(QStringLiteral("mf3277301"), QStringLiteral("message"), QStringLiteral("remsg"),
            QLatin1String(c.remsg1));
    set(QStringLiteral("ms3277301"), QStringLiteral("message"), QStringLiteral("remsg"),
        QLatin1String(c.remsg2));
    ASSERT_TRUE(open(2));
    for (int code : {FA_DATE_CHANGED, FA_FILTER_CHANGED}) {
        log1.entries.clear();
        log2.entries.clear();
        // As the date pane and the tree pane send it: without a change id.
        PostFormAction(m_frame->m_pane1, code);
        settle();
        const auto forCode = [code](QStringList list) {
            for (QString &e : list) {
                if (e == QLatin1String("5"))
                    e = QString::number(code);
                else if (e == QLatin1String("c32914") && code == FA_FILTER_CHANGED)
                    e = QStringLiteral("c32915");
            }
            return list;
        };
        EXPECT_EQ(log1.entries, forCode(c.pane1)) << code;
        EXPECT_EQ(log2.entries, forCode(c.pane2)) << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridPaneRouting, ::testing::ValuesIn(kRouteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- row-changed notice ---------------------------------------------------------------

class GridPaneRows : public GridPaneMessages
{
protected:
    void SetUp() override
    {
        GridPaneMessages::SetUp();
        exec(QStringLiteral("if object_id('gridrows') is not null drop table gridrows"));
        exec(QStringLiteral(
            "create table gridrows(k int not null primary key, name nvarchar(20) null)"));
        exec(QStringLiteral("insert gridrows values(1,'甲') insert gridrows values(2,'乙')"));
    }
    void TearDown() override
    {
        m_frame.reset();
        exec(QStringLiteral("drop table gridrows"));
        GridPaneMessages::TearDown();
    }
};

struct NoticeCase
{
    const char *name;
    int sender;
    const char *semsg; // null: missing
    int receiver;      // 0: nobody
};

const NoticeCase kNoticeCases[] = {
    {"OneToPaneOne", 2, "1", 1},   {"TwoToPaneTwo", 1, "2", 2},
    {"PaneNamingItself", 2, "2", 2}, {"Other", 1, "3", 0},
    {"Missing", 1, nullptr, 0},
};

void PrintTo(const NoticeCase &c, std::ostream *os) { *os << c.name; }

class GridPaneNotice : public GridPaneRows, public ::testing::WithParamInterface<NoticeCase>
{
};

TEST_P(GridPaneNotice, SemsgNamesThePaneThatTakesTheRecord)
{
    const NoticeCase &c = GetParam();
    if (c.semsg)
        set(c.sender == 1 ? QStringLiteral("mf3277301") : QStringLiteral("ms3277301"),
            QStringLiteral("message"), QStringLiteral("semsg"), QLatin1String(c.semsg));
    ASSERT_TRUE(open(2));
    GridFormPane *sender = pane(c.sender);
    bind(sender, QStringLiteral("select k, name from gridrows order by k"));
    log1.entries.clear();
    log2.entries.clear();
    sender->NotifyRowChanged();
    settle();
    for (int n : {1, 2}) {
        const QStringList expected = n == c.receiver ? QStringList{"9"} : QStringList{};
        EXPECT_EQ(n == 1 ? log1.entries : log2.entries, expected) << n;
        if (n == c.receiver)
            EXPECT_EQ(pane(n)->m_senderRecordset, sender->m_recordset);
        else
            EXPECT_FALSE(pane(n)->m_senderRecordset) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridPaneNotice, ::testing::ValuesIn(kNoticeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridPaneRows, TheReceiverReadsTheSendersRecordsetEvenAfterTheSenderRebound)
{
    set(QStringLiteral("mf3277301"), QStringLiteral("message"), QStringLiteral("semsg"),
        QStringLiteral("2"));
    ASSERT_TRUE(open(2));
    GridFormPane *sender = pane(1);
    bind(sender, QStringLiteral("select k, name from gridrows where k=2"));
    std::weak_ptr<ado::Recordset> first = sender->m_recordset;
    sender->NotifyRowChanged();
    // The sender binds new rows before the receiver handles the notice.
    bind(sender, QStringLiteral("select k, name from gridrows where k=1"));
    ASSERT_NE(sender->m_recordset, first.lock());
    settle();
    const auto taken = pane(2)->m_senderRecordset;
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken, first.lock());
    EXPECT_EQ(taken->Fields().Item(QStringLiteral("name")).Value().toString(), QStringLiteral("乙"));
    // The pane took the row it was sent, not the one the sender shows now.
    EXPECT_EQ(pane(2)->m_pf[0], QStringLiteral("2"));
    EXPECT_EQ(pane(2)->m_pf[1], QStringLiteral("乙"));
}

// ---- command availability -------------------------------------------------------------

struct MaskCase
{
    const char *name;
    const char *mask; // null: no unabl key
    const char *rows; // condition of the bound query
    bool atEnd;       // the Recordset moved past its last row
    bool editFlag;
    int dirty;
    bool partial;
    bool blank;
    bool enabled;
};

const MaskCase kMaskCases[] = {
    {"NoMaskLoaded", nullptr, "1=1", false, false, 0, false, false, true},
    {"NoMaskBlank", nullptr, "1=1", false, false, 0, false, true, false},
    {"SingleOneEmptyRows", "1", "1=0", false, false, 0, false, false, false},
    {"SingleOneWithRows", "1", "1=1", false, false, 0, false, false, true},
    {"NoCurrentRow", "01010", "1=1", true, false, 1, false, false, false},
    {"NoUnsavedChanges", "01010", "1=1", false, false, 0, false, false, false},
    {"RowAndChanges", "01010", "1=1", false, false, 2, false, false, true},
    {"NotInEditMode", "001", "1=1", false, false, 0, false, false, false},
    {"InEditMode", "001", "1=1", false, true, 0, false, false, true},
    {"PartialSelection", "00001", "1=1", false, false, 0, true, false, false},
    {"WholeSelection", "00001", "1=1", false, false, 0, false, false, true},
    {"OtherCharactersAreOff", "2 aY", "1=0", true, false, 0, true, false, true},
    {"BeyondTheFifthPosition", "000001", "1=0", true, false, 0, true, false, true},
};

void PrintTo(const MaskCase &c, std::ostream *os) { *os << c.name; }

class GridPaneMask : public GridPaneRows, public ::testing::WithParamInterface<MaskCase>
{
};

TEST_P(GridPaneMask, IsCommandEnabledReadsTheMaskOfTheTabsFirstPage)
{
    const MaskCase &c = GetParam();
    ASSERT_TRUE(open(2));
    GridFormPane *p = pane(1);
    EXPECT_FALSE(p->IsCommandEnabled(QStringLiteral("save"))); // nothing bound yet
    bind(p, QStringLiteral("select k, name from gridrows where ") + QLatin1String(c.rows));
    if (c.atEnd && !p->m_empty) {
        p->m_recordset->MoveLast();
        p->m_recordset->MoveNext();
    }
    p->m_editFlag = c.editFlag;
    p->m_dirtyCount = c.dirty;
    p->m_blank = c.blank;
    m_frame->m_partialSelection = c.partial;
    // The mask of tab 1 comes from its first page, whichever page is shown.
    p->m_tabNo = 1;
    p->m_tab = QStringLiteral("1");
    p->m_pageNo = 3;
    p->m_page = QStringLiteral("3");
    if (c.mask)
        set(QStringLiteral("mf3277311"), QStringLiteral("order"), QStringLiteral("saveunabl"),
            QLatin1String(c.mask));
    set(QStringLiteral("mf3277301"), QStringLiteral("order"), QStringLiteral("saveunabl"),
        QStringLiteral("11111"));
    EXPECT_EQ(p->IsCommandEnabled(QStringLiteral("save")), c.enabled);

    // The command follows the rule once its first text is set on the shown page.
    CommandState state;
    p->updateCommand(ID_FORM_SAVE, state);
    EXPECT_TRUE(state.handled);
    EXPECT_FALSE(state.enabled);
    set(QStringLiteral("mf3277313"), QStringLiteral("order"), QStringLiteral("savetext1"),
        QStringLiteral("update gridrows set name='丙'"));
    state = CommandState();
    p->updateCommand(ID_FORM_SAVE, state);
    EXPECT_EQ(state.enabled, c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridPaneMask, ::testing::ValuesIn(kMaskCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridPaneRows, ActionCommandsFollowTheFirstTextOfTheShownPage)
{
    ASSERT_TRUE(open(2));
    GridFormPane *p = pane(1);
    bind(p, QStringLiteral("select k, name from gridrows"));
    const auto enabled = [p](int id) {
        CommandState state;
        p->updateCommand(id, state);
        EXPECT_TRUE(state.handled) << id;
        return state.enabled;
    };
    const struct
    {
        int id;
        const char *word;
    } commands[] = {{ID_FORM_SAVE, "save"},     {ID_FORM_CANCEL, "cancel"},
                    {ID_FORM_DELETE, "delete"}, {ID_FORM_ADD, "add"},
                    {ID_FORM_EDIT, "edit"},     {ID_FORM_INSERT, "insert"},
                    {ID_FORM_COPY, "copy"},     {ID_FORM_PASTE, "past"}};
    for (const auto &c : commands) {
        EXPECT_FALSE(enabled(c.id)) << c.word;
        set(QStringLiteral("mf3277302"), QStringLiteral("order"),
            QLatin1String(c.word) + QStringLiteral("text1"), QStringLiteral("select 1"));
        EXPECT_FALSE(enabled(c.id)) << c.word << " configured on another page only";
        set(QStringLiteral("mf3277301"), QStringLiteral("order"),
            QLatin1String(c.word) + QStringLiteral("text1"), QStringLiteral("select 1"));
        EXPECT_EQ(enabled(c.id), c.id != ID_FORM_PASTE) << c.word;
    }
    // Paste only between a copy and the next paste.
    g_copyPending = true;
    EXPECT_TRUE(enabled(ID_FORM_PASTE));
    g_copyPending = false;

    // The grid designer's command: the designer only.
    EXPECT_EQ(g_userName, ADMIN_ACCOUNT);
    EXPECT_FALSE(enabled(ID_DESIGN_GRID));
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_TRUE(enabled(ID_DESIGN_GRID));
    // Commands the pane does not answer for go on along the road.
    CommandState other;
    p->updateCommand(kCommand, other); // a menu command of the main frame
    EXPECT_FALSE(other.handled);
}

// ---- pop-up entries -------------------------------------------------------------------

TEST_F(GridPaneMessages, PopupEntriesCallTheOperationsInTheirOrder)
{
    ASSERT_TRUE(open(2));
    GridFormPane *p = pane(1);
    log1.entries.clear();
    EXPECT_TRUE(p->onCommand(1131)); // entry 3: page 3
    EXPECT_EQ(p->m_pageNo, 3);
    EXPECT_EQ(p->m_page, QStringLiteral("3"));
    EXPECT_TRUE(p->onCommand(1154)); // entry 26: page 26
    EXPECT_EQ(p->m_page, QStringLiteral("26"));
    settle();
    EXPECT_EQ(log1.entries, QStringList({"2", "2"}));

    QStringList opened;
    shell::setOpener([&opened](const QString &target) {
        opened << target;
        return true;
    });
    settings(QStringLiteral("[system]\nhelp=http://help.example/grid.htm\n"));
    EXPECT_TRUE(p->onCommand(1158)); // entry 30: the help page
    shell::setOpener({});
    EXPECT_EQ(opened, QStringList{"http://help.example/grid.htm"});
    for (int id = 1155; id <= 1157; ++id)
        EXPECT_TRUE(p->onCommand(id)) << id;
    EXPECT_EQ(p->m_pageNo, 26);
    EXPECT_FALSE(p->onCommand(1128));
    EXPECT_FALSE(p->onCommand(1159));
}

} // namespace
