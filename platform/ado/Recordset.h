#pragma once
// ADODB.Recordset with a client-side, materialised cursor: all rows are read at Open; moves,
// Bookmark, Sort, Filter and Find work on them in memory. Edits write back to the base table
// of their columns, by the key columns (by the values of all its comparable columns for a
// table without a key in the Recordset), with the changed columns' original values in the
// condition, so that a row changed by someone else since it was read is reported
// (DB_E_CONCURRENCYVIOLATION) and not overwritten.
//
// EOF is EndOfFile() here (EOF is a C macro), as C++ imports of ADO rename it.
//
// Lock types: adLockReadOnly refuses edits (the Recordsets of Execute are read only);
// adLockOptimistic writes a row at Update (and when the cursor leaves an edited row);
// adLockBatchOptimistic keeps changes until UpdateBatch.

#include "ado/Criteria.h"
#include "ado/Error.h"
#include "ado/Provider.h"
#include "ado/Stream.h" // ObjectState

#include <QString>
#include <QVector>

#include <memory>
#include <unordered_map>
#include <vector>

namespace ado {

class Connection;
class Recordset;

enum CursorTypeEnum { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum AffectEnum { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };
enum ResyncEnum { adResyncUnderlyingValues = 1, adResyncAllValues = 2 };
enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum PositionEnum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum SearchDirectionEnum { adSearchForward = 1, adSearchBackward = -1 };
enum FilterGroupEnum { adFilterNone = 0 };
enum RecordStatusEnum { adRecOK = 0, adRecNew = 1, adRecModified = 2, adRecDeleted = 4, adRecUnmodified = 8, adRecConcurrencyViolation = 0x800 };

// One field of the current record (a handle; valid while its Recordset is open).
class Field
{
public:
    QString Name() const;
    DataType Type() const;
    qint64 DefinedSize() const;
    int Precision() const;
    int NumericScale() const;
    const ColumnMeta &meta() const;

    Variant Value() const;                 // throws adErrNoCurrentRecord without a current record
    void setValue(const Variant &value);   // converted to the field's type (adErrDataConversion)
    Variant OriginalValue() const;         // as last read from the database
    Variant UnderlyingValue() const;       // as the database held it at the last Resync

private:
    friend class Fields;
    Field(const Recordset *rs, int index) : m_rs(const_cast<Recordset *>(rs)), m_index(index) {}
    Recordset *m_rs;
    int m_index;
};

class Fields
{
public:
    int Count() const;
    Field Item(int index) const;           // throws adErrItemNotFound
    Field Item(const QString &name) const; // case-insensitive; throws adErrItemNotFound
    Field operator[](int index) const { return Item(index); }
    Field operator[](const QString &name) const { return Item(name); }
    int indexOf(const QString &name) const; // -1 when missing

private:
    friend class Recordset;
    explicit Fields(const Recordset *rs) : m_rs(rs) {}
    const Recordset *m_rs;
};

class Recordset : public std::enable_shared_from_this<Recordset>
{
public:
    static std::shared_ptr<Recordset> create();
    ~Recordset();

    // Runs the source (a SQL text) on the connection and materialises its first result set;
    // a text that returns no result set leaves the Recordset closed. Throws Error.
    void Open(const QString &source, std::shared_ptr<Connection> connection,
              CursorTypeEnum cursorType = adOpenStatic, LockTypeEnum lockType = adLockOptimistic);
    void Close(); // pending changes are dropped
    ObjectState State() const { return m_open ? adStateOpen : adStateClosed; }

    QString Source() const { return m_source; }
    std::shared_ptr<Connection> ActiveConnection() const { return m_connection; }
    LockTypeEnum LockType() const { return m_lockType; }
    void setLockType(LockTypeEnum lockType); // only while closed
    CursorTypeEnum CursorType() const { return m_cursorType; }

    // Position.
    bool BOF() const;
    bool EndOfFile() const; // ADO's EOF (renamed as C++ imports of ADO do: EOF is a macro)
    void MoveFirst();
    void MoveLast();
    void MoveNext();     // throws adErrNoCurrentRecord at EOF
    void MovePrevious(); // throws adErrNoCurrentRecord at BOF
    void Move(qint64 records, const Variant &start = Variant());
    qint64 AbsolutePosition() const; // 1-based; adPosBOF, adPosEOF, adPosUnknown when empty
    void setAbsolutePosition(qint64 position);
    qint64 RecordCount() const;      // records seen through the filter
    Variant Bookmark() const;        // throws adErrNoCurrentRecord without a current record
    void setBookmark(const Variant &bookmark); // adErrInvalidArgument for a row not in view

    ado::Fields Fields() const { return ado::Fields(this); }

