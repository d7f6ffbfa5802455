/*
 * Presents a Recordset to a Qt view: cells are read and formatted on request, and rows are
 * announced in chunks. m_fetched is the number of rows the view knows of, m_shape the structure it
 * was last told about, and m_seen the values last compared on screen. Because the Recordset sends
 * no signals, syncStructure has to find a changed structure and reset the model, while syncValues
 * reports single rows whose values differ. Display text runs from value through textOf, which
 * picks the NumberFormatter call by data type.
 */
#include "datagrid/RecordsetModel.h"

#include "datagrid/DataGridColumn.h"
#include "datagrid/NumberFormatter.h"
#include "datagrid/RecordSelectorHeader.h"

#include <QHash>
#include <QImage>

namespace datagrid {

namespace {

// Rows offered to the view per fetch.
constexpr qint64 kFetchChunk = 10000;

// Drops zeros after the decimal point, and the point itself when nothing follows: "3.500" gives
// "3.5" and "2.00" gives "2". Text without a point is left alone, so "100" keeps its zeros.
// "-0.00" shrinks to "-0", which is turned into "0".
QString trimmedDecimal(const QString &text)
{
    if (!text.contains(u'.'))
        return text;
    int end = text.size();
    while (end > 0 && text.at(end - 1) == u'0')
        --end;
    if (end > 0 && text.at(end - 1) == u'.')
        --end;
    QString s = text.left(end);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

} // namespace

RecordsetModel::RecordsetModel(const DataGridColumns *columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
    // Pictures are inserted at cost 1, so this is a limit of 256 pictures, not of bytes.
    m_pictures.setMaxCost(256);
}

void RecordsetModel::setRecordset(std::shared_ptr<ado::Recordset> recordset)
{
    beginResetModel();
    m_rs = std::move(recordset);
    // Recorded inside the reset, so that the next syncStructure finds no difference and does not
    // reset again.
    m_shape = currentShape();
    m_fetched = qMin<qint64>(kFetchChunk, m_shape.rows);
    m_seen.clear();
    m_pictures.clear();
    endResetModel();
}

bool RecordsetModel::isOpen() const
{
    return m_rs && m_rs->State() == ado::adStateOpen;
}

// A closed or absent Recordset leaves the remaining fields at their defaults. The rs pointer
// serves for comparison of identity, so exchanging one Recordset for another counts as a change
// even when the counts agree.
RecordsetModel::Shape RecordsetModel::currentShape() const
{
    Shape s;
    s.rs = m_rs.get();
    s.open = isOpen();
    if (s.open) {
        s.fields = m_rs->Fields().Count();
        s.rows = m_rs->rowCount();
        s.sort = m_rs->Sort();
        s.filter = m_rs->Filter().toString();
    }
    return s;
}

qint64 RecordsetModel::totalRows() const
{
    return isOpen() ? m_rs->rowCount() : 0;
}

int RecordsetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !isOpen())
        return 0;
    // The Recordset can lose rows between two syncs, so the smaller number wins.
    return int(qMin(m_fetched, m_rs->rowCount()));
}

int RecordsetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !isOpen())
        return 0;
    return m_columns->Count();
}

bool RecordsetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && isOpen() && m_fetched < m_rs->rowCount();
}

void RecordsetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const qint64 total = m_rs->rowCount();
    const qint64 to = qMin(total, m_fetched + kFetchChunk);
    // Qt expects the last row inclusively, hence to - 1. canFetchMore has already ensured that at
    // least one row is added.
    beginInsertRows(QModelIndex(), int(m_fetched), int(to - 1));
    m_fetched = to;
    endInsertRows();
}

void RecordsetModel::ensureFetched(qint64 row)
{
    if (!isOpen() || row < m_fetched)
        return;
    const qint64 total = m_rs->rowCount();
    // Rounds up to a whole chunk: row 25000 gives (2 + 1) * 10000 = 30000, cut to the total if
    // there are fewer rows.
    const qint64 to = qMin(total, (row / kFetchChunk + 1) * kFetchChunk);
    // A row past the end can leave nothing to add, and an empty range must not be announced.
    if (to <= m_fetched)
        return;
    beginInsertRows(QModelIndex(), int(m_fetched), int(to - 1));
    m_fetched = to;
    endInsertRows();
}

// The column is a grid column, translated to the Recordset's field through fieldIndex. A closed
// Recordset or a column out of range gives an empty Variant; the row is passed on as it is.
ado::Variant RecordsetModel::value(int row, int column) const
{
    if (!isOpen() || column < 0 || column >= m_columns->Count())
        return ado::Variant();
    return m_rs->valueAt(row, m_columns->Item(column).fieldIndex());
}

