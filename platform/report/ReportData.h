#pragma once
// The data pipeline of a report: the bound rows filtered by the record selection formula,
// sorted by the groups and then by the record sort fields, split into groups; formulas,
// condition formulas and summaries evaluated for a record.

#include "Formula.h"
#include "Report.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

class ReportData
{
public:
    // Runs selection, sorting and grouping; throws report::Error for a formula that does not
    // parse or evaluate, or a sort field or group that names no field.
    explicit ReportData(const Report &report);

    int recordCount() const { return int(m_order.size()); }
    int groupCount() const { return int(m_report.groups.size()); }

    // Whether the group of `level` (1-based) starts or ends at the record: its value or the
    // value of an outer group changes there.
    bool groupStarts(int level, int record) const;
    bool groupEnds(int level, int record) const;
    // First and one-past-last record of the group of `level` holding the record.
    std::pair<int, int> groupRange(int level, int record) const;

    // A formula text evaluated for a record (-1: no record; field references then give null).
    Value evaluate(const QString &formula, int record) const;
    // A summary object for a record: over the group of `level`, or the whole report for 0.
    Value summary(const ReportObject &object, int level, int record) const;

    std::shared_ptr<const Formula> parsed(const QString &text) const;

private:
    friend class RecordContext;
    Value fieldOf(int row, const QString &table, const QString &field) const;
    int groupLevelOf(const QString &condition) const;

    const Report &m_report;
    std::vector<int> m_order;            // rows of the data source, in report order
    std::vector<std::vector<Value>> m_groupValues; // [level - 1][record]
    mutable QHash<QString, std::shared_ptr<const Formula>> m_cache;
};

} // namespace report
