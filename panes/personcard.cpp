/*
 * Prepares an employee's photo and fills the Word card that is opened for them. ShowPhoto checks
 * the photo bytes and leaves them as a picture file. CopyWordTemplate puts a fresh copy of the
 * template at the document's path, and FillWordCard then opens an existing document there, writes
 * the record into its cells, adds a picture from a file and hands the saved result to the
 * associated program.
 */
#include "personcard.h"

#include "CChildFrame.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "Paths.h"

#include "ado/Error.h"
#include "ado/Stream.h"
#include "office/CardDocument.h"
#include "shell/Shell.h"

#include <QFile>
#include <QImage>

namespace {

const QString kTooLarge = QStringLiteral("相片太大，请使用适当尺寸的图片");
const QString kBadWordFile = QStringLiteral("word文件异常，请退出重试");
const QString kWordFileOpen = QStringLiteral("word文件正在编辑，请先关闭");
const QString kNoWord = QStringLiteral("无法启动word服务器");

// Failures of the card's document: the designer is told what is wrong with the template.
void reportCardProblem(const QString &detail)
{
    AfxMessageBox(LoggedInAsDesigner() ? detail : kBadWordFile);
}

double cardSetting(const char *key, const char *def)
{
    return ShareValue(GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                                   QLatin1String(key), QLatin1String(def)));
}

} // namespace

QString WordTemplatePath()
{
    return AppPath(QStringLiteral("report\\word.docx"));
}

// Returns true once the photo is both decoded and written to file. Bytes that are unusable or too
// large set photo to null, so the caller does not keep them; a failed write keeps photo but clears
// picture. The earlier failures leave picture as it was.
bool ShowPhoto(ado::Variant &photo, QImage &picture, const QString &file)
{
    if (photo.isNullOrEmpty())
        return false;
    ado::Stream stream;
    stream.setType(ado::adTypeBinary);
    stream.Open();
    try {
        // The write doubles as a type test: a value that is no byte array raises an error here.
        stream.Write(photo);
    } catch (const ado::Error &) {
        photo = ado::Variant::null(); // not a byte array
        return false;
    }
    stream.setPosition(0);
    if (stream.Size() > PHOTO_MAX_BYTES) {
        photo = ado::Variant::null();
        AfxMessageBox(kTooLarge);
        return false;
    }
    // Decoding comes before SaveToFile, so bytes that are no image never overwrite the existing
    // file.
    const QImage decoded = QImage::fromData(photo.toBytes());
    if (decoded.isNull()) {
        photo = ado::Variant::null();
        return false;
    }
    try {
        stream.SaveToFile(file, ado::adSaveCreateOverWrite);
    } catch (const ado::Error &) {
        picture = QImage();
        return false;
    }
    picture = decoded;
    return true;
}

// Loads the template before touching the document, so a missing template leaves the old document
// in place. Each failure shows its message and posts a close to the frame.
bool CopyWordTemplate(const QString &document, QObject *frame)
{
    ado::Stream stream;
    stream.setType(ado::adTypeBinary);
    stream.Open();
    try {
        stream.LoadFromFile(WordTemplatePath());
    } catch (const ado::Error &) {
        AfxMessageBox(kBadWordFile);
        PostSimple(frame, WM_CLOSE_POSTED);
        return false;
    }
    // A document held by an editor and a failed write end in the same message, so both are
    // gathered in saved.
    bool saved = !office::CardDocument::isOpenInEditor(document);
    if (saved) {
        try {
            stream.SaveToFile(document, ado::adSaveCreateOverWrite);
        } catch (const ado::Error &) {
            saved = false;
        }
    }
    if (!saved) {
        AfxMessageBox(kWordFileOpen);
        PostSimple(frame, WM_CLOSE_POSTED);
    }
    return saved;
}

void FillWordCard(const QString &document, const PersonRecord &r, const QString &department,
                  bool withPhoto, const QString &pictureFile)
{
    // An office program holding the document would not see what is written under it.
    if (office::CardDocument::isOpenInEditor(document)) {
        AfxMessageBox(kWordFileOpen);
        return;
    }
    office::CardDocument card;
    if (!card.open(document)) {
        reportCardProblem(card.errorText());
        return;
    }
    const QString crlf = QStringLiteral("\r\n ");
    // Row and column address the template's table cells, so a change to its layout must be
    // followed here. The last two entries hold label and text in one cell, with a line break
    // between them.
    const struct
    {
        int row, column;
        QString text;
    } cells[] = {
        {1, 1, QStringLiteral("部门：") + department},
        {2, 3, r[SLOT_WORKNO]},
        {2, 5, r[SLOT_NAME]},
        {2, 7, r[SLOT_SEX]},
        {2, 9, r[SLOT_DATY]},
        {2, 11, r[SLOT_WAGESORT]},
        {3, 3, r[SLOT_PROVINCE]},
        {3, 5, r[SLOT_ADDRESS]},
        {4, 3, r[SLOT_DEGREE]},
        {4, 5, r[SLOT_SCHOOL]},
        {4, 7, r[SLOT_IDNO]},
        {5, 3, r[SLOT_SAFETY]},
        {5, 5, r[SLOT_INDAY]},
        {5, 7, r[SLOT_BIRTHDAY]},
        {8, 1, QStringLiteral("教育/培训：") + crlf + r[SLOT_POLITICAL]},
        {9, 1, QStringLiteral("工作经历：") + crlf + r[SLOT_NATION]},
    };
    for (const auto &c : cells) {
        // The first cell that cannot be set ends the work before the save and the launch.
        if (!card.setCellText(c.row, c.column, c.text)) {
            reportCardProblem(card.errorText());
            return;
        }
    }
    if (withPhoto) {
        // A picture file that cannot be opened does not stop the card; it is saved without the
        // photo. The four settings have defaults for when they are not configured.
        QFile file(pictureFile);
        if (file.open(QIODevice::ReadOnly))
            card.addPicture(file.readAll(), cardSetting("pl", "1"), cardSetting("pt", "50"),
                            cardSetting("pw", "67"), cardSetting("ph", "83"));
    }
    // The save must come before the launch, because the associated program reads the document from
    // disk.
    if (!card.save(document)) {
        reportCardProblem(card.errorText());
        return;
    }
    if (!shell::openWithAssociated(document))
        AfxMessageBox(kNoWord);
}
