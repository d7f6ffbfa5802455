#pragma once
// The application object: the start-up steps before the message loop (application folder,
// the delivered settings folders, the program-wide settings, the command-line user, the saved
// bar states, the main frame, the shared objects), the exit step and the About box. One
// instance, constructed in main() after every other global.

#include "CommandTarget.h"

#include <QObject>
#include <QString>

#include <memory>

class CMainFrame;

class CcorvaneApp : public QObject, public CommandTarget
{
public:
    // The program's key in the registry store, and the class library's state under it.
    static const QString REGISTRY_KEY;  // Software\应用程序向导生成的本地应用程序\Velmora软件
    static const QString WORKSPACE_KEY; // REGISTRY_KEY + "\Workspace"
    static const QString MENU_BAR_STATE_KEY;     // Workspace\MFCToolBar-593980
    static const QString MAIN_TOOLBAR_STATE_KEY; // Workspace\MFCToolBar-342

    // commandLine: the text after the program name.
    explicit CcorvaneApp(QString commandLine);
    ~CcorvaneApp() override;

    // The start-up sequence; false ends the program.
    bool InitInstance();
    // The exit step after the message loop; returns the program's exit code.
    int ExitInstance(int code);

    CMainFrame *mainFrame() const { return m_mainFrame.get(); }

    // Start-up step 1: application folder, settings folders, program-wide settings,
    // command-line user, system flag, saved bar states.
    static void LoadStartupSettings(const QString &commandLine);
    // The delivered folders inifo1, html1, usepicture1 over inifo, html, usepicture, when the
    // delivered stamp [system] ed is not empty and differs from the working one.
    static void SyncSettingsFolders();
    // Copies every file (no sub-folder) of source into target, each under a temporary name
    // first and then renamed into place, so that a broken copy never leaves half a file.
    // Paths may use '\'. The target folder is created when missing. Failures of single files
    // are not reported; always true.
    static bool CopyFolderFiles(const QString &source, const QString &target);
    // The delivered folders inifo1, html1, usepicture1 of the application folder copied over
    // inifo, html, usepicture, in this order, with CopyFolderFiles.
    static void CopyDeliveredFolders();
    // Start-up step 2: the shared ADO objects, the shared fonts, the report fonts.
    static void CreateSharedObjects();
    // The user preset from the command line: its first 7 bytes (code page 936), then the
    // last 6 of these. A double-byte character cut by either limit is dropped.
    static QString CommandLineUser(const QString &commandLine);

    // Numbers of the class library's state under WORKSPACE_KEY (ApplicationLook).
    static int GetInt(const QString &name, int def);
    static void WriteInt(const QString &name, int value);

    void OnAppAbout();

    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

private:
    static void CreateAdoObjects();

    QString m_commandLine;
    std::unique_ptr<CMainFrame> m_mainFrame;
};
