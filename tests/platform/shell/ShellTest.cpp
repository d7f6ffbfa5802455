/*
 * Drives the shell functions without starting a process or opening a file: a lambda set as runner
 * or opener records the request and reports success, and the test compares the record. The shell
 * keeps that function between calls, so a test that sets one ends by setting an empty one;
 * otherwise a later call would reach a lambda whose captured locals are gone.
 */
#include "shell/Shell.h"

#include <gtest/gtest.h>

namespace {

TEST(Shell, ComputerNameIsUpperCaseWithoutDomain)
{
    qputenv("CORVANE_COMPUTER_NAME", "office-pc.example.lan");
    EXPECT_EQ(shell::computerName(), QStringLiteral("OFFICE-PC"));
    qunsetenv("CORVANE_COMPUTER_NAME");
    EXPECT_FALSE(shell::computerName().isEmpty());
}

TEST(Shell, WindowsOnlyCommandsAreSkippedAndOthersRun)
{
    QStringList started;
    shell::setRunner([&](const QString &program, const QStringList &args) {
        started.append(program + " " + args.join(' '));
        return true;
    });
    // A skipped command still returns true; only the untouched list shows that the runner was not
    // called.
    EXPECT_TRUE(shell::startHidden("Cmd.exe /C attrib +h   inifo1"));
    EXPECT_TRUE(shell::startHidden("cmd /c net start MSSQLSERVER"));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(shell::startHidden("Cmd.exe /C echo hello"));
    EXPECT_EQ(started, QStringList{"/bin/sh -c echo hello"});
    // Nothing is left after the prefix but blanks, which counts as a failure and not as a skip.
    EXPECT_FALSE(shell::startHidden("Cmd.exe /C   "));
    shell::setRunner({});
}

TEST(Shell, OpenerCanBeReplaced)
{
    QString opened;
    shell::setOpener([&](const QString &t) {
        opened = t;
        return true;
    });
    EXPECT_TRUE(shell::openWithAssociated("/tmp/error.ini"));
    EXPECT_EQ(opened, QStringLiteral("/tmp/error.ini"));
    shell::setOpener({});
}

} // namespace

namespace {

TEST(Shell, AProgramGetsEachArgumentWholeWithoutAShell)
{
    QStringList started;
    QStringList lastArgs;
    shell::setRunner([&](const QString &program, const QStringList &args) {
        started.append(program);
        lastArgs = args;
        return true;
    });
    // Outer blanks go and backslashes become slashes, while the inner blank stays part of the
    // program's path.
    EXPECT_TRUE(shell::startProgram("  C:\\tools\\edit page.exe ", {"/web/a b.htm;rm -rf x"}));
    EXPECT_EQ(started, QStringList{"C:/tools/edit page.exe"});
    EXPECT_EQ(lastArgs, QStringList{"/web/a b.htm;rm -rf x"});
    EXPECT_FALSE(shell::startProgram("   ", {"x"}));
    EXPECT_EQ(started.size(), 1);
    shell::setRunner({});
}

} // namespace
