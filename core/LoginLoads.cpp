// What the login reads from the database: the shared connection, the company texts, the
// %dp1%..%dp6% texts, the pending stock documents, the user's rights and profile and the field
// dictionary. Every database call of the login is in this file.

#include "innter.h"

#include "Globals.h"
#include "MessageBox.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "FieldDictionary.h"
#include "SqlText.h"

#include "ado/Ado.h"

#include <algorithm>

namespace {

const QString kNoRights = QStringLiteral("用户( %1 )未获得使用Velmora软件的权限，请用授权用户名登入。");

void clearRights()
{
    for (auto &menu : g_menuRights)
        std::fill(std::begin(menu), std::end(menu), 0);
}

const QString kCheckMark = QStringLiteral("√");

} // namespace

bool innter::openSharedConnection()
{
    if (!g_connection || !g_command)
        return false;
    auto lock = LockSharedConnection();
    g_loggedInUser.clear();
    try {
        if (g_connection->State() == ado::adStateOpen)
            g_connection->Close();
        g_connection->Open(g_connectionString);
    } catch (const ado::Error &) {
        return false;
    }
    g_command->setActiveConnection(g_connection);
    g_loggedInUser = g_userName;
    return true;
}

void innter::LoadDepartmentCaptions()
{
    for (int k = 0; k < 6; ++k)
        g_dpCaptions[k] = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                      QStringLiteral("nober=%1").arg(41 + k));
}

bool innter::LoadUserRights()
{
    // Nothing stays from an earlier user: a failed load leaves every item disabled.
    clearRights();
    bool loaded = false;
    {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(QStringLiteral("select nou,t1,t2,t3,t4,t5,c1,c2,c3,c4,c5 from ")
                            + SqlDelimitedName(g_userName) + QStringLiteral(" order by nou"));
            loaded = !(g_recordset->BOF() && g_recordset->EndOfFile());
            // The first fifteen rows in nou order are items 1 to 15; a shorter table leaves
            // the items after its last row disabled.
            const ado::Fields fields = g_recordset->Fields();
            for (int item = 1; item <= 15 && !g_recordset->EndOfFile(); ++item) {
                for (int m = 1; m <= 5; ++m) {
                    const QString value =
                        fields[QStringLiteral("t%1").arg(m)].Value().toString().trimmed();
                    g_menuRights[m - 1][item] = value == kCheckMark ? 1 : 0;
                }
                g_recordset->MoveNext();
            }
        } catch (const ado::Error &) {
            loaded = false;
        }
        CloseSharedRecordset();
    }
    if (!loaded) {
        clearRights();
        AfxMessageBox(kNoRights.arg(g_userName));
        return false;
    }

    const QString who = QStringLiteral("name=") + SqlTextLiteral(g_userName);
    const QString accedit = QStringLiteral("accedit");
    g_userContactName = SelectValue(accedit, QStringLiteral("uname"), who);
    g_userTel = SelectValue(accedit, QStringLiteral("utel"), who);
    g_userFax = SelectValue(accedit, QStringLiteral("ufax"), who);
    g_userMobile = SelectValue(accedit, QStringLiteral("umob"), who);
    g_userOther1 = SelectValue(accedit, QStringLiteral("uother1"), who);
    g_userOther2 = SelectValue(accedit, QStringLiteral("uother2"), who);
    g_branchCode = SelectValue(accedit, QStringLiteral("mark1"), who);
    g_branchName = SelectValue(accedit, QStringLiteral("mark2"), who);
    g_branchFilter = SelectValue(accedit, QStringLiteral("mark3"), who);
    g_cbValue = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                            QStringLiteral("nober=99"));
    return true;
}

void innter::loadLoginValues()
{
    if (IsPersonnelEdition(g_editionNo))
        LoadDepartmentCaptions();

    if (IsMaterialsEdition(g_editionNo)) {
        // A failing query keeps the documents pending: A12 stays disabled.
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(QStringLiteral(
                "select documno from inventory where matindata5>0 and matintext3 is null"));
            if (g_recordset->BOF() && g_recordset->EndOfFile())
                g_pendingStockDocuments = false;
        } catch (const ado::Error &) {
        }
        CloseSharedRecordset();
    }

    const QString contrast = QStringLiteral("contrast");
    const QString chna = QStringLiteral("chna");
    g_companyName = SelectValue(contrast, chna, QStringLiteral("nober=1"));
    g_companyAddress = SelectValue(contrast, chna, QStringLiteral("nober=2"));
    g_companyTaxNo = SelectValue(contrast, chna, QStringLiteral("nober=3"));

    // A user whose rights cannot be read is logged in with every item disabled.
    LoadUserRights();

    LoadFieldDictionary();
}
