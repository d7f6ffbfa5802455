/*
 * Builds the main window around a tabbed MDI area: menus, three toolbars, the status bar and the
 * command plumbing that ties them together. The constructor makes the MDI area, the router and the
 * timers; LoadFrame must follow to load images, create the bars and start the state updates. An
 * action carries its command id as data, and triggering it goes through routeCommand to the
 * router; onCommand and updateCommand are the frame's own answers for running a command and
 * reporting its state. Menu titles, menu items and main toolbar buttons come from the settings,
 * and the screen menus are refilled whenever they open. An application-wide event filter adds the
 * background picture and a keyboard shortcut.
 */
#include "CMainFrame.h"

#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "CommandRouter.h"
#include "Globals.h"
#include "IniFiles.h"
#include "Messages.h"
#include "Openers.h"
#include "Paths.h"
#include "StatisticsWorker.h"
#include "VisualLooks.h"
#include "createdatabase.h"
#include "serctrl.h"

#include "text/Cp936.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// Stands outside any namespace because Q_INIT_RESOURCE does not work inside one. It makes the
// ":/toolbars/..." images available and has to run before anything loads them.
static void initResources()
{
    Q_INIT_RESOURCE(corvane);
}

namespace {

// Texts of the frame, its menus and its bars.
const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kUserTools = QStringLiteral("用户工具");
const QString kDevTools = QStringLiteral("开发工具");
const QString kHelpTop = QStringLiteral("在线帮助(&H)");
const QString kExtraTitle = QStringLiteral("附加");
const QString kMainTitle = QStringLiteral("主要");
const QString kStandardTitle = QStringLiteral("标准"); // string 124
const QString kHelpButton = QStringLiteral("在线帮助");
const QString kWindowsCommand = QStringLiteral("窗口(&W)..."); // string 131
const QString kReady = QStringLiteral("就绪");
// The trailing '^' marks the place where PadMenuText inserts its blanks, so a text without it is
// not widened.
const QString kDataDictionaryText = QStringLiteral("数据字典型管理^");
const QString kPrintSetupText = QStringLiteral("打印设置^");
// Default text for unset menu slots when the designer account is in use. For other accounts the
// default is empty and the slot is left out.
const QString kDesignerMenuItem = QStringLiteral("待定条目^");
const QString kDesignerTitle = QStringLiteral("待定项目");

// Upper bound for the number of blanks PadMenuText inserts, whatever width the settings ask for.
constexpr int kPadDots = 106;
// 800 * 1024 bytes. A user bitmap of exactly this size is still accepted.
constexpr qint64 kMaxUserImagesBytes = 819200;
// Width and height of one image in the built-in strips. The 25:15 ratio also gives the cell width
// of a user bitmap with another height.
constexpr QSize kImageSize(25, 15);
constexpr int kIdleUpdateMs = 250;
constexpr int kLoginTimerMs = 100;

// Tool tips of the toolbar buttons (the status-bar prompt is the same text).
QString commandTip(int id)
{
    switch (id) {
    case ID_FORM_PARAMS: return QStringLiteral("参数设置");
    case ID_FORM_REFRESH: return QStringLiteral("刷新");
    case ID_FORM_PRINT: return QStringLiteral("打印");
    case ID_FORM_PREVIEW: return QStringLiteral("打印预览");
    case ID_FORM_SAVE: return QStringLiteral("保存");
    case ID_FORM_CANCEL: return QStringLiteral("取消");
    case ID_FORM_DELETE: return QStringLiteral("删除");
    case ID_FORM_ADD: return QStringLiteral("增加");
    case ID_FORM_EDIT: return QStringLiteral("修改");
    case ID_FORM_INSERT: return QStringLiteral("插入");
    case ID_FORM_SELECT_ALL: return QStringLiteral("全选");
    case ID_FORM_PAGE_GROUP: return QStringLiteral("分页分组");
    case ID_FORM_GROUP: return QStringLiteral("分组");
    case ID_FORM_SORT_COLUMNS: return QStringLiteral("列排序");
    case ID_FORM_TOTALS: return QStringLiteral("合计");
    case ID_FORM_COPY: return QStringLiteral("复制");
    case ID_FORM_PASTE: return QStringLiteral("粘贴");
    case ID_FORM_IMPORT: return QStringLiteral("导入");
    case ID_FORM_EXPORT: return QStringLiteral("导出");
    case ID_FORM_SORT_DIRECTION: return QStringLiteral("排序方向");
    case ID_FORM_FILTER: return QStringLiteral("筛选");
    case ID_FORM_RELOAD: return QStringLiteral("重新装载");
    case ID_FORM_HIDE_COLUMN: return QStringLiteral("隐藏列");
    case ID_FORM_SHOW_COLUMN: return QStringLiteral("显示列");
    case ID_FORM_SHOW_ALL_COLUMNS: return QStringLiteral("显示全部列");
    case ID_ONLINE_SERVICE: return QStringLiteral("在线客服");
    case ID_CLOSE_SCREEN: return QStringLiteral("关闭窗口");
    // A command added to a button table without a case here gets a button with neither text nor
    // status tip.
    default: return QString();
    }
}

// Toolbar 128: the 44 positions that stay (0 is a separator); the buttons take images 0 to 26
// in this order.
const int kStandardButtons[] = {
    ID_FORM_PARAMS, 0, ID_FORM_REFRESH, 0, ID_FORM_PRINT, ID_FORM_PREVIEW, 0, ID_FORM_SAVE,
    ID_FORM_CANCEL, 0, ID_FORM_DELETE, ID_FORM_ADD, 0, ID_FORM_EDIT, 0, ID_FORM_INSERT, 0,
    ID_FORM_SELECT_ALL, 0, ID_FORM_PAGE_GROUP, ID_FORM_GROUP, ID_FORM_SORT_COLUMNS, 0,
    ID_FORM_TOTALS, 0, ID_FORM_COPY, ID_FORM_PASTE, 0, ID_FORM_IMPORT, ID_FORM_EXPORT, 0,
    ID_FORM_SORT_DIRECTION, 0, ID_FORM_FILTER, 0, ID_FORM_RELOAD, 0, ID_FORM_HIDE_COLUMN,
    ID_FORM_SHOW_COLUMN, ID_FORM_SHOW_ALL_COLUMNS, 0, ID_ONLINE_SERVICE, 0, ID_CLOSE_SCREEN,
};

// Toolbar 350, images 0 to 4 of its own strip.
const int kExtraButtons[] = {
    ID_FORM_HIDE_COLUMN, ID_FORM_SHOW_COLUMN, ID_FORM_SHOW_ALL_COLUMNS, 0, ID_ONLINE_SERVICE, 0,
    ID_CLOSE_SCREEN,
};

// The seven switchable buttons of toolbar 128: command, key of section [grid], default image.
struct SwitchableImage
{
    // Compared with the id stored in the toolbar actions, so it has to occur in kStandardButtons
    // to have an effect.
    int id;
    const char *key;
    // Kept as text because it is passed as the fallback of a settings lookup and converted to a
    // number together with whatever that lookup returns.
    const char *def;
};
// The defaults equal the image numbers that the order of kStandardButtons gives. Counting buttons
// without separators, ID_FORM_SAVE is the fifth and so has image 4, and ID_FORM_SORT_DIRECTION is
// the twentieth and has image 19. Moving a button in that table means changing its default here
// too.
const SwitchableImage kSwitchable[] = {
    {ID_FORM_SAVE, "saveimg", "4"},         {ID_FORM_CANCEL, "cancelimg", "5"},
    {ID_FORM_DELETE, "deleteimg", "6"},     {ID_FORM_SELECT_ALL, "selallimg", "10"},
    {ID_FORM_SORT_DIRECTION, "ascimg", "19"}, {ID_FORM_ADD, "addimg", "7"},
    {ID_FORM_INSERT, "insertimg", "9"},
};

// Cuts whole cells from left to right and drops an incomplete rest: a strip 80 wide with cells 25
// wide gives cells at x = 0, 25 and 50, and the last 5 columns are ignored. A null image gives an
// empty list.
QList<QIcon> cutStrip(const QImage &strip, QSize cell)
{
    QList<QIcon> icons;
    // A cell width of zero would keep x from advancing, and the loop below would not end.
    if (strip.isNull() || cell.width() <= 0)
        return icons;
    for (int x = 0; x + cell.width() <= strip.width(); x += cell.width())
        icons.append(QIcon(QPixmap::fromImage(strip.copy(x, 0, cell.width(), cell.height()))));
    return icons;
}

// Compares the account name alone and does so on each call, so menu defaults follow a change of
// g_userName the next time they are read.
bool isDesigner()
{
    return g_userName == DESIGNER_ACCOUNT;
}

// Gives 0 for actions without a command, such as separators, menu titles and the toolbars'
// show/hide switches. 0 therefore cannot serve as a real command id; the button tables use it for
// separators.
int commandIdOf(const QAction *a)
{
    bool ok = false;
    const int id = a->data().toInt(&ok);
    return ok ? id : 0;
}

} // namespace

