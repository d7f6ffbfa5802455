// Values in their storage form and the conversions between types, as SQL and as values;
// the type rules of exact numbers.

#include "CompilerSupport.h"

#include "Functions.h"
#include "Values.h"

#include <cmath>
#include <limits>

namespace sqlserver {

namespace support {

QString q(const QString &id) { return quoteId(id); }

// Built as text, so no integer type limits the exponent: 2 gives "100", and 0 gives "1".
QString pow10Sql(int n)
{
    QString s = QStringLiteral("1");
    for (int i = 0; i < n; ++i)
        s += u'0';
    return s;
}

// The most decimal digits each type can hold: 2147483647 has 10, the largest bigint 19. Types not
// listed count as an int.
int intPrecision(SqlType t)
{
    switch (t) {
    case SqlType::Bit: return 1;
    case SqlType::TinyInt: return 3;
    case SqlType::SmallInt: return 5;
    case SqlType::Int: return 10;
    case SqlType::BigInt: return 19;
    default: return 10;
    }
}

// precision and scale of an operand in decimal arithmetic
void decimalShape(const TypeInfo &t, int *p, int *s)
{
    // An int may carry a digit count of its own: a precision from 1 to 10 is taken as it is, so an
    // int with precision 3 counts as (3, 0), and otherwise as (10, 0). Types that are not exact
    // have scale 0.
    if (isExactType(t.type)) {
        *p = t.precision;
        *s = t.scale;
    } else {
        *p = t.type == SqlType::Int && t.precision >= 1 && t.precision <= 10 ? t.precision
                                                                            : intPrecision(t.type);
        *s = 0;
    }
}

// SQL Server's limit of 38 digits: past it the scale gives way to the integral part, but
// never below 6 (nor below a smaller scale the operands asked for).
TypeInfo decimalResult(int p, int s)
{
    if (p > 38) {
        // For p = 48 and s = 20 there are 28 integral digits, so the scale drops to 10 and the
        // result is decimal(38, 10). For p = 50 and s = 10 there are 40, more than fit, and the
        // scale stops at 6.
        const int intDigits = p - s;
        s = qMax(qMin(s, 6), 38 - intDigits);
        p = 38;
    }
    // A scale larger than the precision widens the precision: (2, 5) becomes (5, 5).
    if (s > p)
        p = s;
    return decimalType(qMax(p, 1), qMax(s, 0));
}

// Digits before the decimal point: 8 for decimal(10, 2), 10 for a plain int. convert() compares
// these counts to see whether a value could fail to fit its target.
int intDigits(const TypeInfo &t)
{
    int p, s;
    decimalShape(t, &p, &s);
    return p - s;
}

bool isMoney(SqlType t) { return t == SqlType::Money || t == SqlType::SmallMoney; }

// The precision and form arguments of the decimal functions for a result of type t: the
// digits checked (0: only the 64 bits of money) and 1 for the blob of a wide decimal.
QString formArgs(const TypeInfo &t)
{
    // The text holds two arguments with their comma, so it fills one placeholder at the end of a
    // longer argument list.
    return sqlArgs(QStringLiteral("%1, %2"), isExactType(t.type) && !isMoney(t.type) ? t.precision : 0, isWideDecimal(t) ? 1 : 0);
}

// The exact type that holds the values of all of `types` at the largest scale.
TypeInfo exactCover(std::initializer_list<TypeInfo> types)
{
    // Integral digits and scale are maximised separately, because they can come from different
    // types: decimal(5, 2) with decimal(6, 0) gives 6 integral digits and scale 2, so decimal(8,
    // 2).
    int whole = 0, s = 0;
    for (const TypeInfo &t : types) {
        whole = qMax(whole, intDigits(t));
        s = qMax(s, isExactType(t.type) ? t.scale : 0);
    }
    return decimalResult(qMax(1, whole + s), s);
}

const QString kAggregateInWhere = QStringLiteral("聚合不应出现在 WHERE 子句中，除非该聚合位于 HAVING 子句或选择列表所包含的子查询中，并且要对其进行聚合的列是外部引用。");
const QString kDateOutOfRange = QStringLiteral("从 varchar 数据类型到 datetime 数据类型的转换产生一个超出范围的值。");
const QString kNumericOverflow = QStringLiteral("将 numeric 转换为数据类型 numeric 时出现算术溢出错误。");

bool fitsPrecision(__int128 u, const TypeInfo &t)
{
    // Types without a digit limit to check, money among them, pass here.
    if (!isExactType(t.type) || isMoney(t.type) || t.precision <= 0 || t.precision > 38)
        return true;
    // The units are compared, not the value: for decimal(5, 2) 999.99 is 99999 units and fits,
    // 1000.00 is 100000 units and does not.
    return (u < 0 ? -u : u) < pow10i(t.precision);
}

[[noreturn]] void invalidColumn(const QString &name)
{
    raise(ErrInvalidColumn, QStringLiteral("列名“%1”无效。").arg(name));
}

int textLength(const TypeInfo &t)
{
    if (isTextType(t.type) || isBinaryType(t.type))
        return t.length;
    if (isIntegerType(t.type))
        return 12;
    // Two more than the digits, for the sign and the decimal point: "-999.99" of a decimal(5, 2)
    // takes 7 characters.
    if (isExactType(t.type))
        return t.precision + 2;
    if (isFloatType(t.type))
        return 30;
    if (isDateType(t.type))
        return 30;
    return 30;
}


// ---------------------------------------------------------------------------------------------
// Operators


QString paren(const QString &sql, int prec, int need)
{
    // Brackets are added only when the expression binds more weakly than its place needs: a sum
    // (60) used as a factor (70) gets them, a product does not.
    return prec < need ? u'(' + sql + u')' : sql;
}

// "a op b" for a left-associative operator: the left operand is bare when it binds at least as
// strongly, the right one only when it binds more strongly.
QString binary(const QString &a, int pa, const QString &op, const QString &b, int pb, int prec)
{
    // The right side needs one step more, so that a - (b - c) keeps its brackets, while (a - b) -
    // c is written as a - b - c.
    return paren(a, pa, prec) + u' ' + op + u' ' + paren(b, pb, prec + 1);
}

// ---------------------------------------------------------------------------------------------
// Conversion

// An integer value narrowed to tinyint, smallint or int: error 220 outside the range (8115 for
// a decimal's whole part).
QString intRange(const QString &x, const TypeInfo &to, int error)
{
    const char *lo, *hi;
    switch (to.type) {
    case SqlType::TinyInt: lo = "0"; hi = "255"; break;
    case SqlType::SmallInt: lo = "-32768"; hi = "32767"; break;
    case SqlType::Int: lo = "-2147483648"; hi = "2147483647"; break;
    // Types such as bigint have no range to check here and come back as the same text; convert()
    // relies on that to find out whether a check was added.
    default: return x;
    }
    // The error number is passed only when it differs from 220; the shorter call below leaves it
    // out.
    if (error != 220)
        return sqlArgs(QStringLiteral("__irange(%1, %2, %3, '%4', %5)"), x, QLatin1String(lo), QLatin1String(hi), to.name(), error);
    return QStringLiteral("__irange(%1, %2, %3, '%4')").arg(x, QLatin1String(lo), QLatin1String(hi), to.name());
}

// Integer arithmetic past its type's range is error 8115 (SQLite turns an overflowing int64
// into a REAL, which the check sees too).
QString intOverflowCheck(const QString &x, const TypeInfo &t)
{
    // Every type but bigint is checked against the int range, so this suits results of int or
    // bigint.
    const bool big = t.type == SqlType::BigInt;
    return sqlArgs(QStringLiteral("__irange(%1, %2, %3, '%4', %5)"), x,
                   big ? QStringLiteral("-9223372036854775808") : QStringLiteral("-2147483648"),
                   big ? QStringLiteral("9223372036854775807") : QStringLiteral("2147483647"), t.name(),
                   int(ErrOverflow));
}

// A number as text (__ntos kinds); into a text of a length, "*" or 8115 when it does not fit.
QString numberText(const QString &x, int kind, int scale, const TypeInfo &to, bool assign)
{
    // The target's length and Unicode flag are passed only for a conversion into a text of limited
    // length: an int into varchar(5) gives __ntos(x, 0, 0, 5, 0). In an assignment, or into text
    // and ntext, the number is written in full.
    if (to.length > 0 && !assign && to.type != SqlType::Text && to.type != SqlType::NText)
        return sqlArgs(QStringLiteral("__ntos(%1, %2, %3, %4, %5)"), x, kind, scale, to.length, isUnicodeType(to.type) ? 1 : 0);
    return sqlArgs(QStringLiteral("__ntos(%1, %2, %3)"), x, kind, scale);
}


} // namespace support

using namespace support;

// ---------------------------------------------------------------------------------------------
// Values in storage form

Stored toStored(const Value &v, const TypeInfo &t)
{
    // The branch is chosen by what the value holds, and inside it by the target type. NULL stays
    // NULL for every type, and a value that cannot be held raises the error instead of being
    // stored changed.
    const ValueData &d = v.data;
    if (std::holds_alternative<std::monostate>(d))
        return std::monostate{};
    const SqlType ty = t.type;
    if (auto *i = std::get_if<qint64>(&d)) {
        // Goes through the decimal branch, so that scaling and the digit check are done in one
        // place: 5 into decimal(10, 2) becomes 500 units.
        if (isExactType(ty))
            return toStored(Value{Decimal{*i, 0}}, t);
        if (isFloatType(ty))
            return double(*i);
        // A number given for a date counts days, so it is multiplied into ticks.
        if (isDateType(ty))
            return *i * kTicksPerDay;
        if (isTextType(ty))
            return QString::number(*i);
        if (ty == SqlType::Bit)
            return qint64(*i != 0);
        return *i;
    }
    if (auto *x = std::get_if<Decimal>(&d)) {
        if (isExactType(ty) || ty == SqlType::Null) {
            // The units are first brought to the target's scale and only then checked against its
            // precision, as rounding can add a digit. An untyped target keeps the value's own
            // scale.
            __int128 u;
            if (!rescale(x->units, x->scale, ty == SqlType::Null ? x->scale : t.scale, &u) || !fitsPrecision(u, t))
                raise(ErrOverflow, kNumericOverflow);
            // The wide form must be handled before the 64-bit check, which its larger units would
            // fail.
            if (isWideDecimal(t))
                return wideBlob(u);
            // units beyond 64 bits would wrap into a different number: refuse them
            if (u > std::numeric_limits<qint64>::max() || u < std::numeric_limits<qint64>::min())
                raise(ErrOverflow, kNumericOverflow);
            return qint64(u);
        }
        if (isFloatType(ty))
            return x->toDouble();
        if (isTextType(ty))
            return x->toString();
        // Integer division drops the fraction toward zero: 12.99 is 1299 units at scale 2 and
        // gives 12, and -12.99 gives -12.
        const __int128 whole = x->units / pow10i(x->scale);
        if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min())
            raise(ErrOverflow, QStringLiteral("将 numeric 转换为数据类型 %1 时出现算术溢出错误。").arg(t.name()));
        return qint64(whole);
    }
    if (auto *f = std::get_if<double>(&d)) {
        if (isExactType(ty)) {
            __int128 u;
            // The float is turned into units at the target's scale; the second pass through
            // toStored() then checks the precision and picks the 64-bit or wide form.
            if (!doubleToUnits(*f, t.scale, &u))
                raise(ErrOverflow, QStringLiteral("将 float 转换为数据类型 numeric 时出现算术溢出错误。"));
            return toStored(Value{Decimal{u, t.scale}}, t);
        }
        if (isIntegerType(ty))
            return qint64(std::trunc(*f));
        if (isTextType(ty))
            return floatToText(*f);
        return *f;
    }
    if (auto *dt = std::get_if<DateTime>(&d)) {
        if (isTextType(ty))
            return dt->toString();
        return storedFromDateTime(*dt);
    }
    if (auto *s = std::get_if<QString>(&d)) {
        if (isIntegerType(ty) && ty != SqlType::Bit) {
            qint64 x, lo, hi;
            // The bounds come from the type's name. A text that is a number but outside them, such
            // as '300' for tinyint, does not return here and goes on to the error handling.
            integerBounds(t.name(), &lo, &hi);
            if (textToInteger(*s, &x) && x >= lo && x <= hi)
                return x;
            // Separates a number that is too large from a text that is no number, since the two
            // have different errors.
            if (integerOverflowText(*s, t.name()))
                raise(248, integerOverflowMessage(*s, t.name()));
            raise(ErrConvert, convertErrorText(*s, QStringLiteral("varchar"), t.name()));
        }
        // Bit has no range to check: any integer text other than zero becomes 1, so '5' is stored
        // as 1.
        if (ty == SqlType::Bit) {
            qint64 x;
            if (textToInteger(*s, &x))
                return qint64(x != 0);
            raise(ErrConvert, convertErrorText(*s, QStringLiteral("varchar"), t.name()));
        }
        // Money must be tested before the exact types, because it is one of them but has its own
        // text syntax. Its units are at scale 4.
        if (isMoney(ty)) {
            __int128 x;
            if (textToMoney(*s, &x))
                return toStored(Value{Decimal{x, 4}}, t);
            raise(235, QStringLiteral("无法将 char 值转换为 money。该 char 值的语法有误。"));
        }
        if (isExactType(ty)) {
            __int128 x;
            if (textToUnits(*s, t.scale, &x))
                return toStored(Value{Decimal{x, t.scale}}, t);
            raise(ErrConvertNumeric, QStringLiteral("从数据类型 varchar 转换为 numeric 时出错。"));
        }
        if (isFloatType(ty)) {
            double x;
            if (textToFloat(*s, &x))
                return x;
            raise(ErrConvertNumeric, QStringLiteral("从数据类型 nvarchar 转换为 float 时出错。"));
        }
        if (isDateType(ty)) {
            qint64 x;
            bool outOfRange = false;
            // A smalldatetime is rounded to the nearest multiple of 18000 ticks by adding half of
            // it before the integer division: 26999 becomes 18000 and 27000 becomes 36000.
            if (parseDateTimeText(*s, &x, -1, &outOfRange))
                return ty == SqlType::SmallDateTime ? (x + 9000) / 18000 * 18000 : x;
            // A text that reads as a date outside the range gets its own error, apart from a text
            // that is no date at all.
            if (outOfRange)
                raise(242, kDateOutOfRange);
            raise(ErrConvertDate, QStringLiteral("从字符串转换日期和/或时间时，转换失败。"));
        }
        // A text becomes its UTF-8 bytes, which fromStored() reads back the same way for a text
        // type.
        if (isBinaryType(ty))
            return s->toUtf8();
        return *s;
    }
    if (auto *b = std::get_if<QByteArray>(&d))
        return *b;
    return std::monostate{};
}

