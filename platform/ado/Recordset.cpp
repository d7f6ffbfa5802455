/*
 * Holds all rows of one result set in memory and moves a cursor over a list of row indices, so
 * sorting and filtering reorder indices and leave the rows in place. Rows as read stay in a
 * compact store; the first edit or deletion of a row copies it into a map by row index, and reads
 * look in that map before the store. Opening, requerying and batch results go through load, which
 * resets the edit state and builds the view. Before the cursor moves, or the sort or filter
 * changes, leaveRecord ends the edit in progress, writing it unless the lock is batch optimistic.
 */
#include "ado/Recordset.h"

#include "ado/Connection.h"
#include "ado/RecordsetSupport.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

namespace ado {

struct Recordset::Pending
{
    // In batch order. NextRecordset hands them on to the Recordset it returns, so only one
    // Recordset of the chain holds the remaining results at a time.
    QVector<ResultData> results; // the result sets after this one
};

using namespace recordset_detail;

namespace {

// Text sorting as the Chinese locale sorts: pinyin for Chinese, without regard to case; digits
// and Latin letters before Chinese, as the server orders them.
QCollator &textCollator()
{
    // Each thread builds its own collator at its first sort and reuses it afterwards, so no
    // collator is shared between threads.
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
    // The constructor is private, so std::make_shared could not call it.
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
    // A batch without a result set gives a closed Recordset that still knows its connection and
    // source; Close or a move on it throws adErrObjectClosed.
    if (output.results.isEmpty())
        return rs;
    ResultData first = std::move(output.results.front());
    output.results.removeFirst();
    rs->load(std::move(first));
    if (!output.results.isEmpty()) {
        // m_pending stays null when nothing follows the first result set.
        rs->m_pending = std::make_shared<Pending>();
        rs->m_pending->results = std::move(output.results);
    }
    return rs;
}

// Replaces rows and columns and starts without edits. The columns must be in place before the sort
// and filter texts are parsed, because parsing looks up field indices and types in them.
void Recordset::load(ResultData data)
{
    m_columns = std::move(data.columns);
    m_store = std::move(data.rows);
    // The keys of this map are row indices of the old store and would attach old edits to
    // unrelated new rows.
    m_touched.clear();
    m_open = true;
    m_editRow = -1;
    m_deletedRow = -1;
    m_editMode = adEditNone;
    // Sort and Filter survive a Requery when the fields still fit them.
    try {
        // Parsed again from the text because the keys hold field indices: a column that was at
        // index 2 may now be at 4. Sort and filter are tried separately, so losing one does not
        // lose the other.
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
    // Also resets m_pos and m_afterDelete, which load does not set itself.
    rebuildView(false);
}

void Recordset::Open(const QString &source, std::shared_ptr<Connection> connection,
                     CursorTypeEnum cursorType, LockTypeEnum lockType)
{
    if (m_open)
        throw Error::fromAdo(adErrObjectOpen);
    if (!connection)
        throw Error::fromAdo(adErrObjectClosed);
    // The batch runs before any member changes, so an error thrown here leaves the closed
    // Recordset as it was.
    BatchOutput out = connection->run(source);
    m_connection = std::move(connection);
    m_source = source;
    m_cursorType = cursorType;
    m_lockType = lockType;
    // Unlike Requery, an Open starts unsorted and unfiltered; load would otherwise apply the texts
    // left here.
    m_sortText.clear();
    m_filterText.clear();
    m_pending.reset();
    // The Recordset stays closed, but connection, source and lock type are already the new ones.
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

// Drops rows, view, edits, sort, filter and waiting result sets without writing anything. Source,
// connection and lock type are kept.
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

// False on an empty view, before the first and after the last record, and right after a deletion,
// although m_pos may then be a valid index: it points to the record that followed the deleted one.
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

// Copies the whole row out of the store on first use; from then on cell reads the copy. The
// reference stays valid while other rows are touched, since unordered_map does not move its
// elements, so callers may hold it across further calls to touch.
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

// The current value, edits included. Sorting, filtering, searching and Field::Value read through
// here, so they see changes not yet written.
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
    // On an empty view BOF and EndOfFile are both true, whatever m_pos is. After deleting a record
    // from the middle both are false, though there is no current record.
    requireOpen();
    return m_view.empty() || m_pos < 0;
}

bool Recordset::EndOfFile() const
{
    requireOpen();
    return m_view.empty() || m_pos >= qint64(m_view.size());
}

// Callers run this before they change m_pos, sort or filter. If writeRow throws, the edit stays in
// progress and the cursor stays on its record. With adLockBatchOptimistic only the edit ends; the
// changed values remain in m_touched.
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
    // After a deletion m_pos already points to the following record, so the move only clears the
    // flag. Deleting position 2 and calling MoveNext lands on position 2, which was position 3
    // before.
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
    // No special step is needed after a deletion: the record before the deleted one is at m_pos -
    // 1 either way.
    m_afterDelete = false;
    --m_pos;
}

// Moves relative to the bookmark when one is given, else to the current position. The target is
// limited to BOF and EOF, but moving further out from BOF or EOF throws, as does any non-zero move
// on an empty view.
void Recordset::Move(qint64 records, const Variant &start)
{
    requireOpen();
    qint64 base = m_pos;
    if (!start.isNullOrEmpty()) {
        setBookmark(start);
        base = m_pos;
    } else if (m_afterDelete && records > 0) {
        // The record after the deleted one counts as the first step forward. With m_pos 2 after a
        // deletion, Move(1) gives 1 + 1 = 2 and Move(2) gives 3; backward moves start from m_pos
        // itself.
        base = m_pos - 1;
    } else if (records != 0 && ((records < 0 && BOF()) || (records > 0 && EndOfFile()))) {
        throw Error::fromAdo(adErrNoCurrentRecord);
    }
    leaveRecord();
    m_afterDelete = false;
    const qint64 n = qint64(m_view.size());
    // With 5 records and the cursor at 3, Move(10) ends at 5, which is EOF, and Move(-10) at -1,
    // which is BOF.
    m_pos = std::clamp<qint64>(base + records, -1, n);
}

qint64 Recordset::AbsolutePosition() const
{
    requireOpen();
    // Tested first, because in an empty view m_pos 0 would otherwise count as EOF.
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
    // Takes only real records, 1 to the number in view; BOF and EOF cannot be set this way.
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
    // Made from the row's index in the store, not its place in the view, so it still names the
    // same row after a new Sort or Filter. Row index 7 gives bookmark 8. A Requery numbers the
    // rows afresh.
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
    // A row that exists but is filtered out or deleted is refused like an unknown one. The search
    // is linear in the number of records in view.
    const auto it = std::find(m_view.begin(), m_view.end(), int(row));
    if (it == m_view.end())
        throw Error::fromAdo(adErrInvalidArgument);
    leaveRecord();
    m_afterDelete = false;
    m_pos = it - m_view.begin();
}

// A position or field out of range gives an empty Variant instead of an error, so it can also be
// asked on a closed Recordset.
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

// Ignores case. When a result has two columns of the same name, the first one is found and the
// other is reachable by index only.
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
        // These tables are indexed by row index, not by view position, because the sort compares
        // row indices. They are therefore sized for all rows, though only visible ones are filled.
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
                // The key stays unset, which marks null or empty values; they come first in
                // ascending order and last in descending.
                if (v.isNullOrEmpty())
                    continue;
                const QString s = v.toString();
                textKeys[k][i] = textCollator().sortKey(s);
                // Group 0 is text that starts with an ASCII character, or no text; group 1 is
                // everything else. The group is compared before the collation key, so "Zebra"
                // comes before a Chinese name in ascending order whatever the collator says.
                groups[k][i] = (s.isEmpty() || s[0].unicode() < 128) ? 0 : 1;
            }
        }
        // Stable, so rows equal in all keys keep the order in which they were read, in descending
        // sorts too.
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
                // The first key that differs decides; later keys are looked at only on a tie.
                // Equal rows must return false, as the sort needs a strict order.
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

