#pragma once
// An organisation on the embedded server, after the real login of GridPaneTest: departments
// in strust, employees in persontable, the company in contrast row 1. Every test starts with
// both tables empty and leaves them so; the branch restriction is cleared around each test.

#include "GridPaneFixture.h"

#include "SqlText.h"

#include "panes/StructureTree.h"

#include <QTreeWidget>

class StructureTest : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        g_loggedInUser = ADMIN_ACCOUNT;
        clearBranch();
        exec(QStringLiteral("delete persontable"));
        exec(QStringLiteral("delete strust"));
    }
    void TearDown() override
    {
        m_frame.reset();
        clearBranch();
        exec(QStringLiteral("if object_id('movestop') is not null drop trigger movestop"));
        exec(QStringLiteral("delete persontable"));
        exec(QStringLiteral("delete strust"));
        GridPaneTest::TearDown();
    }

    static void clearBranch()
    {
        g_branchCode.clear();
        g_branchName.clear();
        g_branchFilter.clear();
    }

    static void department(const QString &code, const QString &name)
    {
        exec(QStringLiteral("insert strust(itemcord,itemname) values(") + SqlTextLiteral(code)
             + u',' + SqlTextLiteral(name) + u')');
    }

    static void person(const QString &workno, const QString &name, const QString &code)
    {
        exec(QStringLiteral("insert persontable(workno,name,sex,wheelcord,inday,wagesort,idno) "
                            "values(")
             + SqlTextLiteral(workno) + u',' + SqlTextLiteral(name) + QStringLiteral(",'男',")
             + SqlTextLiteral(code) + QStringLiteral(",'2024-01-01','月薪',")
             + SqlTextLiteral(QStringLiteral("id") + workno) + u')');
    }

    // A small organisation: two top-level departments, the first with two sections, one of
    // them with a team; employees in the leaves and one in the second department.
    static void organisation()
    {
        department(QStringLiteral("0001"), QStringLiteral("生产部"));
        department(QStringLiteral("000101"), QStringLiteral("一车间"));
        department(QStringLiteral("00010101"), QStringLiteral("甲班"));
        department(QStringLiteral("000102"), QStringLiteral("二车间"));
        department(QStringLiteral("0002"), QStringLiteral("行政部"));
        person(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("00010101"));
        person(QStringLiteral("A02"), QStringLiteral("李四"), QStringLiteral("00010101"));
        person(QStringLiteral("B01"), QStringLiteral("王五"), QStringLiteral("000102"));
        person(QStringLiteral("C01"), QStringLiteral("赵六"), QStringLiteral("0002"));
    }

    // [system] pertreeadd listing the employees of %wheel% by number.
    void personSettings()
    {
        settings(QStringLiteral("[system]\npertreeadd=select workno,name from persontable "
                                "where wheelcord='%wheel%' order by workno\n"));
    }

    // A value read back from the database; empty for no row.
    static QString value(const QString &sql)
    {
        auto rs = g_connection->Execute(sql);
        if (!rs || rs->State() != ado::adStateOpen || rs->EndOfFile())
            return QString();
        return rs->Fields().Item(0).Value().toString();
    }
    static int count(const QString &sql) { return value(sql).toInt(); }

    // The texts of the item's subtree, one "  " of indent per level: a picture of a tree.
    static QStringList outline(const QTreeWidgetItem *item, int depth = 0)
    {
        QStringList lines;
        if (!item)
            return lines;
        lines << QString(depth * 2, u' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            lines << outline(item->child(i), depth + 1);
        return lines;
    }

    static QTreeWidgetItem *find(QTreeWidgetItem *under, const QString &text)
    {
        if (!under)
            return nullptr;
        if (under->text(0) == text)
            return under;
        for (int i = 0; i < under->childCount(); ++i)
            if (QTreeWidgetItem *hit = find(under->child(i), text))
                return hit;
        return nullptr;
    }
};
