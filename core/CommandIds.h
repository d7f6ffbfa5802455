#pragma once
// Command ids of the main frame's menus and toolbars. The numbers are the program's own (the
// settings files name them: men32790, t32850, c32936 ...), so they never change.

// The five configurable top menus A to E: fifteen ids each; item k (1..15) of menu m (1..5)
// is ID_SCREEN_FIRST + 15 * (m - 1) + (k - 1).
constexpr int ID_SCREEN_FIRST = 32773;
constexpr int ID_SCREEN_LAST = 32847;
constexpr int SCREEN_ITEMS_PER_MENU = 15;

inline bool IsScreenCommand(int id) { return id >= ID_SCREEN_FIRST && id <= ID_SCREEN_LAST; }
inline int ScreenMenuOf(int id) { return (id - ID_SCREEN_FIRST) / SCREEN_ITEMS_PER_MENU + 1; }
inline int ScreenItemOf(int id) { return (id - ID_SCREEN_FIRST) % SCREEN_ITEMS_PER_MENU + 1; }
inline int ScreenCommandId(int menu, int item)
{
    return ID_SCREEN_FIRST + SCREEN_ITEMS_PER_MENU * (menu - 1) + (item - 1);
}

// Commands of the class library that the menus carry.
constexpr int ID_APP_ABOUT = 0xE140;
constexpr int ID_VIEW_TOOLBAR = 0xE800;
constexpr int ID_VIEW_STATUS_BAR = 0xE801;
constexpr int ID_WINDOW_MANAGER = 131;
constexpr int ID_VIEW_CUSTOMIZE = 126;

// The visual looks. 211 to 214 are the Office 2007 look in its current style.
constexpr int ID_VIEW_APPLOOK_WIN_2000 = 205;
constexpr int ID_VIEW_APPLOOK_OFF_XP = 206;
constexpr int ID_VIEW_APPLOOK_WIN_XP = 207;
constexpr int ID_VIEW_APPLOOK_OFF_2003 = 208;
constexpr int ID_VIEW_APPLOOK_VS_2005 = 209;
constexpr int ID_VIEW_APPLOOK_VS_2008 = 210;
constexpr int ID_VIEW_APPLOOK_OFF_2007_BLUE = 215;
constexpr int ID_VIEW_APPLOOK_OFF_2007_BLACK = 216;
constexpr int ID_VIEW_APPLOOK_OFF_2007_SILVER = 217;
constexpr int ID_VIEW_APPLOOK_OFF_2007_AQUA = 218;
constexpr int ID_VIEW_APPLOOK_WINDOWS_7 = 219;
constexpr int ID_VIEW_APPLOOK_FIRST = 205;
constexpr int ID_VIEW_APPLOOK_LAST = 219;

// Main frame commands.
constexpr int ID_MAIN_PICTURE = 32850;
constexpr int ID_PRINT_SETUP = 32852;
constexpr int ID_HELP_ONLINE = 32853;
constexpr int ID_ONLINE_SERVICE = 32918;
constexpr int ID_RUN_START_SQL = 32932;
constexpr int ID_DB_CONSOLE = 32934;
constexpr int ID_DATA_DICTIONARY = 32936;
constexpr int ID_RIGHTS_TABLE = 32939;
constexpr int ID_HELP_ONLINE_BUTTON = 32950;
constexpr int ID_DEFAULT_CONFIG = 32951;
constexpr int ID_SYSTEM_RESET = 32952;
// Consumed by an empty handler of the main frame.
constexpr int ID_IDLE_COMMAND_1 = 32945;
constexpr int ID_IDLE_COMMAND_2 = 32949;
constexpr int ID_IDLE_COMMAND_3 = 32954;

// Commands of the child frame and of the design tools that the menus carry.
constexpr int ID_DESIGN_TREE = 32930;
constexpr int ID_DESIGN_MENU = 32933;
constexpr int ID_DESIGN_GRID = 32938;
constexpr int ID_DESIGN_WEB = 32942;
constexpr int ID_CLOSE_SCREEN = 32920;

// Commands of the panes on the standard and additional toolbars.
constexpr int ID_FORM_PARAMS = 32854;
constexpr int ID_FORM_REFRESH = 32856;
constexpr int ID_FORM_PRINT = 32858;
constexpr int ID_FORM_PREVIEW = 32859;
constexpr int ID_FORM_SAVE = 32861;
constexpr int ID_FORM_CANCEL = 32862;
constexpr int ID_FORM_DELETE = 32864;
constexpr int ID_FORM_ADD = 32865;
constexpr int ID_FORM_EDIT = 32868;
constexpr int ID_FORM_INSERT = 32869;
constexpr int ID_FORM_SELECT_ALL = 32870;
constexpr int ID_FORM_PAGE_GROUP = 32872;
constexpr int ID_FORM_GROUP = 32873;
constexpr int ID_FORM_SORT_COLUMNS = 32874;
constexpr int ID_FORM_TOTALS = 32875;
constexpr int ID_FORM_COPY = 32877;
constexpr int ID_FORM_PASTE = 32878;
constexpr int ID_FORM_IMPORT = 32882;
constexpr int ID_FORM_EXPORT = 32883;
constexpr int ID_FORM_SORT_DIRECTION = 32885;
constexpr int ID_FORM_FILTER = 32888;
constexpr int ID_FORM_RELOAD = 32890;
constexpr int ID_FORM_HIDE_COLUMN = 32891;
constexpr int ID_FORM_SHOW_COLUMN = 32892;
constexpr int ID_FORM_SHOW_ALL_COLUMNS = 32893;
constexpr int ID_FORM_CARDREPORT = 32956;

// The ids that may have a button on the configurable toolbar 342.
constexpr int ID_MAIN_TOOL_FIRST = 32773;
constexpr int ID_MAIN_TOOL_LAST = 32853;
