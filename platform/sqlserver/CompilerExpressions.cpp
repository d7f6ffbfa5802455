// The translator of expressions: conditions, comparisons, arithmetic with the type rules of
// exact numbers, CASE, CAST and CONVERT, aggregates and window functions, and the dispatch of
// every expression kind. The built-in functions: CompilerFunctions.cpp.

#include "CompilerSupport.h"

#include "Functions.h"
#include "Values.h"

#include <cmath>
#include <limits>

namespace sqlserver {

using namespace support;

// ---------------------------------------------------------------------------------------------
// Expressions

Typed Compiler::condition(const Expr &e, Scope &scope)
{
    // The expression is translated before its kind is looked at, so an error inside it is raised
    // ahead of 4145. The kinds listed here already give a SQL truth value and pass through
    // unchanged. The message for the rest quotes up to 30 characters of the generated SQL, not of
    // the source text.
    Typed t = expr(e, scope);
    switch (e.kind) {
    case Expr::Compare:
    case Expr::And:
    case Expr::Or:
    case Expr::Not:
    case Expr::IsNull:
    case Expr::Like:
    case Expr::Between:
    case Expr::InList:
    case Expr::InQuery:
    case Expr::Exists:
        return t;
    case Expr::Func:
        // UPDATE() is the one function accepted as a condition. Its translation is a value, so a
        // comparison with 1 turns it into a truth value. Other functions fall through to the
        // error.
        if (e.name == QLatin1String("update"))
        {
            Typed r;
            r.sql = QStringLiteral("(%1 = 1)").arg(t.sql);
            r.type = t.type;
            return r;
        }
        [[fallthrough]];
    default:
        raise(4145, QStringLiteral("在应使用条件的上下文(在“%1”附近)中指定了非布尔类型的表达式。").arg(t.sql.left(30)));
    }
}

Typed Compiler::compare(const QString &op, const Typed &a, const Typed &b)
{
    Typed r;
    r.type = makeType(SqlType::Bit);
    const TypeInfo common = commonType(a.type, b.type);
    QString x, y;
    // The COLLATE after the right operand governs the whole comparison, because in SQLite an
    // explicit collation on either side outranks the collation of a column. A uniqueidentifier
    // takes the other branch and is compared without it.
    if (isTextType(common.type) && common.type != SqlType::UniqueIdentifier) {
        x = convert(a, common);
        y = convert(b, common);
        r.sql = u'(' + x + u' ' + op + u' ' + y + QStringLiteral(" COLLATE TSQL)");
    } else {
        TypeInfo t = common;
        // Exact numbers of different precision or scale have to be brought to one type that covers
        // both, or values held at different scales would be compared digit for digit. Two money
        // operands share a scale already and keep their common type.
        if (isExactType(t.type) && !(isMoney(a.type.type) && isMoney(b.type.type)))
            t = exactCover({a.type, b.type});
        x = convert(a, t);
        y = convert(b, t);
        r.sql = u'(' + x + u' ' + op + u' ' + y + u')';
    }
    r.aggregate = a.aggregate || b.aggregate;
    return r;
}

Typed Compiler::arithmetic(const Expr &e, Scope &scope)
{
    Typed a = expr(*e.args[0], scope);
    Typed b = expr(*e.args[1], scope);
    const QString &op = e.op;
    Typed r;
    r.aggregate = a.aggregate || b.aggregate;
    const SqlType ta = a.type.type, tb = b.type.type;
    // This test must come first: the concatenation test below also accepts NULL on both sides, so
    // NULL + NULL would otherwise become text instead of an int.
    if (ta == SqlType::Null && tb == SqlType::Null) {
        r.sql = QStringLiteral("NULL");
        r.type = intType();
        return r;
    }
    // text + text concatenates
    if (op == QLatin1String("+") && (isTextType(ta) || ta == SqlType::Null) &&
        (isTextType(tb) || tb == SqlType::Null)) {
        // A concatenation is of varying length even when both operands are fixed, so char becomes
        // varchar and nchar becomes nvarchar.
        r.type = commonType(a.type, b.type);
        if (r.type.type == SqlType::Char)
            r.type.type = SqlType::VarChar;
        if (r.type.type == SqlType::NChar)
            r.type.type = SqlType::NVarChar;
        // A negative length stands for max and wins over any number. Otherwise the lengths add up
        // to a cap: nvarchar(3000) + nvarchar(2000) would be 5000 and is typed nvarchar(4000),
        // while the varchar types stop at 8000.
        if (a.type.length < 0 || b.type.length < 0)
            r.type.length = -1;
        else
            r.type.length = qMin(qMax(1, a.type.length + b.type.length), isUnicodeType(r.type.type) ? 4000 : 8000);
        if (!m_host->concatNullYieldsNullOn()) { // SET CONCAT_NULL_YIELDS_NULL OFF: NULL is ''
            r.sql = QStringLiteral("(ifnull(%1, '') || ifnull(%2, ''))").arg(a.sql, b.sql);
            return r;
        }
        // SQLite's || gives NULL when either side is NULL, which is what the ON setting asks for,
        // so the operands need no wrapping.
        r.sql = binary(a.sql, a.prec, QStringLiteral("||"), b.sql, b.prec, PrecConcat);
        r.prec = PrecConcat;
        return r;
    }
    if (isBinaryType(ta) && isBinaryType(tb) && op == QLatin1String("+")) {
        r.type = makeType(SqlType::VarBinary, 8000);
        // The || operator yields text in SQLite even for two blobs, so the result is cast back to
        // a blob.
        r.sql = QStringLiteral("CAST(%1 || %2 AS BLOB)").arg(a.sql, b.sql);
        return r;
    }
    // datetime +/- number: days
    if (isDateType(ta) || isDateType(tb)) {
        if (op != QLatin1String("+") && op != QLatin1String("-"))
            raise(8117, QStringLiteral("操作数数据类型 datetime 对于 %1 运算符无效。").arg(op));
        // When both operands are dates the left one decides the result type. A date operand goes
        // in as it is, and the other side is converted to datetime, so that both are in the same
        // unit before they are added or subtracted.
        r.type = isDateType(ta) ? a.type : b.type;
        const TypeInfo dt = makeType(SqlType::DateTime);
        QString x = isDateType(ta) ? paren(a.sql, a.prec, PrecAtom) : convert(a, dt);
        QString y = isDateType(tb) ? paren(b.sql, b.prec, PrecAtom) : convert(b, dt);
        // A float on the right may hold part of a day, so it is multiplied by the ticks of one day
        // and rounded: 0.5 adds half of kTicksPerDay. This replaces the conversion made just
        // above.
        if (!isDateType(tb) && isFloatType(tb))
            y = sqlArgs(QStringLiteral("CAST(round(%1 * %2) AS INTEGER)"), paren(b.sql, b.prec, PrecAtom), kTicksPerDay);
        r.sql = QStringLiteral("__dtcheck(%1 %2 %3)").arg(x, op, y);
        return r;
    }
    // ca and cb are the types the operands are calculated in, while a.type and b.type stay as
    // written. For '5' * 2 the text takes int from the other side. For '5' * NULL there is no
    // number type to take, so int is used.
    TypeInfo ca = a.type, cb = b.type;
    // text operands are converted to the number type of the other side
    if (isTextType(ta) && !isTextType(tb))
        ca = tb == SqlType::Null ? intType() : b.type;
    if (isTextType(tb) && !isTextType(ta))
        cb = ta == SqlType::Null ? intType() : a.type;
    if (isTextType(ta) && isTextType(tb))
        raise(8117, QStringLiteral("操作数数据类型 %1 对于 %2 运算符无效。").arg(a.type.name(), op));
    // NULL takes the type of the other operand. This has to follow the text rules, which may only
    // now have given that operand its number type. Both being NULL was dealt with at the top, so
    // one side has a type to lend.
    if (ca.type == SqlType::Null)
        ca = cb;
    if (cb.type == SqlType::Null)
        cb = ca;
    if (isBinaryType(ca.type) || isBinaryType(cb.type) || ca.type == SqlType::UniqueIdentifier)
        raise(8117, QStringLiteral("操作数数据类型 %1 对于 %2 运算符无效。").arg(a.type.name(), op));
    // A and B are the converted copies, and a and b must stay untouched because the integer branch
    // compares the SQL of each pair. Where conversion changed nothing the old precedence still
    // holds. Changed SQL counts as an atom and gets no further parentheses.
    Typed A = a, B = b;
    A.sql = convert(a, ca);
    A.prec = A.sql == a.sql ? a.prec : PrecAtom;
    A.type = ca;
    A.literal = false;
    B.sql = convert(b, cb);
    B.prec = B.sql == b.sql ? b.prec : PrecAtom;
    B.type = cb;
    B.literal = false;
    const bool bitwise = op == QLatin1String("&") || op == QLatin1String("|") || op == QLatin1String("^");
    if (bitwise) {
        if (!isIntegerType(ca.type) || !isIntegerType(cb.type))
            raise(402, QStringLiteral("数据类型 %1 和 %2 在 %3 运算符中不兼容。").arg(ca.name(), cb.name(), op));
        r.type = typePrecedence(ca.type) >= typePrecedence(cb.type) ? ca : cb;
        // SQLite has no XOR operator, so it is built from the bits set in either operand less
        // those set in both: 6 ^ 3 becomes 7 - 2 = 5. Both operands therefore appear twice in the
        // generated SQL.
        if (op == QLatin1String("^"))
            r.sql = QStringLiteral("((%1 | %2) - (%1 & %2))").arg(paren(A.sql, A.prec, PrecAtom), paren(B.sql, B.prec, PrecAtom));
        else
            r.sql = u'(' + paren(A.sql, A.prec, PrecAtom) + u' ' + op + u' ' + paren(B.sql, B.prec, PrecAtom) + u')';
        return r;
    }
    if (isFloatType(ca.type) || isFloatType(cb.type)) {
        // The result is real only when both sides are real; any other mix with a float type is
        // float. The calculation itself is done on float operands in both cases.
        r.type = (ca.type == SqlType::Real && cb.type == SqlType::Real) ? ca : makeType(SqlType::Float);
        const TypeInfo f = makeType(SqlType::Float);
        const QString x = convert(A, f), y = convert(B, f);
        const int px = x == A.sql ? A.prec : PrecAtom, py = y == B.sql ? B.prec : PrecAtom;
        // Division is a call rather than SQLite's own operator, which would give NULL for a zero
        // divisor.
        if (op == QLatin1String("/")) {
            r.sql = QStringLiteral("__div(%1, %2)").arg(x, y);
        } else if (op == QLatin1String("%")) {
            raise(402, QStringLiteral("数据类型 float 和 float 在 modulo 运算符中不兼容。"));
        } else {
            r.prec = op == QLatin1String("*") ? PrecMul : PrecAdd;
            r.sql = binary(x, px, op, y, py, r.prec);
        }
        return r;
    }
    if (isIntegerType(ca.type) && isIntegerType(cb.type)) {
        r.type = typePrecedence(ca.type) >= typePrecedence(cb.type) ? ca : cb;
        // Arithmetic on the small integer types is typed int, so tinyint + smallint is checked
        // against the range of int.
        if (r.type.type == SqlType::Bit || r.type.type == SqlType::TinyInt || r.type.type == SqlType::SmallInt)
            r.type = intType();
        // operands of the same chain go in unchecked
        auto operand = [&](const Typed &conv, const Typed &orig, int *prec) {
            // For a + b + c over int, the inner sum carries both its checked SQL and the bare a +
            // b. The bare form is used here, giving one check around the whole chain instead of
            // one for each step. The types must match, so an int sum inside a bigint one keeps its
            // own check. The last test makes sure the SQL is still exactly the check of that bare
            // form.
            if (conv.sql == orig.sql && !orig.unchecked.isEmpty() && orig.type.type == r.type.type &&
                orig.sql == intOverflowCheck(orig.unchecked, orig.type)) {
                *prec = orig.uncheckedPrec;
                return orig.unchecked;
            }
            *prec = conv.prec;
            return conv.sql;
        };
        int pa, pb;
        const QString x = operand(A, a, &pa), y = operand(B, b, &pb);
        if (op == QLatin1String("/") || op == QLatin1String("%")) {
            r.unchecked = QStringLiteral("%1(%2, %3)").arg(op == QLatin1String("/") ? QStringLiteral("__div") : QStringLiteral("__mod"), x, y);
            r.uncheckedPrec = PrecAtom;
        } else {
            r.uncheckedPrec = op == QLatin1String("*") ? PrecMul : PrecAdd;
            r.unchecked = binary(x, pa, op, y, pb, r.uncheckedPrec);
        }
        // The bare form stays in r.unchecked with its own precedence, for an enclosing operation
        // to pick up. All other users read r.sql and get the checked value.
        r.sql = intOverflowCheck(r.unchecked, r.type);
        return r;
    }
    // exact numbers
    int p1, s1, p2, s2;
    decimalShape(ca, &p1, &s1);
    decimalShape(cb, &p2, &s2);
    // Two integers have already returned, so this is true only when at least one side is money and
    // the other is money or an integer. Money with a decimal follows the decimal rules.
    const bool money = (ca.type == SqlType::Money || ca.type == SqlType::SmallMoney || isIntegerType(ca.type)) &&
                       (cb.type == SqlType::Money || cb.type == SqlType::SmallMoney || isIntegerType(cb.type));
    // an operand at the result's scale, in whatever form holds it
    auto scaled = [&](const Typed &x, const TypeInfo &shape, int scale) {
        // Integers are treated as decimals of scale 0. The target keeps the digits before the
        // point and takes the wanted scale, up to 38 digits in all: decimal(5,2) at scale 4
        // becomes decimal(7,4). Money asked for at scale 4 is there already and keeps its type.
        Typed t = x;
        t.type = isExactType(shape.type) ? shape : decimalType(intPrecision(shape.type), 0);
        TypeInfo target = decimalType(qMin(38, intDigits(t.type) + scale), scale);
        if (isMoney(t.type.type) && scale == 4)
            target = t.type;
        const QString sql = convert(t, target);
        return QPair<QString, int>(sql, sql == t.sql ? t.prec : PrecAtom);
    };
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        // The extra digit leaves room for a carry. For decimal(5,2) + decimal(4,3) this asks for 3
        // + 3 + 1 = 7 digits at scale 3. The operands are then scaled to the scale of the type
        // that comes back, not to the one asked for, since the two must agree with the result.
        r.type = money ? makeType(SqlType::Money) : decimalResult(qMax(p1 - s1, p2 - s2) + qMax(s1, s2) + 1, qMax(s1, s2));
        const int s = r.type.scale;
        const auto x = scaled(A, ca, s), y = scaled(B, cb, s);
        // A wide result needs the decimal functions. Otherwise both operands are at the same scale
        // and SQLite's own + or - gives the sum directly at that scale.
        if (isWideDecimal(r.type)) {
            r.sql = QStringLiteral("%1(%2, %3, %4)").arg(op == QLatin1String("+") ? QStringLiteral("__dadd") : QStringLiteral("__dsub"),
                                                        x.first, y.first, formArgs(r.type));
            return r;
        }
        r.prec = PrecAdd;
        r.sql = binary(x.first, x.second, op, y.first, y.second, PrecAdd);
        return r;
    }
    if (op == QLatin1String("*")) {
        r.type = money ? makeType(SqlType::Money) : decimalResult(p1 + p2 + 1, s1 + s2);
        // The operands are not rescaled, because their raw product already has scale s1 + s2. The
        // third argument is the number of digits to drop to reach the result's scale: for money
        // times money, 4 + 4 - 4 = 4.
        r.sql = sqlArgs(QStringLiteral("__dmul(%1, %2, %3, %4)"), A.sql, B.sql, s1 + s2 - r.type.scale, formArgs(r.type));
        return r;
    }
    if (op == QLatin1String("/")) {
        r.type = money ? makeType(SqlType::Money)
                       : decimalResult(p1 - s1 + s2 + qMax(6, s1 + p2 + 1), qMax(6, s1 + p2 + 1));
        // The raw quotient has scale s1 - s2, and the third argument makes up the difference. For
        // decimal(5,2) / decimal(4,3) the rule asks for 13 digits at scale 7; with that scale the
        // shift is 7 - 2 + 3 = 8.
        r.sql = sqlArgs(QStringLiteral("__ddiv(%1, %2, %3, %4)"), A.sql, B.sql, r.type.scale - s1 + s2, formArgs(r.type));
        return r;
    }
    if (op == QLatin1String("%")) {
        // Both operands must be at one scale for the remainder to come out at that scale too. It
        // cannot have more integer digits than the smaller operand, hence qMin: decimal(5,2) %
        // decimal(4,3) asks for 1 + 3 = 4 digits at scale 3.
        const int s = qMax(s1, s2);
        r.type = decimalResult(qMin(p1 - s1, p2 - s2) + s, s);
        r.sql = QStringLiteral("__dmod(%1, %2, %3)").arg(scaled(A, ca, s).first, scaled(B, cb, s).first, formArgs(r.type));
        return r;
    }
    raise(ErrSyntax, QStringLiteral("“%1”附近有语法错误。").arg(op));
}

