#pragma once
// The table model of a DataGrid: the records in view of a Recordset, one model column per
// grid column. Values are read from the Recordset when the view asks for them (nothing is
// copied), and rows are offered to the view in chunks as it scrolls (canFetchMore), so a
// Recordset of 100,000 rows binds at once.
//
// The Recordset has no change notification of its own: sync() compares what the view shows
// (row count, Sort, Filter, the values of the rows on screen) with the Recordset and tells the
// view what changed. The grid calls it after its own events and on a short timer.

#include "ado/Recordset.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QPixmap>
#include <QVector>

#include <memory>

namespace datagrid {

class DataGridColumns;

class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { ValueRole = Qt::UserRole + 1, PictureRole };

    RecordsetModel(const DataGridColumns *columns, QObject *parent = nullptr);

    void setRecordset(std::shared_ptr<ado::Recordset> recordset);
    const std::shared_ptr<ado::Recordset> &recordset() const { return m_rs; }
    bool isOpen() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The records in view (all of them, fetched or not).
    qint64 totalRows() const;
    // Offers the view at least the rows up to `row`.
    void ensureFetched(qint64 row);

    ado::Variant value(int row, int column) const;
    // The text shown for a value under a column's format and the text an editor starts with.
    QString displayText(int row, int column) const;
    QString editText(int row, int column) const;
    // How a cell's text stands: the column's alignment, or for "general" right for numbers and
    // dates (by the field's type when the value is null) and left for the rest; centred
    // vertically. `value` is the cell's value.
    Qt::Alignment alignment(int column, const ado::Variant &value) const;
    static QString textOf(const ado::Variant &value, const QString &numberFormat);
    static QString editTextOf(const ado::Variant &value);

    // Whether the field of a grid column can take an edit (an updatable Recordset, a column of
    // a base table that is no identity, a value that can be typed).
    bool fieldEditable(int column) const;

    // Compares the Recordset with what the view was last told; returns true when the rows
    // were reset (count, order, filter or fields changed).
    bool syncStructure();
    // Compares the values of rows first..last with those last seen there.
    void syncValues(int first, int last);
    // A column's settings changed: its cells and header are shown again.
    void columnChanged(int column);
    // Starts over after the grid rebuilt its columns.
    void columnsRebuilt();
    // The row that the record selectors mark, and whether it is being edited.
    void setMarkedRow(int row, bool editing);
    // The height, in pixels, that pictures are scaled to.
    void setPictureHeight(int pixels);

private:
    struct Shape
    {
        const ado::Recordset *rs = nullptr;
        bool open = false;
        int fields = 0;
        qint64 rows = 0;
        QString sort;
        QString filter;
        bool operator==(const Shape &o) const
        {
            return rs == o.rs && open == o.open && fields == o.fields && rows == o.rows
                   && sort == o.sort && filter == o.filter;
        }
    };
    Shape currentShape() const;
    QPixmap picture(const ado::Variant &value, int height) const;

    const DataGridColumns *m_columns;
    std::shared_ptr<ado::Recordset> m_rs;
    Shape m_shape;
    qint64 m_fetched = 0;
    int m_seenFirst = 0;
    QVector<QVector<ado::Variant>> m_seen; // values of the rows on screen at the last sync
    int m_pictureHeight = 20;
    int m_markedRow = -1;
    bool m_markEditing = false;
    mutable QCache<quint64, QPixmap> m_pictures;
};

} // namespace datagrid
