// The main-screen picture on the real frame: the start that waits for a picture that loads,
// the chooser's Cancel falling back to the application folder's picture or to none, the
// picture command with a good and a broken file, and the picture stretched over the whole
// empty area.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "Globals.h"
#include "IniFiles.h"
#include "ModalHelpers.h"
#include "TestSupport.h"

#include "registry/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A picture of four quadrants: red, green / blue, yellow.
QImage quadrants(int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            image.setPixel(x, y, !bottom ? (right ? qRgb(0, 200, 0) : qRgb(220, 0, 0))
                                         : (right ? qRgb(230, 230, 0) : qRgb(0, 0, 220)));
        }
    }
    return image;
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40
           && qAbs(qBlue(a) - qBlue(b)) < 40;
}

class MainPicture : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        m_oldCurrent = QDir::currentPath();
        QDir(dir.path()).mkpath(QStringLiteral("pics"));
        jpeg = dir.path() + QStringLiteral("/pics/plant.jpg");
        bmp = dir.path() + QStringLiteral("/pics/plant.bmp");
        ASSERT_TRUE(quadrants().save(jpeg, "JPG", 100));
        ASSERT_TRUE(quadrants().save(bmp, "BMP"));
    }
    void TearDown() override
    {
        m_frame.reset();
        QDir::setCurrent(m_oldCurrent);
        g_mdiClientRect = QRect();
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        AppFolderTest::TearDown();
    }

    CMainFrame *frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CMainFrame>();
            EXPECT_TRUE(m_frame->LoadFrame());
        }
        return m_frame.get();
    }

    static QString picturePathSetting()
    {
        return GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                            QStringLiteral("picturepath"), QString());
    }

    // The chooser, once it shows: the titles seen so far grow by one, then it takes path (or
    // is cancelled for an empty path) after then() ran.
    void answerChooser(const QString &path, std::function<void()> then = {})
    {
        whenShown<QFileDialog>([this, path, then](QFileDialog *dlg) {
            filters << dlg->nameFilters().join(u'|');
            if (then)
                then();
            if (path.isEmpty()) {
                dlg->reject();
            } else {
                // The name typed into the dialog's file field (selectFile leaves a field that
                // has the focus alone), then Open.
                auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(name);
                name->setText(path);
                QMetaObject::invokeMethod(dlg, "accept");
            }
        });
    }

    // The empty area as painted now.
    QImage area()
    {
        return frame()->mdiArea()->viewport()->grab().toImage();
    }

    static void expectQuadrants(const QImage &image)
    {
        ASSERT_FALSE(image.isNull());
        const int w = image.width(), h = image.height();
        EXPECT_TRUE(near(image.pixel(3, 3), qRgb(220, 0, 0)));
        EXPECT_TRUE(near(image.pixel(w - 4, 3), qRgb(0, 200, 0)));
        EXPECT_TRUE(near(image.pixel(3, h - 4), qRgb(0, 0, 220)));
        EXPECT_TRUE(near(image.pixel(w - 4, h - 4), qRgb(230, 230, 0)));
    }

    std::unique_ptr<CMainFrame> m_frame;
    QString m_oldCurrent;
    QString jpeg;
    QString bmp;
    QStringList filters;
};

TEST_F(MainPicture, AMissingPictureAtStartOpensTheChooserUntilAChosenOneLoads)
{
    g_picturePath = g_appDir + QStringLiteral("\\picture\\gone.jpg");
    answerChooser(jpeg);
    frame()->InitMainPicture();
    EXPECT_EQ(filters, QStringList{QStringLiteral("jpg File(*.jpg)|bmp File(*.bmp)")});
    EXPECT_TRUE(frame()->hasMainPicture());
    EXPECT_EQ(frame()->mainPicture().size(), QSize(40, 30));
    EXPECT_EQ(g_picturePath, jpeg);
    EXPECT_EQ(picturePathSetting(), jpeg);
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).absolutePath());
}

