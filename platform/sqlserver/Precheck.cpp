// The server compiles a whole batch before its first statement runs: a statement that names a
// missing column of an existing table fails the batch then, with nothing done. This pass does
// the same for the queries and data statements of a batch that changes no schema (after a
// CREATE or ALTER in the same batch the server would defer the statement, and so does this).

#include "Engine.h"

namespace sqlserver {

namespace {

bool changesSchema(const Stmt &s)
{
    switch (s.kind) {
    case Stmt::Select:
    case Stmt::Insert:
    case Stmt::Update:
    case Stmt::Delete:
    case Stmt::Declare:
    case Stmt::SetVar:
    case Stmt::SetOption:
    case Stmt::Break:
    case Stmt::Continue:
    case Stmt::Return:
    case Stmt::Print:
    case Stmt::Raiserror:
    case Stmt::Empty:
    case Stmt::BeginTran:
    case Stmt::CommitTran:
    case Stmt::RollbackTran:
    case Stmt::SaveTran:
        break;
    case Stmt::If:
    case Stmt::While:
    case Stmt::Block:
        break;
    default:
        return true;
    }
    if (s.thenStmt && changesSchema(*s.thenStmt))
        return true;
    if (s.elseStmt && changesSchema(*s.elseStmt))
        return true;
    for (const StmtP &b : s.body)
        if (b && changesSchema(*b))
            return true;
    return false;
}

} // namespace

void Session::Impl::precheckColumns(const QString &text, const std::vector<StmtP> &body)
{
    // one statement fails before it does anything anyway; OPENROWSET reads its workbook when
    // compiled: never twice
    if (body.size() < 2 || text.contains(QLatin1String("openrowset"), Qt::CaseInsensitive))
        return;
    catalog->checkVersion();
    for (const StmtP &s : body)
        if (s && changesSchema(*s))
            return;
    struct Flag
    {
        bool &f;
        explicit Flag(bool &x) : f(x) { f = true; }
        ~Flag() { f = false; }
    } flag(prechecking);
    std::function<void(const Stmt &)> check = [&](const Stmt &s) {
        try {
            Compiler c(this);
            switch (s.kind) {
            case Stmt::Select:
                if (s.query)
                    c.query(*s.query);
                break;
            case Stmt::Insert:
                if (s.query)
                    c.query(*s.query);
                break;
            case Stmt::Update:
            case Stmt::Delete: {
                DmlTarget t = resolveTarget(s.target, s.targetAlias, s.from, c, {});
                if (s.where)
                    c.condition(*s.where, t.scope);
                for (const auto &set : s.sets)
                    if (set.second)
                        c.expr(*set.second, t.scope);
                break;
            }
            default:
                break;
            }
        } catch (const SqlError &e) {
            if (e.number() == ErrInvalidColumn) {
                lastError = e.number();
                throw SqlError(e.number(), e.severity(), e.message(), e.state(), s.line);
            }
            // anything else is the statement's own business when it runs
        }
        if (s.thenStmt)
            check(*s.thenStmt);
        if (s.elseStmt)
            check(*s.elseStmt);
        for (const StmtP &b : s.body)
            if (b)
                check(*b);
    };
    for (const StmtP &s : body)
        if (s)
            check(*s);
}

} // namespace sqlserver