// The reverse of toStored(). The declared type is looked at first and the storage class second,
// since SQLite can return a class other than the declared type suggests, for instance a REAL from
// an expression typed int. NULL gives an empty Value.
Value fromStored(const Stored &s, const TypeInfo &t)
{
    Value v;
    if (std::holds_alternative<std::monostate>(s))
        return v;
    const SqlType ty = t.type;
    if (isIntegerType(ty)) {
        if (auto *i = std::get_if<qint64>(&s))
            v.data = *i;
        else if (auto *f = std::get_if<double>(&s))
            v.data = qint64(*f);
        else if (auto *x = std::get_if<QString>(&s))
            v.data = x->toLongLong();
        else
            v.data = qint64(0);
        return v;
    }
    // An integer or a blob already holds units, while a REAL or a text holds the number itself and
    // has to be scaled: at scale 2 the integer 1234 and the REAL 12.34 both mean 12.34.
    if (isExactType(ty)) {
        Decimal d;
        d.scale = t.scale;
        if (auto *i = std::get_if<qint64>(&s))
            d.units = *i;
        else if (auto *b = std::get_if<QByteArray>(&s))
            unitsFromWide(b->constData(), int(b->size()), &d.units);
        else if (auto *f = std::get_if<double>(&s))
            doubleToUnits(*f, t.scale, &d.units);
        else if (auto *x = std::get_if<QString>(&s))
            textToUnits(*x, t.scale, &d.units);
        v.data = d;
        return v;
    }
    if (isFloatType(ty)) {
        if (auto *f = std::get_if<double>(&s))
            v.data = *f;
        else if (auto *i = std::get_if<qint64>(&s))
            v.data = double(*i);
        else if (auto *x = std::get_if<QString>(&s))
            v.data = x->toDouble();
        else
            v.data = 0.0;
        return v;
    }
    // An integer is a count of ticks, a text is parsed as a date, and a REAL is cut to whole
    // ticks. A blob leaves the value null.
    if (isDateType(ty)) {
        if (auto *i = std::get_if<qint64>(&s))
            v.data = dateTimeFromStored(*i);
        else if (auto *x = std::get_if<QString>(&s)) {
            qint64 st = 0;
            parseDateTimeText(*x, &st);
            v.data = dateTimeFromStored(st);
        } else if (auto *f = std::get_if<double>(&s))
            v.data = dateTimeFromStored(qint64(*f));
        return v;
    }
    if (isBinaryType(ty)) {
        if (auto *b = std::get_if<QByteArray>(&s))
            v.data = *b;
        else if (auto *x = std::get_if<QString>(&s))
            v.data = x->toUtf8();
        return v;
    }
    if (isTextType(ty)) {
        if (auto *x = std::get_if<QString>(&s))
            v.data = *x;
        else if (auto *i = std::get_if<qint64>(&s))
            v.data = QString::number(*i);
        else if (auto *f = std::get_if<double>(&s))
            v.data = floatToText(*f);
        else if (auto *b = std::get_if<QByteArray>(&s))
            v.data = QString::fromUtf8(*b);
        return v;
    }
    // untyped (NULL type): keep the storage class
    if (auto *i = std::get_if<qint64>(&s))
        v.data = *i;
    else if (auto *f = std::get_if<double>(&s))
        v.data = *f;
    else if (auto *x = std::get_if<QString>(&s))
        v.data = *x;
    else if (auto *b = std::get_if<QByteArray>(&s))
        v.data = *b;
    return v;
}


