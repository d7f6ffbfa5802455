// The document forms' command table: the enable rules in both forms, copy and paste with the
// form's own flag, the close question, the blank guard of the pane-message commands, the
// insert entry, and the document macros in actions whose values carry quotes.

#include "DocumentFormFixture.h"

#include "CommandIds.h"
#include "IniFiles.h"
#include "QuestionBox.h"

#include "grid/insertdata.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <optional>
#include <QDateEdit>
#include <QPlainTextEdit>

namespace {

// The actions under test are SQL inserts into doclog, so the table's rows tell which action ran
// and how often.
class DocumentCommands : public DocumentFormTest
{
protected:
    // The base SetUp comes first because exec needs its database connection. The table is dropped
    // and created again because TearDown leaves it behind, so a test starts with no rows.
    void SetUp() override
    {
        DocumentFormTest::SetUp();
        exec(QStringLiteral("if object_id('doclog') is not null drop table doclog"));
        exec(QStringLiteral("create table doclog(what nvarchar(200) null)"));
    }
    // The hook goes before the rest of the teardown: the close-question test installs a lambda
    // that holds references to its own locals, and these are gone once the test body has returned.
    void TearDown() override
    {
        SetQuestionBoxHook(nullptr);
        DocumentFormTest::TearDown();
    }

