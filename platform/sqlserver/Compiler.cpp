// The binder and translator of queries (Compiler.h): bound values and literals, the common
// type of two types, names and the FROM clause, SELECT cores with their grouping, ordering and
// TOP, set operations and recursive common tables. Expressions: CompilerExpressions.cpp and
// CompilerFunctions.cpp.

#include "CompilerSupport.h"

#include "Functions.h"
#include "Values.h"

#include <cmath>
#include <limits>

namespace sqlserver {

using namespace support;

// Turns parsed T-SQL queries into SQLite text plus a list of bound values. query() drives the
// work: for each SELECT core, core() first compiles the FROM clause to fill a Scope, then resolves
// the select list, WHERE, GROUP BY and ORDER BY against it, and query() joins the pieces. Output
// columns are renamed c0, c1 and so on, and enclosing queries address them by those names. Values
// become numbered parameters whose numbers are positions in m_binds, so a fragment may be moved or
// repeated. Views, derived tables, subqueries and recursive members come back through query() or
// core(), with m_depth counting the nesting.
bool isAggregateName(const QString &n)
{
    // The comparison is case-sensitive, so a caller has to pass the name in lower case.
    return n == QLatin1String("count") || n == QLatin1String("count_big") ||
           n == QLatin1String("sum") || n == QLatin1String("avg") || n == QLatin1String("min") ||
           n == QLatin1String("max");
}

// ---------------------------------------------------------------------------------------------

void Compiler::bindAll(SqlStmt &stmt) const
{
    // SQLite numbers parameters from 1 while m_binds starts at 0, so m_binds[0] goes to ?1.
    for (int i = 0; i < m_binds.size(); ++i)
        stmt.bind(i + 1, m_binds[i]);
}

// Writes the value into the SQL itself instead of binding it. The value is first brought to the
// storage form of t, and the literal's kind follows from what that form holds: integer, real, text
// or blob.
QString Compiler::literalSql(const Value &v, const TypeInfo &t)
{
    const Stored s = toStored(v, t);
    if (std::holds_alternative<std::monostate>(s))
        return QStringLiteral("NULL");
    if (auto *i = std::get_if<qint64>(&s))
        return QString::number(*i);
    if (auto *f = std::get_if<double>(&s)) {
        // SQLite has no literal for infinity or NaN, so both become NULL.
        if (!std::isfinite(*f))
            return QStringLiteral("NULL");
        // 17 significant digits are enough to read the same double back.
        QString r = QString::number(*f, 'g', 17);
        // Without a point or exponent SQLite would read an integer and use integer division. So
        // 5.0, printed as "5", becomes "5.0", while "1e+20" is left as it is.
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

// Appends the value and returns a Typed that refers to it by number. m_sources and m_binds grow
// together, so one index describes the same parameter in both; code that shortens one must shorten
// the other.
Typed Compiler::bindValue(const Value &v, const TypeInfo &t, BindSource source)
{
    Typed r;
    r.type = t;
    source.type = t;
    m_sources.push_back(source);
    m_binds.push_back(toStored(v, t));
    // The size is taken after the push, which gives the 1-based number: the first value is ?1.
    r.sql = u'?' + QString::number(m_binds.size());
    return r;
}

// Finds the one type that can hold values of both operands. query() folds it over the arms of a
// set operation. The order of the tests matters, as the precedence rule at the end takes whatever
// the earlier branches leave.
TypeInfo Compiler::commonType(const TypeInfo &a, const TypeInfo &b)
{
    // An untyped NULL has no say in the result; the other operand's type wins unchanged.
    if (a.type == SqlType::Null)
        return b;
    if (b.type == SqlType::Null)
        return a;
    if (isTextType(a.type) && isTextType(b.type)) {
        TypeInfo t = typePrecedence(a.type) >= typePrecedence(b.type) ? a : b;
        if (t.type == SqlType::UniqueIdentifier)
            return t;
        // The result is Unicode if either side is, but fixed length only if both are. varchar(10)
        // with nchar(5) gives nvarchar(10).
        const bool unicode = isUnicodeType(a.type) || isUnicodeType(b.type);
        const bool fixed = (a.type == SqlType::Char || a.type == SqlType::NChar) &&
                           (b.type == SqlType::Char || b.type == SqlType::NChar);
        if (t.type == SqlType::Text || t.type == SqlType::NText)
            return t;
        t.type = unicode ? (fixed ? SqlType::NChar : SqlType::NVarChar)
                         : (fixed ? SqlType::Char : SqlType::VarChar);
        // A negative length means unbounded, and it wins over a number that qMax would otherwise
        // prefer.
        t.length = (a.length < 0 || b.length < 0) ? -1 : qMax(a.length, b.length);
        return t;
    }
    // Keeps the larger count of whole digits and the larger scale. For decimal(10,2) and
    // decimal(8,4) these are 8 and 4, so decimalResult gets precision 12 and scale 4. Two Money
    // operands are left out so that the result stays Money.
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
        // The integer counts as a number with no decimals. decimal(5,2) with an integer type of
        // precision 10 has max(3, 10) whole digits, which gives precision 12 and scale 2.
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
                // A table's own name counts only in a name of three or more parts. With two parts
                // the qualifier must be the alias, which is the table name when the query gave
                // none.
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
                    // One source adds at most one match, so matches counts sources, and a name
                    // repeated within one source resolves to its first column.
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
        // Once the qualifier names a source in this scope the search ends here. A missing column
        // is an error even if an outer scope has a source of the same alias with that column.
        if (qualifierFound)
            invalidColumn(colName);
    }
    if (!qualifier.isEmpty())
        raise(ErrMultiPart, QStringLiteral("无法绑定由多个部分组成的标识符“%1”。").arg(parts.join(u'.')));
    invalidColumn(colName);
}

// Describes a catalog table as a source. The column's type is used to compute with it, while base
// carries what is reported to the client about its origin.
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
        // A declared type of Null means that none was recorded apart from the working type, so
        // that one is reported.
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

// Compiles a view's query as a parenthesised subselect and describes its output as a source. The
// SQL goes out through sql, and the caller adds the returned source to its scope.
ScopeSource Compiler::viewSource(const Query &view, const QString &alias, bool exposeRowids, QString *sql)
{
    // The counter is shared with query(), so one level of view nesting raises it twice: here and
    // in the call below.
    if (++m_depth > 40)
        raise(217, QStringLiteral("超出了存储过程、函数、触发器或视图的最大嵌套层数(最大层数为 32)。"));
    struct DepthGuard { int &d; ~DepthGuard() { --d; } } guard{m_depth};
    // The null outer scope keeps the view from seeing columns of the query that uses it.
    CompiledQuery sub = query(view, nullptr, exposeRowids);
    ScopeSource src;
    src.alias = alias;
    src.table = alias;
    for (int i = 0; i < sub.columns.size(); ++i) {
        ScopeColumn c;
        c.name = sub.columns[i].name;
        // The type for computing comes from items; columns holds the type as reported, which may
        // be the declared one.
        c.type = sub.items[i].type;
        c.nullable = sub.columns[i].nullable;
        c.sql = q(alias) + QStringLiteral(".c%1").arg(i);
        c.base = sub.columns[i];
        src.columns.push_back(c);
    }
    // The inner query exposes its row ids as r0, r1 and so on; here they are addressed through the
    // view's alias, so r0 of view v becomes column r0 of v.
    for (const auto &r : sub.rids)
        src.rids.push_back({r.first, q(alias) + u'.' + r.second});
    *sql = u'(' + sub.sql + QStringLiteral(") AS ") + q(alias);
    return src;
}

// Returns the clause's SQL and appends the sources to scope in the order they are written. Callers
// must run it before they compile anything that names a column of these sources.
QString Compiler::from(const std::vector<TableRefP> &refs, Scope &scope, bool exposeRowids)
{
    QStringList parts;
    // A std::function, because the lambda calls itself for the two sides of a join.
    std::function<QString(const TableRefP &)> ref = [&](const TableRefP &r) -> QString {
        switch (r->kind) {
        case TableRef::Named: {
            // Tables are looked up first, so a view is considered only when no table answers to
            // the name.
            TableMetaP t = r->rowset.isEmpty() ? m_host->findTable(r->name) : m_host->openRowset(r->rowset);
            if (!t) {
                QString viewName;
                std::shared_ptr<const Query> view = m_host->findView(r->name, &viewName);
                if (!view)
                    raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(r->name.text()));
                const QString alias = r->alias.isEmpty() ? viewName : r->alias;
                // Sources are added one at a time, so comparing with those already in scope finds
                // a repeated alias before the new one goes in.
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
            // The row id travels with the table's key, so the reader of the result knows which
            // table it belongs to.
            if (exposeRowids)
                scope.sources.back().rids.push_back({m_host->tableKey(*t), q(alias) + QStringLiteral(".rowid")});
            return t->qualified() + QStringLiteral(" AS ") + q(alias);
        }
        case TableRef::Derived: {
            // A derived table is compiled without an outer scope, so it cannot refer to its
            // neighbours in the FROM clause. It exposes no row ids either.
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
                // Outer queries find the column by name, so an unnamed one is rejected. The
                // message counts from 1, the index from 0.
                if (c.name.isEmpty())
                    raise(8155, QStringLiteral("没有为“%1”的列 %2 指定任何列名称。").arg(r->alias, QString::number(i + 1)));
                src.columns.push_back(c);
            }
            scope.sources.push_back(src);
            return u'(' + sub.sql + QStringLiteral(") AS ") + q(r->alias);
        }
        case TableRef::Recursive: {
            RecursiveTable *self = nullptr;
            // Searched from the back, where the innermost table is, so a nested one hides an outer
            // one of the same name.
            for (auto it = m_recursive.rbegin(); it != m_recursive.rend() && !self; ++it)
                if (it->name.compare(r->name.name(), Qt::CaseInsensitive) == 0)
                    self = &*it;
            if (!self)
                raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(r->name.text()));
            // recursiveQuery() sets the count back to 0 before each member, so the limit of one
            // reference holds per member.
            if (++self->references > 1)
                raise(253, QStringLiteral("公用表表达式“%1”的递归成员具有多个递归引用。").arg(self->name));
            // recursiveQuery() needs this alias after core() returns, to address the level column
            // of the row being extended.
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
            // The two marks split the sources: [first, middle) came from the left side and
            // [middle, end) from the right. For a LEFT JOIN b alone they are 0 and 1, and
            // optional(1, 2) marks the columns of b.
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
            // The condition is compiled after both sides, since it names columns from either of
            // them.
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
    // This scope has no sources of its own, so the count cannot name a column of the query it
    // limits, though it can name one of an enclosing query.
    Scope empty;
    empty.outer = scope.outer;
    Typed t = expr(*top, empty);
    // SQLite's LIMIT takes a row count, so the percentage is worked out by a subquery and rounded
    // up: 10 percent of 25 rows is 2.5, which gives 3.
    if (percent) {
        const QString n = convert(t, makeType(SqlType::Float));
        return QStringLiteral(" LIMIT (SELECT CAST(ceil(count(*) * %1 / 100.0) AS INTEGER) FROM (%2))")
            .arg(n, countSql);
    }
    return QStringLiteral(" LIMIT ") + convert(t, makeType(SqlType::BigInt));
}

// Compiles one SELECT into pieces and leaves the joining to query(), which must still add the cN
// names, convert types and place the limit. orderBy is null for an arm of a set operation or a
// recursive member, whose ordering does not belong to the core.
Compiler::CoreParts Compiler::core(const SelectCore &c, Scope *outer, const std::vector<OrderItem> *orderBy,
                                   bool exposeRowids)
{
    CoreParts parts;
    Scope scope;
    scope.outer = outer;
    QString fromSql;
    // Comes first because the select list, WHERE and the rest are resolved against the sources it
    // adds.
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
            // No source was taken: either there is no FROM clause, or the qualifier matches no
            // alias.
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
        // An expression with neither alias, column name nor variable gets an empty name, which
        // keeps names in step with items.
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
        // The compiled SQL texts serve as the set of grouped expressions; checkGrouped() compares
        // select items with them as text.
        for (const ExprP &e : c.groupBy)
            g << expr(*e, scope).sql;
        groups = QSet<QString>(g.begin(), g.end());
        tail += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    // a grouped select list names only what is grouped, aggregated or constant (8120)
    if (!c.groupBy.empty() || parts.aggregate)
        for (const SelectItem &it : c.items) {
            // A star has no single expression to check, so it is refused outright beside GROUP BY.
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
        // orderClause() hands its keys back through this member, so it is emptied first and copied
        // out straight after.
        m_tieKeys.clear();
        parts.order = orderClause(*orderBy, parts.names, parts.items, &scope, c.topWithTies ? &parts.orderTerms : nullptr);
        parts.tieKeys = m_tieKeys;
    }
    // With ties the number of rows is not known beforehand, so the count goes to query() for a
    // filter on rank and no LIMIT is set.
    if (c.top && c.topWithTies) {
        Scope empty;
        empty.outer = scope.outer;
        parts.top = convert(expr(*c.top, empty), makeType(SqlType::BigInt));
    } else if (c.top) {
        // The tail is written a second time inside the counting subquery. Its parameters are
        // numbered, so both copies read the same values.
        parts.limit = topLimit(c.top, c.topPercent,
                               QStringLiteral("SELECT 1") + tail, scope);
    }
    return parts;
}

// Walks an expression from the top down and stops where a part is grouped, aggregated or constant.
// With GROUP BY a, an expression over a and b passes at a and raises 8120 at b.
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
        // What stands inside an aggregate need not be grouped, so its arguments are not visited.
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
    // Both lists are cut back together; values left over from a trial would belong to no SQL and
    // shift the numbers of later parameters.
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
            // A part that does not compile by itself is not an error here; the checks below go on
            // with its operands.
            restore();
        }
    }
    if (e.kind == Expr::Column) {
        // a column of an outer query is a constant here
        Scope local = scope;
        // With the outer link cut, the lookup succeeds only for a column of this query, and that
        // is the ungrouped case.
        local.outer = nullptr;
        try {
            column(e, local);
        } catch (const SqlError &) {
            return;
        }
        raise(8120, QStringLiteral("选择列表中的列 '%1' 无效，因为该列没有包含在聚合函数或 GROUP BY 子句中。").arg(e.parts.join(u'.')));
    }
    // The first argument of a date function is the part's name and would be taken for a column, so
    // it is skipped.
    for (size_t i = datePart ? 1 : 0; i < e.args.size(); ++i)
        if (e.args[i])
            checkGrouped(*e.args[i], scope, groups);
    if (e.elseExpr)
        checkGrouped(*e.elseExpr, scope, groups);
}

