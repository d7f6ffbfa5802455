#pragma once
// A temporary application folder with an inifo folder, set as g_appDir for one test; the
// globals that macro expansion reads are reset around each test.

#include "Globals.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class AppFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("inifo");
        resetGlobals();
        g_appDir = dir.path();
    }
    void TearDown() override { resetGlobals(); }

    static void resetGlobals()
    {
        for (QString &s : g_appStrings)
            s.clear();
        g_chosenFile.clear();
        g_localUrl.clear();
        g_userContactName.clear();
        g_userTel.clear();
        g_userFax.clear();
        g_userMobile.clear();
        g_userOther1.clear();
        g_userOther2.clear();
        g_loggedInUser.clear();
    }

    QString inifo(const QString &name) const { return dir.path() + "/inifo/" + name; }

    // Writes inifo/cliuseinfo.ini in the program's code page, each "\n" as CR LF.
    void settings(const QString &text)
    {
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        ASSERT_TRUE(testsupport::writeCp936(inifo(QStringLiteral("cliuseinfo.ini")), crlf));
    }

    QTemporaryDir dir;
};
