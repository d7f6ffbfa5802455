#pragma once
// What the Recordset's reading and writing halves share: quoting of names, the cursor engine's
// errors, and the grouping of a Recordset's columns by their base table.

#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QHash>
#include <QString>
#include <QVector>

namespace ado::recordset_detail {

inline QString quoteName(QString name)
{
    name.replace(QLatin1String("]"), QLatin1String("]]"));
    return u'[' + name + u']';
}

inline Error concurrencyError()
{
    return Error(DB_E_CONCURRENCYVIOLATION,
                 QStringLiteral("找不到要更新的行。自上次读取以来，某些值可能已被更改。"), 0,
                 QStringLiteral("Microsoft Cursor Engine"));
}

inline Error rowMissingError()
{
    return Error(DB_E_CONCURRENCYVIOLATION,
                 QStringLiteral("行的键值已在数据存储中被更改或删除。"), 0,
                 QStringLiteral("Microsoft Cursor Engine"));
}

inline Error ambiguousRowError()
{
    return Error(E_FAIL_HR, QStringLiteral("关键列信息不足，无法进行更新或刷新。"), 0,
                 QStringLiteral("Microsoft Cursor Engine"));
}

// The columns of one base table in a Recordset.
struct TableGroup
{
    QString qualifiedName; // [schema].[table]
    QVector<int> columns;
};

inline QVector<TableGroup> tableGroups(const QVector<ColumnMeta> &columns)
{
    QVector<TableGroup> groups;
    QHash<QString, int> byName;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnMeta &c = columns[i];
        if (c.baseTable.isEmpty() || c.baseColumn.isEmpty())
            continue;
        const QString name = c.baseSchema.isEmpty()
            ? quoteName(c.baseTable)
            : quoteName(c.baseSchema) + u'.' + quoteName(c.baseTable);
        const QString key = name.toLower();
        auto it = byName.find(key);
        if (it == byName.end()) {
            it = byName.insert(key, int(groups.size()));
            groups.append(TableGroup{name, {}});
        }
        groups[*it].columns.append(i);
    }
    return groups;
}

// Texts, ntexts and images cannot be compared with '='.
inline bool comparable(const ColumnMeta &c)
{
    return !isLongType(c.type);
}

} // namespace ado::recordset_detail