// The order of the tests matters: nulls and binary values give empty text before any conversion is
// tried, and booleans ignore the number format. Exact numerics and integers reach the formatter as
// text, so no digit is lost by a detour through double.
QString RecordsetModel::textOf(const ado::Variant &v, const QString &numberFormat)
{
    if (v.isNullOrEmpty())
        return QString();
    const ado::DataType t = v.type();
    if (ado::isBinaryType(t))
        return QString();
    if (t == ado::adBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (ado::isDateType(t))
        return numberFormat.isEmpty() ? NumberFormatter::generalDate(v.toDateTime())
                                      : NumberFormatter::formatDateTime(v.toDateTime(), numberFormat);
    if (ado::isExactNumericType(t))
        return numberFormat.isEmpty() ? trimmedDecimal(v.toDecimal().toString())
                                      : NumberFormatter::formatDecimal(v.toDecimal().toString(), numberFormat);
    if (t == ado::adSingle || t == ado::adDouble)
        return NumberFormatter::formatDouble(v.toDouble(), numberFormat);
    if (ado::isIntegerType(t))
        return numberFormat.isEmpty() ? QString::number(v.toInt64())
                                      : NumberFormatter::formatDecimal(QString::number(v.toInt64()), numberFormat);
    const QString s = v.toString();
    if (numberFormat.isEmpty())
        return s;
    // A text under a number format is formatted when it reads as a number.
    return NumberFormatter::formatDecimal(s, numberFormat);
}

// Leaves out the column's format so that an edit starts from the stored value: 1.005, shown as
// "1.01" under "0.00", is edited as "1.005".
QString RecordsetModel::editTextOf(const ado::Variant &v)
{
    if (v.isNullOrEmpty() || ado::isBinaryType(v.type()))
        return QString();
    if (ado::isExactNumericType(v.type()))
        return trimmedDecimal(v.toDecimal().toString());
    return textOf(v, QString());
}

QString RecordsetModel::displayText(int row, int column) const
{
    if (column < 0 || column >= m_columns->Count())
        return QString();
    return textOf(value(row, column), m_columns->Item(column).NumberFormat());
}

QString RecordsetModel::editText(int row, int column) const
{
    return editTextOf(value(row, column));
}

// Decodes and scales the bytes, keeping the width in proportion. Bytes that are no readable image
// give a null pixmap and are not cached, so they are decoded again at the next request.
QPixmap RecordsetModel::picture(const ado::Variant &v, int height) const
{
    const QByteArray bytes = v.toBytes();
    if (bytes.isEmpty() || height <= 0)
        return QPixmap();
    // The height is part of the key, so the same bytes at two heights get separate entries.
    const quint64 key = (quint64(qHash(bytes)) << 16) ^ quint64(height);
    if (QPixmap *cached = m_pictures.object(key))
        return *cached;
    QImage image;
    if (!image.loadFromData(bytes))
        return QPixmap();
    const QPixmap pm = QPixmap::fromImage(
        image.scaledToHeight(qMax(1, height), Qt::SmoothTransformation));
    // The cache owns the new object and may delete it at a later insertion; the caller gets its
    // own, implicitly shared pixmap.
    m_pictures.insert(key, new QPixmap(pm), 1);
    return pm;
}

Qt::Alignment RecordsetModel::alignment(int column, const ado::Variant &value) const
{
    if (column < 0 || column >= m_columns->Count())
        return Qt::AlignLeft | Qt::AlignVCenter;
    int a = m_columns->Item(column).Alignment();
    if (a == dbgGeneral) {
        const int field = m_columns->Item(column).fieldIndex();
        // A null value cannot tell its type, so the field's type decides. An empty cell in a
        // numeric column then stands right like its neighbours.
        const ado::DataType t = value.isNullOrEmpty() && field >= 0 && isOpen()
                                    ? m_rs->columns().at(field).type
                                    : value.type();
        a = (ado::isNumberType(t) || ado::isDateType(t)) ? dbgRight : dbgLeft;
    }
    const Qt::Alignment h = a == dbgRight ? Qt::AlignRight
                            : a == dbgCenter ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

QVariant RecordsetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !isOpen())
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    if (col >= m_columns->Count())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, col);
    case Qt::EditRole:
        return editText(row, col);
    case Qt::TextAlignmentRole:
        // The value matters for general alignment alone, so a column with an explicit alignment is
        // spared the read.
        return int(alignment(col, m_columns->Item(col).Alignment() == dbgGeneral ? value(row, col) : ado::Variant()));
    case PictureRole: {
        const ado::Variant v = value(row, col);
        if (!ado::isBinaryType(v.type()))
            return QVariant();
        return picture(v, m_pictureHeight);
    }
    default:
        return QVariant();
    }
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns->Count())
        return m_columns->Item(section).Caption();
    if (orientation == Qt::Vertical && role == Qt::DecorationRole && section == m_markedRow)
        return RecordSelectorHeader::marker(m_markEditing, 12);
    // Reached by both orientations and by any section, so captions and row headers are centred
    // alike.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

