// The grid pane's command table on a real pane over the embedded server: the enable state of
// every acting id, copy and paste across screens, the close check, check all, the sort
// direction and the hide and show commands.

#include "GridCommandsFixture.h"

namespace {

// The situation each case puts the pane in before asking for the command's state. Every case runs
// the show step first: Empty shows a query that finds no rows, Blank and Unloaded start from the
// five shown rows and are then set by hand.
enum class PaneState { Loaded, Unloaded, Blank, Empty };

// One row of the enabling table. A null screen leaves [grid] in the screen's file without keys,
// which differs from screen=yes only in what is written; both expect the reload to be disabled.
struct EnableCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores only, or googletest rejects the suite.
    const char *name;
    int id;
    PaneState state;
    // True selects columns 1 to 2, false sets both ends to -1.
    bool selected;
    // Appended after [format], so keys that come before any section header count as [format] keys.
    // An [order] header must end in a line break, because show() looks for that exact text to put
    // its query behind it.
    const char *lines;  // form settings lines
    const char *screen; // [grid] lines of dtmf32773.ini; null: no key
    bool enabled;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const EnableCase &c, std::ostream *os)
{
    *os << c.name;
}

// Most groups change one input at a time, so a wrong rule shows up as one named case. For example,
// totals_empty_selected expects true without any rows while totals_none_selected expects false
// with five, so the selection decides and not the rows. Keep such pairs together when adding an
// id.
const EnableCase kEnableCases[] = {
    {"refresh_loaded", ID_FORM_REFRESH, PaneState::Loaded, false, "", nullptr, true},
    {"refresh_blank", ID_FORM_REFRESH, PaneState::Blank, false, "", nullptr, false},
    {"refresh_unloaded", ID_FORM_REFRESH, PaneState::Unloaded, false, "", nullptr, false},
    {"params_unloaded", ID_FORM_PARAMS, PaneState::Unloaded, false, "", nullptr, true},
    {"print_loaded", ID_FORM_PRINT, PaneState::Loaded, false, "", nullptr, true},
    {"print_empty", ID_FORM_PRINT, PaneState::Empty, false, "", nullptr, false},
    {"preview_blank", ID_FORM_PREVIEW, PaneState::Blank, false, "", nullptr, false},
    {"export_empty", ID_FORM_EXPORT, PaneState::Empty, false, "", nullptr, false},
    {"save_text", ID_FORM_SAVE, PaneState::Loaded, false, "[order]\nsavetext1=select 1\n", nullptr, true},
    {"save_no_text", ID_FORM_SAVE, PaneState::Loaded, false, "[order]\nsaveunabl=0\n", nullptr, false},
    {"save_blank", ID_FORM_SAVE, PaneState::Blank, false, "[order]\nsavetext1=select 1\n", nullptr, false},
    {"delete_mask_empty", ID_FORM_DELETE, PaneState::Empty, false,
     "[order]\ndeletetext1=select 1\ndeleteunabl=1\n", nullptr, false},
    {"selectall_hassele", ID_FORM_SELECT_ALL, PaneState::Loaded, false, "hassele=1\n", nullptr, true},
    {"selectall_no_hassele", ID_FORM_SELECT_ALL, PaneState::Loaded, false, "", nullptr, false},
    {"selectall_empty", ID_FORM_SELECT_ALL, PaneState::Empty, false, "hassele=1\n", nullptr, false},
    {"selectall_blank", ID_FORM_SELECT_ALL, PaneState::Blank, false, "hassele=1\n", nullptr, false},
    {"pagegroup_loaded", ID_FORM_PAGE_GROUP, PaneState::Loaded, false, "", nullptr, true},
    {"group_empty", ID_FORM_GROUP, PaneState::Empty, false, "", nullptr, false},
    {"sortcols_blank", ID_FORM_SORT_COLUMNS, PaneState::Blank, false, "", nullptr, false},
    {"totals_selected", ID_FORM_TOTALS, PaneState::Loaded, true, "", nullptr, true},
    {"totals_none_selected", ID_FORM_TOTALS, PaneState::Loaded, false, "", nullptr, false},
    {"totals_empty_selected", ID_FORM_TOTALS, PaneState::Empty, true, "", nullptr, true},
    {"totals_blank", ID_FORM_TOTALS, PaneState::Blank, true, "", nullptr, false},
    {"import_text", ID_FORM_IMPORT, PaneState::Loaded, false,
     "[order]\ninporttext1=select 1\ninportunabl=1\n", nullptr, true},
    {"import_empty_text", ID_FORM_IMPORT, PaneState::Empty, false,
     "[order]\ninporttext1=select 1\ninportunabl=1\n", nullptr, true},
    {"import_no_text", ID_FORM_IMPORT, PaneState::Loaded, false, "", nullptr, false},
    {"import_blank", ID_FORM_IMPORT, PaneState::Blank, false, "[order]\ninporttext1=select 1\n",
     nullptr, false},
    {"sortdir_sosort", ID_FORM_SORT_DIRECTION, PaneState::Loaded, false, "sosort=name\n", nullptr, true},
    {"sortdir_no_sosort", ID_FORM_SORT_DIRECTION, PaneState::Loaded, false, "", nullptr, false},
    {"sortdir_empty", ID_FORM_SORT_DIRECTION, PaneState::Empty, false, "sosort=name\n", nullptr, false},
    {"filter_selected", ID_FORM_FILTER, PaneState::Loaded, true, "", nullptr, true},
    {"filter_none_selected", ID_FORM_FILTER, PaneState::Loaded, false, "", nullptr, false},
    {"reload_no_screen_key", ID_FORM_RELOAD, PaneState::Loaded, false, "", nullptr, false},
    {"reload_screen_yes", ID_FORM_RELOAD, PaneState::Loaded, false, "", "screen=yes\n", false},
    {"reload_screen_no", ID_FORM_RELOAD, PaneState::Loaded, false, "", "screen=no\n", true},
    {"reload_screen_no_blank", ID_FORM_RELOAD, PaneState::Blank, false, "", "screen=no\n", true},
    {"reload_unloaded", ID_FORM_RELOAD, PaneState::Unloaded, false, "", "screen=no\n", false},
    {"hide_selected", ID_FORM_HIDE_COLUMN, PaneState::Loaded, true, "", nullptr, true},
    {"hide_none_selected", ID_FORM_HIDE_COLUMN, PaneState::Loaded, false, "", nullptr, false},
    {"show_selected", ID_FORM_SHOW_COLUMN, PaneState::Loaded, true, "", nullptr, true},
    {"show_blank", ID_FORM_SHOW_COLUMN, PaneState::Blank, true, "", nullptr, false},
    {"showall_loaded", ID_FORM_SHOW_ALL_COLUMNS, PaneState::Loaded, false, "", nullptr, true},
    {"showall_blank", ID_FORM_SHOW_ALL_COLUMNS, PaneState::Blank, false, "", nullptr, false},
    {"datemsg_unloaded", 32914, PaneState::Unloaded, false, "", nullptr, true},
    {"gridmsg_blank", 32919, PaneState::Blank, false, "", nullptr, true},
    {"store_unloaded", 32931, PaneState::Unloaded, false, "", nullptr, true},
    {"card_unloaded", ID_FORM_CARDREPORT, PaneState::Unloaded, false, "", nullptr, true},
    {"designer_as_admin", ID_DESIGN_GRID, PaneState::Loaded, false, "", nullptr, false},
    {"edit_copy", 57634, PaneState::Unloaded, false, "", nullptr, true},
    {"edit_cut", 57635, PaneState::Blank, false, "", nullptr, true},
    {"edit_paste", 57637, PaneState::Unloaded, false, "", nullptr, true},
    {"inert_32855", 32855, PaneState::Unloaded, false, "", nullptr, true},
    {"inert_32889", 32889, PaneState::Blank, false, "", nullptr, true},
    {"inert_32894", 32894, PaneState::Unloaded, false, "", nullptr, true},
    {"inert_32913", 32913, PaneState::Loaded, false, "", nullptr, true},
};

