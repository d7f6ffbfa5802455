#pragma once
// Pictures between files and the database as byte arrays, through the ADO Stream in its byte
// mode, and a decoded picture drawn into a window. Paths may use '\' (they are made native
// here). Whatever a file's extension says, a picture is what its bytes are: a reader decodes
// it by its content (QImage::fromData), so a PNG saved as pic1.jpg still shows.

#include <QString>

class QImage;
class QWidget;

namespace ado {
class Variant;
}

// Reads the whole file into data as a byte array. On any failure (a missing or unreadable
// file, a folder) data becomes null and the result is false. No message.
bool LoadFileToVariant(ado::Variant &data, const QString &path);

// Writes the bytes of data to path with every "^pic^" replaced by "pic" and n (the name is
// left in g_workString). The file of that name is deleted first, so a record without a
// picture (data null, empty or without bytes) leaves no picture of an earlier record: then
// the result is false and no file is written. False as well when the write fails. No message.
bool SavePictureFile(int n, const QString &path, const ado::Variant &data);

// Paints picture stretched over the whole client area of window. Call it from the window's
// paint event. Nothing is drawn for a null picture or an empty client area, and a painting
// that cannot start is not reported.
void DrawPicture(QWidget *window, const QImage &picture);
