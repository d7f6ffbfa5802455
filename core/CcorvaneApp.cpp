#include "CcorvaneApp.h"

#include "CMainFrame.h"
#include "CommandIds.h"
#include "CommandRouter.h"
#include "Globals.h"
#include "IniFiles.h"
#include "Paths.h"
#include "StandardWidgets.h"

#include "panes/initfont.h"

#include "ado/Ado.h"

#include "profile/PrivateProfile.h"
#include "registry/Registry.h"
#include "shell/Shell.h"
#include "text/Cp936.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cstdio>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kSystem = QStringLiteral("system");

// The About box (dialog 100).
const QString kAboutCaption = QStringLiteral("版本信息");
const QString kAboutProduct = QStringLiteral("Velmora软件 企业管理系统 1.0 版");
const QString kAboutMaker = QStringLiteral("Velmora软件 出品，2026年12月");
const QString kOk = QStringLiteral("确定");

// The folders restored from their delivered copies, in this order.
const char *const kDeliveredFolders[][2] = {
    {"inifo1", "inifo"},
    {"html1", "html"},
    {"usepicture1", "usepicture"},
};

// Copies one file to target/name through a temporary file in the target folder; the rename
// replaces an existing file in one step. Other spellings of the name (the folder is matched
// without regard to case) go after the new file is in place.
void copyOneFile(const QString &sourceFile, const QString &targetDir, const QString &name)
{
    const QString finalPath = targetDir + u'/' + name;
    const QString temp = targetDir + QStringLiteral("/.") + name + QStringLiteral(".copying");
    QFile::remove(temp);
    if (!QFile::copy(sourceFile, temp)) {
        QFile::remove(temp);
        return;
    }
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(finalPath).constData())
        != 0) {
        QFile::remove(temp);
        return;
    }
    const QStringList entries = QDir(targetDir).entryList(QDir::Files | QDir::Hidden
                                                          | QDir::System);
    for (const QString &e : entries) {
        if (e != name && e.compare(name, Qt::CaseInsensitive) == 0)
            QFile::remove(targetDir + u'/' + e);
    }
}

// A font as the design gives it: face, cell height and average character width in pixels,
// weight 400, Swiss family. A width is met by stretching: at a given height the average
// width of the program's fonts is about half the height (the half-width Latin letters of a
// Chinese font), so width w asks for a stretch of w / (height / 2).
std::unique_ptr<QFont> makeFont(const QString &face, int height, int width)
{
    auto font = std::make_unique<QFont>(face);
    font->setStyleHint(QFont::SansSerif);
    font->setWeight(QFont::Normal);
    if (height > 0) {
        font->setPixelSize(height);
        if (width > 0)
            font->setStretch(std::clamp(width * 200 / height, 1, 4000));
    }
    return font;
}

} // namespace

const QString CcorvaneApp::REGISTRY_KEY =
    QStringLiteral("Software\\应用程序向导生成的本地应用程序\\Velmora软件");
const QString CcorvaneApp::WORKSPACE_KEY = REGISTRY_KEY + QStringLiteral("\\Workspace");
const QString CcorvaneApp::MENU_BAR_STATE_KEY =
    WORKSPACE_KEY + QStringLiteral("\\MFCToolBar-593980");
const QString CcorvaneApp::MAIN_TOOLBAR_STATE_KEY =
    WORKSPACE_KEY + QStringLiteral("\\MFCToolBar-342");

CcorvaneApp::CcorvaneApp(QString commandLine) : m_commandLine(std::move(commandLine)) {}

CcorvaneApp::~CcorvaneApp() = default;

bool CcorvaneApp::InitInstance()
{
    // The class library, the common controls and OLE need no start of their own here; the
    // toolkit's standard dialogs and menus are made to read as the program's own.
    LoadQtTranslations();
    InstallMenuFont();
    LoadStartupSettings(m_commandLine);

    m_mainFrame = std::make_unique<CMainFrame>();
    if (!m_mainFrame->LoadFrame()) {
        m_mainFrame.reset();
        return false;
    }
    m_mainFrame->router()->setApplicationTarget(this);
    // The last step of the frame's creation: the start goes on once a main-screen picture
    // has loaded.
    m_mainFrame->InitMainPicture();
    // The command line opens no document: the program registers no document type.

    CreateSharedObjects();

    m_mainFrame->showMaximized();
    m_mainFrame->StartLoginTimer();
    return true;
}

int CcorvaneApp::ExitInstance(int code)
{
    m_mainFrame.reset();
    return code;
}