// Joins the gcm fixture with the table's parameter, so each case gets a fresh table, frame and
// pane and cannot inherit a state from the case before.
class CommandEnabling : public GridCommandsTest, public ::testing::WithParamInterface<EnableCase>
{
};

// The order matters: rows are shown first, then the state is forced, then the selection is set,
// and only then is the command asked. Forcing a state earlier would let the show step work on it,
// and show() itself asserts that a recordset is there.
TEST_P(CommandEnabling, FollowsThePaneState)
{
    const EnableCase &c = GetParam();
    const QString lines = QString::fromUtf8(c.lines);
    // The [format] lines come first; the show step puts its query under [order].
    showRows(lines,
             c.state == PaneState::Empty ? QStringLiteral("select * from gcm where k < 0")
                                         : QStringLiteral("select * from gcm order by k"));
    // Written after the show step, so the reload cases pass only if the screen key is taken from
    // the file as it stands when the state is asked for.
    ini(QStringLiteral("dtmf32773"),
        QStringLiteral("[fileini]\nid=mf32773\n[grid]\n") + QString::fromUtf8(c.screen ? c.screen : ""));
    // Only the flag changes; the rows and the recordset stay, so a disabled command here is due to
    // the flag alone.
    if (c.state == PaneState::Blank)
        p->m_blank = true;
    // Takes the recordset away from a pane that had one.
    if (c.state == PaneState::Unloaded)
        p->SetBoundRecordset(nullptr);
    // The selection is set in both branches, so the result does not depend on what the show step
    // left selected.
    if (c.selected)
        selectColumns(1, 2);
    else
        selectColumns(-1, -1);
    const CommandState state = stateOf(c.id);
    // Checked apart from enabled: a command that is greyed, such as refresh_blank, must still be
    // claimed by the pane.
    EXPECT_TRUE(state.handled);
    EXPECT_EQ(state.enabled, c.enabled);
}

