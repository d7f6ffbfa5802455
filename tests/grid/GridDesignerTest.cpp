// OpenGridDesigner: only the designer gets the dialog, with the pane's inputs.

#include "AppFolder.h"
#include "ModalHelpers.h"
#include "design/desig1.h"
#include "grid/GridDesigner.h"

#include <QWidget>

namespace {

// Replaces the dialog with a recorder, so a test can see whether it would have opened and with
// which inputs.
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
        // The hook captures this fixture, so it must be gone before the fixture is.
        SetGridDesignerRun(nullptr);
        AppFolderTest::TearDown();
    }
    std::vector<GridDesignerInput> runs;
};

TEST_F(GridDesigner, OnlyTheDesignerGetsTheDialog)
{
    const GridDesignerInput input{QStringLiteral("mf3277302"), -1, 3};
    // The administrator is refused like a clerk or an empty name.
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

TEST_F(GridDesigner, TheDesignerGetsDesig1OnTheFormAndItsColumn)
{
    // Without the hook, the real dialog runs.
    SetGridDesignerRun(nullptr);
    g_userName = DESIGNER_ACCOUNT;
    QString caption;
    // Starts true, so the false below must come from the dialog.
    bool columnFields = true;
    // Set up before the call, because OpenGridDesigner returns only once the dialog is closed.
    whenShown<desig1>([&](desig1 *d) {
        caption = d->windowTitle();
        columnFields = d->control(desig1::IDC_CHECK)->isEnabled();
        d->reject();
    });
    EXPECT_TRUE(OpenGridDesigner(GridDesignerInput{QStringLiteral("mf3277301"), -1, 2}, nullptr));
    EXPECT_EQ(caption, QStringLiteral("mf3277301"));
    // Column -1 names no column, so the column's check box is disabled.
    EXPECT_FALSE(columnFields);
}

} // namespace