// Writes the SQL that turns `from` into the storage form of `to`. Constants are tried first, then
// one block per family of source types returns for each target it supports; a pair that no block
// handles reaches the error at the end. A negative style means that none was given, and assign
// marks a value being stored or passed to a parameter, which is not cut to length.
QString Compiler::convert(const Typed &from, const TypeInfo &to, int style, bool assign)
{
    const SqlType f = from.type.type, t = to.type;
    const QString &raw = from.sql; // returned unchanged: keeps its binding strength
    const QString x = paren(from.sql, from.prec, PrecAtom);
    // With an untyped NULL on either side there is nothing to convert to or from.
    if (f == SqlType::Null || t == SqlType::Null)
        return raw;
    // constants are converted here when they can be
    if (from.literal && !from.constant.isNull() && style < 0) {
        try {
            // Only pairs listed here are folded into a literal. An int into a text is not among
            // them, so it gets the width handling of __ntos below. A text into a text is folded
            // only when it fits, when the target has no limit, or in an assignment.
            if ((isTextType(f) && (isDateType(t) || isExactType(t) || isIntegerType(t) || isFloatType(t))) ||
                (isIntegerType(f) && (isExactType(t) || isFloatType(t))) ||
                (isExactType(f) && isExactType(t)) ||
                (isTextType(f) && isTextType(t) && (assign || to.length < 0 || from.constant.data.index() != 5 ||
                                                     std::get<QString>(from.constant.data).size() <= to.length))) {
                // Fixed-length targets are left out because they must be padded, which the __pad
                // calls below do.
                if (!(isTextType(t) && (t == SqlType::Char || t == SqlType::NChar)))
                    return literalSql(from.constant, to);
            }
        } catch (const SqlError &) {
            // left to the row-time conversion, which raises the error when it runs
        }
    }
    if (isIntegerType(f)) {
        if (t == SqlType::Bit)
            return f == SqlType::Bit ? raw : QStringLiteral("__bit(%1)").arg(x);
        if (isIntegerType(t)) {
            // Only a step down in precedence can leave the range: int to smallint is checked,
            // smallint to int is returned as it is.
            if (typePrecedence(t) < typePrecedence(f) && t != SqlType::BigInt) {
                const char *lo = t == SqlType::TinyInt ? "0" : t == SqlType::SmallInt ? "-32768" : "-2147483648";
                const char *hi = t == SqlType::TinyInt ? "255" : t == SqlType::SmallInt ? "32767" : "2147483647";
                return QStringLiteral("__irange(%1, %2, %3, '%4')").arg(x, QLatin1String(lo), QLatin1String(hi), to.name());
            }
            return raw;
        }
        if (isExactType(t)) {
            // An int has up to 10 digits and decimal(8, 2) room for 6, so this pair needs the
            // checked __drs. A smallint with 5 digits fits decimal(10, 2), and multiplying by 100
            // is enough.
            if (isWideDecimal(to) || intDigits(from.type) > intDigits(to))
                return sqlArgs(QStringLiteral("__drs(%1, 0, %2, %3)"), x, to.scale, formArgs(to));
            return to.scale == 0 ? raw : QStringLiteral("(%1 * %2)").arg(x, pow10Sql(to.scale));
        }
        if (isFloatType(t))
            return QStringLiteral("CAST(%1 AS REAL)").arg(x);
        if (isDateType(t))
            return sqlArgs(QStringLiteral("__dtcheck(%1 * %2)"), x, kTicksPerDay);
        if (isTextType(t))
            return numberText(x, 0, 0, to, assign);
        if (isBinaryType(t))
            return QStringLiteral("__toblob(%1)").arg(x);
    }
    if (isExactType(f)) {
        const int s = from.type.scale;
        const bool wide = isWideDecimal(from.type);
        if (isExactType(t)) {
            // True when the target has fewer integral digits, as from decimal(10, 2) to decimal(6,
            // 2), where 8 digits meet 4.
            const bool narrows = intDigits(from.type) > intDigits(to);
            // Without a loss of digits or a change of form, equal scales need no work and a larger
            // scale is a multiplication, by 100 from scale 2 to 4. A wide value is a blob, which
            // SQL arithmetic cannot multiply, so it goes to __drs, as does a smaller scale.
            if (!narrows && wide == isWideDecimal(to)) {
                if (to.scale == s)
                    return raw;
                if (to.scale > s && !wide)
                    return QStringLiteral("(%1 * %2)").arg(x, pow10Sql(to.scale - s));
            }
            return sqlArgs(QStringLiteral("__drs(%1, %2, %3, %4)"), x, s, to.scale, formArgs(to));
        }
        if (t == SqlType::Bit)
            return QStringLiteral("__bit(__dsign(%1))").arg(x);
        if (isIntegerType(t))
            return s == 0 && !wide ? (intRange(QStringLiteral("X"), to) == QLatin1String("X") ? raw : intRange(x, to, ErrOverflow))
                                   : intRange(sqlArgs(QStringLiteral("__dtr(%1, %2, 0)"), x, s), to, ErrOverflow);
        if (isFloatType(t))
            return wide ? sqlArgs(QStringLiteral("__d2f(%1, %2)"), x, s)
                 : s == 0 ? QStringLiteral("CAST(%1 AS REAL)").arg(x)
                          : QStringLiteral("(CAST(%1 AS REAL) / %2.0)").arg(x, pow10Sql(s));
        if (isTextType(t)) {
            const bool money = f == SqlType::Money || f == SqlType::SmallMoney;
            // Money has its own text kinds by style, while style 2 shares kind 1 with the
            // decimals.
            return numberText(x, money ? (style == 2 ? 1 : style == 1 ? 4 : 2) : 1, s, to, assign);
        }
        if (isDateType(t))
            return sqlArgs(QStringLiteral("__dtcheck(CAST(round(__d2f(%1, %2) * %3) AS INTEGER))"), x, s, kTicksPerDay);
    }
    if (isFloatType(f)) {
        if (isFloatType(t))
            return raw;
        if (t == SqlType::Bit)
            return QStringLiteral("__bit(%1)").arg(x);
        if (isIntegerType(t))
            return intRange(QStringLiteral("CAST(%1 AS INTEGER)").arg(x), to);
        if (isExactType(t))
            return sqlArgs(QStringLiteral("__f2d(%1, %2, %3)"), x, to.scale, formArgs(to));
        if (isTextType(t))
            return numberText(x, 3, 0, to, assign);
        if (isDateType(t))
            return sqlArgs(QStringLiteral("__dtcheck(CAST(round(%1 * %2) AS INTEGER))"), x, kTicksPerDay);
    }
    if (isDateType(f)) {
        // Only this direction loses detail, so only it is rounded, with the same formula as
        // toStored(). Other pairs of date types share the stored value unchanged.
        if (t == SqlType::SmallDateTime && f == SqlType::DateTime)
            return QStringLiteral("((%1 + 9000) / 18000 * 18000)").arg(x);
        if (isDateType(t))
            return raw;
        if (isTextType(t)) {
            // Without a style, style 0 is used. The text is then cut to the target's length,
            // except in an assignment.
            const QString s = sqlArgs(QStringLiteral("__dt2s(%1, %2)"), x, style < 0 ? 0 : style);
            return to.length > 0 && !assign ? sqlArgs(QStringLiteral("substr(%1, 1, %2)"), s, to.length) : s;
        }
        if (isIntegerType(t))
            return sqlArgs(QStringLiteral("((%1 + %2) / %3)"), x, kTicksPerDay / 2, kTicksPerDay);
        if (isFloatType(t))
            return sqlArgs(QStringLiteral("(%1 * 1.0 / %2)"), x, kTicksPerDay);
        if (isExactType(t))
            return sqlArgs(QStringLiteral("__f2d(%1 * 1.0 / %2, %3, %4)"), x, kTicksPerDay, to.scale, formArgs(to));
    }
    if (isTextType(f)) {
        if (isTextType(t)) {
            // A fixed-length target is padded in each case, and cut first unless this is an
            // assignment: into char(4), 'abcdef' becomes 'abcd' and 'ab' is padded to 4.
            if (t == SqlType::Char || t == SqlType::NChar) {
                if (assign)
                    return sqlArgs(QStringLiteral("__pad(%1, %2)"), x, to.length);
                return sqlArgs(QStringLiteral("__pad(substr(%1, 1, %2), %2)"), x, to.length);
            }
            // No cut is needed when the source's declared length already fits, as from varchar(5)
            // to varchar(10). A source without a positive length is not known to fit and gets the
            // substr.
            if (assign || to.length < 0 || (from.type.length > 0 && from.type.length <= to.length))
                return raw;
            return sqlArgs(QStringLiteral("substr(%1, 1, %2)"), x, to.length);
        }
        if (t == SqlType::Bit)
            return QStringLiteral("__bit(%1)").arg(x);
        if (isIntegerType(t))
            return QStringLiteral("__s2i(%1, '%2')").arg(x, to.name());
        // Tested before the exact types for the same reason as in toStored(): money has its own
        // text syntax.
        if (isMoney(t))
            return QStringLiteral("__s2m(%1)").arg(x);
        if (isExactType(t))
            return sqlArgs(QStringLiteral("__s2d(%1, %2, %3)"), x, to.scale, formArgs(to));
        if (isFloatType(t))
            return QStringLiteral("__s2f(%1)").arg(x);
        if (isDateType(t)) {
            // The style matters here for the order of day, month and year in which the text is
            // read.
            const QString d = sqlArgs(QStringLiteral("__s2dt(%1, %2)"), x, styleDateOrder(style));
            return t == SqlType::SmallDateTime ? QStringLiteral("((%1 + 9000) / 18000 * 18000)").arg(d) : d;
        }
        if (isBinaryType(t))
            return QStringLiteral("__toblob(%1)").arg(x);
    }
    if (isBinaryType(f)) {
        if (isBinaryType(t))
            return raw;
        if (isTextType(t))
            return QStringLiteral("__bintext(%1)").arg(x);
        if (isIntegerType(t))
            return raw;
    }
    // Reached by pairs that no block returned for, such as float to binary or binary to a date.
    raise(529, QStringLiteral("不允许从数据类型 %1 显式转换为数据类型 %2。").arg(from.type.name(), to.name()));
}

QString Compiler::convertForStore(const Typed &from, const ColumnMeta &to)
{
    // No style applies to a stored value, and the assignment flag keeps a text at its full length
    // instead of cutting it to the column's.
    return convert(from, to.type, -1, true);
}

} // namespace sqlserver