    // The form of layout 11 (order) or 12 (stock document) with its lines and the lines.
    DocumentFormPane *openWith(int layout, const QString &lines)
    {
        // The extra lines follow the fil line, so without a header of their own they belong to
        // [order]; a text that begins with "[format]" or "[form]" opens that section instead. No
        // startmsg=0 is written, so the form loads its lines while opening, which callers rely on
        // when they assert m_recordset.
        return openForm(layout, QStringLiteral("[order]\n") + stockQuery() + lines);
    }
    // The state starts as enabled, so a command for which the form has no rule reads as enabled.
    // The "no_rule" and "inert" rows of kCases depend on this start value.
    static CommandState stateOf(DocumentFormPane *p, int id)
    {
        CommandState state;
        state.enabled = true;
        p->updateCommand(id, state);
        return state;
    }
    // Reads a single row without an order, so it is meaningful while doclog holds at most one row;
    // callers empty the table before they log again.
    static QString logged()
    {
        return dbText(QStringLiteral("select what from doclog"));
    }
    // Gives the first column of the first row as text. A result without rows reads as an empty
    // string, which is how logged() shows that no action ran.
    static QString dbText(const QString &sql)
    {
        auto rs = g_connection->Execute(sql);
        return rs->EndOfFile() ? QString() : rs->Fields().Item(0).Value().toString();
    }
};

// The names stand for what FollowsTheFormState does to a form that has already loaded. Loaded
// changes nothing; the others override a field, the recordset, the selection or the user.
enum class State { Loaded, Unloaded, Blank, Empty, NoColumn, Pending, Designer };

struct EnableCase
{
    const char *name;
    int id;
    State state;
    // Settings lines for the [order] section. They are given when the form opens and, for
    // State::Empty, written a second time because that state replaces the whole settings text.
    const char *lines;
    bool enabled;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in a
// failure instead of the bytes of the struct.
void PrintTo(const EnableCase &c, std::ostream *os)
{
    *os << c.name;
}

// Several rows differ from a neighbour in one thing, which is then what decides. Delete on an
// empty document is enabled, but not with deleteunabl=1; a pending paste is enabled, but not with
// pastunabl=001. When adding a row keep the name unique and free of spaces, since it becomes part
// of the test name.
const EnableCase kCases[] = {
    {"print_loaded", ID_FORM_PRINT, State::Loaded, "", true},
    {"print_empty", ID_FORM_PRINT, State::Empty, "", false},
    {"preview_blank", ID_FORM_PREVIEW, State::Blank, "", false},
    {"export_unloaded", ID_FORM_EXPORT, State::Unloaded, "", false},
    {"refresh_empty", ID_FORM_REFRESH, State::Empty, "", true},
    {"refresh_blank", ID_FORM_REFRESH, State::Blank, "", false},
    {"totals_no_column", ID_FORM_TOTALS, State::NoColumn, "", false},
    {"filter_column", ID_FORM_FILTER, State::Loaded, "", true},
    {"save_text", ID_FORM_SAVE, State::Loaded, "savetext1=select 1\n", true},
    {"save_no_text", ID_FORM_SAVE, State::Loaded, "", false},
    {"delete_mask_empty", ID_FORM_DELETE, State::Empty, "deletetext1=select 1\n", true},
    {"delete_mask_on_empty", ID_FORM_DELETE, State::Empty,
     "deletetext1=select 1\ndeleteunabl=1\n", false},
    {"paste_mask_needs_edit_flag", ID_FORM_PASTE, State::Pending,
     "pasttext1=select 1\npastunabl=001\n", false},
    {"copy_text", ID_FORM_COPY, State::Loaded, "copytext1=select 1\n", true},
    {"paste_not_pending", ID_FORM_PASTE, State::Loaded, "pasttext1=select 1\n", false},
    {"paste_pending", ID_FORM_PASTE, State::Pending, "pasttext1=select 1\n", true},
    {"paste_pending_no_text", ID_FORM_PASTE, State::Pending, "", false},
    {"paste_pending_blank", ID_FORM_PASTE, State::Blank, "pasttext1=select 1\n", false},
    {"import_text", ID_FORM_IMPORT, State::Loaded, "inporttext1=select 1\n", true},
    {"import_blank", ID_FORM_IMPORT, State::Blank, "inporttext1=select 1\n", false},
    {"selectall_no_hassele", ID_FORM_SELECT_ALL, State::Loaded, "", false},
    {"sortdir_no_sosort", ID_FORM_SORT_DIRECTION, State::Loaded, "", false},
    {"reload_unloaded", ID_FORM_RELOAD, State::Unloaded, "", false},
    {"designer_admin", ID_DESIGN_GRID, State::Loaded, "", false},
    {"designer_designer", ID_DESIGN_GRID, State::Designer, "", true},
    {"gridmsg_blank_no_rule", 32919, State::Blank, "", true},
    {"store_no_rule", 32931, State::Unloaded, "", true},
    {"card_unloaded", ID_FORM_CARDREPORT, State::Unloaded, "", true},
    {"edit_paste_unloaded", 57637, State::Unloaded, "", true},
    {"inert_32900", 32900, State::Blank, "", true},
};

class DocumentEnabling : public DocumentCommands,
                         public ::testing::WithParamInterface<std::tuple<int, EnableCase>>
{
};

// The form is opened normally and must have loaded; after that the state is forced through its
// fields, so the enable rule is tested apart from the steps that would lead to such a state.
TEST_P(DocumentEnabling, FollowsTheFormState)
{
    const auto &[layout, c] = GetParam();
    const QString lines = QString::fromUtf8(c.lines);
    DocumentFormPane *p = openWith(layout, lines);
    ASSERT_TRUE(p && p->m_recordset);
    if (c.state == State::Empty) {
        // The settings are replaced as a whole, so the case's own lines are appended again;
        // without them a row such as delete_mask_on_empty would lose its deleteunabl=1.
        ini(kForm, QStringLiteral("[order]\nfil=select documno, mcoding from inventory where 1=0\n")
                       + lines);
        // This hands back the recordset that is already loaded; the new fil line is not run here.
        // The empty state therefore comes from the flag, set after the rebind so that the rebind
        // cannot undo it.
        p->SetBoundRecordset(p->m_recordset);
        p->m_empty = true;
    }
    if (c.state == State::Blank)
        p->m_blank = true;
    if (c.state == State::Unloaded)
        p->SetBoundRecordset(nullptr);
    // Blank also gets a pending copy, so that in paste_pending_blank the paste has its text and
    // its copy and can be refused for the blank state alone.
    if (c.state == State::Pending || c.state == State::Blank)
        p->m_copyPending = true;
    if (c.state == State::Designer)
        g_userName = DESIGNER_ACCOUNT;
    // Both ends of the selection are set to -1 for "no column" and to 1 otherwise. The totals row
    // expects a disabled command from the -1, the filter row an enabled one from column 1.
    p->m_grid->setSelStartCol(c.state == State::NoColumn ? -1 : 1);
    p->m_grid->setSelEndCol(c.state == State::NoColumn ? -1 : 1);
    const CommandState state = stateOf(p, c.id);
    EXPECT_TRUE(state.handled);
    EXPECT_EQ(state.enabled, c.enabled);
    // The user name is a global that outlives the test. The checks above are EXPECTs, which do not
    // leave the function, so this line is reached after a failed comparison too.
    g_userName = QStringLiteral("admin");
}

// The 30 cases run for both layouts, 60 tests in all. The prefix keeps the names apart:
// print_loaded becomes order_print_loaded for layout 11 and stock_print_loaded for layout 12.
INSTANTIATE_TEST_SUITE_P(BothForms, DocumentEnabling,
                         ::testing::Combine(::testing::Values(11, 12), ::testing::ValuesIn(kCases)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == 11 ? "order_"
                                                                              : "stock_")
                                    + std::get<1>(info.param).name;
                         });

// Follows one form through copy and paste: a copy sets m_copyPending and enables paste, a paste
// runs its text and clears the flag, which disables paste again. The global flag takes no part in
// it.
TEST_F(DocumentCommands, CopyAndPasteKeepTheirStateInTheForm)
{
    DocumentFormPane *p = openWith(12, QStringLiteral("copytext1=insert doclog values(N'copy')\n"
                                                      "pasttext1=insert doclog values(N'paste')\n"));
    ASSERT_TRUE(p && p->m_recordset);
    // A copy in a grid pane is not this form's.
    g_copyPending = true;
    EXPECT_FALSE(stateOf(p, ID_FORM_PASTE).enabled);
    // Cleared before the form's own copy, so that the later check of g_copyPending proves the form
    // did not set it.
    g_copyPending = false;
    EXPECT_TRUE(p->onCommand(ID_FORM_COPY));
    EXPECT_TRUE(p->m_copyPending);
    EXPECT_FALSE(g_copyPending);
    EXPECT_TRUE(stateOf(p, ID_FORM_PASTE).enabled);
    EXPECT_TRUE(p->onCommand(ID_FORM_PASTE));
    EXPECT_FALSE(p->m_copyPending);
    EXPECT_FALSE(stateOf(p, ID_FORM_PASTE).enabled);
    // One row from the copy text and one from the paste text: each action ran exactly once.
    EXPECT_EQ(dbText(QStringLiteral("select count(*) from doclog")), QStringLiteral("2"));

    // A refused copy offers no paste.
    ini(kForm, QStringLiteral("[order]\n") + stockQuery()
                   + QStringLiteral("copytext1=raiserror('refused', 16, 1)\npasttext1=select 1\n"));
    // The form was not opened again, so the command has to read the rewritten settings. Had it
    // still used the old copy text, the copy would have succeeded and set m_copyPending.
    p->onCommand(ID_FORM_COPY);
    EXPECT_FALSE(p->m_copyPending);
    EXPECT_FALSE(stateOf(p, ID_FORM_PASTE).enabled);
}

// Yes means "stay": the form returns false and closetext1 does not run. No, or no question at all,
// lets the form close and runs closetext1, which adds a row to doclog.
TEST_F(DocumentCommands, TheCloseQuestionKeepsTheScreenOnYes)
{
    DocumentFormPane *p = openWith(11, QStringLiteral("closetext1=insert doclog values(N'close')\n"));
    ASSERT_TRUE(p);
    QStringList questions;
    int answer = IDYES;
    // The hook takes questions and answer by reference, so one installation serves the whole
    // table: the loop changes answer and the next question gets the new reply.
    SetQuestionBoxHook([&](const QString &text) {
        questions << text;
        return answer;
    });
    const struct
    {
        const char *editable;
        bool editFlag;
        int answer;
        bool asked;
        bool result;
        // The number of doclog rows after this case, counted from the start of the test. The table
        // is not emptied between cases, so the values run 0, 1, 2, 3 and the cases must keep their
        // order.
        const char *closes;
    } cases[] = {
        {"1", true, IDYES, true, false, "0"},
        {"1", true, IDNO, true, true, "1"},
        {"1", false, IDYES, false, true, "2"},
        {"0", true, IDYES, false, true, "3"},
    };
    // The question needs m_editable "1" and the edit flag together. The last two cases each lack
    // one of them and keep IDYES as the answer, so a question asked by mistake would also show as
    // a refused close.
    for (const auto &c : cases) {
        questions.clear();
        p->m_editable = QLatin1String(c.editable);
        p->m_editFlag = c.editFlag;
        answer = c.answer;
        EXPECT_EQ(p->CanCloseForm(), c.result) << c.editable << c.editFlag << c.answer;
        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        EXPECT_EQ(dbText(QStringLiteral("select count(*) from doclog")), QLatin1String(c.closes));
    }
    // While another action runs the close is refused.
    p->m_editFlag = false;
    // The edit flag is off, so the question cannot be the cause of the refusal. The global is put
    // back at once because later tests expect an idle program.
    g_uiBusy = true;
    EXPECT_FALSE(p->CanCloseForm());
    g_uiBusy = false;
}

// A pane message that comes while the form is blank is still taken, so onCommand returns true, but
// its action does not run.
TEST_F(DocumentCommands, PaneMessagesWaitForALoadedDocumentAndTheOrderKeepsNoStore)
{
    for (int layout : {11, 12}) {
        DocumentFormPane *p = openWith(
            layout, QStringLiteral("gridmsgtext1=insert doclog values(N'grid')\n"
                                   "htmmsgtext1=insert doclog values(N'htm')\n"
                                   "treemsgtext1=insert doclog values(N'tree')\n"));
        ASSERT_TRUE(p && p->m_recordset);
        // Needed on the second pass, because the first layout leaves its row in doclog and
        // logged() would read that one.
        exec(QStringLiteral("delete from doclog"));
        // The lines stay loaded and only the flag is set, so it is the flag alone that holds the
        // actions back.
        p->m_blank = true;
        EXPECT_TRUE(p->onCommand(32919));
        EXPECT_TRUE(p->onCommand(32917));
        EXPECT_EQ(logged(), QString()) << layout;
        p->m_blank = false;
        EXPECT_TRUE(p->onCommand(32919));
        EXPECT_EQ(logged(), QStringLiteral("grid")) << layout;
        if (layout == 11) {
            // The order's own 32915 runs treemsg; its 32931 stores nothing.
            exec(QStringLiteral("delete from doclog"));
            EXPECT_TRUE(p->onCommand(32915));
            EXPECT_EQ(logged(), QStringLiteral("tree"));
            // Cleared first, so that an empty list afterwards shows that 32931 itself gave no
            // message.
            messages.clear();
            EXPECT_TRUE(p->onCommand(32931));
            EXPECT_TRUE(messages.isEmpty());
        }
        // The frame is closed before the next layout is opened. The pane pointer must not be used
        // after this.
        m_frame.reset();
    }
}

// Three ways through OpenInsertForm: without vartext it turns to page 27 and clears header text 5
// but keeps text 0; with a vartext that fails or finds no row the page stays 1 and no dialog or
// message appears.
TEST_F(DocumentCommands, TheInsertEntry)
{
    // No vartext: page 27.
    DocumentFormPane *p = openWith(12, QString());
    ASSERT_TRUE(p);
    p->m_headerTexts[0] = QStringLiteral("keep");
    p->m_headerTexts[5] = QStringLiteral("old");
    p->OpenInsertForm();
    EXPECT_EQ(p->m_page, QStringLiteral("27"));
    EXPECT_EQ(p->m_headerTexts[0], QStringLiteral("keep"));
    EXPECT_EQ(p->m_headerTexts[5], QString());
    m_frame.reset();

    // The stock document logs a failing or empty query and opens no dialog; the order does
    // not log.
    for (int layout : {12, 11}) {
        for (const char *query : {"select nosuch from nowhere",
                                  "select documno from inventory where 1=0"}) {
            // The logged text lives in a settings file and survives the frame, so it is emptied
            // before each query; otherwise the order would seem to have logged what the stock
            // document wrote.
            WriteIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QString());
            DocumentFormPane *q = openForm(layout, QStringLiteral("[insert]\nvartext=")
                                                       + QLatin1String(query) + u'\n');
            ASSERT_TRUE(q);
            q->OpenInsertForm();
            // What is logged is the query text itself, the same for a query that fails and for one
            // that returns no row.
            EXPECT_EQ(GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                                      QStringLiteral("errortext"), QString()),
                      layout == 12 ? QLatin1String(query) : QString())
                << layout << query;
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(q->m_page, QStringLiteral("1"));
            m_frame.reset();
        }
    }
}