const QString CMainFrame::APPLICATION_TITLE = QStringLiteral("Velmora软件");

// Replaces '^' by a run of blanks followed by '^', so that menu items come out about equally wide.
// With the default 66 and a text length of 15, the first branch gives 66 - 30 = 36 blanks; the
// other, with default 30, gives 30 - 15 = 15. The run is first built from dots, and the last
// replacement turns dots into blanks, including dots that were in the text itself.
QString PadMenuText(const QString &text)
{
    const int length = text::cp936Length(text);
    int n;
    if (g_osIsVistaOr7)
        n = IniNumber(GetIniString(kCliuseinfo, QStringLiteral("system"),
                                   QStringLiteral("wi7menuew"), QStringLiteral("66")))
            - 2 * length;
    else
        n = IniNumber(GetIniString(kCliuseinfo, QStringLiteral("system"),
                                   QStringLiteral("xpmenuew"), QStringLiteral("30")))
            - length;
    // A long text makes the count negative: length 40 gives 66 - 80 = -14, which becomes 0, so the
    // text keeps its '^' and gets no padding.
    n = std::clamp(n, 0, kPadDots);
    const QString pad = QString(n, u'.') + u'^';
    QString s = text;
    s.replace(u'^', pad);
    s.replace(u'.', u' ');
    return s;
}

