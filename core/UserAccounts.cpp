#include "UserAccounts.h"

#include "DbShared.h"
#include "Globals.h"
#include "LoginBatch.h"
#include "SqlText.h"

#include "ado/Ado.h"

namespace {

const QString kListQuery = QStringLiteral(
    "select name from accedit where (name<>'sa' and name<>'admin'and name<>'设计师') ");

// Schemas that are never an account's own, whatever accedit says: dropping "the account's
// tables" there would drop the program's.
const QStringList kSharedSchemas = {QStringLiteral("dbo"), QStringLiteral("guest"),
                                    QStringLiteral("sys"),
                                    QStringLiteral("INFORMATION_SCHEMA")};

bool isSpecialAccount(const QString &name)
{
    for (const QString &special : {QStringLiteral("sa"), ADMIN_ACCOUNT, DESIGNER_ACCOUNT})
        if (name.compare(special, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool hasControlCharacter(const QString &name)
{
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Runs one statement on g_command; false on any failure (the server's text is not shown).
bool run(const QString &sql)
{
    try {
        if (!g_command)
            return false;
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        std::shared_ptr<ado::Recordset> rows = g_command->Execute();
        if (rows && rows->State() == ado::adStateOpen)
            rows->Close();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Runs the statements in order and stops at the first that fails.
bool runEach(const QStringList &statements)
{
    for (const QString &sql : statements)
        if (!run(sql))
            return false;
    return true;
}

// Runs every statement, whatever fails: for taking back and removing, where each part that
// can go should go.
void runAll(const QStringList &statements)
{
    for (const QString &sql : statements)
        run(sql);
}

// The first column of every row of sql; throws ado::Error.
QStringList column(const QString &sql)
{
    QStringList values;
    RunSharedLookup(sql);
    for (; !g_recordset->EndOfFile(); g_recordset->MoveNext())
        values << g_recordset->Fields().Item(0).Value().toString();
    CloseSharedRecordset();
    return values;
}

bool exists(const QString &sql)
{
    return !column(sql).isEmpty();
}

bool loginExists(const QString &name)
{
    return exists(QStringLiteral("select name from master.dbo.syslogins where name=")
                  + SqlTextLiteral(name));
}

// The login batch, one call at a time. When a call after sp_addlogin fails, the login and
// whatever the calls before made for it go again: no login is left that no account owns.
bool makeLogin(const QString &name)
{
    const QStringList calls = LoginCalls(name);
    if (!run(calls.first()))
        return false;
    if (runEach(calls.mid(1)))
        return true;
    runAll({QStringLiteral("Exec sp_dropuser ") + SqlTextLiteral(name),
            QStringLiteral("Exec sp_droplogin ") + SqlTextLiteral(name)});
    return false;
}

// The tables of the account's own schema (its scratch tables such as comtable and printcord).
QStringList ownTableDrops(const QString &name)
{
    QStringList drops;
    for (const QString &schema : kSharedSchemas)
        if (name.compare(schema, Qt::CaseInsensitive) == 0)
            return drops;
    try {
        const QStringList tables = column(
            QStringLiteral("select TABLE_NAME from INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA=")
            + SqlTextLiteral(name) + QStringLiteral(" and TABLE_TYPE='BASE TABLE'"));
        for (const QString &table : tables)
            drops << QStringLiteral("drop table ") + SqlDelimitedName(name) + u'.'
                         + SqlDelimitedName(table);
    } catch (const std::exception &) {
        CloseSharedRecordset();
    }
    return drops;
}

// The drop batch: the account's own tables first, so that its user and login can go and the
// name can be made again; then its roles, user and login.
QStringList dropCalls(const QString &name)
{
    const QString n = SqlTextLiteral(name);
    return ownTableDrops(name)
           + QStringList{QStringLiteral("Exec sp_dropsrvrolemember ") + n
                             + QStringLiteral(",'sysadmin'"),
                         QStringLiteral("Exec sp_droprolemember 'db_datawriter',") + n,
                         QStringLiteral("Exec sp_dropuser ") + n,
                         QStringLiteral("Exec sp_droplogin ") + n};
}

// The rights batch: a copy of admin in which every t is empty and a c stays only where the
// administrator's t of the same menu and row is "√" (NULL and a blank count as not); then the
// accedit row.
QStringList rightsCalls(const QString &name)
{
    const QString table = SqlDelimitedName(name);
    QStringList calls{QStringLiteral("select * into ") + table + QStringLiteral(" from admin")};
    for (int m = 1; m <= 5; ++m)
        calls << QStringLiteral("update %1 set c%2=NULL where isnull(t%2,'')<>'√'")
                     .arg(table)
                     .arg(m);
    calls << QStringLiteral("update ") + table
                 + QStringLiteral(" set t1=NULL,t2=NULL,t3=NULL,t4=NULL,t5=NULL");
    calls << QStringLiteral("insert into accedit(name) values(") + SqlTextLiteral(name) + u')';
    return calls;
}

bool tableOrViewExists(const QString &name)
{
    return exists(QStringLiteral("select TABLE_NAME from INFORMATION_SCHEMA.TABLES where "
                                 "TABLE_NAME=")
                  + SqlTextLiteral(name));
}

} // namespace

std::optional<QStringList> ListAccounts()
{
    auto lock = LockSharedConnection();
    try {
        QStringList names;
        for (const QString &name : column(kListQuery)) {
            qsizetype n = name.size();
            while (n > 0 && name.at(n - 1).isSpace())
                --n;
            names << name.left(n);
        }
        return names;
    } catch (const std::exception &) {
        CloseSharedRecordset();
        return std::nullopt;
    }
}

AccountResult CheckAccountName(const QString &name, const QString &renamedFrom)
{
    if (name.isEmpty() || name.size() > ACCOUNT_NAME_MAX || hasControlCharacter(name)
        || isSpecialAccount(name))
        return AccountResult::Refused;
    auto lock = LockSharedConnection();
    try {
        // The server compares names without regard to case, as these queries do.
        QString otherAccount = QStringLiteral("select name from accedit where name=")
                               + SqlTextLiteral(name);
        if (!renamedFrom.isEmpty())
            otherAccount += QStringLiteral(" and name<>") + SqlTextLiteral(renamedFrom);
        if (exists(otherAccount) || tableOrViewExists(name))
            return AccountResult::Refused;
        if (!renamedFrom.isEmpty() && loginExists(name))
            return AccountResult::Refused;
    } catch (const std::exception &) {
        CloseSharedRecordset();
        return AccountResult::Failed;
    }
    return AccountResult::Done;
}

AccountResult AddAccount(const QString &name)
{
    const AccountResult check = CheckAccountName(name);
    if (check != AccountResult::Done)
        return check;
    auto lock = LockSharedConnection();
    bool madeLogin = false;
    try {
        // A login of that name stays as it is, password included.
        if (!loginExists(name)) {
            if (!makeLogin(name))
                return AccountResult::Failed;
            madeLogin = true;
        }
    } catch (const std::exception &) {
        CloseSharedRecordset();
        return AccountResult::Failed;
    }
    if (runEach(rightsCalls(name)))
        return AccountResult::Done;
    // The name was checked to be no table: a table of that name now is this add's copy.
    run(QStringLiteral("drop table ") + SqlDelimitedName(name));
    if (madeLogin)
        runAll(dropCalls(name));
    return AccountResult::Failed;
}

AccountResult RenameAccount(const QString &oldName, const QString &newName)
{
    if (newName == oldName)
        return AccountResult::Unchanged;
    const AccountResult check = CheckAccountName(newName, oldName);
    if (check != AccountResult::Done)
        return check;
    auto lock = LockSharedConnection();
    if (!makeLogin(newName))
        return AccountResult::Failed;
    if (!runEach(dropCalls(oldName))) {
        runAll(dropCalls(newName));
        return AccountResult::Failed;
    }
    // sp_rename reads its first argument as a possibly qualified name: the old name goes in
    // delimited, so that a '.' or a bracket in it stays part of the name.
    const bool renamed =
        runEach({QStringLiteral("update accedit set name=") + SqlTextLiteral(newName)
                     + QStringLiteral(" where name=") + SqlTextLiteral(oldName),
                 QStringLiteral("Exec sp_rename ") + SqlTextLiteral(SqlDelimitedName(oldName))
                     + u',' + SqlTextLiteral(newName)});
    return renamed ? AccountResult::Done : AccountResult::Failed;
}

void DeleteAccount(const QString &name)
{
    if (name.isEmpty() || isSpecialAccount(name))
        return;
    auto lock = LockSharedConnection();
    runAll(dropCalls(name)
           + QStringList{QStringLiteral("drop table ") + SqlDelimitedName(name),
                         QStringLiteral("delete from accedit where name=") + SqlTextLiteral(name)});
}