// Writes ORDER BY from three kinds of item: a position, an output name, or an expression compiled
// in scope. When terms is given, it also records how each term reads from outside the select, and
// m_tieKeys gains one entry per item.
QString Compiler::orderClause(const std::vector<OrderItem> &order, const QStringList &names,
                              const std::vector<Typed> &items, Scope *scope, QStringList *terms)
{
    QStringList out;
    for (const OrderItem &o : order) {
        QString term, outside;
        const Expr &e = *o.expr;
        if (e.kind == Expr::Literal) {
            if (const auto *i = std::get_if<qint64>(&e.value.data)) {
                // Positions count from 1 and output names from 0: ORDER BY 2 gives the term 2
                // inside and c1 outside.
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
                // A computed text has no column collation for a bare position to pick up, so the
                // term names the output column and states the collation.
                if (isTextType(items[found].type.type) && !items[found].isColumn)
                    term = QStringLiteral("c%1 COLLATE TSQL").arg(found);
                outside = QStringLiteral("c%1").arg(found);
                if (isTextType(items[found].type.type))
                    outside += QStringLiteral(" COLLATE TSQL");
            }
        }
        if (term.isEmpty()) {
            // A null scope marks the ordering of a set operation, where there is no single FROM
            // clause to resolve an expression in.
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
        // The size read here is the item's own index, so kN numbers match the positions in
        // m_tieKeys.
        if (terms) // an expression: computed inside as kN (see query())
            *terms << (outside.isEmpty() ? QStringLiteral("k%1").arg(terms->size()) +
                                               (term.contains(QLatin1String(" COLLATE TSQL")) ? QStringLiteral(" COLLATE TSQL") : QString())
                                         : outside) +
                          (o.desc ? QStringLiteral(" DESC") : QString());
        // The key is computed without its direction, so the five characters of " DESC" are cut. An
        // empty entry holds the place of an item that reads an output column: ORDER BY 1, a+b DESC
        // gives the terms c0 and k1 DESC, and keys for the second item only.
        if (terms && outside.isEmpty())
            m_tieKeys << (o.desc ? term.chopped(5) : term);
        else if (terms)
            m_tieKeys << QString();
    }
    return QStringLiteral(" ORDER BY ") + out.join(QStringLiteral(", "));
}

// Compiles a whole query: its cores, the common column types, then the SQL and the description of
// the result. outer is the scope a correlated subquery may look into, or null. Row ids are exposed
// for a single core only, since a row of a set operation has no one source row.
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
    // With several cores the ORDER BY belongs to the combined result, so the cores do not get it
    // and it is added after the last arm.
    for (size_t i = 0; i < qr.cores.size(); ++i)
        cores.push_back(core(qr.cores[i], outer, single ? &qr.orderBy : nullptr, exposeRowids && single));
    const int n = int(cores[0].items.size());
    for (size_t i = 1; i < cores.size(); ++i)
        if (int(cores[i].items.size()) != n)
            raise(205, QStringLiteral("使用 UNION、INTERSECT 或 EXCEPT 运算符合并的所有查询必须在其目标列表中有相同数目的表达式。"));
    // the type of each output column
    std::vector<TypeInfo> types;
    // Folds the types from left to right over the arms; a single core keeps its own types.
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
            // Arms of different types are stored differently, so each is converted to the common
            // type before SQLite compares or merges the rows.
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
            // Only expressions need a column of their own; the other ordering terms read a cN that
            // is already there.
            for (int k = 0; k < cores[i].tieKeys.size(); ++k)
                if (!cores[i].tieKeys[k].isEmpty())
                    keys << cores[i].tieKeys[k] + QStringLiteral(" AS k%1").arg(k);
            for (int k = 0; k < n; ++k)
                outerCols << QStringLiteral("c%1").arg(k);
            for (int r = 0; r < cores[i].rids.size(); ++r)
                outerCols << QStringLiteral("r%1").arg(r);
            const QString inner = cores[i].head + (cols + keys).join(QStringLiteral(", ")) + cores[i].tail;
            // rank() gives equal rows the same number and leaves a gap after them. For TOP 2 over
            // 10, 9, 9, 8 descending the ranks are 1, 2, 2, 4, so three rows pass. The outer list
            // names cN and rN alone, which keeps the kN keys and __rank out of the result. One
            // arg() call fills the places, so percent signs in the inserted SQL are not replaced
            // again.
            sql = QStringLiteral("SELECT %1 FROM (SELECT *, rank() OVER (ORDER BY %2) AS __rank FROM (%3)) WHERE __rank <= %4 ORDER BY __rank")
                      .arg(outerCols.join(QStringLiteral(", ")), cores[i].orderTerms.join(QStringLiteral(", ")), inner, cores[i].top);
        } else if (single) {
            sql += cores[i].order + cores[i].limit;
        } else if (!cores[i].limit.isEmpty()) {
            // SQLite accepts LIMIT only after the last arm of a compound select, so an arm with
            // its own limit is wrapped in a subselect.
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
            // Names come from the first core, but the types are the common ones, as they decide
            // whether a term needs the text collation.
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
        // Starts from the source column's description; the name, type and nullability are then set
        // for this query.
        if (single && it.isColumn)
            ci = it.base;
        // A column of a derived table or view may itself be computed. It then has no base table
        // and is reported like an expression.
        const bool plain = single && it.isColumn && !ci.baseTable.isEmpty();
        ci.name = cores[0].names[k];
        // a plain column is reported as declared; an expression as computed
        ci.type = plain ? it.base.type : types[k];
        ci.nullable = true;
        // Other expressions are reported as nullable, whatever their operands are.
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
        // Items refer to the output by cN and carry the working type, which can differ from the
        // declared type reported in columns.
        Typed ref;
        ref.sql = QStringLiteral("c%1").arg(k);
        ref.type = types[k];
        out.items.push_back(ref);
    }
    return out;
}