// Creates the objects that the other methods rely on, but no bars, and starts no timer. The idle
// timer waits for LoadFrame and the login timer for StartLoginTimer.
CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent)
{
    initResources();
    m_applicationLook = CcorvaneApp::GetInt(QStringLiteral("ApplicationLook"),
                                            DEFAULT_APPLICATION_LOOK);
    // A stored value that is no known look falls back to the default, so LoadFrame can pass
    // m_applicationLook to OnChooseLook without checking it again.
    if (!IsLookId(m_applicationLook))
        m_applicationLook = DEFAULT_APPLICATION_LOOK;

    m_mdiArea = new QMdiArea(this);
    setCentralWidget(m_mdiArea);
    // Needs the MDI area to exist already. Commands and state queries both go through this one
    // object.
    m_router = new CommandRouter(m_mdiArea, this, this);

    m_loginTimer = new QTimer(this);
    m_loginTimer->setInterval(kLoginTimerMs);
    connect(m_loginTimer, &QTimer::timeout, this, [this] {
        // Timer 0: the first tick stops it and opens the login.
        m_loginTimer->stop();
        // A QTimer repeats until it is stopped. Because it was stopped first, an event loop
        // running inside this call cannot receive another tick and enter it again.
        OnLoginTimer();
    });
    // Timer 1: the scheduled statistics, started by a successful login.
    m_statisticsTimer = new QTimer(this);
    // Only the connection is made here; the timer has neither an interval nor a start yet.
    connect(m_statisticsTimer, &QTimer::timeout, this, &CMainFrame::OnStatisticsTimer);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(kIdleUpdateMs);
    connect(m_idleTimer, &QTimer::timeout, this, &CMainFrame::updateCommandStates);
}

// The order matters: first cut the ways in which events and signals reach this object, then wait
// for the worker thread, and leave the child widgets to the base class.
CMainFrame::~CMainFrame()
{
    // eventFilter uses m_mdiArea for paint and resize events from the whole application, so it
    // must stop being called before teardown begins.
    qApp->removeEventFilter(this);
    // The screens go with the base class, after this part of the frame is gone: their
    // activation signals must no longer reach it.
    if (m_mdiArea)
        disconnect(m_mdiArea, nullptr, this, nullptr);
    // A statistics run still going on finishes before the frame goes.
    if (m_statisticsThread) {
        // Blocks without a time limit. Deleting a QThread that is still running aborts the
        // program, so the wait has to come before the delete.
        m_statisticsThread->wait();
        delete m_statisticsThread;
    }
}

// Second stage of construction, to be called once after the constructor. Images are loaded before
// the toolbars that take them, and the event filter and the idle timer come last, when all bars
// exist. The result is true on every path.
bool CMainFrame::LoadFrame()
{
    // The window: overlapped, maximised, the active screen's caption before the title.
    setWindowTitle(APPLICATION_TITLE);
    setWindowIcon(QIcon(QStringLiteral(":/toolbars/corvane.png")));
    setWindowState(windowState() | Qt::WindowMaximized);

    // Tabbed screens: a close button on the tabs, no document icons.
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    // QMdiArea creates its tab bar when it switches to TabbedView, so this search has to come
    // after setViewMode.
    if (auto *tabs = m_mdiArea->findChild<QTabBar *>())
        tabs->setIconSize(QSize(0, 0)); // no document icons on the tabs
    // Activation also reports that no screen is left, which lets updateTitle go back to the plain
    // title.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::updateTitle);

    loadStandardImages();
    createMenus();
    createToolBars();
    createStatusBar();
    OnChooseLook(m_applicationLook); // after the bars, so that they take the look's colours

    // Installed on the application, not on one widget, so eventFilter sees events of all objects
    // and has to check which one it was given.
    qApp->installEventFilter(this);
    m_idleTimer->start();
    // The first idle tick comes 250 ms later; this call gives the buttons their proper states
    // before that.
    updateCommandStates();
    return true;
}

// Menus are numbered from 1 to 5 by callers but stored from index 0. Any other number gives a null
// pointer, which the caller has to expect.
QMenu *CMainFrame::screenMenu(int menu) const
{
    return menu >= 1 && menu <= 5 ? m_screenMenus[menu - 1] : nullptr;
}

// The number may come straight from a settings file through OnToolbarReset, so one outside the
// loaded strip gives an empty icon instead of an invalid access.
QIcon CMainFrame::standardImage(int n) const
{
    return n >= 0 && n < m_standardImages.size() ? m_standardImages[n] : QIcon();
}

// Common factory for command items in menus and toolbars. The id is stored twice: as data, from
// which commandIdOf reads it back, and in the lambda that routes the command. The parent owns the
// action, so items made for a menu can be discarded when that menu is refilled.
QAction *CMainFrame::commandAction(int id, const QString &text, QObject *parent)
{
    auto *a = new QAction(text, parent);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { routeCommand(id); });
    return a;
}

// The signal comes before the menu is displayed, so OnShowPopupMenu can still replace items and
// set their states without the user seeing the old ones.
QMenu *CMainFrame::trackedMenu(const QString &title)
{
    auto *m = new QMenu(title, this);
    connect(m, &QMenu::aboutToShow, this, [this, m] { OnShowPopupMenu(m); });
    return m;
}

