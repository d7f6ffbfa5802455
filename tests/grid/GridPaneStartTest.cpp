// The start of a grid pane from its settings files: the start page and its start code, table
// names, record selectors, pop-up captions with the %dp<k>% rule, grid fonts and colour, the
// data control's connection; the tab strip with a gap in its captions, a tab click while busy,
// and where the grid lies with and without tabs.

#include "GridPaneFixture.h"

#include "CMainFrame.h"

#include "ado/ConnectionString.h"
#include "datagrid/DataGrid.h"

#include <QTabBar>
#include <QTest>

namespace {

struct StartCase
{
    const char *name;
    // Settings files: base name, text (empty base name ends the list).
    std::array<std::pair<const char *, const char *>, 3> files;
    QStringList received;   // what pane 1 receives from its own start
    int pageNo;
    const char *formIni;
    const char *tableName;
    const char *arrangeName;
    bool recordSelectors;
    int tabs;
};

const StartCase kStartCases[] = {
    {"NoFormFile", {}, {"1"}, 1, "mf3277301", "[admin].mf32773t", "[admin].mf32773a", true, 0},
    {"StartMsgZeroBindsNothing",
     {{{"mf3277301", "[format]\nstartmsg=0\ngridissele=no\n"}}},
     {},
     1,
     "mf3277301",
     "[admin].mf32773t",
     "[admin].mf32773a",
     false,
     0},
    {"StartSortThreeTakesTheStartCodeFromPageThree",
     {{{"mf3277301", "[format]\nstartsort=3\nstartmsg=0\n[grid]\ntable=w.t1\narrange=w.a1\n"
                     "tabcaip0=总表\n"},
       {"mf3277303", "[format]\nstartmsg=2\n[grid]\ntable=w.t3\n"}}},
     {"2"},
     3,
     "mf3277303",
     "w.t1",
     "w.a1",
     true,
     1},
    {"StartCodeThreeIsTheShowStep",
     {{{"mf3277301", "[format]\nstartmsg=3\n"}}},
     {"3"},
     1,
     "mf3277301",
     "[admin].mf32773t",
     "[admin].mf32773a",
     true,
     0},
};

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class GridPaneStart : public GridPaneTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(GridPaneStart, FromItsSettingsFiles)
{
    const StartCase &c = GetParam();
    for (const auto &[name, text] : c.files) {
        if (name)
            ini(QLatin1String(name), QString::fromUtf8(text));
    }
    ASSERT_TRUE(open(2));
    GridFormPane *p = pane(1);
    EXPECT_EQ(log1.entries, c.received);
    EXPECT_EQ(p->m_pageNo, c.pageNo);
    EXPECT_EQ(p->FormIni(), QLatin1String(c.formIni));
    EXPECT_EQ(p->m_tableName, QLatin1String(c.tableName));
    EXPECT_EQ(p->m_arrangeName, QLatin1String(c.arrangeName));
    EXPECT_EQ(p->m_grid->RecordSelectors(), c.recordSelectors);
    EXPECT_EQ(p->m_tabCtrl->count(), c.tabs);
    // Every start code of these cases ends in the show step, which binds the rows of blank.
    const bool loaded = !c.received.isEmpty();
    EXPECT_EQ(bool(p->m_recordset), loaded);
    EXPECT_EQ(p->m_empty, !loaded);
    EXPECT_EQ(p->m_editable, loaded ? QStringLiteral("1") : QString());
    EXPECT_EQ(p->m_tab, QStringLiteral("0"));
    // Without a [grid] popucaip key the pop-up menu is empty.
    for (const QString &caption : p->m_popupCaptions)
        EXPECT_TRUE(caption.isEmpty()) << qPrintable(caption);
    // The second pane reads the second grid name's files.
    EXPECT_EQ(pane(2)->m_name, QStringLiteral("ms32773"));
    EXPECT_EQ(pane(2)->m_tableName, QStringLiteral("[admin].ms32773t"));
}

INSTANTIATE_TEST_SUITE_P(Cases, GridPaneStart, ::testing::ValuesIn(kStartCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The main frame's side of AFX_WM_RESETTOOLBAR: the settings names in the order posted.
class ToolbarLog : public QObject
{
public:
    QStringList names;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != AFX_WM_RESETTOOLBAR)
            return false;
        names << static_cast<ResetToolbarEvent *>(e)->formIni();
        return true;
    }
};

TEST_F(GridPaneTest, EachPaneTellsTheMainFrameItsSettingsNameAtStart)
{
    ini(QStringLiteral("ms3277301"), QStringLiteral("[format]\nstartsort=2\n"));
    CMainFrame main;
    ToolbarLog toolbar;
    main.installEventFilter(&toolbar);
    ASSERT_TRUE(open(2));
    settle();
    // Then the pane that takes the focus when the screen shows may tell it again.
    EXPECT_EQ(toolbar.names.mid(0, 2), QStringList({"mf3277301", "ms3277302"}));
}

TEST_F(GridPaneTest, ThePaneTakingTheFocusTellsTheMainFrame)
{
    ASSERT_TRUE(open(2));
    m_frame->activateWindow();
    QApplication::setActiveWindow(m_frame.get());
    pane(1)->m_grid->setFocus();
    settle();
    CMainFrame main;
    ToolbarLog toolbar;
    main.installEventFilter(&toolbar);
    pane(2)->m_grid->setFocus();
    settle();
    EXPECT_EQ(g_activeFormIni, QStringLiteral("ms3277301"));
    pane(2)->setFocus(); // within the same pane: no news
    pane(1)->m_grid->setFocus();
    settle();
    EXPECT_EQ(toolbar.names, QStringList({"ms3277301", "mf3277301"}));
}

TEST_F(GridPaneTest, DataControlConnectsWithTheLoginsValuesQuoted)
{
    ASSERT_TRUE(open(2));
    ado::ConnectionString cs;
    ASSERT_TRUE(ado::ConnectionString::parse(pane(1)->m_dataControl->ConnectionString(), &cs));
    EXPECT_EQ(cs.driver(), QStringLiteral("SQL Server"));
    EXPECT_EQ(cs.value(QStringLiteral("Server")), shell::computerName());
    EXPECT_EQ(cs.value(QStringLiteral("Database")), QStringLiteral("gridtest"));
    EXPECT_EQ(cs.value(QStringLiteral("Uid")), ADMIN_ACCOUNT);
    EXPECT_EQ(cs.value(QStringLiteral("pwd")), QStringLiteral("583921"));
    // The data control opens its own connection with them.
    exec(QStringLiteral("create table startrows(k int not null primary key)"));
    exec(QStringLiteral("insert startrows values(1) insert startrows values(2)"));
    bind(pane(1), QStringLiteral("select k from startrows"));
    pane(1)->m_grid->setDataSource(pane(1)->m_recordset);
    EXPECT_FALSE(pane(1)->m_empty);
    settle();
    m_frame->grab().save(QDir::tempPath() + QStringLiteral("/gridpane-rows.png"));
    EXPECT_NE(pane(1)->m_dataControl->connection(), g_connection);
    exec(QStringLiteral("drop table startrows"));

    // A ';' in a password stays in the password.
    g_password = QStringLiteral("a;Database=master");
    pane(1)->OnInitialUpdate();
    ASSERT_TRUE(ado::ConnectionString::parse(pane(1)->m_dataControl->ConnectionString(), &cs));
    EXPECT_EQ(cs.value(QStringLiteral("pwd")), QStringLiteral("a;Database=master"));
    EXPECT_EQ(cs.value(QStringLiteral("Database")), QStringLiteral("gridtest"));
}

TEST_F(GridPaneTest, PopupEntriesOfDepartmentTextsThatEndInHAreSwitchedOff)
{
    ini(QStringLiteral("mf3277301"),
        QStringLiteral("[grid]\npopucaip1=一\npopucaip2=二\npopucaip3=三\npopucaip4=-四\n"
                       "popucaip7=七\npopucaip30=帮助\n"));
    const QString dp[6] = {"部门", "班组h", "工段", "", "岗位", "工种"};
    for (int k = 0; k < 6; ++k)
        g_dpCaptions[k] = dp[k];
    ASSERT_TRUE(open(2));
    const auto &c = pane(1)->m_popupCaptions;
    // Entry 2 is gone and entry 1 gets the separator; entry 4 (empty %dp4%) too, and entry 3
    // before it a separator; entries past the sixth are never touched.
    EXPECT_EQ(c[0], QStringLiteral("-一"));
    EXPECT_EQ(c[1], QString());
    EXPECT_EQ(c[2], QStringLiteral("-三"));
    EXPECT_EQ(c[3], QString());
    EXPECT_EQ(c[4], QString());
    EXPECT_EQ(c[6], QStringLiteral("七"));
    EXPECT_EQ(c[29], QStringLiteral("帮助"));

    // Outside the personnel editions the %dp% texts are empty: no first six entries at all.
    for (int k = 0; k < 6; ++k)
        g_dpCaptions[k].clear();
    pane(1)->OnInitialUpdate();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(c[k], QString()) << k;
    EXPECT_EQ(c[6], QStringLiteral("七"));
}

struct FontCase
{
    const char *name;
    const char *settings; // [font] of cliuseinfo
    int font;             // report font expected on the grid, 0: the default
    int headFont;
};

const FontCase kFontCases[] = {
    {"Zero", "grifont=0\ngrihfont=0\n", 0, 0},
    {"Five", "grifont=5\ngrihfont=7\n", 5, 7},
    {"Eleven", "grifont=11\ngrihfont=11\n", 0, 0},
    {"NotANumber", "grifont=x\ngrihfont=5\n", 0, 5},
    {"HeadFontMissing", "grifont=5\n", 5, 0},
    {"HeadFontWithoutFont", "grihfont=5\n", 0, 0},
};

void PrintTo(const FontCase &c, std::ostream *os) { *os << c.name; }

class GridPaneFonts : public GridPaneTest, public ::testing::WithParamInterface<FontCase>
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        for (int n = 1; n <= 10; ++n)
            g_reportFonts[n] =
                std::make_shared<QFont>(QStringLiteral("WenQuanYi Micro Hei"), 8 + n);
    }
    void TearDown() override
    {
        for (auto &f : g_reportFonts)
            f.reset();
        GridPaneTest::TearDown();
    }
};

