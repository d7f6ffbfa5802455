// Parsing of the server statements, and their dispatch in the session.

#include "ServerStatements.h"

#include "Engine.h"
#include "Values.h"

namespace sqlserver {

namespace {

bool isNameToken(const Token &t) { return t.kind == Tok::Ident || t.kind == Tok::QuotedId; }

QString nameAt(TokenCursor &c)
{
    const Token &t = c.peek(0);
    if (!isNameToken(t))
        c.syntaxError(t);
    return c.next().text;
}

void expectOp(TokenCursor &c, const char *op)
{
    if (!c.peek(0).isOp(op))
        c.syntaxError(c.peek(0));
    c.next();
}

void expectWord(TokenCursor &c, const char *word)
{
    if (!c.peek(0).is(word))
        c.syntaxError(c.peek(0));
    c.next();
}

ExprP textLiteral(const QString &text)
{
    auto e = std::make_shared<Expr>();
    e->kind = Expr::Literal;
    e->value.data = text;
    e->type = nvarcharType(qMax(1, int(text.size())));
    return e;
}

// WITH option [, option]...: words, and name = value (FILE = n is kept).
void withOptions(TokenCursor &c, ServerStmt &s)
{
    if (!c.peek(0).is("with"))
        return;
    c.next();
    do {
        const QString word = nameAt(c).toLower();
        if (c.peek(0).isOp("=")) {
            c.next();
            ExprP v = c.expr();
            if (word == QLatin1String("file"))
                s.fileNumber = v;
        }
        s.options << word;
    } while (c.peek(0).isOp(",") && (c.next(), true));
}

ExprP diskTarget(TokenCursor &c)
{
    expectWord(c, "disk");
    expectOp(c, "=");
    return c.expr();
}

// A word that starts the next statement although the reserved list does not know it.
bool endsArguments(const Token &t)
{
    return t.is("reconfigure") || t.is("kill") || t.is("backup") || t.is("restore") || t.is("exec") ||
           t.is("execute") || t.is("go");
}

bool startsArgument(TokenCursor &c)
{
    const Token &t = c.peek(0);
    switch (t.kind) {
    case Tok::End:
    case Tok::Param:
        return t.kind == Tok::Param;
    case Tok::Op:
        return t.text == QLatin1String("(") || t.text == QLatin1String("-") || t.text == QLatin1String("+");
    case Tok::Ident:
        if (endsArguments(t))
            return false;
        return t.is("null") || t.is("default") || c.isName(t);
    default:
        return true;
    }
}

} // namespace

StmtP parseServerStatement(TokenCursor &c)
{
    const Token &t = c.peek(0);
    auto server = std::make_shared<ServerStmt>();
    ServerStmt &s = *server;
    if ((t.is("create") || t.is("drop")) && c.peek(1).is("database")) {
        s.kind = t.is("create") ? ServerStmt::CreateDatabase : ServerStmt::DropDatabase;
        c.next();
        c.next();
        s.names << nameAt(c);
        while (s.kind == ServerStmt::DropDatabase && c.peek(0).isOp(",")) {
            c.next();
            s.names << nameAt(c);
        }
    } else if (t.is("exec") || t.is("execute")) {
        // EXEC of a system procedure: [@status =] [master.][dbo.]sp_name arguments
        int k = 1;
        if (c.peek(1).kind == Tok::Variable && c.peek(2).isOp("="))
            k = 3;
        QStringList parts;
        while (isNameToken(c.peek(k)) || c.peek(k).isOp(".")) {
            if (c.peek(k).isOp("."))
                parts << QString();
            else if (!parts.isEmpty() && parts.last().isEmpty())
                parts.last() = c.peek(k).text;
            else
                parts << c.peek(k).text;
            ++k;
        }
        if (parts.isEmpty() || !parts.last().startsWith(QLatin1String("sp_"), Qt::CaseInsensitive) ||
            c.peek(k).isOp("("))
            return nullptr;
        for (int i = 0; i < k; ++i)
            c.next();
        s.kind = ServerStmt::Exec;
        s.procedure = parts.last().toLower();
        if (startsArgument(c)) {
            do {
                ServerStmt::Arg a;
                if (c.peek(0).kind == Tok::Variable && c.peek(1).isOp("=")) {
                    a.name = c.next().text.toLower();
                    c.next();
                }
                const Token &v = c.peek(0);
                if (v.is("default")) {
                    c.next();
                } else if (isNameToken(v) && !v.is("null") && !c.peek(1).isOp("(") && !c.peek(1).isOp(".")) {
                    // a bare name stands for its text: EXEC sp_addlogin 'x', 'y', corvane
                    a.value = textLiteral(c.next().text);
                } else {
                    a.value = c.expr();
                }
                if (c.peek(0).is("output") || c.peek(0).is("out"))
                    c.next();
                s.args.push_back(a);
            } while (c.peek(0).isOp(",") && (c.next(), true));
        }
    } else if (t.is("kill")) {
        c.next();
        s.kind = ServerStmt::Kill;
        s.value = c.expr();
    } else if (t.is("reconfigure")) {
        c.next();
        s.kind = ServerStmt::Reconfigure;
        if (c.peek(0).is("with") && c.peek(1).is("override")) {
            c.next();
            c.next();
        }
    } else if (t.is("backup")) {
        c.next();
        s.kind = ServerStmt::Backup;
        if (c.peek(0).is("log"))
            s.log = true;
        else if (!c.peek(0).is("database"))
            c.syntaxError(c.peek(0));
        c.next();
        s.names << nameAt(c);
        expectWord(c, "to");
        s.value = diskTarget(c);
        withOptions(c, s);
    } else if (t.is("restore")) {
        c.next();
        s.kind = ServerStmt::Restore;
        if (c.peek(0).is("verifyonly")) {
            c.next();
            s.verifyOnly = true;
        } else {
            if (!c.peek(0).is("database"))
                c.syntaxError(c.peek(0));
            c.next();
            s.names << nameAt(c);
        }
        expectWord(c, "from");
        s.value = diskTarget(c);
        withOptions(c, s);
    } else {
        return nullptr;
    }
    auto stmt = std::make_shared<Stmt>();
    stmt->kind = Stmt::Server;
    stmt->server = server;
    return stmt;
}

TableRefP parseOpenRowset(TokenCursor &c)
{
    c.next(); // OPENROWSET
    expectOp(c, "(");
    auto r = std::make_shared<TableRef>();
    r->kind = TableRef::Named;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            expectOp(c, ",");
        const Token &t = c.peek(0);
        if (t.kind == Tok::String) {
            r->rowset << c.next().text;
        } else if (i == 2 && isNameToken(t)) {
            // a table name in place of the query: [Sheet1$]
            r->rowset << QStringLiteral("select * from [%1]").arg(c.next().text);
        } else {
            c.syntaxError(t);
        }
    }
    expectOp(c, ")");
    r->name.parts << QStringLiteral("openrowset");
    if (c.peek(0).is("as")) {
        c.next();
        r->alias = nameAt(c);
    } else if (c.isName(c.peek(0)) && !endsArguments(c.peek(0))) {
        r->alias = c.next().text;
    }
    return r;
}

} // namespace sqlserver