// Value 0 comes from header text 0 ("S1"), not from column c0; values 1 to 17 come from the
// columns with the same index, so value 17 is "c17"; value 18 is the table name.
TEST_F(DocumentCommands, TheOrderInsertKeepsTheSupplierCodeAsOwnerValueZero)
{
    // 22 columns: the first is not used, the ones past the twentieth have no text.
    QStringList columns;
    for (int i = 0; i < 22; ++i)
        columns << QStringLiteral("'c%1'").arg(i);
    DocumentFormPane *p = openForm(11, QStringLiteral("[insert]\nvartext=select ")
                                           + columns.join(u',') + u'\n');
    ASSERT_TRUE(p);
    p->m_headerTexts[0] = QStringLiteral("S1");
    p->m_tableName = QStringLiteral("tabl");
    // Stays unset when the dialog never opens, which separates that failure from a dialog with
    // empty values.
    std::optional<std::array<QString, 20>> seen;
    // The dialog is modal and keeps onCommand from returning. The timer is therefore queued
    // beforehand, fires inside the dialog's event loop, copies the values while the dialog exists
    // and rejects it.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<insertdata *>(QApplication::activeModalWidget())) {
            seen = *d->m_ownerValues;
            d->reject();
        }
    });
    EXPECT_TRUE(p->onCommand(1155));
    // If no dialog opened, the timer is still waiting. It must fire now, while the captured
    // variable exists, and not after the test has returned.
    QCoreApplication::processEvents();
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)[0], QStringLiteral("S1"));
    EXPECT_EQ((*seen)[1], QStringLiteral("c1"));
    EXPECT_EQ((*seen)[17], QStringLiteral("c17"));
    EXPECT_EQ((*seen)[18], QStringLiteral("tabl"));
    EXPECT_TRUE(messages.isEmpty());
}

