// tesknor loads Qt's Chinese translations when it starts: the OK button of its message reads
// "确定". Its own process, with tesknor's application object.

#include "CtesknorApp.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TesknorTranslations, TheMessagesButtonReadsInChinese)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("重置完成"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir store;
    qputenv("CORVANE_REGISTRY_ROOT", store.path().toLocal8Bit());
    CtesknorApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
