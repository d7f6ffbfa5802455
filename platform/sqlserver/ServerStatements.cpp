// Parsing of the server statements and of OPENROWSET.

#include "ServerStatements.h"

#include "Values.h"

namespace sqlserver {

namespace {

// Turns the tokens of KILL, RECONFIGURE, BACKUP, RESTORE and OPENROWSET into syntax tree nodes;
// nothing is executed here. Both entry points read through the parser's TokenCursor: peek looks
// ahead, next consumes, and syntaxError leaves by throwing, so the helpers need no error results.
// Small helpers for names, operators, DISK targets and WITH options are shared by the statements.
bool isNameToken(const Token &t) { return t.kind == Tok::Ident || t.kind == Tok::QuotedId; }

// The test comes before next(), so the error names the offending token and nothing has been
// consumed.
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

// WITH option [, option]...: words, and name = value (FILE = n is kept).
void withOptions(TokenCursor &c, ServerStmt &s)
{
    if (!c.peek(0).is("with"))
        return;
    c.next();
    // The loop condition consumes the comma and goes on, so a trailing comma makes nameAt fail on
    // whatever follows.
    do {
        const QString word = nameAt(c).toLower();
        if (c.peek(0).isOp("=")) {
            c.next();
            // Each value has to be parsed to get past it, but only FILE's is kept; of the others
            // just the option's word remains.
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
bool startsStatement(const Token &t)
{
    return t.is("reconfigure") || t.is("kill") || t.is("backup") || t.is("restore") || t.is("go");
}

} // namespace

StmtP parseServerStatement(TokenCursor &c)
{
    // Only peeks until a first word matches, so returning null leaves the cursor where it was and
    // the parser can try other statements.
    const Token &t = c.peek(0);
    auto server = std::make_shared<ServerStmt>();
    ServerStmt &s = *server;
    if (t.is("kill")) {
        c.next();
        s.kind = ServerStmt::Kill;
        s.value = c.expr();
    } else if (t.is("reconfigure")) {
        c.next();
        s.kind = ServerStmt::Reconfigure;
        // Both words are checked before either is read; a WITH followed by anything else is left
        // to the parser.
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
        // VERIFYONLY names no database, so names stays empty in that case.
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
    // Takes exactly three arguments. The first two must be strings; the third may also be a bare
    // name, so [Sheet1$] becomes select * from [Sheet1$].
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
    // After AS a name is required. Without it a name counts as the alias unless it starts a
    // statement: otherwise the BACKUP of a following statement would be swallowed as one.
    if (c.peek(0).is("as")) {
        c.next();
        r->alias = nameAt(c);
    } else if (c.isName(c.peek(0)) && !startsStatement(c.peek(0))) {
        r->alias = c.next().text;
    }
    return r;
}

} // namespace sqlserver
