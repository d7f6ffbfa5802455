/*
 * Drives the preview window through toolbar actions, keys and the zoom box, and reads the state
 * back from the viewer and its labels. The pages are laid out first and handed to the viewer
 * before the window is shown. The widgets need a running QApplication, and the key presses go to
 * the frame once it is exposed.
 */
#include "ReportFixtures.h"
#include "report/PreviewFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace report;

namespace {

// Returns the first toolbar label that holds 页, or an empty text when there is none, which then
// fails the caller's comparison.
QString pageText(const ReportViewer &v)
{
    for (QLabel *l : v.toolBar()->findChildren<QLabel *>())
        if (l->text().contains(u'页'))
            return l->text();
    return QString();
}

} // namespace

TEST(PreviewFrame, OpensOverTheRectangleAndPagesForwardAndBack)
{
    auto r = reporttest::groupedReport();
    r->section("GroupHeaderSection1").newPageBefore = true;
    const QRect rect(40, 30, 900, 700);
    // The frame has no parent and is deleted on closing, so a QPointer, which turns null at that
    // moment, keeps track of it.
    QPointer<PreviewFrame> frame = new PreviewFrame(rect);
    ReportViewer *viewer = frame->viewer();
    viewer->setPages(layoutReport(*r, {QDateTime(QDate(2024, 6, 30), QTime(9, 0))}));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_EQ(frame->geometry().size(), rect.size());
    EXPECT_TRUE(frame->isWindow());

    EXPECT_EQ(viewer->currentPage(), 0);
    EXPECT_EQ(pageText(*viewer), QStringLiteral("第 1 页 / 共 3 页"));
    EXPECT_FALSE(viewer->action("previous")->isEnabled());
    viewer->action("next")->trigger();
    EXPECT_EQ(viewer->currentPage(), 1);
    QTest::keyClick(frame, Qt::Key_PageDown);
    EXPECT_EQ(viewer->currentPage(), 2);
    EXPECT_FALSE(viewer->action("next")->isEnabled());
    viewer->nextPage(); // stays on the last page
    EXPECT_EQ(viewer->currentPage(), 2);
    EXPECT_EQ(pageText(*viewer), QStringLiteral("第 3 页 / 共 3 页"));
    QTest::keyClick(frame, Qt::Key_PageUp);
    EXPECT_EQ(viewer->currentPage(), 1);
    viewer->action("first")->trigger();
    EXPECT_EQ(viewer->currentPage(), 0);

    // Zoom: the picture of the page follows (6000 twips at 96 dpi is 400 pixels).
    const QLabel *picture = viewer->findChild<QLabel *>("page");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 400);
    auto *zoom = viewer->findChild<QComboBox *>("zoom");
    zoom->setCurrentIndex(zoom->findData(150));
    // QComboBox sends activated only for a user's choice and not when code sets the index, so the
    // test emits it by hand.
    emit zoom->activated(zoom->currentIndex());
    EXPECT_EQ(viewer->zoom(), 150);
    EXPECT_EQ(picture->width(), 600);

    QApplication::processEvents();
    if (!qEnvironmentVariable("CORVANE_REPORT_OUTPUT").isEmpty()) {
        viewer->setZoom(100);
        frame->grab().save(qEnvironmentVariable("CORVANE_REPORT_OUTPUT") + "/preview.png");
    }

    // Exporting from the preview writes the file the user names.
    QTemporaryDir dir;
    EXPECT_TRUE(viewer->exportTo(dir.filePath("r.xlsx")));
    EXPECT_TRUE(viewer->exportTo(dir.filePath("r.pdf")));
    // QFileInfo gives size 0 for a missing file too, so this checks both that the file exists and
    // that it holds something.
    EXPECT_GT(QFileInfo(dir.filePath("r.xlsx")).size(), 0);
    EXPECT_GT(QFileInfo(dir.filePath("r.pdf")).size(), 0);

    // It stays open until the user closes it; closing deletes it.
    QTest::qWait(50);
    EXPECT_TRUE(frame && frame->isVisible());
    frame->close();
    // Closing only queues the deletion, and no event loop runs after this point to carry it out,
    // so the event is delivered here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

TEST(PreviewFrame, EmptyViewerHasNothingToDo)
{
    ReportViewer viewer;
    // -1 stands for no page, and paging forward keeps it instead of moving to 0.
    EXPECT_EQ(viewer.currentPage(), -1);
    viewer.nextPage();
    EXPECT_EQ(viewer.currentPage(), -1);
    EXPECT_FALSE(viewer.action("print")->isEnabled());
    EXPECT_FALSE(viewer.action("export")->isEnabled());
    EXPECT_EQ(pageText(viewer), QStringLiteral("第 0 页 / 共 0 页"));
}