// The generator returns the case's name, giving tests such as
// Ids/CommandEnabling.FollowsThePaneState/refresh_loaded, which can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Ids, CommandEnabling, ::testing::ValuesIn(kEnableCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An inert id must still return true from onCommand, which is the difference between a command
// that is taken and one the pane does not know.
TEST_F(GridCommandsTest, InertIdsAreTakenAndDoNothing)
{
    showRows();
    for (int id : {32855, 32857, 32860, 32863, 32866, 32867, 32871, 32876, 32879, 32880, 32881,
                   32884, 32886, 32887, 32889, 32894, 32900, 32913}) {
        // Cleared for each id, so an entry in the log belongs to the id named in the failure. The
        // messages are checked once after the loop, for all ids together.
        log1.entries.clear();
        EXPECT_TRUE(p->onCommand(id)) << id;
        settle();
        EXPECT_TRUE(log1.entries.isEmpty()) << id;
    }
    EXPECT_TRUE(messages.isEmpty());
}

// screen=no is needed here, as the enabling table expects the reload to be disabled without it.
TEST_F(GridCommandsTest, ReloadPostsALoadToThePane)
{
    showRows();
    ini(QStringLiteral("dtmf32773"), QStringLiteral("[fileini]\nid=mf32773\n[grid]\nscreen=no\n"));
    // Drops what the show step logged, so a load found below can only come from the command.
    log1.entries.clear();
    PostCommand(p, ID_FORM_RELOAD);
    settle();
    EXPECT_TRUE(log1.entries.contains(QString::number(FA_LOAD)));
}

// The clipboard is followed through the steps: cut takes xyz and empties the editor, two pastes
// give xyzxyz, copying the first two characters puts xy on the clipboard, and the last paste
// appends it to give xyzxyzxy.
TEST_F(GridCommandsTest, EditCommandsWorkInTheFocusWidget)
{
    showRows();
    clickCell(0, 1);
    type(QStringLiteral("xyz"));
    // Typing into the cell opens an editor that takes the focus. The edit commands are sent to the
    // pane but must act on this widget.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "the cell editor has the focus";
    editor->selectAll();
    EXPECT_TRUE(p->onCommand(57635)); // cut
    EXPECT_EQ(editor->text(), QString());
    EXPECT_TRUE(p->onCommand(57637)); // paste
    EXPECT_TRUE(p->onCommand(57637));
    EXPECT_EQ(editor->text(), QStringLiteral("xyzxyz"));
    editor->setSelection(0, 2);
    EXPECT_TRUE(p->onCommand(57634)); // copy
    // Moves to the end and drops the selection. With the first two characters still selected, the
    // paste would replace xy with xy and the text would stay xyzxyz.
    editor->end(false);
    EXPECT_TRUE(p->onCommand(57637));
    EXPECT_EQ(editor->text(), QStringLiteral("xyzxyzxy"));
}

// ---- copy and paste across screens ----------------------------------------------------

