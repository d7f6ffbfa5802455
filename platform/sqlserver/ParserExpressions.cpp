// The parser of expressions: the operators by their binding strength, predicates, literals,
// names and function calls, CASE; the depth limits of the trees.

#include "ParserImpl.h"

#include "text/Cp936.h"

namespace sqlserver {

// pos is the place in the source text that the node stands for. The depth is left alone, so a node
// with operands has to go through deep() to have them counted.
ExprP Parser::node(Expr::Kind k, int pos)
{
    auto e = std::make_shared<Expr>();
    e->kind = k;
    e->pos = pos;
    return e;
}

// The depth of a new node from its operands; deep trees are refused.
ExprP Parser::deep(ExprP e)
{
    // The depth is one more than that of the deepest operand: operands of depth 1 and 3 give 4.
    // Empty entries in args are skipped. The operands must be complete before the call, as their
    // depths are not looked at again.
    int d = 0;
    for (const ExprP &a : e->args)
        if (a)
            d = qMax(d, a->depth);
    e->depth = d + 1;
    if (e->depth > 400) // SQLite refuses expression trees deeper than 1000
        raise(191, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"), 15);
    return e;
}

// Counts the turns of one operator loop and raises on the 1001st. The counter belongs to the
// calling function, so an inner expression starts its own count.
void Parser::chain(int *n)
{
    if (++*n > 1000)
        raise(191, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"), 15);
}

ExprP Parser::expr()
{
    // Brackets leave no node behind, so deep() can't see ((((1)))). The guard is a named local
    // because it has to last for the whole recursive call.
    Depth d(this);
    return orExpr();
}

// The operands come from andExpr, which makes AND bind tighter: a OR b AND c becomes Or(a, And(b,
// c)). Equal operators group to the left, so a OR b OR c becomes Or(Or(a, b), c).
ExprP Parser::orExpr()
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

ExprP Parser::andExpr()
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

ExprP Parser::notExpr()
{
    if (peek().is("not")) {
        // NOT NOT x recurses here without passing through expr(), so this level needs a guard of
        // its own.
        Depth d(this);
        const int pos = next().pos;
        ExprP e = node(Expr::Not, pos);
        // The operand is a whole predicate, so NOT a = b negates the comparison and not a. The NOT
        // of NOT LIKE, NOT IN and NOT BETWEEN follows an operand and is handled in predicate().
        e->args = {notExpr()};
        return deep(e);
    }
    return predicate();
}

ExprP Parser::predicate()
{
    if (peek().is("exists")) {
        const int pos = next().pos;
        expectOp("(");
        ExprP e = node(Expr::Exists, pos);
        e->query = query();
        expectOp(")");
        return e;
    }
    // The left operand is read once, and each predicate found after it wraps l in a new node. The
    // loop ends at the first token that starts no predicate.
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
            // The negative spellings are rewritten, so later stages meet only six operators: !<
            // becomes >=, !> becomes <= and != becomes <>.
            QString op = t.text;
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            else if (op == QLatin1String("!<"))
                op = QStringLiteral(">=");
            else if (op == QLatin1String("!>"))
                op = QStringLiteral("<=");
            e->op = op;
            // Checked before the right operand is parsed, so that a quantified comparison is
            // reported by its own name and not as a syntax error.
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
        // A NOT is consumed before it is known whether LIKE, BETWEEN or IN follows, so the
        // position is saved in case it has to be given back.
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
            // The escape character becomes an optional third argument, so the size of args shows
            // whether one was given.
            if (accept("escape"))
                e->args.push_back(additive());
            l = e;
            continue;
        }
        if (k.is("between")) {
            next();
            ExprP e = node(Expr::Between, k.pos);
            e->negated = neg;
            // The bounds are read with additive(), which stops at AND. In x BETWEEN 1 AND 5 AND y
            // = 2 the first AND therefore separates the bounds and the second is left for andExpr.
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
            // Only a SELECT directly after the bracket makes this a query. IN ((SELECT ...)) is a
            // list with one scalar subquery.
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
            // args holds the tested value first and the list items after it. An empty list is a
            // syntax error, because expr() finds no operand before the closing bracket.
            e->args = {l};
            do {
                e->args.push_back(expr());
            } while (acceptOp(","));
            expectOp(")");
            l = e;
            continue;
        }
        // Gives back a NOT that belongs to someone else. In DEFAULT 0 NOT NULL the expression ends
        // at 0, and columnDef must still see NOT NULL.
        m_i = save;
        break;
    }
    return l;
}

// The bit operators share one level with + and - and are applied from left to right: 1 | 1 + 1 is
// (1 | 1) + 1, which is 2, and not 1 | 2, which is 3.
ExprP Parser::additive()
{
    ExprP l = multiplicative();
    int n = 0;
    while (true) {
        // Runs before the operator test, so the final turn that finds no operator is counted too.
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

// The operands come from unary(), so a sign binds tighter than these operators and -a * b is (-a)
// * b. Equal operators group to the left: 8 / 4 * 2 is 4.
ExprP Parser::multiplicative()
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

ExprP Parser::unary()
{
    const Token &t = peek();
    if (t.isOp("-") || t.isOp("+") || t.isOp("~")) {
        Depth d(this);
        next();
        ExprP operand = unary();
        // The literal was created during this parse and has no other owner yet, so it can be
        // changed in place. Its type was set before the sign was seen: -2147483648 stays a BigInt,
        // because 2147483648 is too large for an int. Brackets leave no node, so -(5) is folded as
        // well.
        if (t.text == QLatin1String("-") && operand->kind == Expr::Literal &&
            !operand->value.isNull()) {
            // fold the sign into a numeric literal
            if (auto *i = std::get_if<qint64>(&operand->value.data)) {
                *i = -*i;
                return operand;
            }
            if (auto *d = std::get_if<Decimal>(&operand->value.data)) {
                // Only the units change sign; the scale and the declared type remain as they are.
                d->units = -d->units;
                return operand;
            }
            if (auto *f = std::get_if<double>(&operand->value.data)) {
                *f = -*f;
                return operand;
            }
        }
        // A plus sign is dropped whatever its operand is. What remains is ~, or a minus on
        // something that is not a numeric literal, and these get a Unary node.
        if (t.text == QLatin1String("+"))
            return operand;
        ExprP e = node(Expr::Unary, t.pos);
        e->op = t.text;
        e->args = {operand};
        return deep(e);
    }
    return primary();
}

ExprP Parser::literal(const Value &v, const TypeInfo &t, int pos)
{
    ExprP e = node(Expr::Literal, pos);
    e->value = v;
    e->type = t;
    return e;
}

ExprP Parser::primary()
{
    const Token &t = peek();
    switch (t.kind) {
    case Tok::Integer: {
        next();
        bool ok = false;
        const qint64 v = t.text.toLongLong(&ok);
        // The size of the number picks its type: up to 2147483647 it is an int, up to the qint64
        // limit a BigInt, and beyond that a decimal of scale 0. So 9223372036854775808 becomes a
        // decimal of precision 19.
        if (ok && v <= 2147483647LL) {
            // in decimal arithmetic an integer constant has the precision of its digits
            TypeInfo ti = intType();
            // The digits are counted from the value and not from the source text, so 007 has
            // precision 1.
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
        // Leading zeros do not count, but the precision may not fall below the scale. 12.50 gives
        // precision 4 and scale 2; 0.05 is reduced to the single digit 5 and is raised to
        // precision 2 for its scale of 2.
        const int p = qMax(int(digits.size()), d.scale);
        return literal(Value{d}, decimalType(qMax(p, 1), d.scale), t.pos);
    }
    case Tok::Float:
        next();
        return literal(Value{t.text.toDouble()}, makeType(SqlType::Float), t.pos);
    case Tok::String:
        // The two kinds measure length differently: '中文' becomes varchar(4), two bytes for each
        // character, while N'中文' becomes nvarchar(2). The length is at least 1 in both cases.
        next();
        // a plain literal keeps every character but is varchar for the type rules, its
        // length the code-page-936 bytes
        return literal(Value{t.text}, t.national ? nvarcharType(qMax(1, int(t.text.size())))
                                                 : makeType(SqlType::VarChar, qMax(1, text::cp936Length(t.text))),
                       t.pos);
    case Tok::Binary: {
        next();
        QString hex = t.text;
        // An odd number of digits gets a zero in front, so that the digits pair up from the right:
        // ABC is read as 0ABC, the bytes 0A and BC.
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
        // Markers are numbered in the order they are parsed, so the same marker must not be parsed
        // twice. The step back in predicate() undoes at most a NOT and so never crosses one.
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
            // The inner expression is returned as it is. The tree's shape alone carries the
            // grouping.
            ExprP e = expr();
            expectOp(")");
            return e;
        }
        if (t.text == QLatin1String("{"))
            unsupported(QStringLiteral("ODBC 转义序列"));
        // This has to throw, or control would run on into the identifier case below.
        syntaxError(t);
    case Tok::QuotedId:
    case Tok::Ident:
        return identifierExpr();
    case Tok::End:
        syntaxError(t);
    }
    syntaxError(t);
}

ExprP Parser::identifierExpr()
{
    const Token &t = peek();
    const QString lower = t.text.toLower();
    // Keywords are recognised only in unquoted names. A quoted name such as [case] skips this
    // block and can be a column.
    if (t.kind == Tok::Ident) {
        if (lower == QLatin1String("null")) {
            next();
            return literal(Value{}, makeType(SqlType::Null), t.pos);
        }
        if (lower == QLatin1String("case"))
            return caseExpr();
        // The bracket is required, so the word without one is not taken as a cast.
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
            // CONVERT shares the Cast node, and the name tells the two apart. Its type comes
            // before the value, and an optional style follows as the second entry of args.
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
            // The form without brackets becomes a call of getdate with no arguments, so later
            // stages need no separate case for it.
            e->name = QStringLiteral("getdate");
            return e;
        }
        if ((lower == QLatin1String("current_user") || lower == QLatin1String("session_user") ||
             lower == QLatin1String("system_user") || lower == QLatin1String("user")) &&
            !peek(1).isOp("(")) {
            next();
            ExprP e = node(Expr::Func, t.pos);
            // CURRENT_USER, SESSION_USER and USER all map to user_name; only SYSTEM_USER maps to
            // suser_sname.
            e->name = lower == QLatin1String("system_user") ? QStringLiteral("suser_sname")
                                                            : QStringLiteral("user_name");
            return e;
        }
        // A reserved word can't be a column name. LEFT, RIGHT and UPDATE are let through before a
        // bracket, where they are function names. The keyword forms above must be tested first, or
        // a reserved word among them would be refused here.
        if (reserved().contains(lower) && !(peek(1).isOp("(") &&
                                            (lower == QLatin1String("left") ||
                                             lower == QLatin1String("right") ||
                                             lower == QLatin1String("update"))))
            syntaxError(t);
    }
    // a user function: schema.name(...)
    if (t.kind != Tok::Variable && isName(t) && peek(1).isOp(".") && isName(peek(2)) && peek(3).isOp("(")) {
        // Skips the schema and the dot, because functionCall expects to stand on the function's
        // name, as it does in the plain call below. parts keeps both names as they were written.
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
            // The flag is needed because OVER () leaves the partition and order lists empty. When
            // both clauses are present, PARTITION BY has to come first.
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
                    // overOrder and overDesc run in parallel: entry i of one belongs to entry i of
                    // the other, so they must grow together.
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
            // Two dots in a row stand for an omitted part, stored as an empty string so that the
            // others keep their places: db..t.c gives db, empty, t, c. The second dot is left for
            // the next turn of the loop.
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

// In these functions the first argument is a date part such as day and not a value. The comparison
// is case-sensitive, so f must already be in lower case.
bool Parser::isDatePartFunction(const QString &f)
{
    return f == QLatin1String("dateadd") || f == QLatin1String("datediff") ||
           f == QLatin1String("datepart") || f == QLatin1String("datename");
}

// args has a fixed layout: the operand first, then a WHEN and THEN pair for each branch, so n
// branches give 1 + 2n entries.
ExprP Parser::caseExpr()
{
    const int pos = next().pos;
    ExprP e = node(Expr::Case, pos);
    if (!peek().is("when")) {
        e->hasOperand = true;
        e->args.push_back(expr());
    } else {
        // A searched CASE has no operand, but an empty entry holds its place so that the pairs
        // start at index 1 in both forms.
        e->args.push_back(nullptr);
    }
    // At least one WHEN is required. The loop below would accept none and let CASE x END through.
    if (!peek().is("when"))
        syntaxError(peek());
    while (accept("when")) {
        e->args.push_back(expr());
        expect("then");
        e->args.push_back(expr());
    }
    // Without ELSE, elseExpr stays empty, and in T-SQL the result is then NULL when no branch
    // matches.
    if (accept("else"))
        e->elseExpr = expr();
    expect("end");
    return e;
}

} // namespace sqlserver