Typed Compiler::caseExpr(const Expr &e, Scope &scope)
{
    Typed r;
    std::vector<Typed> whens, thens;
    Typed operand;
    if (e.hasOperand)
        operand = expr(*e.args[0], scope);
    // Starting from the null type lets the first THEN set the type. No branch can be converted
    // until all of them have been seen, so the SQL is put together in a later loop.
    TypeInfo type = makeType(SqlType::Null);
    // Slot 0 is kept for the operand even when there is none, so the WHEN and THEN pairs start at
    // 1. The operand is translated once, but its SQL is repeated in each WHEN, and each comparison
    // picks its own common type.
    for (size_t i = 1; i + 1 < e.args.size(); i += 2) {
        if (e.hasOperand)
            whens.push_back(compare(QStringLiteral("="), operand, expr(*e.args[i], scope)));
        else
            whens.push_back(condition(*e.args[i], scope));
        thens.push_back(expr(*e.args[i + 1], scope));
        type = commonType(type, thens.back().type);
    }
    Typed elseT;
    bool hasElse = false;
    if (e.elseExpr) {
        elseT = expr(*e.elseExpr, scope);
        type = commonType(type, elseT.type);
        hasElse = true;
    }
    // text results take the longest branch
    if (isTextType(type.type)) {
        // Only text branches count: varchar(3) and varchar(10) give 10, and one branch of max
        // length makes the result max. A number among the branches adds nothing to the length.
        int len = 0;
        bool max = false;
        for (const Typed &t : thens)
            if (isTextType(t.type.type)) {
                if (t.type.length < 0)
                    max = true;
                len = qMax(len, t.type.length);
            }
        if (hasElse && isTextType(elseT.type.type)) {
            if (elseT.type.length < 0)
                max = true;
            len = qMax(len, elseT.type.length);
        }
        type.length = max ? -1 : qMax(len, 1);
    }
    QString sql = QStringLiteral("CASE");
    for (size_t i = 0; i < whens.size(); ++i) {
        sql += QStringLiteral(" WHEN ") + whens[i].sql + QStringLiteral(" THEN ") + convert(thens[i], type);
        r.aggregate = r.aggregate || whens[i].aggregate || thens[i].aggregate;
    }
    if (hasElse)
        sql += QStringLiteral(" ELSE ") + convert(elseT, type);
    sql += QStringLiteral(" END");
    r.sql = sql;
    // When each branch is NULL there is no type to take, and the result is typed int.
    r.type = type.type == SqlType::Null ? intType() : type;
    return r;
}

