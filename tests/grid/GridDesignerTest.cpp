// OpenGridDesigner: only the designer gets the dialog, with the pane's inputs.

#include "AppFolder.h"
#include "MessageBox.h"
#include "grid/GridDesigner.h"

namespace {

class GridDesigner : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        SetGridDesignerRun([this](const GridDesignerInput &input, QWidget *) { runs.push_back(input); });
    }
    void TearDown() override
    {
        SetGridDesignerRun(nullptr);
        AppFolderTest::TearDown();
    }
    std::vector<GridDesignerInput> runs;
};

TEST_F(GridDesigner, OnlyTheDesignerGetsTheDialog)
{
    const GridDesignerInput input{QStringLiteral("mf3277302"), -1, 3};
    for (const QString &user : {ADMIN_ACCOUNT, QStringLiteral("clerk"), QString()}) {
        g_userName = user;
        EXPECT_FALSE(OpenGridDesigner(input, nullptr));
    }
    EXPECT_TRUE(runs.empty());

    g_userName = DESIGNER_ACCOUNT;
    EXPECT_TRUE(OpenGridDesigner(input, nullptr));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].formName, QStringLiteral("mf3277302"));
    EXPECT_EQ(runs[0].column, -1);
    EXPECT_EQ(runs[0].lastColumn, 3);
}

TEST_F(GridDesigner, UntilTheDesignToolsExistItSaysSo)
{
    SetGridDesignerRun(nullptr);
    QStringList messages;
    SetMessageBoxHook([&messages](const QString &text) { messages.append(text); });
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_TRUE(OpenGridDesigner(GridDesignerInput{QStringLiteral("mf3277301"), 0, 0}, nullptr));
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("“网格控件参数设置”尚未开放，请等待后续版本。")});
}

} // namespace
