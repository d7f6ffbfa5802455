/*
 * Opens screens through the global open request and checks the frame that results: which pane
 * stands in which splitter cell, how stored shares become pixel sizes, and what closing writes
 * back. Control mostly runs from open() through showAt() to CloseScreen(), and the settings file
 * is then read back. The request, the client rectangle, the pane class table and the message box
 * hook are globals, so the fixture sets them before a test and clears most of them afterwards. The
 * settings file outlives a frame, which lets a second frame in the same test pick up what the
 * first one saved.
 */
#include "CChildFrame.h"

#include "AppFolder.h"
#include "MessageBox.h"
#include "FormPane.h"
#include "Globals.h"
#include "IniFiles.h"
#include "Messages.h"
#include "TestSupport.h"

#include "grid/GridFormPane.h"
#include "grid/Sgridform.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kCommand = 32773;
// Must carry the same number as kCommand, because the frame builds its settings name from the
// command id. A test that opens another command gets another file, which child() does not read.
const QString kScreenFile = QStringLiteral("dtmf32773");

class ChildFrame : public AppFolderTest
{
protected:
    // The base set-up runs first because inifo() and dir belong to it. The asserts are fatal, so
    // if a template can't be read or written the test body is skipped instead of failing later for
    // a misleading reason.
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The screens' grid panes load at start; without a login their show step reports
        // the failure in a message box, which would wait for a click.
        SetMessageBoxHook([](const QString &) {});
        // The sizes of a frame that has not been shown are derived from this rectangle, so the
        // pixel numbers in the geometry tests hold only for 1000 by 600.
        g_mdiClientRect = QRect(0, 0, 1000, 600);
        // Cleared so that a class left by an earlier test can't satisfy the layout test, which
        // compares these entries with the panes just created.
        for (auto &c : g_paneClasses)
            c = nullptr;
        // The delivered template, as start-up copies it into the working folder.
        const QByteArray tmpl =
            testsupport::readFile(testsupport::sourceDir() + "/appdir/inifo1/dtmodini.ini");
        ASSERT_FALSE(tmpl.isEmpty());
        ASSERT_TRUE(testsupport::writeFile(inifo("dtmodini.ini"), tmpl));
        // The card template, which the new-employee form of layout 8 copies when it starts
        // (without it the screen closes).
        const QByteArray card =
            testsupport::readFile(testsupport::sourceDir() + "/appdir/report/word.docx");
        ASSERT_FALSE(card.isEmpty());
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/report/word.docx", card));
    }
    // Undoes the globals before the base class takes its own set-up down, so that the next fixture
    // starts without this request, rectangle or message hook.
    void TearDown() override
    {
        g_openScreenRequest.clear();
        g_mdiClientRect = QRect();
        SetMessageBoxHook({});
        AppFolderTest::TearDown();
    }

    // Create() takes no arguments, so the whole request has to stand in the global before the
    // call. Command 32773 gives the grid names mf32773 and ms32773. The result can be null, which
    // is why callers assert it before use; the initial update runs only on a real frame.
    static std::unique_ptr<CChildFrame> open(int layout, int command = kCommand)
    {
        g_openScreenRequest.caption = QStringLiteral("项目%1").arg(command);
        g_openScreenRequest.layout = layout;
        g_openScreenRequest.commandId = command;
        g_openScreenRequest.mainGridName = QStringLiteral("mf%1").arg(command);
        g_openScreenRequest.subGridName = QStringLiteral("ms%1").arg(command);
        g_openScreenRequest.dateKind = QStringLiteral("2");
        g_openScreenRequest.dateTitle = QStringLiteral("月份");
        std::unique_ptr<CChildFrame> frame(CChildFrame::Create());
        if (frame)
            frame->InitialUpdateFrame();
        return frame;
    }

    // Qt holds back the resize event of a hidden widget until it is shown. Pumping events
    // afterwards means the splitters have their final sizes when the caller reads them.
    static void showAt(CChildFrame &frame, int w, int h)
    {
        frame.resize(w, h);
        frame.show();
        QCoreApplication::processEvents();
    }

    // A missing pane reads as "null", so a comparison fails with a readable text and does not
    // dereference a null pointer.
    static QString className(const QObject *o)
    {
        return o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("null");
    }

    static QString child(const QString &key)
    {
        return GetIniStringRaw(kScreenFile, QStringLiteral("child"), key, QString());
    }
};

// ---- layouts --------------------------------------------------------------------------

struct LayoutCase
{
    // Becomes the last part of the test name. GoogleTest accepts only letters, digits and
    // underscores there and needs each name to be unique, hence "layoutMinus1" for -1.
    const char *name;
    int layout;
    const char *pane1, *pane2, *pane3, *pane4;
};