// The order on the bar is relied on later: the tools menu takes position 0 and the letters "A" to
// "E" take 1 to 5, which is where OnResetMenu looks for them.
void CMainFrame::createMenus()
{
    QMenuBar *bar = menuBar();

    // "用户工具"
    QMenu *tools = trackedMenu(kUserTools);
    tools->addAction(commandAction(ID_ONLINE_SERVICE, QStringLiteral("在线客服"), tools));
    tools->addAction(commandAction(ID_APP_ABOUT, QStringLiteral("版本信息"), tools));
    tools->addSeparator();
    tools->addAction(commandAction(ID_DEFAULT_CONFIG, QStringLiteral("默认配置"), tools));
    tools->addAction(commandAction(ID_SYSTEM_RESET, QStringLiteral("系统复位"), tools));
    tools->addSeparator();
    QAction *statusBarSwitch = commandAction(ID_VIEW_STATUS_BAR, QStringLiteral("状态栏(&S)"),
                                             tools);
    statusBarSwitch->setCheckable(true);
    tools->addAction(statusBarSwitch);

    QMenu *looks = trackedMenu(QStringLiteral("应用程序外观(&A)"));
    // One exclusive group spans both the look menu and its Office submenu, so checking a look in
    // one clears the mark in the other.
    auto *lookGroup = new QActionGroup(looks);
    auto addLook = [&](QMenu *menu, int id, const QString &text) {
        QAction *a = commandAction(id, text, menu);
        a->setCheckable(true);
        lookGroup->addAction(a);
        menu->addAction(a);
    };
    addLook(looks, ID_VIEW_APPLOOK_WIN_2000, QStringLiteral("Windows 2000"));
    addLook(looks, ID_VIEW_APPLOOK_OFF_XP, QStringLiteral("Office XP"));
    addLook(looks, ID_VIEW_APPLOOK_WIN_XP, QStringLiteral("Windows XP"));
    addLook(looks, ID_VIEW_APPLOOK_OFF_2003, QStringLiteral("Office 2003"));
    addLook(looks, ID_VIEW_APPLOOK_VS_2005, QStringLiteral("Visual Studio 2005"));
    addLook(looks, ID_VIEW_APPLOOK_VS_2008, QStringLiteral("Visual Studio 2008"));
    QMenu *office = trackedMenu(QStringLiteral("Office 2007(&7)"));
    addLook(office, ID_VIEW_APPLOOK_OFF_2007_BLUE, QStringLiteral("蓝色样式"));
    addLook(office, ID_VIEW_APPLOOK_OFF_2007_BLACK, QStringLiteral("黑色样式"));
    addLook(office, ID_VIEW_APPLOOK_OFF_2007_SILVER, QStringLiteral("银色样式"));
    addLook(office, ID_VIEW_APPLOOK_OFF_2007_AQUA, QStringLiteral("水绿色样式"));
    looks->addMenu(office);
    tools->addMenu(looks);

    // The toolbar list: Qt's show/hide switch of each toolbar, then the windows list.
    m_toolbarsMenu = trackedMenu(QStringLiteral("工具栏和停靠窗口(&T)"));
    tools->addMenu(m_toolbarsMenu);
    tools->addSeparator();
    tools->addAction(commandAction(ID_PRINT_SETUP, QStringLiteral("打印设置"), tools));
    tools->addAction(commandAction(ID_MAIN_PICTURE, QStringLiteral("主屏图片管理"), tools));
    bar->addMenu(tools);

    // "A" to "E": one placeholder item each; the items come from the settings when the menu
    // opens.
    for (int m = 1; m <= 5; ++m) {
        QMenu *menu = trackedMenu(QString(QChar(u'A' + m - 1)));
        // Qt otherwise hides leading and trailing separators and merges neighbouring ones. Here a
        // slot can have a separator without having an item, and those separators must stay
        // visible.
        menu->setSeparatorsCollapsible(false);
        const int base = ScreenCommandId(m, 1);
        menu->addAction(commandAction(base, QString::number(m), menu));
        // OnShowPopupMenu recognises a screen menu by comparing with these pointers, and the index
        // also determines its command ids.
        m_screenMenus[m - 1] = menu;
        m_screenMenuActions[m - 1] = bar->addMenu(menu);
    }

    // A top-level item of one blank, without command.
    bar->addAction(QStringLiteral(" "));

    // "开发工具"
    QMenu *dev = trackedMenu(kDevTools);
    dev->addAction(commandAction(ID_DB_CONSOLE, QStringLiteral("数据库工具"), dev));
    dev->addSeparator();
    dev->addAction(commandAction(ID_DESIGN_MENU, QStringLiteral(" 菜单及工具栏设置 "), dev));
    dev->addSeparator();
    dev->addAction(commandAction(ID_DESIGN_GRID, QStringLiteral("网格控件参数设置"), dev));
    dev->addAction(commandAction(ID_DESIGN_TREE, QStringLiteral("树控件参数设置"), dev));
    dev->addAction(commandAction(ID_DESIGN_WEB, QStringLiteral("网页参数设置"), dev));
    dev->addSeparator();
    dev->addAction(commandAction(ID_RIGHTS_TABLE, QStringLiteral("权限表设置"), dev));
    dev->addAction(commandAction(ID_DATA_DICTIONARY, QStringLiteral("数据字典型管理 "), dev));
    bar->addMenu(dev);

    // "在线帮助(&H)": a top-level command.
    bar->addAction(commandAction(ID_HELP_ONLINE, kHelpTop, bar));

    // Comes last because it searches the finished bar for the letters set above.
    OnResetMenu();
}

