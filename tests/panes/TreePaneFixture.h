#pragma once
// Tree panes in real child frames after the real login: layout 2 (grid panes 1 and 2, the
// tree pane 3) and layout 10 (grid pane 1, tree panes 2 and 3). A three-level group table
// grp3 and a table of picks for the check boxes; the organisation of StructureTest. What the
// frame is asked (WM_CLOSE_POSTED) is recorded and kept from it, so the screen stays open.

#include "StructureFixture.h"

#include "QuestionBox.h"

#include "panes/tarntree.h"

#include <QTest>

// Records the close requests that reach the frame and keeps them from it.
class CloseLog : public QObject
{
public:
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != WM_CLOSE_POSTED)
            return false;
        ++closes;
        return true;
    }
};

class TreePaneTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        exec(QStringLiteral("if object_id('grp3') is not null drop table grp3"));
        exec(QStringLiteral("if object_id('picked') is not null drop table picked"));
        exec(QStringLiteral("create table grp3(k int not null primary key, a nvarchar(10) null, "
                            "b nvarchar(10) null, c nvarchar(10) null)"));
        exec(QStringLiteral("create table picked(k int not null, a nvarchar(10) null, "
                            "b nvarchar(10) null, c nvarchar(10) null)"));
        // A > A1 > x, y; A > A2; B > B1 > z; W' > W1.
        exec(QStringLiteral("insert grp3 values(1,'A','A1','x') insert grp3 values(2,'A','A1','y') "
                            "insert grp3 values(3,'A','A2',null) insert grp3 values(4,'B','B1','z') "
                            "insert grp3 values(5,'W''','W1',null)"));
        SetQuestionBoxHook(nullptr);
    }
    void TearDown() override
    {
        m_frame.reset();
        SetQuestionBoxHook(nullptr);
        exec(QStringLiteral("drop table grp3"));
        exec(QStringLiteral("drop table picked"));
        StructureTest::TearDown();
    }

    static QString screenFile() { return QStringLiteral("dtmf%1").arg(kCommand); }

    // The group tree of grp3 in the section, with extra lines.
    static QString groupSection(const QString &section, const QString &extra = QString())
    {
        return u'[' + section + QStringLiteral("]\n"
               "groupcaip1=全部\ngroup1=1=1\n"
               "treeini1=select distinct a from grp3 where ^ppppp^ order by a\n"
               "treeini2=select distinct b from grp3 where a^pppp^ order by b\n"
               "treeini3=select c from grp3 where a^pppp^ and b^ppp^ and c is not null order by c\n"
               "trectrl=a^pppp^ and b^ppp^ and c^pp^\n") + extra;
    }

    // Opens the screen with the layout; the tree pane of the section, or null.
    tarntree *openTree(int layout, const QString &section = QStringLiteral("tree"))
    {
        g_openScreenRequest.caption = QStringLiteral("项目%1").arg(kCommand);
        g_openScreenRequest.layout = layout;
        g_openScreenRequest.commandId = kCommand;
        g_openScreenRequest.mainGridName = QStringLiteral("mf%1").arg(kCommand);
        g_openScreenRequest.subGridName = QStringLiteral("ms%1").arg(kCommand);
        m_frame.reset(CChildFrame::Create());
        if (!m_frame)
            return nullptr;
        m_frame->installEventFilter(&closeLog);
        m_frame->m_pane1->installEventFilter(&log1);
        m_frame->m_pane2->installEventFilter(&log2);
        m_frame->InitialUpdateFrame();
        m_frame->resize(1000, 600);
        m_frame->show();
        settle();
        for (FormPane *p : {m_frame->m_pane2, m_frame->m_pane3}) {
            auto *t = qobject_cast<tarntree *>(p);
            if (t && t->m_section == section)
                return t;
        }
        return nullptr;
    }

    static int countOf(const QStringList &entries, const QString &code)
    {
        return int(entries.count(code));
    }

    static QTreeWidgetItem *top(tarntree *t, int i = 0) { return t->tree()->topLevelItem(i); }
    static QTreeWidgetItem *selected(tarntree *t)
    {
        const QList<QTreeWidgetItem *> items = t->tree()->selectedItems();
        return items.isEmpty() ? nullptr : items.first();
    }

    // A click on a part of the item, as the user gives it.
    static void click(tarntree *t, QTreeWidgetItem *item, tarntree::Hit hit)
    {
        for (QTreeWidgetItem *i = item->parent(); i; i = i->parent())
            i->setExpanded(true);
        t->tree()->scrollToItem(item);
        QPoint at;
        switch (hit) {
        case tarntree::Hit::ExpandButton:
            at = t->ExpandButtonRect(item).center();
            break;
        case tarntree::Hit::CheckBox:
            at = t->CheckBoxRect(item).center();
            break;
        default: {
            const QRect r = t->tree()->visualItemRect(item);
            at = QPoint(r.left() + r.width() / 2, r.center().y());
            break;
        }
        }
        EXPECT_EQ(t->HitTest(at), hit) << item->text(0).toStdString();
        QTest::mouseClick(t->tree()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }

    // The rows of picked as "k" texts in key order.
    static QStringList pickedKeys()
    {
        QStringList keys;
        auto rs = g_connection->Execute(QStringLiteral("select k from picked order by k"));
        for (; rs && rs->State() == ado::adStateOpen && !rs->EndOfFile(); rs->MoveNext())
            keys << rs->Fields().Item(0).Value().toString();
        return keys;
    }

    CloseLog closeLog;
};