Typed Compiler::cast(const Expr &e, Scope &scope)
{
    Typed x = expr(*e.args[0], scope);
    int style = -1;
    if (e.args.size() > 1) {
        // The style is translated in an empty scope, so it cannot refer to a column of the query.
        // It must also be a plain integer literal: a signed one such as -1 has lost its literal
        // mark in expr() and is refused.
        Scope empty;
        Typed s = expr(*e.args[1], empty);
        if (!s.literal || !std::holds_alternative<qint64>(s.constant.data))
            raise(8116, QStringLiteral("参数数据类型 %1 对于 convert 函数的参数 3 无效。").arg(s.type.name()));
        style = int(std::get<qint64>(s.constant.data));
    }
    Typed r;
    r.type = storageType(e.type);
    // Length 0 marks a text type written without a length, for which CAST and CONVERT use 30 in
    // T-SQL.
    if (isTextType(e.type.type) && e.type.length == 0)
        r.type.length = 30;
    r.sql = convert(x, r.type, style);
    r.prec = r.sql == x.sql ? x.prec : PrecAtom;
    r.aggregate = x.aggregate;
    if (isDateType(x.type.type) && isTextType(r.type.type)) {
        // CONVERT(nvarchar(7), d, 120) gives "2024-03"
        if (style >= 0 && r.type.length > 0) {
            bool ok;
            // The call is made only to learn whether the style exists; the date 0 and the returned
            // text do not matter. An unknown style is thus an error at translation, even if the
            // query returns no rows.
            dateStyleText(0, style, &ok);
            if (!ok)
                raise(281, QStringLiteral("%1 不是有效的样式号。").arg(style));
        }
    }
    return r;
}

