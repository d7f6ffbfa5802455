#pragma once
// The program's only top-level window: the menu bar with the five configurable top menus A to
// E and the fixed menus of tools, design and help; the configurable toolbar 342 "主要", the
// additional toolbar 350 "附加" and the standard toolbar 128 "标准"; the status bar; and the
// tabbed area of the working screens. Every command of its menus and toolbars goes through the
// command router (active pane, child frame, main frame, application).

#include "CommandTarget.h"

#include "ado/Variant.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>

class CommandRouter;
class QAction;
class QThread;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

// The width rule of configurable menu texts: every "^" becomes a pad of blanks followed by
// "^", so that the "^" marks stand in one column; then every "." becomes a blank. The pad is
// the pad width ([system] xpmenuew, default 30; wi7menuew, default 66, counted twice per byte
// on system version 6.0/6.1) less the text's length in code page 936 bytes, 0 to 106 blanks.
QString PadMenuText(const QString &text);

class CMainFrame : public QMainWindow, public CommandTarget
{
    Q_OBJECT

public:
    static const QString APPLICATION_TITLE; // "Velmora软件"

    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Builds bars, menus and look (the frame's creation). False when a bar could not be built;
    // the caller then destroys the frame.
    bool LoadFrame();

    QMdiArea *mdiArea() const { return m_mdiArea; }
    CommandRouter *router() const { return m_router; }
    QToolBar *mainToolBar() const { return m_mainToolBar; }
    QToolBar *extraToolBar() const { return m_extraToolBar; }
    QToolBar *standardToolBar() const { return m_standardToolBar; }
    // Top menu A..E by number 1..5 (the menu object exists even when its title removed it
    // from the menu bar).
    QMenu *screenMenu(int menu) const;
    // The image n of the standard toolbar's image list (48 images); an empty icon outside.
    QIcon standardImage(int n) const;
    int standardImageCount() const { return int(m_standardImages.size()); }

    // The visual look currently installed (205..219).
    int applicationLook() const { return m_applicationLook; }

    // The look becomes id: installed, the frame redrawn, written to ApplicationLook.
    void OnChooseLook(int id);
    // Titles of menus A to E from [topmenue]; an empty title removes the menu.
    void OnResetMenu();
    // Refills a configurable top menu from [menue] and [tsep] before it opens, then applies
    // the enable states; other menus only get their states.
    void OnShowPopupMenu(QMenu *popup);
    // Fills toolbar 342 from [tool], [caip] and [tsep].
    bool BuildMainToolbar();
    // AFX_WM_RESETTOOLBAR: the images of the seven switchable buttons of toolbar 128 from
    // section [grid] of the named settings file; nothing when wParam is not 0.
    void OnToolbarReset(int wParam, const QString &formIni);

    // Starts timer 0 (100 ms); its first tick stops it and opens the login.
    void StartLoginTimer();
    bool loginTimerActive() const;

    // Timer 1, the statistics timer: started after a successful login with [start] slctime
    // x 10 s; it runs until the program ends.
    void StartStatisticsTimer();
    bool statisticsTimerActive() const;
    int statisticsTimerInterval() const;
    // A tick of timer 1: starts the statistics worker when the server is on this computer and
    // no database worker runs.
    void OnStatisticsTimer();
    // The thread of the latest statistics run (null before the first).
    QThread *statisticsThread() const;

    // The screen dispatcher: opens the working screen of a configurable command id, or
    // activates the open screen of the same caption.
    void OpenWorkScreen(int id);
    // Activates the open screen whose title is exactly caption; false when there is none.
    bool ActivateOpenScreen(const QString &caption);
    // The enable rule of a configurable command: the user's rights value, and for A12 in the
    // materials editions the pending stock documents.
    static bool ScreenCommandEnabled(int id);

    // WM_CLOSE: closes the open screens one by one, the active one first, each through its
    // close check; false when one refuses (it and the screens after it stay open, and so
    // does the program). Then closes and releases the shared database objects.
    bool OnClose();

    // The main-screen picture. LoadMainPicture: the file of g_picturePath (empty: the
    // application folder's qzmainpictur.jpg) read and decoded; on success the area is
    // repainted and the path kept in [system] picturepath. ChooseMainPicture: g_picturePath
    // becomes the file the user chooses, or empty after Cancel. InitMainPicture, the last
    // step of the frame's creation at start: LoadMainPicture until a picture loads, the
    // chooser between the attempts; after Cancel one attempt with the application folder's
    // picture, then the start goes on, with no picture when that fails too.
    bool LoadMainPicture();
    void ChooseMainPicture();
    void InitMainPicture();
    // m_pictureData decoded into m_picture; on failure m_pictureData becomes null.
    bool DecodeMainPicture();
    // True while a picture is held (m_pictureData not null); the empty area then shows it.
    bool hasMainPicture() const;
    const QImage &mainPicture() const { return m_picture; }

    // Runs a command through the router; false when no target took it.
    bool routeCommand(int id);
    // The idle update: enable states of the toolbar and menu-bar buttons, the wait cursor
    // while g_uiBusy is set.
    void updateCommandStates();

    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

protected:
    // A configurable command (32773-32847): the fixed places of menu A by edition, every
    // other id opens its screen. The right is checked again before anything happens.
    virtual void OnMenuItem(int id);
    // The first tick of timer 0: the login dialog; after a successful login timer 1 starts.
    virtual void OnLoginTimer();

    // The fixed places of menu A. A1 and A2 open the backup dialog; A13 and A14 run the
    // month processing (MonthProcessing.cpp). The others come with their own screens; until
    // then each says so.
    virtual void OnBackup();           // A1
    virtual void OnRestore();          // A2
    virtual void OnUserAccounts();     // A3
    virtual void OnEditOrganisation(); // A6, editions 110-149
    virtual void OnMonthStamp();       // A13, editions 300-399
    virtual void OnMonthEnd();         // A14, editions 300-399

    // Handlers of the fixed commands that later work fills in; each consumes its command.
    // The backup dialog in its reset mode (administrator and designer, server on this computer).
    virtual void OnSystemReset();
    // The SQL console, modal; only for the administrator and the designer.
    virtual void OnDbConsole();

    // The fixed commands of the tools, design and help menus. A handler whose item an
    // account test enables tests it again before it acts.
    virtual void OnOnlineService();  // the maker's online service page
    virtual void OnHelpOnline();     // the page of [system] help
    virtual void OnDefaultConfig();  // the delivered settings folders over the working ones
    virtual void OnPrintSetup();     // the system's printer set-up, nothing kept
    virtual void OnDataDictionary(); // the configured screen 32936, designer only
    virtual void OnRightsTable();    // the configured screen 32939, designer only
    virtual void OnFormParamsMain(); // the print and format settings, program-wide part
    // Command 32850: another main-screen picture chosen and shown; its path is kept in
    // [system] picturepath only when it loads.
    virtual void OnMainPicture();
    // ID_RUN_START_SQL: the after-login texts [start] order1 to order4, each once; failures
    // are ignored.
    virtual void OnRunStartSql();

    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    QMenu *createPopupMenu() override;

    // The file chooser of the main-screen picture (jpg and bmp files), opened in the current
    // directory: the chosen path, or an empty text after Cancel.
    QString RunPictureChooser();

private:
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void loadStandardImages();
    QAction *commandAction(int id, const QString &text, QObject *parent);
    QMenu *trackedMenu(const QString &title);
    void ShowWindowsDialog();
    void updateTitle();
    // Dispatcher steps 2 to 7: fills g_openScreenRequest; false when nothing is to be made
    // (no caption, or the screen was open and is activated now).
    bool PrepareScreenRequest(int id);
    // The paint of the empty screen area: records g_mdiClientRect, then DrawMainPicture.
    void OnPaintMainFrame(QWidget *client);
    void DrawMainPicture(QWidget *client);
    void releaseSharedObjects();

    ado::Variant m_pictureData = ado::Variant::null(); // the picture file's bytes; null: none
    QImage m_picture;                                   // the decoded picture

    QMdiArea *m_mdiArea = nullptr;
    CommandRouter *m_router = nullptr;
    QToolBar *m_extraToolBar = nullptr;
    QToolBar *m_mainToolBar = nullptr;
    QToolBar *m_standardToolBar = nullptr;
    QMenu *m_screenMenus[5] = {};
    QAction *m_screenMenuActions[5] = {};
    QMenu *m_toolbarsMenu = nullptr;
    QList<QIcon> m_standardImages;
    QList<QIcon> m_extraImages;
    QIcon m_mainImage;
    QTimer *m_loginTimer = nullptr;
    QTimer *m_statisticsTimer = nullptr;
    QThread *m_statisticsThread = nullptr;
    QTimer *m_idleTimer = nullptr;
    int m_applicationLook = 0;
    bool m_busyCursor = false;
};
