// The column-choice panel (setpar) and the totals pop-up (Spopto): the columns offered, the
// keys written for the ticks, the formulas evaluated by the report runtime, and both opened
// from a real pane.

#include "GridCommandsFixture.h"

#include "grid/ColumnChoice.h"
#include "grid/Spopto.h"
#include "grid/setpar.h"

#include "report/Formula.h"

#include <QHash>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The columns of the panel tests: offered and not offered ones, and thirteen more.
GridColumnTable panelColumns()
{
    // The type decides what grouping offers: 姓名 and 部门 (202), 代码 (129), O'Name and the 列 columns
    // (200) are taken as text, 3 and 135 are not. Left out in all three modes are the empty
    // caption, 隐藏 with its fh of 1 and 备注h, whose caption ends in h.
    GridColumnTable t;
    const struct
    {
        const char *caption;
        const char *field;
        int type;
        int fh;
    } columns[] = {
        {"序号", "k", 3, 0},       {"姓名", "name", 202, 0}, {"部门", "cord2", 202, 0},
        {"备注h", "note", 200, 0}, {"隐藏", "hid", 202, 1},  {"数量", "qty", 3, 0},
        {"代码", "code", 129, 0},  {"O'Name", "oname", 200, 0}, {"", "nocaption", 202, 0},
        {"日期", "day", 135, 0},
    };
    int i = 0;
    for (const auto &c : columns) {
        t[i].caption = QString::fromUtf8(c.caption);
        t[i].fieldName = QLatin1String(c.field);
        t[i].type = c.type;
        t[i].forcedHidden = c.fh;
        ++i;
    }
    // i runs on from the ten columns above, so these get the indexes 10 to 22. Thirteen is the
    // number the chosen list takes, which the fourteenth-tick case needs.
    for (int n = 1; n <= 13; ++n, ++i) {
        t[i].caption = QStringLiteral("列%1").arg(n);
        t[i].fieldName = QStringLiteral("c%1").arg(n);
        t[i].type = 200;
    }
    return t;
}

// Three ways to finish: a mouse click into the chosen list, the focus moved to a widget outside
// after ticking by mouse, or the same move after the ticks were given by direct calls with the
// focus in the chosen list.
enum class Commit { ClickChosen, FocusElsewhere, FromChosen };

struct PanelCase
{
    const char *name;
    int mode;
    const char *ticks; // captions clicked, separated by '|'
    Commit commit;
    const char *key;
    const char *value;
    const char *secondKey;
    const char *secondValue;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const PanelCase &c, std::ostream *os)
{
    *os << c.name;
}

// 部门 (cord2) is sorted by the first six characters of wheelcord and not by its own text, 姓名 by its
// trimmed text. In mode 1 a tick made with the focus in the chosen list puts four blanks behind a
// part instead of three; mode 2 keeps three. An apostrophe in a caption is doubled, O''Name,
// because it stands inside a quoted formula text. Ticking 姓名, 部门, 姓名 leaves 部门 alone, since a
// second click unticks.
const PanelCase kPanelCases[] = {
    {"page_group_department_and_name", 1, "部门|姓名", Commit::ClickChosen, "pacaip",
     "(if  isnull({Command.cord2}) then '' else '部门: '+  TrimLeft( TrimRight({Command.cord2})) )"
     "+'   '+(if  isnull({Command.name}) then '' else '姓名: '+  TrimLeft( "
     "TrimRight({Command.name})) )+'   '",
     "pasort",
     "left({Command.wheelcord},6)+( if  isnull({Command.name}) then '' else TrimLeft( "
     "TrimRight({Command.name})) )"},
    {"page_group_from_the_chosen_list", 1, "部门|姓名", Commit::FromChosen, "pacaip",
     "(if  isnull({Command.cord2}) then '' else '部门: '+  TrimLeft( TrimRight({Command.cord2})) )"
     "+'    '+(if  isnull({Command.name}) then '' else '姓名: '+  TrimLeft( "
     "TrimRight({Command.name})) )+'    '",
     "pasort", nullptr},
    {"group_untick_first_leaves_second", 2, "姓名|部门|姓名", Commit::FocusElsewhere, "grcaip",
     "(if  isnull({Command.cord2}) then ' ' else '部门: '+ TrimLeft( TrimRight({Command.cord2})) )"
     "+'   '",
     "grsort", "left({Command.wheelcord},6)"},
    {"group_caption_with_apostrophe", 2, "O'Name", Commit::FromChosen, "grcaip",
     "(if  isnull({Command.oname}) then ' ' else 'O''Name: '+ TrimLeft( TrimRight({Command.oname})) )"
     "+'   '",
     "grsort",
     "( if  isnull({Command.oname}) then '' else TrimLeft( TrimRight({Command.oname})) )"},
    {"group_nothing_chosen", 2, "", Commit::FocusElsewhere, "grcaip", "", "grsort", ""},
    {"sort_three_in_ticking_order", 3, "数量|姓名|序号", Commit::FocusElsewhere, "sosort",
     "qty,name,k", nullptr, nullptr},
    {"sort_fourteenth_adds_nothing", 3, "列1|列2|列3|列4|列5|列6|列7|列8|列9|列10|列11|列12|列13|姓名",
     Commit::ClickChosen, "sosort", "c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13", nullptr, nullptr},
    {"sort_click_into_chosen_commits", 3, "代码", Commit::ClickChosen, "sosort", "code", nullptr,
     nullptr},
};

