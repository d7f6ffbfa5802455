#pragma once
// The personnel forms' photo and registration card, free of widgets: the photo's size limit and
// decoding, the working copies of the card template, and the card filled from a record.
//
// The card template is report\word.docx (an OOXML document in place of Word's .doc); the card
// is made by filling the form's working document with the card document layer and opening it
// with the desktop's program for it. Each form's working files carry its screen's command id,
// so two personnel screens never share one.

#include "personsave.h"

#include <QString>

class QImage;
class QObject;

namespace ado {
class Variant;
}

constexpr qint64 PHOTO_MAX_BYTES = 10000;

// Checks the photo and shows it: null gives false; more than PHOTO_MAX_BYTES bytes empties it
// with "相片太大，请使用适当尺寸的图片"; bytes that are no picture (by their content, whatever
// the file was called) empty it without a message. Otherwise picture gets the decoded photo
// and the bytes are written unchanged to file (a native path), replacing it; a file that cannot
// be written leaves the picture unshown (false, no message).
bool ShowPhoto(ado::Variant &photo, QImage &picture, const QString &file);

// Makes document (a native path) a fresh copy of the template. A template that cannot be read
// shows "word文件异常，请退出重试", a document held by an office program (its lock file) or one
// that cannot be written "word文件正在编辑，请先关闭"; either failure posts WM_CLOSE to frame
// (the working screen closes) and gives false.
bool CopyWordTemplate(const QString &document, QObject *frame);

// The card of the record: the sixteen cells of the working document's first table, the photo
// from pictureFile at [system] pl, pt, pw, ph of cliuseinfo.ini when withPhoto, the document
// saved and opened with its program. Failures show their message: the document held open in
// an office program, a document without the table or a cell (the designer is told which), an
// opener that cannot start ("无法启动word服务器").
void FillWordCard(const QString &document, const PersonRecord &record, const QString &department,
                  bool withPhoto, const QString &pictureFile);

// The template's path: report\word.docx in the application folder.
QString WordTemplatePath();
