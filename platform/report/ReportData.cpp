/*
 * Selects, sorts and groups the bound rows, then evaluates formulas and summaries over them. The
 * constructor filters the rows, sorts their indexes into m_order and stores the group values in
 * that order. Later calls take a record, which is a position in m_order and not a row index.
 * RecordContext answers the evaluator's requests for fields, formulas and sums by calling back
 * into ReportData. The report is held by reference, so it must outlive this object and keep the
 * same rows bound.
 */
#include "ReportData.h"

#include <algorithm>

namespace report {

namespace {

// Makes "{ @FU1 }" and "{@fu1}" compare equal.
QString normalised(const QString &reference)
{
    QString s = reference;
    s.remove(u' ');
    return s.toLower();
}

} // namespace

// Evaluation state for one record: the row of the data source, the record's place in the
// report order (for sums over its groups) and the formulas being evaluated (for cycles).
class RecordContext : public FormulaContext
{
public:
    // Record -1 stands for a row without a place in the order, as during selection and sorting.
    // Fields and formulas still work then, but sum throws.
    RecordContext(const ReportData &data, int record, int row)
        : m_data(data), m_record(record), m_row(row) {}

    Value fieldValue(const QString &table, const QString &field) override
    {
        return m_data.fieldOf(m_row, table, field);
    }

    Value formulaValue(const QString &name) override
    {
        const FormulaField *f = m_data.m_report.findFormula(name);
        if (!f)
            throw Error(QStringLiteral("公式错误：没有公式字段 {@%1}").arg(name));
        // The list holds the formulas now being evaluated, so a chain such as a, b, a throws at
        // the second a instead of recursing without end.
        if (m_active.contains(name))
            throw Error(QStringLiteral("公式错误：公式 {@%1} 引用了自身").arg(name));
        m_active.append(name);
        const Value v = m_data.parsed(f->text)->evaluate(*this);
        m_active.removeLast();
        return v;
    }

    // Adds up the expression over the whole report, or over the group that contains the current
    // record when a group is named. Nulls are skipped, so a range of nulls gives 0.
    Value sum(const FormulaNode &expression, const QString &group) override
    {
        if (m_record < 0)
            throw Error(QStringLiteral("公式错误：这里不能使用 Sum"));
        int first = 0;
        int end = m_data.recordCount();
        if (!group.isEmpty()) {
            const int level = m_data.groupLevelOf(group);
            if (level == 0)
                throw Error(QStringLiteral("公式错误：报表没有按 %1 分组").arg(group));
            std::tie(first, end) = m_data.groupRange(level, m_record);
        }
        double total = 0;
        for (int r = first; r < end; ++r) {
            // Each record gets its own context so that the expression reads that record's row.
            // Handing over the active names lets a formula that sums itself still be caught as a
            // cycle.
            RecordContext inner(m_data, r, m_data.m_order[r]);
            inner.m_active = m_active;
            const Value v = evaluateNode(expression, inner);
            if (v.isNull())
                continue;
            if (v.type != Value::Type::Number)
                throw Error(QStringLiteral("公式错误：Sum 的字段不是数字"));
            total += v.number;
        }
        return Value::fromNumber(total);
    }

private:
    const ReportData &m_data;
    int m_record;
    int m_row;
    QStringList m_active;
};

ReportData::ReportData(const Report &report) : m_report(report)
{
    const RowSource &rows = report.data();

    // Selection, on the rows as they were bound.
    std::vector<int> selected;
    const auto selection = parsed(report.recordSelectionFormula);
    for (int row = 0; row < rows.rows.size(); ++row) {
        RecordContext ctx(*this, -1, row);
        // A blank selection formula keeps every row.
        if (report.recordSelectionFormula.trimmed().isEmpty() || selection->evaluate(ctx).isTrue())
            selected.push_back(row);
    }

    // Sort keys: the groups, then the record sort fields.
    struct Key
    {
        std::shared_ptr<const Formula> formula;
        int direction;
    };
    // Group keys must come first: this puts records of one group next to each other, which
    // groupStarts and groupRange rely on, and makes the index of a key equal to that of its group.
    std::vector<Key> keys;
    for (const Group &g : report.groups)
        keys.push_back({parsed(g.condition), g.direction});
    for (const SortField &s : report.recordSortFields())
        keys.push_back({parsed(s.field), s.direction});

    // The keys of each selected row, by the row's index (the sort compares them often).
    std::vector<std::vector<Value>> values(size_t(rows.rows.size()));
    // Unselected rows keep an empty list; it is not read, since m_order holds selected rows only.
    for (int row : selected) {
        std::vector<Value> &v = values[size_t(row)];
        RecordContext ctx(*this, -1, row);
        for (const Key &k : keys)
            v.push_back(k.formula->evaluate(ctx));
    }
    m_order = selected;
    // Rows with equal keys keep their bound order because the sort is stable. With an ascending
    // group and a descending amount, (B,5), (A,3), (A,9) become (A,9), (A,3), (B,5).
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const auto &va = values[size_t(a)];
        const auto &vb = values[size_t(b)];
        for (size_t i = 0; i < keys.size(); ++i) {
            const int c = compareValues(va[i], vb[i]);
            if (c != 0)
                return keys[i].direction ? c > 0 : c < 0;
        }
        return false;
    });

    m_groupValues.resize(report.groups.size());
    for (size_t level = 0; level < size_t(report.groups.size()); ++level)
        for (int row : m_order)
            m_groupValues[level].push_back(values[size_t(row)][level]);
}

