// The translator of the built-in scalar functions and of schema.function(...) calls of the
// scalar user functions. The built-ins are one table, as SQLite keeps its own: a T-SQL name,
// the number of arguments it takes, the runtime function of Functions.cpp that computes it in
// SQLite, and the step that types the call and writes its SQL.

#include "CompilerSupport.h"

#include "Functions.h"
#include "Values.h"

#include <cmath>
#include <limits>

namespace sqlserver {

using namespace support;

// One call of a built-in being compiled: its arguments translated, the result being built, and
// the conversions its steps share.
struct BuiltinCall
{
    // Both references belong to Compiler::function, which builds this object on its stack, so a
    // BuiltinCall must not be kept beyond that call.
    Compiler &c;
    const QString &n;    // the name as called (lower case)
    // Empty for table rows whose runtime is null. The steps of those rows write their SQL by hand
    // or bind a value; using call() there would give a bare "(...)".
    QString runtime;     // the table's runtime function
    std::vector<Typed> a;
    // Arrives with its aggregate flag already merged from the arguments, so a step fills in this
    // object instead of starting a fresh Typed, which would lose the flag.
    Typed r;

    // Both placeholders are filled by one arg() call, so a '%1' inside an argument's SQL stays as
    // it is. With runtime "__left" and the arguments "x" and "3" the result is "__left(x, 3)".
    QString call(const QStringList &args) const
    {
        return QStringLiteral("%1(%2)").arg(runtime, args.join(QStringLiteral(", ")));
    }
    QString convert(const Typed &t, const TypeInfo &to) const { return c.convert(t, to); }
    // Texts and an untyped NULL pass unchanged. Other types go to an nvarchar wide enough for the
    // type: an int to nvarchar(12), a decimal(10, 2) to nvarchar(12) as well.
    QString text(const Typed &t) const
    {
        if (isTextType(t.type.type) || t.type.type == SqlType::Null)
            return t.sql;
        return c.convert(t, nvarcharType(textLength(t.type)));
    }
    // The declared type that matches what text() writes. The length is kept at 1 or more, since a
    // binary argument brings its own length here.
    TypeInfo textType(const Typed &t) const
    {
        if (isTextType(t.type.type))
            return t.type;
        return nvarcharType(qMax(1, textLength(t.type)));
    }
    QString asInt(const Typed &t) const { return c.convert(t, intType()); }
    QString asDate(const Typed &t) const { return c.convert(t, makeType(SqlType::DateTime)); }
    // The date part has to be a literal, because its SQL is handed over unconverted as the first
    // argument of the runtime function. A column or an expression is refused while compiling.
    QString partName(const Typed &t) const
    {
        if (!t.literal)
            raise(ErrSyntax, QStringLiteral("日期部分无效。"));
        return t.sql;
    }
    Typed compare(const QString &op, const Typed &x, const Typed &y) { return c.compare(op, x, y); }
    // A value the session knows (ERROR_NUMBER(), @@HOST_NAME...), bound so that a compiled
    // statement reads the value of the moment when it runs again.
    Typed systemValue(const QString &name)
    {
        TypeInfo t;
        // The host fills in t along with the value. The same type then goes to the bind and into
        // its BindSource, so a later read under this name is converted to the type the SQL was
        // compiled for.
        Value v = c.m_host->systemVariable(name, &t);
        return c.bindValue(v, t, BindSource{BindSource::SystemVariable, name, 0, t});
    }
};

namespace {

using Step = Typed (*)(BuiltinCall &);

// The char and nchar of a text result become varchar and nvarchar: the result's length varies.
void varying(TypeInfo &t)
{
    if (t.type == SqlType::Char)
        t.type = SqlType::VarChar;
    if (t.type == SqlType::NChar)
        t.type = SqlType::NVarChar;
}

// A text grown by the function: its length is the longest of its kind.
void longest(TypeInfo &t)
{
    // A negative length is left alone. Otherwise varchar(10) becomes varchar(8000) and
    // nvarchar(10) becomes nvarchar(4000).
    if (t.length >= 0)
        t.length = isUnicodeType(t.type) ? 4000 : 8000;
}

// The result takes the first argument's type, not a common type, so the replacement is cut to it:
// for a varchar(3) column and the replacement 'abcdef' the second operand is substr('abcdef', 1,
// 3). An untyped NULL in front gives way to the second argument's type.
Typed isNull(BuiltinCall &k)
{
    Typed &r = k.r;
    r.type = k.a[0].type.type == SqlType::Null ? k.a[1].type : k.a[0].type;
    r.sql = QStringLiteral("ifnull(%1, %2)").arg(k.convert(k.a[0], r.type), k.convert(k.a[1], r.type));
    // The value can be null only where the replacement can, whatever the first argument allows.
    r.nullable = k.a[1].nullable;
    r.keepsNullability = true;
    return r;
}

// The common type is folded over all arguments before any is converted. Each part must have the
// same storage form: if the common type has scale 2, an int 5 has to become 500 units like its
// neighbours. SQLite's coalesce needs two arguments or more, which the table's minimum ensures.
Typed coalesce(BuiltinCall &k)
{
    TypeInfo t = makeType(SqlType::Null);
    for (const Typed &x : k.a)
        t = Compiler::commonType(t, x.type);
    QStringList parts;
    for (const Typed &x : k.a)
        parts << k.convert(x, t);
    k.r.type = t;
    k.r.sql = QStringLiteral("coalesce(%1)").arg(parts.join(QStringLiteral(", ")));
    return k.r;
}

// Conversions between the two operands are left to compare(); the value returned is the first
// argument's own SQL, so the result keeps that argument's type and storage form.
Typed nullIf(BuiltinCall &k)
{
    k.r.type = k.a[0].type;
    k.r.sql = QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END")
                  .arg(k.compare(QStringLiteral("="), k.a[0], k.a[1]).sql, k.a[0].sql);
    return k.r;
}

Typed now(BuiltinCall &k)
{
    k.r.type = makeType(SqlType::DateTime);
    k.r.sql = k.call({});
    return k.r;
}

Typed dateAdd(BuiltinCall &k)
{
    const auto &a = k.a;
    // A date argument keeps its own type in the result, so smalldatetime stays smalldatetime; a
    // text or a number makes the result datetime.
    k.r.type = isDateType(a[2].type.type) ? a[2].type : makeType(SqlType::DateTime);
    // A float count goes through unconverted, because asInt() would add a cast and an int range
    // check to it. Other counts are converted to int.
    const QString num = isFloatType(a[1].type.type) ? a[1].sql : k.asInt(a[1]);
    k.r.sql = k.call({k.partName(a[0]), num, k.asDate(a[2])});
    return k.r;
}

Typed dateDiff(BuiltinCall &k)
{
    k.r.type = intType();
    // Both dates are brought to datetime first, so the runtime function compares values in one
    // storage form even when one is a text and the other a date.
    k.r.sql = k.call({k.partName(k.a[0]), k.asDate(k.a[1]), k.asDate(k.a[2])});
    return k.r;
}

Typed datePart(BuiltinCall &k)
{
    k.r.type = intType();
    k.r.sql = k.call({k.partName(k.a[0]), k.asDate(k.a[1])});
    return k.r;
}

Typed dateName(BuiltinCall &k)
{
    k.r.type = nvarcharType(30);
    k.r.sql = k.call({k.partName(k.a[0]), k.asDate(k.a[1])});
    return k.r;
}

// YEAR(d), MONTH(d), DAY(d): DATEPART of the part named as the function
Typed datePartOf(BuiltinCall &k)
{
    // The called name doubles as the date part: YEAR(d) becomes __dtpart('year', d). The name
    // needs no quote escaping, as the table lookup has already matched it to year, month or day.
    k.r.type = intType();
    k.r.sql = k.call({QStringLiteral("'%1'").arg(k.n), k.asDate(k.a[0])});
    return k.r;
}

Typed isDate(BuiltinCall &k)
{
    k.r.type = intType();
    k.r.nullable = false;
    // A value of a date type needs no parsing: the test gives 1, or 0 for NULL, which agrees with
    // the result being declared not nullable. Anything else is checked as text.
    k.r.sql = isDateType(k.a[0].type.type) ? QStringLiteral("(%1 IS NOT NULL)").arg(k.a[0].sql)
                                           : k.call({k.text(k.a[0])});
    return k.r;
}

Typed isNumeric(BuiltinCall &k)
{
    k.r.type = intType();
    k.r.nullable = false;
    // The argument is not turned into text here, so the runtime function sees the value in its
    // storage form.
    k.r.sql = k.call({k.a[0].sql});
    return k.r;
}

// An int computed from texts: LEN, PATINDEX, ASCII, UNICODE
Typed intOfTexts(BuiltinCall &k)
{
    // The loop serves one argument or two. Numbers are measured as their text: LEN(123) becomes
    // __len(__ntos(123, 0, 0, 12, 1)).
    k.r.type = intType();
    QStringList args;
    for (const Typed &x : k.a)
        args << k.text(x);
    k.r.sql = k.call(args);
    return k.r;
}

// Only texts and binaries are measured at run time. For the other types the size follows from the
// declared type, so it is written into the SQL as a constant.
Typed dataLength(BuiltinCall &k)
{
    const Typed &x = k.a[0];
    k.r.type = intType();
    const SqlType t = x.type.type;
    if (isTextType(t)) {
        // The second argument tells the runtime function how to count: 0 for Unicode texts and
        // uniqueidentifier, 1 for other texts, and 2 for binaries in the branch below.
        k.r.sql = k.call({x.sql, QString::number(isUnicodeType(t) || t == SqlType::UniqueIdentifier ? 0 : 1)});
    } else if (isBinaryType(t)) {
        k.r.sql = k.call({x.sql, QStringLiteral("2")});
    } else {
        // Types without a case below, such as int, keep these 4 bytes.
        int bytes = 4;
        switch (t) {
        case SqlType::Bit:
        case SqlType::TinyInt: bytes = 1; break;
        case SqlType::SmallInt: bytes = 2; break;
        case SqlType::BigInt:
        case SqlType::Money:
        case SqlType::Float:
        case SqlType::DateTime: bytes = 8; break;
        case SqlType::Decimal:
        case SqlType::Numeric: bytes = x.type.precision <= 9 ? 5 : x.type.precision <= 19 ? 9 : 13; break;
        default: break;
        }
        // The CASE keeps NULL as NULL, which a bare constant would turn into a size.
        k.r.sql = sqlArgs(QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %2 END"), x.sql, bytes);
    }
    return k.r;
}

Typed leftRight(BuiltinCall &k)
{
    const auto &a = k.a;
    k.r.type = k.textType(a[0]);
    varying(k.r.type);
    // A literal count narrows the declared length: LEFT of a varchar(50) with 3 gives varchar(3),
    // while 100 leaves it at 50. A count of 0 or less still declares length 1, and a type without
    // a positive length is not narrowed.
    if (a[1].literal && std::holds_alternative<qint64>(a[1].constant.data) && k.r.type.length > 0)
        k.r.type.length = qMax(1, int(qMin<qint64>(k.r.type.length, std::get<qint64>(a[1].constant.data))));
    k.r.sql = k.call({k.text(a[0]), k.asInt(a[1])});
    return k.r;
}

Typed substring(BuiltinCall &k)
{
    const auto &a = k.a;
    // Binaries count in bytes, so they go to __subbytes instead of the table's runtime function
    // and stay binary, with the source's length as the upper limit.
    if (isBinaryType(a[0].type.type)) {
        k.r.type = makeType(SqlType::VarBinary, a[0].type.length);
        k.r.sql = QStringLiteral("__subbytes(%1, %2, %3)").arg(a[0].sql, k.asInt(a[1]), k.asInt(a[2]));
        return k.r;
    }
    k.r.type = k.textType(a[0]);
    varying(k.r.type);
    // The large text types are not carried into the result; it becomes the longest ordinary text
    // of the same kind.
    if (k.r.type.type == SqlType::NText)
        k.r.type = nvarcharType(4000);
    if (k.r.type.type == SqlType::Text)
        k.r.type = makeType(SqlType::VarChar, 8000);
    k.r.sql = k.call({k.text(a[0]), k.asInt(a[1]), k.asInt(a[2])});
    return k.r;
}

Typed charIndex(BuiltinCall &k)
{
    const auto &a = k.a;
    k.r.type = intType();
    QStringList args{k.text(a[0]), k.text(a[1])};
    // The start position is added only when the call gives one, so the runtime function is called
    // with either two or three arguments.
    if (a.size() == 3)
        args << k.asInt(a[2]);
    k.r.sql = k.call(args);
    return k.r;
}

Typed replace(BuiltinCall &k)
{
    // The replacement may be longer than what it replaces, so the source's length is no limit: a
    // char(10) argument gives varchar(8000).
    k.r.type = k.textType(k.a[0]);
    longest(k.r.type);
    varying(k.r.type);
    k.r.sql = k.call({k.text(k.a[0]), k.text(k.a[1]), k.text(k.a[2])});
    return k.r;
}

// STUFF keeps char and nchar, as the server types it
Typed stuff(BuiltinCall &k)
{
    const auto &a = k.a;
    k.r.type = k.textType(a[0]);
    longest(k.r.type);
    k.r.sql = k.call({k.text(a[0]), k.asInt(a[1]), k.asInt(a[2]), k.text(a[3])});
    return k.r;
}

// LTRIM, RTRIM, UPPER, LOWER, REVERSE: a text of the argument's length
Typed sameText(BuiltinCall &k)
{
    // A char(10) argument gives varchar(10), and an int, converted to text first, gives
    // nvarchar(12).
    k.r.type = k.textType(k.a[0]);
    varying(k.r.type);
    k.r.sql = k.call({k.text(k.a[0])});
    return k.r;
}

Typed space(BuiltinCall &k)
{
    // The count is usually known only when the statement runs, so the longest varchar is declared.
    k.r.type = makeType(SqlType::VarChar, 8000);
    k.r.sql = k.call({k.asInt(k.a[0])});
    return k.r;
}

Typed replicate(BuiltinCall &k)
{
    k.r.type = k.textType(k.a[0]);
    longest(k.r.type);
    varying(k.r.type);
    k.r.sql = k.call({k.text(k.a[0]), k.asInt(k.a[1])});
    return k.r;
}

Typed str(BuiltinCall &k)
{
    const auto &a = k.a;
    // 10 is the length used when the call gives none, both in the declared type and in the SQL
    // below. A literal length sets the declared type, as 6 gives varchar(6), held between 1 and
    // 8000.
    int len = 10;
    if (a.size() > 1 && a[1].literal && std::holds_alternative<qint64>(a[1].constant.data))
        len = int(std::get<qint64>(a[1].constant.data));
    k.r.type = makeType(SqlType::VarChar, qBound(1, len, 8000));
    k.r.sql = k.call({k.convert(a[0], makeType(SqlType::Float)),
                      a.size() > 1 ? k.asInt(a[1]) : QStringLiteral("10"),
                      a.size() > 2 ? k.asInt(a[2]) : QStringLiteral("0")});
    return k.r;
}

Typed charOf(BuiltinCall &k)
{
    // Serves both CHAR and NCHAR; the called name decides which one-character type is declared.
    k.r.type = makeType(k.n == QLatin1String("char") ? SqlType::Char : SqlType::NChar, 1);
    k.r.sql = k.call({k.asInt(k.a[0])});
    return k.r;
}

Typed absolute(BuiltinCall &k)
{
    const Typed &x = k.a[0];
    Typed &r = k.r;
    r.type = x.type;
    // A text has no numeric type of its own to keep, so it is computed and returned as float.
    if (isTextType(r.type.type)) {
        r.type = makeType(SqlType::Float);
        r.sql = QStringLiteral("abs(%1)").arg(k.convert(x, r.type));
    } else if (isWideDecimal(r.type)) {
        // A wide decimal is stored as a blob, which SQLite's abs() cannot take as a number.
        r.sql = QStringLiteral("__dabs(%1, 1)").arg(x.sql);
    } else if (r.type.type == SqlType::Int || r.type.type == SqlType::BigInt) {
        // The absolute value of -2147483648 is 2147483648, one past the int range, so the result
        // is checked and raises the overflow error.
        r.sql = intOverflowCheck(QStringLiteral("abs(%1)").arg(x.sql), r.type);
    } else {
        // Decimals in 64 bits are scaled integers, so plain abs() is right for them too: -12.34 at
        // scale 2 is stored as -1234 and gives 1234.
        r.sql = QStringLiteral("abs(%1)").arg(x.sql);
    }
    return r;
}

Typed rounded(BuiltinCall &k)
{
    const auto &a = k.a;
    Typed &r = k.r;
    Typed x = a[0];
    if (isTextType(x.type.type)) {
        // The SQL must be converted before the type is replaced, since convert() reads the old
        // type to choose the conversion.
        x.sql = k.convert(x, makeType(SqlType::Float));
        x.type = makeType(SqlType::Float);
    }
    const QString fn = a.size() > 2 ? k.asInt(a[2]) : QStringLiteral("0");
    r.type = x.type;
    if (isExactType(x.type.type)) {
        // Rounding can carry into a new digit: 9.99 as decimal(3, 2) rounded to one place is
        // 10.00, which needs decimal(4, 2). The precision stops at 38.
        if (x.type.type == SqlType::Decimal || x.type.type == SqlType::Numeric)
            r.type.precision = qMin(38, r.type.precision + 1);
        // The last argument describes the result's form, not the operand's, because the added
        // digit can move the result into the wide form.
        r.sql = sqlArgs(QStringLiteral("__dround(%1, %2, %3, %4, %5)"), x.sql, x.type.scale, k.asInt(a[1]), fn, isWideDecimal(r.type) ? 1 : 0);
    } else if (isIntegerType(x.type.type)) {
        r.sql = QStringLiteral("__iround(%1, %2, %3)").arg(x.sql, k.asInt(a[1]), fn);
    } else {
        r.sql = QStringLiteral("__fround(%1, %2, %3)").arg(x.sql, k.asInt(a[1]), fn);
    }
    return r;
}

Typed ceilingFloor(BuiltinCall &k)
{
    const Typed &x = k.a[0];
    Typed &r = k.r;
    // One step serves both names, so the called name picks the direction of rounding.
    const bool up = k.n == QLatin1String("ceiling");
    r.type = x.type;
    if (isExactType(r.type.type)) {
        if (r.type.type == SqlType::Money || r.type.type == SqlType::SmallMoney) {
            // __dceil returns whole units, and money is stored at scale 4, so the result is scaled
            // back up: 1.25 is stored as 12500, CEILING gives 2 and then 20000, FLOOR gives 1 and
            // then 10000.
            r.sql = sqlArgs(QStringLiteral("(__dceil(%1, 4, %2, 0) * 10000)"), x.sql, up ? 1 : 0);
        } else {
            r.type = decimalType(r.type.precision, 0);
            // The scale passed is the operand's, because x.sql is still in that scale; r.type
            // already has scale 0.
            r.sql = sqlArgs(QStringLiteral("__dceil(%1, %2, %3, %4)"), x.sql, x.type.scale, up ? 1 : 0, isWideDecimal(r.type) ? 1 : 0);
        }
    } else if (isIntegerType(r.type.type)) {
        r.sql = x.sql;
    } else {
        r.type = makeType(SqlType::Float);
        r.sql = QStringLiteral("__%1(%2)").arg(up ? QStringLiteral("ceil") : QStringLiteral("floor"),
                                               k.convert(x, r.type));
    }
    return r;
}

Typed power(BuiltinCall &k)
{
    const auto &a = k.a;
    Typed &r = k.r;
    const TypeInfo f = makeType(SqlType::Float);
    // The power is computed in float for every base type, and the branches below only bring it
    // back to the type of the base.
    const QString p = k.call({k.convert(a[0], f), k.convert(a[1], f)});
    if (isIntegerType(a[0].type.type)) {
        r.type = a[0].type.type == SqlType::BigInt ? a[0].type : intType();
        r.sql = QStringLiteral("CAST(%1 AS INTEGER)").arg(p);
    } else if (isExactType(a[0].type.type)) {
        // The scale of the base is kept and the precision raised to 38, since a power can need far
        // more integral digits than its base.
        r.type = decimalType(38, a[0].type.scale);
        r.sql = sqlArgs(QStringLiteral("__f2d(%1, %2, %3)"), p, a[0].type.scale, formArgs(r.type));
    } else {
        r.type = f;
        r.sql = p;
    }
    return r;
}

Typed squareRoot(BuiltinCall &k)
{
    k.r.type = makeType(SqlType::Float);
    k.r.sql = k.call({k.convert(k.a[0], k.r.type)});
    return k.r;
}

Typed sign(BuiltinCall &k)
{
    const Typed &x = k.a[0];
    Typed &r = k.r;
    r.type = x.type;
    if (isExactType(r.type.type)) {
        // __dsign gives -1, 0 or 1 at scale 0, but the result has the operand's type, so it is
        // rescaled: for -3.50 as decimal(5, 2) the -1 becomes -100 units.
        r.sql = sqlArgs(QStringLiteral("__drs(__dsign(%1), 0, %2, %3)"), x.sql, r.type.scale, formArgs(r.type));
    } else if (isTextType(r.type.type)) {
        r.type = makeType(SqlType::Float);
        r.sql = k.call({k.convert(x, r.type)});
    } else {
        r.sql = k.call({x.sql});
    }
    return r;
}

Typed randomValue(BuiltinCall &k)
{
    k.r.type = makeType(SqlType::Float);
    k.r.sql = k.a.empty() ? k.call({}) : k.call({k.asInt(k.a[0])});
    return k.r;
}

Typed newId(BuiltinCall &k)
{
    k.r.type = makeType(SqlType::UniqueIdentifier);
    k.r.sql = k.call({});
    return k.r;
}

Typed objectId(BuiltinCall &k)
{
    k.r.type = intType();
    QStringList args;
    for (const Typed &x : k.a)
        args << k.text(x);
    k.r.sql = k.call(args);
    return k.r;
}

// DB_NAME, USER_NAME, SUSER_SNAME...: the session's, whatever id is given
Typed sessionName(BuiltinCall &k)
{
    k.r.type = nvarcharType(128);
    k.r.sql = k.call({});
    return k.r;
}

// The host knows these values by the function's name with its brackets, such as "error_number()".
Typed errorFunction(BuiltinCall &k) { return k.systemValue(k.n + QStringLiteral("()")); }

Typed scopeIdentity(BuiltinCall &k) { return k.systemValue(QStringLiteral("scope_identity()")); }

Typed identCurrent(BuiltinCall &k) { return k.systemValue(QStringLiteral("@@identity")); }

// The function form reads the same value as the @@ form: HOST_NAME() asks the host for
// "@@host_name".
Typed sessionVariable(BuiltinCall &k) { return k.systemValue(QStringLiteral("@@") + k.n); }

// DEFAULT where a value is expected (the parser reads it as a call of __default)
Typed defaultKeyword(BuiltinCall &)
{
    raise(ErrSyntaxKeyword, QStringLiteral("关键字“DEFAULT”附近有语法错误。"));
}

constexpr int kAny = -1; // no count is checked

// One row of the table. The step is a plain function pointer, so several names can share one and
// tell themselves apart through the called name.
struct Builtin
{
    const char *name;
    // Also the number quoted in the error message when the count is wrong.
    int least;           // arguments
    int most;            // kAny: the count is not checked
    const char *runtime; // the function of Functions.cpp the SQL calls, when one
    Step step;
};

// Names must be lower case and unique, since the lookup compares exactly and stops at the first
// match. A row without a runtime function needs a step that does not use call().
const Builtin kBuiltins[] = {
    {"isnull", 2, 2, nullptr, isNull},
    {"coalesce", 2, 255, nullptr, coalesce},
    {"nullif", 2, 2, nullptr, nullIf},
    {"getdate", 0, 0, "__getdate", now},
    {"current_timestamp", 0, 0, "__getdate", now},
    {"getutcdate", 0, 0, "__getdate", now},
    {"dateadd", 3, 3, "__dtadd", dateAdd},
    {"datediff", 3, 3, "__dtdiff", dateDiff},
    {"datepart", 2, 2, "__dtpart", datePart},
    {"datename", 2, 2, "__dtname", dateName},
    {"year", 1, 1, "__dtpart", datePartOf},
    {"month", 1, 1, "__dtpart", datePartOf},
    {"day", 1, 1, "__dtpart", datePartOf},
    {"isdate", 1, 1, "__isdate", isDate},
    {"isnumeric", 1, 1, "__isnumeric", isNumeric},
    {"len", 1, 1, "__len", intOfTexts},
    {"datalength", 1, 1, "__datalength", dataLength},
    {"left", 2, 2, "__left", leftRight},
    {"right", 2, 2, "__right", leftRight},
    {"substring", 3, 3, "__substring", substring},
    {"charindex", 2, 3, "__charindex", charIndex},
    {"patindex", 2, 2, "__patindex", intOfTexts},
    {"replace", 3, 3, "__replace", replace},
    {"stuff", 4, 4, "__stuff", stuff},
    {"ltrim", 1, 1, "__ltrim", sameText},
    {"rtrim", 1, 1, "__rtrim", sameText},
    {"upper", 1, 1, "__upper", sameText},
    {"lower", 1, 1, "__lower", sameText},
    {"reverse", 1, 1, "__reverse", sameText},
    {"space", 1, 1, "__space", space},
    {"replicate", 2, 2, "__replicate", replicate},
    {"str", 1, 3, "__str", str},
    {"char", 1, 1, "__char", charOf},
    {"nchar", 1, 1, "__nchar", charOf},
    {"ascii", 1, 1, "__ascii", intOfTexts},
    {"unicode", 1, 1, "__unicode", intOfTexts},
    {"abs", 1, 1, nullptr, absolute},
    {"round", 2, 3, nullptr, rounded},
    {"ceiling", 1, 1, nullptr, ceilingFloor},
    {"floor", 1, 1, nullptr, ceilingFloor},
    {"power", 2, 2, "__power", power},
    {"sqrt", 1, 1, "__sqrt", squareRoot},
    {"sign", 1, 1, "__sign", sign},
    {"rand", 0, 1, "__rand", randomValue},
    {"newid", 0, 0, "__newid", newId},
    {"object_id", 1, 2, "__object_id", objectId},
    {"db_name", 0, 1, "__db_name", sessionName},
    {"user_name", 0, 1, "__user_name", sessionName},
    {"current_user", 0, 1, "__user_name", sessionName},
    {"suser_sname", 0, 1, "__suser_sname", sessionName},
    {"suser_name", 0, 1, "__suser_sname", sessionName},
    {"system_user", 0, 1, "__suser_sname", sessionName},
    {"error_number", 0, kAny, nullptr, errorFunction},
    {"error_message", 0, kAny, nullptr, errorFunction},
    {"error_line", 0, kAny, nullptr, errorFunction},
    {"error_severity", 0, kAny, nullptr, errorFunction},
    {"error_state", 0, kAny, nullptr, errorFunction},
    {"error_procedure", 0, kAny, nullptr, errorFunction},
    {"scope_identity", 0, kAny, nullptr, scopeIdentity},
    {"ident_current", 0, kAny, nullptr, identCurrent},
    {"host_name", 0, kAny, nullptr, sessionVariable},
    {"app_name", 0, kAny, nullptr, sessionVariable},
    {"__default", 0, kAny, nullptr, defaultKeyword},
};

// Returns a pointer into the static table, or null for a name that is not a built-in.
const Builtin *findBuiltin(const QString &name)
{
    for (const Builtin &b : kBuiltins) {
        if (name == QLatin1String(b.name))
            return &b;
    }
    return nullptr;
}

} // namespace

// Lists each runtime function of the table once, although __getdate stands in three rows.
// Functions that steps write by hand, such as __dround or __subbytes, are not in the list.
QStringList builtinRuntimeFunctions()
{
    QStringList names;
    for (const Builtin &b : kBuiltins) {
        if (b.runtime && !names.contains(QLatin1String(b.runtime)))
            names << QLatin1String(b.runtime);
    }
    return names;
}

// The order of the tests matters. OVER is looked at first, so that an aggregate used as a window
// function reaches window() and not aggregate(); two-part names go to user functions before a
// built-in name is considered.
Typed Compiler::function(const Expr &e, Scope &scope)
{
    const QString &n = e.name;
    if (e.over)
        return window(e, scope);
    if (e.parts.size() == 2) { // schema.function(...)
        QVector<TypeInfo> params;
        Typed r;
        QString key;
        if (!m_host->findFunction(e.parts[0], e.parts[1], &params, &r.type, &key))
            raise(4121, QStringLiteral("找不到列 \"%1\" 或用户定义的函数或聚合 \"%2\"，或者名称不明确。").arg(e.parts[0], e.parts.join(u'.')));
        // The count must match exactly. Both checks come before the loop below, which indexes the
        // arguments by the number of parameters.
        if (int(e.args.size()) > params.size())
            raise(8144, QStringLiteral("为过程或函数 %1 指定了过多的参数。").arg(e.parts.join(u'.')));
        if (int(e.args.size()) < params.size())
            raise(313, QStringLiteral("为过程或函数 %1 提供的参数数目不足。").arg(e.parts.join(u'.')));
        // The host's key goes first, as a quoted text, because all user functions are called
        // through the single SQL function __udf.
        QStringList args{quoteText(key)};
        for (int i = 0; i < params.size(); ++i) {
            const Typed a = expr(*e.args[i], scope);
            // An aggregate inside an argument makes the whole call an aggregate expression, as in
            // dbo.f(SUM(x)).
            r.aggregate = r.aggregate || a.aggregate;
            // Arguments are converted as in an assignment, so a text longer than a varchar
            // parameter is not cut here.
            args << convert(a, params[i], -1, true);
        }
        r.sql = QStringLiteral("__udf(%1)").arg(args.join(QStringLiteral(", ")));
        return r;
    }
    if (isAggregateName(n))
        return aggregate(e, scope);
    // UPDATE(column) is answered before the arguments are compiled, because its argument names a
    // column and is not a value to compute. The answer is known now and is written as the constant
    // 1 or 0; outside a trigger the call is a syntax error.
    if (n == QLatin1String("update") && e.args.size() == 1 && e.args[0]->kind == Expr::Column) {
        bool inTrigger = false;
        const bool changed = m_host->updatedColumn(e.args[0]->parts.last(), &inTrigger);
        if (!inTrigger)
            raise(ErrSyntaxKeyword, QStringLiteral("关键字“UPDATE”附近有语法错误。"));
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.sql = changed ? QStringLiteral("1") : QStringLiteral("0");
        return r;
    }
    BuiltinCall k{*this, n, QString(), {}, {}};
    // Arguments are compiled before the name is looked up, so an error inside an argument is
    // reported ahead of an unknown function or a wrong count.
    for (const ExprP &x : e.args)
        k.a.push_back(expr(*x, scope));
    const Builtin *b = findBuiltin(n);
    if (!b)
        raise(ErrUnknownFunction, QStringLiteral("“%1”不是可以识别的 内置函数名称。").arg(n));
    if (b->most != kAny && (int(k.a.size()) < b->least || int(k.a.size()) > b->most))
        raise(ErrArgCount, QStringLiteral("%1 函数要求有 %2 个参数。").arg(n).arg(b->least));
    k.runtime = QLatin1String(b->runtime);
    // Merged before the step runs, so that LEN(MAX(x)) counts as an aggregate without each step
    // having to see to it.
    for (const Typed &t : k.a)
        k.r.aggregate = k.r.aggregate || t.aggregate;
    return b->step(k);
}

} // namespace sqlserver