// Replaces the letters "A" to "E" by the configured titles and takes menus without a title off the
// bar. For the designer account an unset title becomes the default text plus the menu number, so
// that menu stays.
void CMainFrame::OnResetMenu()
{
    QMenuBar *bar = menuBar();
    for (int k = 1; k <= 5; ++k) {
        const QString letter(QChar(u'A' + k - 1));
        const QString title = GetIniString(
            kCliuseinfo, QStringLiteral("topmenue"), QStringLiteral("topmenue%1").arg(k),
            isDesigner() ? kDesignerTitle + QString::number(k) : QString());
        // Each letter is looked for at positions 1 to 5 of the bar; positions shift after a
        // removal.
        for (int pos = 1; pos <= 5; ++pos) {
            // Read anew on each pass because a removal shortens the bar. If "A" is removed, "B"
            // moves from position 2 to 1, which is why the search for each letter starts at 1
            // again.
            const QList<QAction *> actions = bar->actions();
            if (pos >= actions.size())
                break;
            QAction *a = actions[pos];
            if (a->text() != letter)
                continue;
            // removeAction takes the entry off the bar without deleting it, so the pointers to the
            // menu and its action remain valid.
            if (title.isEmpty())
                bar->removeAction(a);
            else
                a->setText(title);
        }
    }
}

// Brings a menu up to date just before it is displayed: it rebuilds the screen menus and the
// toolbar list, leaves the items of the others in place, and then refreshes the states in either
// case.
void CMainFrame::OnShowPopupMenu(QMenu *popup)
{
    if (!popup)
        return;
    // Stays 0 for a menu that is not one of "A" to "E", and the branches below depend on that.
    int base = 0;
    for (int m = 1; m <= 5; ++m) {
        if (m_screenMenus[m - 1] == popup)
            base = ScreenCommandId(m, 1);
    }
    if (base) {
        // The placeholder goes; the items are inserted from the settings, each followed by
        // its separator when [tsep] says so, shown or not.
        popup->clear();
        const QString def = isDesigner() ? kDesignerMenuItem : QString();
        for (int i = 0; i < SCREEN_ITEMS_PER_MENU; ++i) {
            // The ids of one menu are consecutive. The id, not the position in the menu, forms the
            // settings keys "men<id>" and "s<id>", so an omitted slot does not shift the ones
            // after it.
            const int id = base + i;
            const QString text = GetIniString(kCliuseinfo, QStringLiteral("menue"),
                                              QStringLiteral("men%1").arg(id), def);
            if (!text.isEmpty())
                popup->addAction(commandAction(id, PadMenuText(text), popup));
            if (GetIniString(kCliuseinfo, QStringLiteral("tsep"), QStringLiteral("s%1").arg(id),
                             QString())
                == u"y")
                popup->addSeparator();
        }
    } else if (popup == m_toolbarsMenu) {
        // The show/hide switches belong to their toolbars and survive this call. The windows item
        // belongs to the menu, is deleted with the old contents and is made again below.
        popup->clear();
        for (QToolBar *t : {m_mainToolBar, m_extraToolBar, m_standardToolBar}) {
            if (t)
                popup->addAction(t->toggleViewAction());
        }
        popup->addSeparator();
        popup->addAction(commandAction(ID_WINDOW_MANAGER, kWindowsCommand, popup));
    }

    // Taken after the rebuilding above, since the earlier actions may have been deleted.
    const QList<QAction *> actions = popup->actions();
    for (QAction *a : actions) {
        // The update handlers of two fixed items set their padded texts.
        if (commandIdOf(a) == ID_DATA_DICTIONARY)
            a->setText(PadMenuText(kDataDictionaryText));
        else if (commandIdOf(a) == ID_PRINT_SETUP)
            a->setText(PadMenuText(kPrintSetupText));
    }
    // The idle update covers the toolbars and the top level of the menu bar, so items inside the
    // menus get their enabled and checked states here.
    m_router->refresh(actions);
}

// Fills the image lists that createToolBars, BuildMainToolbar and OnToolbarReset draw from, so it
// has to run before them. A missing, oversized or unreadable user bitmap simply leaves the
// built-in images in place.
void CMainFrame::loadStandardImages()
{
    m_standardImages = cutStrip(QImage(QStringLiteral(":/toolbars/toolbar128.png")), kImageSize);
    m_extraImages = cutStrip(QImage(QStringLiteral(":/toolbars/toolbar350.png")), kImageSize);
    m_mainImage = QIcon(QStringLiteral(":/toolbars/toolbar342.png"));

    // picture\Toolbar.bmp, when present and not too large, replaces the images of the
    // standard strip: a strip of cells of 25 x 15 (scaled to the bitmap's height); images
    // beyond its width keep the program's own.
    const QString path = AppPath(QStringLiteral("picture\\Toolbar.bmp"));
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxUserImagesBytes)
        return;
    const QImage user(path);
    if (user.isNull() || user.height() <= 0)
        return;
    // Keeps the 25:15 shape at the bitmap's own height: a height of 30 gives cells of 50 x 30, and
    // 16 gives 16 * 25 / 15 = 26, rounded down. Multiplying before dividing avoids losing the
    // ratio to integer division.
    const QSize cell(user.height() * kImageSize.width() / kImageSize.height(), user.height());
    const QList<QIcon> userImages = cutStrip(user, cell);
    // Stops at the shorter list, so cells beyond the built-in count are ignored and the list never
    // grows.
    for (int i = 0; i < userImages.size() && i < m_standardImages.size(); ++i)
        m_standardImages[i] = userImages[i];
}