// The text is parsed before anything changes, so an unknown field throws and leaves edit, sort and
// cursor alone. A failed write in leaveRecord also keeps the old sort.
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
    // An empty text means no filter and is reported as the number 0, not as an empty string.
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
    // A text of blanks counts as no filter; any other text is kept as given, blanks included.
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

// Tests the records in view one by one and stops at the first match. With skipRecords 0 the
// current record is tested too, so repeating a search needs 1 to get past the last hit.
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
        // From BOF the search starts at the first record: max(-1, 0) + 0 = 0. A negative skip can
        // give a start below 0, and such positions are passed over.
        for (qint64 p = std::max<qint64>(base, 0) + skipRecords; p < n; ++p) {
            if (p >= 0 && matches(p)) {
                m_pos = p;
                return;
            }
        }
        m_pos = n;
    } else {
        // From EOF the search starts at the last record: with 5 records, min(5, 4) - 0 = 4.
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
    // Lasts until the cursor moves or the view is rebuilt.
    if (m_afterDelete)
        return adEditDelete;
    return m_editMode;
}

int Recordset::Status() const
{
    requireCurrent();
    return statusOf(currentIndex());
}

// Falls back to the current value when no original is kept, as in an unchanged row or a new one,
// which has nothing read from the database.
Variant Recordset::originalOf(int row, int field) const
{
    const Row *r = touched(row);
    if (r && !r->original.isEmpty())
        return r->original.value(field);
    return cell(row, field);
}

// Asks the connection once for base tables and keys, at the first edit, and stores the answer in
// m_columns. If the call throws, the flags stay set and the next edit asks again.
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