    // Edits.
    EditModeEnum EditMode() const;
    int Status() const; // RecordStatusEnum bits of the current record
    void AddNew();
    void Update();                                         // ends the edit (and writes it when not batch)
    void Update(const QString &field, const Variant &value);
    void Update(int field, const Variant &value);
    void CancelUpdate(); // the current record back to what was last read (a new one is removed)
    void Delete(AffectEnum affect = adAffectCurrent);
    // Writes the pending changes: of the current record, of the records in view, or of all.
    // Every affected record is tried; the first failure is thrown after the others, and the
    // records that failed keep their changes.
    void UpdateBatch(AffectEnum affect = adAffectAll);
    void CancelBatch(AffectEnum affect = adAffectAll);
    // Runs the source again (Sort and Filter are kept, the cursor goes to the first record).
    void Requery();
    // Reads the records again from their base tables by key.
    void Resync(AffectEnum affect = adAffectAll, ResyncEnum resyncValues = adResyncAllValues);

    // Sort: "f1 asc,f2 desc"; "" restores the order of the source. The cursor goes to the
    // first record.
    QString Sort() const { return m_sortText; }
    void setSort(const QString &sort);

    // Filter: the criteria text, or the number 0 (adFilterNone) when there is none. Setting an
    // invalid text throws adErrInvalidArgument and keeps the filter as it was. The cursor goes
    // to the first record.
    Variant Filter() const;
    void setFilter(const QString &criteria);
    void setFilter(FilterGroupEnum group);

    // Moves to the next record (from the current one, or from `start`) that meets the criteria;
    // EOF (BOF searching backward) when none does.
    void Find(const QString &criteria, qint64 skipRecords = 0,
              SearchDirectionEnum direction = adSearchForward, const Variant &start = Variant());

    // The next result set of the batch that opened this Recordset, or null when there is none.
    std::shared_ptr<Recordset> NextRecordset(qint64 *recordsAffected = nullptr);

    // For views over the records (the data grid): the records in view by 0-based position,
    // without moving the cursor.
    qint64 rowCount() const { return qint64(m_view.size()); }
    Variant valueAt(qint64 position, int field) const;
    // The field's value in every record read (deleted ones left out), whatever the Filter and
    // the Sort, in the order read; the cursor does not move.
    QVector<Variant> valuesOfAllRecords(int field) const;
    const QVector<ColumnMeta> &columns() const { return m_columns; }

    // Fills the Recordset from a batch's output (Connection::Execute, Command::Execute).
    static std::shared_ptr<Recordset> fromBatch(std::shared_ptr<Connection> connection,
                                                const QString &source, BatchOutput output,
                                                LockTypeEnum lockType);

private:
    friend class Field;
    friend class Fields;

    // A row that was edited, added, deleted or resynced. Rows as they were read stay in the
    // compact store; a row gets one of these the first time it is touched.
    struct Row
    {
        QVector<Variant> values;
        QVector<Variant> original;   // empty while the row is unchanged
        QVector<Variant> underlying; // empty unless Resync read underlying values
        int status = adRecUnmodified;
        bool gone = false; // deleted in the database (or a cancelled new row)
    };

    struct Pending; // the rest of the batch, for NextRecordset

    Recordset() = default;
    void load(ResultData data);
    void requireOpen() const;
    void requireCurrent() const;
    void requireUpdatable() const;
    void describeColumns(); // the base tables and keys, when the provider gives them apart
    bool hasCurrent() const;
    int currentIndex() const { return m_view[m_pos]; }
    qint64 rowTotal() const { return m_store.rowCount(); }
    const Row *touched(int row) const; // null for a row as it was read
    Row &touch(int row);               // the row's values, taken out of the store when needed
    Variant cell(int row, int field) const;
    int statusOf(int row) const;
    bool goneOf(int row) const;
    int fieldIndex(const QString &name) const;
    void rebuildView(bool keepCurrent);
    void leaveRecord(); // before a move: ends an edit (writes it when not batch)
    void setFieldValue(int field, const Variant &value);
    void writeRow(int rowIndex); // throws Error
    void resyncRow(int rowIndex, ResyncEnum mode);
    QVector<int> affectedRows(AffectEnum affect) const;
    void forgetPending(Row &row);
    Variant originalOf(int row, int field) const;

    bool m_open = false;
    QString m_source;
    std::shared_ptr<Connection> m_connection;
    LockTypeEnum m_lockType = adLockOptimistic;
    CursorTypeEnum m_cursorType = adOpenStatic;
    QVector<ColumnMeta> m_columns;
    RowStore m_store;          // rows as read; bookmark = index + 1
    std::unordered_map<int, Row> m_touched; // rows touched since they were read (stable references)
    std::vector<int> m_view;   // row indices in view order
    qint64 m_pos = 0;          // -1 = BOF, m_view.size() = EOF
    bool m_afterDelete = false; // the current record was deleted: m_pos is the record after it
    int m_deletedRow = -1;      // the row deleted while current (for UpdateBatch(adAffectCurrent))
    int m_editRow = -1;         // row of the edit in progress
    EditModeEnum m_editMode = adEditNone;
    QString m_sortText;
    QVector<SortKey> m_sortKeys;
    QString m_filterText;
    Criteria m_filter;
    std::shared_ptr<Pending> m_pending;
    bool m_keyRequired = false; // rows are found by their keys only
};

} // namespace ado
