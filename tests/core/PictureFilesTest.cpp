// Picture files through the ADO Stream, and a picture drawn into a window.

#include "AppFolder.h"
#include "Globals.h"
#include "PictureFiles.h"
#include "TestSupport.h"

#include "ado/Variant.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

// gtest finds this by argument-dependent lookup, so it has to stand in QString's own namespace,
// the global one; inside the unnamed namespace below it would not be picked for failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A 2 x 1 picture: red on the left, blue on the right.
QImage twoColours()
{
    // RGB32 carries no transparency, so pixel() gives full alpha and compares equal to a qRgb()
    // value.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    return image;
}

// PNG loses nothing, so exact pixel values can still be expected after decoding. The buffer writes
// straight into the returned array.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PictureFilesTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // Saving does not create folders (a save into "nofolder" is expected to fail below), so
        // the target folder must exist before each test.
        QDir(dir.path()).mkpath(QStringLiteral("usepicture"));
    }
    // The design's form of a path under the application folder.
    QString appPath(const QString &relative) const { return g_appDir + u'\\' + relative; }
    // The same place written with '/', so that a test can prepare and inspect files through Qt
    // without going through the functions under test.
    QString file(const QString &relative) const { return dir.path() + u'/' + relative; }
};

} // namespace

// Follows one picture from disk into a Variant and back to disk. The bytes must come through
// untouched, because nothing on the way may re-encode them: the file names say BMP and JPG while
// the content stays PNG.
TEST_F(PictureFilesTest, RoundTripKeepsTheBytesAndThePictureIsKnownByItsContent)
{
    const QByteArray png = pngBytes(twoColours());
    ASSERT_TRUE(writeFile(file(QStringLiteral("photo.BMP")), png));

    ado::Variant data;
    // '\' path, other case of the name: found as the settings' file system would
    ASSERT_TRUE(LoadFileToVariant(data, appPath(QStringLiteral("photo.bmp"))));
    EXPECT_EQ(data.varType(), ado::VT_ARRAY_UI1);
    EXPECT_EQ(data.toBytes(), png);

    // The number takes the place of the marker: with 3, "^pic^.jpg" becomes "pic3.jpg". The path
    // really used is left in g_workString, still with backslashes.
    ASSERT_TRUE(SavePictureFile(3, appPath(QStringLiteral("usepicture\\^pic^.jpg")), data));
    EXPECT_EQ(g_workString, appPath(QStringLiteral("usepicture\\pic3.jpg")));
    const QByteArray written = readFile(file(QStringLiteral("usepicture/pic3.jpg")));
    EXPECT_EQ(written, png);
    // PNG bytes under a .jpg name: decoded by content
    const QImage decoded = QImage::fromData(written);
    // Fatal, since the pixel check below means nothing on a null image.
    ASSERT_FALSE(decoded.isNull());
    // The right-hand pixel is checked because blue there proves both the colour and the
    // left-to-right order.
    EXPECT_EQ(decoded.pixel(1, 0), qRgb(0, 0, 255));

    // A path without "^pic^" is written as it is, replacing an older file.
    ASSERT_TRUE(writeFile(file(QStringLiteral("usepicture/photo7.jpg")), "old"));
    EXPECT_TRUE(SavePictureFile(7, appPath(QStringLiteral("usepicture\\photo7.jpg")), data));
    EXPECT_EQ(g_workString, appPath(QStringLiteral("usepicture\\photo7.jpg")));
    EXPECT_EQ(readFile(file(QStringLiteral("usepicture/photo7.jpg"))), png);
}

// Two kinds of unreadable path: a name that does not exist and a name that exists but is a folder.
TEST_F(PictureFilesTest, AFileThatCannotBeReadGivesNullAndFalse)
{
    for (const QString &path : {appPath(QStringLiteral("missing.jpg")), appPath(QStringLiteral("usepicture"))}) {
        // Starts with bytes in it, so a null afterwards shows that the failed load cleared the
        // value and did not just leave it alone.
        ado::Variant data(QByteArray("stale"));
        EXPECT_FALSE(LoadFileToVariant(data, path)) << path.toStdString();
        EXPECT_TRUE(data.isNull()) << path.toStdString();
    }
}