// The last two rows use numbers outside 0 to 13 and expect the panes of layout 0, which pins the
// fallback on both sides of the range.
const LayoutCase kLayoutCases[] = {
    {"layout0", 0, "Sgridform", "tarnhtm1", "tarntree", "Sdateform"},
    {"layout1", 1, "tarnhtm", "Sgridform1", "tarntree", "Sdateform"},
    {"layout2", 2, "Sgridform", "Sgridform1", "tarntree", "Sdateform"},
    {"layout3", 3, "tarnhtm", "tarnhtm1", "tarntree", "Sdateform"},
    {"layout4", 4, "Sgridform", "Sgridform1", "tarnhtm", "tarnhtm1"},
    {"layout5", 5, "Sgridform", "Sgridform1", "tarnhtm", "tarntree"},
    {"layout6", 6, "Sgridform", "tarnhtm1", "tarnhtm", "Sdateform"},
    {"layout7", 7, "Sgridform", "tarnhtm1", "inrecord", "tarnhtm"},
    {"layout8", 8, "personin", "Sgridform1", "tarntree", "Sdateform"},
    {"layout9", 9, "perchang", "Sgridform1", "tarntree", "Sdateform"},
    {"layout10", 10, "Sgridform", "tarntree", "tarntree1", "Sdateform"},
    {"layout11", 11, "morder", "Sgridform1", "tarntree", "Sdateform"},
    {"layout12", 12, "mcertif", "tarnhtm1", "tarntree", "Sdateform"},
    {"layout13", 13, "Sgridform", "mcertif", "tarntree", "Sdateform"},
    {"layout42", 42, "Sgridform", "tarnhtm1", "tarntree", "Sdateform"},
    {"layoutMinus1", -1, "Sgridform", "tarnhtm1", "tarntree", "Sdateform"},
};

// GoogleTest finds this overload by argument type and prints the case name in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class ChildFrameLayout : public ChildFrame, public ::testing::WithParamInterface<LayoutCase>
{
};

