// What the body of a scalar user function may hold. The server compiles the body at CREATE and
// ALTER FUNCTION and refuses there a statement that would return rows to the client or change
// anything outside the call (the function's own table variables are inside it): a function is
// evaluated per row of the statement that calls it, in no order the caller controls.

#include "Engine.h"

namespace sqlserver {

namespace {

[[noreturn]] void refuse(const Stmt &s, int number, const QString &message)
{
    throw SqlError(number, 16, message, 1, s.line);
}

[[noreturn]] void sideEffect(const Stmt &s, const QString &op)
{
    refuse(s, 443, QStringLiteral("在函数内对带副作用的运算符 '%1' 的使用无效。").arg(op));
}

bool isTableVariable(const ObjectName &n)
{
    return n.parts.size() == 1 && n.name().startsWith(u'@');
}

// UPDATE x SET ... FROM @t x: the target is an alias of the FROM clause
bool namesTableVariable(const Stmt &s)
{
    if (isTableVariable(s.target))
        return true;
    if (s.target.parts.size() != 1)
        return false;
    std::function<bool(const TableRefP &)> walk = [&](const TableRefP &r) {
        if (!r)
            return false;
        if (r->kind == TableRef::Join)
            return walk(r->left) || walk(r->right);
        return r->kind == TableRef::Named && isTableVariable(r->name) &&
               r->alias.compare(s.target.name(), Qt::CaseInsensitive) == 0;
    };
    return std::any_of(s.from.begin(), s.from.end(), walk);
}

QString setOperator(const Stmt &s)
{
    if (s.option == QLatin1String("transaction"))
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL");
    if (s.optionValue == QLatin1String("on") || s.optionValue == QLatin1String("off"))
        return QStringLiteral("SET ON/OFF");
    return QStringLiteral("SET ") + s.option.toUpper();
}

void check(const Stmt &s)
{
    switch (s.kind) {
    case Stmt::Select: {
        const SelectCore &first = s.query->cores[0];
        if (!first.into.isEmpty())
            sideEffect(s, QStringLiteral("SELECT INTO"));
        const bool assigns = std::any_of(first.items.begin(), first.items.end(),
                                         [](const SelectItem &i) { return !i.assignVar.isEmpty(); });
        if (!assigns)
            refuse(s, 444, QStringLiteral("函数中包含的 Select 语句不能向客户端返回数据。"));
        return;
    }
    case Stmt::Insert:
        if (s.execSource)
            sideEffect(s, QStringLiteral("INSERT EXEC"));
        if (!namesTableVariable(s))
            sideEffect(s, QStringLiteral("INSERT"));
        return;
    case Stmt::Update:
        if (!namesTableVariable(s))
            sideEffect(s, QStringLiteral("UPDATE"));
        return;
    case Stmt::Delete:
        if (!namesTableVariable(s))
            sideEffect(s, QStringLiteral("DELETE"));
        return;
    case Stmt::Print: sideEffect(s, QStringLiteral("PRINT"));
    case Stmt::Raiserror: sideEffect(s, QStringLiteral("RAISERROR"));
    case Stmt::SetOption: sideEffect(s, setOperator(s));
    case Stmt::BeginTran: sideEffect(s, QStringLiteral("BEGIN TRANSACTION"));
    case Stmt::CommitTran: sideEffect(s, QStringLiteral("COMMIT TRANSACTION"));
    case Stmt::RollbackTran: sideEffect(s, QStringLiteral("ROLLBACK TRANSACTION"));
    case Stmt::SaveTran: sideEffect(s, QStringLiteral("SAVE TRANSACTION"));
    case Stmt::TryCatch: sideEffect(s, QStringLiteral("BEGIN TRY"));
    case Stmt::CreateTable: // DECLARE @t TABLE (...) too
        if (!isTableVariable(s.target))
            sideEffect(s, QStringLiteral("CREATE TABLE"));
        return;
    case Stmt::AlterTable: sideEffect(s, QStringLiteral("ALTER TABLE"));
    case Stmt::DropTable: sideEffect(s, QStringLiteral("DROP TABLE"));
    case Stmt::Truncate: sideEffect(s, QStringLiteral("TRUNCATE TABLE"));
    case Stmt::CreateIndex: sideEffect(s, QStringLiteral("CREATE INDEX"));
    case Stmt::DropIndex: sideEffect(s, QStringLiteral("DROP INDEX"));
    case Stmt::CreateView: sideEffect(s, s.alter ? QStringLiteral("ALTER VIEW") : QStringLiteral("CREATE VIEW"));
    case Stmt::CreateProc:
        sideEffect(s, QStringLiteral("%1 %2").arg(s.alter ? QStringLiteral("ALTER") : QStringLiteral("CREATE"),
                                                  s.isFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE")));
    case Stmt::CreateTrigger: sideEffect(s, s.alter ? QStringLiteral("ALTER TRIGGER") : QStringLiteral("CREATE TRIGGER"));
    case Stmt::DropView: sideEffect(s, QStringLiteral("DROP VIEW"));
    case Stmt::DropProc: sideEffect(s, s.isFunction ? QStringLiteral("DROP FUNCTION") : QStringLiteral("DROP PROCEDURE"));
    case Stmt::DropTrigger: sideEffect(s, QStringLiteral("DROP TRIGGER"));
    case Stmt::CreateDatabase: sideEffect(s, QStringLiteral("CREATE DATABASE"));
    case Stmt::DropDatabase: sideEffect(s, QStringLiteral("DROP DATABASE"));
    case Stmt::Use: refuse(s, 154, QStringLiteral("过程、函数或触发器中不允许使用 USE database 语句。"));
    case Stmt::Exec:
        // a procedure's name may be an extended procedure's: that one is refused when called
        if (s.expr)
            sideEffect(s, QStringLiteral("EXECUTE STRING"));
        return;
    default:
        break;
    }
    if (s.thenStmt)
        check(*s.thenStmt);
    if (s.elseStmt)
        check(*s.elseStmt);
    for (const StmtP &b : s.body)
        if (b)
            check(*b);
}

} // namespace

void Session::Impl::checkFunctionBody(const std::vector<StmtP> &body)
{
    for (const StmtP &s : body)
        if (s)
            check(*s);
}

} // namespace sqlserver
