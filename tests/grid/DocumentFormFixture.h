#pragma once
// The document forms in real child frames of layouts 11, 12 and 13 after a real login on a
// first-run database of the materials edition 320: stock lines in inventory, suppliers in
// mclitable, and the form settings files each test writes.

#include "GridPaneFixture.h"

#include "grid/DocumentForm.h"
#include "grid/mcertif.h"
#include "grid/morder.h"

#include "datagrid/DataGrid.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

class DocumentFormTest : public GridPaneTest
{
protected:
    static inline const QString kForm = QStringLiteral("mf3277301");

    void SetUp() override
    {
        GridPaneTest::SetUp();
        exec(QStringLiteral("delete from inventory delete from morder delete from mclitable"));
        exec(QStringLiteral("if object_id('docnumber') is not null drop table docnumber"));
        exec(QStringLiteral(
            "insert inventory(documno,mcoding,quantity,matprice,busday,suppliers) "
            "values('RK2013050001','M01',5,2.5,'2013-05-03','S1') "
            "insert inventory(documno,mcoding,quantity,matprice,busday,suppliers) "
            "values('RK2013050001','M02',7,1.25,'2013-05-03','S1') "
            "insert inventory(documno,mcoding,quantity,matprice,busday,suppliers) "
            "values('RK2013050002','M03',1,9,'2013-05-20','S2')"));
        exec(QStringLiteral(
            "insert mclitable(clino,maname,mtelno,mfaxno,maddres,mperson,mptext1) "
            "values('S1',N'东方五金','010-1234','010-5678',N'北京路1号',N'王五','13900000001') "
            "insert mclitable(clino,maname,mtelno,mfaxno,maddres,mperson,mptext1) "
            "values('S2',N'O''Brien 公司','020-1','020-2',N'广州',N'李四','13900000002')"));
        exec(QStringLiteral(
            "insert morder(morderno,mcoding,suppliers,morderday,mdeliveryday) "
            "values('B2013050001','M01','S1','2013-05-02','2013-05-30')"));
    }

    void TearDown() override
    {
        m_frame.reset();
        exec(QStringLiteral("delete from inventory delete from morder delete from mclitable"));
        GridPaneTest::TearDown();
    }

    // The stock lines of the document named by %where% (all lines while it is empty: the
    // show step cuts the open "and").
    static QString stockQuery()
    {
        return QStringLiteral("fil=select documno, mcoding, quantity, matprice from inventory "
                              "where 1=1 and %where%\n");
    }

    // Opens the layout with the settings of pane 1 (and, in layout 13, of both panes: they
    // read the same file) and lets the start codes run.
    DocumentFormPane *openForm(int layout, const QString &settings, int paneNo = 1)
    {
        ini(kForm, settings);
        ini(QStringLiteral("ms3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        if (!open(layout))
            return nullptr;
        settle();
        return qobject_cast<DocumentFormPane *>(paneNo == 1 ? m_frame->m_pane1
                                                            : m_frame->m_pane2);
    }

    static void saveShot(QWidget *w, const char *name)
    {
        w->grab().save(QStringLiteral("/tmp/docforms-%1.png").arg(QLatin1String(name)));
    }
};