// Runs once for each row of kLayoutCases. The class names are compared first, then the position of
// each pane in the splitters, since the right panes could still stand in the wrong cells.
TEST_P(ChildFrameLayout, PanesStandWhereTheLayoutPutsThem)
{
    const LayoutCase &c = GetParam();
    auto frame = open(c.layout);
    ASSERT_TRUE(frame);
    EXPECT_EQ(className(frame->m_pane1), c.pane1);
    EXPECT_EQ(className(frame->m_pane2), c.pane2);
    EXPECT_EQ(className(frame->m_pane3), c.pane3);
    EXPECT_EQ(className(frame->m_pane4), c.pane4);

    if (c.layout == 10) {
        // A grid pane beside a column of three rows: date pane, first and second tree pane.
        EXPECT_EQ(frame->m_splitRight, nullptr);
        // In this layout m_splitLeft is the second widget of the main splitter, so despite its
        // name it forms the right-hand column.
        EXPECT_EQ(frame->m_splitMain->widget(0), frame->m_pane1);
        EXPECT_EQ(frame->m_splitMain->widget(1), frame->m_splitLeft);
        ASSERT_EQ(frame->m_splitLeft->count(), 3);
        EXPECT_EQ(frame->m_splitLeft->widget(0), frame->m_pane4);
        EXPECT_EQ(frame->m_splitLeft->widget(1), frame->m_pane2);
        EXPECT_EQ(frame->m_splitLeft->widget(2), frame->m_pane3);
    } else {
        EXPECT_EQ(frame->m_splitMain->widget(0), frame->m_splitLeft);
        EXPECT_EQ(frame->m_splitMain->widget(1), frame->m_splitRight);
        EXPECT_EQ(frame->m_splitLeft->widget(0), frame->m_pane1);
        EXPECT_EQ(frame->m_splitLeft->widget(1), frame->m_pane2);
        // The right column is not in number order: pane 4 stands above pane 3.
        EXPECT_EQ(frame->m_splitRight->widget(0), frame->m_pane4);
        EXPECT_EQ(frame->m_splitRight->widget(1), frame->m_pane3);
        // The table is indexed by pane number minus one, not by screen position. Comparing
        // pointers is enough because a class has a single static meta-object.
        EXPECT_EQ(g_paneClasses[0], frame->m_pane1->metaObject());
        EXPECT_EQ(g_paneClasses[1], frame->m_pane2->metaObject());
        EXPECT_EQ(g_paneClasses[2], frame->m_pane3->metaObject());
        EXPECT_EQ(g_paneClasses[3], frame->m_pane4->metaObject());
    }
    EXPECT_EQ(frame->activePane(), frame->m_pane1);

    // The initial update bound every grid-form pane to its settings name.
    for (FormPane *pane : {frame->m_pane1, frame->m_pane2, frame->m_pane3, frame->m_pane4}) {
        // The cast yields null for tree, web and date panes, so the loop passes over them.
        if (auto *form = qobject_cast<GridFormPane *>(pane)) {
            EXPECT_EQ(form->m_frame, frame.get());
            // The name follows the class, not the position: only Sgridform1 gets the sub grid
            // name. In layout 13, for example, a grid-form pane in second place still has to carry
            // mf32773.
            EXPECT_EQ(form->m_name, className(form) == "Sgridform1" ? "ms32773" : "mf32773")
                << qPrintable(className(form));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, ChildFrameLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChildFrame, CopiesTheRequestAndKeepsItsOwnCopy)
{
    auto frame = open(42, 32790);
    ASSERT_TRUE(frame);
    // Emptying the global before the checks proves that the frame holds copies; a frame that still
    // read the request would now show empty values.
    g_openScreenRequest.clear();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("项目32790"));
    EXPECT_EQ(frame->m_layout, 42);
    // The requested number is kept as it came, while effectiveLayout() maps the unknown 42 to 0.
    // Code that chooses by layout has to use the mapped value.
    EXPECT_EQ(frame->effectiveLayout(), 0);
    EXPECT_EQ(frame->m_commandId, 32790);
    EXPECT_EQ(frame->m_mainGridName, QStringLiteral("mf32790"));
    EXPECT_EQ(frame->m_subGridName, QStringLiteral("ms32790"));
    EXPECT_EQ(frame->m_dateKind, QStringLiteral("2"));
    EXPECT_EQ(frame->m_dateTitle, QStringLiteral("月份"));
    EXPECT_EQ(frame->screenSettingsName(), QStringLiteral("dtmf32790"));
    EXPECT_TRUE(frame->m_date.isEmpty());
    EXPECT_TRUE(frame->m_treeFilter.isEmpty());
    EXPECT_FALSE(frame->m_partialSelection);
}

TEST_F(ChildFrame, InitialUpdateComesOnceAfterAllPanesExist)
{
    // Goes without open(), which would already have run the initial update; the grid names have to
    // be looked at between creation and that update.
    g_openScreenRequest.layout = 2;
    g_openScreenRequest.mainGridName = QStringLiteral("mf32773");
    g_openScreenRequest.subGridName = QStringLiteral("ms32773");
    std::unique_ptr<CChildFrame> frame(CChildFrame::Create());
    ASSERT_TRUE(frame);
    // The plain cast relies on layout 2, where panes 1 and 2 are both grid forms.
    auto *grid = static_cast<GridFormPane *>(frame->m_pane1);
    auto *second = static_cast<GridFormPane *>(frame->m_pane2);
    EXPECT_TRUE(grid->m_name.isEmpty());
    frame->InitialUpdateFrame();
    EXPECT_EQ(grid->m_name, QStringLiteral("mf32773"));
    EXPECT_EQ(second->m_name, QStringLiteral("ms32773"));
    // Changing the frame's name before the second call makes a repeated binding visible: if the
    // update ran again, the grid would become mf1.
    frame->m_mainGridName = QStringLiteral("mf1");
    frame->InitialUpdateFrame();
    EXPECT_EQ(grid->m_name, QStringLiteral("mf32773"));
}

// ---- geometry -------------------------------------------------------------------------

TEST_F(ChildFrame, InitialSizesComeFromTheMdiClientArea)
{
    // The frame is never shown here, so these are the starting sizes: 800 of 1000 wide, 390 of 600
    // (0.65) for the left column and 180 of 600 (0.3) for the right. They differ from the default
    // shares that the closing tests find after a show.
    auto frame = open(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(1000, 600));
    EXPECT_EQ(frame->m_splitMain->sizes().value(0), 800);
    EXPECT_EQ(frame->m_splitLeft->sizes().value(0), 390);
    EXPECT_EQ(frame->m_splitRight->sizes().value(0), 180);

    // A second command number gives this frame its own settings name. The date row starts with 60
    // of 600 pixels (0.1) and the row below it with 240 (0.4).
    auto tenth = open(10, 32774);
    ASSERT_TRUE(tenth);
    EXPECT_EQ(tenth->m_splitMain->sizes().value(0), 800);
    EXPECT_EQ(tenth->m_splitLeft->sizes().value(0), 60);
    EXPECT_EQ(tenth->m_splitLeft->sizes().value(1), 240);
}

TEST_F(ChildFrame, SavedSharesApplyAtEveryResize)
{
    WriteIniString(kScreenFile, "child", "f1w", "0.5");
    WriteIniString(kScreenFile, "child", "f1h", "0.25");
    auto frame = open(2);
    ASSERT_TRUE(frame);
    // Larger and smaller sizes alternate to show that each resize starts again from the stored
    // share, not from the previous pixels. At 800 by 400 the expected sizes are 400, 100 and 80;
    // at 640 by 480 they are 320, 120 and 96.
    for (QSize size : {QSize(800, 400), QSize(1200, 700), QSize(640, 480)}) {
        showAt(*frame, size.width(), size.height());
        // Fatal, because a minimum size that held the frame larger would make the expected pixels
        // below meaningless.
        ASSERT_EQ(frame->size(), size);
        EXPECT_EQ(frame->m_splitMain->sizes().value(0), size.width() / 2) << size.width();
        EXPECT_EQ(frame->m_splitLeft->sizes().value(0), int(0.25 * size.height()));
        // f3h is missing: its default.
        EXPECT_EQ(frame->m_splitRight->sizes().value(0), int(0.2 * size.height()));
    }
}

TEST_F(ChildFrame, ShareThatIsNotANumberGivesNoWidth)
{
    // Text without a number counts as 0, which leaves the left column no width. A share of 7 asks
    // for 3500 of 500 pixels, which the splitter cuts down to what is there.
    WriteIniString(kScreenFile, "child", "f1w", "abc");
    WriteIniString(kScreenFile, "child", "f1h", "7");
    auto frame = open(0);
    ASSERT_TRUE(frame);
    showAt(*frame, 900, 500);
    EXPECT_EQ(frame->m_splitMain->sizes().value(0), 0);
    // Only a lower bound, since the splitter handle takes some of the 900 pixels.
    EXPECT_GT(frame->m_splitMain->sizes().value(1), 850);
    // More than the whole height: pane 1 takes all, pane 2 nothing.
    EXPECT_EQ(frame->m_splitLeft->sizes().value(1), 0);
}

TEST_F(ChildFrame, Layout10RowsFollowF2hAndF4h)
{
    WriteIniString(kScreenFile, "child", "f2h", "0.3");
    auto frame = open(10);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 500);
    // f2h belongs to the first row and f4h to the second: 0.3 and 0.4 of 500 give 150 and 200. The
    // third row has no share of its own here and takes what remains after the handles.
    const QList<int> rows = frame->m_splitLeft->sizes();
    EXPECT_EQ(rows.value(0), 150);
    EXPECT_EQ(rows.value(1), 200); // f4h default 0.4
    EXPECT_GT(rows.value(2), 100);
}

