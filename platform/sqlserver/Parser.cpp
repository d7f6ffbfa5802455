// The T-SQL parser (ParserImpl.h): tokens and names, the statements of a batch and their
// dispatch, routines, INSERT, UPDATE, DELETE, DECLARE, SET and RAISERROR.

#include "ParserImpl.h"

namespace sqlserver {

// Words that can't serve as a plain name. They are stored in lower case, so callers lower the text
// before looking it up. Adding a word affects more than plainName(): execStatement() uses the set
// to see where arguments end, startsExpression() to see whether RETURN has a value, setStatement()
// to stop after an isolation level, and syntaxError() to choose its message.
const QSet<QString> &Parser::reserved()
{
    // Built once, on the first call, and shared by all parsers afterwards.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w :
             {"select", "from", "where", "group", "by", "having", "order", "union", "all",
              "insert", "into", "values", "update", "set", "delete", "create", "alter", "drop",
              "table", "index", "view", "procedure", "proc", "trigger", "declare", "if", "else",
              "while", "begin", "end", "break", "continue", "return", "print", "raiserror",
              "exec", "execute", "use", "on", "join", "inner", "left", "right", "full", "outer",
              "cross", "as", "and", "or", "not", "null", "is", "in", "like", "between", "exists",
              "case", "when", "then", "distinct", "top", "default", "primary", "key", "unique",
              "check", "constraint", "identity", "truncate", "go", "collate", "escape", "for",
              "with", "open", "close", "fetch", "deallocate", "cursor", "grant", "revoke",
              "deny", "kill", "backup", "restore", "commit", "rollback", "tran", "transaction",
              "save", "waitfor", "goto", "convert", "foreign", "references", "except",
              "intersect", "option", "function", "database", "percent", "clustered",
              "nonclustered", "add", "column", "asc", "desc"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Reads statements until the end token. Semicolons are optional separators, and GO is skipped like
// one, so statements on both sides of it land in the same Batch.
Batch Parser::batch()
{
    Batch b;
    while (true) {
        while (peek().isOp(";"))
            next();
        if (peek().kind == Tok::End)
            break;
        if (peek().is("go")) {
            next();
            continue;
        }
        b.statements.push_back(statement());
    }
    return b;
}

// Parses a text that must be one expression and nothing more: for "1 2" the expression ends after
// 1 and the leftover 2 is the error.
ExprP Parser::lone()
{
    ExprP e = expr();
    if (peek().kind != Tok::End)
        syntaxError(peek());
    return e;
}

// Looks k tokens ahead without moving. A look past the end yields the last token again: with 3
// tokens and m_i at 2, peek(2) gives index min(4, 2) = 2. Lookahead tests such as
// peek(1).is("try") therefore need no bounds check, but the token list must not be empty.
const Token &Parser::peek(int k) const
{
    const int i = qMin(m_i + k, int(m_toks.size()) - 1);
    return m_toks[i];
}

// Returns the current token and moves on, except on the last token, where it stays. A loop that
// skips tokens must therefore have its own way to stop at the end. The reference points into
// m_toks, so it remains usable after later moves as long as the list isn't changed.
const Token &Parser::next()
{
    const Token &t = m_toks[m_i];
    if (m_i < m_toks.size() - 1)
        ++m_i;
    return t;
}

// Takes the keyword if it is next and otherwise leaves the position alone, which lets callers try
// alternatives one after another.
bool Parser::accept(const char *kw)
{
    if (peek().is(kw)) {
        next();
        return true;
    }
    return false;
}

bool Parser::acceptOp(const char *op)
{
    if (peek().isOp(op)) {
        next();
        return true;
    }
    return false;
}

// Does not return: name() and statementBody() end with this call and have no value to give back.
// Input that ends too early is reported near the last real token, the one before the end token, or
// near an empty text when there is none. Reserved words get their own error number and wording.
void Parser::syntaxError(const Token &t)
{
    if (t.kind == Tok::End)
        raise(ErrSyntax, QStringLiteral("“%1”附近有语法错误。")
                             .arg(m_toks.size() > 1 ? m_toks[m_toks.size() - 2].text
                                                    : QString()), 15);
    if (t.kind == Tok::Ident && reserved().contains(t.text.toLower()))
        raise(ErrSyntaxKeyword, QStringLiteral("关键字“%1”附近有语法错误。").arg(t.text), 15);
    raise(ErrSyntax, QStringLiteral("“%1”附近有语法错误。").arg(t.text), 15);
}

void Parser::expect(const char *kw)
{
    if (!accept(kw))
        syntaxError(peek());
}

void Parser::expectOp(const char *op)
{
    if (!acceptOp(op))
        syntaxError(peek());
}

void Parser::unsupported(const QString &what)
{
    raise(ErrUnsupported, QStringLiteral("此服务器不支持 %1。").arg(what), 15);
}

// A quoted identifier counts as a name even if it spells a reserved word, so [order] passes and a
// bare order doesn't.
bool Parser::isName(const Token &t) const
{
    return t.kind == Tok::QuotedId ||
           (t.kind == Tok::Ident && !reserved().contains(t.text.toLower()));
}

// Any identifier, reserved words included where the grammar allows (after a dot).
QString Parser::name()
{
    const Token &t = peek();
    if (t.kind == Tok::QuotedId || t.kind == Tok::Ident) {
        next();
        return t.text;
    }
    syntaxError(t);
}

// For places where a reserved word would start something else; name() is the laxer form.
QString Parser::plainName()
{
    if (!isName(peek()))
        syntaxError(peek());
    return next().text;
}

// Collects the dotted parts from left to right without limiting their number or giving them a
// meaning.
ObjectName Parser::objectName()
{
    ObjectName n;
    if (peek().kind == Tok::Variable) { // a table variable
        n.parts << next().text;
        return n;
    }
    n.parts << plainName();
    while (peek().isOp(".")) {
        next();
        // The second dot is left for the loop condition to take, so "a..b" gives the parts "a", ""
        // and "b". The empty part keeps the others in position.
        if (peek().isOp(".")) { // a..b: the default schema
            n.parts << QString();
            continue;
        }
        n.parts << name();
    }
    return n;
}

// The entry for each statement, nested ones included. It parses the body, then records the line
// and the exact source range for it.
StmtP Parser::statement()
{
    // Held until the statement is finished, so each nested statement() call adds one of its own.
    Depth d(this);
    const Token &t = peek();
    const int startPos = t.pos;
    // WITH opens common tables just when a name and then AS or a parenthesis follow. Any other
    // leading WITH goes to statementBody(), which refuses it.
    StmtP s = peek().is("with") && isName(peek(1)) && (peek(2).is("as") || peek(2).isOp("("))
                  ? withStatement()
                  : statementBody();
    // After withStatement() the option has usually been consumed already; this call then finds
    // nothing and returns its default.
    if (s->kind == Stmt::Select || s->kind == Stmt::Insert || s->kind == Stmt::Update || s->kind == Stmt::Delete)
        maxRecursionOption(); // without a recursive table it changes nothing
    s->line = t.line;
    s->pos = startPos;
    // The end comes from the last token consumed, so trailing blanks and comments stay out of the
    // text. Semicolons read while looking for an ELSE are included.
    s->endPos = m_i > 0 ? m_toks[m_i - 1].end : startPos;
    s->text = m_text.mid(startPos, s->endPos - startPos);
    return s;
}

// WITH name [(columns)] AS (query), ... followed by the statement that uses them
StmtP Parser::withStatement()
{
    expect("with");
    std::vector<CommonTable> tables;
    do {
        CommonTable t;
        t.name = name();
        if (acceptOp("(")) {
            do {
                t.columns << name();
            } while (acceptOp(","));
            expectOp(")");
        }
        expect("as");
        expectOp("(");
        t.query = query();
        expectOp(")");
        tables.push_back(t);
    } while (acceptOp(","));
    // statementBody() rather than statement(), so a second WITH can't follow directly and the
    // position recorded by the caller covers the whole statement from WITH on.
    StmtP s = statementBody();
    if (!(s->kind == Stmt::Select || s->kind == Stmt::Insert || s->kind == Stmt::Update || s->kind == Stmt::Delete))
        syntaxError(peek());
    // The option stands at the very end of the statement, so it can be read only after the body.
    // The tables are worked into the finished statement here, and later stages receive an ordinary
    // SELECT, INSERT, UPDATE or DELETE.
    inlineCommonTables(*s, tables, maxRecursionOption());
    return s;
}

// OPTION (MAXRECURSION n) at the end of a statement: how deep a recursive common table
// may go (0: no limit); 100 without it.
int Parser::maxRecursionOption()
{
    // All three tokens are checked before anything is consumed, so an OPTION clause of another
    // kind is left where it stands.
    if (!(peek().is("option") && peek(1).isOp("(") && peek(2).is("maxrecursion")))
        return 100;
    next();
    next();
    next();
    const int n = int(signedInteger());
    // 0 and 32767 are both accepted; -1 and 32768 are refused.
    if (n < 0 || n > 32767)
        raise(310, QStringLiteral("MAXRECURSION 选项的值 %1 超出了允许的最大值 32767。").arg(n));
    expectOp(")");
    return n;
}

StmtP Parser::make(Stmt::Kind k)
{
    auto s = std::make_shared<Stmt>();
    s->kind = k;
    return s;
}

// Chooses the parser by the first token. Each branch must start on that token, because the
// specialised methods consume their own keyword. The order of tests matters where forms share a
// word, as with BEGIN.
StmtP Parser::statementBody()
{
    const Token &t = peek();
    // A statement may open with a parenthesis, as in (select 1) union (select 2), so this test
    // precedes the one for an identifier.
    if (t.isOp("(") || t.is("select"))
        return selectStatement();
    if (t.kind != Tok::Ident)
        syntaxError(t);
    // Asked before the keywords below. When it gives null the position must be unchanged, since
    // the branches that follow expect to stand on t.
    if (StmtP s = serverStatement())
        return s;
    const QString kw = t.text.toLower();
    if (kw == QLatin1String("insert"))
        return insertStatement();
    if (kw == QLatin1String("update"))
        return updateStatement();
    if (kw == QLatin1String("delete"))
        return deleteStatement();
    if (kw == QLatin1String("create"))
        return createStatement();
    if (kw == QLatin1String("alter"))
        return alterStatement();
    if (kw == QLatin1String("drop"))
        return dropStatement();
    if (kw == QLatin1String("truncate")) {
        next();
        expect("table");
        auto s = make(Stmt::Truncate);
        s->target = objectName();
        return s;
    }
    if (kw == QLatin1String("declare"))
        return declareStatement();
    if (kw == QLatin1String("set"))
        return setStatement();
    if (kw == QLatin1String("if")) {
        next();
        auto s = make(Stmt::If);
        s->cond = condition();
        s->thenStmt = statement();
        // Lets "IF c SELECT 1; ELSE SELECT 2" keep its ELSE. If no ELSE comes, the semicolons are
        // simply gone, which the callers don't mind as they skip them too. With nested IFs the
        // ELSE goes to the innermost one, because that call gets here first.
        while (peek().isOp(";"))
            next();
        if (accept("else"))
            s->elseStmt = statement();
        return s;
    }
    if (kw == QLatin1String("while")) {
        next();
        auto s = make(Stmt::While);
        s->cond = condition();
        s->thenStmt = statement();
        return s;
    }
    // Must be tested before plain BEGIN, or TRY would be read as the first statement of a block.
    if (kw == QLatin1String("begin") && peek(1).is("try")) {
        next();
        next();
        auto s = make(Stmt::TryCatch);
        // Reads statements up to END followed by the given word. The END of a nested block is
        // consumed by the inner statement() call and so can't close this one.
        auto block = [&](const char *word) {
            std::vector<StmtP> body;
            while (true) {
                while (peek().isOp(";"))
                    next();
                if (peek().is("end") && peek(1).is(word)) {
                    next();
                    next();
                    return body;
                }
                if (peek().kind == Tok::End)
                    syntaxError(peek());
                body.push_back(statement());
            }
        };
        s->body = block("try");
        while (peek().isOp(";"))
            next();
        if (!(peek().is("begin") && peek(1).is("catch")))
            syntaxError(peek());
        next();
        next();
        // The CATCH part is kept as a Block in elseStmt, with the TRY part in body.
        s->elseStmt = make(Stmt::Block);
        s->elseStmt->body = block("catch");
        return s;
    }
    if (kw == QLatin1String("begin")) {
        if (peek(1).is("distributed"))
            unsupported(QStringLiteral("BEGIN DISTRIBUTED TRANSACTION"));
        // Also ahead of the plain block, since BEGIN TRAN has no matching END.
        if (peek(1).is("tran") || peek(1).is("transaction")) {
            next();
            next();
            auto s = make(Stmt::BeginTran);
            // The name is optional and may come from a variable; the option then holds the
            // variable's name, not its value.
            if (isName(peek()) || peek().kind == Tok::Variable)
                s->option = next().text;
            return s;
        }
        next();
        auto s = make(Stmt::Block);
        while (true) {
            while (peek().isOp(";"))
                next();
            if (peek().is("end")) {
                next();
                break;
            }
            if (peek().kind == Tok::End)
                syntaxError(peek());
            s->body.push_back(statement());
        }
        return s;
    }
    if (kw == QLatin1String("break")) {
        next();
        return make(Stmt::Break);
    }
    if (kw == QLatin1String("continue")) {
        next();
        return make(Stmt::Continue);
    }
    if (kw == QLatin1String("return")) {
        next();
        auto s = make(Stmt::Return);
        // RETURN often stands without a value right before another statement or END, so the next
        // token decides whether to read one.
        if (startsExpression())
            s->args.push_back(expr());
        return s;
    }
    if (kw == QLatin1String("print")) {
        next();
        auto s = make(Stmt::Print);
        s->args.push_back(expr());
        return s;
    }
    if (kw == QLatin1String("raiserror"))
        return raiserrorStatement();
    if (kw == QLatin1String("commit") || kw == QLatin1String("rollback")) {
        next();
        auto s = make(kw == QLatin1String("commit") ? Stmt::CommitTran : Stmt::RollbackTran);
        if (accept("tran") || accept("transaction") || accept("work")) {
            // A name is looked for only after TRAN, TRANSACTION or WORK; a bare ROLLBACK leaves
            // the option empty.
            if (isName(peek()) || peek().kind == Tok::Variable)
                s->option = next().text;
        }
        if (kw == QLatin1String("commit"))
            s->option.clear(); // COMMIT names nothing that matters
        return s;
    }
    if (kw == QLatin1String("save")) {
        next();
        if (!accept("tran"))
            expect("transaction");
        auto s = make(Stmt::SaveTran);
        s->option = name();
        return s;
    }
    if (kw == QLatin1String("exec") || kw == QLatin1String("execute"))
        return execStatement();
    if (kw == QLatin1String("open") || kw == QLatin1String("close") ||
        kw == QLatin1String("deallocate")) {
        next();
        accept("global");
        auto s = make(kw == QLatin1String("open") ? Stmt::OpenCursor
                      : kw == QLatin1String("close") ? Stmt::CloseCursor : Stmt::DeallocateCursor);
        s->var = plainName();
        return s;
    }
    if (kw == QLatin1String("fetch")) {
        next();
        auto s = make(Stmt::FetchCursor);
        // FETCH without a direction means NEXT. The direction words aren't reserved, so they are
        // tested here before the cursor's name is read.
        s->option = QStringLiteral("next");
        if (peek().is("next") || peek().is("prior") || peek().is("first") || peek().is("last")) {
            s->option = next().text.toLower();
        } else if (peek().is("absolute") || peek().is("relative")) {
            s->option = next().text.toLower();
            // ABSOLUTE and RELATIVE take an offset, which may be signed or computed, as in FETCH
            // RELATIVE -2 FROM c.
            s->expr = additive();
        }
        accept("from");
        accept("global");
        s->var = plainName();
        if (accept("into")) {
            do {
                if (peek().kind != Tok::Variable)
                    syntaxError(peek());
                s->intoVars << next().text;
            } while (acceptOp(","));
        }
        return s;
    }
    if (kw == QLatin1String("use")) {
        next();
        auto s = make(Stmt::Use);
        s->target.parts << name();
        return s;
    }
    // Known statements that get a message naming them as unsupported instead of a syntax error.
    static const QSet<QString> later = {
        QStringLiteral("open"),
        QStringLiteral("deallocate"),
        QStringLiteral("grant"), QStringLiteral("revoke"), QStringLiteral("deny"),
        QStringLiteral("kill"), QStringLiteral("backup"), QStringLiteral("restore"),
        QStringLiteral("save"),
        QStringLiteral("waitfor"), QStringLiteral("goto"), QStringLiteral("with"),
        QStringLiteral("merge"), QStringLiteral("dbcc"), QStringLiteral("checkpoint"),
        QStringLiteral("reconfigure"), QStringLiteral("bulk"), QStringLiteral("readtext"),
        QStringLiteral("writetext"), QStringLiteral("updatetext")};
    if (later.contains(kw))
        unsupported(QStringLiteral("语句“%1”").arg(t.text));
    syntaxError(t);
}

// Server statements and system procedures: ServerStatements.cpp
TokenCursor Parser::cursor()
{
    // The callbacks work on this parser's own position, so what a user of the cursor consumes is
    // consumed here too. They hold the this pointer, hence the cursor must not outlive the parser.
    return TokenCursor{[this](int k) -> const Token & { return peek(k); },
                       [this]() -> const Token & { return next(); }, [this] { return expr(); },
                       [this](const Token &t) { return isName(t); },
                       [this](const Token &t) { syntaxError(t); }};
}

StmtP Parser::serverStatement()
{
    TokenCursor c = cursor();
    return parseServerStatement(c);
}

// Tells RETURN whether a value follows, without consuming anything. "RETURN -1" and "RETURN (@a)"
// have one; "RETURN END" and "RETURN;" don't.
bool Parser::startsExpression() const
{
    const Token &t = peek();
    switch (t.kind) {
    case Tok::End: return false;
    case Tok::Op: return t.text == QLatin1String("(") || t.text == QLatin1String("-") ||
                         t.text == QLatin1String("+") || t.text == QLatin1String("~");
    case Tok::Ident: {
        const QString l = t.text.toLower();
        // These words are reserved and yet can begin an expression, so they must be let through
        // before the general test on reserved words.
        if (l == QLatin1String("null") || l == QLatin1String("case") ||
            l == QLatin1String("convert") || l == QLatin1String("left") ||
            l == QLatin1String("right") || l == QLatin1String("not") ||
            l == QLatin1String("exists"))
            return true;
        return !reserved().contains(l);
    }
    // Variables, literals and quoted identifiers.
    default: return true;
    }
}

StmtP Parser::selectStatement()
{
    auto s = make(Stmt::Select);
    s->query = query();
    return s;
}

// Parses EXEC (text), or EXEC [@result =] procedure with its arguments. insertStatement() uses it
// as well, for INSERT ... EXEC.
StmtP Parser::execStatement()
{
    next(); // EXEC
    auto s = make(Stmt::Exec);
    if (peek().isOp("(")) {
        next();
        s->expr = expr();
        expectOp(")");
        return s;
    }
    // The '=' tells a variable that receives the return value from one that holds the procedure's
    // name.
    if (peek().kind == Tok::Variable && peek(1).isOp("=")) {
        s->returnVar = next().text;
        next();
    }
    if (peek().kind == Tok::Variable) {
        // EXEC @procname: the name in a variable
        unsupported(QStringLiteral("EXEC @变量"));
    }
    s->target = objectName();
    // Without a separator before the arguments, the next token has to show whether there are any.
    // A bare name counts as one if a comma, a semicolon, the end or a reserved word comes after
    // it. In "exec p select 1" the reserved word select means p has no arguments; in "exec p
    // orders" the name orders is one.
    if (!(peek().kind == Tok::Variable || peek().kind == Tok::String || peek().kind == Tok::Integer ||
          peek().kind == Tok::Number || peek().kind == Tok::Float || peek().kind == Tok::Binary ||
          peek().isOp("-") || peek().is("null") || peek().is("default") ||
          (isName(peek()) && (peek(1).isOp(",") || peek(1).kind == Tok::End || peek(1).isOp(";") ||
                              (peek(1).kind == Tok::Ident && reserved().contains(peek(1).text.toLower()))))))
        return s;
    do {
        Stmt::ExecArg a;
        // @name = value passes by name. A variable without '=' is itself the value and goes to
        // expr() below.
        if (peek().kind == Tok::Variable && peek(1).isOp("=")) {
            a.param = next().text;
            next();
        }
        // The value stays null, which marks the argument as given but left to its default.
        if (accept("default")) {
            // the parameter's default
        } else if (isName(peek()) && !peek(1).isOp("(") && !peek(1).isOp(".")) {
            // a bare identifier is a text
            const Token &t = next();
            // "exec p orders" passes the text orders typed as nvarchar(6). The length is at least
            // 1 so that an empty quoted name still gets a valid type.
            a.value = literal(Value{t.text}, nvarcharType(qMax(1, int(t.text.size()))), t.pos);
        } else {
            a.value = expr();
        }
        if (accept("output") || accept("out"))
            a.output = true;
        s->execArgs.push_back(a);
    } while (acceptOp(","));
    // WITH RECOMPILE is accepted and dropped.
    if (peek().is("with") && peek(1).is("recompile")) {
        next();
        next();
    }
    return s;
}

// The rest of the batch: a procedure's or trigger's body.
void Parser::routineBody(Stmt *s)
{
    // Taken before the loop, while peek() still stands on the first token of the body.
    s->bodyText = m_text.mid(peek().pos);
    while (true) {
        while (peek().isOp(";"))
            next();
        if (peek().kind == Tok::End || peek().is("go"))
            break;
        s->body.push_back(statement());
    }
}

// Handles what follows CREATE or ALTER for functions, views, procedures and triggers; the alter
// flag is the one difference between the two. When none of the words is next it returns null with
// nothing consumed, so the caller can try other kinds of object.
StmtP Parser::createRoutine(bool alter)
{
    if (accept("function")) {
        // A scalar function shares the procedure's statement kind, and isFunction and returnType
        // set it apart.
        auto s = make(Stmt::CreateProc);
        s->alter = alter;
        s->isFunction = true;
        s->target = objectName();
        expectOp("(");
        while (peek().kind == Tok::Variable) {
            Stmt::Param p;
            p.name = next().text;
            accept("as");
            p.type = dataType();
            if (acceptOp("="))
                p.defaultExpr = expr();
            s->params.push_back(p);
            if (!acceptOp(","))
                break;
        }
        expectOp(")");
        expect("returns");
        // RETURNS TABLE and RETURNS @t TABLE are told by their first token, before dataType()
        // would stumble over them.
        if (peek().is("table") || peek().kind == Tok::Variable)
            unsupported(QStringLiteral("表值函数"));
        s->returnType = dataType();
        // The options after WITH are read and not kept; those of views, procedures and triggers
        // are treated the same way.
        if (accept("with")) {
            do {
                name();
            } while (acceptOp(","));
        }
        accept("as");
        routineBody(s.get());
        return s;
    }
    if (accept("view")) {
        auto s = make(Stmt::CreateView);
        s->alter = alter;
        s->target = objectName();
        if (acceptOp("(")) {
            do {
                s->viewColumns << name();
            } while (acceptOp(","));
            expectOp(")");
        }
        if (accept("with"))
            name();
        expect("as");
        // The view keeps its source text from the query's first token on, next to the parsed
        // query, so it has to be taken before query() moves the position.
        s->bodyText = m_text.mid(peek().pos);
        s->query = query();
        if (peek().is("with") && peek(1).is("check"))
            unsupported(QStringLiteral("WITH CHECK OPTION"));
        return s;
    }
    if (accept("procedure") || accept("proc")) {
        auto s = make(Stmt::CreateProc);
        s->alter = alter;
        s->target = objectName();
        if (peek().isOp(";") && peek(1).kind == Tok::Integer)
            unsupported(QStringLiteral("带编号的过程"));
        // Parentheses around a procedure's parameters are optional, but once opened they must be
        // closed.
        const bool paren = acceptOp("(");
        while (peek().kind == Tok::Variable) {
            Stmt::Param p;
            p.name = next().text;
            accept("as");
            p.type = dataType();
            accept("varying");
            if (acceptOp("="))
                p.defaultExpr = expr();
            if (accept("output") || accept("out"))
                p.output = true;
            accept("readonly");
            s->params.push_back(p);
            if (!acceptOp(","))
                break;
        }
        if (paren)
            expectOp(")");
        if (accept("with")) {
            do {
                name();
            } while (acceptOp(","));
        }
        if (accept("for"))
            expect("replication");
        expect("as");
        routineBody(s.get());
        return s;
    }
    if (accept("trigger")) {
        auto s = make(Stmt::CreateTrigger);
        s->alter = alter;
        s->target = objectName();
        expect("on");
        s->table = objectName();
        if (accept("with"))
            name();
        // FOR and AFTER mean the same and leave no trace in the statement.
        if (!accept("for") && !accept("after")) {
            if (peek().is("instead"))
                unsupported(QStringLiteral("INSTEAD OF 触发器"));
            syntaxError(peek());
        }
        do {
            // Events are stored in upper case, in the order written; "for insert, update" gives
            // INSERT and UPDATE.
            if (peek().is("insert") || peek().is("update") || peek().is("delete"))
                s->events << next().text.toUpper();
            else
                syntaxError(peek());
        } while (acceptOp(","));
        // NOT FOR REPLICATION is accepted and has no effect on the statement.
        if (peek().is("not") && peek(1).is("for")) {
            next();
            next();
            expect("replication");
        }
        expect("as");
        routineBody(s.get());
        return s;
    }
    return nullptr;
}

// The rows come from one of four sources: VALUES lists, DEFAULT VALUES, a query or an EXEC. One of
// them must follow, so a column list on its own is an error.
StmtP Parser::insertStatement()
{
    expect("insert");
    auto s = make(Stmt::Insert);
    accept("into");
    s->target = objectName();
    if (peek().is("with"))
        tableHints();
    if (peek().isOp("(")) {
        // a column list, unless a parenthesised select follows
        if (!(peek(1).is("select"))) {
            next();
            do {
                s->columns << name();
            } while (acceptOp(","));
            expectOp(")");
        }
    }
    if (accept("values")) {
        do {
            expectOp("(");
            std::vector<ExprP> row;
            if (!peek().isOp(")")) {
                do {
                    if (peek().is("default")) {
                        next();
                        // DEFAULT inside a row becomes a call of the pseudo-function __default, so
                        // each entry of a row is an expression and the positions still line up
                        // with the columns.
                        auto d = std::make_shared<Expr>();
                        d->kind = Expr::Func;
                        d->name = QStringLiteral("__default");
                        row.push_back(d);
                    } else {
                        row.push_back(expr());
                    }
                } while (acceptOp(","));
            }
            expectOp(")");
            s->values.push_back(std::move(row));
        } while (acceptOp(","));
    } else if (accept("default")) {
        expect("values");
        s->defaultValues = true;
    } else if (peek().is("select") || peek().isOp("(")) {
        s->query = query();
    } else if (peek().is("exec") || peek().is("execute")) {
        s->execSource = execStatement();
    } else {
        syntaxError(peek());
    }
    return s;
}

// Used by UPDATE and DELETE. Without parentheses just a primary is read, so the count can't run on
// into the tokens behind it; a computed count needs parentheses, as in TOP (@n + 1).
ExprP Parser::topClause()
{
    expect("top");
    if (acceptOp("(")) {
        ExprP e = expr();
        expectOp(")");
        return e;
    }
    return primary();
}

StmtP Parser::updateStatement()
{
    expect("update");
    auto s = make(Stmt::Update);
    if (peek().is("top"))
        s->top = topClause();
    s->target = objectName();
    if (peek().is("with"))
        tableHints();
    expect("set");
    // Each round reads one assignment. A column may be qualified, so "t.qty" is kept as the two
    // parts t and qty.
    do {
        QStringList col;
        if (peek().kind == Tok::Variable) {
            col << next().text;
            // SET @v = col = expr is not supported; SET @v = expr is
        } else {
            col << name();
            while (acceptOp("."))
                col << name();
        }
        // The reference still names the operator after next(), because tokens stay in place in the
        // list; the test below depends on that.
        const Token &op = peek();
        if (!(op.isOp("=") || op.isOp("+=") || op.isOp("-=") || op.isOp("*=") ||
              op.isOp("/=")))
            syntaxError(op);
        next();
        ExprP value = expr();
        // Compound assignments are rewritten as plain ones: "qty *= 1 + 2" becomes qty = qty * (1
        // + 2). The right side is already one finished expression, so its own operators can't mix
        // with the added one.
        if (op.text != QLatin1String("=")) {
            auto col0 = std::make_shared<Expr>();
            col0->kind = Expr::Column;
            col0->parts = col;
            auto b = std::make_shared<Expr>();
            b->kind = Expr::Binary;
            b->op = op.text.left(1);
            b->args = {col0, value};
            value = b;
        }
        s->sets.push_back({col, value});
    } while (acceptOp(","));
    if (accept("from"))
        s->from = fromList();
    if (accept("where"))
        s->where = condition();
    return s;
}

StmtP Parser::deleteStatement()
{
    expect("delete");
    auto s = make(Stmt::Delete);
    if (peek().is("top"))
        s->top = topClause();
    // The first FROM is optional and merely introduces the target. A second one, read below, lists
    // the joined sources, as in DELETE FROM t FROM t JOIN u ON ...
    accept("from");
    s->target = objectName();
    if (isName(peek()) && !peek().is("where"))
        s->targetAlias = plainName(); // DELETE t alias is not T-SQL but harmless
    if (peek().is("with"))
        tableHints();
    if (accept("from"))
        s->from = fromList();
    if (accept("where"))
        s->where = condition();
    return s;
}

// One keyword covers three forms: scalar variables, a cursor and a table variable. The cursor and
// the table return their own statement kind in place of Declare.
StmtP Parser::declareStatement()
{
    expect("declare");
    auto s = make(Stmt::Declare);
    do {
        if (peek().kind != Tok::Variable) {
            // A cursor's name has no '@', and it may only come first: after a variable has been
            // declared, a plain name is a syntax error.
            if (isName(peek()) && s->vars.empty()) {
                auto c = make(Stmt::DeclareCursor);
                c->var = next().text;
                accept("insensitive");
                accept("scroll");
                expect("cursor");
                // The cursor's options are skipped unchecked up to FOR.
                while (peek().kind == Tok::Ident && !peek().is("for"))
                    next(); // LOCAL GLOBAL FORWARD_ONLY SCROLL STATIC KEYSET DYNAMIC FAST_FORWARD READ_ONLY ...
                expect("for");
                c->query = query();
                // FOR READ ONLY and FOR UPDATE [OF columns] are checked for form and then dropped.
                if (accept("for")) {
                    if (accept("read"))
                        expect("only");
                    else {
                        expect("update");
                        if (accept("of"))
                            do {
                                name();
                            } while (acceptOp(","));
                    }
                }
                return c;
            }
            syntaxError(peek());
        }
        Stmt::VarDecl v;
        v.name = next().text;
        accept("as");
        if (peek().is("table")) {
            // DECLARE @t TABLE (...): a table of the batch, made as CREATE TABLE makes one
            if (!s->vars.empty())
                unsupported(QStringLiteral("与其他变量一起声明的表变量"));
            next();
            // The variable's name, with its '@', becomes the target of a CreateTable statement.
            // objectName() accepts a variable token for the same reason, so later statements can
            // refer to the table.
            auto t = make(Stmt::CreateTable);
            t->target.parts << v.name;
            expectOp("(");
            do {
                // Tested at the top of each round, so a comma before the closing parenthesis is
                // allowed.
                if (peek().isOp(")"))
                    break;
                if (startsConstraint())
                    t->constraints.push_back(tableConstraint());
                else
                    t->columnDefs.push_back(columnDef());
            } while (acceptOp(","));
            expectOp(")");
            return t;
        }
        if (peek().is("cursor"))
            unsupported(QStringLiteral("CURSOR 变量"));
        v.type = dataType();
        // An initial value is optional; init stays null without one.
        if (acceptOp("="))
            v.init = expr();
        s->vars.push_back(v);
    } while (acceptOp(","));
    return s;
}

// SET either assigns to a variable or changes a session option, and the first token tells which.
StmtP Parser::setStatement()
{
    expect("set");
    if (peek().kind == Tok::Variable) {
        auto s = make(Stmt::SetVar);
        s->var = next().text;
        const Token &op = peek();
        if (!(op.isOp("=") || op.isOp("+=") || op.isOp("-=") || op.isOp("*=") ||
              op.isOp("/=")))
            syntaxError(op);
        // The operator is stored as written, so "+=" is kept and not expanded as updateStatement()
        // does.
        s->assignOp = next().text;
        s->expr = expr();
        return s;
    }
    auto s = make(Stmt::SetOption);
    const Token &opt = peek();
    if (opt.kind != Tok::Ident)
        syntaxError(opt);
    s->option = next().text.toLower();
    if (s->option == QLatin1String("transaction")) {
        // SET TRANSACTION ISOLATION LEVEL ...: accepted
        while (peek().kind == Tok::Ident && !peek().is("set") && !reserved().contains(peek().text.toLower()))
            next();
        return s;
    }
    if (s->option == QLatin1String("identity_insert")) {
        // This option names a table before its ON or OFF, so it can't use the general form below.
        s->target = objectName();
        s->optionValue = next().text.toLower();
        return s;
    }
    while (acceptOp(","))
        name(); // SET ANSI_NULLS, QUOTED_IDENTIFIER ON
    const Token &v = peek();
    // ON is a reserved word, but its token is still an identifier, so testing the kind lets ON,
    // OFF, numbers and texts through alike.
    if (v.kind == Tok::Ident || v.kind == Tok::Integer || v.kind == Tok::String ||
        v.kind == Tok::Variable) {
        s->optionValue = next().text.toLower();
    } else if (v.isOp("-") && peek(1).kind == Tok::Integer) {
        next();
        s->optionValue = QStringLiteral("-") + next().text;
    } else {
        syntaxError(v);
    }
    return s;
}

// Both forms fill the same args list: the parenthesised one with as many expressions as are given,
// the older one with exactly two values.
StmtP Parser::raiserrorStatement()
{
    expect("raiserror");
    auto s = make(Stmt::Raiserror);
    if (acceptOp("(")) {
        do {
            s->args.push_back(expr());
        } while (acceptOp(","));
        expectOp(")");
    } else {
        // RAISERROR number 'text'
        s->args.push_back(primary());
        s->args.push_back(primary());
    }
    // Options such as NOWAIT are read and dropped.
    if (accept("with")) {
        do {
            name();
        } while (acceptOp(","));
    }
    return s;
}

// Parses a whole batch with a parser of its own, so parsing one text leaves no position behind for
// the next. Errors reach the caller as exceptions.
Batch parseBatch(const QString &text)
{
    Parser p(text);
    return p.batch();
}

// For a text that holds a single expression; lone() refuses anything left over after it.
ExprP parseExpression(const QString &text)
{
    Parser p(text);
    return p.lone();
}

} // namespace sqlserver