TEST_P(GridPaneFonts, OnlyNumbersOneToTenChooseAReportFont)
{
    const FontCase &c = GetParam();
    settings(QStringLiteral("[font]\n") + QString::fromLatin1(c.settings));
    // The grid's own fonts: a header without a font of its own follows the grid's font.
    datagrid::DataGrid plain;
    const QFont defaultFont = plain.Font();
    if (c.font)
        plain.setFont(*g_reportFonts[c.font]);
    const QFont defaultHead = plain.HeadFont();
    ASSERT_TRUE(open(2));
    datagrid::DataGrid *grid = pane(1)->m_grid;
    EXPECT_EQ(grid->Font(), c.font ? *g_reportFonts[c.font] : defaultFont);
    EXPECT_EQ(grid->HeadFont(), c.headFont ? *g_reportFonts[c.headFont] : defaultHead);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridPaneFonts, ::testing::ValuesIn(kFontCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridPaneTest, TextColourTakesTheLowEightBitsOfEachComponent)
{
    settings(QStringLiteral("[font]\ngrir=257\ngrig=511\ngrib=-1\n"));
    ASSERT_TRUE(open(2));
    EXPECT_EQ(pane(1)->m_grid->ForeColor(), 1u + 256u * 255u + 65536u * 255u);
    settings(QStringLiteral("[font]\ngrir=12\ngrig=x\n"));
    pane(1)->OnInitialUpdate();
    EXPECT_EQ(pane(1)->m_grid->ForeColor(), 12u);
}

// ---- tab strip and layout -------------------------------------------------------------

TEST_F(GridPaneTest, TabsWithAGapLoadTheFileOfTheirTabNumber)
{
    ini(QStringLiteral("mf3277301"),
        QStringLiteral("[grid]\ntabcaip0=总表\ntabcaip2=明细\ntabcaip3=汇总\ntabcaip5=\n"));
    ASSERT_TRUE(open(2));
    GridFormPane *p = pane(1);
    QTabBar *tabs = p->m_tabCtrl;
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("明细"));
    EXPECT_EQ(tabs->tabData(1).toInt(), 2);
    log1.entries.clear();

    // The second tab on the strip is tab 2: its page keeps, its file is mf<N>2<page>.
    p->m_pageNo = 4;
    p->m_page = QStringLiteral("4");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(p->m_tabNo, 2);
    EXPECT_EQ(p->m_tab, QStringLiteral("2"));
    settle();
    EXPECT_EQ(log1.entries, QStringList{"1"});
    EXPECT_EQ(p->FormIni(), QStringLiteral("mf3277324"));

    // While an operation runs a click changes neither the selection nor the file.
    log1.entries.clear();
    g_uiBusy = true;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(p->m_tabNo, 2);
    settle();
    EXPECT_TRUE(log1.entries.isEmpty());
    g_uiBusy = false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(p->m_tab, QStringLiteral("3"));
    // A click on the tab shown loads it again.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    settle();
    EXPECT_EQ(log1.entries, QStringList({"1", "1"}));

    const QString shot = QDir::tempPath() + QStringLiteral("/gridpane-tabs.png");
    m_frame->grab().save(shot);
}

