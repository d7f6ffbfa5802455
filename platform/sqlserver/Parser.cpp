#include "Parser.h"

#include "text/Cp936.h"

#include "CommonTables.h"
#include "ServerStatements.h"
#include "Values.h"

#include <QSet>

namespace sqlserver {

namespace {

const QSet<QString> &reserved()
{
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

class Parser
{
public:
    Parser(const QString &text) : m_text(text), m_toks(tokenize(text)) {}

    Batch batch()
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

    ExprP lone()
    {
        ExprP e = expr();
        if (peek().kind != Tok::End)
            syntaxError(peek());
        return e;
    }

private:
    const Token &peek(int k = 0) const
    {
        const int i = qMin(m_i + k, int(m_toks.size()) - 1);
        return m_toks[i];
    }
    const Token &next()
    {
        const Token &t = m_toks[m_i];
        if (m_i < m_toks.size() - 1)
            ++m_i;
        return t;
    }
    bool accept(const char *kw)
    {
        if (peek().is(kw)) {
            next();
            return true;
        }
        return false;
    }
    bool acceptOp(const char *op)
    {
        if (peek().isOp(op)) {
            next();
            return true;
        }
        return false;
    }
    [[noreturn]] void syntaxError(const Token &t)
    {
        if (t.kind == Tok::End)
            raise(ErrSyntax, QStringLiteral("“%1”附近有语法错误。")
                                 .arg(m_toks.size() > 1 ? m_toks[m_toks.size() - 2].text
                                                        : QString()), 15);
        if (t.kind == Tok::Ident && reserved().contains(t.text.toLower()))
            raise(ErrSyntaxKeyword, QStringLiteral("关键字“%1”附近有语法错误。").arg(t.text), 15);
        raise(ErrSyntax, QStringLiteral("“%1”附近有语法错误。").arg(t.text), 15);
    }
    void expect(const char *kw)
    {
        if (!accept(kw))
            syntaxError(peek());
    }
    void expectOp(const char *op)
    {
        if (!acceptOp(op))
            syntaxError(peek());
    }
    [[noreturn]] void unsupported(const QString &what)
    {
        raise(ErrUnsupported, QStringLiteral("此服务器不支持 %1。").arg(what), 15);
    }

    bool isName(const Token &t) const
    {
        return t.kind == Tok::QuotedId ||
               (t.kind == Tok::Ident && !reserved().contains(t.text.toLower()));
    }
    // Any identifier, reserved words included where the grammar allows (after a dot).
    QString name()
    {
        const Token &t = peek();
        if (t.kind == Tok::QuotedId || t.kind == Tok::Ident) {
            next();
            return t.text;
        }
        syntaxError(t);
    }
    QString plainName()
    {
        if (!isName(peek()))
            syntaxError(peek());
        return next().text;
    }
    ObjectName objectName()
    {
        ObjectName n;
        if (peek().kind == Tok::Variable) { // a table variable
            n.parts << next().text;
            return n;
        }
        n.parts << plainName();
        while (peek().isOp(".")) {
            next();
            if (peek().isOp(".")) { // a..b: the default schema
                n.parts << QString();
                continue;
            }
            n.parts << name();
        }
        return n;
    }

    // ------------------------------------------------------------------ statements

    StmtP statement()
    {
        Depth d(this);
        const Token &t = peek();
        const int startPos = t.pos;
        StmtP s = peek().is("with") && isName(peek(1)) && (peek(2).is("as") || peek(2).isOp("("))
                      ? withStatement()
                      : statementBody();
        if (s->kind == Stmt::Select || s->kind == Stmt::Insert || s->kind == Stmt::Update || s->kind == Stmt::Delete)
            maxRecursionOption(); // without a recursive table it changes nothing
        s->line = t.line;
        s->pos = startPos;
        s->endPos = m_i > 0 ? m_toks[m_i - 1].end : startPos;
        s->text = m_text.mid(startPos, s->endPos - startPos);
        return s;
    }

    // WITH name [(columns)] AS (query), ... followed by the statement that uses them
    StmtP withStatement()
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
        StmtP s = statementBody();
        if (!(s->kind == Stmt::Select || s->kind == Stmt::Insert || s->kind == Stmt::Update || s->kind == Stmt::Delete))
            syntaxError(peek());
        inlineCommonTables(*s, tables, maxRecursionOption());
        return s;
    }

    // OPTION (MAXRECURSION n) at the end of a statement: how deep a recursive common table
    // may go (0: no limit); 100 without it.
    int maxRecursionOption()
    {
        if (!(peek().is("option") && peek(1).isOp("(") && peek(2).is("maxrecursion")))
            return 100;
        next();
        next();
        next();
        const int n = int(signedInteger());
        if (n < 0 || n > 32767)
            raise(310, QStringLiteral("MAXRECURSION 选项的值 %1 超出了允许的最大值 32767。").arg(n));
        expectOp(")");
        return n;
    }

    StmtP make(Stmt::Kind k)
    {
        auto s = std::make_shared<Stmt>();
        s->kind = k;
        return s;
    }

    StmtP statementBody()
    {
        const Token &t = peek();
        if (t.isOp("(") || t.is("select"))
            return selectStatement();
        if (t.kind != Tok::Ident)
            syntaxError(t);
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
        if (kw == QLatin1String("begin") && peek(1).is("try")) {
            next();
            next();
            auto s = make(Stmt::TryCatch);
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
            s->elseStmt = make(Stmt::Block);
            s->elseStmt->body = block("catch");
            return s;
        }
        if (kw == QLatin1String("begin")) {
            if (peek(1).is("distributed"))
                unsupported(QStringLiteral("BEGIN DISTRIBUTED TRANSACTION"));
            if (peek(1).is("tran") || peek(1).is("transaction")) {
                next();
                next();
                auto s = make(Stmt::BeginTran);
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
            s->option = QStringLiteral("next");
            if (peek().is("next") || peek().is("prior") || peek().is("first") || peek().is("last")) {
                s->option = next().text.toLower();
            } else if (peek().is("absolute") || peek().is("relative")) {
                s->option = next().text.toLower();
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
    TokenCursor cursor()
    {
        return TokenCursor{[this](int k) -> const Token & { return peek(k); },
                           [this]() -> const Token & { return next(); }, [this] { return expr(); },
                           [this](const Token &t) { return isName(t); },
                           [this](const Token &t) { syntaxError(t); }};
    }
    StmtP serverStatement()
    {
        TokenCursor c = cursor();
        return parseServerStatement(c);
    }

    bool startsExpression() const
    {
        const Token &t = peek();
        switch (t.kind) {
        case Tok::End: return false;
        case Tok::Op: return t.text == QLatin1String("(") || t.text == QLatin1String("-") ||
                             t.text == QLatin1String("+") || t.text == QLatin1String("~");
        case Tok::Ident: {
            const QString l = t.text.toLower();
            if (l == QLatin1String("null") || l == QLatin1String("case") ||
                l == QLatin1String("convert") || l == QLatin1String("left") ||
                l == QLatin1String("right") || l == QLatin1String("not") ||
                l == QLatin1String("exists"))
                return true;
            return !reserved().contains(l);
        }
        default: return true;
        }
    }

    StmtP selectStatement()
    {
        auto s = make(Stmt::Select);
        s->query = query();
        return s;
    }

    StmtP execStatement()
    {
        next(); // EXEC
        auto s = make(Stmt::Exec);
        if (peek().isOp("(")) {
            next();
            s->expr = expr();
            expectOp(")");
            return s;
        }
        if (peek().kind == Tok::Variable && peek(1).isOp("=")) {
            s->returnVar = next().text;
            next();
        }
        if (peek().kind == Tok::Variable) {
            // EXEC @procname: the name in a variable
            unsupported(QStringLiteral("EXEC @变量"));
        }
        s->target = objectName();
        if (!(peek().kind == Tok::Variable || peek().kind == Tok::String || peek().kind == Tok::Integer ||
              peek().kind == Tok::Number || peek().kind == Tok::Float || peek().kind == Tok::Binary ||
              peek().isOp("-") || peek().is("null") || peek().is("default") ||
              (isName(peek()) && (peek(1).isOp(",") || peek(1).kind == Tok::End || peek(1).isOp(";") ||
                                  (peek(1).kind == Tok::Ident && reserved().contains(peek(1).text.toLower()))))))
            return s;
        do {
            Stmt::ExecArg a;
            if (peek().kind == Tok::Variable && peek(1).isOp("=")) {
                a.param = next().text;
                next();
            }
            if (accept("default")) {
                // the parameter's default
            } else if (isName(peek()) && !peek(1).isOp("(") && !peek(1).isOp(".")) {
                // a bare identifier is a text
                const Token &t = next();
                a.value = literal(Value{t.text}, nvarcharType(qMax(1, int(t.text.size()))), t.pos);
            } else {
                a.value = expr();
            }
            if (accept("output") || accept("out"))
                a.output = true;
            s->execArgs.push_back(a);
        } while (acceptOp(","));
        if (peek().is("with") && peek(1).is("recompile")) {
            next();
            next();
        }
        return s;
    }

    // The rest of the batch: a procedure's or trigger's body.
    void routineBody(Stmt *s)
    {
        s->bodyText = m_text.mid(peek().pos);
        while (true) {
            while (peek().isOp(";"))
                next();
            if (peek().kind == Tok::End || peek().is("go"))
                break;
            s->body.push_back(statement());
        }
    }

    StmtP createRoutine(bool alter)
    {
        if (accept("function")) {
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
            if (peek().is("table") || peek().kind == Tok::Variable)
                unsupported(QStringLiteral("表值函数"));
            s->returnType = dataType();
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
            if (!accept("for") && !accept("after")) {
                if (peek().is("instead"))
                    unsupported(QStringLiteral("INSTEAD OF 触发器"));
                syntaxError(peek());
            }
            do {
                if (peek().is("insert") || peek().is("update") || peek().is("delete"))
                    s->events << next().text.toUpper();
                else
                    syntaxError(peek());
            } while (acceptOp(","));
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

    StmtP insertStatement()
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

    ExprP topClause()
    {
        expect("top");
        if (acceptOp("(")) {
            ExprP e = expr();
            expectOp(")");
            return e;
        }
        return primary();
    }

    StmtP updateStatement()
    {
        expect("update");
        auto s = make(Stmt::Update);
        if (peek().is("top"))
            s->top = topClause();
        s->target = objectName();
        if (peek().is("with"))
            tableHints();
        expect("set");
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
            const Token &op = peek();
            if (!(op.isOp("=") || op.isOp("+=") || op.isOp("-=") || op.isOp("*=") ||
                  op.isOp("/=")))
                syntaxError(op);
            next();
            ExprP value = expr();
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

    StmtP deleteStatement()
    {
        expect("delete");
        auto s = make(Stmt::Delete);
        if (peek().is("top"))
            s->top = topClause();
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

    // defaultLength: of a char, varchar, nchar, nvarchar, binary or varbinary without one (1 in
    // a declaration, 30 in CAST and CONVERT)
    TypeInfo dataType(int defaultLength = 1)
    {
        const Token &t = peek();
        if (!(t.kind == Tok::Ident || t.kind == Tok::QuotedId))
            syntaxError(t);
        TypeInfo ti;
        QString tn = t.text;
        next();
        if (tn.compare(QLatin1String("national"), Qt::CaseInsensitive) == 0) {
            tn = QStringLiteral("n") + name();
        }
        if (tn.compare(QLatin1String("double"), Qt::CaseInsensitive) == 0 && accept("precision"))
            tn = QStringLiteral("float");
        if (!typeFromName(tn, &ti))
            raise(2715, QStringLiteral("第 1 个列、参数或变量: 找不到数据类型 %1。").arg(tn), 16);
        if (peek().isOp("(")) {
            next();
            int a = 0, b = 0;
            bool max = false;
            if (accept("max"))
                max = true;
            else if (peek().kind == Tok::Integer)
                a = next().text.toInt();
            else
                syntaxError(peek());
            if (acceptOp(",")) {
                if (peek().kind != Tok::Integer)
                    syntaxError(peek());
                b = next().text.toInt();
            }
            expectOp(")");
            switch (ti.type) {
            case SqlType::Decimal:
            case SqlType::Numeric:
                if (a < 1 || a > 38)
                    raise(2750, QStringLiteral("列或参数 #1: 指定的列精度 %1 无效。精度必须介于 1 和 38 之间。").arg(a));
                if (b > a)
                    raise(2750, QStringLiteral("列或参数 #1: 指定的小数位数 %1 无效。").arg(b));
                ti.precision = a;
                ti.scale = b;
                break;
            case SqlType::Float:
                ti.type = a <= 24 ? SqlType::Real : SqlType::Float;
                ti = makeType(ti.type);
                break;
            case SqlType::Char:
            case SqlType::VarChar:
            case SqlType::NChar:
            case SqlType::NVarChar:
            case SqlType::Binary:
            case SqlType::VarBinary:
                if (max && (ti.type == SqlType::Char || ti.type == SqlType::NChar ||
                            ti.type == SqlType::Binary))
                    syntaxError(peek());
                if (!max && (a < 1 || a > 8000 ||
                             (isUnicodeType(ti.type) && a > 4000)))
                    raise(2717, QStringLiteral("列、参数或变量 #1 的大小 (%1) 超过了允许的最大值。").arg(a));
                ti.length = max ? -1 : a;
                break;
            default:
                break;
            }
        } else {
            switch (ti.type) {
            case SqlType::Decimal:
            case SqlType::Numeric:
                ti.precision = 18;
                ti.scale = 0;
                break;
            case SqlType::Char:
            case SqlType::VarChar:
            case SqlType::NChar:
            case SqlType::NVarChar:
            case SqlType::Binary:
            case SqlType::VarBinary:
                if (ti.length == 0)
                    ti.length = defaultLength;
                break;
            default:
                break;
            }
        }
        return ti;
    }

    QString sourceText(int fromTok, int toTok) const
    {
        const int a = m_toks[fromTok].pos;
        const int b = m_toks[toTok - 1].pos + m_toks[toTok - 1].text.size() +
                      (m_toks[toTok - 1].kind == Tok::String ? 2 : 0);
        return m_text.mid(a, b - a);
    }

    // The expression and its source text.
    ExprP exprWithText(QString *text)
    {
        const int a = m_i;
        ExprP e = expr();
        const int b = m_i;
        const int startPos = m_toks[a].pos;
        const int endPos = m_toks[b].pos;
        *text = m_text.mid(startPos, endPos - startPos).trimmed();
        return e;
    }

    ColumnDef columnDef()
    {
        ColumnDef c;
        c.name = name();
        c.type = dataType();
        while (true) {
            if (accept("null")) {
                c.nullable = true;
                c.nullSpecified = true;
            } else if (peek().is("not") && peek(1).is("null")) {
                next();
                next();
                c.nullable = false;
                c.nullSpecified = true;
            } else if (accept("identity")) {
                c.identity = true;
                if (acceptOp("(")) {
                    c.seed = signedInteger();
                    expectOp(",");
                    c.step = signedInteger();
                    expectOp(")");
                }
            } else if (peek().is("constraint")) {
                next();
                QString cname = name();
                if (peek().is("primary") || peek().is("unique")) {
                    c.constraintName = cname;
                    keyConstraint(&c);
                } else if (accept("check")) {
                    c.checkName = cname;
                    expectOp("(");
                    c.check = exprWithText(&c.checkText);
                    expectOp(")");
                } else if (accept("default")) {
                    c.defaultExpr = exprWithText(&c.defaultText);
                } else if (peek().is("references") || peek().is("foreign")) {
                    c.references.push_back(columnReference(c.name, cname));
                } else {
                    syntaxError(peek());
                }
            } else if (peek().is("primary") || peek().is("unique")) {
                keyConstraint(&c);
            } else if (accept("default")) {
                c.defaultExpr = exprWithText(&c.defaultText);
            } else if (accept("check")) {
                expectOp("(");
                c.check = exprWithText(&c.checkText);
                expectOp(")");
            } else if (accept("collate")) {
                name();
            } else if (peek().is("references") || peek().is("foreign")) {
                c.references.push_back(columnReference(c.name, QString()));
            } else {
                break;
            }
        }
        if (c.primaryKey && !c.nullSpecified)
            c.nullable = false;
        if (c.identity && !c.nullSpecified)
            c.nullable = false;
        return c;
    }

    qint64 signedInteger()
    {
        bool neg = acceptOp("-");
        if (peek().kind != Tok::Integer && peek().kind != Tok::Number)
            syntaxError(peek());
        const qint64 v = qint64(next().text.toDouble());
        return neg ? -v : v;
    }

    // A column's [FOREIGN KEY] REFERENCES ...
    ConstraintDef columnReference(const QString &column, const QString &constraintName)
    {
        ConstraintDef k;
        k.kind = ConstraintDef::ForeignKey;
        k.name = constraintName;
        k.columns << column;
        if (accept("foreign"))
            expect("key");
        references(&k);
        return k;
    }

    // REFERENCES table [(columns)] [ON DELETE action] [ON UPDATE action] [NOT FOR REPLICATION]
    void references(ConstraintDef *k)
    {
        expect("references");
        k->refTable = objectName();
        if (acceptOp("(")) {
            do {
                k->refColumns << name();
            } while (acceptOp(","));
            expectOp(")");
        }
        while (peek().is("on")) {
            next();
            QString *action = nullptr;
            if (accept("delete"))
                action = &k->onDelete;
            else if (accept("update"))
                action = &k->onUpdate;
            else
                syntaxError(peek());
            if (accept("no")) {
                expect("action");
                *action = QStringLiteral("NO ACTION");
            } else if (accept("cascade")) {
                *action = QStringLiteral("CASCADE");
            } else if (accept("set")) {
                if (accept("null")) {
                    *action = QStringLiteral("SET NULL");
                } else {
                    expect("default");
                    *action = QStringLiteral("SET DEFAULT");
                }
            } else {
                syntaxError(peek());
            }
        }
        if (peek().is("not") && peek(1).is("for")) {
            next();
            next();
            expect("replication");
        }
    }

    void keyConstraint(ColumnDef *c)
    {
        if (accept("primary")) {
            expect("key");
            c->primaryKey = true;
        } else {
            expect("unique");
            c->unique = true;
        }
        if (!accept("clustered"))
            accept("nonclustered");
    }

    ConstraintDef tableConstraint()
    {
        ConstraintDef k;
        if (accept("constraint"))
            k.name = name();
        if (accept("primary")) {
            expect("key");
            k.kind = ConstraintDef::PrimaryKey;
        } else if (accept("unique")) {
            k.kind = ConstraintDef::Unique;
        } else if (accept("check")) {
            k.kind = ConstraintDef::Check;
            expectOp("(");
            k.check = exprWithText(&k.checkText);
            expectOp(")");
            return k;
        } else if (accept("default")) {
            k.kind = ConstraintDef::Default;
            k.check = exprWithText(&k.checkText);
            expect("for");
            k.column = name();
            return k;
        } else if (accept("foreign")) {
            expect("key");
            k.kind = ConstraintDef::ForeignKey;
            expectOp("(");
            do {
                k.columns << name();
            } while (acceptOp(","));
            expectOp(")");
            references(&k);
            return k;
        } else {
            syntaxError(peek());
        }
        if (!accept("clustered"))
            accept("nonclustered");
        expectOp("(");
        do {
            k.columns << name();
            if (!accept("asc"))
                accept("desc");
        } while (acceptOp(","));
        expectOp(")");
        return k;
    }

    bool startsConstraint() const
    {
        return peek().is("constraint") || peek().is("primary") || peek().is("unique") ||
               peek().is("check") || peek().is("foreign");
    }

    StmtP createStatement()
    {
        expect("create");
        if (StmtP r = createRoutine(false))
            return r;
        if (accept("database")) {
            auto s = make(Stmt::CreateDatabase);
            s->target.parts << name();
            while (peek().kind != Tok::End && !peek().isOp(";") && !peek().is("go") &&
                   (peek().is("on") || peek().is("log") || peek().isOp("(") || peek().isOp(")") ||
                    peek().isOp(",") || peek().isOp("=") || peek().kind == Tok::String ||
                    peek().kind == Tok::Integer || peek().is("primary") || peek().is("collate") ||
                    peek().is("name") || peek().is("filename") || peek().is("size") ||
                    peek().is("maxsize") || peek().is("filegrowth") || peek().is("unlimited") ||
                    (peek().kind == Tok::Ident && peek(-1).is("collate"))))
                next();
            return s;
        }
        if (accept("table")) {
            auto s = make(Stmt::CreateTable);
            s->target = objectName();
            expectOp("(");
            do {
                if (peek().isOp(")"))
                    break; // a trailing comma
                if (startsConstraint())
                    s->constraints.push_back(tableConstraint());
                else
                    s->columnDefs.push_back(columnDef());
            } while (acceptOp(","));
            expectOp(")");
            if (accept("on"))
                name();
            return s;
        }
        bool uniqueIdx = accept("unique");
        if (!accept("clustered"))
            accept("nonclustered");
        if (accept("index")) {
            auto s = make(Stmt::CreateIndex);
            s->uniqueIndex = uniqueIdx;
            s->indexName = name();
            expect("on");
            s->target = objectName();
            expectOp("(");
            do {
                s->columns << name();
                if (!accept("asc"))
                    accept("desc");
            } while (acceptOp(","));
            expectOp(")");
            if (accept("with")) {
                // index options are accepted and have no effect here
                if (acceptOp("(")) {
                    int depth = 1;
                    while (depth > 0 && peek().kind != Tok::End) {
                        if (peek().isOp("("))
                            ++depth;
                        if (peek().isOp(")"))
                            --depth;
                        next();
                    }
                } else {
                    name();
                }
            }
            return s;
        }
        unsupported(QStringLiteral("CREATE %1").arg(peek().text.toUpper()));
    }

    StmtP alterStatement()
    {
        expect("alter");
        if (StmtP r = createRoutine(true))
            return r;
        if (!accept("table"))
            unsupported(QStringLiteral("ALTER %1").arg(peek().text.toUpper()));
        auto s = make(Stmt::AlterTable);
        s->target = objectName();
        if (peek().is("with") && (peek(1).is("check") || peek(1).is("nocheck"))) {
            next();
            s->noCheck = next().is("nocheck");
            if (!peek().is("add"))
                syntaxError(peek());
        }
        if (accept("add")) {
            if (startsConstraint()) {
                s->alterAction = QStringLiteral("ADDCONSTRAINT");
                do {
                    s->constraints.push_back(tableConstraint());
                } while (acceptOp(","));
            } else {
                s->alterAction = QStringLiteral("ADD");
                do {
                    if (startsConstraint())
                        s->constraints.push_back(tableConstraint());
                    else
                        s->columnDefs.push_back(columnDef());
                } while (acceptOp(","));
            }
            return s;
        }
        if (accept("drop")) {
            if (accept("constraint")) {
                s->alterAction = QStringLiteral("DROPCONSTRAINT");
                do {
                    s->dropNames << name();
                } while (acceptOp(","));
                return s;
            }
            accept("column");
            s->alterAction = QStringLiteral("DROPCOLUMN");
            do {
                accept("column");
                s->dropNames << name();
            } while (acceptOp(","));
            return s;
        }
        if (peek().is("alter") && peek(1).is("column")) {
            next();
            next();
            s->alterAction = QStringLiteral("ALTERCOLUMN");
            s->columnDefs.push_back(columnDef());
            return s;
        }
        syntaxError(peek());
    }

    StmtP dropStatement()
    {
        expect("drop");
        if (accept("table")) {
            auto s = make(Stmt::DropTable);
            if (peek().is("if") && peek(1).is("exists")) {
                next();
                next();
                s->ifExists = true;
            }
            do {
                s->names.push_back(objectName());
            } while (acceptOp(","));
            return s;
        }
        if (accept("index")) {
            auto s = make(Stmt::DropIndex);
            do {
                ObjectName n = objectName();
                if (accept("on")) {
                    ObjectName t = objectName();
                    t.parts << n.name();
                    n = t;
                }
                s->names.push_back(n);
            } while (acceptOp(","));
            return s;
        }
        Stmt::Kind k = Stmt::Empty;
        if (accept("view"))
            k = Stmt::DropView;
        else if (accept("procedure") || accept("proc"))
            k = Stmt::DropProc;
        else if (peek().is("function"))
            k = Stmt::DropProc; // option "function", below
        else if (accept("trigger"))
            k = Stmt::DropTrigger;
        else if (accept("database"))
            k = Stmt::DropDatabase;
        else
            unsupported(QStringLiteral("DROP %1").arg(peek().text.toUpper()));
        auto s = make(k);
        if (accept("function"))
            s->isFunction = true;
        do {
            s->names.push_back(objectName());
        } while (acceptOp(","));
        return s;
    }

    StmtP declareStatement()
    {
        expect("declare");
        auto s = make(Stmt::Declare);
        do {
            if (peek().kind != Tok::Variable) {
                if (isName(peek()) && s->vars.empty()) {
                    auto c = make(Stmt::DeclareCursor);
                    c->var = next().text;
                    accept("insensitive");
                    accept("scroll");
                    expect("cursor");
                    while (peek().kind == Tok::Ident && !peek().is("for"))
                        next(); // LOCAL GLOBAL FORWARD_ONLY SCROLL STATIC KEYSET DYNAMIC FAST_FORWARD READ_ONLY ...
                    expect("for");
                    c->query = query();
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
                auto t = make(Stmt::CreateTable);
                t->target.parts << v.name;
                expectOp("(");
                do {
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
            if (acceptOp("="))
                v.init = expr();
            s->vars.push_back(v);
        } while (acceptOp(","));
        return s;
    }

    StmtP setStatement()
    {
        expect("set");
        if (peek().kind == Tok::Variable) {
            auto s = make(Stmt::SetVar);
            s->var = next().text;
            const Token &op = peek();
            if (!(op.isOp("=") || op.isOp("+=") || op.isOp("-=") || op.isOp("*=") ||
                  op.isOp("/=")))
                syntaxError(op);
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
            s->target = objectName();
            s->optionValue = next().text.toLower();
            return s;
        }
        while (acceptOp(","))
            name(); // SET ANSI_NULLS, QUOTED_IDENTIFIER ON
        const Token &v = peek();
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

    StmtP raiserrorStatement()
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
        if (accept("with")) {
            do {
                name();
            } while (acceptOp(","));
        }
        return s;
    }

    // ------------------------------------------------------------------ queries

    QueryP query()
    {
        Depth d(this);
        struct Nesting
        {
            int &n;
            explicit Nesting(int &x) : n(x) { ++n; }
            ~Nesting() { --n; }
        } nesting(m_queryNesting);
        auto q = std::make_shared<Query>();
        queryTerm(q.get());
        int n = 0;
        while (peek().is("union") || peek().is("except") || peek().is("intersect")) {
            chain(&n);
            const QString op = next().text.toUpper();
            // INTERSECT binds before UNION and EXCEPT on the server, SQLite reads them all from
            // the left: a chain that mixes them would be read otherwise
            if (op == QLatin1String("INTERSECT") && !q->setOps.empty() && q->setOps.back() != op)
                unsupported(QStringLiteral("UNION 或 EXCEPT 之后的 INTERSECT"));
            if (op == QLatin1String("UNION") && accept("all"))
                q->setOps.push_back(QStringLiteral("UNION ALL"));
            else
                q->setOps.push_back(op);
            queryTerm(q.get());
        }
        if (peek().is("order") && peek(1).is("by")) {
            next();
            next();
            q->orderBy = orderList();
        }
        // OPTION (MAXRECURSION n) ends the statement (maxRecursionOption); other options are
        // not supported
        const bool recursionOption = m_queryNesting == 1 && peek().is("option") && peek(1).isOp("(") &&
                                     peek(2).is("maxrecursion");
        if (peek().is("for") || (peek().is("option") && !recursionOption))
            unsupported(peek().text.toUpper() + QStringLiteral(" 子句"));
        return q;
    }

    void queryTerm(Query *q)
    {
        if (peek().isOp("(")) {
            next();
            QueryP inner = query();
            expectOp(")");
            if (inner->cores.size() == 1 && inner->orderBy.empty()) {
                q->cores.push_back(inner->cores[0]);
                return;
            }
            // a parenthesised union inside a union: keep it as a derived table
            SelectCore c;
            SelectItem star;
            star.star = true;
            c.items.push_back(star);
            auto ref = std::make_shared<TableRef>();
            ref->kind = TableRef::Derived;
            ref->query = inner;
            ref->alias = QStringLiteral("__u%1").arg(m_i);
            c.from.push_back(ref);
            q->cores.push_back(c);
            return;
        }
        q->cores.push_back(selectCore());
    }

    // name(args) from the name's token, the "(" next
    ExprP functionCall(const Token &t, const QString &lower)
    {
        next();
        next();
        ExprP e = node(Expr::Func, t.pos);
        e->name = lower;
        if (acceptOp(")"))
            return e;
        if (peek().isOp("*")) {
            next();
            e->star = true;
            expectOp(")");
            return e;
        }
        if (accept("distinct"))
            e->distinct = true;
        else
            accept("all");
        if (isDatePartFunction(lower)) {
            // first argument: a date part keyword
            const Token &p = peek();
            if (p.kind != Tok::Ident && p.kind != Tok::QuotedId && p.kind != Tok::String)
                syntaxError(p);
            next();
            ExprP part = literal(Value{p.text.toLower()}, nvarcharType(20), p.pos);
            e->args.push_back(part);
            expectOp(",");
        }
        do {
            e->args.push_back(expr());
        } while (acceptOp(","));
        expectOp(")");
        return e;
    }

    std::vector<OrderItem> orderList()
    {
        std::vector<OrderItem> items;
        do {
            OrderItem o;
            o.expr = expr();
            if (accept("desc"))
                o.desc = true;
            else
                accept("asc");
            items.push_back(o);
        } while (acceptOp(","));
        return items;
    }

    SelectCore selectCore()
    {
        expect("select");
        SelectCore c;
        if (accept("distinct"))
            c.distinct = true;
        else
            accept("all");
        if (peek().is("top")) {
            c.top = topClause();
            if (accept("percent"))
                c.topPercent = true;
            if (peek().is("with") && peek(1).is("ties")) {
                if (c.topPercent)
                    unsupported(QStringLiteral("TOP PERCENT WITH TIES"));
                next();
                next();
                c.topWithTies = true;
            }
        }
        do {
            c.items.push_back(selectItem());
        } while (acceptOp(","));
        if (peek().is("into")) {
            if (m_queryNesting > 1) // SELECT INTO only at the top of a statement
                raise(ErrSyntaxKeyword, QStringLiteral("关键字 'into' 附近有语法错误。"));
            next();
            c.into = objectName();
        }
        if (accept("from"))
            c.from = fromList();
        if (accept("where"))
            c.where = condition();
        if (peek().is("group") && peek(1).is("by")) {
            next();
            next();
            accept("all");
            do {
                c.groupBy.push_back(expr());
            } while (acceptOp(","));
            if (peek().is("with"))
                unsupported(QStringLiteral("WITH ROLLUP/CUBE"));
        }
        if (accept("having"))
            c.having = condition();
        return c;
    }

    SelectItem selectItem()
    {
        SelectItem it;
        const Token &t = peek();
        if (t.isOp("*")) {
            next();
            it.star = true;
            return it;
        }
        if (isName(t) && peek(1).isOp(".") && peek(2).isOp("*")) {
            it.star = true;
            it.starQualifier = next().text;
            next();
            next();
            return it;
        }
        if (isName(t) && peek(1).isOp(".") && isName(peek(2)) && peek(3).isOp(".") &&
            peek(4).isOp("*")) {
            it.star = true;
            next();
            next();
            it.starQualifier = next().text;
            next();
            next();
            return it;
        }
        if (t.kind == Tok::Variable &&
            (peek(1).isOp("=") || peek(1).isOp("+=") || peek(1).isOp("-=") ||
             peek(1).isOp("*=") || peek(1).isOp("/="))) {
            it.assignVar = next().text;
            it.assignOp = next().text;
            it.expr = expr();
            return it;
        }
        if ((isName(t) || t.kind == Tok::String) && peek(1).isOp("=")) {
            it.alias = next().text;
            next();
            it.expr = expr();
            return it;
        }
        it.expr = expr();
        if (accept("as")) {
            const Token &a = peek();
            if (a.kind == Tok::String || a.kind == Tok::Ident || a.kind == Tok::QuotedId)
                it.alias = next().text;
            else
                syntaxError(a);
        } else if (isName(peek()) || peek().kind == Tok::String) {
            it.alias = next().text;
        }
        return it;
    }

    void tableHints()
    {
        expect("with");
        expectOp("(");
        do {
            name();
        } while (acceptOp(","));
        expectOp(")");
    }

    std::vector<TableRefP> fromList()
    {
        std::vector<TableRefP> refs;
        do {
            refs.push_back(joinedTable());
        } while (acceptOp(","));
        return refs;
    }

    TableRefP tablePrimary()
    {
        auto r = std::make_shared<TableRef>();
        if (peek().isOp("(")) {
            if (peek(1).is("select") || peek(1).isOp("(")) {
                // a derived table (or a parenthesised join starting with '(')
                int save = m_i;
                next();
                if (peek().is("select") || peek().isOp("(")) {
                    bool isQuery = peek().is("select");
                    if (!isQuery) {
                        // look ahead for a nested select
                        int k = 0;
                        while (peek(k).isOp("("))
                            ++k;
                        isQuery = peek(k).is("select");
                    }
                    if (isQuery) {
                        r->kind = TableRef::Derived;
                        r->query = query();
                        expectOp(")");
                        accept("as");
                        r->alias = plainName();
                        return r;
                    }
                }
                m_i = save;
            }
            next();
            TableRefP inner = joinedTable();
            expectOp(")");
            return inner;
        }
        if (peek().is("openrowset")) {
            TokenCursor c = cursor();
            return parseOpenRowset(c);
        }
        if (peek().is("openquery") || peek().is("opendatasource"))
            unsupported(peek().text.toUpper());
        r->kind = TableRef::Named;
        r->name = objectName();
        if (peek().isOp("("))
            unsupported(QStringLiteral("表值函数 %1").arg(r->name.text()));
        if (accept("as"))
            r->alias = plainName();
        else if (isName(peek()))
            r->alias = next().text;
        if (peek().is("with") && peek(1).isOp("("))
            tableHints();
        return r;
    }

    TableRefP joinedTable()
    {
        Depth d(this);
        TableRefP left = tablePrimary();
        int n = 0;
        while (true) {
            chain(&n);
            QString type;
            if (peek().is("join")) {
                type = QStringLiteral("INNER");
            } else if (peek().is("inner") && peek(1).is("join")) {
                next();
                type = QStringLiteral("INNER");
            } else if ((peek().is("left") || peek().is("right") || peek().is("full")) &&
                       (peek(1).is("join") || (peek(1).is("outer") && peek(2).is("join")))) {
                type = next().text.toUpper();
                accept("outer");
            } else if (peek().is("cross") && peek(1).is("join")) {
                next();
                type = QStringLiteral("CROSS");
            } else if (peek().is("cross") || peek().is("outer")) {
                unsupported(QStringLiteral("APPLY"));
            } else {
                break;
            }
            expect("join");
            auto j = std::make_shared<TableRef>();
            j->kind = TableRef::Join;
            j->joinType = type;
            j->left = left;
            j->right = tablePrimary();
            if (type != QLatin1String("CROSS")) {
                expect("on");
                j->on = condition();
            }
            left = j;
        }
        return left;
    }

    // ------------------------------------------------------------------ expressions

    ExprP node(Expr::Kind k, int pos)
    {
        auto e = std::make_shared<Expr>();
        e->kind = k;
        e->pos = pos;
        return e;
    }

    ExprP condition() { return expr(); }

    // Nesting and chains beyond these are refused: the tree is walked recursively.
    struct Depth
    {
        Parser *p;
        explicit Depth(Parser *parser) : p(parser)
        {
            if (++p->m_depth > 200)
                raise(191, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"), 15);
        }
        ~Depth() { --p->m_depth; }
    };
    // The depth of a new node from its operands; deep trees are refused.
    ExprP deep(ExprP e)
    {
        int d = 0;
        for (const ExprP &a : e->args)
            if (a)
                d = qMax(d, a->depth);
        e->depth = d + 1;
        if (e->depth > 400) // SQLite refuses expression trees deeper than 1000
            raise(191, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"), 15);
        return e;
    }
    void chain(int *n)
    {
        if (++*n > 1000)
            raise(191, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"), 15);
    }

    ExprP expr()
    {
        Depth d(this);
        return orExpr();
    }

    ExprP orExpr()
    {
        ExprP l = andExpr();
        int n = 0;
        while (peek().is("or")) {
            chain(&n);
            const int pos = next().pos;
            ExprP e = node(Expr::Or, pos);
            e->args = {l, andExpr()};
            l = deep(e);
        }
        return l;
    }

    ExprP andExpr()
    {
        ExprP l = notExpr();
        int n = 0;
        while (peek().is("and")) {
            chain(&n);
            const int pos = next().pos;
            ExprP e = node(Expr::And, pos);
            e->args = {l, notExpr()};
            l = deep(e);
        }
        return l;
    }

    ExprP notExpr()
    {
        if (peek().is("not")) {
            Depth d(this);
            const int pos = next().pos;
            ExprP e = node(Expr::Not, pos);
            e->args = {notExpr()};
            return deep(e);
        }
        return predicate();
    }

    ExprP predicate()
    {
        if (peek().is("exists")) {
            const int pos = next().pos;
            expectOp("(");
            ExprP e = node(Expr::Exists, pos);
            e->query = query();
            expectOp(")");
            return e;
        }
        ExprP l = additive();
        while (true) {
            const Token &t = peek();
            if (t.kind == Tok::Op &&
                (t.text == QLatin1String("=") || t.text == QLatin1String("<>") ||
                 t.text == QLatin1String("!=") || t.text == QLatin1String("<") ||
                 t.text == QLatin1String(">") || t.text == QLatin1String("<=") ||
                 t.text == QLatin1String(">=") || t.text == QLatin1String("!<") ||
                 t.text == QLatin1String("!>"))) {
                next();
                ExprP e = node(Expr::Compare, t.pos);
                QString op = t.text;
                if (op == QLatin1String("!="))
                    op = QStringLiteral("<>");
                else if (op == QLatin1String("!<"))
                    op = QStringLiteral(">=");
                else if (op == QLatin1String("!>"))
                    op = QStringLiteral("<=");
                e->op = op;
                if (peek().is("all") || peek().is("any") || peek().is("some"))
                    unsupported(peek().text.toUpper());
                e->args = {l, additive()};
                l = deep(e);
                continue;
            }
            if (t.is("is")) {
                next();
                ExprP e = node(Expr::IsNull, t.pos);
                e->negated = accept("not");
                expect("null");
                e->args = {l};
                l = e;
                continue;
            }
            bool neg = false;
            int save = m_i;
            if (t.is("not")) {
                next();
                neg = true;
            }
            const Token &k = peek();
            if (k.is("like")) {
                next();
                ExprP e = node(Expr::Like, k.pos);
                e->negated = neg;
                e->args = {l, additive()};
                if (accept("escape"))
                    e->args.push_back(additive());
                l = e;
                continue;
            }
            if (k.is("between")) {
                next();
                ExprP e = node(Expr::Between, k.pos);
                e->negated = neg;
                ExprP lo = additive();
                expect("and");
                ExprP hi = additive();
                e->args = {l, lo, hi};
                l = e;
                continue;
            }
            if (k.is("in")) {
                next();
                expectOp("(");
                if (peek().is("select")) {
                    ExprP e = node(Expr::InQuery, k.pos);
                    e->negated = neg;
                    e->args = {l};
                    e->query = query();
                    expectOp(")");
                    l = e;
                    continue;
                }
                ExprP e = node(Expr::InList, k.pos);
                e->negated = neg;
                e->args = {l};
                do {
                    e->args.push_back(expr());
                } while (acceptOp(","));
                expectOp(")");
                l = e;
                continue;
            }
            m_i = save;
            break;
        }
        return l;
    }

    ExprP additive()
    {
        ExprP l = multiplicative();
        int n = 0;
        while (true) {
            chain(&n);
            const Token &t = peek();
            if (t.kind == Tok::Op &&
                (t.text == QLatin1String("+") || t.text == QLatin1String("-") ||
                 t.text == QLatin1String("&") || t.text == QLatin1String("|") ||
                 t.text == QLatin1String("^"))) {
                next();
                ExprP e = node(Expr::Binary, t.pos);
                e->op = t.text;
                e->args = {l, multiplicative()};
                l = deep(e);
                continue;
            }
            break;
        }
        return l;
    }

    ExprP multiplicative()
    {
        ExprP l = unary();
        int n = 0;
        while (true) {
            chain(&n);
            const Token &t = peek();
            if (t.kind == Tok::Op &&
                (t.text == QLatin1String("*") || t.text == QLatin1String("/") ||
                 t.text == QLatin1String("%"))) {
                next();
                ExprP e = node(Expr::Binary, t.pos);
                e->op = t.text;
                e->args = {l, unary()};
                l = deep(e);
                continue;
            }
            break;
        }
        return l;
    }

    ExprP unary()
    {
        const Token &t = peek();
        if (t.isOp("-") || t.isOp("+") || t.isOp("~")) {
            Depth d(this);
            next();
            ExprP operand = unary();
            if (t.text == QLatin1String("-") && operand->kind == Expr::Literal &&
                !operand->value.isNull()) {
                // fold the sign into a numeric literal
                if (auto *i = std::get_if<qint64>(&operand->value.data)) {
                    *i = -*i;
                    return operand;
                }
                if (auto *d = std::get_if<Decimal>(&operand->value.data)) {
                    d->units = -d->units;
                    return operand;
                }
                if (auto *f = std::get_if<double>(&operand->value.data)) {
                    *f = -*f;
                    return operand;
                }
            }
            if (t.text == QLatin1String("+"))
                return operand;
            ExprP e = node(Expr::Unary, t.pos);
            e->op = t.text;
            e->args = {operand};
            return deep(e);
        }
        return primary();
    }

    ExprP literal(const Value &v, const TypeInfo &t, int pos)
    {
        ExprP e = node(Expr::Literal, pos);
        e->value = v;
        e->type = t;
        return e;
    }

    ExprP primary()
    {
        const Token &t = peek();
        switch (t.kind) {
        case Tok::Integer: {
            next();
            bool ok = false;
            const qint64 v = t.text.toLongLong(&ok);
            if (ok && v <= 2147483647LL) {
                // in decimal arithmetic an integer constant has the precision of its digits
                TypeInfo ti = intType();
                ti.precision = qBound(1, int(QString::number(v).size()), 10);
                return literal(Value{v}, ti, t.pos);
            }
            if (ok)
                return literal(Value{v}, makeType(SqlType::BigInt), t.pos);
            Decimal d;
            if (!Decimal::parse(t.text, &d))
                raise(ErrOverflow, QStringLiteral("将 expression 转换为数据类型 numeric 时出现算术溢出错误。"));
            return literal(Value{d}, decimalType(qMax(1, int(t.text.size())), 0), t.pos);
        }
        case Tok::Number: {
            next();
            Decimal d;
            if (!Decimal::parse(t.text, &d))
                raise(ErrOverflow, QStringLiteral("将 expression 转换为数据类型 numeric 时出现算术溢出错误。"));
            QString digits = t.text;
            digits.remove(u'.');
            while (digits.startsWith(u'0') && digits.size() > 1)
                digits.remove(0, 1);
            const int p = qMax(int(digits.size()), d.scale);
            return literal(Value{d}, decimalType(qMax(p, 1), d.scale), t.pos);
        }
        case Tok::Float:
            next();
            return literal(Value{t.text.toDouble()}, makeType(SqlType::Float), t.pos);
        case Tok::String:
            next();
            // a plain literal keeps every character but is varchar for the type rules, its
            // length the code-page-936 bytes
            return literal(Value{t.text}, t.national ? nvarcharType(qMax(1, int(t.text.size())))
                                                     : makeType(SqlType::VarChar, qMax(1, text::cp936Length(t.text))),
                           t.pos);
        case Tok::Binary: {
            next();
            QString hex = t.text;
            if (hex.size() % 2)
                hex.prepend(u'0');
            const QByteArray b = QByteArray::fromHex(hex.toLatin1());
            return literal(Value{b}, makeType(SqlType::VarBinary, qMax(1, int(b.size()))), t.pos);
        }
        case Tok::Variable: {
            next();
            ExprP e = node(Expr::Variable, t.pos);
            e->name = t.text;
            return e;
        }
        case Tok::SysVar: {
            next();
            ExprP e = node(Expr::SysVar, t.pos);
            e->name = t.text.toLower();
            return e;
        }
        case Tok::Param: {
            next();
            ExprP e = node(Expr::Param, t.pos);
            e->paramIndex = m_params++;
            return e;
        }
        case Tok::Op:
            if (t.text == QLatin1String("(")) {
                next();
                if (peek().is("select")) {
                    ExprP e = node(Expr::Subquery, t.pos);
                    e->query = query();
                    expectOp(")");
                    return e;
                }
                ExprP e = expr();
                expectOp(")");
                return e;
            }
            if (t.text == QLatin1String("{"))
                unsupported(QStringLiteral("ODBC 转义序列"));
            syntaxError(t);
        case Tok::QuotedId:
        case Tok::Ident:
            return identifierExpr();
        case Tok::End:
            syntaxError(t);
        }
        syntaxError(t);
    }

    ExprP identifierExpr()
    {
        const Token &t = peek();
        const QString lower = t.text.toLower();
        if (t.kind == Tok::Ident) {
            if (lower == QLatin1String("null")) {
                next();
                return literal(Value{}, makeType(SqlType::Null), t.pos);
            }
            if (lower == QLatin1String("case"))
                return caseExpr();
            if (lower == QLatin1String("cast") && peek(1).isOp("(")) {
                next();
                next();
                ExprP e = node(Expr::Cast, t.pos);
                e->args = {expr()};
                expect("as");
                e->type = dataType(30);
                expectOp(")");
                return e;
            }
            if (lower == QLatin1String("convert") && peek(1).isOp("(")) {
                next();
                next();
                ExprP e = node(Expr::Cast, t.pos);
                e->name = QStringLiteral("convert");
                e->type = dataType(30);
                expectOp(",");
                e->args = {expr()};
                if (acceptOp(","))
                    e->args.push_back(expr());
                expectOp(")");
                return e;
            }
            if ((lower == QLatin1String("current_timestamp")) && !peek(1).isOp("(")) {
                next();
                ExprP e = node(Expr::Func, t.pos);
                e->name = QStringLiteral("getdate");
                return e;
            }
            if ((lower == QLatin1String("current_user") || lower == QLatin1String("session_user") ||
                 lower == QLatin1String("system_user") || lower == QLatin1String("user")) &&
                !peek(1).isOp("(")) {
                next();
                ExprP e = node(Expr::Func, t.pos);
                e->name = lower == QLatin1String("system_user") ? QStringLiteral("suser_sname")
                                                                : QStringLiteral("user_name");
                return e;
            }
            if (reserved().contains(lower) && !(peek(1).isOp("(") &&
                                                (lower == QLatin1String("left") ||
                                                 lower == QLatin1String("right") ||
                                                 lower == QLatin1String("update"))))
                syntaxError(t);
        }
        // a user function: schema.name(...)
        if (t.kind != Tok::Variable && isName(t) && peek(1).isOp(".") && isName(peek(2)) && peek(3).isOp("(")) {
            next();
            next();
            const Token &fn = peek();
            ExprP e = functionCall(fn, fn.text.toLower());
            e->parts = QStringList{t.text, fn.text};
            return e;
        }
        // function call?
        if (peek(1).isOp("(") && t.kind == Tok::Ident) {
            ExprP e = functionCall(t, lower);
            if (accept("over")) {
                expectOp("(");
                e->over = true;
                if (peek().is("partition") && peek(1).is("by")) {
                    next();
                    next();
                    do {
                        e->partition.push_back(expr());
                    } while (acceptOp(","));
                }
                if (peek().is("order") && peek(1).is("by")) {
                    next();
                    next();
                    for (const OrderItem &o : orderList()) {
                        e->overOrder.push_back(o.expr);
                        e->overDesc.push_back(o.desc);
                    }
                }
                expectOp(")");
            }
            return e;
        }
        ExprP e = node(Expr::Column, t.pos);
        e->parts << name();
        while (peek().isOp(".")) {
            next();
            if (peek().isOp(".")) {
                e->parts << QString();
                continue;
            }
            if (peek().isOp("*")) {
                // t.* inside an expression (COUNT(t.*)) is not T-SQL
                syntaxError(peek());
            }
            e->parts << name();
        }
        if (e->parts.size() > 4)
            syntaxError(peek());
        return e;
    }

    static bool isDatePartFunction(const QString &f)
    {
        return f == QLatin1String("dateadd") || f == QLatin1String("datediff") ||
               f == QLatin1String("datepart") || f == QLatin1String("datename");
    }

    ExprP caseExpr()
    {
        const int pos = next().pos;
        ExprP e = node(Expr::Case, pos);
        if (!peek().is("when")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        } else {
            e->args.push_back(nullptr);
        }
        if (!peek().is("when"))
            syntaxError(peek());
        while (accept("when")) {
            e->args.push_back(expr());
            expect("then");
            e->args.push_back(expr());
        }
        if (accept("else"))
            e->elseExpr = expr();
        expect("end");
        return e;
    }

    QString m_text;
    QVector<Token> m_toks;
    int m_i = 0;
    int m_params = 0;
    int m_depth = 0;
    int m_queryNesting = 0; // queries inside queries (SELECT INTO is refused there)
};

} // namespace

Batch parseBatch(const QString &text)
{
    Parser p(text);
    return p.batch();
}

ExprP parseExpression(const QString &text)
{
    Parser p(text);
    return p.lone();
}

} // namespace sqlserver