class CopyPaste : public GridCommandsTest
{
protected:
    // The log table is dropped first in case an earlier run stopped before its TearDown. The copy
    // and paste texts insert rows here, so counting rows tells which action ran and how often.
    void SetUp() override
    {
        GridCommandsTest::SetUp();
        exec(QStringLiteral("if object_id('gcmlog') is not null drop table gcmlog"));
        exec(QStringLiteral("create table gcmlog(what nvarchar(20) null)"));
    }
    // The second frame goes first, while the base fixture and the gcm table its pane shows still
    // exist.
    void TearDown() override
    {
        m_other.reset();
        GridCommandsTest::TearDown();
        exec(QStringLiteral("drop table gcmlog"));
    }

    // A second screen (command 32774) whose grid pane pastes.
    GridFormPane *openOther()
    {
        // The settings have to be in place before the frame is created and the show action is
        // posted. Its paste text writes a different value from the first pane's, so the log tells
        // the two apart.
        ini(QStringLiteral("mf3277401"),
            QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select * from gcm\n"
                           "pasttext1=insert gcmlog values(N'paste B')\n"));
        // Create() takes no arguments; the screen to open is described in this global request,
        // which must be filled in before the call.
        g_openScreenRequest.caption = QStringLiteral("项目32774");
        g_openScreenRequest.layout = 0;
        g_openScreenRequest.commandId = 32774;
        g_openScreenRequest.mainGridName = QStringLiteral("mf32774");
        g_openScreenRequest.subGridName = QStringLiteral("ms32774");
        m_other.reset(CChildFrame::Create());
        m_other->InitialUpdateFrame();
        m_other->show();
        settle();
        // Null if the pane is of another type, so callers assert the result before using it. The
        // frame keeps ownership, and the pointer is good only as long as m_other holds it.
        auto *other = qobject_cast<GridFormPane *>(m_other->m_pane1);
        PostFormAction(other, FA_SHOW);
        settle();
        return other;
    }

    // Owns the second screen until TearDown; null in a test that does not call openOther().
    std::unique_ptr<CChildFrame> m_other;
};

// The pending copy is one global flag: a copy in the first pane enables paste in both, and a paste
// in the second uses it up for both.
TEST_F(CopyPaste, ACopyInOneScreenOffersOnePasteEverywhere)
{
    showRows(QStringLiteral("[order]\ncopytext1=insert gcmlog values(N'copy A')\n"
                            "pasttext1=insert gcmlog values(N'paste A')\n"));
    GridFormPane *b = openOther();
    ASSERT_TRUE(b && b->m_recordset);
    // Both panes have a paste text from the start, so paste is disabled here only because nothing
    // has been copied.
    EXPECT_FALSE(stateOf(ID_FORM_PASTE, b).enabled);
    EXPECT_FALSE(stateOf(ID_FORM_PASTE).enabled);

    EXPECT_TRUE(p->onCommand(ID_FORM_COPY));
    settle();
    EXPECT_TRUE(g_copyPending);
    EXPECT_TRUE(stateOf(ID_FORM_PASTE, b).enabled);
    EXPECT_TRUE(stateOf(ID_FORM_PASTE).enabled);

    // Pasted in the pane that did not copy, and the row it logs is its own paste B, not the first
    // pane's paste A.
    PostCommand(b, ID_FORM_PASTE);
    settle();
    EXPECT_FALSE(g_copyPending);
    EXPECT_FALSE(stateOf(ID_FORM_PASTE, b).enabled);
    EXPECT_FALSE(stateOf(ID_FORM_PASTE).enabled);
    EXPECT_EQ(dbText(QStringLiteral("select count(*) from gcmlog where what=N'paste B'")),
              QStringLiteral("1"));
    // A second paste is not offered, so it does not run.
    PostCommand(b, ID_FORM_PASTE);
    // The count stays at 1, which shows that a posted command is held back by its disabled state
    // and not only greyed in a menu.
    settle();
    EXPECT_EQ(dbText(QStringLiteral("select count(*) from gcmlog where what=N'paste B'")),
              QStringLiteral("1"));
}

// An error of severity 16 makes the copy action fail. The command still counts as taken, but the
// pending flag must stay off, and the user sees exactly one message.
TEST_F(CopyPaste, ARefusedCopyOffersNoPaste)
{
    showRows(QStringLiteral("[order]\ncopytext1=raiserror('refused', 16, 1)\n"));
    GridFormPane *b = openOther();
    ASSERT_TRUE(b);
    EXPECT_TRUE(p->onCommand(ID_FORM_COPY));
    settle();
    EXPECT_FALSE(g_copyPending);
    EXPECT_FALSE(stateOf(ID_FORM_PASTE, b).enabled);
    EXPECT_EQ(messages, QStringList{DB_ERROR_RETRY});
}