// ExpandFormMacros writes a value as an SQL literal, ExpandPlainMacros writes it bare. Inside
// quotes already in the text, '%doc%' gets no second pair. A macro the form does not know stays as
// it stands: %com% in the order; %rd%, %not% and %sup% in the stock document.
TEST_F(DocumentCommands, DocumentMacrosPerForm)
{
    DocumentFormPane *order = openWith(11, QStringLiteral("[format]\ndotclik=mcoding %doc%\n"));
    ASSERT_TRUE(order);
    // The spaces around the number must not reach the macro: the expected %doc% is N'B2013050001'.
    order->setControlText(morder::IDC_NUMBER, QStringLiteral("  B2013050001 "));
    order->control<QDateEdit>(morder::IDC_DATE)->setDate(QDate(2013, 5, 2));
    order->control<QDateEdit>(morder::IDC_DELIVERY)->setDate(QDate(2013, 5, 30));
    // The line break comes out as ^, so the two lines give N'一^二'.
    order->setControlText(morder::IDC_TERMS, QStringLiteral("一\n二"));
    order->m_headerTexts[0] = QStringLiteral("S1");
    const struct
    {
        const char *text;
        const char *sql;
        const char *plain;
    } orderCases[] = {
        {"%lin%", "16", "16"},
        {"%doc%", "N'B2013050001'", "B2013050001"},
        {"x='%doc%'", "x='B2013050001'", "x='B2013050001'"},
        {"%od%/%rd%", "N'2013-05-02'/N'2013-05-30'", "2013-05-02/2013-05-30"},
        {"%not%", "N'一^二'", "一^二"},
        {"%sup%", "N'S1'", "S1"},
        {"%com%", "%com%", "%com%"},
        // dotclik is a setting: its own %doc% stays.
        {"%dotclik%", "mcoding %doc%", "mcoding %doc%"},
    };
    // %lin% is 16 here without any setting and 9 in the stock form below, where [form] sets it; in
    // both it is written without quotes.
    for (const auto &c : orderCases) {
        EXPECT_EQ(order->ExpandFormMacros(QString::fromUtf8(c.text)), QString::fromUtf8(c.sql))
            << c.text;
        EXPECT_EQ(order->ExpandPlainMacros(QString::fromUtf8(c.text)), QString::fromUtf8(c.plain))
            << c.text;
    }
    m_frame.reset();

    DocumentFormPane *stock = openWith(12, QStringLiteral("[form]\nlin=9\n"));
    ASSERT_TRUE(stock);
    stock->setControlText(mcertif::IDC_NUMBER, QString());
    stock->control<QDateEdit>(mcertif::IDC_DATE)->setDate(QDate(2013, 5, 3));
    stock->setControlText(mcertif::IDC_OPTION, QStringLiteral(" 退货 "));
    const struct
    {
        const char *text;
        const char *sql;
    } stockCases[] = {
        {"%lin%", "9"},
        {"%doc%", "N''"}, // a new document without a number
        {"%od%", "N'2013-05-03'"},
        {"%com%", "N'退货'"},
        {"%rd%%not%%sup%", "%rd%%not%%sup%"},
    };
    for (const auto &c : stockCases)
        EXPECT_EQ(stock->ExpandFormMacros(QString::fromUtf8(c.text)), QString::fromUtf8(c.sql))
            << c.text;
}