// Needs the images from loadStandardImages, because the icons are assigned while the buttons are
// made.
void CMainFrame::createToolBars()
{
    // Toolbar 342 "主要": the configured buttons, then the online help.
    m_mainToolBar = new QToolBar(kMainTitle, this);
    m_mainToolBar->setObjectName(QStringLiteral("MFCToolBar-342"));
    m_mainToolBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, m_mainToolBar);
    BuildMainToolbar();
    // Starts a new row, so the other two toolbars are placed below the main one.
    addToolBarBreak(Qt::TopToolBarArea);

    // Toolbar 350 "附加", then toolbar 128 "标准": images only, the text as tool tip.
    auto fill = [this](QToolBar *bar, const int *ids, int count, const QList<QIcon> &images) {
        // Counts buttons, not table positions: in kExtraButtons the separator after the third
        // button is skipped, so ID_ONLINE_SERVICE gets image 3 and ID_CLOSE_SCREEN image 4.
        int image = 0;
        for (int i = 0; i < count; ++i) {
            if (ids[i] == 0) {
                bar->addSeparator();
                continue;
            }
            QAction *a = commandAction(ids[i], commandTip(ids[i]), bar);
            a->setStatusTip(commandTip(ids[i]));
            // Records the intended image number even when the strip is too short to supply an
            // icon.
            a->setProperty("imageIndex", image);
            if (image < images.size())
                a->setIcon(images[image]);
            ++image;
            bar->addAction(a);
        }
    };
    m_extraToolBar = new QToolBar(kExtraTitle, this);
    m_extraToolBar->setObjectName(QStringLiteral("MFCToolBar-350"));
    m_extraToolBar->setIconSize(kImageSize);
    m_extraToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fill(m_extraToolBar, kExtraButtons, int(std::size(kExtraButtons)), m_extraImages);
    addToolBar(Qt::TopToolBarArea, m_extraToolBar);

    m_standardToolBar = new QToolBar(kStandardTitle, this);
    m_standardToolBar->setObjectName(QStringLiteral("MFCToolBar-128"));
    m_standardToolBar->setIconSize(kImageSize);
    m_standardToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fill(m_standardToolBar, kStandardButtons, int(std::size(kStandardButtons)),
         m_standardImages);
    addToolBar(Qt::TopToolBarArea, m_standardToolBar);
}

// Empties and refills the main toolbar from the current settings. The toolbar must already exist;
// the result is true in any case.
bool CMainFrame::BuildMainToolbar()
{
    m_mainToolBar->clear();
    m_mainToolBar->setIconSize(QSize(20, 8));
    m_mainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Added first to serve as an anchor. Inserting each configured button before it keeps them in
    // ascending order of id and leaves the help button at the end.
    QAction *help = commandAction(ID_HELP_ONLINE_BUTTON, kHelpButton, m_mainToolBar);
    help->setIcon(m_mainImage);
    help->setProperty("imageIndex", 0);
    m_mainToolBar->addAction(help);

    // Every id with tool key "y", in ascending order, before the help button; its separator
    // only when it has a button.
    for (int id = ID_MAIN_TOOL_FIRST; id <= ID_MAIN_TOOL_LAST; ++id) {
        // A missing key reads as empty and counts as "no", so a button appears only where the
        // settings contain exactly "y".
        if (GetIniString(kCliuseinfo, QStringLiteral("tool"), QStringLiteral("t%1").arg(id),
                         QString())
            != u"y")
            continue;
        const QString caption = GetIniString(kCliuseinfo, QStringLiteral("caip"),
                                             QStringLiteral("c%1").arg(id), QString());
        QAction *a = commandAction(id, caption, m_mainToolBar);
        a->setIcon(m_mainImage);
        a->setProperty("imageIndex", 0);
        m_mainToolBar->insertAction(help, a);
        if (GetIniString(kCliuseinfo, QStringLiteral("tsep"), QStringLiteral("s%1").arg(id),
                         QString())
            == u"y")
            m_mainToolBar->insertSeparator(help);
    }
    return true;
}

void CMainFrame::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->showMessage(kReady);
    // A status tip that is cleared or expires leaves an empty message, which is replaced by the
    // ready text at once. Showing that text signals again, but with a non-empty message, so the
    // handler does not loop.
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString &message) {
        if (message.isEmpty())
            bar->showMessage(kReady);
    });
    // The lock-key indicators; the state of the lock keys is not known to the program here,
    // so they stay in their grey (off) form.
    for (const char *indicator : {"CAP", "NUM", "SCRL"}) {
        auto *label = new QLabel(QString::fromLatin1(indicator), bar);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
    }
}

// Gives the switchable buttons the images named in one form's settings. Keys missing there fall
// back to the defaults, which also undoes what an earlier form had set. A nonzero first argument
// makes the call do nothing. The standard toolbar must exist by then.
void CMainFrame::OnToolbarReset(int wParam, const QString &formIni)
{
    if (wParam != 0)
        return;
    for (const SwitchableImage &s : kSwitchable) {
        const int image = IniNumber(GetIniString(formIni, QStringLiteral("grid"),
                                                 QString::fromLatin1(s.key),
                                                 QString::fromLatin1(s.def)));
        for (QAction *a : m_standardToolBar->actions()) {
            if (commandIdOf(a) != s.id)
                continue;
            // A number outside the strip clears the icon, while the property below still keeps the
            // number as read.
            a->setIcon(standardImage(image));
            a->setProperty("imageIndex", image);
        }
    }
}