// ---- close check ------------------------------------------------------------------------

TEST_F(GridCommandsTest, TheCloseCheckAsksAnEditingPaneAndRunsClose)
{
    // CopyPaste's log table is not available in this fixture, so the test makes its own and drops
    // it at the end.
    exec(QStringLiteral("if object_id('gcmlog') is not null drop table gcmlog"));
    exec(QStringLiteral("create table gcmlog(what nvarchar(20) null)"));
    showRows(QStringLiteral("[order]\nclosetext1=insert gcmlog values(N'close')\n"));
    QStringList questions;
    int answer = IDYES;
    // Stands in for the question box. It captures answer by reference, so assigning answer later
    // changes the reply. The fixture's TearDown removes the hook, which refers to locals of this
    // test.
    SetQuestionBoxHook([&](const QString &text) {
        questions << text;
        return answer;
    });
    // Each run of the close action adds one row, so this is the number of runs so far.
    const auto closes = [] {
        return dbText(QStringLiteral("select count(*) from gcmlog"));
    };
    // The question depends on the pane being editable and in editing, so the first is confirmed
    // before the second is switched on.
    ASSERT_EQ(p->m_editable, QStringLiteral("1"));
    p->m_editFlag = true;
    EXPECT_FALSE(p->CanCloseForm()); // Yes: stays open to be saved
    EXPECT_EQ(questions, QStringList{QStringLiteral("是否保存对文件的修改？")});
    EXPECT_EQ(closes(), QStringLiteral("0"));

    // No gives up the changes: the form may close, and the close action now runs for the first
    // time.
    answer = IDNO;
    EXPECT_TRUE(p->CanCloseForm());
    EXPECT_EQ(closes(), QStringLiteral("1"));

    // Read-only, or not editing: no question.
    questions.clear();
    // The two conditions are switched off one at a time. Both calls run the close action without
    // asking, which takes the count from 1 to 3.
    p->m_editable = QStringLiteral("0");
    EXPECT_TRUE(p->CanCloseForm());
    p->m_editable = QStringLiteral("1");
    p->m_editFlag = false;
    EXPECT_TRUE(p->CanCloseForm());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(closes(), QStringLiteral("3"));

    // A close action that fails, or another operation running, keeps the screen open.
    g_uiBusy = true;
    EXPECT_FALSE(p->CanCloseForm());
    g_uiBusy = false;
    // The new close text works without another show step, so the action is read when the form
    // closes. Editing is off by now, so the refusal comes from the failing action and not from the
    // question.
    ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nclosetext1=raiserror('no', 16, 1)\n"));
    EXPECT_FALSE(p->CanCloseForm());
    exec(QStringLiteral("drop table gcmlog"));
}

// ---- check all --------------------------------------------------------------------------

class CheckAll : public GridCommandsTest
{
protected:
    // Reads the field from the table through a recordset of its own, in order of k, so it shows
    // what was saved and not what the grid displays. Null becomes the word null, to keep it apart
    // from the single blank that clearing writes.
    QStringList marks(const QString &field)
    {
        QStringList values;
        auto rs = ado::Recordset::create();
        rs->Open(QStringLiteral("select ") + field + QStringLiteral(" from gcm order by k"),
                 g_connection);
        for (; !rs->EndOfFile(); rs->MoveNext())
            values << (rs->Fields().Item(0).Value().isNull()
                           ? QStringLiteral("null")
                           : rs->Fields().Item(0).Value().toString());
        return values;
    }
    // Empty when the key has not been written.
    QString selallimg() const { return formKey(QStringLiteral("grid"), QStringLiteral("selallimg")); }
};

