#include "CompilerSupport.h"

#include "Functions.h"
#include "Values.h"

#include <cmath>
#include <limits>

namespace sqlserver {


using namespace support;

bool isAggregateName(const QString &n)
{
    return n == QLatin1String("count") || n == QLatin1String("count_big") ||
           n == QLatin1String("sum") || n == QLatin1String("avg") || n == QLatin1String("min") ||
           n == QLatin1String("max");
}

// ---------------------------------------------------------------------------------------------

void Compiler::bindAll(SqlStmt &stmt) const
{
    for (int i = 0; i < m_binds.size(); ++i)
        stmt.bind(i + 1, m_binds[i]);
}

QString Compiler::literalSql(const Value &v, const TypeInfo &t)
{
    const Stored s = toStored(v, t);
    if (std::holds_alternative<std::monostate>(s))
        return QStringLiteral("NULL");
    if (auto *i = std::get_if<qint64>(&s))
        return QString::number(*i);
    if (auto *f = std::get_if<double>(&s)) {
        if (!std::isfinite(*f))
            return QStringLiteral("NULL");
        QString r = QString::number(*f, 'g', 17);
        if (!r.contains(u'.') && !r.contains(u'e'))
            r += QStringLiteral(".0");
        return r;
    }
    if (auto *x = std::get_if<QString>(&s))
        return quoteText(*x);
    if (auto *b = std::get_if<QByteArray>(&s))
        return QStringLiteral("X'") + QString::fromLatin1(b->toHex()) + u'\'';
    return QStringLiteral("NULL");
}

Typed Compiler::bindValue(const Value &v, const TypeInfo &t, BindSource source)
{
    Typed r;
    r.type = t;
    source.type = t;
    m_sources.push_back(source);
    m_binds.push_back(toStored(v, t));
    r.sql = QStringLiteral("?%1").arg(m_binds.size());
    return r;
}

TypeInfo Compiler::commonType(const TypeInfo &a, const TypeInfo &b)
{
    if (a.type == SqlType::Null)
        return b;
    if (b.type == SqlType::Null)
        return a;
    if (isTextType(a.type) && isTextType(b.type)) {
        TypeInfo t = typePrecedence(a.type) >= typePrecedence(b.type) ? a : b;
        if (t.type == SqlType::UniqueIdentifier)
            return t;
        const bool unicode = isUnicodeType(a.type) || isUnicodeType(b.type);
        const bool fixed = (a.type == SqlType::Char || a.type == SqlType::NChar) &&
                           (b.type == SqlType::Char || b.type == SqlType::NChar);
        if (t.type == SqlType::Text || t.type == SqlType::NText)
            return t;
        t.type = unicode ? (fixed ? SqlType::NChar : SqlType::NVarChar)
                         : (fixed ? SqlType::Char : SqlType::VarChar);
        t.length = (a.length < 0 || b.length < 0) ? -1 : qMax(a.length, b.length);
        return t;
    }
    if (isExactType(a.type) && isExactType(b.type) && !(a.type == SqlType::Money && b.type == SqlType::Money)) {
        int p1, s1, p2, s2;
        decimalShape(a, &p1, &s1);
        decimalShape(b, &p2, &s2);
        const int s = qMax(s1, s2);
        return decimalResult(qMax(p1 - s1, p2 - s2) + s, s);
    }
    if ((isExactType(a.type) && isIntegerType(b.type)) || (isIntegerType(a.type) && isExactType(b.type))) {
        const TypeInfo &d = isExactType(a.type) ? a : b;
        const TypeInfo &i = isExactType(a.type) ? b : a;
        if (d.type == SqlType::Money || d.type == SqlType::SmallMoney)
            return d;
        const int ip = intPrecision(i.type);
        const int s = d.scale;
        return decimalResult(qMax(d.precision - s, ip) + s, s);
    }
    return typePrecedence(a.type) >= typePrecedence(b.type) ? a : b;
}

// ---------------------------------------------------------------------------------------------
// Names

Typed Compiler::column(const Expr &e, Scope &scope)
{
    const QStringList &parts = e.parts;
    const QString colName = parts.last();
    QString qualifier = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
    for (Scope *s = &scope; s; s = s->outer) {
        const ScopeColumn *found = nullptr;
        int matches = 0;
        bool qualifierFound = false;
        for (const ScopeSource &src : s->sources) {
            if (!qualifier.isEmpty()) {
                const bool aliasMatch = src.alias.compare(qualifier, Qt::CaseInsensitive) == 0;
                const bool tableMatch = parts.size() >= 3 &&
                                        src.table.compare(qualifier, Qt::CaseInsensitive) == 0;
                if (!aliasMatch && !tableMatch)
                    continue;
                qualifierFound = true;
            }
            for (const ScopeColumn &c : src.columns)
                if (c.name.compare(colName, Qt::CaseInsensitive) == 0) {
                    if (!found)
                        found = &c;
                    ++matches;
                    break;
                }
        }
        if (matches > 1)
            raise(ErrAmbiguousColumn, QStringLiteral("列名“%1”不明确。").arg(colName));
        if (found) {
            Typed r;
            r.sql = found->sql;
            r.type = found->type;
            r.nullable = found->nullable;
            r.isColumn = true;
            r.base = found->base;
            return r;
        }
        if (qualifierFound)
            invalidColumn(colName);
    }
    if (!qualifier.isEmpty())
        raise(ErrMultiPart, QStringLiteral("无法绑定由多个部分组成的标识符“%1”。").arg(parts.join(u'.')));
    invalidColumn(colName);
}

ScopeSource Compiler::tableSource(const TableMetaP &t, const QString &alias, bool unqualified)
{
    ScopeSource src;
    src.alias = alias.isEmpty() ? t->name : alias;
    src.table = t->name;
    src.schema = t->schema;
    src.meta = t;
    for (const ColumnMeta &c : t->columns) {
        ScopeColumn sc;
        sc.name = c.name;
        sc.type = c.type;
        sc.nullable = c.nullable;
        sc.sql = unqualified ? q(c.name) : q(src.alias) + u'.' + q(c.name);
        sc.base.name = c.name;
        sc.base.type = c.declared.type == SqlType::Null ? c.type : c.declared;
        sc.base.nullable = c.nullable;
        sc.base.identity = c.identity;
        sc.base.baseTable = t->name;
        sc.base.baseSchema = t->schema;
        sc.base.baseColumn = c.name;
        sc.base.isKey = c.isKey;
        src.columns.push_back(sc);
    }
    return src;
}

ScopeSource Compiler::viewSource(const Query &view, const QString &alias, bool exposeRowids, QString *sql)
{
    if (++m_depth > 40)
        raise(217, QStringLiteral("超出了存储过程、函数、触发器或视图的最大嵌套层数(最大层数为 32)。"));
    struct DepthGuard { int &d; ~DepthGuard() { --d; } } guard{m_depth};
    CompiledQuery sub = query(view, nullptr, exposeRowids);
    ScopeSource src;
    src.alias = alias;
    src.table = alias;
    for (int i = 0; i < sub.columns.size(); ++i) {
        ScopeColumn c;
        c.name = sub.columns[i].name;
        c.type = sub.items[i].type;
        c.nullable = sub.columns[i].nullable;
        c.sql = q(alias) + QStringLiteral(".c%1").arg(i);
        c.base = sub.columns[i];
        src.columns.push_back(c);
    }
    for (const auto &r : sub.rids)
        src.rids.push_back({r.first, q(alias) + u'.' + r.second});
    *sql = u'(' + sub.sql + QStringLiteral(") AS ") + q(alias);
    return src;
}

QString Compiler::from(const std::vector<TableRefP> &refs, Scope &scope, bool exposeRowids)
{
    QStringList parts;
    std::function<QString(const TableRefP &)> ref = [&](const TableRefP &r) -> QString {
        switch (r->kind) {
        case TableRef::Named: {
            TableMetaP t = r->rowset.isEmpty() ? m_host->findTable(r->name) : m_host->openRowset(r->rowset);
            if (!t) {
                QString viewName;
                std::shared_ptr<const Query> view = m_host->findView(r->name, &viewName);
                if (!view)
                    raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(r->name.text()));
                const QString alias = r->alias.isEmpty() ? viewName : r->alias;
                for (const ScopeSource &s : scope.sources)
                    if (s.alias.compare(alias, Qt::CaseInsensitive) == 0)
                        raise(1013, QStringLiteral("FROM 子句中的对象“%1”和“%1”具有相同的表现名称。请使用相关名称来区分它们。").arg(alias));
                QString sql;
                scope.sources.push_back(viewSource(*view, alias, exposeRowids, &sql));
                return sql;
            }
            const QString alias = r->alias.isEmpty() ? t->name : r->alias;
            for (const ScopeSource &s : scope.sources)
                if (s.alias.compare(alias, Qt::CaseInsensitive) == 0)
                    raise(1013, QStringLiteral("FROM 子句中的对象“%1”和“%1”具有相同的表现名称。请使用相关名称来区分它们。").arg(alias));
            scope.sources.push_back(tableSource(t, alias));
            if (exposeRowids)
                scope.sources.back().rids.push_back({m_host->tableKey(*t), q(alias) + QStringLiteral(".rowid")});
            return t->qualified() + QStringLiteral(" AS ") + q(alias);
        }
        case TableRef::Derived: {
            CompiledQuery sub = query(*r->query, nullptr);
            ScopeSource src;
            src.alias = r->alias;
            src.table = r->alias;
            for (int i = 0; i < sub.columns.size(); ++i) {
                ScopeColumn c;
                c.name = sub.columns[i].name;
                c.type = sub.items[i].type;
                c.nullable = sub.columns[i].nullable;
                c.sql = q(r->alias) + QStringLiteral(".c%1").arg(i);
                c.base = sub.columns[i];
                if (c.name.isEmpty())
                    raise(8155, QStringLiteral("没有为“%1”的列 %2 指定任何列名称。").arg(r->alias).arg(i + 1));
                src.columns.push_back(c);
            }
            scope.sources.push_back(src);
            return u'(' + sub.sql + QStringLiteral(") AS ") + q(r->alias);
        }
        case TableRef::Recursive: {
            RecursiveTable *self = nullptr;
            for (auto it = m_recursive.rbegin(); it != m_recursive.rend() && !self; ++it)
                if (it->name.compare(r->name.name(), Qt::CaseInsensitive) == 0)
                    self = &*it;
            if (!self)
                raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(r->name.text()));
            if (++self->references > 1)
                raise(253, QStringLiteral("公用表表达式“%1”的递归成员具有多个递归引用。").arg(self->name));
            self->selfAlias = r->alias;
            ScopeSource src;
            src.alias = r->alias;
            src.table = self->name;
            for (size_t i = 0; i < self->types.size(); ++i) {
                ScopeColumn c;
                c.name = self->names[int(i)];
                c.type = self->types[i];
                c.sql = q(r->alias) + QStringLiteral(".c%1").arg(i);
                src.columns.push_back(c);
            }
            scope.sources.push_back(src);
            return q(self->sqlName) + QStringLiteral(" AS ") + q(r->alias);
        }
        case TableRef::Join: {
            const size_t first = scope.sources.size();
            const QString l = ref(r->left);
            const size_t middle = scope.sources.size();
            QString rr = ref(r->right);
            if (r->right->kind == TableRef::Join) // a parenthesised join: a JOIN (b JOIN c ON ..) ON ..
                rr = u'(' + rr + u')';
            // The optional side of an outer join yields NULLs for rows without a match.
            const auto optional = [&](size_t from, size_t to) {
                for (size_t k = from; k < to; ++k)
                    for (ScopeColumn &c : scope.sources[k].columns)
                        c.nullable = c.base.nullable = true;
            };
            if (r->joinType == QLatin1String("LEFT") || r->joinType == QLatin1String("FULL"))
                optional(middle, scope.sources.size());
            if (r->joinType == QLatin1String("RIGHT") || r->joinType == QLatin1String("FULL"))
                optional(first, middle);
            QString type = r->joinType == QLatin1String("FULL") ? QStringLiteral("FULL OUTER") : r->joinType;
            if (type == QLatin1String("LEFT") || type == QLatin1String("RIGHT"))
                type += QStringLiteral(" OUTER");
            QString sql = l + u' ' + type + QStringLiteral(" JOIN ") + rr;
            if (r->on)
                sql += QStringLiteral(" ON ") + condition(*r->on, scope).sql;
            return sql;
        }
        }
        return QString();
    };
    for (const TableRefP &r : refs)
        parts << ref(r);
    return parts.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------------------------
