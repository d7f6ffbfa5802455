/*
 * Looks up and edits the parts of a report before it is laid out. For sections and formulas, the
 * find methods return null for a missing name while section() and formula() throw Error. Their
 * names compare exactly, whereas column names ignore case.
 */
#include "Report.h"

namespace report {

// With duplicate names the first column wins; -1 means there is none.
int RowSource::indexOf(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// For a column spelled "Qty" in table Command, asking for "qty" gives "{Command.Qty}".
QString Table::fieldReference(const QString &field) const
{
    for (const Column &c : fields)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return u'{' + name + u'.' + c.name + u'}';
    throw Error(QStringLiteral("表 %1 中没有字段 %2。").arg(name, field));
}

Report::Report() = default;

Section &Report::section(const QString &name) const
{
    if (Section *s = findSection(name))
        return *s;
    throw Error(QStringLiteral("报表中没有节 %1。").arg(name));
}

Section *Report::findSection(const QString &name) const
{
    for (const auto &s : m_sections)
        if (s->name() == name)
            return s.get();
    return nullptr;
}

Section &Report::addSection(const QString &name, SectionKind kind, int group)
{
    if (findSection(name))
        throw Error(QStringLiteral("节名 %1 重复。").arg(name));
    // Sections are held by pointer, so references handed out earlier stay valid as the vector
    // grows. Each one points back to this report, which therefore has to stay at its address.
    m_sections.push_back(std::make_unique<Section>(name, kind, group));
    m_sections.back()->m_report = this;
    return *m_sections.back();
}

ReportObject *Report::findObject(const QString &name) const
{
    for (const auto &s : m_sections)
        if (ReportObject *o = s->findObject(name))
            return o;
    return nullptr;
}

FormulaField &Report::formula(const QString &name)
{
    for (FormulaField &f : m_formulas)
        if (f.name == name)
            return f;
    throw Error(QStringLiteral("报表中没有公式字段 %1。").arg(name));
}

const FormulaField *Report::findFormula(const QString &name) const
{
    for (const FormulaField &f : m_formulas)
        if (f.name == name)
            return &f;
    return nullptr;
}

// The reference points into the list, so use it before another formula is added.
FormulaField &Report::addFormula(const QString &name, const QString &text)
{
    for (FormulaField &f : m_formulas)
        if (f.name == name) {
            f.text = text;
            return f;
        }
    m_formulas.append({name, text});
    return m_formulas.last();
}

void Report::addSortField(const QString &fieldReference, int direction)
{
    // The check comes before the append, so a refused field leaves the list as it was.
    if (m_sortFields.size() >= MaxSortFields)
        throw Error(QStringLiteral("记录排序字段最多 %1 个。").arg(MaxSortFields));
    m_sortFields.append({fieldReference, direction});
}

void Report::setDataSource(const RowSource &rows)
{
    m_data = rows;
    // Only the fields are replaced; the table's name and log-on data stay. From here
    // fieldReference checks against the bound columns.
    m_table.fields = rows.columns;
}

} // namespace report