// The rh2 and rh3 keys make flag and mark check-mark columns, and dotclik=owner leaves out rows
// whose owner is null. Row 2 has no owner, so it stays null through every press.
TEST_F(CheckAll, APressChecksTheOpenRowsAndTheNextClearsThem)
{
    // No selallimg key: the button shows image 10, and the first press checks.
    showRows(QStringLiteral("hassele=1\ndotclik=owner\nrh2=1\nrh3=1\n"));
    ASSERT_TRUE(stateOf(ID_FORM_SELECT_ALL).enabled);
    PostCommand(p, ID_FORM_SELECT_ALL);
    settle();
    const QStringList checked{QStringLiteral("√"), QStringLiteral("null"), QStringLiteral("√"),
                              QStringLiteral("√"), QStringLiteral("√")};
    EXPECT_EQ(marks(QStringLiteral("flag")), checked);
    EXPECT_EQ(marks(QStringLiteral("mark")), checked);
    // The count is per cell, not per row: 4 times 2.
    EXPECT_EQ(p->m_dirtyCount, 8); // four open rows, two check-mark columns
    // The image key also holds the direction: 37 means the next press clears, 10 or no key means
    // it checks.
    EXPECT_EQ(selallimg(), QStringLiteral("37"));
    EXPECT_EQ(cellText(0, 2), QStringLiteral("√"));
    // The pass over the rows must leave the recordset on the first one again.
    EXPECT_EQ(p->m_recordset->AbsolutePosition(), 1);
    EXPECT_EQ(g_activeFormIni, kForm);

    PostCommand(p, ID_FORM_SELECT_ALL);
    settle();
    // Clearing writes one blank and not null, while the skipped row keeps its null.
    const QStringList cleared{QStringLiteral(" "), QStringLiteral("null"), QStringLiteral(" "),
                              QStringLiteral(" "), QStringLiteral(" ")};
    EXPECT_EQ(marks(QStringLiteral("flag")), cleared);
    EXPECT_EQ(marks(QStringLiteral("mark")), cleared);
    EXPECT_EQ(p->m_dirtyCount, 0);
    EXPECT_EQ(selallimg(), QStringLiteral("10"));

    // "37" clears first.
    WriteIniString(kForm, QStringLiteral("grid"), QStringLiteral("selallimg"), QStringLiteral("37"));
    // An arbitrary count that does not match the rows. Ending at 0 shows that clearing resets the
    // count; subtracting the 8 cells would give -3.
    p->m_dirtyCount = 5;
    PostCommand(p, ID_FORM_SELECT_ALL);
    settle();
    EXPECT_EQ(marks(QStringLiteral("flag")), cleared);
    EXPECT_EQ(p->m_dirtyCount, 0);
    EXPECT_EQ(selallimg(), QStringLiteral("10"));
    EXPECT_TRUE(messages.isEmpty());
}

// Only rh3 is set, so flag must stay null. selallimg=10 is written out here and acts like the
// missing key: five rows in one column give a count of 5.
TEST_F(CheckAll, WithoutDotclikEveryRowIsChecked)
{
    showRows(QStringLiteral("hassele=1\nrh3=1\n[grid]\nselallimg=10\n"));
    PostCommand(p, ID_FORM_SELECT_ALL);
    settle();
    EXPECT_EQ(marks(QStringLiteral("mark")), QStringList(5, QStringLiteral("√")));
    EXPECT_EQ(marks(QStringLiteral("flag")), QStringList(5, QStringLiteral("null")));
    EXPECT_EQ(p->m_dirtyCount, 5);
}

// The trigger refuses only row 3, after rows 1 and 2 may have been saved, so the nulls in all five
// rows show that the whole pass is undone.
TEST_F(CheckAll, ARowTheDatabaseRefusesLeavesEveryRowAsItWas)
{
    exec(QStringLiteral("create trigger gcm_refuse on gcm for update as "
                        "if exists(select * from inserted where k = 3 and flag = N'√') "
                        "raiserror('第3行不可选择', 16, 1)"));
    // Run for two accounts because the message differs: the administrator gets the general retry
    // text, the designer gets the database's own text.
    for (const QString &account : {ADMIN_ACCOUNT, DESIGNER_ACCOUNT}) {
        SCOPED_TRACE(account.toStdString());
        g_userName = account;
        messages.clear();
        showRows(QStringLiteral("hassele=1\nrh2=1\n"));
        // Starts above zero, so the 0 below shows that a refused pass also resets the count.
        p->m_dirtyCount = 2;
        PostCommand(p, ID_FORM_SELECT_ALL);
        settle();
        EXPECT_EQ(marks(QStringLiteral("flag")), QStringList(5, QStringLiteral("null")));
        // The grid must not keep marks that the table does not have.
        EXPECT_EQ(column(2), QStringList(5, QString()));
        EXPECT_EQ(p->m_dirtyCount, 0);
        // No image key is written, so the next press tries to check again instead of clearing.
        EXPECT_EQ(selallimg(), QString());
        // Asserted, since the lines below read the first message.
        ASSERT_EQ(messages.size(), 1);
        if (account == ADMIN_ACCOUNT)
            EXPECT_EQ(messages[0], DB_ERROR_RETRY);
        else
            EXPECT_TRUE(messages[0].contains(QStringLiteral("第3行不可选择"))) << messages[0].toStdString();
        // A busy flag left on after the failure would block later operations, such as closing the
        // form.
        EXPECT_FALSE(g_uiBusy);
    }
}