TEST_F(GridPaneTest, TheGridLiesBelowTheTabsOrOverTheEmptyStrip)
{
    ini(QStringLiteral("mf3277301"), QStringLiteral("[grid]\ntabcaip0=总表\n"));
    ASSERT_TRUE(open(2));
    for (GridFormPane *p : {pane(1), pane(2)}) {
        const bool tabs = p == pane(1);
        const QRect grid = p->m_grid->geometry();
        EXPECT_EQ(grid.left(), 0);
        EXPECT_EQ(grid.width(), p->width());
        EXPECT_EQ(grid.bottom(), p->rect().bottom());
        EXPECT_EQ(grid.top(), tabs ? p->m_tabCtrl->height() - 2 : 0);
        EXPECT_EQ(p->m_tabCtrl->isVisible(), tabs);
    }
    // A resized pane lays its grid out again.
    m_frame->resize(800, 500);
    settle();
    EXPECT_EQ(pane(1)->m_grid->width(), pane(1)->width());
    EXPECT_EQ(pane(1)->m_grid->geometry().bottom(), pane(1)->rect().bottom());
}

TEST_F(GridPaneTest, TheGridShowsNoMessageOfItsOwnForItsErrors)
{
    ASSERT_TRUE(open(2));
    int response = 1;
    emit pane(1)->m_grid->Error(7, &response);
    EXPECT_EQ(response, 0);
}

} // namespace