Typed Compiler::aggregate(const Expr &e, Scope &scope)
{
    const QString &n = e.name;
    Typed r;
    r.aggregate = true;
    const QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
    if (n == QLatin1String("count") || n == QLatin1String("count_big")) {
        r.type = n == QLatin1String("count") ? intType() : makeType(SqlType::BigInt);
        r.nullable = false;
        if (e.star) {
            r.sql = QStringLiteral("count(*)");
            return r;
        }
        if (e.args.size() != 1)
            raise(ErrArgCount, QStringLiteral("%1 函数要求有 1 个参数。").arg(n));
        Typed x = expr(*e.args[0], scope);
        QString xs = x.sql;
        // DISTINCT has to tell values apart by the TSQL collation, and an expression would
        // otherwise be compared byte by byte. A plain column is left as it is, and so is a count
        // without DISTINCT, where nothing is compared.
        if (isTextType(x.type.type) && e.distinct && !x.isColumn)
            xs = u'(' + xs + QStringLiteral(") COLLATE TSQL");
        r.sql = QStringLiteral("count(%1%2)").arg(distinct, xs);
        return r;
    }
    if (e.args.size() != 1 || e.star)
        raise(ErrArgCount, QStringLiteral("%1 函数要求有 1 个参数。").arg(n));
    Typed x = expr(*e.args[0], scope);
    if (x.aggregate)
        raise(130, QStringLiteral("不能对包含聚合或子查询的表达式执行聚合函数。"));
    const SqlType t = x.type.type;
    // These two are handled before the type checks below because they only need an order, so text,
    // dates and binary values are accepted. Text that is not a plain column needs the collation
    // for that order.
    if (n == QLatin1String("min") || n == QLatin1String("max")) {
        r.type = x.type;
        QString xs = x.sql;
        if (isTextType(t) && !x.isColumn)
            xs = u'(' + xs + QStringLiteral(") COLLATE TSQL");
        r.sql = QStringLiteral("%1(%2%3)").arg(n, distinct, xs);
        return r;
    }
    if (isTextType(t) || isDateType(t) || isBinaryType(t))
        raise(8117, QStringLiteral("操作数数据类型 %1 对于 %2 运算符无效。").arg(x.type.name(), n));
    QString xs = x.sql;
    if (t == SqlType::Bit)
        raise(8117, QStringLiteral("操作数数据类型 bit 对于 %1 运算符无效。").arg(n));
    if (n == QLatin1String("sum")) {
        // Sums are given room to grow: the small integers give int, decimal(10,2) gives
        // decimal(38,2), smallmoney gives money and real gives float. NULL first lands in the
        // float branch and is set to int afterwards.
        if (isIntegerType(t))
            r.type = t == SqlType::BigInt ? x.type : intType();
        else if (isExactType(t) && t != SqlType::Money && t != SqlType::SmallMoney)
            r.type = decimalType(38, x.type.scale);
        else if (isExactType(t))
            r.type = makeType(SqlType::Money);
        else
            r.type = makeType(SqlType::Float);
        if (t == SqlType::Null) {
            r.type = intType();
        }
        if (isExactType(t) && !isMoney(t))
            r.sql = QStringLiteral("__dsum(%1%2)").arg(distinct, xs);
        else if (isIntegerType(t))
            r.sql = intOverflowCheck(QStringLiteral("sum(%1%2)").arg(distinct, xs), r.type);
        else
            r.sql = QStringLiteral("sum(%1%2)").arg(distinct, xs);
        return r;
    }
    if (n == QLatin1String("avg")) {
        if (isIntegerType(t) || t == SqlType::Null) {
            r.type = t == SqlType::BigInt ? x.type : intType();
            // SQLite's avg() would return a float, but the average of integers is cut to an
            // integer: for 1 and 2 this gives 3 / 2 = 1. With no values to count, nullif makes the
            // divisor NULL and so the result. DISTINCT has to go into both calls.
            r.sql = QStringLiteral("(sum(%1%2) / nullif(count(%1%2), 0))").arg(distinct, xs);
        } else if (isExactType(t)) {
            if (t == SqlType::Money || t == SqlType::SmallMoney)
                r.type = makeType(SqlType::Money);
            else
                r.type = decimalResult(38, qMax(x.type.scale, 6));
            // The sum has the scale of the argument and the count has scale 0, so the shift is
            // just the difference to the result's scale: 6 - 2 = 4 for decimal(10,2) when the
            // result has scale 6.
            r.sql = sqlArgs(QStringLiteral("__ddiv(%4(%1%2), count(%1%2), %3, %5)"), distinct, xs,
                            r.type.scale - x.type.scale,
                            isMoney(t) ? QStringLiteral("sum") : QStringLiteral("__dsum"), formArgs(r.type));
        } else {
            r.type = makeType(SqlType::Float);
            r.sql = QStringLiteral("avg(%1%2)").arg(distinct, xs);
        }
        return r;
    }
    raise(ErrUnknownFunction, QStringLiteral("“%1”不是可以识别的 内置函数名称。").arg(n));
}

