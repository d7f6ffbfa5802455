// The translator of the built-in scalar functions and of schema.function(...) calls of the
// scalar user functions.

#include "CompilerSupport.h"

#include "Functions.h"
#include "Values.h"

#include <cmath>
#include <limits>

namespace sqlserver {

using namespace support;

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
        if (int(e.args.size()) > params.size())
            raise(8144, QStringLiteral("为过程或函数 %1 指定了过多的参数。").arg(e.parts.join(u'.')));
        if (int(e.args.size()) < params.size())
            raise(313, QStringLiteral("为过程或函数 %1 提供的参数数目不足。").arg(e.parts.join(u'.')));
        QStringList args{quoteText(key)};
        for (int i = 0; i < params.size(); ++i) {
            const Typed a = expr(*e.args[i], scope);
            r.aggregate = r.aggregate || a.aggregate;
            args << convert(a, params[i], -1, true);
        }
        r.sql = QStringLiteral("__udf(%1)").arg(args.join(QStringLiteral(", ")));
        return r;
    }
    if (isAggregateName(n))
        return aggregate(e, scope);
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
    std::vector<Typed> a;
    for (const ExprP &x : e.args)
        a.push_back(expr(*x, scope));
    auto need = [&](int lo, int hi) {
        if (int(a.size()) < lo || int(a.size()) > hi)
            raise(ErrArgCount, QStringLiteral("%1 函数要求有 %2 个参数。").arg(n).arg(lo));
    };
    Typed r;
    for (const Typed &t : a)
        r.aggregate = r.aggregate || t.aggregate;
    const TypeInfo ti = intType();
    const TypeInfo dt = makeType(SqlType::DateTime);
    auto text = [&](const Typed &t) {
        if (isTextType(t.type.type) || t.type.type == SqlType::Null)
            return t.sql;
        return convert(t, nvarcharType(textLength(t.type)));
    };
    auto textType = [&](const Typed &t) {
        if (isTextType(t.type.type))
            return t.type;
        return nvarcharType(qMax(1, textLength(t.type)));
    };
    auto asInt = [&](const Typed &t) { return convert(t, ti); };
    auto asDate = [&](const Typed &t) { return convert(t, dt); };
    auto partName = [&](const Typed &t) {
        if (!t.literal)
            raise(ErrSyntax, QStringLiteral("日期部分无效。"));
        return t.sql;
    };
    if (n == QLatin1String("isnull")) {
        need(2, 2);
        r.type = a[0].type.type == SqlType::Null ? a[1].type : a[0].type;
        r.sql = QStringLiteral("ifnull(%1, %2)").arg(convert(a[0], r.type), convert(a[1], r.type));
        r.nullable = a[1].nullable;
        r.keepsNullability = true;
        return r;
    }
    if (n == QLatin1String("coalesce")) {
        need(2, 255);
        TypeInfo t = makeType(SqlType::Null);
        for (const Typed &x : a)
            t = commonType(t, x.type);
        QStringList parts;
        for (const Typed &x : a)
            parts << convert(x, t);
        r.type = t;
        r.sql = QStringLiteral("coalesce(%1)").arg(parts.join(QStringLiteral(", ")));
        return r;
    }
    if (n == QLatin1String("nullif")) {
        need(2, 2);
        r.type = a[0].type;
        r.sql = QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END")
                    .arg(compare(QStringLiteral("="), a[0], a[1]).sql, a[0].sql);
        return r;
    }
    if (n == QLatin1String("getdate") || n == QLatin1String("current_timestamp") ||
        n == QLatin1String("getutcdate")) {
        need(0, 0);
        r.type = dt;
        r.sql = QStringLiteral("__getdate()");
        return r;
    }
    if (n == QLatin1String("dateadd")) {
        need(3, 3);
        r.type = isDateType(a[2].type.type) ? a[2].type : dt;
        QString num = isFloatType(a[1].type.type) ? a[1].sql : asInt(a[1]);
        r.sql = QStringLiteral("__dtadd(%1, %2, %3)").arg(partName(a[0]), num, asDate(a[2]));
        return r;
    }
    if (n == QLatin1String("datediff")) {
        need(3, 3);
        r.type = ti;
        r.sql = QStringLiteral("__dtdiff(%1, %2, %3)").arg(partName(a[0]), asDate(a[1]), asDate(a[2]));
        return r;
    }
    if (n == QLatin1String("datepart")) {
        need(2, 2);
        r.type = ti;
        r.sql = QStringLiteral("__dtpart(%1, %2)").arg(partName(a[0]), asDate(a[1]));
        return r;
    }
    if (n == QLatin1String("datename")) {
        need(2, 2);
        r.type = nvarcharType(30);
        r.sql = QStringLiteral("__dtname(%1, %2)").arg(partName(a[0]), asDate(a[1]));
        return r;
    }
    if (n == QLatin1String("year") || n == QLatin1String("month") || n == QLatin1String("day")) {
        need(1, 1);
        r.type = ti;
        r.sql = QStringLiteral("__dtpart('%1', %2)").arg(n, asDate(a[0]));
        return r;
    }
    if (n == QLatin1String("isdate")) {
        need(1, 1);
        r.type = ti;
        r.nullable = false;
        r.sql = isDateType(a[0].type.type) ? QStringLiteral("(%1 IS NOT NULL)").arg(a[0].sql)
                                           : QStringLiteral("__isdate(%1)").arg(text(a[0]));
        return r;
    }
    if (n == QLatin1String("isnumeric")) {
        need(1, 1);
        r.type = ti;
        r.nullable = false;
        r.sql = QStringLiteral("__isnumeric(%1)").arg(a[0].sql);
        return r;
    }
    if (n == QLatin1String("len")) {
        need(1, 1);
        r.type = ti;
        r.sql = QStringLiteral("__len(%1)").arg(text(a[0]));
        return r;
    }
    if (n == QLatin1String("datalength")) {
        need(1, 1);
        r.type = ti;
        const SqlType t = a[0].type.type;
        if (isTextType(t))
            r.sql = QStringLiteral("__datalength(%1, %2)").arg(a[0].sql).arg(isUnicodeType(t) || t == SqlType::UniqueIdentifier ? 0 : 1);
        else if (isBinaryType(t))
            r.sql = QStringLiteral("__datalength(%1, 2)").arg(a[0].sql);
        else {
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
            case SqlType::Numeric: bytes = a[0].type.precision <= 9 ? 5 : a[0].type.precision <= 19 ? 9 : 13; break;
            default: break;
            }
            r.sql = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %2 END").arg(a[0].sql).arg(bytes);
        }
        return r;
    }
    if (n == QLatin1String("left") || n == QLatin1String("right")) {
        need(2, 2);
        r.type = textType(a[0]);
        if (r.type.type == SqlType::Char)
            r.type.type = SqlType::VarChar;
        if (r.type.type == SqlType::NChar)
            r.type.type = SqlType::NVarChar;
        if (a[1].literal && std::holds_alternative<qint64>(a[1].constant.data) && r.type.length > 0)
            r.type.length = qMax(1, int(qMin<qint64>(r.type.length, std::get<qint64>(a[1].constant.data))));
        r.sql = QStringLiteral("__%1(%2, %3)").arg(n, text(a[0]), asInt(a[1]));
        return r;
    }
    if (n == QLatin1String("substring")) {
        need(3, 3);
        if (isBinaryType(a[0].type.type)) {
            r.type = makeType(SqlType::VarBinary, a[0].type.length);
            r.sql = QStringLiteral("__subbytes(%1, %2, %3)").arg(a[0].sql, asInt(a[1]), asInt(a[2]));
            return r;
        }
        r.type = textType(a[0]);
        if (r.type.type == SqlType::Char)
            r.type.type = SqlType::VarChar;
        if (r.type.type == SqlType::NChar)
            r.type.type = SqlType::NVarChar;
        if (r.type.type == SqlType::NText)
            r.type = nvarcharType(4000);
        if (r.type.type == SqlType::Text)
            r.type = makeType(SqlType::VarChar, 8000);
        r.sql = QStringLiteral("__substring(%1, %2, %3)").arg(text(a[0]), asInt(a[1]), asInt(a[2]));
        return r;
    }
    if (n == QLatin1String("charindex")) {
        need(2, 3);
        r.type = ti;
        r.sql = a.size() == 3 ? QStringLiteral("__charindex(%1, %2, %3)").arg(text(a[0]), text(a[1]), asInt(a[2]))
                              : QStringLiteral("__charindex(%1, %2)").arg(text(a[0]), text(a[1]));
        return r;
    }
    if (n == QLatin1String("patindex")) {
        need(2, 2);
        r.type = ti;
        r.sql = QStringLiteral("__patindex(%1, %2)").arg(text(a[0]), text(a[1]));
        return r;
    }
    if (n == QLatin1String("replace")) {
        need(3, 3);
        r.type = textType(a[0]);
        if (r.type.length >= 0)
            r.type.length = isUnicodeType(r.type.type) ? 4000 : 8000;
        if (r.type.type == SqlType::Char)
            r.type.type = SqlType::VarChar;
        if (r.type.type == SqlType::NChar)
            r.type.type = SqlType::NVarChar;
        r.sql = QStringLiteral("__replace(%1, %2, %3)").arg(text(a[0]), text(a[1]), text(a[2]));
        return r;
    }
    if (n == QLatin1String("stuff")) {
        need(4, 4);
        r.type = textType(a[0]);
        if (r.type.length >= 0)
            r.type.length = isUnicodeType(r.type.type) ? 4000 : 8000;
        r.sql = QStringLiteral("__stuff(%1, %2, %3, %4)").arg(text(a[0]), asInt(a[1]), asInt(a[2]), text(a[3]));
        return r;
    }
    if (n == QLatin1String("ltrim") || n == QLatin1String("rtrim") || n == QLatin1String("upper") ||
        n == QLatin1String("lower") || n == QLatin1String("reverse")) {
        need(1, 1);
        r.type = textType(a[0]);
        if (r.type.type == SqlType::Char)
            r.type.type = SqlType::VarChar;
        if (r.type.type == SqlType::NChar)
            r.type.type = SqlType::NVarChar;
        r.sql = QStringLiteral("__%1(%2)").arg(n, text(a[0]));
        return r;
    }
    if (n == QLatin1String("space")) {
        need(1, 1);
        r.type = makeType(SqlType::VarChar, 8000);
        r.sql = QStringLiteral("__space(%1)").arg(asInt(a[0]));
        return r;
    }
    if (n == QLatin1String("replicate")) {
        need(2, 2);
        r.type = textType(a[0]);
        if (r.type.length >= 0)
            r.type.length = isUnicodeType(r.type.type) ? 4000 : 8000;
        if (r.type.type == SqlType::Char)
            r.type.type = SqlType::VarChar;
        if (r.type.type == SqlType::NChar)
            r.type.type = SqlType::NVarChar;
        r.sql = QStringLiteral("__replicate(%1, %2)").arg(text(a[0]), asInt(a[1]));
        return r;
    }
    if (n == QLatin1String("str")) {
        need(1, 3);
        int len = 10;
        if (a.size() > 1 && a[1].literal && std::holds_alternative<qint64>(a[1].constant.data))
            len = int(std::get<qint64>(a[1].constant.data));
        r.type = makeType(SqlType::VarChar, qBound(1, len, 8000));
        r.sql = QStringLiteral("__str(%1, %2, %3)")
                    .arg(convert(a[0], makeType(SqlType::Float)),
                         a.size() > 1 ? asInt(a[1]) : QStringLiteral("10"),
                         a.size() > 2 ? asInt(a[2]) : QStringLiteral("0"));
        return r;
    }
    if (n == QLatin1String("char") || n == QLatin1String("nchar")) {
        need(1, 1);
        r.type = makeType(n == QLatin1String("char") ? SqlType::Char : SqlType::NChar, 1);
        r.sql = QStringLiteral("__%1(%2)").arg(n, asInt(a[0]));
        return r;
    }
    if (n == QLatin1String("ascii") || n == QLatin1String("unicode")) {
        need(1, 1);
        r.type = ti;
        r.sql = QStringLiteral("__%1(%2)").arg(n, text(a[0]));
        return r;
    }
    if (n == QLatin1String("abs")) {
        need(1, 1);
        r.type = a[0].type;
        if (isTextType(r.type.type)) {
            r.type = makeType(SqlType::Float);
            r.sql = QStringLiteral("abs(%1)").arg(convert(a[0], r.type));
        } else if (isWideDecimal(r.type)) {
            r.sql = QStringLiteral("__dabs(%1, 1)").arg(a[0].sql);
        } else if (r.type.type == SqlType::Int || r.type.type == SqlType::BigInt) {
            r.sql = intOverflowCheck(QStringLiteral("abs(%1)").arg(a[0].sql), r.type);
        } else {
            r.sql = QStringLiteral("abs(%1)").arg(a[0].sql);
        }
        return r;
    }
    if (n == QLatin1String("round")) {
        need(2, 3);
        Typed x = a[0];
        if (isTextType(x.type.type)) {
            x.sql = convert(x, makeType(SqlType::Float));
            x.type = makeType(SqlType::Float);
        }
        const QString fn = a.size() > 2 ? asInt(a[2]) : QStringLiteral("0");
        r.type = x.type;
        if (isExactType(x.type.type)) {
            if (x.type.type == SqlType::Decimal || x.type.type == SqlType::Numeric)
                r.type.precision = qMin(38, r.type.precision + 1);
            r.sql = QStringLiteral("__dround(%1, %2, %3, %4, %5)").arg(x.sql).arg(x.type.scale).arg(asInt(a[1]), fn)
                        .arg(isWideDecimal(r.type) ? 1 : 0);
        } else if (isIntegerType(x.type.type)) {
            r.sql = QStringLiteral("__iround(%1, %2, %3)").arg(x.sql, asInt(a[1]), fn);
        } else {
            r.sql = QStringLiteral("__fround(%1, %2, %3)").arg(x.sql, asInt(a[1]), fn);
        }
        return r;
    }
    if (n == QLatin1String("ceiling") || n == QLatin1String("floor")) {
        need(1, 1);
        const bool up = n == QLatin1String("ceiling");
        r.type = a[0].type;
        if (isExactType(r.type.type)) {
            if (r.type.type == SqlType::Money || r.type.type == SqlType::SmallMoney) {
                r.sql = QStringLiteral("(__dceil(%1, 4, %2, 0) * 10000)").arg(a[0].sql).arg(up ? 1 : 0);
            } else {
                r.type = decimalType(r.type.precision, 0);
                r.sql = QStringLiteral("__dceil(%1, %2, %3, %4)").arg(a[0].sql).arg(a[0].type.scale).arg(up ? 1 : 0)
                            .arg(isWideDecimal(r.type) ? 1 : 0);
            }
        } else if (isIntegerType(r.type.type)) {
            r.sql = a[0].sql;
        } else {
            r.type = makeType(SqlType::Float);
            r.sql = QStringLiteral("__%1(%2)").arg(up ? QStringLiteral("ceil") : QStringLiteral("floor"),
                                                   convert(a[0], r.type));
        }
        return r;
    }
    if (n == QLatin1String("power")) {
        need(2, 2);
        const TypeInfo f = makeType(SqlType::Float);
        const QString p = QStringLiteral("__power(%1, %2)").arg(convert(a[0], f), convert(a[1], f));
        if (isIntegerType(a[0].type.type)) {
            r.type = a[0].type.type == SqlType::BigInt ? a[0].type : ti;
            r.sql = QStringLiteral("CAST(%1 AS INTEGER)").arg(p);
        } else if (isExactType(a[0].type.type)) {
            r.type = decimalType(38, a[0].type.scale);
            r.sql = QStringLiteral("__f2d(%1, %2, %3)").arg(p).arg(a[0].type.scale).arg(formArgs(r.type));
        } else {
            r.type = f;
            r.sql = p;
        }
        return r;
    }
    if (n == QLatin1String("sqrt")) {
        need(1, 1);
        r.type = makeType(SqlType::Float);
        r.sql = QStringLiteral("__sqrt(%1)").arg(convert(a[0], r.type));
        return r;
    }
    if (n == QLatin1String("sign")) {
        need(1, 1);
        r.type = a[0].type;
        if (isExactType(r.type.type))
            r.sql = QStringLiteral("__drs(__dsign(%1), 0, %2, %3)").arg(a[0].sql).arg(r.type.scale).arg(formArgs(r.type));
        else if (isTextType(r.type.type)) {
            r.type = makeType(SqlType::Float);
            r.sql = QStringLiteral("__sign(%1)").arg(convert(a[0], r.type));
        } else
            r.sql = QStringLiteral("__sign(%1)").arg(a[0].sql);
        return r;
    }
    if (n == QLatin1String("rand")) {
        need(0, 1);
        r.type = makeType(SqlType::Float);
        r.sql = a.empty() ? QStringLiteral("__rand()") : QStringLiteral("__rand(%1)").arg(asInt(a[0]));
        return r;
    }
    if (n == QLatin1String("newid")) {
        need(0, 0);
        r.type = makeType(SqlType::UniqueIdentifier);
        r.sql = QStringLiteral("__newid()");
        return r;
    }
    if (n == QLatin1String("object_id")) {
        need(1, 2);
        r.type = ti;
        r.sql = a.size() == 2 ? QStringLiteral("__object_id(%1, %2)").arg(text(a[0]), text(a[1]))
                              : QStringLiteral("__object_id(%1)").arg(text(a[0]));
        return r;
    }
    if (n == QLatin1String("db_name")) {
        need(0, 1);
        r.type = nvarcharType(128);
        r.sql = QStringLiteral("__db_name()");
        return r;
    }
    if (n == QLatin1String("user_name") || n == QLatin1String("current_user")) {
        need(0, 1);
        r.type = nvarcharType(128);
        r.sql = QStringLiteral("__user_name()");
        return r;
    }
    if (n == QLatin1String("suser_sname") || n == QLatin1String("suser_name") ||
        n == QLatin1String("system_user")) {
        need(0, 1);
        r.type = nvarcharType(128);
        r.sql = QStringLiteral("__suser_sname()");
        return r;
    }
    if (n == QLatin1String("error_number") || n == QLatin1String("error_message") || n == QLatin1String("error_line") ||
        n == QLatin1String("error_severity") || n == QLatin1String("error_state") || n == QLatin1String("error_procedure")) {
        TypeInfo t;
        const QString name = n + QStringLiteral("()");
        Value v = m_host->systemVariable(name, &t);
        return bindValue(v, t, BindSource{BindSource::SystemVariable, name, 0, t});
    }
    if (n == QLatin1String("scope_identity") || n == QLatin1String("ident_current")) {
        TypeInfo t;
        const QString name = n == QLatin1String("scope_identity") ? QStringLiteral("scope_identity()")
                                                                  : QStringLiteral("@@identity");
        Value v = m_host->systemVariable(name, &t);
        return bindValue(v, t, BindSource{BindSource::SystemVariable, name, 0, t});
    }
    if (n == QLatin1String("host_name") || n == QLatin1String("app_name")) {
        TypeInfo t;
        Value v = m_host->systemVariable(QStringLiteral("@@") + n, &t);
        return bindValue(v, t, BindSource{BindSource::SystemVariable, QStringLiteral("@@") + n, 0, t});
    }
    if (n == QLatin1String("__default"))
        raise(ErrSyntaxKeyword, QStringLiteral("关键字“DEFAULT”附近有语法错误。"));
    raise(ErrUnknownFunction, QStringLiteral("“%1”不是可以识别的 内置函数名称。").arg(n));
}

} // namespace sqlserver