void CMainFrame::OnDbConsole()
{
    // Reached by a posted command or an accelerator as well as by the enabled item.
    if (!LoggedInAsAdminOrDesigner())
        return;
    createdatabase console(this);
    console.exec();
}

// Menu A, third place; OnMenuItem has checked the right.
void CMainFrame::OnUserAccounts()
{
    serctrl accounts(this);
    accounts.exec();
}

// Applies a look and stores it for the next start. The id is not checked here: callers pass either
// the value validated by the constructor or one that IsLookId has accepted.
void CMainFrame::OnChooseLook(int id)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // updateCommand compares against this member to place the check mark in the look menu.
    m_applicationLook = id;
    InstallLook(id, this);
    CcorvaneApp::WriteInt(QStringLiteral("ApplicationLook"), id);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::StartLoginTimer()
{
    m_loginTimer->start();
}

// Already false while OnLoginTimer runs, because the tick stops the timer before calling it.
bool CMainFrame::loginTimerActive() const
{
    return m_loginTimer->isActive();
}

// Shared entry for triggered actions and for commands that arrive as events; the result is the
// router's own.
bool CMainFrame::routeCommand(int id)
{
    return m_router->dispatch(id);
}

// Runs on every idle tick and once from LoadFrame. It polls instead of waiting for notices, so a
// change in login or settings shows up within about 250 ms.
void CMainFrame::updateCommandStates()
{
    QList<QAction *> actions;
    for (QToolBar *t : {m_mainToolBar, m_extraToolBar, m_standardToolBar}) {
        if (t)
            actions += t->actions();
    }
    actions += menuBar()->actions();
    m_router->refresh(actions);

    // The wait cursor over the frame while an operation that must not be re-entered runs.
    if (g_uiBusy != m_busyCursor) {
        m_busyCursor = g_uiBusy;
        if (m_busyCursor)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    }
}

// Runs a command for the frame and returns true when it is consumed. Screen commands and looks are
// recognised by id range or set before the switch; an id that matches nothing returns false,
// telling the caller that the frame did not handle it.
bool CMainFrame::onCommand(int id)
{
    if (IsScreenCommand(id)) {
        OnMenuItem(id);
        return true;
    }
    if (IsLookId(id)) {
        OnChooseLook(id);
        return true;
    }
    switch (id) {
    case ID_VIEW_STATUS_BAR:
        // isHidden reflects the bar's own setting even while the frame itself is not shown, which
        // isVisible would not. updateCommand uses the same test, so the check mark agrees with the
        // toggle.
        statusBar()->setHidden(!statusBar()->isHidden());
        return true;
    case ID_WINDOW_MANAGER:
        ShowWindowsDialog();
        return true;
    case ID_ONLINE_SERVICE: OnOnlineService(); return true;
    case ID_HELP_ONLINE:
    case ID_HELP_ONLINE_BUTTON: OnHelpOnline(); return true;
    case ID_DEFAULT_CONFIG: OnDefaultConfig(); return true;
    case ID_SYSTEM_RESET: OnSystemReset(); return true;
    case ID_PRINT_SETUP: OnPrintSetup(); return true;
    case ID_MAIN_PICTURE: OnMainPicture(); return true;
    case ID_DB_CONSOLE: OnDbConsole(); return true;
    case ID_DATA_DICTIONARY: OnDataDictionary(); return true;
    case ID_RIGHTS_TABLE: OnRightsTable(); return true;
    case ID_FORM_PARAMS: OnFormParamsMain(); return true;
    case ID_RUN_START_SQL: OnRunStartSql(); return true;
    case ID_IDLE_COMMAND_1:
    case ID_IDLE_COMMAND_2:
    case ID_IDLE_COMMAND_3: return true; // consumed, nothing happens
    default: return false;
    }
}

// Counterpart of onCommand that reports states without running anything. Setting handled claims
// the command for the frame; for an unknown id the state is left untouched. A command added to
// onCommand normally needs an entry here as well.
void CMainFrame::updateCommand(int id, CommandState &state)
{
    if (IsScreenCommand(id)) {
        state.handled = true;
        state.enabled = ScreenCommandEnabled(id);
        return;
    }
    if (IsLookId(id)) {
        state.handled = true;
        // Sets the mark alone and leaves the enabled flag as it was passed in.
        state.checked = id == m_applicationLook;
        return;
    }
    switch (id) {
    case ID_VIEW_STATUS_BAR:
        state.handled = true;
        state.checked = !statusBar()->isHidden();
        return;
    case ID_DB_CONSOLE:
        state.handled = true;
        state.enabled = LoggedInAsAdminOrDesigner();
        return;
    case ID_DATA_DICTIONARY:
    case ID_RIGHTS_TABLE:
        state.handled = true;
        state.enabled = LoggedInAsDesigner();
        return;
    case ID_SYSTEM_RESET:
        state.handled = true;
        // Needs both conditions: a suitable account and a server running on this computer.
        state.enabled = LoggedInAsAdminOrDesigner() && ServerIsOnThisComputer();
        return;
    case ID_WINDOW_MANAGER:
    case ID_ONLINE_SERVICE:
    case ID_HELP_ONLINE:
    case ID_HELP_ONLINE_BUTTON:
    case ID_DEFAULT_CONFIG:
    case ID_PRINT_SETUP:
    case ID_MAIN_PICTURE:
    case ID_FORM_PARAMS:
    case ID_RUN_START_SQL:
    case ID_IDLE_COMMAND_1:
    case ID_IDLE_COMMAND_2:
    case ID_IDLE_COMMAND_3:
        state.handled = true;
        state.enabled = true;
        return;
    default:
        return;
    }
}