// ROW_NUMBER(), RANK(), DENSE_RANK() OVER (PARTITION BY ... ORDER BY ...), by SQLite's own
// window functions
Typed Compiler::window(const Expr &e, Scope &scope)
{
    const QString &n = e.name;
    if (n != QLatin1String("row_number") && n != QLatin1String("rank") && n != QLatin1String("dense_rank"))
        raise(ErrUnsupported, QStringLiteral("此服务器不支持 %1 的 OVER 子句。").arg(n.toUpper()));
    if (!e.args.empty())
        raise(ErrArgCount, QStringLiteral("%1 函数要求有 0 个参数。").arg(n));
    // ROW_NUMBER alone may go without ORDER BY; with no PARTITION BY either, it ends as
    // row_number() OVER ().
    if (e.overOrder.empty() && n != QLatin1String("row_number"))
        raise(4112, QStringLiteral("函数“%1”必须有带 ORDER BY 的 OVER 子句。").arg(n));
    // Text gets the collation here even for a plain column, so that partitions and ties follow it.
    // For the order terms DESC must come after COLLATE, which is why it is appended outside this
    // lambda.
    auto term = [&](const ExprP &x) {
        const Typed t = expr(*x, scope);
        return isTextType(t.type.type) ? u'(' + t.sql + QStringLiteral(") COLLATE TSQL") : t.sql;
    };
    QStringList partition, order;
    for (const ExprP &x : e.partition)
        partition << term(x);
    // overDesc runs parallel to overOrder and must hold a flag for each term.
    for (size_t i = 0; i < e.overOrder.size(); ++i)
        order << term(e.overOrder[i]) + (e.overDesc[i] ? QStringLiteral(" DESC") : QString());
    QString over;
    if (!partition.isEmpty())
        over += QStringLiteral("PARTITION BY ") + partition.join(QStringLiteral(", "));
    if (!order.isEmpty())
        over += (over.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "));
    Typed r;
    r.type = makeType(SqlType::BigInt);
    r.nullable = false;
    r.sql = QStringLiteral("%1() OVER (%2)").arg(n, over);
    return r;
}

Typed Compiler::expr(const Expr &e, Scope &scope)
{
    switch (e.kind) {
    case Expr::Literal: {
        Typed r;
        r.type = storageType(e.type);
        r.literal = true;
        // The constant is kept beside the SQL so that callers can read the value itself, as cast()
        // does for the style number.
        r.constant = e.value;
        r.nullable = e.value.isNull();
        r.sql = literalSql(e.value, r.type);
        return r;
    }
    case Expr::Column:
        return column(e, scope);
    case Expr::Variable: {
        TypeInfo t;
        Value v;
        if (!m_host->variable(e.name, &t, &v))
            raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(e.name));
        // The value is read from the host during translation and bound. The source passed with it
        // records the kind, the name and the type it was read under; a parameter is recorded by
        // its index instead.
        return bindValue(v, t, BindSource{BindSource::Variable, e.name, 0, t});
    }
    case Expr::SysVar: {
        TypeInfo t;
        Value v = m_host->systemVariable(e.name, &t);
        return bindValue(v, t, BindSource{BindSource::SystemVariable, e.name, 0, t});
    }
    case Expr::Param: {
        TypeInfo t;
        Value v;
        if (!m_host->parameter(e.paramIndex, &t, &v))
            raise(8178, QStringLiteral("参数化查询需要参数 %1，但未提供该参数。").arg(e.paramIndex + 1));
        return bindValue(v, t, BindSource{BindSource::Parameter, QString(), e.paramIndex, t});
    }
    case Expr::Unary: {
        Typed x = expr(*e.args[0], scope);
        // Text is negated as a float. For int and bigint the result is checked, because the lowest
        // value has no positive counterpart: negating -2147483648 gives 2147483648, which is
        // outside int.
        if (e.op == QLatin1String("-")) {
            if (isTextType(x.type.type)) {
                x.sql = convert(x, makeType(SqlType::Float));
                x.type = makeType(SqlType::Float);
            }
            // "- -5": two minus signs together would open a comment
            if (isWideDecimal(x.type))
                x.sql = QStringLiteral("__dneg(%1, 1)").arg(x.sql);
            else if (x.type.type == SqlType::Int || x.type.type == SqlType::BigInt)
                x.sql = intOverflowCheck(QStringLiteral("(- %1)").arg(paren(x.sql, x.prec, PrecAtom)), x.type);
            else
                x.sql = QStringLiteral("(- %1)").arg(paren(x.sql, x.prec, PrecAtom));
            // The bare form belongs to the operand without its sign. If it were kept, an enclosing
            // operation could take it and lose the minus.
            x.unchecked.clear();
        } else if (e.op == QLatin1String("~")) {
            x.sql = QStringLiteral("(~ %1)").arg(paren(x.sql, x.prec, PrecAtom));
            x.unchecked.clear();
        }
        x.prec = PrecAtom;
        // The constant still holds the value from before the operator, so the result must no
        // longer pass for a literal.
        x.literal = false;
        x.isColumn = false;
        return x;
    }
    case Expr::Binary:
        return arithmetic(e, scope);
    case Expr::Compare: {
        Typed a = expr(*e.args[0], scope);
        Typed b = expr(*e.args[1], scope);
        return compare(e.op, a, b);
    }
    case Expr::And:
    case Expr::Or: {
        // Both sides go through condition(), so a bare number or column under AND or OR is refused
        // with error 4145. The precedence set below lets binary() keep an OR inside an AND in
        // parentheses.
        Typed a = condition(*e.args[0], scope);
        Typed b = condition(*e.args[1], scope);
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.prec = e.kind == Expr::And ? PrecAnd : PrecOr;
        r.sql = binary(a.sql, a.prec, e.kind == Expr::And ? QStringLiteral("AND") : QStringLiteral("OR"), b.sql, b.prec, r.prec);
        r.aggregate = a.aggregate || b.aggregate;
        return r;
    }
    case Expr::Not: {
        Typed a = condition(*e.args[0], scope);
        a.sql = QStringLiteral("NOT ") + paren(a.sql, a.prec, PrecNot);
        a.prec = PrecNot;
        return a;
    }
    case Expr::IsNull: {
        Typed a = expr(*e.args[0], scope);
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.aggregate = a.aggregate;
        r.sql = QStringLiteral("(%1 IS %2NULL)").arg(a.sql, e.negated ? QStringLiteral("NOT ") : QString());
        return r;
    }
    case Expr::Like: {
        Typed a = expr(*e.args[0], scope);
        Typed p = expr(*e.args[1], scope);
        auto text = [&](const Typed &t) {
            return isTextType(t.type.type) || t.type.type == SqlType::Null
                       ? t.sql : convert(t, nvarcharType(textLength(t.type)));
        };
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.aggregate = a.aggregate;
        Typed esc;
        if (e.args.size() > 2)
            esc = expr(*e.args[2], scope);
        // One Unicode operand among text, pattern and escape is enough to set the flag, which is
        // the last argument of __like. Operands that are not text, such as numbers, are turned
        // into nvarchar first.
        const bool unicode = isUnicodeType(a.type.type) || isUnicodeType(p.type.type) || isUnicodeType(esc.type.type);
        // one arg() for all: a second would fill a %1 or %2 of the pattern's text
        QString sql = QStringLiteral("__like(%1, %2, %3, %4)")
                          .arg(text(a), text(p), e.args.size() > 2 ? text(esc) : QStringLiteral("NULL"),
                               unicode ? QStringLiteral("1") : QStringLiteral("0"));
        r.sql = e.negated ? QStringLiteral("(NOT %1)").arg(sql) : sql;
        return r;
    }
    case Expr::Between: {
        Typed a = expr(*e.args[0], scope);
        Typed lo = expr(*e.args[1], scope);
        Typed hi = expr(*e.args[2], scope);
        // The two bounds are compared separately, so each may have its own common type with the
        // tested value, whose SQL appears twice.
        Typed ge = compare(QStringLiteral(">="), a, lo);
        Typed le = compare(QStringLiteral("<="), a, hi);
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.aggregate = a.aggregate;
        r.sql = QStringLiteral("(%1%2 AND %3)").arg(e.negated ? QStringLiteral("NOT ") : QString(), ge.sql, le.sql);
        // NOT binds tighter than AND, so it has to enclose both comparisons. For 12 NOT BETWEEN 1
        // AND 10, negating only the first would give false AND false, while NOT (true AND false)
        // is true as it should be.
        if (e.negated)
            r.sql = QStringLiteral("(NOT (%1 AND %2))").arg(ge.sql, le.sql);
        return r;
    }
    case Expr::InList: {
        Typed a = expr(*e.args[0], scope);
        std::vector<Typed> items;
        TypeInfo t = a.type;
        for (size_t i = 1; i < e.args.size(); ++i) {
            items.push_back(expr(*e.args[i], scope));
            t = commonType(t, items.back().type);
        }
        // One type must serve the tested value and the whole list, since IN compares them as they
        // are held. The cover is widened item by item, so a single item with a larger scale
        // rescales the others.
        if (isExactType(t.type)) {
            t = exactCover({a.type});
            for (const Typed &x : items)
                t = exactCover({t, x.type});
        }
        QStringList parts;
        for (const Typed &x : items)
            parts << convert(x, t);
        QString left = convert(a, t);
        // For IN, SQLite takes the collation from the left side, so putting it there covers the
        // entire list.
        if (isTextType(t.type))
            left = u'(' + left + QStringLiteral(") COLLATE TSQL");
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.sql = QStringLiteral("(%1 %2IN (%3))").arg(left, e.negated ? QStringLiteral("NOT ") : QString(),
                                                     parts.join(QStringLiteral(", ")));
        return r;
    }
    case Expr::InQuery: {
        Typed a = expr(*e.args[0], scope);
        // The current scope is passed as the parent, so the subquery can refer to columns of the
        // outer query.
        CompiledQuery sub = query(*e.query, &scope);
        if (sub.columns.size() != 1)
            raise(116, QStringLiteral("当没有用 EXISTS 引入子查询时，在选择列表中只能指定一个表达式。"));
        const TypeInfo t = commonType(a.type, sub.columns[0].type);
        QString left = convert(a, t);
        QString right = sub.sql;
        // The subquery is wrapped only when its column is held differently from the common type:
        // another type, another scale, or wide against narrow decimals. The wrapper converts the
        // column by its output name c0, so it depends on query() naming it that way.
        if (t.type != sub.columns[0].type.type ||
            (isExactType(t.type) && (t.scale != sub.columns[0].type.scale || isWideDecimal(t) != isWideDecimal(sub.columns[0].type)))) {
            Typed inner = sub.items[0];
            inner.sql = QStringLiteral("c0");
            right = QStringLiteral("SELECT %1 FROM (%2)").arg(convert(inner, t), sub.sql);
        }
        if (isTextType(t.type))
            left = u'(' + left + QStringLiteral(") COLLATE TSQL");
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.sql = QStringLiteral("(%1 %2IN (%3))").arg(left, e.negated ? QStringLiteral("NOT ") : QString(), right);
        return r;
    }
    case Expr::Exists: {
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.sql = QStringLiteral("EXISTS (%1)").arg(subquerySql(*e.query, scope));
        return r;
    }
    case Expr::Subquery: {
        // a scalar subquery gives one value: more than one row is error 512
        Typed r;
        const QString sub = subquerySql(*e.query, scope, &r.type);
        const Query &sq = *e.query;
        // A single core without FROM, GROUP BY or TOP cannot give more than one row, so the row
        // check is left out.
        const bool single = sq.cores.size() == 1 && sq.cores[0].groupBy.empty() && !sq.cores[0].top &&
                            sq.cores[0].from.empty();
        // A lone aggregate without GROUP BY gives exactly one row. The item must be the aggregate
        // call itself: SELECT max(a) qualifies, while SELECT max(a) + 1 is a binary expression and
        // goes through __single.
        bool aggregateOnly = false;
        if (sq.cores.size() == 1 && sq.cores[0].groupBy.empty() && sq.cores[0].items.size() == 1 &&
            sq.cores[0].items[0].expr && sq.cores[0].items[0].expr->kind == Expr::Func &&
            isAggregateName(sq.cores[0].items[0].expr->name))
            aggregateOnly = true;
        if (single || aggregateOnly)
            r.sql = u'(' + sub + u')';
        else
            r.sql = QStringLiteral("(SELECT __single(c0) FROM (%1))").arg(sub);
        return r;
    }
    case Expr::Case:
        return caseExpr(e, scope);
    case Expr::Func:
        return function(e, scope);
    case Expr::Cast:
        return cast(e, scope);
    case Expr::Star:
        // A star has no value of its own. aggregate() recognises count(*) by the star flag of the
        // call and does not translate the star as an argument.
        raise(ErrSyntax, QStringLiteral("“*”附近有语法错误。"));
    }
    raise(ErrSyntax, QStringLiteral("语法错误。"));
}

} // namespace sqlserver
