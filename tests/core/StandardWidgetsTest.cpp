// What a new user meets of the toolkit's own widgets: the menus in a face where the blank
// padding of their texts lines up (the configurable menus, the two fixed padded items and the
// accounts dialog's key hints), the printer set-up without page range or print to file, and
// panes that have no content yet as empty surfaces of the look's colour.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "FormPane.h"
#include "Globals.h"
#include "ModalHelpers.h"
#include "StandardWidgets.h"
#include "VisualLooks.h"
#include "serctrl.h"

#include "ado/Ado.h"
#include "panes/Sdateform.h"
#include "panes/inrecord.h"
#include "panes/tarntree.h"
#include "registry/Registry.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class StandardWidgets : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        InstallMenuFont();
        SetMessageBoxHook([this](const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        m_frame.reset();
        SetMessageBoxHook({});
        g_connection.reset();
        g_command.reset();
        g_recordset.reset();
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        AppFolderTest::TearDown();
    }

    CMainFrame *frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CMainFrame>();
            EXPECT_TRUE(m_frame->LoadFrame());
            m_frame->resize(1100, 700);
            m_frame->show();
            QCoreApplication::processEvents();
        }
        return m_frame.get();
    }

    QMenu *topMenu(const QString &title)
    {
        for (QAction *a : frame()->menuBar()->actions()) {
            if (a->text() == title && a->menu())
                return a->menu();
        }
        return nullptr;
    }

    // Where each item's text ends, in the face the menu draws with, by item text.
    static QMap<QString, int> textEnds(QMenu *menu)
    {
        menu->ensurePolished();
        const QFontMetrics metrics(menu->font());
        QMap<QString, int> ends;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator() && !a->menu())
                ends.insert(a->text().simplified(), metrics.horizontalAdvance(a->text()));
        }
        return ends;
    }

    std::unique_ptr<CMainFrame> m_frame;
    QStringList messages;
};

TEST_F(StandardWidgets, PaddedMenuTextsOfDifferentLengthsEndAtTheSameX)
{
    // Four, two and three characters, one with Latin letters and a full stop (a blank).
    settings(QStringLiteral("[menue]\nmen32788=人事档案^\nmen32789=工资^\nmen32790=A1.月报表^\n"));
    QMenu *menu = frame()->screenMenu(2);
    frame()->OnShowPopupMenu(menu);
    menu->ensurePolished(); // as before it shows
    EXPECT_EQ(QFontInfo(menu->font()).family(), QFontInfo(MenuTextFont()).family());

    const QMap<QString, int> ends = textEnds(menu);
    ASSERT_EQ(ends.size(), 3);
    EXPECT_EQ(ends.value(QStringLiteral("工资 ^")), ends.value(QStringLiteral("人事档案 ^")));
    EXPECT_EQ(ends.value(QStringLiteral("A1 月报表 ^")), ends.value(QStringLiteral("人事档案 ^")));

    // The two fixed items padded by the same rule end there as well.
    QMenu *tools = topMenu(QStringLiteral("用户工具"));
    QMenu *dev = topMenu(QStringLiteral("开发工具"));
    ASSERT_TRUE(tools && dev);
    frame()->OnShowPopupMenu(tools);
    frame()->OnShowPopupMenu(dev);
    EXPECT_EQ(textEnds(tools).value(QStringLiteral("打印设置 ^")),
              ends.value(QStringLiteral("人事档案 ^")));
    EXPECT_EQ(textEnds(dev).value(QStringLiteral("数据字典型管理 ^")),
              ends.value(QStringLiteral("人事档案 ^")));
}

TEST_F(StandardWidgets, TheAccountsKeyHintsStandInOneColumn)
{
    g_recordset = ado::Recordset::create();
    g_connection = ado::Connection::create();
    g_command = ado::Command::create();
    serctrl accounts; // without a database its list fails with its message
    std::unique_ptr<QMenu> menu(accounts.createPopupMenu(nullptr));
    menu->ensurePolished(); // as before it shows
    EXPECT_EQ(QFontInfo(menu->font()).family(), QFontInfo(MenuTextFont()).family());
    const QMap<QString, int> ends = textEnds(menu.get());
    ASSERT_EQ(ends.size(), 4);
    for (auto it = ends.begin(); it != ends.end(); ++it)
        EXPECT_EQ(it.value(), ends.first()) << it.key().toStdString();
}

TEST_F(StandardWidgets, PrinterSetUpHasNoPageRangeAndNoPrintToFile)
{
    bool shown = false;
    whenShown<QPrintDialog>([&](QPrintDialog *dlg) {
        shown = true;
        auto *buttons = dlg->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(buttons);
        // The options page open, where Qt keeps the page range.
        for (QAbstractButton *b : buttons->buttons()) {
            if (buttons->buttonRole(b) == QDialogButtonBox::ResetRole)
                b->click();
        }
        QCoreApplication::processEvents();
        auto *tabs = dlg->findChild<QTabWidget *>(QStringLiteral("tabs"));
        ASSERT_TRUE(tabs);
        EXPECT_TRUE(tabs->isVisibleTo(dlg));
        QWidget *range = dlg->findChild<QWidget *>(QStringLiteral("gbPrintRange"));
        ASSERT_TRUE(range);
        EXPECT_FALSE(range->isVisibleTo(dlg));

        auto *printers = dlg->findChild<QComboBox *>(QStringLiteral("printers"));
        ASSERT_TRUE(printers);
        for (int i = 0; i < printers->count(); ++i)
            EXPECT_FALSE(printers->itemText(i).contains(QStringLiteral("PDF"))) << i;
        auto *file = dlg->findChild<QLineEdit *>(QStringLiteral("filename"));
        EXPECT_TRUE(!file || !file->isVisibleTo(dlg));

        // Nothing is printed from here: the set-up is accepted with OK.
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        dlg->reject();
    });
    EXPECT_TRUE(frame()->routeCommand(ID_PRINT_SETUP));
    EXPECT_TRUE(shown);
}

TEST_F(StandardWidgets, APaneWithoutContentIsAnEmptySurfaceOfTheLooksColour)
{
    InstallLook(DEFAULT_APPLICATION_LOOK, nullptr);
    const QColor window = LookPalette(LookById(DEFAULT_APPLICATION_LOOK)).color(QPalette::Window);
    for (const QMetaObject *pane :
         {&FormPane::staticMetaObject, &tarntree::staticMetaObject, &Sdateform::staticMetaObject,
          &inrecord::staticMetaObject}) {
        // The piece-work entry has its fields: its surface shows right of them.
        const int firstX = pane == &inrecord::staticMetaObject ? 220 : 0;
        std::unique_ptr<QObject> object(pane->newInstance(Q_ARG(QWidget *, nullptr)));
        auto *widget = qobject_cast<QWidget *>(object.get());
        ASSERT_TRUE(widget) << pane->className();
        widget->resize(240, 120);
        const QImage image = widget->grab().toImage();
        int others = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = firstX; x < image.width(); ++x)
                others += image.pixelColor(x, y) != window;
        }
        EXPECT_EQ(others, 0) << pane->className();
    }
}

} // namespace
