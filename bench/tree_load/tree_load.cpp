// A type-7 organisation tree (departments with their persons) loaded by LoadStructureTree on
// the embedded server, as the tree pane builds it: 300 departments on three levels and 3,000
// persons, ten in each department. One department query and one person query per department
// (601 queries); best and median of several runs.
//
//     build/bench/tree_load [runs]

#include "Globals.h"
#include "panes/StructureTree.h"

#include "ado/Ado.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each level of the tree adds two digits to its parent's code: "00", then 03, 02 and 05 give
// 00030205, the fifth team in section 2 of department 3. The widest number used is 12, so two
// digits are enough.
QString two(int n)
{
    return QString::asprintf("%02d", n);
}

// 12 top-level departments, 4 sections in each, 5 teams in each section.
void fill()
{
    QString sql;
    // The count runs on through all departments, so the work numbers 00000 to 02999 stay unique,
    // as the primary key of persontable requires.
    int persons = 0;
    const auto department = [&](const QString &code, const QString &name) {
        sql += QStringLiteral("insert strust(itemcord,itemname) values('%1',N'%2')\n").arg(code, name);
        // The first arg fills both %1 markers with the number padded to five digits, the second
        // fills %2: person 37 becomes '00037' and N'员工00037', within the 8 and 10 characters of
        // the columns.
        for (int p = 0; p < 10; ++p, ++persons)
            sql += QStringLiteral("insert persontable(workno,name,wheelcord) values('%1',N'员工%1','%2')\n")
                       .arg(persons, 5, 10, QChar(u'0'))
                       .arg(code);
    };
    // One transaction spans all the batches, so the rows are committed together at the end.
    g_connection->BeginTrans();
    for (int a = 1; a <= 12; ++a) {
        const QString ca = QStringLiteral("00") + two(a);
        department(ca, QStringLiteral("部门%1").arg(a));
        for (int b = 1; b <= 4; ++b) {
            const QString cb = ca + two(b);
            department(cb, QStringLiteral("车间%1-%2").arg(a).arg(b));
            for (int c = 1; c <= 5; ++c)
                department(cb + two(c), QStringLiteral("班组%1-%2-%3").arg(a).arg(b).arg(c));
        }
        // Each batch holds one top-level department with all below it: 1 + 4 + 20 = 25 departments
        // and 250 persons, 275 inserts. The text must be cleared afterwards, or the next batch
        // would repeat these keys.
        g_connection->Execute(sql);
        sql.clear();
    }
    g_connection->CommitTrans();
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it gives the upper
// of the two middle values, the third smallest of four; the list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen in the environment is kept. This has to come before QApplication is built,
    // which reads the variable.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir data;
    qputenv("CORVANE_SQL_DATA", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and the lower bound of 1 keeps the list of times
    // from being empty.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("inifo"));
    g_appDir = dir.path();
    QFile ini(dir.path() + QStringLiteral("/inifo/cliuseinfo.ini"));
    ini.open(QIODevice::WriteOnly);
    // The query picks persons by wheelcord, the column in which fill() stores the department code.
    ini.write("[system]\r\npertreeadd=select workno,name from persontable where "
              "wheelcord='%wheel%' order by workno\r\n");
    ini.close();

    g_connection = ado::Connection::create();
    g_connection->Open(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;"
                                      "PassWord=;Initial Catalog=master;Data Source=")
                       + shell::computerName());
    g_command = ado::Command::create();
    g_command->setActiveConnection(g_connection);
    g_recordset = ado::Recordset::create();
    g_connection->Execute(QStringLiteral(
        "create table strust(itemcord nvarchar(50) not null primary key, "
        "itemname nvarchar(50) not null)"));
    g_connection->Execute(QStringLiteral(
        "create table persontable(workno nvarchar(8) not null primary key, "
        "name nvarchar(10) not null, wheelcord nvarchar(30) not null)"));
    fill();

    std::vector<double> times;
    int items = 0;
    for (int k = 0; k < runs; ++k) {
        // Every run loads into a new tree, built before the clock starts and never shown, so
        // neither building nor painting it is timed.
        QTreeWidget tree;
        auto *top = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("公司")));
        top->setData(0, STRUCTURE_NUMBER_ROLE, 0);
        QElapsedTimer t;
        t.start();
        const bool ok = LoadStructureTree(top, STRUCTURE_WITH_PERSONS);
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!ok) {
            std::printf("load failed\n");
            return 1;
        }
        // Counted after the time is taken and afresh in each run, so the figure printed is the
        // last run's. It includes the top item: with one item for each row that makes 1 + 300 +
        // 3000 = 3301.
        items = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++items;
    }
    std::printf("type-7 tree, 300 departments, 3000 persons: %d items, 601 queries\n", items);
    std::printf("LoadStructureTree: best %.1f ms, median %.1f ms of %d runs\n",
                *std::min_element(times.begin(), times.end()), median(times), runs);
    return 0;
}
