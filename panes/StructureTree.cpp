/*
 * Fills a tree item with the departments of table strust, level by level, and turns items back
 * into codes and name paths. LoadStructureTree decides whether persons are wanted, then loadLevel
 * computes the item's code, queries the rows one level below, adds them and calls itself for the
 * new departments. An item stores just its own number, so that number must be set before the
 * item's code is asked for or its children are loaded. The globals g_branchCode and g_branchName
 * decide where codes and paths begin.
 */
#include "StructureTree.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "SqlText.h"

#include "ado/Ado.h"

#include <QList>
#include <QTreeWidgetItem>

#include <memory>

namespace {

struct Row
{
    QString first;
    QString second;
};

// Runs sql on the shared Command into a Recordset of this call's own and returns its first
// two columns (the second only when wanted). False when the query failed.
bool readRows(const QString &sql, bool twoColumns, QList<Row> &rows)
{
    // The lock covers the shared Command up to the last row and ends with this call, so loadLevel
    // holds neither the lock nor an open Recordset while it shows a message or goes a level
    // deeper.
    auto lock = LockSharedConnection();
    try {
        if (!g_command)
            return false;
        g_workString = sql;
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        const std::shared_ptr<ado::Recordset> rs = g_command->Execute();
        // No rows is a success with an empty list: a department without sub-departments ends the
        // recursion this way.
        if (!rs || rs->State() != ado::adStateOpen || (rs->BOF() && rs->EndOfFile()))
            return true;
        for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
            Row row;
            row.first = VariantToText(rs->Fields().Item(0).Value());
            if (twoColumns)
                row.second = VariantToText(rs->Fields().Item(1).Value());
            rows << row;
        }
        rs->Close();
    } catch (const ado::Error &) {
        return false;
    }
    return true;
}

// Picks the direct children by length and prefix: for code "0003" the rows with a six-character
// itemcord beginning with "0003", so "000301" but not "00030102".
QString departmentQuery(const QString &code)
{
    const int n = code.size();
    return QStringLiteral("select itemcord,itemname  from strust where (len(itemcord)=")
           + QString::number(n + 2) + QStringLiteral(") and (left(itemcord,") + QString::number(n)
           + QStringLiteral(")=") + SqlTextLiteral(code) + QStringLiteral(") order by itemcord asc");
}

bool loadLevel(QTreeWidgetItem *item, const QString *personSql)
{
    QList<Row> departments;
    if (!readRows(departmentQuery(GetStructureCode(item)), true, departments)) {
        AfxMessageBox(DB_ERROR_AGAIN);
        return false;
    }
    for (const Row &row : departments) {
        auto *department = new QTreeWidgetItem(item, QStringList(row.second));
        const int number = StructureNumberOf(row.first);
        department->setData(0, STRUCTURE_NUMBER_ROLE, number);
        if (!personSql)
            continue;
        QString sql = *personSql;
        ReplaceSqlValue(sql, u"%wheel%", row.first);
        QList<Row> persons;
        if (!readRows(sql, true, persons)) {
            AfxMessageBox(DB_ERROR_AGAIN);
            return false;
        }
        for (const Row &p : persons) {
            auto *person = new QTreeWidgetItem(department, QStringList(p.first + u' ' + p.second));
            person->setData(0, STRUCTURE_NUMBER_ROLE, number + 1);
            person->setData(0, STRUCTURE_PERSON_ROLE, true);
        }
    }
    // The persons of a department were attached by the call for its parent, so they stand before
    // the sub-departments just added and have to be skipped here.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (!IsPersonItem(child) && !loadLevel(child, personSql))
            return false;
    }
    return true;
}

} // namespace

QString StructureTrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f')
            break;
        --end;
    }
    return text.left(end);
}

QString StructureNumberText(int number)
{
    return number >= 0 && number <= 9 ? QStringLiteral("0") + QString::number(number)
                                      : QString::number(number);
}

int StructureNumberOf(const QString &code)
{
    return IniNumber(code.right(2));
}

bool IsPersonItem(const QTreeWidgetItem *item)
{
    return item && item->data(0, STRUCTURE_PERSON_ROLE).toBool();
}

QString GetStructureCode(const QTreeWidgetItem *item)
{
    if (!item)
        return QString();
    QString code;
    for (const QTreeWidgetItem *i = item; i; i = i->parent())
        code.prepend(StructureNumberText(i->data(0, STRUCTURE_NUMBER_ROLE).toInt()));
    // A branch user's top item has just the last two digits of the branch code. With g_branchCode
    // "0003" and top number 3, the front part "00" and "03" give "0003" again.
    if (!g_branchCode.isEmpty())
        code.prepend(g_branchCode.left(g_branchCode.size() - 2));
    return code;
}

bool LoadStructureTree(QTreeWidgetItem *item, const QString &mode)
{
    if (!item)
        return false;
    if (mode != STRUCTURE_WITH_PERSONS)
        return loadLevel(item, nullptr);
    // An empty text makes the first person query fail, as a broken one does.
    const QString personSql = GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                                           QStringLiteral("pertreeadd"), QString(), MacroTarget::Sql);
    return loadLevel(item, &personSql);
}

QString GetStructurePath(const QTreeWidgetItem *item)
{
    if (!item)
        return QString();
    if (g_branchCode.isEmpty()) {
        QString path = StructureTrimRight(item->text(0));
        // The climb stops at the ancestor with number 0, the company, which leaves its name out.
        // For the company itself the loop ends at once and its own name is the path.
        for (const QTreeWidgetItem *a = item->parent();
             a && a->data(0, STRUCTURE_NUMBER_ROLE).toInt() != 0; a = a->parent())
            path = StructureTrimRight(a->text(0)) + u' ' + path;
        return path;
    }
    if (!item->parent())
        return item->text(0);
    QString path = StructureTrimRight(item->text(0));
    for (const QTreeWidgetItem *a = item->parent(); a; a = a->parent()) {
        path = StructureTrimRight(a->text(0)) + u' ' + path;
        // Tested after the name was added, so the branch itself is the first name of the path.
        if (a->text(0) == g_branchName)
            break;
    }
    return path;
}
