#pragma once
// The piece-work entry's tests: after the real login of the grid pane tests (database of
// edition 110), a small production and personnel fixture, the screen settings of the entry
// and helpers that read the database back as text.

#include "GridPaneFixture.h"

#include "DbHelpers.h"
#include "SqlText.h"
#include "panes/inrecordsave.h"

class PieceworkTest : public GridPaneTest
{
protected:
    static constexpr const char *kScreenIni = "dtmf32773";

    void SetUp() override
    {
        GridPaneTest::SetUp();
        if (HasFatalFailure())
            return;
        g_userName = ADMIN_ACCOUNT;
        g_loggedInUser = ADMIN_ACCOUNT;
        g_branchCode.clear();
        g_branchFilter.clear();
        for (const char *table : {"prodamount", "process", "production", "persontable", "strust"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        exec(QStringLiteral("insert into strust (itemcord, itemname) values ('0101', '一车间')"));
        exec(QStringLiteral("insert into strust (itemcord, itemname) values ('0201', '二车间')"));
        const char *const people[] = {
            "('1001', '张三', '男', '0101', '2010-01-01', '计件', 'ID1001', null)",
            "('1002', '李四', '女', '0101', '2010-01-01', '计件', 'ID1002', '2012-01-01')",
            "('2001', '王五', '男', '0201', '2010-01-01', '计件', 'ID2001', null)",
        };
        for (const char *p : people)
            exec(QStringLiteral("insert into persontable (workno, name, sex, wheelcord, inday, "
                                "wagesort, idno, outday) values ")
                 + QString::fromUtf8(p));
        // order, job sheet, planned quantity, finished; then its process with its branch
        const char *const production[] = {
            "('AB12', '07', 100, null)", "('K1', ' ', 10, null)", "('K2', 'J1', 10.8, null)",
            "('F1', '01', 10, '是')",     "('O''1', 'J''1', 10, null)",
        };
        for (const char *p : production)
            exec(QStringLiteral("insert into production (gustorder, nuber, proamount, finish) "
                                "values ")
                 + QString::fromUtf8(p));
        const char *const processes[] = {
            "('AB12', '07', 3, '裁剪', 1, null)", "('K1', ' ', 1, '缝制', 1, null)",
            "('K2', 'J1', 1, '包装', 1, 'B1')",   "('F1', '01', 1, '包装', 1, null)",
            "('O''1', 'J''1', 2, '熨烫', 1, null)",
        };
        for (const char *p : processes)
            exec(QStringLiteral("insert into process (gustorder, nuber, processnuber, "
                                "processname, price, potext1) values ")
                 + QString::fromUtf8(p));
        ini(QLatin1String(kScreenIni), QStringLiteral("[inrecord]\n"));
        settings(QStringLiteral("[system]\nwarning=提示\n"));
    }

    // Rows already entered for an order, job sheet and process.
    void entered(const QString &order, const QString &jobSheet, int process, int amount)
    {
        exec(QStringLiteral("insert into prodamount (idno, proddate, nuber, pronuber, amount, "
                            "gustorder) values ('ID1001', '2013-05-01', %1, %2, %3, %4)")
                 .arg(SqlTextLiteral(jobSheet))
                 .arg(process)
                 .arg(amount)
                 .arg(SqlTextLiteral(order)));
    }

    // Every row of a select, its fields as VariantToText gives them joined by '|'.
    static QStringList rows(const QString &sql)
    {
        QStringList out;
        auto rs = g_connection->Execute(sql);
        while (rs->State() == ado::adStateOpen && !rs->EndOfFile()) {
            QStringList fields;
            for (int i = 0; i < rs->Fields().Count(); ++i)
                fields << VariantToText(rs->Fields().Item(i).Value());
            out << fields.join(u'|');
            rs->MoveNext();
        }
        return out;
    }

    static QString count(const QString &where = QString())
    {
        return rows(QStringLiteral("select count(*) from prodamount") + where).value(0);
    }
};
