/*
 * Pins two contracts of the shared globals: the named strings are aliases of fixed g_appStrings
 * slots, and all start with known values.
 */
#include "Globals.h"

#include <gtest/gtest.h>

TEST(Globals, NamedSlotsAreTheArraySlots)
{
    EXPECT_EQ(&g_databaseName, &g_appStrings[0]);
    EXPECT_EQ(&g_appDir, &g_appStrings[1]);
    EXPECT_EQ(&g_userName, &g_appStrings[4]);
    EXPECT_EQ(&g_companyName, &g_appStrings[11]);
    // Caption 5 at slot 17 puts caption 0 at slot 12.
    EXPECT_EQ(&g_dpCaptions[5], &g_appStrings[17]);
    EXPECT_EQ(&g_structureMenuTexts[3], &g_appStrings[23]);
    EXPECT_EQ(&g_workString, &g_appStrings[29]);
}

TEST(Globals, StartValues)
{
    EXPECT_EQ(DESIGNER_ACCOUNT, QStringLiteral("设计师"));
    EXPECT_EQ(ADMIN_ACCOUNT, QStringLiteral("admin"));
    EXPECT_EQ(FIELD_DICTIONARY_SIZE, 350);
    EXPECT_FALSE(g_uiBusy);
    EXPECT_FALSE(g_workerRunning);
    EXPECT_TRUE(g_pendingStockDocuments);
    for (auto &row : g_menuRights)
        for (int v : row)
            EXPECT_EQ(v, 0);
    // 349 is the last valid index of the 350 entries.
    EXPECT_EQ(g_fieldDecimals[349], 0);
    EXPECT_EQ(g_connection, nullptr);
    EXPECT_EQ(g_reportFonts[0], nullptr);
    EXPECT_EQ(g_reportColors[0], 0u);
}
