// The parser of queries: set operations, SELECT cores and their items, FROM with table hints,
// derived tables and joins.

#include "ParserImpl.h"

namespace sqlserver {

// Builds a Query tree by recursive descent over the tokens, with m_i as the shared reading
// position. A query is a chain of terms joined by set operators, and an ORDER BY after it belongs
// to the whole chain; a term is a SELECT core or a query in brackets. A core reads its clauses in
// a fixed order and calls the expression parser for their contents, while FROM folds its joins
// into TableRef trees. Each term adds exactly one core, so setOps[i] stands between cores[i] and
// cores[i + 1]. Errors leave as exceptions, so the nesting counters are put back by destructors.
QueryP Parser::query()
{
    Depth d(this);
    // The count is 1 in the outermost query and higher in a query read inside it. The destructor
    // lowers it after a syntax error as well, so a failed query does not make a later one look
    // nested.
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
        // A INTERSECT B UNION C passes the check below, as reading from the left gives the
        // server's result. A UNION B INTERSECT C is refused: from the left it would mean (A UNION
        // B) INTERSECT C.
        const QString op = next().text.toUpper();
        // INTERSECT binds before UNION and EXCEPT on the server, SQLite reads them all from
        // the left: a chain that mixes them would be read otherwise
        if (op == QLatin1String("INTERSECT") && !q->setOps.empty() && q->setOps.back() != op)
            unsupported(QStringLiteral("UNION 或 EXCEPT 之后的 INTERSECT"));
        // ALL is consumed only after UNION. After EXCEPT or INTERSECT it stays unread, and the
        // next term then fails on it.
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
    // Only the outermost query lets OPTION (MAXRECURSION ...) pass, and it leaves those tokens
    // unread for the statement's parser.
    if (peek().is("for") || (peek().is("option") && !recursionOption))
        unsupported(peek().text.toUpper() + QStringLiteral(" 子句"));
    return q;
}

void Parser::queryTerm(Query *q)
{
    if (peek().isOp("(")) {
        next();
        QueryP inner = query();
        expectOp(")");
        // A lone SELECT simply loses its brackets. With an ORDER BY it cannot: the order belongs
        // to the inner Query, so copying just the core would drop it.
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
        // m_i is the position after this term's closing bracket, which no other term shares, so
        // several bracketed unions in one text get different aliases.
        ref->alias = QStringLiteral("__u%1").arg(m_i);
        c.from.push_back(ref);
        q->cores.push_back(c);
        return;
    }
    q->cores.push_back(selectCore());
}

// name(args) from the name's token, the "(" next
ExprP Parser::functionCall(const Token &t, const QString &lower)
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
        // The part becomes a string literal: DATEADD(day, 1, d) gets the arguments 'day', 1 and d,
        // and day is not taken for a column.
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

std::vector<OrderItem> Parser::orderList()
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

SelectCore Parser::selectCore()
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

// The forms are told apart by looking ahead before anything is consumed, and the first match wins.
// The "=" forms must come before the plain expression: @v = 1 assigns to a variable and n = 1
// names the column n, neither is a comparison.
SelectItem Parser::selectItem()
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
    // Of a two-part qualifier only the last name is kept: dbo.t.* is stored with the qualifier t.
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
    // After AS any identifier or string is taken as the alias. Without AS the word must pass
    // isName, so that a reserved word opening the next clause is not swallowed.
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

// Hints are checked for their form and dropped; nothing of them reaches the TableRef.
void Parser::tableHints()
{
    expect("with");
    expectOp("(");
    do {
        name();
    } while (acceptOp(","));
    expectOp(")");
}

std::vector<TableRefP> Parser::fromList()
{
    std::vector<TableRefP> refs;
    do {
        refs.push_back(joinedTable());
    } while (acceptOp(","));
    return refs;
}

TableRefP Parser::tablePrimary()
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
                    // The first token after the run of brackets decides: in ((SELECT 1) UNION
                    // SELECT 2) x it is SELECT, so the outer bracket holds a query.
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
            // No query after all: back to the opening bracket, which the join path below consumes
            // itself.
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

// Joins associate to the left: a JOIN b ON x LEFT JOIN c ON y becomes a LEFT node whose left side
// is the INNER node of a and b. The right side is a single primary, so a join there needs
// brackets. LEFT, RIGHT and FULL are consumed only when JOIN or OUTER JOIN follows.
TableRefP Parser::joinedTable()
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

} // namespace sqlserver