// Compiles the anchor cores as a query of their own, then each recursive member as an arm that
// reads the table under its SQLite name. A level column, 0 for anchor rows, is carried along to
// count the recursion.
CompiledQuery Compiler::recursiveQuery(const Query &qr)
{
    // recursiveName is not copied, so query() treats the anchor as an ordinary query instead of
    // returning here.
    Query anchor;
    anchor.cores.assign(qr.cores.begin(), qr.cores.begin() + qr.anchorCores);
    // n cores are joined by n - 1 operators, so anchorCores must be at least 1.
    anchor.setOps.assign(qr.setOps.begin(), qr.setOps.begin() + (qr.anchorCores - 1));
    CompiledQuery out = query(anchor, nullptr);
    const int n = int(out.columns.size());
    RecursiveTable table;
    table.name = qr.recursiveName;
    // The running number keeps the names apart when one statement holds several recursive tables,
    // even of the same name.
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
    // The anchor is wrapped as a subselect so that the level can be added once, even when it is
    // made of several cores.
    QStringList members{QStringLiteral("SELECT %1, 0 FROM (%2) AS __a").arg(anchorColumns.join(QStringLiteral(", ")), out.sql)};

    // The table must be on the stack before the members are compiled, because from() looks it up
    // there, and it must already have its types and names.
    m_recursive.push_back(table);
    // Takes the table off again on leaving, also when a member raises an error, so later lookups
    // do not find it.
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
        // There is no common type here: if the anchor's column is an integer type, a member's
        // value is converted to it.
        for (int k = 0; k < n; ++k)
            cols << convert(parts.items[k], table.types[k]);
        const QString level = q(self.selfAlias) + QStringLiteral(".__lvl");
        // The level is that of the row being extended. With a maximum of 100, a row at level 99
        // yields one at level 100, and extending that one raises error 530. A maximum of 0 means
        // no limit, so the test is left out.
        cols << (qr.maxRecursion == 0
                     ? level + QStringLiteral(" + 1")
                     : QStringLiteral("CASE WHEN %1 >= %2 THEN __err(530, '语句被终止。完成执行语句前已用完最大递归 %2。') ELSE %1 + 1 END")
                           .arg(level).arg(qr.maxRecursion));
        members << parts.head + cols.join(QStringLiteral(", ")) + parts.tail;
    }
    // The outer select lists the cN columns alone, which drops __lvl from the result.
    out.sql = QStringLiteral("WITH RECURSIVE %1(%2, __lvl) AS (%3) SELECT %2 FROM %1")
                  .arg(q(table.sqlName), columns.join(QStringLiteral(", ")), members.join(QStringLiteral(" UNION ALL ")));
    out.updatable = false;
    return out;
}

// Compiles a nested query with the current scope as its outer one, which allows correlated
// columns. A caller that passes type needs a single value, so exactly one column is required; with
// a null type the number of columns is not checked.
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

} // namespace sqlserver