// The one path by which a field value changes. It alters memory only and starts an edit; Update or
// leaving the record writes it. The field index must be valid, which Fields::Item and Update check
// beforehand.
void Recordset::setFieldValue(int field, const Variant &value)
{
    requireUpdatable();
    requireCurrent();
    describeColumns();
    const ColumnMeta &meta = m_columns[field];
    // Needs describeColumns first, since baseTable may be empty until then. Computed columns and
    // identity columns are refused.
    if (meta.baseTable.isEmpty() || meta.identity)
        throw Error::fromAdo(adErrFeatureNotAvailable, meta.name);
    Variant converted;
    if (!value.convertTo(meta.type, &converted))
        throw Error::fromAdo(adErrDataConversion, meta.name);
    // Brings the value to the column's scale before it is compared and stored: 1.5 for a column of
    // scale 2 is held with two decimals. A scale outside 0 to 38, such as the default 255, leaves
    // the value as it is.
    if ((meta.type == adNumeric || meta.type == adDecimal) && !converted.isNullOrEmpty()
        && meta.numericScale >= 0 && meta.numericScale <= 38)
        converted = Variant(converted.toDecimal().rescaled(meta.numericScale), meta.type);
    Row &r = touch(currentIndex());
    // Setting an equal value does not mark the row as changed, but the edit still begins below.
    if (!r.values[field].sameAs(converted)) {
        if (r.status == adRecUnmodified) {
            // Taken once, before the first change, so later changes in the same row keep the
            // values as read. A new row has status adRecNew and gets no original.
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
    // The earlier edit is ended before the new row is added; if its write fails, no row is added.
    leaveRecord();
    Row r;
    r.values.resize(m_columns.size());
    r.status = adRecNew;
    // The blank row keeps the store's count in step with the row indices, while the values live in
    // m_touched. After 10 rows read, the new row has index 10 and bookmark 11.
    m_store.appendBlank();
    const int index = int(rowTotal()) - 1;
    m_touched[index] = std::move(r);
    // The new record goes to the end of the view without regard to Sort or Filter; they apply to
    // it at the next rebuild.
    m_view.push_back(index);
    m_pos = qint64(m_view.size()) - 1;
    m_afterDelete = false;
    m_editRow = index;
    m_editMode = adEditAdd;
}

// Without an edit in progress nothing happens. In batch mode the edit just ends and the row keeps
// its changed status.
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
    // Joins an edit already in progress, so the Update that follows also writes fields set earlier
    // in that record.
    setFieldValue(field, value);
    Update();
}

// A row that was never written is marked gone and keeps its status; any other row gets its
// original values back, if it has some, and counts as unmodified. That also takes back a pending
// deletion. The view is left to the caller.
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
    // Without an edit in progress the current record is taken, so in batch mode changes kept by an
    // earlier Update are undone as well. Right after a deletion there is no current record and
    // nothing is undone.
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
            // The cursor goes to the record before the removed one: from position 4 to 3, and from
            // 0 it stays at 0.
            m_pos = p > 0 ? p - 1 : 0;
        }
    }
}

// Marks the rows deleted and, unless the lock is batch optimistic, writes each deletion at once.
// In batch mode the row leaves the view but keeps adRecDeleted in m_touched.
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
            // The row was not yet in the database, so there is nothing to delete there.
            r.gone = true;
            continue;
        }
        const int before = r.status;
        r.status = adRecDeleted;
        if (m_lockType != adLockBatchOptimistic) {
            try {
                writeRow(ri);
            } catch (const Error &) {
                // The row gets its earlier status back. When only the current record was to be
                // deleted it is still in the view, since removal comes after the loop.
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
        // Now the index of the following record, or the view's size when the last one was deleted;
        // m_afterDelete tells the moves about it.
        m_pos = p;
    } else {
        m_view.clear();
        m_pos = 0;
        m_afterDelete = false;
    }
}

void Recordset::Requery()
{
    requireOpen();
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    // An error here leaves the old rows and edits in place. Once the batch has run, unwritten
    // changes are dropped by load.
    BatchOutput out = m_connection->run(m_source);
    m_pending.reset();
    if (out.results.isEmpty()) {
        // The source no longer returns rows, so the Recordset ends up closed, with Sort and Filter
        // cleared too.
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

// Gives each following result set once, and the rest travels with it: of three results, the first
// Recordset gives the second, and the third must be asked of that one. A repeated call on the same
// Recordset returns null. The affected count is always reported as -1.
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
    // This check guards the later unchecked access in Field::meta, which uses the index as given.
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
    // The row is looked up at each call, so a Field kept across moves shows the record that is
    // current then.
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
    // Values from a Resync come first, then the original ones, then the current ones for a row
    // without an original.
    return r && !r->underlying.isEmpty() ? r->underlying.value(m_index) : m_rs->originalOf(row, m_index);
}

} // namespace ado
