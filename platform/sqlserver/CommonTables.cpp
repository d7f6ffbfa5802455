#include "CommonTables.h"

#include "Values.h"

namespace sqlserver {

namespace {

struct Inliner
{
    const std::vector<CommonTable> &tables;
    const CommonTable *inside = nullptr; // the table whose query is being prepared

    const CommonTable *find(const TableRef &r) const
    {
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
            if (t == inside)
                raise(ErrUnsupported, QStringLiteral("此服务器不支持 递归公用表表达式“%1”。").arg(t->name));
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

} // namespace

void inlineCommonTables(Stmt &s, const std::vector<CommonTable> &given)
{
    // each table may use the ones before it
    std::vector<CommonTable> tables;
    for (const CommonTable &t : given) {
        CommonTable prepared = t;
        prepared.query = std::make_shared<Query>(*withColumns(t));
        std::vector<CommonTable> scope = tables;
        scope.push_back(prepared);
        Inliner in{scope, &scope.back()};
        in.query(*prepared.query);
        tables.push_back(prepared);
    }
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
