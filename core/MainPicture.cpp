// The main-screen picture: a picture file chosen by the user, stretched over the empty area
// of the main window (the tabbed screens cover it). The file is read whole into a byte array,
// decoded by its content, and drawn at every paint of the area; the same paint records the
// area's rectangle for the child frames.

#include "CMainFrame.h"

#include "Globals.h"
#include "IniFiles.h"
#include "Paths.h"
#include "PictureFiles.h"

#include "ado/Error.h"
#include "ado/Stream.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kSystem = QStringLiteral("system");
const QString kPicturePathKey = QStringLiteral("picturepath");
// The two file types of both picture choosers.
const QString kPictureFilter = QStringLiteral("jpg File(*.jpg);;bmp File(*.bmp)");
const QString kChooserTitle = QStringLiteral("打开");
const QString kFallbackPicture = QStringLiteral("\\qzmainpictur.jpg");

void backToAppDir()
{
    QDir::setCurrent(NativePath(g_appDir));
}

} // namespace

bool CMainFrame::hasMainPicture() const
{
    return !m_pictureData.isNull();
}

QString CMainFrame::RunPictureChooser()
{
    QFileDialog dlg(this, kChooserTitle, QDir::currentPath(), kPictureFilter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool CMainFrame::LoadMainPicture()
{
    // Without a path the application folder itself is tried, not its picture folder.
    if (g_picturePath.isEmpty())
        g_picturePath = g_appDir + kFallbackPicture;
    const QString file = NativePath(g_picturePath);
    if (!QFileInfo::exists(file))
        return false;
    if (!LoadFileToVariant(m_pictureData, file))
        return false;
    if (!DecodeMainPicture())
        return false;
    m_mdiArea->viewport()->update();
    WriteIniString(kCliuseinfo, kSystem, kPicturePathKey, g_picturePath);
    backToAppDir();
    return true;
}

void CMainFrame::ChooseMainPicture()
{
    const QString chosen = RunPictureChooser();
    backToAppDir();
    g_picturePath = chosen;
}

void CMainFrame::InitMainPicture()
{
    // A chosen file that does not load brings the chooser back. Cancel makes the attempt take
    // the application folder's qzmainpictur.jpg; when that does not load either, the start
    // goes on without a picture, since a user who cancels has no other one to offer.
    while (!LoadMainPicture()) {
        ChooseMainPicture();
        if (g_picturePath.isEmpty()) {
            LoadMainPicture();
            return;
        }
    }
}

bool CMainFrame::DecodeMainPicture()
{
    // The bytes go through a binary stream, as they are read back for decoding; the picture
    // is recognised by its content (JPEG, BMP or any other format the decoder knows).
    if (m_pictureData.isNull())
        return false;
    QByteArray bytes;
    try {
        ado::Stream stream;
        stream.setType(ado::adTypeBinary);
        stream.Open();
        stream.Write(m_pictureData);
        stream.setPosition(0);
        const qint64 n = stream.Size();
        bytes = stream.Read(n).toBytes();
        stream.Close();
        if (bytes.size() != n) {
            m_pictureData = ado::Variant::null();
            return false;
        }
    } catch (const ado::Error &) {
        m_pictureData = ado::Variant::null();
        return false;
    }
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes)) {
        m_pictureData = ado::Variant::null();
        m_picture = QImage();
        return false;
    }
    m_picture = picture;
    return true;
}

void CMainFrame::OnPaintMainFrame(QWidget *client)
{
    g_mdiClientRect = QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    DrawMainPicture(client);
}

void CMainFrame::DrawMainPicture(QWidget *client)
{
    // Inside the area's own paint a painter always starts, so there is no failed rendering to
    // try again; an area of no size draws nothing.
    if (m_pictureData.isNull())
        return;
    DrawPicture(client, m_picture);
}

void CMainFrame::OnMainPicture()
{
    const QString chosen = RunPictureChooser();
    if (chosen.isEmpty())
        return;
    backToAppDir();
    // A file that cannot be read or decoded takes the picture off the screen and keeps the
    // setting; g_picturePath stays, the setting takes effect at the next start.
    if (LoadFileToVariant(m_pictureData, chosen) && DecodeMainPicture())
        WriteIniString(kCliuseinfo, kSystem, kPicturePathKey, chosen);
    m_mdiArea->viewport()->update();
    backToAppDir();
}
