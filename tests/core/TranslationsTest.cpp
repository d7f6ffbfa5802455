// The start of the program loads Qt's own Chinese translations and the menu face: the standard
// buttons and the file chooser read in Chinese. Its own process, so that nothing before the
// start has loaded them.

#include "CcorvaneApp.h"
#include "Globals.h"
#include "StandardWidgets.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString okText()
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok);
    return buttons.button(QDialogButtonBox::Ok)->text();
}

TEST(Translations, TheStartMakesStandardButtonsAndTheFileChooserChinese)
{
    // The toolkit alone speaks English.
    ASSERT_EQ(okText(), QStringLiteral("OK"));

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("inifo")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("picture")));
    ASSERT_TRUE(QFile::copy(testsupport::sourceDir() + QStringLiteral("/appdir/picture/qzmainpictur.jpg"),
                            dir.path() + QStringLiteral("/picture/qzmainpictur.jpg")));
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        CcorvaneApp app{QString()};
        ASSERT_TRUE(app.InitInstance());

        EXPECT_EQ(okText(), QStringLiteral("确定"));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

        QFileDialog chooser;
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        auto label = [&chooser](const char *name) {
            auto *l = chooser.findChild<QLabel *>(QString::fromLatin1(name));
            return l ? l->text() : QStringLiteral("(missing)");
        };
        EXPECT_EQ(label("lookInLabel"), QStringLiteral("查找范围："));
        EXPECT_EQ(label("fileNameLabel"), QStringLiteral("文件名称(&N)："));
        EXPECT_EQ(label("fileTypeLabel"), QStringLiteral("文件类型："));
        // The type column and the dates of its list.
        EXPECT_EQ(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
        EXPECT_EQ(QLocale().monthName(12, QLocale::ShortFormat), QStringLiteral("12月"));

        // The menus take the face in which the padding lines up.
        EXPECT_EQ(QFontInfo(QApplication::font("QMenu")).family(),
                  QFontInfo(MenuTextFont()).family());
        app.ExitInstance(0);
    }
    QDir::setCurrent(oldCurrent);
}

} // namespace