// A typed quote must end up as data. The value closes a literal and goes on with a delete, so an
// expansion that did not double the quotes would break the insert or empty mclitable.
TEST_F(DocumentCommands, TypedValuesWithQuotesAreStoredAsTyped)
{
    const QString typed = QStringLiteral("O'Brien'); delete from mclitable; --");
    const struct
    {
        int layout;
        const char *macro;
    } cases[] = {{11, "%not%"}, {12, "%com%"}};
    for (const auto &c : cases) {
        exec(QStringLiteral("delete from doclog"));
        // The macro stands once as a whole value and once inside an expression. QString::arg
        // replaces both %1 marks in one call, since they carry the same number.
        DocumentFormPane *p = openWith(
            c.layout, QStringLiteral("savetext1=insert doclog values(%1)\n"
                                     "savetext2=insert doclog values('x' + %1)\n")
                          .arg(QLatin1String(c.macro)));
        ASSERT_TRUE(p && p->m_recordset);
        p->setControlText(c.layout == 11 ? int(morder::IDC_TERMS) : int(mcertif::IDC_OPTION), typed);
        EXPECT_TRUE(p->RunAction(QStringLiteral("save"))) << c.macro;
        // Finds the row of savetext1 alone, because the one of savetext2 begins with an x; the
        // total of 2 below shows that both texts ran.
        EXPECT_EQ(dbText(QStringLiteral("select count(*) from doclog where what=N'O''Brien''); "
                                        "delete from mclitable; --'")),
                  QStringLiteral("1"))
            << c.macro;
        EXPECT_EQ(dbText(QStringLiteral("select count(*) from doclog")), QStringLiteral("2"));
        // The two suppliers the fixture inserted are still there.
        EXPECT_EQ(dbText(QStringLiteral("select count(*) from mclitable")), QStringLiteral("2"));
        m_frame.reset();
    }
}

} // namespace
