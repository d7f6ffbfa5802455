/*
 * Expands the references to WITH tables in a statement by putting the tables' queries in their
 * place. Tables are prepared in the order given: a copy of the query gets its column names,
 * Inliner replaces the references in it, and markRecursive then checks and marks it if it refers
 * to itself. Later tables and the statement itself therefore take in queries that are already
 * expanded.
 */
#include "CommonTables.h"

#include "Values.h"

namespace sqlserver {

namespace {

// The vector is held by reference and inside is matched by address, so the vector must outlive the
// Inliner and not grow while it is in use.
struct Inliner
{
    const std::vector<CommonTable> &tables;
    const CommonTable *inside = nullptr; // the table whose query is being prepared

    const CommonTable *find(const TableRef &r) const
    {
        // A qualified name such as dbo.t is never taken for a common table.
        if (r.kind != TableRef::Named || r.name.parts.size() != 1)
            return nullptr;
        for (const CommonTable &t : tables)
            if (t.name.compare(r.name.name(), Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }

    void ref(TableRefP &r)
    {
        if (!r)
            return;
        if (const CommonTable *t = find(*r)) {
            if (t == inside) {
                auto self = std::make_shared<TableRef>(*r);
                self->kind = TableRef::Recursive;
                if (self->alias.isEmpty())
                    self->alias = t->name;
                r = self;
                return;
            }
            // The pointer is swapped for an edited copy, so other holders of the old node still
            // see a plain name. The query is shared, though: two references to t point at one
            // Query. It needs no descent, having been expanded when t was prepared.
            auto d = std::make_shared<TableRef>(*r);
            d->kind = TableRef::Derived;
            d->query = t->query;
            if (d->alias.isEmpty())
                d->alias = t->name;
            d->name = ObjectName();
            r = d;
            return;
        }
        ref(r->left);
        ref(r->right);
        expr(r->on);
        if (r->query)
            query(*r->query);
    }

    void expr(const ExprP &e)
    {
        if (!e)
            return;
        for (const ExprP &a : e->args)
            expr(a);
        expr(e->elseExpr);
        for (const ExprP &a : e->partition)
            expr(a);
        for (const ExprP &a : e->overOrder)
            expr(a);
        if (e->query)
            query(*e->query);
    }

    void query(Query &q)
    {
        for (SelectCore &c : q.cores) {
            for (TableRefP &r : c.from)
                ref(r);
            for (const SelectItem &it : c.items)
                expr(it.expr);
            expr(c.where);
            expr(c.having);
            expr(c.top);
            for (const ExprP &g : c.groupBy)
                expr(g);
        }
        for (const OrderItem &o : q.orderBy)
            expr(o.expr);
    }
};

// A column list names the items of the common table's query.
QueryP withColumns(const CommonTable &t)
{
    if (t.columns.isEmpty())
        return t.query;
    auto q = std::make_shared<Query>(*t.query);
    for (SelectCore &c : q->cores) {
        bool star = false;
        for (const SelectItem &it : c.items)
            star = star || it.star;
        if (star || c.items.size() != size_t(t.columns.size()))
            raise(8158, QStringLiteral("“%1”中指定的列多于或少于其查询的列。").arg(t.name));
        for (size_t i = 0; i < c.items.size(); ++i)
            c.items[i].alias = t.columns[int(i)];
    }
    return q;
}

bool refersToSelf(const TableRefP &r)
{
    return r && (r->kind == TableRef::Recursive || refersToSelf(r->left) || refersToSelf(r->right));
}

// A query that refers to itself: its anchor first, then the recursive members, joined to the
// anchor and to each other by UNION ALL, as the server requires.
void markRecursive(Query &q, const QString &name, int maxRecursion)
{
    // Index of the first member that refers to itself, and so the number of anchors: 2 for members
    // A, B, R, S when R is the first to do so.
    int anchors = -1;
    for (size_t i = 0; i < q.cores.size(); ++i) {
        bool self = false;
        for (const TableRefP &r : q.cores[i].from)
            self = self || refersToSelf(r);
        if (self && anchors < 0)
            anchors = int(i);
        if (!self && anchors >= 0)
            raise(246, QStringLiteral("在递归公用表表达式“%1”中，定位点成员必须位于递归成员之前。").arg(name));
    }
    if (anchors < 0)
        return;
    if (anchors == 0)
        raise(246, QStringLiteral("没有为递归查询“%1”指定定位点成员。").arg(name));
    // setOps[i] stands between members i and i + 1. With two anchors the check starts at 1, so the
    // operator between the anchors themselves is free. The test for 0 above keeps this start from
    // wrapping around.
    for (size_t i = anchors - 1; i < q.setOps.size(); ++i)
        if (q.setOps[i] != QLatin1String("UNION ALL"))
            raise(252, QStringLiteral("递归公用表表达式“%1”不包含顶级 UNION ALL 运算符。").arg(name));
    if (!q.orderBy.empty())
        raise(1033, QStringLiteral("除非另外还指定了 TOP，否则 ORDER BY 子句在视图、内联函数、派生表、子查询及公用表表达式中无效。"));
    q.recursiveName = name;
    q.anchorCores = anchors;
    q.maxRecursion = maxRecursion;
}

} // namespace

void inlineCommonTables(Stmt &s, const std::vector<CommonTable> &given, int maxRecursion)
{
    // each table may use the ones before it
    std::vector<CommonTable> tables;
    for (const CommonTable &t : given) {
        CommonTable prepared = t;
        prepared.query = std::make_shared<Query>(*withColumns(t));
        // Holds only the earlier tables and this one, so a name defined later stays an ordinary
        // table reference.
        std::vector<CommonTable> scope = tables;
        scope.push_back(prepared);
        Inliner in{scope, &scope.back()};
        in.query(*prepared.query);
        // Must follow the walk above, which creates the Recursive references it looks for.
        markRecursive(*prepared.query, prepared.name, maxRecursion);
        tables.push_back(prepared);
    }
    // With inside null, every match becomes a derived table, recursive tables included.
    Inliner in{tables};
    if (s.query)
        in.query(*s.query);
    for (TableRefP &r : s.from)
        in.ref(r);
    in.expr(s.where);
    for (auto &set : s.sets)
        in.expr(set.second);
    for (const auto &row : s.values)
        for (const ExprP &v : row)
            in.expr(v);
}

} // namespace sqlserver
