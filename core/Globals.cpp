#include "Globals.h"

// Definitions in the order in which the program constructs its texts; the C++ rule that
// globals of one file are constructed in order of definition and destroyed in reverse gives
// the teardown order. The application object is constructed last, in main().

QString g_appStrings[APP_STRING_COUNT];
std::array<QString, FIELD_DICTIONARY_SIZE> g_fieldCaptions;
std::array<QString, FIELD_DICTIONARY_SIZE> g_fieldNames;
std::array<int, FIELD_DICTIONARY_SIZE> g_fieldDecimals{};

QString g_oneday;
QString g_otwage;
QString g_wrate;
QString g_guarbas;

QString g_branchCode;
QString g_branchName;
QString g_branchFilter;

QString g_cbValue;
QString g_workerArgument;
QString g_loggedInUser;

OpenScreenRequest g_openScreenRequest;

QString g_activeFormIni;
QString g_chosenFile;
QString g_localUrl;

QString g_userContactName;
QString g_userTel;
QString g_userFax;
QString g_userMobile;
QString g_userOther1;
QString g_userOther2;

bool g_uiBusy = false;
bool g_workerRunning = false;
bool g_copyPending = false;
bool g_osIsVistaOr7 = false;
bool g_pendingStockDocuments = true;

int g_editionNo = 0;
int g_menuRights[5][20] = {};

const QMetaObject *g_paneClasses[4] = {};
QRect g_mdiClientRect;

std::shared_ptr<ado::Connection> g_connection;
std::shared_ptr<ado::Command> g_command;
std::shared_ptr<ado::Recordset> g_recordset;

std::unique_ptr<QFont> g_titleFont;
std::unique_ptr<QFont> g_companyLineFont;

std::array<std::shared_ptr<QFont>, 12> g_reportFonts;
std::array<std::shared_ptr<QFont>, 12> g_reportDataFonts;
std::array<QRgb, 3> g_reportColors{};