// Takes commands and toolbar resets that arrive as events, so other code can request them by
// sending or posting to the frame. The casts rely on these two event types being used with
// CommandEvent and ResetToolbarEvent alone.
bool CMainFrame::event(QEvent *e)
{
    if (e->type() == WM_COMMAND) {
        routeCommand(static_cast<CommandEvent *>(e)->id());
        return true;
    }
    if (e->type() == AFX_WM_RESETTOOLBAR) {
        OnToolbarReset(0, static_cast<ResetToolbarEvent *>(e)->formIni());
        return true;
    }
    return QMainWindow::event(e);
}

// Returning true swallows the event and false lets it continue to its target. Apart from a paint
// covered by the picture and the shortcut, events go on unchanged.
bool CMainFrame::eventFilter(QObject *watched, QEvent *e)
{
    // The empty screen area paints the main-screen picture; without one it keeps its own
    // background.
    if (e->type() == QEvent::Paint && watched == m_mdiArea->viewport()) {
        OnPaintMainFrame(m_mdiArea->viewport());
        if (hasMainPicture())
            return true;
    }
    // A maximised screen may cover the whole area so that it is not painted: its size is
    // recorded when it changes as well.
    if (e->type() == QEvent::Resize && watched == m_mdiArea->viewport()) {
        QWidget *client = m_mdiArea->viewport();
        // Stored in screen coordinates: the viewport's top left corner is mapped to global, while
        // the size is taken as it is.
        g_mdiClientRect = QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    }
    // Ctrl+F11 anywhere in the frame opens the error file; F11 alone goes on.
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_F11 && (key->modifiers() & Qt::ControlModifier)) {
            auto *w = qobject_cast<QWidget *>(watched);
            // The filter also sees keys of dialogs and of objects that are not widgets. The cast
            // rejects the latter, and the window test rejects widgets whose top-level window is
            // not this frame.
            if (w && w->window() == this) {
                OpenOrReport(AppPath(QStringLiteral("inifo\\error.ini")));
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// Extends Qt's context menu for toolbars with the windows item. The base class returns null when
// it has nothing to list, so an empty menu is made then. The caller takes over the menu, and the
// added action goes with it.
QMenu *CMainFrame::createPopupMenu()
{
    QMenu *menu = QMainWindow::createPopupMenu();
    if (!menu)
        menu = new QMenu(this);
    menu->addSeparator();
    menu->addAction(commandAction(ID_WINDOW_MANAGER, kWindowsCommand, menu));
    return menu;
}

// Puts the active screen's caption before the title, joined by " - ". Without an active screen, or
// with an empty caption, the title stands alone.
void CMainFrame::updateTitle()
{
    QMdiSubWindow *screen = m_mdiArea->activeSubWindow();
    if (screen && !screen->windowTitle().isEmpty())
        setWindowTitle(screen->windowTitle() + QStringLiteral(" - ") + APPLICATION_TITLE);
    else
        setWindowTitle(APPLICATION_TITLE);
}

void CMainFrame::ShowWindowsDialog()
{
    // The list of the open screens: activate one or close the chosen ones.
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("窗口"));
    auto *list = new QListWidget(&dlg);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A fixed copy that matches the list widget row for row; the handlers below use the row number
    // as an index into it.
    const QList<QMdiSubWindow *> screens = m_mdiArea->subWindowList();
    for (QMdiSubWindow *s : screens)
        list->addItem(s->windowTitle());
    if (QMdiSubWindow *active = m_mdiArea->activeSubWindow())
        list->setCurrentRow(int(screens.indexOf(active)));

    auto *activate = new QPushButton(QStringLiteral("激活(&A)"), &dlg);
    auto *closeScreens = new QPushButton(QStringLiteral("关闭窗口(&C)"), &dlg);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dlg);
    // Capturing local variables by reference works because exec at the end keeps this function
    // running for as long as the buttons can be clicked.
    connect(activate, &QPushButton::clicked, &dlg, [&] {
        const int row = list->currentRow();
        if (row >= 0 && row < screens.size())
            m_mdiArea->setActiveSubWindow(screens[row]);
        dlg.accept();
    });
    connect(closeScreens, &QPushButton::clicked, &dlg, [&] {
        // List items are not removed while screens close, so the remaining row numbers stay
        // correct throughout the loop.
        for (QListWidgetItem *item : list->selectedItems()) {
            const int row = list->row(item);
            if (row >= 0 && row < screens.size())
                screens[row]->close();
        }
        dlg.accept();
    });
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(activate);
    buttons->addWidget(closeScreens);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QHBoxLayout(&dlg);
    layout->addWidget(list);
    layout->addLayout(buttons);
    dlg.exec();
}