bool RecordsetModel::fieldEditable(int column) const
{
    if (!isOpen() || column < 0 || column >= m_columns->Count())
        return false;
    // A negative index means there is no field to look up, so it has to be ruled out before
    // columns().at(f).
    const int f = m_columns->Item(column).fieldIndex();
    if (f < 0 || m_rs->LockType() == ado::adLockReadOnly)
        return false;
    const ado::ColumnMeta &meta = m_rs->columns().at(f);
    // A remote server tells the base tables at the first edit (baseUnknown until then).
    return (!meta.baseTable.isEmpty() || meta.baseUnknown) && !meta.identity && !ado::isBinaryType(meta.type);
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (fieldEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::syncStructure()
{
    const Shape now = currentShape();
    if (now == m_shape)
        return false;
    beginResetModel();
    m_shape = now;
    // Keeps the rows already offered, but at least one chunk and no more than exist: 30000 offered
    // and 25000 left gives 25000, while 5 offered and 40000 now there gives 10000.
    m_fetched = qMin(qMax(m_fetched, kFetchChunk), now.rows);
    // The remembered values belong to the old row order and would be compared with the wrong
    // records.
    m_seen.clear();
    endResetModel();
    return true;
}

// Reads the visible window afresh, compares it with the rows it shares with the previous window,
// then keeps it for the next call. An invalid range or a closed Recordset just forgets what was
// seen.
void RecordsetModel::syncValues(int first, int last)
{
    if (!isOpen() || first < 0 || last < first) {
        m_seen.clear();
        return;
    }
    last = qMin<int>(last, rowCount() - 1);
    const int columns = m_columns->Count();
    QVector<QVector<ado::Variant>> now;
    now.reserve(last - first + 1);
    for (int r = first; r <= last; ++r) {
        QVector<ado::Variant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = value(r, c);
        now.push_back(std::move(row));
    }
    for (int r = first; r <= last; ++r) {
        // Position of the row in the previous window: with that window starting at 100, row 105 is
        // entry 5. Rows outside it have nothing to compare with and are passed over.
        const int old = r - m_seenFirst;
        if (old < 0 || old >= m_seen.size())
            continue;
        const QVector<ado::Variant> &a = m_seen.at(old);
        const QVector<ado::Variant> &b = now.at(r - first);
        // A differing number of columns counts as a change too.
        bool same = a.size() == b.size();
        for (int c = 0; same && c < a.size(); ++c)
            same = a.at(c).sameAs(b.at(c));
        if (!same)
            emit dataChanged(index(r, 0), index(r, columns - 1));
    }
    m_seenFirst = first;
    m_seen = std::move(now);
}

void RecordsetModel::columnChanged(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, column), index(rows - 1, column));
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordsetModel::setMarkedRow(int row, bool editing)
{
    if (row == m_markedRow && editing == m_markEditing)
        return;
    const int old = m_markedRow;
    // The new state is stored before the signals, because a view may call headerData while
    // handling them. The old row is announced as well, or its mark would remain on screen.
    m_markedRow = row;
    m_markEditing = editing;
    const int rows = rowCount();
    if (old >= 0 && old < rows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rows)
        emit headerDataChanged(Qt::Vertical, row, row);
}

void RecordsetModel::setPictureHeight(int pixels)
{
    if (pixels == m_pictureHeight)
        return;
    m_pictureHeight = pixels;
    // Entries at the old height would no longer be looked up. No signal is sent here, so the new
    // height shows when the view next asks for PictureRole.
    m_pictures.clear();
}

// m_fetched is kept, since new columns do not alter which rows were offered.
void RecordsetModel::columnsRebuilt()
{
    beginResetModel();
    m_shape = currentShape();
    m_seen.clear();
    endResetModel();
}

} // namespace datagrid
