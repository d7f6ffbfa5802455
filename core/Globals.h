#pragma once
// The process-wide state of the program. Every part reads and writes these variables directly;
// the operations that fill them live with their screens. All texts are QString (converted to
// code page 936 at the file boundaries); "empty" means length 0.

#include <QFont>
#include <QRect>
#include <QRgb>
#include <QString>

#include <array>
#include <memory>

struct QMetaObject;

namespace ado {
class Connection;
class Command;
class Recordset;
} // namespace ado

// The two special accounts. Every comparison with g_userName is exact and case-sensitive.
inline const QString DESIGNER_ACCOUNT = QStringLiteral("设计师");
inline const QString ADMIN_ACCOUNT = QStringLiteral("admin");

constexpr int APP_STRING_COUNT = 30;
constexpr int FIELD_DICTIONARY_SIZE = 350;

// Application strings: one array of 30 texts; the used slots have names of their own.
// Slots 8, 18, 19 and 24 to 26 are never written or read.
extern QString g_appStrings[APP_STRING_COUNT];
inline QString &g_databaseName = g_appStrings[0];   // %database%
inline QString &g_appDir = g_appStrings[1];         // %path%, no trailing separator
inline QString &g_picturePath = g_appStrings[2];
inline QString &g_serverName = g_appStrings[3];     // %server%, upper case
inline QString &g_userName = g_appStrings[4];       // %user%
inline QString &g_password = g_appStrings[5];       // %pasword%
inline QString &g_connectionString = g_appStrings[6];
inline QString &g_computerName = g_appStrings[7];
inline QString &g_companyAddress = g_appStrings[9]; // %compadd%
inline QString &g_companyTaxNo = g_appStrings[10];  // %utax%
inline QString &g_companyName = g_appStrings[11];   // %compname%
inline QString *const g_dpCaptions = &g_appStrings[12];         // [6], %dp1% .. %dp6%
inline QString *const g_structureMenuTexts = &g_appStrings[20]; // [4]
inline QString &g_sqlScratch = g_appStrings[27];
inline QString &g_numberScratch = g_appStrings[28];
inline QString &g_workString = g_appStrings[29];

// Field dictionary: three parallel arrays.
extern std::array<QString, FIELD_DICTIONARY_SIZE> g_fieldCaptions;
extern std::array<QString, FIELD_DICTIONARY_SIZE> g_fieldNames;
extern std::array<int, FIELD_DICTIONARY_SIZE> g_fieldDecimals;

// Payroll values (%oneday%, %otwage%, %wrate%, %guarbas%).
extern QString g_oneday;
extern QString g_otwage;
extern QString g_wrate;
extern QString g_guarbas;

// Branch restriction of the logged-in user (accedit mark1 to mark3).
extern QString g_branchCode;
extern QString g_branchName;
extern QString g_branchFilter;

extern QString g_cbValue;        // %cb%
extern QString g_workerArgument; // backup statement or backup file to restore

// The account whose login succeeded in this run (the shared connection opened with it);
// empty before. g_userName alone proves nothing: a failed login and the command line set it
// too. The special accounts' tools rest on this, in their enable rules and their handlers.
extern QString g_loggedInUser;
inline bool LoggedInAsDesigner()
{
    return g_loggedInUser == DESIGNER_ACCOUNT;
}
inline bool LoggedInAsAdminOrDesigner()
{
    return g_loggedInUser == ADMIN_ACCOUNT || LoggedInAsDesigner();
}

// The request that the screen dispatcher hands to a new child frame.
struct OpenScreenRequest
{
    QString caption;
    int layout = 0;
    int commandId = 0;
    QString mainGridName;
    QString subGridName;
    QString dateKind;
    QString dateTitle;

    void clear() { *this = OpenScreenRequest(); }
};
extern OpenScreenRequest g_openScreenRequest;

extern QString g_activeFormIni;
extern QString g_chosenFile; // %file%
extern QString g_localUrl;   // %url%

// The logged-in user's contact data (%uname%, %utel%, %ufax%, %umob%, %uot1%, %uot2%).
extern QString g_userContactName;
extern QString g_userTel;
extern QString g_userFax;
extern QString g_userMobile;
extern QString g_userOther1;
extern QString g_userOther2;

// Flags.
extern bool g_uiBusy;
extern bool g_workerRunning;
extern bool g_copyPending;
extern bool g_osIsVistaOr7;
extern bool g_pendingStockDocuments;

// Integers.
extern int g_editionNo;
extern int g_menuRights[5][20]; // [top menu A..E][item 1..15]; column 0 and 16..19 stay 0

// Child-frame support: the pane classes of the layout being built, the MDI client area.
extern const QMetaObject *g_paneClasses[4];
extern QRect g_mdiClientRect;

// The shared ADO objects; null until start-up creates them.
extern std::shared_ptr<ado::Connection> g_connection;
extern std::shared_ptr<ado::Command> g_command;
extern std::shared_ptr<ado::Recordset> g_recordset;

// Shared fonts; created at start-up (a null pointer before).
extern std::unique_ptr<QFont> g_titleFont;
extern std::unique_ptr<QFont> g_companyLineFont;

// Report-font tables, filled once at start-up from the report template font.rpt.
// Entries 1 to 10 are used; 0 and 11 stay null. Colours: entry 1 the colour of Text1,
// entry 2 the page-header colour of the report being built; entry 0 stays 0.
extern std::array<std::shared_ptr<QFont>, 12> g_reportFonts;
extern std::array<std::shared_ptr<QFont>, 12> g_reportDataFonts;
extern std::array<QRgb, 3> g_reportColors;

// Editions.
inline bool IsPersonnelEdition(int edition) { return edition >= 110 && edition <= 149; }
inline bool IsMaterialsEdition(int edition) { return edition >= 300 && edition <= 399; }