// A save without picture bytes must return false and also delete the target file; otherwise the
// picture of the record shown before would still be found under that name.
TEST_F(PictureFilesTest, ARecordWithoutAPictureLeavesNoPictureOfAnEarlierRecord)
{
    // Four values that hold no picture: database null, a Variant never set, a byte array of length
    // zero, and a text, which must not be written out as if it were bytes.
    const struct
    {
        const char *name;
        ado::Variant data;
    } noPicture[] = {
        {"null column", ado::Variant::null()},
        {"empty", ado::Variant()},
        {"no bytes", ado::Variant(QByteArray())},
        {"not bytes", ado::Variant(QStringLiteral("abc"))},
    };
    for (const auto &c : noPicture) {
        // Written again before each call, since the call before is expected to have removed it.
        ASSERT_TRUE(writeFile(file(QStringLiteral("usepicture/pic5.jpg")), "earlier record"));
        EXPECT_FALSE(SavePictureFile(5, appPath(QStringLiteral("usepicture\\pic5.jpg")), c.data)) << c.name;
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("usepicture/pic5.jpg")))) << c.name;

        // The same when the caller left "^pic^" in the path.
        ASSERT_TRUE(writeFile(file(QStringLiteral("usepicture/pic5.jpg")), "earlier record"));
        // With number 5 the marker gives pic5.jpg, the same file as above, so the deletion has to
        // work on the path after the replacement.
        EXPECT_FALSE(SavePictureFile(5, appPath(QStringLiteral("usepicture\\^pic^.jpg")), c.data)) << c.name;
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("usepicture/pic5.jpg")))) << c.name;
    }
}

TEST_F(PictureFilesTest, AWriteThatFailsGivesFalseAndNoFile)
{
    const ado::Variant data(pngBytes(twoColours()));
    EXPECT_FALSE(SavePictureFile(1, appPath(QStringLiteral("nofolder\\pic1.jpg")), data));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("nofolder/pic1.jpg"))));
    // the name of a folder
    EXPECT_FALSE(SavePictureFile(1, appPath(QStringLiteral("usepicture")), data));
    // A failed save may clear away its target file, but a folder of that name has to survive.
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("usepicture"))).isDir());
}

namespace {

// A window that draws its picture in its paint event, over a green background.
class PictureWindow : public QWidget
{
public:
    // Null until a test sets it, which is the "no picture" case.
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        {
            // The inner block ends this painter before DrawPicture gets the widget, because Qt
            // allows only one active painter on a device at a time.
            QPainter p(this);
            p.fillRect(rect(), Qt::green);
        }
        DrawPicture(this, picture);
    }
};

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(text);
}

} // namespace

TEST(DrawPictureTest, StretchesThePictureOverTheWholeClientArea)
{
    PictureWindow window;
    window.picture = twoColours();
    // 40 x 20 keeps the picture's 2:1 shape and 200 x 7 does not, so the second size shows that
    // the proportions are ignored.
    for (const QSize size : {QSize(40, 20), QSize(200, 7)}) {
        window.resize(size);
        // grab() runs the paint event into a pixmap, so the window need not be shown.
        const QImage shot = window.grab().toImage();
        ASSERT_EQ(shot.size(), size);
        const int w = size.width(), h = size.height();
        // At 40 x 20 these are x = 0, 10 and 17, and the blue points below are x = 39, 30 and 23.
        // The columns from 18 to 22, around the seam, are left unchecked.
        for (const QPoint p : {QPoint(0, 0), QPoint(w / 4, h - 1), QPoint(w / 2 - 3, h / 2)})
            EXPECT_EQ(shot.pixel(p), qRgb(255, 0, 0)) << w << " at " << p.x() << "," << p.y();
        for (const QPoint p : {QPoint(w - 1, 0), QPoint(w * 3 / 4, h - 1), QPoint(w / 2 + 3, h / 2)})
            EXPECT_EQ(shot.pixel(p), qRgb(0, 0, 255)) << w << " at " << p.x() << "," << p.y();
    }
}

TEST(DrawPictureTest, NothingForNoPictureOrAnEmptyClientArea)
{
    PictureWindow window;
    window.resize(30, 10);
    const QImage shot = window.grab().toImage(); // null picture: the background stays
    EXPECT_EQ(shot.pixel(15, 5), QColor(Qt::green).rgb());

    g_warnings.clear();
    // Called outside a paint event, any attempt to open a painter on the widget makes Qt print a
    // warning, so an empty list proves that DrawPicture returned early. The old handler goes back
    // before the check, so that later messages take their normal way.
    const QtMessageHandler old = qInstallMessageHandler(collectWarnings);
    window.resize(0, 10);
    DrawPicture(&window, twoColours()); // no painting is even tried, so nothing complains
    DrawPicture(nullptr, twoColours());
    qInstallMessageHandler(old);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}