void CcorvaneApp::LoadStartupSettings(const QString &commandLine)
{
    g_appDir = QDir::currentPath();
    SyncSettingsFolders();

    g_databaseName = GetIniString(kCliuseinfo, kSystem, QStringLiteral("database"),
                                  QStringLiteral("corvane"));
    g_picturePath = GetIniString(kCliuseinfo, kSystem, QStringLiteral("picturepath"),
                                 g_appDir + QStringLiteral("\\picture\\qzmainpictur.jpg"));
    g_editionNo = IniNumber(GetIniString(kCliuseinfo, kSystem, QStringLiteral("editno"),
                                         QStringLiteral("110")));
    g_localUrl = GetIniString(kCliuseinfo, kSystem, QStringLiteral("url"),
                              QStringLiteral("http://127.0.0.1"));

    g_password.clear();
    g_serverName.clear();

    g_openScreenRequest.clear();
    std::fill(std::begin(g_paneClasses), std::end(g_paneClasses), nullptr);
    g_uiBusy = false;
    g_workerRunning = false;
    g_copyPending = false;
    g_pendingStockDocuments = true;

    g_userName = CommandLineUser(commandLine);

    // The wider menu texts belong to Windows versions 6.0 and 6.1; this system is neither.
    g_osIsVistaOr7 = false;

    // The menu bar and the configurable toolbar are built afresh from the settings at every
    // start; a key that is missing or has sub-keys stays.
    registry::deleteKey(MENU_BAR_STATE_KEY);
    registry::deleteKey(MAIN_TOOLBAR_STATE_KEY);
}

QString CcorvaneApp::CommandLineUser(const QString &commandLine)
{
    const int bytes = std::min<int>(int(text::toCp936(commandLine).size()), 7);
    const int from = std::max(0, bytes - 6);
    return text::midBytes(commandLine, from, bytes - from);
}

void CcorvaneApp::SyncSettingsFolders()
{
    // The delivered stamp is read from the file itself (a buffer of 255 characters), the
    // working one through the settings reader.
    const QString delivered = profile::readString(AppPath(QStringLiteral("inifo1\\cliuseinfo.ini")),
                                                  kSystem, QStringLiteral("ed"), 254);
    const QString working = GetIniString(kCliuseinfo, kSystem, QStringLiteral("ed"), QString());
    if (delivered.isEmpty() || delivered == working)
        return;

    CopyDeliveredFolders();
    for (const char *folder : {"inifo1", "html1", "usepicture1", "inifo", "html", "usepicture"})
        shell::startHidden(QStringLiteral("Cmd.exe /C attrib +h   ") + QString::fromLatin1(folder));
    // The design waits 500 ms here for the hidden attrib commands; they are no-ops on this
    // system (platform/shell), so there is nothing to wait for.
}

void CcorvaneApp::CopyDeliveredFolders()
{
    for (const auto &folders : kDeliveredFolders) {
        CopyFolderFiles(g_appDir + u'\\' + QString::fromLatin1(folders[0]),
                        g_appDir + u'\\' + QString::fromLatin1(folders[1]));
    }
}

bool CcorvaneApp::CopyFolderFiles(const QString &source, const QString &target)
{
    const QString sourceDir = NativePath(source);
    const QString targetDir = NativePath(target);
    const QDir src(sourceDir);
    if (sourceDir.isEmpty() || !src.exists())
        return true;
    if (!QDir().mkpath(targetDir))
        return true;
    const QStringList names = src.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        copyOneFile(src.filePath(name), targetDir, name);
    return true;
}

void CcorvaneApp::CreateAdoObjects()
{
    // The shared Recordset, Connection and Command; the login opens the connection and binds
    // the command to it.
    g_recordset = ado::Recordset::create();
    g_connection = ado::Connection::create();
    g_command = ado::Command::create();
}

void CcorvaneApp::CreateSharedObjects()
{
    CreateAdoObjects();

    g_titleFont = makeFont(QStringLiteral("宋体"), 25, 20);
    g_companyLineFont = makeFont(
        QStringLiteral("宋体"),
        IniNumber(GetIniString(kCliuseinfo, QStringLiteral("font"), QStringLiteral("f5h"),
                               QStringLiteral("22"))),
        IniNumber(GetIniString(kCliuseinfo, QStringLiteral("font"), QStringLiteral("f5w"),
                               QStringLiteral("13"))));

    // The invisible report-font dialog fills the report-font tables from report\font.rpt.
    initfont dlg;
    dlg.exec();
}

int CcorvaneApp::GetInt(const QString &name, int def)
{
    return registry::numberValue(WORKSPACE_KEY, name, def);
}

void CcorvaneApp::WriteInt(const QString &name, int value)
{
    registry::setNumber(WORKSPACE_KEY, name, value);
}

void CcorvaneApp::OnAppAbout()
{
    QDialog dlg(m_mainFrame.get());
    dlg.setWindowTitle(kAboutCaption);
    auto *icon = new QLabel(&dlg);
    icon->setPixmap(QPixmap(QStringLiteral(":/toolbars/corvane.png")));
    auto *buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(kOk, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    auto *layout = new QGridLayout(&dlg);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(kAboutProduct, &dlg), 0, 1);
    layout->addWidget(new QLabel(kAboutMaker, &dlg), 1, 1);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    dlg.exec();
}

bool CcorvaneApp::onCommand(int id)
{
    if (id == ID_APP_ABOUT) {
        OnAppAbout();
        return true;
    }
    return false;
}

void CcorvaneApp::updateCommand(int id, CommandState &state)
{
    if (id == ID_APP_ABOUT) {
        state.handled = true;
        state.enabled = true;
    }
}
