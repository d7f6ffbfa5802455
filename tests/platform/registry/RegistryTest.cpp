/*
 * Checks the registry functions, which keep keys as folders on disk below a root taken from the
 * environment. The fixture gives each test its own empty root, so what one test stores is not seen
 * by the next. Key paths use backslashes, and keys and value names are matched without regard to
 * letter case.
 */
#include "registry/Registry.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kApp = QStringLiteral("Software\\应用程序向导生成的本地应用程序\\Velmora软件");

class RegistryTest : public ::testing::Test
{
protected:
    // The member root is constructed before SetUp runs, so its folder already exists when the
    // variable is set.
    void SetUp() override { qputenv("CORVANE_REGISTRY_ROOT", root.path().toLocal8Bit()); }
    QTemporaryDir root;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndNamesIgnoreCase)
{
    // The key does not exist yet; setting a value creates it together with its parents.
    ASSERT_TRUE(registry::setNumber(kApp, "ApplicationLook", 210));
    ASSERT_TRUE(registry::setString(kApp + "\\Workspace", "Name", "工作区"));
    EXPECT_EQ(registry::numberValue(kApp.toUpper(), "applicationlook"), 210);
    EXPECT_EQ(registry::stringValue(kApp + "\\WORKSPACE", "name"), QStringLiteral("工作区"));
    EXPECT_FALSE(registry::value(kApp, "missing").has_value());
    EXPECT_EQ(registry::numberValue(kApp, "missing", 7), 7);

    // Another spelling must hit the value stored above: 210 becomes 215, with no second entry
    // beside it.
    ASSERT_TRUE(registry::setNumber(kApp, "APPLICATIONLOOK", 215));
    EXPECT_EQ(registry::numberValue(kApp, "ApplicationLook"), 215);
    EXPECT_TRUE(registry::deleteValue(kApp, "applicationLook"));
    EXPECT_FALSE(registry::value(kApp, "ApplicationLook").has_value());
}

TEST_F(RegistryTest, DeleteKeyLeavesKeysWithSubKeysAlone)
{
    const QString toolbar = kApp + "\\Workspace\\MFCToolBar-342";
    ASSERT_TRUE(registry::setString(toolbar, "Buttons", "1,2,3"));
    ASSERT_TRUE(registry::createKey(toolbar + "\\Inner"));

    EXPECT_FALSE(registry::deleteKey(toolbar));          // has a sub-key
    EXPECT_TRUE(registry::keyExists(toolbar));
    // Nested keys have to be deleted from the innermost outward.
    EXPECT_TRUE(registry::deleteKey(toolbar + "\\Inner"));
    EXPECT_TRUE(registry::deleteKey(toolbar));
    EXPECT_FALSE(registry::keyExists(toolbar));
    EXPECT_FALSE(registry::deleteKey(toolbar));          // no longer there
    EXPECT_TRUE(registry::keyExists(kApp + "\\Workspace"));
}

TEST_F(RegistryTest, DeleteTreeRemovesTheWholeFolder)
{
    ASSERT_TRUE(registry::setString(kApp + "\\Workspace\\A\\B", "x", "1"));
    // Only direct children are listed; A and B lie deeper.
    EXPECT_EQ(registry::subKeys(kApp), QStringList{"Workspace"});
    EXPECT_TRUE(registry::deleteTree(kApp));
    EXPECT_FALSE(QDir(registry::keyFolder(kApp)).exists());
    // A path that names nothing never deletes the store's root.
    EXPECT_FALSE(registry::deleteTree("\\..\\"));
    EXPECT_TRUE(QDir(root.path()).exists());
}

} // namespace