// ---- sort direction, hide and show -------------------------------------------------------

TEST_F(GridCommandsTest, TheSortDirectionTogglesWithItsImage)
{
    // The show step itself writes image 36 for ascending. The order of B and b before C shows that
    // case does not separate the names.
    showRows(QStringLiteral("sosort=name\n"));
    const auto ascimg = [this] { return formKey(QStringLiteral("grid"), QStringLiteral("ascimg")); };
    EXPECT_EQ(ascimg(), QStringLiteral("36"));
    EXPECT_EQ(column(1), (QStringList{"A", "B", "b ", "C", "O'Brien"}));
    PostCommand(p, ID_FORM_SORT_DIRECTION);
    settle();
    EXPECT_EQ(p->m_sortDir, QStringLiteral("desc"));
    EXPECT_EQ(ascimg(), QStringLiteral("19"));
    // Only the two ends are compared, because B and b with its trailing blank may tie and come in
    // either order.
    EXPECT_EQ(column(1).first(), QStringLiteral("O'Brien"));
    EXPECT_EQ(column(1).last(), QStringLiteral("A"));
    EXPECT_EQ(g_activeFormIni, kForm);
    PostCommand(p, ID_FORM_SORT_DIRECTION);
    settle();
    EXPECT_EQ(p->m_sortDir, QStringLiteral("asc"));
    EXPECT_EQ(ascimg(), QStringLiteral("36"));
    EXPECT_EQ(column(1).first(), QStringLiteral("A"));
}

// A hidden column has hi followed by its number set to 0; showing it again makes the key read as
// empty. Each step checks both the settings file and the grid, which must agree.
TEST_F(GridCommandsTest, HideShowAndShowAllWriteTheHiKeys)
{
    showRows();
    const auto hi = [this](int c) { return formKey(QStringLiteral("format"), QStringLiteral("hi%1").arg(c)); };
    selectColumns(1, 2);
    PostCommand(p, ID_FORM_HIDE_COLUMN);
    settle();
    EXPECT_EQ(hi(1), QStringLiteral("0"));
    EXPECT_EQ(hi(2), QStringLiteral("0"));
    EXPECT_FALSE(grid->Columns().Item(1).Visible());
    EXPECT_FALSE(grid->Columns().Item(2).Visible());
    EXPECT_TRUE(grid->Columns().Item(3).Visible());

    // Shows one of the two hidden columns, so column 1 has to stay hidden.
    selectColumns(2, 2);
    PostCommand(p, ID_FORM_SHOW_COLUMN);
    settle();
    EXPECT_EQ(hi(2), QString());
    EXPECT_TRUE(grid->Columns().Item(2).Visible());
    EXPECT_FALSE(grid->Columns().Item(1).Visible());

    PostCommand(p, ID_FORM_SHOW_ALL_COLUMNS);
    settle();
    EXPECT_EQ(hi(1), QString());
    EXPECT_TRUE(grid->Columns().Item(1).Visible());

    // A selection that reaches the last column in view takes the hidden ones right of it.
    const int last = grid->Columns().Count() - 1;
    selectColumns(last - 1, last);
    PostCommand(p, ID_FORM_HIDE_COLUMN);
    settle();
    EXPECT_EQ(hi(last), QStringLiteral("0"));
    const int inView = grid->VisibleCols();
    // If this were equal to last, the selection below would already name the last column and the
    // test would prove nothing.
    ASSERT_LT(inView, last);
    selectColumns(inView - 1, inView);
    PostCommand(p, ID_FORM_SHOW_COLUMN);
    settle();
    // The command itself has moved the end of the selection out to the last column, which brings
    // back both hidden ones.
    EXPECT_EQ(grid->SelEndCol(), last);
    EXPECT_EQ(hi(last - 1), QString());
    EXPECT_EQ(hi(last), QString());
    EXPECT_TRUE(grid->Columns().Item(last).Visible());
}

} // namespace
