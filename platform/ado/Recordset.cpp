#include "ado/Recordset.h"

#include "ado/Connection.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

namespace ado {

struct Recordset::Pending
{
    QVector<ResultData> results; // the result sets after this one
};

namespace {

QString quoteName(QString name)
{
    name.replace(QLatin1String("]"), QLatin1String("]]"));
    return u'[' + name + u']';
}

Error concurrencyError()
{
    return Error(DB_E_CONCURRENCYVIOLATION,
                 QStringLiteral("找不到要更新的行。自上次读取以来，某些值可能已被更改。"), 0,
                 QStringLiteral("Microsoft Cursor Engine"));
}

Error rowMissingError()
{
    return Error(DB_E_CONCURRENCYVIOLATION,
                 QStringLiteral("行的键值已在数据存储中被更改或删除。"), 0,
                 QStringLiteral("Microsoft Cursor Engine"));
}

Error ambiguousRowError()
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

QVector<TableGroup> tableGroups(const QVector<ColumnMeta> &columns)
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
bool comparable(const ColumnMeta &c)
{
    return !isLongType(c.type);
}

// Text sorting as the Chinese locale sorts: pinyin for Chinese, without regard to case; digits
// and Latin letters before Chinese, as the server orders them.
QCollator &textCollator()
{
    thread_local QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

std::shared_ptr<Recordset> Recordset::create()
{
    return std::shared_ptr<Recordset>(new Recordset());
}

Recordset::~Recordset() = default;

std::shared_ptr<Recordset> Recordset::fromBatch(std::shared_ptr<Connection> connection,
                                                const QString &source, BatchOutput output,
                                                LockTypeEnum lockType)
{
    auto rs = create();
    rs->m_connection = std::move(connection);
    rs->m_source = source;
    rs->m_lockType = lockType;
    if (output.results.isEmpty())
        return rs;
    ResultData first = std::move(output.results.front());
    output.results.removeFirst();
    rs->load(std::move(first));
    if (!output.results.isEmpty()) {
        rs->m_pending = std::make_shared<Pending>();
        rs->m_pending->results = std::move(output.results);
    }
    return rs;
}

void Recordset::load(ResultData data)
{
    m_columns = std::move(data.columns);
    m_store = std::move(data.rows);
    m_touched.clear();
    m_open = true;
    m_editRow = -1;
    m_deletedRow = -1;
    m_editMode = adEditNone;
    // Sort and Filter survive a Requery when the fields still fit them.
    try {
        m_sortKeys = parseSort(m_sortText, [this](const QString &n) { return fieldIndex(n); });
    } catch (const Error &) {
        m_sortText.clear();
        m_sortKeys.clear();
    }
    try {
        m_filter = Criteria::parse(m_filterText, [this](const QString &n) { return fieldIndex(n); },
                                   [this](int f) { return m_columns[f].type; });
    } catch (const Error &) {
        m_filterText.clear();
        m_filter = Criteria();
    }
    rebuildView(false);
}

void Recordset::Open(const QString &source, std::shared_ptr<Connection> connection,
                     CursorTypeEnum cursorType, LockTypeEnum lockType)
{
    if (m_open)
        throw Error::fromAdo(adErrObjectOpen);
    if (!connection)
        throw Error::fromAdo(adErrObjectClosed);
    BatchOutput out = connection->run(source);
    m_connection = std::move(connection);
    m_source = source;
    m_cursorType = cursorType;
    m_lockType = lockType;
    m_sortText.clear();
    m_filterText.clear();
    m_pending.reset();
    if (out.results.isEmpty())
        return;
    ResultData first = std::move(out.results.front());
    out.results.removeFirst();
    load(std::move(first));
    if (!out.results.isEmpty()) {
        m_pending = std::make_shared<Pending>();
        m_pending->results = std::move(out.results);
    }
}

void Recordset::Close()
{
    requireOpen();
    m_open = false;
    m_store = RowStore();
    m_touched.clear();
    m_view.clear();
    m_columns.clear();
    m_pos = 0;
    m_afterDelete = false;
    m_editRow = -1;
    m_deletedRow = -1;
    m_editMode = adEditNone;
    m_sortText.clear();
    m_sortKeys.clear();
    m_filterText.clear();
    m_filter = Criteria();
    m_pending.reset();
}

void Recordset::setLockType(LockTypeEnum lockType)
{
    if (m_open)
        throw Error::fromAdo(adErrObjectOpen);
    m_lockType = lockType;
}

// ---------------------------------------------------------------------------------------------
// Position

void Recordset::requireOpen() const
{
    if (!m_open)
        throw Error::fromAdo(adErrObjectClosed);
}

bool Recordset::hasCurrent() const
{
    return m_open && !m_afterDelete && m_pos >= 0 && m_pos < qint64(m_view.size());
}

void Recordset::requireCurrent() const
{
    requireOpen();
    if (!hasCurrent())
        throw Error::fromAdo(adErrNoCurrentRecord);
}

void Recordset::requireUpdatable() const
{
    requireOpen();
    if (m_lockType == adLockReadOnly)
        throw Error::fromAdo(adErrFeatureNotAvailable);
}

const Recordset::Row *Recordset::touched(int row) const
{
    if (m_touched.empty())
        return nullptr;
    const auto it = m_touched.find(row);
    return it == m_touched.end() ? nullptr : &it->second;
}

Recordset::Row &Recordset::touch(int row)
{
    auto it = m_touched.find(row);
    if (it == m_touched.end()) {
        Row r;
        r.values = m_store.row(row);
        it = m_touched.emplace(row, std::move(r)).first;
    }
    return it->second;
}

Variant Recordset::cell(int row, int field) const
{
    if (const Row *r = touched(row))
        return r->values.value(field);
    return m_store.value(row, field);
}

int Recordset::statusOf(int row) const
{
    const Row *r = touched(row);
    return r ? r->status : int(adRecUnmodified);
}

bool Recordset::goneOf(int row) const
{
    const Row *r = touched(row);
    return r && r->gone;
}

bool Recordset::BOF() const
{
    requireOpen();
    return m_view.empty() || m_pos < 0;
}

bool Recordset::EndOfFile() const
{
    requireOpen();
    return m_view.empty() || m_pos >= qint64(m_view.size());
}

void Recordset::leaveRecord()
{
    if (m_editMode == adEditNone)
        return;
    if (m_lockType != adLockBatchOptimistic && m_editRow >= 0)
        writeRow(m_editRow);
    m_editMode = adEditNone;
    m_editRow = -1;
}

void Recordset::MoveFirst()
{
    requireOpen();
    leaveRecord();
    m_afterDelete = false;
    m_pos = 0;
}

void Recordset::MoveLast()
{
    requireOpen();
    leaveRecord();
    m_afterDelete = false;
    m_pos = m_view.empty() ? 0 : qint64(m_view.size()) - 1;
}

void Recordset::MoveNext()
{
    requireOpen();
    if (!m_afterDelete && EndOfFile())
        throw Error::fromAdo(adErrNoCurrentRecord);
    leaveRecord();
    if (m_afterDelete)
        m_afterDelete = false;
    else
        ++m_pos;
}

void Recordset::MovePrevious()
{
    requireOpen();
    if (!m_afterDelete && BOF())
        throw Error::fromAdo(adErrNoCurrentRecord);
    leaveRecord();
    m_afterDelete = false;
    --m_pos;
}

void Recordset::Move(qint64 records, const Variant &start)
{
    requireOpen();
    qint64 base = m_pos;
    if (!start.isNullOrEmpty()) {
        setBookmark(start);
        base = m_pos;
    } else if (m_afterDelete && records > 0) {
        base = m_pos - 1;
    } else if (records != 0 && ((records < 0 && BOF()) || (records > 0 && EndOfFile()))) {
        throw Error::fromAdo(adErrNoCurrentRecord);
    }
    leaveRecord();
    m_afterDelete = false;
    const qint64 n = qint64(m_view.size());
    m_pos = std::clamp<qint64>(base + records, -1, n);
}

qint64 Recordset::AbsolutePosition() const
{
    requireOpen();
    if (m_view.empty())
        return adPosUnknown;
    if (m_pos < 0)
        return adPosBOF;
    if (m_pos >= qint64(m_view.size()))
        return adPosEOF;
    return m_pos + 1;
}

void Recordset::setAbsolutePosition(qint64 position)
{
    requireOpen();
    if (position < 1 || position > qint64(m_view.size()))
        throw Error::fromAdo(adErrInvalidArgument);
    leaveRecord();
    m_afterDelete = false;
    m_pos = position - 1;
}

qint64 Recordset::RecordCount() const
{
    requireOpen();
    return qint64(m_view.size());
}

Variant Recordset::Bookmark() const
{
    requireCurrent();
    return Variant(double(m_view[m_pos] + 1));
}

void Recordset::setBookmark(const Variant &bookmark)
{
    requireOpen();
    bool ok = false;
    const double d = bookmark.toDouble(&ok);
    const qint64 row = ok ? qint64(d) - 1 : -1;
    if (row < 0 || row >= rowTotal())
        throw Error::fromAdo(adErrInvalidArgument);
    const auto it = std::find(m_view.begin(), m_view.end(), int(row));
    if (it == m_view.end())
        throw Error::fromAdo(adErrInvalidArgument);
    leaveRecord();
    m_afterDelete = false;
    m_pos = it - m_view.begin();
}

Variant Recordset::valueAt(qint64 position, int field) const
{
    if (position < 0 || position >= qint64(m_view.size()) || field < 0 || field >= m_columns.size())
        return Variant();
    return cell(m_view[position], field);
}

QVector<Variant> Recordset::valuesOfAllRecords(int field) const
{
    QVector<Variant> values;
    if (field < 0 || field >= m_columns.size())
        return values;
    const int total = int(rowTotal());
    values.reserve(total);
    for (int i = 0; i < total; ++i) {
        if (const Row *r = touched(i); r && (r->gone || (r->status & adRecDeleted)))
            continue;
        values.push_back(cell(i, field));
    }
    return values;
}

int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Sort, Filter, Find

void Recordset::rebuildView(bool keepCurrent)
{
    const int current = keepCurrent && hasCurrent() ? m_view[m_pos] : -1;
    m_view.clear();
    const int total = int(rowTotal());
    m_view.reserve(size_t(total));
    for (int i = 0; i < total; ++i) {
        if (const Row *r = touched(i); r && (r->gone || (r->status & adRecDeleted)))
            continue;
        if (!m_filter.isEmpty() && !m_filter.matches([this, i](int f) { return cell(i, f); }))
            continue;
        m_view.push_back(i);
    }
    if (!m_sortKeys.isEmpty()) {
        // Sort keys, read out of the rows once per row: collation keys for the text fields,
        // the values for the others.
        QVector<std::vector<std::optional<QCollatorSortKey>>> textKeys(m_sortKeys.size());
        QVector<std::vector<char>> groups(m_sortKeys.size());
        QVector<std::vector<Variant>> plain(m_sortKeys.size());
        for (int k = 0; k < m_sortKeys.size(); ++k) {
            const int f = m_sortKeys[k].field;
            if (!isTextType(m_columns[f].type)) {
                plain[k].resize(size_t(total));
                for (int i : m_view)
                    plain[k][i] = cell(i, f);
                continue;
            }
            textKeys[k].resize(size_t(total));
            groups[k].resize(size_t(total));
            for (int i : m_view) {
                const Variant v = cell(i, f);
                if (v.isNullOrEmpty())
                    continue;
                const QString s = v.toString();
                textKeys[k][i] = textCollator().sortKey(s);
                groups[k][i] = (s.isEmpty() || s[0].unicode() < 128) ? 0 : 1;
            }
        }
        std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
            for (int k = 0; k < m_sortKeys.size(); ++k) {
                const SortKey &key = m_sortKeys[k];
                int c;
                if (!textKeys[k].empty()) {
                    const auto &ka = textKeys[k][a];
                    const auto &kb = textKeys[k][b];
                    if (!ka || !kb)
                        c = (ka ? 1 : 0) - (kb ? 1 : 0);
                    else if (groups[k][a] != groups[k][b])
                        c = groups[k][a] - groups[k][b];
                    else
                        c = ka->compare(*kb);
                } else {
                    c = Variant::compare(plain[k][a], plain[k][b]);
                }
                if (c != 0)
                    return key.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    m_afterDelete = false;
    m_pos = 0;
    if (current >= 0) {
        const auto it = std::find(m_view.begin(), m_view.end(), current);
        if (it != m_view.end())
            m_pos = it - m_view.begin();
    }
}

void Recordset::setSort(const QString &sort)
{
    requireOpen();
    QVector<SortKey> keys = parseSort(sort, [this](const QString &n) { return fieldIndex(n); });
    leaveRecord();
    m_sortText = sort.trimmed();
    m_sortKeys = std::move(keys);
    rebuildView(false);
}

Variant Recordset::Filter() const
{
    if (m_filterText.isEmpty())
        return Variant(int(adFilterNone), adInteger);
    return Variant(m_filterText, adBSTR);
}

void Recordset::setFilter(const QString &criteria)
{
    requireOpen();
    Criteria c = Criteria::parse(criteria, [this](const QString &n) { return fieldIndex(n); },
                                 [this](int f) { return m_columns[f].type; });
    leaveRecord();
    m_filterText = criteria.trimmed().isEmpty() ? QString() : criteria;
    m_filter = std::move(c);
    rebuildView(false);
}

void Recordset::setFilter(FilterGroupEnum group)
{
    if (group != adFilterNone)
        throw Error::fromAdo(adErrInvalidArgument);
    setFilter(QString());
}

void Recordset::Find(const QString &criteria, qint64 skipRecords, SearchDirectionEnum direction,
                     const Variant &start)
{
    requireOpen();
    const Criteria c = Criteria::parse(criteria, [this](const QString &n) { return fieldIndex(n); },
                                       [this](int f) { return m_columns[f].type; });
    qint64 base = m_pos;
    if (!start.isNullOrEmpty()) {
        setBookmark(start);
        base = m_pos;
    }
    leaveRecord();
    m_afterDelete = false;
    const qint64 n = qint64(m_view.size());
    auto matches = [&](qint64 p) {
        const int row = m_view[p];
        return c.matches([this, row](int f) { return cell(row, f); });
    };
    if (direction == adSearchForward) {
        for (qint64 p = std::max<qint64>(base, 0) + skipRecords; p < n; ++p) {
            if (p >= 0 && matches(p)) {
                m_pos = p;
                return;
            }
        }
        m_pos = n;
    } else {
        for (qint64 p = std::min<qint64>(base, n - 1) - skipRecords; p >= 0; --p) {
            if (p < n && matches(p)) {
                m_pos = p;
                return;
            }
        }
        m_pos = -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Edits

EditModeEnum Recordset::EditMode() const
{
    requireOpen();
    if (m_afterDelete)
        return adEditDelete;
    return m_editMode;
}

int Recordset::Status() const
{
    requireCurrent();
    return statusOf(currentIndex());
}

Variant Recordset::originalOf(int row, int field) const
{
    const Row *r = touched(row);
    if (r && !r->original.isEmpty())
        return r->original.value(field);
    return cell(row, field);
}

void Recordset::describeColumns()
{
    const bool unknown = std::any_of(m_columns.cbegin(), m_columns.cend(),
                                     [](const ColumnMeta &c) { return c.baseUnknown; });
    if (!unknown || !m_connection)
        return;
    m_connection->describeColumns(m_source, &m_columns);
    for (ColumnMeta &c : m_columns)
        c.baseUnknown = false;
    // The server named the keys: a table without one in the result is not guessed at by
    // its other columns.
    m_keyRequired = true;
}

void Recordset::setFieldValue(int field, const Variant &value)
{
    requireUpdatable();
    requireCurrent();
    describeColumns();
    const ColumnMeta &meta = m_columns[field];
    if (meta.baseTable.isEmpty() || meta.identity)
        throw Error::fromAdo(adErrFeatureNotAvailable, meta.name);
    Variant converted;
    if (!value.convertTo(meta.type, &converted))
        throw Error::fromAdo(adErrDataConversion, meta.name);
    if ((meta.type == adNumeric || meta.type == adDecimal) && !converted.isNullOrEmpty()
        && meta.numericScale >= 0 && meta.numericScale <= 38)
        converted = Variant(converted.toDecimal().rescaled(meta.numericScale), meta.type);
    Row &r = touch(currentIndex());
    if (!r.values[field].sameAs(converted)) {
        if (r.status == adRecUnmodified) {
            r.original = r.values;
            r.status = adRecModified;
        }
        r.values[field] = converted;
    }
    if (m_editMode == adEditNone) {
        m_editMode = adEditInProgress;
        m_editRow = m_view[m_pos];
    }
}

void Recordset::AddNew()
{
    requireUpdatable();
    describeColumns();
    leaveRecord();
    Row r;
    r.values.resize(m_columns.size());
    r.status = adRecNew;
    m_store.appendBlank();
    const int index = int(rowTotal()) - 1;
    m_touched[index] = std::move(r);
    m_view.push_back(index);
    m_pos = qint64(m_view.size()) - 1;
    m_afterDelete = false;
    m_editRow = index;
    m_editMode = adEditAdd;
}

void Recordset::Update()
{
    requireOpen();
    if (m_editMode == adEditNone)
        return;
    if (m_lockType != adLockBatchOptimistic)
        writeRow(m_editRow); // a failure keeps the edit in progress
    m_editMode = adEditNone;
    m_editRow = -1;
}

void Recordset::Update(const QString &field, const Variant &value)
{
    requireOpen();
    const int f = fieldIndex(field);
    if (f < 0)
        throw Error::fromAdo(adErrItemNotFound, field);
    Update(f, value);
}

void Recordset::Update(int field, const Variant &value)
{
    requireOpen();
    if (field < 0 || field >= m_columns.size())
        throw Error::fromAdo(adErrItemNotFound, QString::number(field));
    setFieldValue(field, value);
    Update();
}

void Recordset::forgetPending(Row &row)
{
    if (row.status & adRecNew) {
        row.gone = true;
    } else if (!row.original.isEmpty()) {
        row.values = row.original;
        row.original.clear();
    }
    row.status = row.gone ? row.status : adRecUnmodified;
}

void Recordset::CancelUpdate()
{
    requireOpen();
    int row = m_editRow;
    if (row < 0 && hasCurrent())
        row = m_view[m_pos];
    m_editMode = adEditNone;
    m_editRow = -1;
    if (row < 0)
        return;
    Row &r = touch(row);
    const bool wasNew = (r.status & adRecNew) != 0;
    forgetPending(r);
    if (wasNew) {
        const auto it = std::find(m_view.begin(), m_view.end(), row);
        if (it != m_view.end()) {
            const qint64 p = it - m_view.begin();
            m_view.erase(it);
            m_afterDelete = false;
            m_pos = p > 0 ? p - 1 : 0;
        }
    }
}

void Recordset::Delete(AffectEnum affect)
{
    requireUpdatable();
    describeColumns();
    QVector<int> rows;
    if (affect == adAffectCurrent) {
        requireCurrent();
        rows.append(m_view[m_pos]);
    } else {
        rows = QVector<int>(m_view.begin(), m_view.end());
    }
    m_editMode = adEditNone;
    m_editRow = -1;
    for (int ri : rows) {
        Row &r = touch(ri);
        if (r.status & adRecNew) {
            r.gone = true;
            continue;
        }
        const int before = r.status;
        r.status = adRecDeleted;
        if (m_lockType != adLockBatchOptimistic) {
            try {
                writeRow(ri);
            } catch (const Error &) {
                r.status = before;
                throw;
            }
        }
    }
    if (affect == adAffectCurrent) {
        const qint64 p = m_pos;
        m_view.erase(m_view.begin() + p);
        m_deletedRow = rows.front();
        m_afterDelete = true;
        m_pos = p;
    } else {
        m_view.clear();
        m_pos = 0;
        m_afterDelete = false;
    }
}

QVector<int> Recordset::affectedRows(AffectEnum affect) const
{
    QVector<int> rows;
    auto pending = [this](int i) {
        const Row *r = touched(i);
        return r && !r->gone && r->status != adRecUnmodified;
    };
    if (affect == adAffectCurrent) {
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
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

void Recordset::UpdateBatch(AffectEnum affect)
{
    requireOpen();
    const QVector<int> rows = affectedRows(affect);
    m_editMode = adEditNone;
    m_editRow = -1;
    if (rows.isEmpty())
        return;
    if (m_lockType == adLockReadOnly)
        throw Error::fromAdo(adErrFeatureNotAvailable);
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    auto guard = m_connection->lock();
    std::optional<Error> first;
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
    const auto found = m_touched.find(rowIndex);
    if (found == m_touched.end())
        return; // as it was read
    Row &r = found->second;
    if (r.gone || r.status == adRecUnmodified)
        return;
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    const QVector<TableGroup> groups = tableGroups(m_columns);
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
        if (withChanged && !r.original.isEmpty())
            for (int c : g.columns)
                if (!used.contains(c) && comparable(m_columns[c]) && !r.values[c].sameAs(r.original[c]))
                    used.append(c);
        for (int c : used) {
            const Variant orig = originalOf(rowIndex, c);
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
            QString sql = QStringLiteral("INSERT INTO ") + g.qualifiedName
                + (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                   : QStringLiteral(" (") + names.join(u',') + QStringLiteral(") VALUES (")
                                         + marks.join(u',') + u')');
            if (identityColumn >= 0)
                sql += QStringLiteral("; SELECT SCOPE_IDENTITY()"); // not a trigger's insert elsewhere
            const BatchOutput out = m_connection->run(sql, params);
            if (identityColumn >= 0 && !out.results.isEmpty() && !out.results[0].rows.isEmpty()) {
                Variant id;
                if (out.results[0].rows.value(0, 0).convertTo(m_columns[identityColumn].type, &id))
                    r.values[identityColumn] = id;
            }
        }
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
            if (r.original.isEmpty() || r.values[c].sameAs(r.original[c]))
                continue;
            sets << quoteName(m_columns[c].baseColumn) + QStringLiteral("=?");
            params.append(r.values[c].isEmpty() ? Variant::null() : r.values[c]);
        }
        if (sets.isEmpty())
            continue;
        QVector<Variant> whereParams;
        bool keyed = false;
        const QString where = condition(g, true, &whereParams, &keyed);
        if (!keyed)
            checkSingle(g, where, whereParams);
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
    const Row *known = touched(rowIndex);
    if (known && (known->gone || (known->status & adRecNew)))
        return;
    const QVector<TableGroup> groups = tableGroups(m_columns);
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
        for (int k = 0; k < g.columns.size() && k < row.size(); ++k)
            fetched[g.columns[k]] = row[k];
    }
    Row &r = touch(rowIndex);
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
        for (int i = 0; i < int(rowTotal()); ++i)
            rows.append(i);
    }
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    describeColumns();
    m_editMode = adEditNone;
    m_editRow = -1;
    auto guard = m_connection->lock();
    std::optional<Error> first;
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

void Recordset::Requery()
{
    requireOpen();
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    BatchOutput out = m_connection->run(m_source);
    m_pending.reset();
    if (out.results.isEmpty()) {
        Close();
        return;
    }
    ResultData first = std::move(out.results.front());
    out.results.removeFirst();
    load(std::move(first));
    if (!out.results.isEmpty()) {
        m_pending = std::make_shared<Pending>();
        m_pending->results = std::move(out.results);
    }
}

std::shared_ptr<Recordset> Recordset::NextRecordset(qint64 *recordsAffected)
{
    if (recordsAffected)
        *recordsAffected = -1;
    if (!m_pending || m_pending->results.isEmpty())
        return nullptr;
    BatchOutput rest;
    rest.results = m_pending->results;
    m_pending.reset();
    // Only the first result set of a text can be described: the others stay read only.
    for (ResultData &r : rest.results)
        for (ColumnMeta &c : r.columns)
            c.baseUnknown = false;
    return fromBatch(m_connection, m_source, std::move(rest), m_lockType);
}

// ---------------------------------------------------------------------------------------------
// Field, Fields

int Fields::Count() const
{
    return int(m_rs->m_columns.size());
}

Field Fields::Item(int index) const
{
    if (index < 0 || index >= m_rs->m_columns.size())
        throw Error::fromAdo(adErrItemNotFound, QString::number(index));
    return Field(m_rs, index);
}

Field Fields::Item(const QString &name) const
{
    const int i = m_rs->fieldIndex(name);
    if (i < 0)
        throw Error::fromAdo(adErrItemNotFound, name);
    return Field(m_rs, i);
}

int Fields::indexOf(const QString &name) const
{
    return m_rs->fieldIndex(name);
}

const ColumnMeta &Field::meta() const { return m_rs->m_columns[m_index]; }
QString Field::Name() const { return meta().name; }
DataType Field::Type() const { return meta().type; }
qint64 Field::DefinedSize() const { return meta().definedSize; }
int Field::Precision() const { return meta().precision; }
int Field::NumericScale() const { return meta().numericScale; }

Variant Field::Value() const
{
    m_rs->requireCurrent();
    return m_rs->cell(m_rs->currentIndex(), m_index);
}

void Field::setValue(const Variant &value)
{
    m_rs->setFieldValue(m_index, value);
}

Variant Field::OriginalValue() const
{
    m_rs->requireCurrent();
    return m_rs->originalOf(m_rs->currentIndex(), m_index);
}

Variant Field::UnderlyingValue() const
{
    m_rs->requireCurrent();
    const int row = m_rs->currentIndex();
    const Recordset::Row *r = m_rs->touched(row);
    return r && !r->underlying.isEmpty() ? r->underlying.value(m_index) : m_rs->originalOf(row, m_index);
}

} // namespace ado