struct ShareCase
{
    const char *name;
    const char *text;
    double value;
};

// The conversion reads the longest numeric start: leading blanks are skipped and "0.3x" stops at
// the x. Text with no number at its start gives 0, and so do inf, nan and the overflowing 1e999,
// so no infinite or undefined share can reach the size calculation. Negative values pass through
// unchanged.
const ShareCase kShareCases[] = {
    {"plain", "0.85", 0.85},
    {"blanksAndTrailingText", "  0.3x", 0.3},
    {"sign", "+0.5", 0.5},
    {"negative", "-0.25", -0.25},
    {"leadingPoint", ".5", 0.5},
    {"exponent", "5e-1", 0.5},
    {"letters", "abc", 0.0},
    {"empty", "", 0.0},
    {"doubleSign", "--5", 0.0},
    {"notFinite", "inf", 0.0},
    {"notANumber", "nan", 0.0},
    {"overflow", "1e999", 0.0},
    {"chinese", "零点五", 0.0},
};

void PrintTo(const ShareCase &c, std::ostream *os) { *os << c.name; }

// Derives directly from the GoogleTest class because the conversion needs neither the working
// folder nor a frame.
class ChildFrameShare : public ::testing::TestWithParam<ShareCase>
{
};

TEST_P(ChildFrameShare, ReadsLikeADecimalConversion)
{
    EXPECT_DOUBLE_EQ(ShareValue(QString::fromUtf8(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, ChildFrameShare, ::testing::ValuesIn(kShareCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- closing and the screen settings file ---------------------------------------------

// Drags the handle between the first two widgets of a vertical splitter so that the first
// one ends up height pixels high.
void dragFirstRowTo(QSplitter *splitter, int height)
{
    // Handle 0 of a QSplitter is always hidden; the handle between the first two widgets has index
    // 1.
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The handle's y is the present height of the first row, so the difference is the distance to
    // drag. With the handle at 480 and a wanted height of 420 the target lies 60 pixels above the
    // grip.
    const QPoint target = grip + QPoint(0, height - handle->y());
    // Built by hand so that the event reports the left button as held; a splitter handle ignores
    // moves without it.
    QMouseEvent move(QEvent::MouseMove, target, handle->mapToGlobal(target), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
}

TEST_F(ChildFrame, FirstCloseMakesTheFileFromTheTemplateAndSavesTheShares)
{
    auto frame = open(0);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    ASSERT_TRUE(frame->CloseScreen());
    EXPECT_FALSE(frame->isVisible());

    const QByteArray bytes = testsupport::readFile(inifo("dtmf32773.ini"));
    // Only the head of the file is compared, because closing writes the id and the shares into the
    // copy.
    EXPECT_TRUE(bytes.startsWith(testsupport::readFile(inifo("dtmodini.ini")).left(20)));
    EXPECT_EQ(GetIniStringRaw(kScreenFile, "fileini", "id", ""), QStringLiteral("mf32773"));
    // Shares are stored as text with two decimals, so 480 of 600 pixels becomes "0.80" with its
    // trailing zero, not "0.8".
    EXPECT_EQ(child("f1w"), QStringLiteral("0.85"));
    EXPECT_EQ(child("f1h"), QStringLiteral("0.80"));
    EXPECT_EQ(child("f3h"), QStringLiteral("0.20"));
}

TEST_F(ChildFrame, DraggedProportionIsSavedAndOpensTheNextScreen)
{
    auto frame = open(2);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    // 420 of 600 pixels is saved as 0.70, and the next screen, only 500 high, turns that into 350.
    // The different height shows that a proportion is stored and not a pixel count.
    dragFirstRowTo(frame->m_splitLeft, 420);
    ASSERT_EQ(frame->m_splitLeft->sizes().value(0), 420);
    ASSERT_TRUE(frame->CloseScreen());
    EXPECT_EQ(child("f1h"), QStringLiteral("0.70"));

    auto next = open(2);
    ASSERT_TRUE(next);
    showAt(*next, 1000, 500);
    EXPECT_EQ(next->m_splitLeft->sizes().value(0), 350);
}

TEST_F(ChildFrame, Layout10SavesBothRowsOfTheRightColumn)
{
    auto frame = open(10);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    // The first row is saved as f2h (180 of 600 is 0.30) and the second as f4h (300 of 600 is
    // 0.50), the same keys that set these rows on opening.
    frame->m_splitLeft->setSizes({180, 300, 100});
    ASSERT_TRUE(frame->CloseScreen());
    EXPECT_EQ(child("f2h"), QStringLiteral("0.30"));
    EXPECT_EQ(child("f4h"), QStringLiteral("0.50"));
}

// One starting state of the settings file and what must stand in it after a close.
struct SettingsFileCase
{
    const char *name;
    const char *before; // UTF-8 text of dtmf32773.ini, or null for no file
    const char *id;     // [fileini] id after the close
    const char *sort;   // [date] sort after the close
};

// Only a missing file is made from the template; a file without an id gets one and keeps its
// other keys (the date, tree and web settings of the screen).
const SettingsFileCase kSettingsFileCases[] = {
    {"noFile", nullptr, "mf32773", ""},
    {"withoutId", "[date]\r\nsort=3\r\n[child]\r\nchilsort=2\r\n", "mf32773", "3"},
    {"emptyId", "[fileini]\r\nid=\r\n[date]\r\nsort=3\r\n", "mf32773", "3"},
    {"withId", "[fileini]\r\nid=dtmf32773\r\n[date]\r\nsort=3\r\n", "dtmf32773", "3"},
    {"brokenLines", "\x01\x02garbage\r\n[date\r\nsort=3\r\n=\r\n", "mf32773", "3"},
};

void PrintTo(const SettingsFileCase &c, std::ostream *os) { *os << c.name; }

class ChildFrameSettingsFile : public ChildFrame,
                               public ::testing::WithParamInterface<SettingsFileCase>
{
};

// An id that is already there is kept even if it differs from the main grid name, while an empty
// one counts as missing. The broken file also shows that a section header without its closing
// bracket still opens its section, and that unreadable lines survive the rewrite.
TEST_P(ChildFrameSettingsFile, MadeFromTheTemplateOnlyWhenMissingAndGivenAnId)
{
    const SettingsFileCase &c = GetParam();
    if (c.before) {
        ASSERT_TRUE(testsupport::writeCp936(inifo("dtmf32773.ini"), QString::fromUtf8(c.before)));
    }
    // Layout 3 has no pane that is asked on closing, so nothing but the file handling decides the
    // result.
    auto frame = open(3);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    ASSERT_TRUE(frame->CloseScreen());

    EXPECT_EQ(GetIniStringRaw(kScreenFile, "fileini", "id", ""), QString::fromUtf8(c.id));
    EXPECT_EQ(GetIniStringRaw(kScreenFile, "date", "sort", ""), QString::fromUtf8(c.sort));
    EXPECT_EQ(child("f1w"), QStringLiteral("0.85"));
    if (!c.before) { // the template's own value
        EXPECT_EQ(child("chilsort"), QStringLiteral("0"));
    } else if (QByteArray(c.before).contains("chilsort=2")) {
        EXPECT_EQ(child("chilsort"), QStringLiteral("2"));
    }
    // A null text makes an empty QByteArray, so the case without a file passes this check by.
    if (QByteArray(c.before).contains("garbage")) {
        EXPECT_TRUE(testsupport::readFile(inifo("dtmf32773.ini")).contains("garbage"));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ChildFrameSettingsFile, ::testing::ValuesIn(kSettingsFileCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChildFrame, MissingTemplateStillGivesAnIdAndTheShares)
{
    // Removed after the set-up has put it there. With nothing to copy, writing the keys alone has
    // to bring the settings file into being.
    ASSERT_TRUE(QFile::remove(inifo("dtmodini.ini")));
    auto frame = open(0);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    ASSERT_TRUE(frame->CloseScreen());
    EXPECT_EQ(GetIniStringRaw(kScreenFile, "fileini", "id", ""), QStringLiteral("mf32773"));
    EXPECT_EQ(child("f1w"), QStringLiteral("0.85"));
}

TEST_F(ChildFrame, ReadOnlyTemplateGivesAWritableFile)
{
    // QFile::copy passes the source's permissions on to the copy, so a read-only template could
    // lead to a settings file that refuses the id and the shares. Finding both after the close
    // shows that they were written.
    QFile::setPermissions(inifo("dtmodini.ini"), QFile::ReadOwner | QFile::ReadUser);
    auto frame = open(0);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    ASSERT_TRUE(frame->CloseScreen());
    EXPECT_EQ(GetIniStringRaw(kScreenFile, "fileini", "id", ""), QStringLiteral("mf32773"));
    EXPECT_EQ(child("f1h"), QStringLiteral("0.80"));
}

// ---- the close check ------------------------------------------------------------------

struct CloseCase
{
    const char *name;
    int layout;
    std::vector<int> asked; // pane numbers, in the order they are asked
};

// Which panes are asked depends on the layout and not only on the pane class: Sgridform1 is asked
// in layout 8 but not in layout 11, though it is pane 2 in both. Layout 3 has nobody to ask and
// closes at once.
const CloseCase kCloseCases[] = {
    {"layout0", 0, {1}},       {"layout1", 1, {2}},       {"layout2", 2, {1, 2}},
    {"layout3", 3, {}},        {"layout4", 4, {1, 2}},    {"layout5", 5, {1, 2}},
    {"layout6", 6, {1}},       {"layout7", 7, {1}},       {"layout8", 8, {2}},
    {"layout9", 9, {2}},       {"layout10", 10, {1}},     {"layout11", 11, {1}},
    {"layout12", 12, {1}},     {"layout13", 13, {1, 2}},  {"layout42", 42, {1}},
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

class ChildFrameClose : public ChildFrame, public ::testing::WithParamInterface<CloseCase>
{
protected:
    // Makes every grid-form pane of the frame log its number when asked and answer as
    // refuses says.
    static void instrument(CChildFrame &frame, std::vector<int> &log, int refusingPane)
    {
        // Pane n sits at index n - 1, so the log holds the pane numbers used in kCloseCases. The
        // log is captured by reference and has to be alive whenever the frame is closed later.
        FormPane *panes[] = {frame.m_pane1, frame.m_pane2, frame.m_pane3, frame.m_pane4};
        for (int n = 1; n <= 4; ++n) {
            // Only grid forms have the test hook; a pane of another kind would leave no trace in
            // the log.
            if (auto *form = qobject_cast<GridFormPane *>(panes[n - 1])) {
                form->m_closeCheckForTest = [&log, n, refusingPane] {
                    log.push_back(n);
                    return n != refusingPane;
                };
            }
        }
    }
};

TEST_P(ChildFrameClose, AsksExactlyTheListedPanesInOrder)
{
    const CloseCase &c = GetParam();
    auto frame = open(c.layout);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    std::vector<int> log;
    // Pane numbers start at 1, so 0 matches none and every check agrees.
    instrument(*frame, log, 0);
    EXPECT_TRUE(frame->CloseScreen());
    EXPECT_EQ(log, c.asked);
    EXPECT_FALSE(frame->isVisible());
}

TEST_P(ChildFrameClose, ARefusingPaneKeepsTheScreenOpenAndSavesNothing)
{
    const CloseCase &c = GetParam();
    // Known values are stored beforehand, so that a save which should not happen would show up as
    // a changed share.
    WriteIniString(kScreenFile, "fileini", "id", "mf32773");
    WriteIniString(kScreenFile, "child", "f1w", "0.33");
    WriteIniString(kScreenFile, "child", "f2h", "0.33");
    // Each listed pane gets its turn to refuse, with a fresh frame. In layout 2 the first round
    // logs only pane 1 and the second logs 1 and 2. An empty list leaves the loop without a round.
    for (size_t i = 0; i < c.asked.size(); ++i) {
        auto frame = open(c.layout);
        ASSERT_TRUE(frame);
        showAt(*frame, 1000, 600);
        frame->m_splitMain->setSizes({500, 500});
        // Only layout 10 has three rows; QSplitter ignores the surplus value in the others.
        frame->m_splitLeft->setSizes({100, 100, 100});
        std::vector<int> log;
        instrument(*frame, log, c.asked[i]);
        EXPECT_FALSE(frame->CloseScreen());
        EXPECT_TRUE(frame->isVisible());
        // Asking stops at the refusal.
        EXPECT_EQ(log, std::vector<int>(c.asked.begin(), c.asked.begin() + i + 1));
        EXPECT_EQ(child("f1w"), QStringLiteral("0.33"));
        EXPECT_EQ(child("f2h"), QStringLiteral("0.33"));
    }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, ChildFrameClose, ::testing::ValuesIn(kCloseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChildFrame, ClosingTheSubWindowGoesThroughTheCloseCheck)
{
    QMdiArea area;
    area.setViewMode(QMdiArea::TabbedView);
    area.resize(1000, 600);
    area.show();
    WriteIniString(kScreenFile, "fileini", "id", "mf32773");
    WriteIniString(kScreenFile, "child", "f1w", "0.33");
    auto frame = open(2);
    ASSERT_TRUE(frame);
    CChildFrame *raw = frame.release(); // the sub-window owns it from here
    QMdiSubWindow *sub = area.addSubWindow(raw);
    sub->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("项目32773"));

    // Moves the split away from the stored 0.33, so a refused close that saved anyway would be
    // noticed, and the accepted one later has to write 0.50.
    raw->m_splitMain->setSizes({raw->width() / 2, raw->width() / 2});
    bool refuse = true;
    int asked = 0;
    static_cast<GridFormPane *>(raw->m_pane2)->m_closeCheckForTest = [&] {
        ++asked;
        return !refuse;
    };
    area.closeActiveSubWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(child("f1w"), QStringLiteral("0.33"));

    refuse = false;
    // addSubWindow() creates a sub-window that deletes itself on closing. The QPointer turns null
    // when that happens, whereas sub and raw must not be used any more.
    QPointer<QMdiSubWindow> watch(sub);
    area.closeActiveSubWindow();
    // Deferred deletes are not carried out by a plain processEvents() call at this level, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(child("f1w"), QStringLiteral("0.50"));
}

TEST_F(ChildFrame, ACloseCheckThatFailsKeepsTheScreen)
{
    auto frame = open(0);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    // The return type has to be spelled out: a body that only throws would otherwise be deduced as
    // void and not fit the hook.
    static_cast<GridFormPane *>(frame->m_pane1)->m_closeCheckForTest = []() -> bool {
        throw std::runtime_error("broken check");
    };
    // The exception must end inside CloseScreen() and count as a refusal; if it escaped, it would
    // abort the test before the visibility check.
    EXPECT_FALSE(frame->CloseScreen());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ChildFrame, CloseCommandsAndThePostedCloseReachTheCheck)
{
    // The 0 is no command; it selects the posted close message in the branch below, so all four
    // ways share the same checks.
    for (int id : {CChildFrame::ID_FILE_CLOSE, CChildFrame::ID_TOOL_CLOSE,
                   CChildFrame::ID_SCREEN_CLOSE, 0}) {
        auto frame = open(0);
        ASSERT_TRUE(frame);
        showAt(*frame, 1000, 600);
        int asked = 0;
        static_cast<GridFormPane *>(frame->m_pane1)->m_closeCheckForTest = [&] {
            ++asked;
            return true;
        };
        if (id)
            PostCommand(frame.get(), id);
        else
            PostSimple(frame.get(), WM_CLOSE_POSTED);
        EXPECT_EQ(asked, 0); // posted: nothing has run yet
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 1) << id;
        EXPECT_FALSE(frame->isVisible()) << id;
    }
}

TEST_F(ChildFrame, DesignMenuIsForTheDesignerAndTheOtherCommandIsConsumed)
{
    auto frame = open(0);
    ASSERT_TRUE(frame);
    CommandState state;
    g_userName = QStringLiteral("张三");
    // For an ordinary user the command is handled but disabled. onCommand() still answers true, so
    // the frame keeps the command and does not pass it on.
    frame->updateCommand(CChildFrame::ID_DESIGN_MENU, state);
    EXPECT_TRUE(state.handled);
    EXPECT_FALSE(state.enabled);
    EXPECT_TRUE(frame->onCommand(CChildFrame::ID_DESIGN_MENU));

    g_userName = DESIGNER_ACCOUNT;
    // A fresh state, so that the flags set by the first call can't decide the second check.
    state = CommandState();
    frame->updateCommand(CChildFrame::ID_DESIGN_MENU, state);
    EXPECT_TRUE(state.enabled);

    showAt(*frame, 800, 500);
    EXPECT_TRUE(frame->onCommand(CChildFrame::ID_CONSUMED_32940));
    EXPECT_TRUE(frame->isVisible());
    // False tells the caller that the frame did not take the command, which leaves it free for a
    // pane.
    EXPECT_FALSE(frame->onCommand(32856)); // a pane's command: not the frame's
}

// ---- pane messages --------------------------------------------------------------------

class MessageLog : public QObject
{
public:
    QStringList entries;

protected:
    // Writes one entry per form action: class name, code and, if present, the text, as in
    // "tarntree 3". Returning false lets the event travel on, so the panes still receive what is
    // logged.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == WM_FORMACTION) {
            const auto *fa = static_cast<FormActionEvent *>(e);
            QString entry = QString::fromLatin1(watched->metaObject()->className()) + u' ' +
                            QString::number(fa->code());
            if (!fa->text().isEmpty())
                entry += u' ' + fa->text();
            entries << entry;
        }
        return false;
    }
};

TEST_F(ChildFrame, PostedFormActionsReachTheNamedPanesInOrder)
{
    auto frame = open(10);
    ASSERT_TRUE(frame);
    // The grid pane's own start code comes first.
    QCoreApplication::processEvents();
    // Created only after the pending start events have been delivered, so the log begins with the
    // actions posted below.
    MessageLog log;
    for (FormPane *pane : {frame->m_pane1, frame->m_pane2, frame->m_pane3, frame->m_pane4})
        pane->installEventFilter(&log);

    // The order 1, 3, 2, 4, 3 differs from the pane order on purpose of the check: only a log in
    // posting order can match the expected list, and pane 3 appears twice.
    PostFormAction(frame->m_pane1, FA_LOAD);
    PostFormAction(frame->m_pane3, FA_REQUERY);
    PostFormAction(frame->m_pane2, FA_SHOW);
    PostFormAction(frame->m_pane4, FA_DATE_CHANGED);
    QString text = QStringLiteral("dept='一车间'");
    PostFormAction(frame->m_pane3, FA_PAGE_TEXT, text);
    text.clear(); // the event carries its own copy
    EXPECT_TRUE(log.entries.isEmpty());

    QCoreApplication::processEvents();
    EXPECT_EQ(log.entries, QStringList({"Sgridform 1", "tarntree1 4", "tarntree 3",
                                        "Sdateform 5", "tarntree1 16 dept='一车间'"}));
}

TEST_F(ChildFrame, ActivePaneFollowsTheFocus)
{
    auto frame = open(2);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    // Qt gives a widget real focus only inside the active window; otherwise setFocus() merely
    // notes it for later and the frame would not learn of the change.
    frame->activateWindow();
    frame->m_pane2->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->activePane(), frame->m_pane2);
}

// A look at a four-pane screen: set CORVANE_SHOT_DIR to keep the picture.
TEST_F(ChildFrame, FourPaneScreenPicture)
{
    auto frame = open(2);
    ASSERT_TRUE(frame);
    showAt(*frame, 1000, 600);
    const QImage image = frame->grab().toImage();
    // grab() returns device pixels, so the size matches the frame only at a pixel ratio of 1.
    ASSERT_EQ(image.size(), QSize(1000, 600));
    const QString dir = qEnvironmentVariable("CORVANE_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + "/child-frame.png");
}

} // namespace