// Cancel takes the application folder's qzmainpictur.jpg (any case of the name); when that is
// missing too, the start goes on without a picture instead of asking again.
TEST_F(MainPicture, CancelTriesTheApplicationFoldersPictureThenTheStartGoesOnWithoutOne)
{
    g_picturePath = g_appDir + QStringLiteral("\\picture\\gone.jpg");
    answerChooser(QString());
    frame()->InitMainPicture();
    EXPECT_EQ(filters.size(), 1);
    EXPECT_FALSE(frame()->hasMainPicture());
    EXPECT_EQ(g_picturePath, g_appDir + QStringLiteral("\\qzmainpictur.jpg"));
    EXPECT_TRUE(picturePathSetting().isEmpty());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).absolutePath());
    QApplication::processEvents(); // no chooser is left waiting
    EXPECT_EQ(filters.size(), 1);

    m_frame.reset();
    filters.clear();
    g_picturePath = g_appDir + QStringLiteral("\\picture\\gone.jpg");
    ASSERT_TRUE(QFile::copy(bmp, dir.path() + QStringLiteral("/QZMainPictur.JPG")));
    answerChooser(QString());
    frame()->InitMainPicture();
    EXPECT_EQ(filters.size(), 1);
    EXPECT_TRUE(frame()->hasMainPicture()); // a BMP under a .jpg name: decoded by content
    EXPECT_EQ(g_picturePath, g_appDir + QStringLiteral("\\qzmainpictur.jpg"));
    EXPECT_EQ(picturePathSetting(), g_picturePath);
}

TEST_F(MainPicture, TheCommandShowsAGoodFileAndABrokenOneTakesThePictureAwayKeepingTheSetting)
{
    g_picturePath = jpeg;
    ASSERT_TRUE(frame()->LoadMainPicture());
    frame()->resize(900, 600);
    frame()->show();
    QApplication::processEvents();
    expectQuadrants(area());

    // Cancel changes nothing.
    answerChooser(QString());
    EXPECT_TRUE(frame()->routeCommand(ID_MAIN_PICTURE));
    EXPECT_TRUE(frame()->hasMainPicture());

    // A text file named .jpg: no picture any more, the setting keeps the last good path.
    const QString text = dir.path() + QStringLiteral("/pics/notes.jpg");
    ASSERT_TRUE(testsupport::writeFile(text, "not a picture at all"));
    answerChooser(text);
    frame()->routeCommand(ID_MAIN_PICTURE);
    EXPECT_FALSE(frame()->hasMainPicture());
    EXPECT_EQ(picturePathSetting(), jpeg);
    EXPECT_FALSE(near(area().pixel(3, 3), qRgb(220, 0, 0)));

    // A BMP shows like a JPEG and becomes the setting; g_picturePath waits for the next start.
    answerChooser(bmp);
    frame()->routeCommand(ID_MAIN_PICTURE);
    EXPECT_TRUE(frame()->hasMainPicture());
    EXPECT_EQ(picturePathSetting(), bmp);
    EXPECT_EQ(g_picturePath, jpeg);
    expectQuadrants(area());

    // The next start takes the setting.
    m_frame.reset();
    g_picturePath = picturePathSetting();
    EXPECT_TRUE(frame()->LoadMainPicture());
}

TEST_F(MainPicture, ThePictureCoversTheWholeAreaAtEverySizeAndThePaintRecordsTheArea)
{
    g_picturePath = bmp;
    ASSERT_TRUE(frame()->LoadMainPicture());
    frame()->resize(900, 600);
    frame()->show();
    QApplication::processEvents();
    QWidget *viewport = frame()->mdiArea()->viewport();
    QImage image = area();
    EXPECT_EQ(image.size(), viewport->size());
    expectQuadrants(image);
    EXPECT_EQ(g_mdiClientRect, QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()));

    frame()->resize(1200, 800);
    QApplication::processEvents();
    image = area();
    EXPECT_EQ(image.size(), viewport->size());
    expectQuadrants(image);
    EXPECT_EQ(g_mdiClientRect.size(), viewport->size());

    // A picture file that vanished after the start: the held picture still paints.
    QFile::remove(bmp);
    expectQuadrants(area());
}

// The main window with the delivered picture; the screenshot goes to
// $CORVANE_PICTURE_SCREENSHOT (docs/main-picture.png) when set.
TEST_F(MainPicture, TheDeliveredPictureLoads)
{
    const QString delivered =
        testsupport::sourceDir() + QStringLiteral("/appdir/picture/qzmainpictur.jpg");
    QDir(dir.path()).mkpath(QStringLiteral("picture"));
    ASSERT_TRUE(QFile::copy(delivered, dir.path() + QStringLiteral("/picture/qzmainpictur.jpg")));
    g_picturePath = g_appDir + QStringLiteral("\\picture\\qzmainpictur.jpg");
    frame()->InitMainPicture();
    EXPECT_TRUE(frame()->hasMainPicture());
    EXPECT_TRUE(filters.isEmpty());

    const QString shot = qEnvironmentVariable("CORVANE_PICTURE_SCREENSHOT");
    if (!shot.isEmpty()) {
        frame()->showNormal();
        frame()->resize(1280, 720);
        QApplication::processEvents();
        frame()->grab().save(shot);
    }
}

} // namespace