// Parses each distinct text once, as formulas are evaluated again for every record. If parsing
// throws, nothing is cached.
std::shared_ptr<const Formula> ReportData::parsed(const QString &text) const
{
    auto it = m_cache.find(text);
    if (it != m_cache.end())
        return it.value();
    auto f = Formula::parse(text);
    m_cache.insert(text, f);
    return f;
}

// Unknown table or column names throw even when there is no row. A row index out of range gives a
// default Value, and a row shorter than the column list is read as if the value were empty.
Value ReportData::fieldOf(int row, const QString &table, const QString &field) const
{
    const Table &t = m_report.table();
    if (table.compare(t.name, Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("公式错误：没有表 %1").arg(table));
    const RowSource &rows = m_report.data();
    const int column = rows.indexOf(field);
    if (column < 0)
        throw Error(QStringLiteral("公式错误：表 %1 中没有字段 %2").arg(table, field));
    if (row < 0 || row >= rows.rows.size())
        return {};
    const QVariantList &values = rows.rows[row];
    return Value::fromVariant(column < values.size() ? values[column] : QVariant(),
                              rows.columns[column].type);
}

// Levels count from 1, the outermost group; 0 means the report has no group on this condition.
int ReportData::groupLevelOf(const QString &condition) const
{
    const QString c = normalised(condition);
    for (int i = 0; i < m_report.groups.size(); ++i)
        if (normalised(m_report.groups[i].condition) == c)
            return i + 1;
    return 0;
}

// A group also starts when a group outside it changes: from (A,x) to (B,x) level 2 starts anew
// although x is the same.
bool ReportData::groupStarts(int level, int record) const
{
    if (record == 0)
        return true;
    for (int l = 1; l <= level; ++l)
        if (compareValues(m_groupValues[l - 1][record], m_groupValues[l - 1][record - 1]) != 0)
            return true;
    return false;
}

bool ReportData::groupEnds(int level, int record) const
{
    // Testing for the last record first keeps record + 1 within the stored group values.
    return record == recordCount() - 1 || groupStarts(level, record + 1);
}

// Returns the range as first and one past the last. If groups start at records 0, 2 and 5, record
// 3 gives {2, 5}.
std::pair<int, int> ReportData::groupRange(int level, int record) const
{
    int first = record;
    while (first > 0 && !groupStarts(level, first))
        --first;
    int end = record + 1;
    while (end < recordCount() && !groupStarts(level, end))
        ++end;
    return {first, end};
}

Value ReportData::evaluate(const QString &formula, int record) const
{
    // A record out of range, as in a report without rows, is evaluated without a row: constants
    // still work, while Sum throws.
    const int row = record >= 0 && record < recordCount() ? m_order[record] : -1;
    RecordContext ctx(*this, row < 0 ? -1 : record, row);
    return parsed(formula)->evaluate(ctx);
}

// Level 0 or a negative record covers the whole report, otherwise the group around the record.
// Nulls are left out of both results: 4, null, 6 give a sum of 10 and a count of 2. Only a sum
// demands numbers; counting accepts values of other types.
Value ReportData::summary(const ReportObject &object, int level, int record) const
{
    int first = 0;
    int end = recordCount();
    if (level > 0 && record >= 0)
        std::tie(first, end) = groupRange(level, record);
    const auto f = parsed(object.field);
    double total = 0;
    int count = 0;
    for (int r = first; r < end; ++r) {
        RecordContext ctx(*this, r, m_order[r]);
        const Value v = f->evaluate(ctx);
        if (v.isNull())
            continue;
        ++count;
        if (object.summaryKind == SummaryKind::Sum) {
            if (v.type != Value::Type::Number)
                throw Error(QStringLiteral("汇总字段 %1 不是数字").arg(object.field));
            total += v.number;
        }
    }
    return Value::fromNumber(object.summaryKind == SummaryKind::Sum ? total : count);
}

} // namespace report