// Queries

QString Compiler::topLimit(const ExprP &top, bool percent, const QString &countSql, Scope &scope)
{
    Scope empty;
    empty.outer = scope.outer;
    Typed t = expr(*top, empty);
    if (percent) {
        const QString n = convert(t, makeType(SqlType::Float));
        return QStringLiteral(" LIMIT (SELECT CAST(ceil(count(*) * %1 / 100.0) AS INTEGER) FROM (%2))")
            .arg(n, countSql);
    }
    return QStringLiteral(" LIMIT ") + convert(t, makeType(SqlType::BigInt));
}

Compiler::CoreParts Compiler::core(const SelectCore &c, Scope *outer, const std::vector<OrderItem> *orderBy,
                                   bool exposeRowids)
{
    CoreParts parts;
    Scope scope;
    scope.outer = outer;
    QString fromSql;
    if (!c.from.empty())
        fromSql = from(c.from, scope, exposeRowids);
    if (exposeRowids)
        for (const ScopeSource &src : scope.sources)
            for (const auto &r : src.rids)
                parts.rids.push_back(r);
    for (const SelectItem &it : c.items) {
        if (it.star) {
            bool any = false;
            for (const ScopeSource &src : scope.sources) {
                if (!it.starQualifier.isEmpty() &&
                    src.alias.compare(it.starQualifier, Qt::CaseInsensitive) != 0)
                    continue;
                any = true;
                for (const ScopeColumn &col : src.columns) {
                    Typed t;
                    t.sql = col.sql;
                    t.type = col.type;
                    t.nullable = col.nullable;
                    t.isColumn = true;
                    t.base = col.base;
                    parts.items.push_back(t);
                    parts.names << col.name;
                }
            }
            if (!any) {
                if (it.starQualifier.isEmpty())
                    raise(263, QStringLiteral("必须指定要从中进行选择的表。"));
                raise(ErrMultiPart, QStringLiteral("无法绑定由多个部分组成的标识符“%1.*”。").arg(it.starQualifier));
            }
            continue;
        }
        Typed t = expr(*it.expr, scope);
        parts.aggregate = parts.aggregate || t.aggregate;
        parts.items.push_back(t);
        if (!it.alias.isEmpty())
            parts.names << it.alias;
        else if (it.expr->kind == Expr::Column)
            parts.names << t.base.name;
        else if (!it.assignVar.isEmpty())
            parts.names << it.assignVar;
        else
            parts.names << QString();
    }
    parts.head = c.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    QString tail;
    if (!fromSql.isEmpty())
        tail += QStringLiteral(" FROM ") + fromSql;
    if (c.where) {
        const Typed w = condition(*c.where, scope);
        if (w.aggregate)
            raise(147, kAggregateInWhere);
        tail += QStringLiteral(" WHERE ") + w.sql;
    }
    QSet<QString> groups;
    if (!c.groupBy.empty()) {
        QStringList g;
        for (const ExprP &e : c.groupBy)
            g << expr(*e, scope).sql;
        groups = QSet<QString>(g.begin(), g.end());
        tail += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    // a grouped select list names only what is grouped, aggregated or constant (8120)
    if (!c.groupBy.empty() || parts.aggregate)
        for (const SelectItem &it : c.items) {
            if (it.star && !groups.isEmpty())
                raise(8120, QStringLiteral("选择列表中的列 '*' 无效，因为该列没有包含在聚合函数或 GROUP BY 子句中。"));
            if (it.expr)
                checkGrouped(*it.expr, scope, groups);
        }
    if (c.having)
        tail += QStringLiteral(" HAVING ") + condition(*c.having, scope).sql;
    parts.tail = tail;
    if (c.topWithTies && (!orderBy || orderBy->empty()))
        raise(1062, QStringLiteral("没有 ORDER BY 子句时，不能指定 TOP N WITH TIES 子句。"));
    if (orderBy && !orderBy->empty()) {
        m_tieKeys.clear();
        parts.order = orderClause(*orderBy, parts.names, parts.items, &scope, c.topWithTies ? &parts.orderTerms : nullptr);
        parts.tieKeys = m_tieKeys;
    }
    if (c.top && c.topWithTies) {
        Scope empty;
        empty.outer = scope.outer;
        parts.top = convert(expr(*c.top, empty), makeType(SqlType::BigInt));
    } else if (c.top) {
        parts.limit = topLimit(c.top, c.topPercent,
                               QStringLiteral("SELECT 1") + tail, scope);
    }
    return parts;
}

void Compiler::checkGrouped(const Expr &e, Scope &scope, const QSet<QString> &groups)
{
    switch (e.kind) {
    case Expr::Literal:
    case Expr::Variable:
    case Expr::SysVar:
    case Expr::Param:
    case Expr::Subquery:
    case Expr::Exists:
    case Expr::Star:
        return;
    case Expr::Func:
        if (isAggregateName(e.name) || e.name == QLatin1String("update"))
            return;
        break;
    default:
        break;
    }
    // a date part (DATEPART(day, x)) names no column
    const bool datePart = e.kind == Expr::Func &&
                          (e.name == QLatin1String("datepart") || e.name == QLatin1String("datename") ||
                           e.name == QLatin1String("dateadd") || e.name == QLatin1String("datediff"));
    // a grouped expression as a whole; trial compiles leave the binds as they were
    const int binds = m_binds.size();
    auto restore = [&] {
        m_binds.resize(binds);
        m_sources.resize(binds);
    };
    if (!groups.isEmpty()) {
        try {
            const bool grouped = groups.contains(expr(e, scope).sql);
            restore();
            if (grouped)
                return;
        } catch (const SqlError &) {
            restore();
        }
    }
    if (e.kind == Expr::Column) {
        // a column of an outer query is a constant here
        Scope local = scope;
        local.outer = nullptr;
        try {
            column(e, local);
        } catch (const SqlError &) {
            return;
        }
        raise(8120, QStringLiteral("选择列表中的列 '%1' 无效，因为该列没有包含在聚合函数或 GROUP BY 子句中。").arg(e.parts.join(u'.')));
    }
    for (size_t i = datePart ? 1 : 0; i < e.args.size(); ++i)
        if (e.args[i])
            checkGrouped(*e.args[i], scope, groups);
    if (e.elseExpr)
        checkGrouped(*e.elseExpr, scope, groups);
}

QString Compiler::orderClause(const std::vector<OrderItem> &order, const QStringList &names,
                              const std::vector<Typed> &items, Scope *scope, QStringList *terms)
{
    QStringList out;
    for (const OrderItem &o : order) {
        QString term, outside;
        const Expr &e = *o.expr;
        if (e.kind == Expr::Literal) {
            if (const auto *i = std::get_if<qint64>(&e.value.data)) {
                if (*i < 1 || *i > qint64(items.size()))
                    raise(108, QStringLiteral("ORDER BY 位置号 %1 超出了选择列表中项数的范围。").arg(*i));
                term = QString::number(*i);
                outside = QStringLiteral("c%1").arg(*i - 1);
                if (isTextType(items[*i - 1].type.type))
                    outside += QStringLiteral(" COLLATE TSQL");
            } else {
                raise(408, QStringLiteral("在 ORDER BY 列表中遇到了一个常量表达式。"));
            }
        } else if (e.kind == Expr::Column && e.parts.size() == 1) {
            int found = -1;
            for (int i = 0; i < names.size(); ++i)
                if (names[i].compare(e.parts[0], Qt::CaseInsensitive) == 0) {
                    found = i;
                    break;
                }
            if (found >= 0) {
                term = QString::number(found + 1);
                if (isTextType(items[found].type.type) && !items[found].isColumn)
                    term = QStringLiteral("c%1 COLLATE TSQL").arg(found);
                outside = QStringLiteral("c%1").arg(found);
                if (isTextType(items[found].type.type))
                    outside += QStringLiteral(" COLLATE TSQL");
            }
        }
        if (term.isEmpty()) {
            if (!scope)
                raise(104, QStringLiteral("如果语句中包含 UNION、INTERSECT 或 EXCEPT 运算符，则 ORDER BY 项必须出现在选择列表中。"));
            Typed t = expr(e, *scope);
            term = t.sql;
            if (isTextType(t.type.type))
                term = u'(' + term + QStringLiteral(") COLLATE TSQL");
        }
        if (o.desc)
            term += QStringLiteral(" DESC");
        out << term;
        if (terms) // an expression: computed inside as kN (see query())
            *terms << (outside.isEmpty() ? QStringLiteral("k%1").arg(terms->size()) +
                                               (term.contains(QLatin1String(" COLLATE TSQL")) ? QStringLiteral(" COLLATE TSQL") : QString())
                                         : outside) +
                          (o.desc ? QStringLiteral(" DESC") : QString());
        if (terms && outside.isEmpty())
            m_tieKeys << (o.desc ? term.chopped(5) : term);
        else if (terms)
            m_tieKeys << QString();
    }
    return QStringLiteral(" ORDER BY ") + out.join(QStringLiteral(", "));
}

CompiledQuery Compiler::query(const Query &qr, Scope *outer, bool exposeRowids)
{
    if (++m_depth > 64)
        raise(8621, QStringLiteral("查询嵌套过深。"));
    struct DepthGuard { int &d; ~DepthGuard() { --d; } } guard{m_depth};
    if (!qr.recursiveName.isEmpty())
        return recursiveQuery(qr);
    CompiledQuery out;
    const bool single = qr.cores.size() == 1;
    std::vector<CoreParts> cores;
    for (size_t i = 0; i < qr.cores.size(); ++i)
        cores.push_back(core(qr.cores[i], outer, single ? &qr.orderBy : nullptr, exposeRowids && single));
    const int n = int(cores[0].items.size());
    for (size_t i = 1; i < cores.size(); ++i)
        if (int(cores[i].items.size()) != n)
            raise(205, QStringLiteral("使用 UNION、INTERSECT 或 EXCEPT 运算符合并的所有查询必须在其目标列表中有相同数目的表达式。"));
    // the type of each output column
    std::vector<TypeInfo> types;
    for (int k = 0; k < n; ++k) {
        TypeInfo t = cores[0].items[k].type;
        for (size_t i = 1; i < cores.size(); ++i)
            t = commonType(t, cores[i].items[k].type);
        types.push_back(t);
    }
    QStringList sqls;
    for (size_t i = 0; i < cores.size(); ++i) {
        QStringList cols;
        for (int k = 0; k < n; ++k) {
            const Typed &it = cores[i].items[k];
            QString s = single ? it.sql : convert(it, types[k]);
            cols << s + QStringLiteral(" AS c%1").arg(k);
        }
        if (single)
            for (int r = 0; r < cores[i].rids.size(); ++r) {
                cols << cores[i].rids[r].second + QStringLiteral(" AS r%1").arg(r);
                out.rids.push_back({cores[i].rids[r].first, QStringLiteral("r%1").arg(r)});
            }
        QString sql = cores[i].head + cols.join(QStringLiteral(", ")) + cores[i].tail;
        if (single && !cores[i].top.isEmpty()) {
            // TOP n WITH TIES: the rows ranked n or better by the ORDER BY
            QStringList keys, outerCols;
            for (int k = 0; k < cores[i].tieKeys.size(); ++k)
                if (!cores[i].tieKeys[k].isEmpty())
                    keys << cores[i].tieKeys[k] + QStringLiteral(" AS k%1").arg(k);
            for (int k = 0; k < n; ++k)
                outerCols << QStringLiteral("c%1").arg(k);
            for (int r = 0; r < cores[i].rids.size(); ++r)
                outerCols << QStringLiteral("r%1").arg(r);
            const QString inner = cores[i].head + (cols + keys).join(QStringLiteral(", ")) + cores[i].tail;
            sql = QStringLiteral("SELECT %1 FROM (SELECT *, rank() OVER (ORDER BY %2) AS __rank FROM (%3)) WHERE __rank <= %4 ORDER BY __rank")
                      .arg(outerCols.join(QStringLiteral(", ")), cores[i].orderTerms.join(QStringLiteral(", ")), inner, cores[i].top);
        } else if (single) {
            sql += cores[i].order + cores[i].limit;
        } else if (!cores[i].limit.isEmpty()) {
            sql = QStringLiteral("SELECT * FROM (") + sql + cores[i].limit + u')';
        }
        sqls << sql;
    }
    if (single) {
        out.sql = sqls[0];
    } else {
        QString sql = sqls[0];
        for (qsizetype i = 1; i < sqls.size(); ++i)
            sql += u' ' + qr.setOps[i - 1] + u' ' + sqls[i];
        if (!qr.orderBy.empty()) {
            std::vector<Typed> items;
            for (int k = 0; k < n; ++k) {
                Typed t = cores[0].items[k];
                t.type = types[k];
                items.push_back(t);
            }
            sql += orderClause(qr.orderBy, cores[0].names, items, nullptr);
        }
        out.sql = sql;
    }
    out.updatable = single && !qr.cores[0].distinct && qr.cores[0].groupBy.empty() && !cores[0].aggregate;
    for (int k = 0; k < n; ++k) {
        ColumnInfo ci;
        const Typed &it = cores[0].items[k];
        if (single && it.isColumn)
            ci = it.base;
        const bool plain = single && it.isColumn && !ci.baseTable.isEmpty();
        ci.name = cores[0].names[k];
        // a plain column is reported as declared; an expression as computed
        ci.type = plain ? it.base.type : types[k];
        ci.nullable = true;
        if (single && (it.isColumn || it.keepsNullability))
            ci.nullable = it.nullable;
        if (!plain) {
            ci.baseTable.clear();
            ci.baseSchema.clear();
            ci.baseColumn.clear();
            ci.isKey = false;
            ci.identity = false;
        }
        out.columns.push_back(ci);
        Typed ref;
        ref.sql = QStringLiteral("c%1").arg(k);
        ref.type = types[k];
        out.items.push_back(ref);
    }
    return out;
}

CompiledQuery Compiler::recursiveQuery(const Query &qr)
{
    Query anchor;
    anchor.cores.assign(qr.cores.begin(), qr.cores.begin() + qr.anchorCores);
    anchor.setOps.assign(qr.setOps.begin(), qr.setOps.begin() + (qr.anchorCores - 1));
    CompiledQuery out = query(anchor, nullptr);
    const int n = int(out.columns.size());
    RecursiveTable table;
    table.name = qr.recursiveName;
    table.sqlName = QStringLiteral("__cte%1").arg(++m_recursiveCount);
    for (int k = 0; k < n; ++k) {
        table.types.push_back(out.items[k].type);
        table.names << out.columns[k].name;
        // the recursive members' rows are computed, not read from a table
        out.columns[k].baseTable.clear();
        out.columns[k].baseSchema.clear();
        out.columns[k].baseColumn.clear();
        out.columns[k].isKey = false;
        out.columns[k].identity = false;
        out.columns[k].nullable = true;
    }
    QStringList columns, anchorColumns;
    for (int k = 0; k < n; ++k) {
        columns << QStringLiteral("c%1").arg(k);
        anchorColumns << QStringLiteral("__a.c%1").arg(k);
    }
    QStringList members{QStringLiteral("SELECT %1, 0 FROM (%2) AS __a").arg(anchorColumns.join(QStringLiteral(", ")), out.sql)};

    m_recursive.push_back(table);
    struct Pop { std::vector<RecursiveTable> &v; ~Pop() { v.pop_back(); } } pop{m_recursive};
    for (size_t i = qr.anchorCores; i < qr.cores.size(); ++i) {
        RecursiveTable &self = m_recursive.back();
        self.references = 0;
        const SelectCore &member = qr.cores[i];
        if (member.top)
            raise(461, QStringLiteral("递归公用表表达式“%1”的递归部分中不允许使用 TOP 运算符。").arg(table.name));
        if (member.distinct)
            raise(460, QStringLiteral("递归公用表表达式“%1”的递归部分中不允许使用 DISTINCT 运算符。").arg(table.name));
        CoreParts parts = core(member, nullptr, nullptr);
        if (parts.aggregate || !member.groupBy.empty() || member.having)
            raise(467, QStringLiteral("递归公用表表达式“%1”的递归部分中不允许使用 GROUP BY、HAVING 或聚合函数。").arg(table.name));
        if (int(parts.items.size()) != n)
            raise(205, QStringLiteral("使用 UNION、INTERSECT 或 EXCEPT 运算符合并的所有查询必须在其目标列表中有相同数目的表达式。"));
        // The anchor gives the columns' types; a recursive row takes them.
        QStringList cols;
        for (int k = 0; k < n; ++k)
            cols << convert(parts.items[k], table.types[k]);
        const QString level = q(self.selfAlias) + QStringLiteral(".__lvl");
        cols << (qr.maxRecursion == 0
                     ? level + QStringLiteral(" + 1")
                     : QStringLiteral("CASE WHEN %1 >= %2 THEN __err(530, '语句被终止。完成执行语句前已用完最大递归 %2。') ELSE %1 + 1 END")
                           .arg(level).arg(qr.maxRecursion));
        members << parts.head + cols.join(QStringLiteral(", ")) + parts.tail;
    }
    out.sql = QStringLiteral("WITH RECURSIVE %1(%2, __lvl) AS (%3) SELECT %2 FROM %1")
                  .arg(q(table.sqlName), columns.join(QStringLiteral(", ")), members.join(QStringLiteral(" UNION ALL ")));
    out.updatable = false;
    return out;
}

QString Compiler::subquerySql(const Query &qr, Scope &scope, TypeInfo *type)
{
    CompiledQuery sub = query(qr, &scope);
    if (type) {
        if (sub.columns.size() != 1)
            raise(116, QStringLiteral("当没有用 EXISTS 引入子查询时，在选择列表中只能指定一个表达式。"));
        *type = sub.columns[0].type;
    }
    return sub.sql;
}

// ---------------------------------------------------------------------------------------------
// Expressions

Typed Compiler::condition(const Expr &e, Scope &scope)
{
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
    if (isTextType(common.type) && common.type != SqlType::UniqueIdentifier) {
        x = convert(a, common);
        y = convert(b, common);
        r.sql = u'(' + x + u' ' + op + u' ' + y + QStringLiteral(" COLLATE TSQL)");
    } else {
        TypeInfo t = common;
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
    if (ta == SqlType::Null && tb == SqlType::Null) {
        r.sql = QStringLiteral("NULL");
        r.type = intType();
        return r;
    }
    // text + text concatenates
    if (op == QLatin1String("+") && (isTextType(ta) || ta == SqlType::Null) &&
        (isTextType(tb) || tb == SqlType::Null)) {
        r.type = commonType(a.type, b.type);
        if (r.type.type == SqlType::Char)
            r.type.type = SqlType::VarChar;
        if (r.type.type == SqlType::NChar)
            r.type.type = SqlType::NVarChar;
        if (a.type.length < 0 || b.type.length < 0)
            r.type.length = -1;
        else
            r.type.length = qMin(qMax(1, a.type.length + b.type.length), isUnicodeType(r.type.type) ? 4000 : 8000);
        if (!m_host->concatNullYieldsNullOn()) { // SET CONCAT_NULL_YIELDS_NULL OFF: NULL is ''
            r.sql = QStringLiteral("(ifnull(%1, '') || ifnull(%2, ''))").arg(a.sql, b.sql);
            return r;
        }
        r.sql = binary(a.sql, a.prec, QStringLiteral("||"), b.sql, b.prec, PrecConcat);
        r.prec = PrecConcat;
        return r;
    }
    if (isBinaryType(ta) && isBinaryType(tb) && op == QLatin1String("+")) {
        r.type = makeType(SqlType::VarBinary, 8000);
        r.sql = QStringLiteral("CAST(%1 || %2 AS BLOB)").arg(a.sql, b.sql);
        return r;
    }
    // datetime +/- number: days
    if (isDateType(ta) || isDateType(tb)) {
        if (op != QLatin1String("+") && op != QLatin1String("-"))
            raise(8117, QStringLiteral("操作数数据类型 datetime 对于 %1 运算符无效。").arg(op));
        r.type = isDateType(ta) ? a.type : b.type;
        const TypeInfo dt = makeType(SqlType::DateTime);
        QString x = isDateType(ta) ? paren(a.sql, a.prec, PrecAtom) : convert(a, dt);
        QString y = isDateType(tb) ? paren(b.sql, b.prec, PrecAtom) : convert(b, dt);
        if (!isDateType(tb) && isFloatType(tb))
            y = QStringLiteral("CAST(round(%1 * %2) AS INTEGER)").arg(paren(b.sql, b.prec, PrecAtom)).arg(kTicksPerDay);
        r.sql = QStringLiteral("__dtcheck(%1 %2 %3)").arg(x, op, y);
        return r;
    }
    TypeInfo ca = a.type, cb = b.type;
    // text operands are converted to the number type of the other side
    if (isTextType(ta) && !isTextType(tb))
        ca = tb == SqlType::Null ? intType() : b.type;
    if (isTextType(tb) && !isTextType(ta))
        cb = ta == SqlType::Null ? intType() : a.type;
    if (isTextType(ta) && isTextType(tb))
        raise(8117, QStringLiteral("操作数数据类型 %1 对于 %2 运算符无效。").arg(a.type.name(), op));
    if (ca.type == SqlType::Null)
        ca = cb;
    if (cb.type == SqlType::Null)
        cb = ca;
    if (isBinaryType(ca.type) || isBinaryType(cb.type) || ca.type == SqlType::UniqueIdentifier)
        raise(8117, QStringLiteral("操作数数据类型 %1 对于 %2 运算符无效。").arg(a.type.name(), op));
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
        if (op == QLatin1String("^"))
            r.sql = QStringLiteral("((%1 | %2) - (%1 & %2))").arg(paren(A.sql, A.prec, PrecAtom), paren(B.sql, B.prec, PrecAtom));
        else
            r.sql = u'(' + paren(A.sql, A.prec, PrecAtom) + u' ' + op + u' ' + paren(B.sql, B.prec, PrecAtom) + u')';
        return r;
    }
    if (isFloatType(ca.type) || isFloatType(cb.type)) {
        r.type = (ca.type == SqlType::Real && cb.type == SqlType::Real) ? ca : makeType(SqlType::Float);
        const TypeInfo f = makeType(SqlType::Float);
        const QString x = convert(A, f), y = convert(B, f);
        const int px = x == A.sql ? A.prec : PrecAtom, py = y == B.sql ? B.prec : PrecAtom;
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
        if (r.type.type == SqlType::Bit || r.type.type == SqlType::TinyInt || r.type.type == SqlType::SmallInt)
            r.type = intType();
        // operands of the same chain go in unchecked
        auto operand = [&](const Typed &conv, const Typed &orig, int *prec) {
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
        r.sql = intOverflowCheck(r.unchecked, r.type);
        return r;
    }
    // exact numbers
    int p1, s1, p2, s2;
    decimalShape(ca, &p1, &s1);
    decimalShape(cb, &p2, &s2);
    const bool money = (ca.type == SqlType::Money || ca.type == SqlType::SmallMoney || isIntegerType(ca.type)) &&
                       (cb.type == SqlType::Money || cb.type == SqlType::SmallMoney || isIntegerType(cb.type));
    // an operand at the result's scale, in whatever form holds it
    auto scaled = [&](const Typed &x, const TypeInfo &shape, int scale) {
        Typed t = x;
        t.type = isExactType(shape.type) ? shape : decimalType(intPrecision(shape.type), 0);
        TypeInfo target = decimalType(qMin(38, intDigits(t.type) + scale), scale);
        if (isMoney(t.type.type) && scale == 4)
            target = t.type;
        const QString sql = convert(t, target);
        return QPair<QString, int>(sql, sql == t.sql ? t.prec : PrecAtom);
    };
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        r.type = money ? makeType(SqlType::Money) : decimalResult(qMax(p1 - s1, p2 - s2) + qMax(s1, s2) + 1, qMax(s1, s2));
        const int s = r.type.scale;
        const auto x = scaled(A, ca, s), y = scaled(B, cb, s);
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
        r.sql = QStringLiteral("__dmul(%1, %2, %3, %4)").arg(A.sql, B.sql).arg(s1 + s2 - r.type.scale).arg(formArgs(r.type));
        return r;
    }
    if (op == QLatin1String("/")) {
        r.type = money ? makeType(SqlType::Money)
                       : decimalResult(p1 - s1 + s2 + qMax(6, s1 + p2 + 1), qMax(6, s1 + p2 + 1));
        r.sql = QStringLiteral("__ddiv(%1, %2, %3, %4)").arg(A.sql, B.sql).arg(r.type.scale - s1 + s2).arg(formArgs(r.type));
        return r;
    }
    if (op == QLatin1String("%")) {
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
    TypeInfo type = makeType(SqlType::Null);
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
    r.type = type.type == SqlType::Null ? intType() : type;
    return r;
}

Typed Compiler::cast(const Expr &e, Scope &scope)
{
    Typed x = expr(*e.args[0], scope);
    int style = -1;
    if (e.args.size() > 1) {
        Scope empty;
        Typed s = expr(*e.args[1], empty);
        if (!s.literal || !std::holds_alternative<qint64>(s.constant.data))
            raise(8116, QStringLiteral("参数数据类型 %1 对于 convert 函数的参数 3 无效。").arg(s.type.name()));
        style = int(std::get<qint64>(s.constant.data));
    }
    Typed r;
    r.type = storageType(e.type);
    if (isTextType(e.type.type) && e.type.length == 0)
        r.type.length = 30;
    r.sql = convert(x, r.type, style);
    r.prec = r.sql == x.sql ? x.prec : PrecAtom;
    r.aggregate = x.aggregate;
    if (isDateType(x.type.type) && isTextType(r.type.type)) {
        // CONVERT(nvarchar(7), d, 120) gives "2024-03"
        if (style >= 0 && r.type.length > 0) {
            bool ok;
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
            r.sql = QStringLiteral("(sum(%1%2) / nullif(count(%1%2), 0))").arg(distinct, xs);
        } else if (isExactType(t)) {
            if (t == SqlType::Money || t == SqlType::SmallMoney)
                r.type = makeType(SqlType::Money);
            else
                r.type = decimalResult(38, qMax(x.type.scale, 6));
            r.sql = QStringLiteral("__ddiv(%4(%1%2), count(%1%2), %3, %5)")
                        .arg(distinct, xs).arg(r.type.scale - x.type.scale)
                        .arg(isMoney(t) ? QStringLiteral("sum") : QStringLiteral("__dsum"), formArgs(r.type));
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
    if (e.overOrder.empty() && n != QLatin1String("row_number"))
        raise(4112, QStringLiteral("函数“%1”必须有带 ORDER BY 的 OVER 子句。").arg(n));
    auto term = [&](const ExprP &x) {
        const Typed t = expr(*x, scope);
        return isTextType(t.type.type) ? u'(' + t.sql + QStringLiteral(") COLLATE TSQL") : t.sql;
    };
    QStringList partition, order;
    for (const ExprP &x : e.partition)
        partition << term(x);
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

Typed Compiler::expr(const Expr &e, Scope &scope)
{
    switch (e.kind) {
    case Expr::Literal: {
        Typed r;
        r.type = storageType(e.type);
        r.literal = true;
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
            x.unchecked.clear();
        } else if (e.op == QLatin1String("~")) {
            x.sql = QStringLiteral("(~ %1)").arg(paren(x.sql, x.prec, PrecAtom));
            x.unchecked.clear();
        }
        x.prec = PrecAtom;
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
        const bool unicode = isUnicodeType(a.type.type) || isUnicodeType(p.type.type) || isUnicodeType(esc.type.type);
        QString sql = QStringLiteral("__like(%1, %2, %3, %4)")
                          .arg(text(a), text(p), e.args.size() > 2 ? text(esc) : QStringLiteral("NULL"))
                          .arg(unicode ? 1 : 0);
        r.sql = e.negated ? QStringLiteral("(NOT %1)").arg(sql) : sql;
        return r;
    }
    case Expr::Between: {
        Typed a = expr(*e.args[0], scope);
        Typed lo = expr(*e.args[1], scope);
        Typed hi = expr(*e.args[2], scope);
        Typed ge = compare(QStringLiteral(">="), a, lo);
        Typed le = compare(QStringLiteral("<="), a, hi);
        Typed r;
        r.type = makeType(SqlType::Bit);
        r.aggregate = a.aggregate;
        r.sql = QStringLiteral("(%1%2 AND %3)").arg(e.negated ? QStringLiteral("NOT ") : QString(), ge.sql, le.sql);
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
        if (isExactType(t.type)) {
            t = exactCover({a.type});
            for (const Typed &x : items)
                t = exactCover({t, x.type});
        }
        QStringList parts;
        for (const Typed &x : items)
            parts << convert(x, t);
        QString left = convert(a, t);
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
        CompiledQuery sub = query(*e.query, &scope);
        if (sub.columns.size() != 1)
            raise(116, QStringLiteral("当没有用 EXISTS 引入子查询时，在选择列表中只能指定一个表达式。"));
        const TypeInfo t = commonType(a.type, sub.columns[0].type);
        QString left = convert(a, t);
        QString right = sub.sql;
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
        const bool single = sq.cores.size() == 1 && sq.cores[0].groupBy.empty() && !sq.cores[0].top &&
                            sq.cores[0].from.empty();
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
        raise(ErrSyntax, QStringLiteral("“*”附近有语法错误。"));
    }
    raise(ErrSyntax, QStringLiteral("语法错误。"));
}

} // namespace sqlserver
