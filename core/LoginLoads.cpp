// What the login reads from the database: the shared connection, the company texts, the
// %dp1%..%dp6% texts, the pending stock documents, the user's rights and profile and the field
// dictionary. Every database call of the login is in this file.

#include "innter.h"

#include "Globals.h"
#include "IniFiles.h"
#include "InterimMessageBox.h"

#ifdef CORVANE_HAS_ENGINE
#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Error.h"
#include "ado/Recordset.h"
#endif

namespace {

const QString kNoRights = QStringLiteral("用户( %1 )未获得使用Velmora软件的权限，请用授权用户名登入。");
const QString kCheckMark = QStringLiteral("√");

#ifdef CORVANE_HAS_ENGINE
QString rightTrimmedText(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

void closeSharedRecordset()
{
    if (g_recordset && g_recordset->State() == ado::adStateOpen)
        g_recordset->Close();
}

// Runs a text through g_command into g_recordset.
void runIntoRecordset(const QString &text)
{
    closeSharedRecordset();
    g_command->setCommandText(text);
    g_command->setCommandType(ado::adCmdText);
    g_recordset = g_command->Execute();
}

// One column of the first row of a select, as text with the global macros expanded; empty
// when there is no row or the select fails.
QString loginSelectValue(const QString &table, const QString &column, const QString &condition)
{
    QString value;
    try {
        runIntoRecordset(QStringLiteral("select ") + column + QStringLiteral(" from ") + table
                         + QStringLiteral(" where ") + condition);
        if (g_recordset->State() == ado::adStateOpen && !g_recordset->EndOfFile())
            value = g_recordset->Fields().Item(column).Value().toString();
    } catch (const ado::Error &) {
        value.clear();
    }
    closeSharedRecordset();
    return ExpandGlobalMacros(rightTrimmedText(value));
}

// A table or owner name as a delimited identifier.
QString delimited(const QString &name)
{
    QString s = name;
    s.replace(u']', QStringLiteral("]]"));
    return u'[' + s + u']';
}

// A text as an SQL literal, single quotes doubled.
QString quoted(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}
#endif

} // namespace

bool innter::openSharedConnection()
{
#ifdef CORVANE_HAS_ENGINE
    if (!g_connection || !g_command)
        return false;
    try {
        if (g_connection->State() == ado::adStateOpen)
            g_connection->Close();
        g_connection->Open(g_connectionString);
    } catch (const ado::Error &) {
        return false;
    }
    g_command->setActiveConnection(g_connection);
    return true;
#else
    return false;
#endif
}

void innter::LoadDepartmentCaptions()
{
#ifdef CORVANE_HAS_ENGINE
    for (int k = 0; k < 6; ++k)
        g_dpCaptions[k] = loginSelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                           QStringLiteral("nober=%1").arg(41 + k));
#endif
}

bool innter::LoadUserRights()
{
    // Nothing stays from an earlier user: a failed load leaves every item disabled.
    for (auto &menu : g_menuRights)
        std::fill(std::begin(menu), std::end(menu), 0);
#ifdef CORVANE_HAS_ENGINE
    bool loaded = false;
    try {
        runIntoRecordset(QStringLiteral("select nou,t1,t2,t3,t4,t5,c1,c2,c3,c4,c5 from ")
                         + delimited(g_userName) + QStringLiteral(" order by nou"));
        if (g_recordset->State() == ado::adStateOpen && !g_recordset->EndOfFile()) {
            loaded = true;
            // The first fifteen rows in nou order are items 1 to 15; a shorter table leaves
            // the items after its last row disabled.
            for (int item = 1; item <= 15 && !g_recordset->EndOfFile(); ++item) {
                for (int m = 1; m <= 5; ++m) {
                    const QString value =
                        g_recordset->Fields().Item(QStringLiteral("t%1").arg(m)).Value().toString();
                    g_menuRights[m - 1][item] = value.trimmed() == kCheckMark ? 1 : 0;
                }
                g_recordset->MoveNext();
            }
        }
    } catch (const ado::Error &) {
        loaded = false;
    }
    closeSharedRecordset();
    if (!loaded) {
        for (auto &menu : g_menuRights)
            std::fill(std::begin(menu), std::end(menu), 0);
        InterimMessageBox(this, kNoRights.arg(g_userName));
        return false;
    }

    const QString who = QStringLiteral("name=") + quoted(g_userName);
    const QString accedit = QStringLiteral("accedit");
    g_userContactName = loginSelectValue(accedit, QStringLiteral("uname"), who);
    g_userTel = loginSelectValue(accedit, QStringLiteral("utel"), who);
    g_userFax = loginSelectValue(accedit, QStringLiteral("ufax"), who);
    g_userMobile = loginSelectValue(accedit, QStringLiteral("umob"), who);
    g_userOther1 = loginSelectValue(accedit, QStringLiteral("uother1"), who);
    g_userOther2 = loginSelectValue(accedit, QStringLiteral("uother2"), who);
    g_branchCode = loginSelectValue(accedit, QStringLiteral("mark1"), who);
    g_branchName = loginSelectValue(accedit, QStringLiteral("mark2"), who);
    g_branchFilter = loginSelectValue(accedit, QStringLiteral("mark3"), who);
    g_cbValue = loginSelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                 QStringLiteral("nober=99"));
    return true;
#else
    InterimMessageBox(this, kNoRights.arg(g_userName));
    return false;
#endif
}

void innter::loadLoginValues()
{
    if (IsPersonnelEdition(g_editionNo))
        LoadDepartmentCaptions();

#ifdef CORVANE_HAS_ENGINE
    if (IsMaterialsEdition(g_editionNo)) {
        // A failing query keeps the documents pending: A12 stays disabled.
        try {
            runIntoRecordset(QStringLiteral(
                "select documno from inventory where matindata5>0 and matintext3 is null"));
            if (g_recordset->State() != ado::adStateOpen || g_recordset->EndOfFile())
                g_pendingStockDocuments = false;
        } catch (const ado::Error &) {
        }
        closeSharedRecordset();
    }

    const QString contrast = QStringLiteral("contrast");
    const QString chna = QStringLiteral("chna");
    g_companyName = loginSelectValue(contrast, chna, QStringLiteral("nober=1"));
    g_companyAddress = loginSelectValue(contrast, chna, QStringLiteral("nober=2"));
    g_companyTaxNo = loginSelectValue(contrast, chna, QStringLiteral("nober=3"));
#endif

    // A user whose rights cannot be read is logged in with every item disabled.
    LoadUserRights();

    // The field dictionary follows here.
}
