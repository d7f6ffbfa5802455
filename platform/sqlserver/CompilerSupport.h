#pragma once
// What the translator's files share: the type rules of exact numbers, the binding strength of
// operators, and the SQL of checks and conversions (Conversions.cpp).

#include "Compiler.h"

#include <initializer_list>
#include <type_traits>

namespace sqlserver {
namespace support {

QString q(const QString &id);
QString pow10Sql(int n);
int intPrecision(SqlType t);
void decimalShape(const TypeInfo &t, int *p, int *s); // precision and scale in decimal arithmetic
TypeInfo decimalResult(int p, int s); // SQL Server's limit of 38 digits applied
int intDigits(const TypeInfo &t);
bool isMoney(SqlType t);
QString formArgs(const TypeInfo &t); // precision and form arguments of the decimal functions
TypeInfo exactCover(std::initializer_list<TypeInfo> types);
bool fitsPrecision(__int128 u, const TypeInfo &t);
[[noreturn]] void invalidColumn(const QString &name);
int textLength(const TypeInfo &t);
extern const QString kAggregateInWhere;
extern const QString kDateOutOfRange;
extern const QString kNumericOverflow;

enum Prec { PrecOr = 10, PrecAnd = 20, PrecNot = 30, PrecCompare = 40, PrecBit = 50, PrecAdd = 60,
            PrecMul = 70, PrecConcat = 80, PrecUnary = 90, PrecAtom = 100 };
QString paren(const QString &sql, int prec, int need);
QString binary(const QString &a, int pa, const QString &op, const QString &b, int pb, int prec);
QString intRange(const QString &x, const TypeInfo &to, int error = 220);
QString intOverflowCheck(const QString &x, const TypeInfo &t);
QString numberText(const QString &x, int kind, int scale, const TypeInfo &to, bool assign);

inline QString sqlPart(const QString &s) { return s; }
inline QString sqlPart(QLatin1String s) { return QString(s); }
template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
QString sqlPart(T n)
{
    return QString::number(n);
}

// Fills the %1, %2... of a piece of SQL in one pass: a chain of arg() calls would also fill a
// %1 that an earlier argument brought in with a text of the statement ('%1', LIKE '%2%').
template <typename... Args>
QString sqlArgs(const QString &pattern, const Args &...args)
{
    return pattern.arg(sqlPart(args)...);
}

} // namespace support
} // namespace sqlserver