class PanelHost : public GridCommandsTest
{
protected:
    void SetUp() override
    {
        GridCommandsTest::SetUp();
        host.resize(400, 500);
        elsewhere = new QLineEdit(&host);
        elsewhere->setGeometry(0, 0, 200, 24);
        host.show();
        host.activateWindow();
        // Focus changes are delivered in an active window, and the panel writes its keys on them;
        // without this wait the tests would depend on the speed of the window system.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    // The name panel, tab 0 and page 3 make up the file panel03 that written() reads. The panel
    // belongs to host; a test may delete it earlier, and Qt then takes it out of its parent.
    setpar *openPanel(int mode)
    {
        auto *panel = new setpar(mode, columns, &host);
        panel->m_name = QStringLiteral("panel");
        panel->m_tab = 0;
        panel->m_page = 3;
        panel->setGeometry(200, 0, panel->width(), 480);
        panel->show();
        settle();
        return panel;
    }

    QStringList offered(setpar *panel) const
    {
        QStringList texts;
        for (int i = 0; i < panel->availableList()->topLevelItemCount(); ++i)
            texts << panel->availableList()->topLevelItem(i)->text(0);
        return texts;
    }

    QTreeWidgetItem *item(setpar *panel, const QString &caption) const
    {
        const auto found = panel->availableList()->findItems(caption, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    // scrollToItem comes first because visualItemRect gives a position in the viewport, which a
    // click can hit once the item is in view. The click goes to the viewport, the part of a
    // QTreeWidget that takes mouse input.
    void click(QTreeWidget *tree, QTreeWidgetItem *at)
    {
        tree->scrollToItem(at);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(at).center());
        settle();
    }

    QString written(const QString &key) const
    {
        return GetIniString(QStringLiteral("panel03"), QStringLiteral("format"), key, QString());
    }

    GridColumnTable columns = panelColumns();
    QWidget host;
    QLineEdit *elsewhere = nullptr;
};

TEST_F(PanelHost, OffersCaptionedColumnsAndTextOnlyForGrouping)
{
    const QStringList text{"姓名", "部门", "代码", "O'Name"};
    QStringList thirteen;
    for (int n = 1; n <= 13; ++n)
        thirteen << QStringLiteral("列%1").arg(n);
    for (int mode : {1, 2}) {
        setpar *panel = openPanel(mode);
        EXPECT_EQ(offered(panel), text + thirteen) << mode;
        delete panel;
    }
    setpar *panel = openPanel(3);
    EXPECT_EQ(offered(panel), QStringList({"序号", "姓名", "部门", "数量", "代码", "O'Name", "日期"})
                                  + thirteen);
    // The chosen list on top, the columns on offer below, blue text.
    const int h = panel->height();
    // With the height of 480 from openPanel, the chosen list takes int(0.3 * 480) = 144 pixels and
    // the other starts at 480 - 312 = 168, which leaves 24 between them.
    EXPECT_EQ(panel->chosenList()->geometry(), QRect(0, 0, panel->width(), int(0.3 * h)));
    EXPECT_EQ(panel->availableList()->geometry().top(), int(h - 0.65 * h));
    EXPECT_EQ(panel->availableList()->geometry().bottom(), h - 1);
    EXPECT_EQ(panel->availableList()->topLevelItem(0)->foreground(0).color(), QColor(0, 0, 255));
    delete panel;
}

class PanelKeys : public PanelHost, public ::testing::WithParamInterface<PanelCase>
{
};

TEST_P(PanelKeys, AreWrittenWhenTheFocusLeaves)
{
    const PanelCase &c = GetParam();
    setpar *panel = openPanel(c.mode);
    const QStringList ticks =
        QString::fromUtf8(c.ticks).split(u'|', Qt::SkipEmptyParts);
    for (const QString &caption : ticks) {
        QTreeWidgetItem *at = item(panel, caption);
        ASSERT_TRUE(at) << caption.toStdString();
        // FromChosen calls the handler directly, as a mouse click would move the focus into the
        // available list; the ASSERT on focusWidget() below confirms the starting point.
        if (c.commit == Commit::FromChosen)
            panel->OnClickAvailable(at); // the focus stays in the chosen list
        else
            click(panel->availableList(), at);
    }
    EXPECT_TRUE(panel->isVisible()) << "nothing is written while the lists keep the focus";
    EXPECT_EQ(written(QString::fromUtf8(c.key)), QString());
    if (c.commit == Commit::ClickChosen) {
        // For this way out the focus goes from one list of the panel to the other, and that
        // already writes the keys and hides the panel.
        QTest::mouseClick(panel->chosenList()->viewport(), Qt::LeftButton, {},
                          panel->chosenList()->viewport()->rect().center());
        settle();
    } else {
        if (c.commit == Commit::FromChosen)
            ASSERT_EQ(QApplication::focusWidget(), panel->chosenList());
        elsewhere->setFocus();
        settle();
    }
    // The commit hides the panel without destroying it, so its lists can still be read below and
    // the test has to delete it.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(written(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    if (c.secondKey && c.secondValue)
        EXPECT_EQ(written(QString::fromUtf8(c.secondKey)), QString::fromUtf8(c.secondValue));
    if (std::string(c.name) == "sort_fourteenth_adds_nothing") {
        EXPECT_EQ(panel->chosenList()->topLevelItemCount(), 13);
        // The fourteenth tick is taken back, so the check marks agree with the thirteen chosen
        // entries.
        EXPECT_EQ(item(panel, QStringLiteral("姓名"))->checkState(0), Qt::Unchecked);
        EXPECT_EQ(item(panel, QStringLiteral("列13"))->checkState(0), Qt::Checked);
    }
    delete panel;
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelKeys, ::testing::ValuesIn(kPanelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A fixture row as the report sees it.
class RowContext : public report::FormulaContext
{
public:
    QHash<QString, report::Value> fields;
    // The table name is checked because the formulas address their fields as {Command.field}. A
    // field not set in the row gives a default-constructed value.
    report::Value fieldValue(const QString &table, const QString &field) override
    {
        EXPECT_EQ(table, QStringLiteral("Command"));
        return fields.value(field);
    }
    // The built formulas may refer to fields alone; a reference to another formula or a sum throws
    // and fails the test.
    report::Value formulaValue(const QString &name) override
    {
        throw report::Error(QStringLiteral("no formula ") + name);
    }
    report::Value sum(const report::FormulaNode &, const QString &) override
    {
        throw report::Error(QStringLiteral("no sums"));
    }
};

QString evaluated(const QString &formula, RowContext &row)
{
    return report::Formula::parse(formula)->evaluate(row).text;
}

TEST(ColumnChoiceFormulas, EvaluateOverAFixtureRow)
{
    const GridColumnTable t = panelColumns();
    RowContext row;
    row.fields[QStringLiteral("cord2")] = report::Value::fromText(QStringLiteral(" D1  "));
    row.fields[QStringLiteral("name")] = report::Value::fromText(QStringLiteral("张三 "));
    row.fields[QStringLiteral("oname")] = report::Value::fromText(QStringLiteral("x"));
    row.fields[QStringLiteral("wheelcord")] = report::Value::fromText(QStringLiteral("01020304"));
    row.fields[QStringLiteral("code")] = report::Value::null();

    // The last argument picks the blanks behind a part in mode 1, three for false and four for
    // true. Here " D1  " is trimmed to D1, and the first six characters of 01020304 give 010203 in
    // front of 张三.
    const GroupFormulas page =
        BuildGroupFormulas(t, {QStringLiteral("部门"), QStringLiteral("姓名")}, 1, false);
    EXPECT_EQ(evaluated(page.caption, row), QStringLiteral("部门: D1   姓名: 张三   "));
    EXPECT_EQ(evaluated(page.sort, row), QStringLiteral("010203张三"));

    const GroupFormulas quoted = BuildGroupFormulas(t, {QStringLiteral("O'Name")}, 2, false);
    EXPECT_EQ(evaluated(quoted.caption, row), QStringLiteral("O'Name: x   "));
    EXPECT_EQ(evaluated(quoted.sort, row), QStringLiteral("x"));

    // A null value: nothing in page grouping, one blank in grouping.
    const GroupFormulas nullPage = BuildGroupFormulas(t, {QStringLiteral("代码")}, 1, true);
    // Both null captions come to four blanks by different ways: page grouping gives an empty text
    // and four separators, grouping gives one blank and three.
    EXPECT_EQ(evaluated(nullPage.caption, row), QStringLiteral("    "));
    const GroupFormulas nullGroup = BuildGroupFormulas(t, {QStringLiteral("代码")}, 2, false);
    EXPECT_EQ(evaluated(nullGroup.caption, row), QStringLiteral("    "));
    EXPECT_EQ(evaluated(nullGroup.sort, row), QString());
}

// ---- from a real pane -------------------------------------------------------------------

TEST_F(GridCommandsTest, ThePanelOpensBesideTheGridAndWritesTheFileItOpenedFor)
{
    showRows();
    ASSERT_TRUE(stateOf(ID_FORM_SORT_COLUMNS).enabled);
    PostCommand(p, ID_FORM_SORT_COLUMNS);
    settle();
    // A QPointer turns null when its object is destroyed, so the check after the next command can
    // see that this panel is gone.
    QPointer<setpar> first = p->m_columnPanel;
    ASSERT_TRUE(first);
    PostCommand(p, ID_FORM_GROUP);
    settle();
    EXPECT_FALSE(first) << "an earlier panel is discarded";
    PostCommand(p, ID_FORM_PAGE_GROUP);
    settle();
    setpar *panel = p->m_columnPanel;
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->m_mode, 1);
    EXPECT_EQ(panel->geometry().right(), grid->geometry().right());
    EXPECT_EQ(panel->geometry().top(), grid->geometry().top());
    EXPECT_EQ(panel->height(), grid->height());
    // Text columns only: 姓名 选择 标记 经手人 部门.
    QStringList offered;
    for (int i = 0; i < panel->availableList()->topLevelItemCount(); ++i)
        offered << panel->availableList()->topLevelItem(i)->text(0);
    EXPECT_EQ(offered, (QStringList{"姓名", "选择", "标记", "经手人", "部门"}));
    QTreeWidgetItem *name = panel->availableList()->topLevelItem(0);
    QTest::mouseClick(panel->availableList()->viewport(), Qt::LeftButton, {},
                      panel->availableList()->visualItemRect(name).center());
    settle();
    EXPECT_EQ(name->checkState(0), Qt::Checked);
    QImage shot = m_frame->grab().toImage();
    shot.save(QStringLiteral("/tmp/gridcmds-panel.png"));
    // The page changes after the panel opened: the keys still go to the file it opened for.
    p->m_pageNo = 2;
    p->m_page = QStringLiteral("2");
    // Taking the focus from the panel is what writes the keys. The page was changed just before,
    // so a panel that worked out the file name now would write to mf3277302, where pacaip must
    // stay unset.
    grid->setFocus();
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(formKey(QStringLiteral("format"), QStringLiteral("pacaip")),
              QStringLiteral("(if  isnull({Command.name}) then '' else '姓名: '+  TrimLeft( "
                             "TrimRight({Command.name})) )+'   '"));
    EXPECT_EQ(GetIniString(QStringLiteral("mf3277302"), QStringLiteral("format"),
                           QStringLiteral("pacaip"), QString()),
              QString());
}

TEST_F(GridCommandsTest, TotalsWriteTheChosenModeForTheSelectedColumns)
{
    // Written before the dialog is built, which takes its text colour from these keys. A part over
    // 255 keeps its low byte: 300 - 256 = 44, hence QColor(255, 0, 44).
    ini(QStringLiteral("cliuseinfo"), QStringLiteral("[font]\ngrir=255\ngrig=0\ngrib=300\n"));
    showRows();
    selectColumns(2, 4);
    const auto to = [this](int c) { return formKey(QStringLiteral("format"), QStringLiteral("to%1").arg(c)); };
    withDialog<Spopto>(ID_FORM_TOTALS, [&](Spopto *d) {
        EXPECT_TRUE(d->modeButton(0)->isChecked());
        EXPECT_EQ(d->geometry().right(), grid->mapToGlobal(QPoint(grid->width() - 1, 0)).x());
        EXPECT_EQ(d->geometry().top(), grid->mapToGlobal(QPoint(0, 0)).y());
        EXPECT_EQ(d->modeButton(3)->palette().color(QPalette::WindowText), QColor(255, 0, 44));
        d->modeButton(2)->click();
        // The buttons are found by object name: "1" confirms the choice, "2" leaves it without a
        // change.
        d->findChild<QPushButton *>(QStringLiteral("1"))->click();
    });
    for (int c = 2; c <= 4; ++c) {
        EXPECT_EQ(to(c), QStringLiteral("2")) << c;
        // The key in the file and sumLevel in the pane's column table must change together;
        // columns 1 and 5, just outside the selection, get no key.
        EXPECT_EQ(p->m_columns[c].sumLevel, 2);
    }
    EXPECT_EQ(to(1), QString());
    EXPECT_EQ(to(5), QString());

    // Cancel, and the loss of the focus, change nothing.
    selectColumns(3, 3);
    withDialog<Spopto>(ID_FORM_TOTALS, [&](Spopto *d) {
        QTest::mouseClick(d->modeButton(3), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("2")), Qt::LeftButton);
    });
    EXPECT_EQ(to(3), QStringLiteral("2"));
    QWidget other;
    withDialog<Spopto>(ID_FORM_TOTALS, [&](Spopto *d) {
        QTest::mouseClick(d->modeButton(1), Qt::LeftButton);
        // Activating another window takes the focus from the pop-up, which ends it like Cancel:
        // to3 stays 2 although mode 1 was clicked.
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    });
    EXPECT_EQ(to(3), QStringLiteral("2"));

    // It opens on "不合计" whatever the columns have; that choice deletes the keys.
    selectColumns(2, 3);
    withDialog<Spopto>(ID_FORM_TOTALS, [&](Spopto *d) {
        EXPECT_TRUE(d->modeButton(0)->isChecked());
        screenshot(d, QStringLiteral("/tmp/gridcmds-totals.png"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("1")), Qt::LeftButton);
    });
    EXPECT_EQ(to(2), QString());
    EXPECT_EQ(to(3), QString());
    // Column 4 lies outside the selection 2 to 3, so its key survives the deletion.
    EXPECT_EQ(to(4), QStringLiteral("2"));
    EXPECT_EQ(p->m_columns[2].sumLevel, 0);
}

} // namespace
