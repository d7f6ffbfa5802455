// The write half of the Recordset: pending changes written to their base tables (UpdateBatch),
// given up (CancelBatch), and rows read again from the database (Resync).
#include "ado/Recordset.h"

#include "ado/Connection.h"
#include "ado/RecordsetSupport.h"

#include <algorithm>
#include <optional>

namespace ado {

using namespace recordset_detail;

// Collects the indexes of rows with a pending change, for UpdateBatch and CancelBatch. Rows
// already deleted in the database (gone) and unmodified ones are left out, so the result may be
// empty. Any affect value other than current or group means all touched rows.
QVector<int> Recordset::affectedRows(AffectEnum affect) const
{
    QVector<int> rows;
    auto pending = [this](int i) {
        const Row *r = touched(i);
        return r && !r->gone && r->status != adRecUnmodified;
    };
    if (affect == adAffectCurrent) {
        // The row being edited comes first, then the current row, then the one just deleted, which
        // is no longer current but can still have its delete written or undone.
        int row = m_editRow;
        if (row < 0 && hasCurrent())
            row = m_view[m_pos];
        if (row < 0 && m_afterDelete)
            row = m_deletedRow;
        if (row >= 0 && pending(row))
            rows.append(row);
    } else if (affect == adAffectGroup) {
        for (int i : m_view)
            if (pending(i))
                rows.append(i);
    } else {
        for (const auto &[i, r] : m_touched)
            if (pending(i))
                rows.append(i);
        // Sorted so that the rows are handled by ascending index, whatever order m_touched yields
        // them in.
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

void Recordset::UpdateBatch(AffectEnum affect)
{
    requireOpen();
    // Collected before the edit state is reset, because affectedRows reads m_editRow to find the
    // current row.
    const QVector<int> rows = affectedRows(affect);
    m_editMode = adEditNone;
    m_editRow = -1;
    // With nothing pending the call succeeds, even on a read-only Recordset or one without a
    // connection.
    if (rows.isEmpty())
        return;
    if (m_lockType == adLockReadOnly)
        throw Error::fromAdo(adErrFeatureNotAvailable);
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    // Held over the whole batch. writeRow takes the lock again, so it must allow nesting on one
    // thread.
    auto guard = m_connection->lock();
    std::optional<Error> first;
    // A failing row does not stop the others: it keeps its pending status, the remaining rows are
    // still tried, and the first error is thrown at the end.
    for (int ri : rows) {
        try {
            writeRow(ri);
        } catch (const Error &e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

void Recordset::CancelBatch(AffectEnum affect)
{
    requireOpen();
    const QVector<int> rows = affectedRows(affect);
    m_editMode = adEditNone;
    m_editRow = -1;
    for (int ri : rows) {
        Row &r = touch(ri);
        if (r.status & adRecDeleted) {
            // A row edited before it was deleted gets its saved values back. An empty original
            // means none were saved, so the values stay as they are.
            if (!r.original.isEmpty()) {
                r.values = r.original;
                r.original.clear();
            }
            r.status = adRecUnmodified;
        } else {
            forgetPending(r);
        }
    }
    rebuildView(true);
}

// Writes one row's pending change to its base tables.
void Recordset::writeRow(int rowIndex)
{
    // Sends a DELETE, INSERTs or UPDATEs depending on the status flags. The status is reset only
    // after the statements have succeeded, so an Error leaves the row pending.
    const auto found = m_touched.find(rowIndex);
    if (found == m_touched.end())
        return; // as it was read
    Row &r = found->second;
    if (r.gone || r.status == adRecUnmodified)
        return;
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    const QVector<TableGroup> groups = tableGroups(m_columns);
    // No column comes from a base table, for instance when all are expressions, so there is
    // nothing to write to.
    if (groups.isEmpty())
        throw Error::fromAdo(adErrFeatureNotAvailable);

    // The condition that finds the row as it was read: its key columns, or for a table whose key
    // is not in the Recordset all its comparable columns; with the changed columns' original
    // values, so that a change made by someone else since is noticed.
    auto condition = [&](const TableGroup &g, bool withChanged, QVector<Variant> *params, bool *keyed) {
        QStringList parts;
        QVector<int> used;
        for (int c : g.columns)
            if (m_columns[c].isKey)
                used.append(c);
        *keyed = !used.isEmpty();
        if (!*keyed && m_keyRequired)
            throw ambiguousRowError();
        if (!*keyed)
            for (int c : g.columns)
                if (comparable(m_columns[c]))
                    used.append(c);
        // Without a key, used already holds every comparable column, so this adds something only
        // for keyed tables. With key id 5 and name changed from 'a' to 'b', the condition is
        // [id]=? AND [name]=? with the parameters 5 and 'a'.
        if (withChanged && !r.original.isEmpty())
            for (int c : g.columns)
                if (!used.contains(c) && comparable(m_columns[c]) && !r.values[c].sameAs(r.original[c]))
                    used.append(c);
        for (int c : used) {
            const Variant orig = originalOf(rowIndex, c);
            // In SQL a comparison with NULL by '=' is never true, so a null needs IS NULL. It adds
            // no parameter, which keeps the question marks and params in step.
            if (orig.isNullOrEmpty()) {
                parts << quoteName(m_columns[c].baseColumn) + QStringLiteral(" IS NULL");
            } else {
                parts << quoteName(m_columns[c].baseColumn) + QStringLiteral("=?");
                params->append(orig);
            }
        }
        if (parts.isEmpty())
            throw ambiguousRowError(); // nothing to find the row by
        return parts.join(QStringLiteral(" AND "));
    };
    // For a table located without a key: exactly one row must answer the condition.
    auto checkSingle = [&](const TableGroup &g, const QString &where, const QVector<Variant> &params) {
        // Counted before the write, since a DELETE or UPDATE would otherwise hit every duplicate
        // of the row. No match means the row was changed or removed; two or more mean it cannot be
        // told apart.
        const BatchOutput out = m_connection->run(
            QStringLiteral("SELECT COUNT(*) FROM ") + g.qualifiedName + QStringLiteral(" WHERE ") + where, params);
        const qint64 n = out.results.isEmpty() ? 0 : out.results[0].rows.value(0, 0).toInt64();
        if (n == 0)
            throw concurrencyError();
        if (n > 1)
            throw ambiguousRowError();
    };
    // The statement's own count, read in its batch: the counts of what its triggers did come
    // with the rows affected too.
    const QString countQuery = QStringLiteral("; SELECT @@ROWCOUNT");
    // The count query comes last in the batch, so its result is the last one. Without a result the
    // first row count serves, and without that -1, which callers do not take for a conflict
    // because they test for 0.
    auto affected = [](const BatchOutput &out) {
        if (!out.results.isEmpty() && !out.results.last().rows.isEmpty())
            return out.results.last().rows.value(0, 0).toInt64();
        return out.rowCounts.isEmpty() ? qint64(-1) : out.rowCounts.first();
    };

    auto guard = m_connection->lock();
    if (r.status & adRecDeleted) {
        // Deleted from the table of the first updatable column only, so that a row of a join
        // does not take the rows of the other tables with it.
        const TableGroup &g = groups.front();
        QVector<Variant> params;
        bool keyed = false;
        const QString where = condition(g, true, &params, &keyed);
        if (!keyed)
            checkSingle(g, where, params);
        const BatchOutput out = m_connection->run(
            QStringLiteral("DELETE FROM ") + g.qualifiedName + QStringLiteral(" WHERE ") + where + countQuery, params);
        if (affected(out) == 0)
            throw concurrencyError();
        // From here on affectedRows, writeRow and resyncRow pass over this row.
        r.gone = true;
        r.original.clear();
        return;
    }
    if (r.status & adRecNew) {
        for (const TableGroup &g : groups) {
            QStringList names, marks;
            QVector<Variant> params;
            int identityColumn = -1;
            for (int c : g.columns) {
                // The server generates this value, so it is left out of the INSERT and read back
                // afterwards.
                if (m_columns[c].identity) {
                    identityColumn = c;
                    continue;
                }
                if (r.values[c].isEmpty())
                    continue; // never set: the column's default applies
                names << quoteName(m_columns[c].baseColumn);
                marks << QStringLiteral("?");
                params.append(r.values[c]);
            }
            // With a and b set this gives INSERT INTO [t] ([a],[b]) VALUES (?,?). With no value
            // set, an empty column list would be invalid SQL, hence DEFAULT VALUES.
            QString sql = QStringLiteral("INSERT INTO ") + g.qualifiedName
                + (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                   : QStringLiteral(" (") + names.join(u',') + QStringLiteral(") VALUES (")
                                         + marks.join(u',') + u')');
            if (identityColumn >= 0)
                sql += QStringLiteral("; SELECT SCOPE_IDENTITY()"); // not a trigger's insert elsewhere
            const BatchOutput out = m_connection->run(sql, params);
            if (identityColumn >= 0 && !out.results.isEmpty() && !out.results[0].rows.isEmpty()) {
                Variant id;
                // SCOPE_IDENTITY() returns a numeric, so it is converted to the column's own type
                // before it is stored.
                if (out.results[0].rows.value(0, 0).convertTo(m_columns[identityColumn].type, &id))
                    r.values[identityColumn] = id;
            }
        }
        // Only the identity is read back, so other columns left to their defaults hold null here.
        for (Variant &v : r.values)
            if (v.isEmpty())
                v = Variant::null();
        r.status = adRecUnmodified;
        r.original.clear();
        return;
    }
    // Modified.
    for (const TableGroup &g : groups) {
        QStringList sets;
        QVector<Variant> params;
        for (int c : g.columns) {
            // Only changed columns are set. An empty original means that no change was recorded.
            if (r.original.isEmpty() || r.values[c].sameAs(r.original[c]))
                continue;
            sets << quoteName(m_columns[c].baseColumn) + QStringLiteral("=?");
            params.append(r.values[c].isEmpty() ? Variant::null() : r.values[c]);
        }
        // In a join, a table whose columns are all unchanged gets no UPDATE.
        if (sets.isEmpty())
            continue;
        QVector<Variant> whereParams;
        bool keyed = false;
        const QString where = condition(g, true, &whereParams, &keyed);
        if (!keyed)
            checkSingle(g, where, whereParams);
        // The SET parameters must precede those of WHERE, as the question marks are filled in
        // order: 'b', then 5 and 'a' in a change of name from 'a' to 'b' at id 5.
        const BatchOutput out = m_connection->run(QStringLiteral("UPDATE ") + g.qualifiedName
                                                      + QStringLiteral(" SET ") + sets.join(u',')
                                                      + QStringLiteral(" WHERE ") + where + countQuery,
                                                  params + whereParams);
        if (affected(out) == 0)
            throw concurrencyError();
    }
    r.status = adRecUnmodified;
    r.original.clear();
    r.underlying.clear();
}

void Recordset::resyncRow(int rowIndex, ResyncEnum mode)
{
    // A new row is not in the database yet and a gone one no longer is, so neither can be read
    // again.
    const Row *known = touched(rowIndex);
    if (known && (known->gone || (known->status & adRecNew)))
        return;
    const QVector<TableGroup> groups = tableGroups(m_columns);
    // Starts from the latest known database values: underlying, then original, then the current
    // ones. Columns without a base table are not queried below and keep what is set here.
    QVector<Variant> fetched = !known ? m_store.row(rowIndex)
        : !known->underlying.isEmpty() ? known->underlying
        : known->original.isEmpty() ? known->values
        : known->original;
    for (const TableGroup &g : groups) {
        QStringList names;
        for (int c : g.columns)
            names << quoteName(m_columns[c].baseColumn);
        QStringList parts;
        QVector<Variant> params;
        bool keyed = false;
        for (int c : g.columns)
            if (m_columns[c].isKey) {
                keyed = true;
                // The original key, since a key changed but not yet written is unknown to the
                // database.
                const Variant orig = originalOf(rowIndex, c);
                parts << quoteName(m_columns[c].baseColumn) + (orig.isNullOrEmpty() ? QStringLiteral(" IS NULL") : QStringLiteral("=?"));
                if (!orig.isNullOrEmpty())
                    params.append(orig);
            }
        if (!keyed && m_keyRequired)
            throw ambiguousRowError();
        if (!keyed)
            for (int c : g.columns)
                if (comparable(m_columns[c])) {
                    // Without a key all comparable columns must still match, so a row that someone
                    // else changed in one of them is reported as missing.
                    const Variant orig = originalOf(rowIndex, c);
                    parts << quoteName(m_columns[c].baseColumn) + (orig.isNullOrEmpty() ? QStringLiteral(" IS NULL") : QStringLiteral("=?"));
                    if (!orig.isNullOrEmpty())
                        params.append(orig);
                }
        if (parts.isEmpty())
            throw ambiguousRowError();
        const BatchOutput out = m_connection->run(QStringLiteral("SELECT ") + names.join(u',')
                                                      + QStringLiteral(" FROM ") + g.qualifiedName
                                                      + QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")),
                                                  params);
        if (out.results.isEmpty() || out.results[0].rows.isEmpty())
            throw rowMissingError();
        if (!keyed && out.results[0].rows.rowCount() > 1)
            throw ambiguousRowError();
        const QVector<Variant> row = out.results[0].rows.row(0);
        // Results come in the order of g.columns: for columns 2 and 4, row[0] goes to fetched[2]
        // and row[1] to fetched[4].
        for (int k = 0; k < g.columns.size() && k < row.size(); ++k)
            fetched[g.columns[k]] = row[k];
    }
    // Touched only once every table has been read, so an error above leaves the row as it was.
    Row &r = touch(rowIndex);
    // Reading all values discards the pending change. Otherwise only underlying is replaced, and
    // the change stays pending against the same original.
    if (mode == adResyncAllValues) {
        r.values = fetched;
        r.original.clear();
        r.underlying.clear();
        r.status = adRecUnmodified;
    } else {
        r.underlying = fetched;
    }
}

void Recordset::Resync(AffectEnum affect, ResyncEnum resyncValues)
{
    requireOpen();
    QVector<int> rows;
    if (affect == adAffectCurrent) {
        requireCurrent();
        rows.append(m_view[m_pos]);
    } else if (affect == adAffectGroup) {
        rows = QVector<int>(m_view.begin(), m_view.end());
    } else {
        // Covers all rows, including those not in the view and those never touched.
        for (int i = 0; i < int(rowTotal()); ++i)
            rows.append(i);
    }
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    // resyncRow relies on the base tables and key flags in m_columns, so this comes before the
    // loop.
    describeColumns();
    m_editMode = adEditNone;
    m_editRow = -1;
    auto guard = m_connection->lock();
    std::optional<Error> first;
    // As in UpdateBatch, every row is tried and the first error is thrown after the loop; rows
    // read successfully keep their new values.
    for (int ri : rows) {
        try {
            resyncRow(ri, resyncValues);
        } catch (const Error &e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

} // namespace ado
