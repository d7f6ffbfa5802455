/*
 * Moves picture bytes between disk files and database variants through a binary ADO stream, and
 * paints a decoded image into a widget. Loading and saving each use their own stream and turn an
 * ado::Error into a false result. Saving deletes the target names before it looks at the data, so
 * a false result can still have removed files.
 */
#include "PictureFiles.h"

#include "Globals.h"
#include "Paths.h"

#include "ado/Error.h"
#include "ado/Stream.h"
#include "ado/Variant.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

bool LoadFileToVariant(ado::Variant &data, const QString &path)
{
    ado::Stream stream;
    try {
        stream.setType(ado::adTypeBinary);
        stream.Open();
        stream.LoadFromFile(NativePath(path));
        data = stream.Read(ado::adReadAll);
    } catch (const ado::Error &) {
        // The error may come from Open() itself, so the stream is closed only if it got that far.
        if (stream.State() == ado::adStateOpen)
            stream.Close();
        data = ado::Variant::null();
        return false;
    }
    stream.Close();
    return true;
}

bool SavePictureFile(int n, const QString &path, const ado::Variant &data)
{
    QString fileName = path;
    // With n = 3, "^pic^.jpg" becomes "pic3.jpg"; a path without the mark stays unchanged.
    fileName.replace(QStringLiteral("^pic^"), QStringLiteral("pic") + QString::number(n));
    g_workString = fileName;

    // The earlier picture goes first, a failure to delete it is ignored. The name to be
    // written is deleted as well: a caller that passes "^pic^" must not keep the picture of
    // another record either.
    QFile::remove(NativePath(path));
    if (fileName != path)
        QFile::remove(NativePath(fileName));

    if (data.varType() != ado::VT_ARRAY_UI1 || data.toBytes().isEmpty())
        return false;

    ado::Stream stream;
    try {
        stream.setType(ado::adTypeBinary);
        stream.Open();
        stream.Write(data);
        stream.setPosition(0);
        stream.SaveToFile(NativePath(fileName), ado::adSaveCreateOverWrite);
    } catch (const ado::Error &) {
        return false;
    }
    stream.Close();
    return true;
}

void DrawPicture(QWidget *window, const QImage &picture)
{
    if (!window || picture.isNull())
        return;
    const QRect client = window->rect();
    if (client.width() <= 0 || client.height() <= 0)
        return;
    QPainter painter;
    if (!painter.begin(window))
        return;
    // Width and height scale separately: a 100x100 picture in a 400x200 window comes out twice as
    // wide as high.
    painter.drawImage(QRect(0, 0, client.width(), client.height()), picture);
    painter.end();
}
