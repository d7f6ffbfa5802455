/*
 * Keeps a table view and a bound Recordset in step in both directions. Input to the grid, or to an
 * open cell editor, passes through input(), which asks the owner's hook, raises the grid's events
 * and schedules a sync(). A move in the view reaches the Recordset through currentChanged() and
 * moveRecordsetTo(), while changes made on the Recordset come back through sync(), which a timer
 * also runs while the grid is shown. m_syncing tells the directions apart: while it is set, a new
 * current cell is not sent back to the Recordset. A typed edit runs through edit(), commitCell(),
 * writeCell(), writeValue() and closeEditor(), in that order, so that it is stored before the
 * record changes.
 */
#include "datagrid/DataGrid.h"

#include "datagrid/AdoDataControl.h"
#include "datagrid/CellDelegate.h"
#include "datagrid/RecordSelectorHeader.h"
#include "datagrid/RecordsetModel.h"

#include <QPointer>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

namespace datagrid {

namespace {

// Marks the time the view spends in one of its steps (an edit starting or ending, the current
// cell moving), during which the owner's handlers run.
struct InViewStep
{
    // A counter rather than a flag, since steps nest: currentChanged() may close an editor, and
    // closeEditor() is a step too. The destructor lowers it on early returns as well; a count left
    // above 0 would make Refresh() defer for good.
    explicit InViewStep(int &depth) : m_depth(depth) { ++m_depth; }
    ~InViewStep() { --m_depth; }
    int &m_depth;
};

constexpr int kSyncInterval = 100; // ms between looks at the Recordset while shown

// Mouse moves are left out, so they are not offered to the hook and do not each schedule a sync.
bool isInputEvent(const QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// The bits add up: Ctrl+Shift gives 2 | 1 = 3.
int shiftBits(Qt::KeyboardModifiers m)
{
    int s = 0;
    if (m & Qt::ShiftModifier)
        s |= 1;
    if (m & Qt::ControlModifier)
        s |= 2;
    if (m & Qt::AltModifier)
        s |= 4;
    return s;
}

// The key codes of the control (the Windows virtual-key codes).
int keyCodeOf(const QKeyEvent *e)
{
    const int k = e->key();
    // Qt's values for letters and digits equal the virtual-key codes, so they pass unchanged (A is
    // 65 in both).
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    // F8 gives 112 + 7 = 119.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // 0 stands for a key without a code here; input() raises no KeyDown for it.
    default: return 0;
    }
}

int buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent),
      m_model(new RecordsetModel(&m_columns, this)),
      m_delegate(new CellDelegate(this)),
      m_selectors(new RecordSelectorHeader(this)),
      m_cellButton(nullptr)
{
    setVerticalHeader(m_selectors);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // The scroll modes give the scroll bars their units, which other methods rely on: setLeftCol()
    // sets a pixel offset, setFirstRow() a row number.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setSortingEnabled(false);

    QHeaderView *head = horizontalHeader();
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setHighlightSections(false);
    head->setSectionsClickable(true);
    // Header presses select columns without moving the current row (the view's own column
    // selection would move it to the first row on screen).
    disconnect(head, SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(head, SIGNAL(sectionEntered(int)), this, nullptr);
    connect(head, &QHeaderView::sectionPressed, this, &DataGrid::headerPressed);
    connect(head, &QHeaderView::sectionEntered, this, &DataGrid::headerEntered);
    // A HeadClick handler may well sort the Recordset, so the rows are looked at again once the
    // click has been dealt with.
    connect(head, &QHeaderView::sectionClicked, this, [this](int col) {
        emit HeadClick(col);
        scheduleSync();
    });
    connect(head, &QHeaderView::sectionResized, this, &DataGrid::sectionResized);

    // A child of the viewport, so the rectangles of visualRect() can be used for it directly. It
    // takes no focus, so pressing it does not pull the focus from an open editor and end the edit.
    m_cellButton = new QToolButton(viewport());
    m_cellButton->setArrowType(Qt::DownArrow);
    m_cellButton->setFocusPolicy(Qt::NoFocus);
    m_cellButton->hide();
    connect(m_cellButton, &QToolButton::clicked, this, &DataGrid::cellButtonClicked);

    // Keys arrive at the grid itself but mouse events at the viewports, so each of these widgets
    // needs the filter for input() to get both.
    installEventFilter(this);
    viewport()->installEventFilter(this);
    head->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    m_cellButton->installEventFilter(this);

    m_syncTimer.setInterval(kSyncInterval);
    connect(&m_syncTimer, &QTimer::timeout, this, &DataGrid::sync);
    // Needs the model and the vertical header in place, as it sets a size on both.
    applyRowHeight();
}

DataGrid::~DataGrid() = default;

// ---------------------------------------------------------------------------------------------
// Binding

void DataGrid::setDataSource(AdoDataControl *control)
{
    // Without this, a Refresh of the previous control would still rebind the grid.
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
    m_control = control;
    if (!control) {
        bind(nullptr);
        return;
    }
    // Reads m_control when the signal comes instead of capturing the pointer; it is a QPointer and
    // turns null if the control is deleted.
    connect(control, &AdoDataControl::RecordsetChanged, this,
            [this] { bind(m_control ? m_control->Recordset() : nullptr); });
    bind(control->Recordset());
}

void DataGrid::setDataSource(std::shared_ptr<ado::Recordset> recordset)
{
    // A Recordset given directly ends the link to a data control, whose later Refreshes must not
    // replace it.
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
    m_control = nullptr;
    bind(std::move(recordset));
}

std::shared_ptr<ado::Recordset> DataGrid::DataSource() const
{
    return m_model->recordset();
}

void DataGrid::ReBind()
{
    // Binding the same Recordset again makes new columns, so widths, locks and captions set on the
    // old ones are lost.
    bind(m_model->recordset());
}

void DataGrid::bind(std::shared_ptr<ado::Recordset> recordset)
{
    // Keeps sync() out, and the Recordset where it is, while the model changes over.
    m_syncing = true;
    // An open cell editor goes with the rows it was opened on (the view releases it without a
    // close), so its edit ends here.
    m_editCol = -1;
    m_model->setRecordset(std::move(recordset));
    m_selStartCol = m_selEndCol = m_selAnchor = -1;
    m_col = 0;
    // Has to be cleared before sync(), which returns at once while it is set.
    m_syncing = false;
    rebuildColumns();
    sync();
    // A hidden grid does not poll; showEvent() starts the timer later.
    if (isVisible())
        m_syncTimer.start();
}

void DataGrid::rebuildColumns()
{
    m_syncing = true;
    // Destroys the old column objects, so a DataGridColumn pointer or reference kept from before a
    // rebuild must not be used after it.
    m_columns.m_items.clear();
    m_boundFields.clear();
    if (m_model->isOpen()) {
        const QVector<ado::ColumnMeta> &fields = m_model->recordset()->columns();
        for (int i = 0; i < fields.size(); ++i) {
            auto c = std::make_unique<DataGridColumn>(this, i);
            c->m_caption = fields.at(i).name;
            c->m_dataField = fields.at(i).name;
            // Writes find their field through m_field, not through the column's position, though
            // the two are equal after a rebuild.
            c->m_field = i;
            m_columns.m_items.push_back(std::move(c));
            // The names are kept so that sync() can tell when the Recordset has got other fields.
            m_boundFields << fields.at(i).name;
        }
    }
    // The model works on this same column list, so it is told when the list is complete, and
    // before applyColumns() sets widths and visibility on the view's columns.
    m_model->columnsRebuilt();
    applyColumns();
    m_syncing = false;
}

void DataGrid::applyColumn(int col)
{
    const DataGridColumn &c = m_columns.Item(col);
    // setColumnWidth() raises sectionResized, which takes a size change under a pressed header for
    // the user's and would lead to a ColResize. The old state is put back because a handler may
    // set a width while the button is still down.
    const bool pressed = m_headerPressed;
    m_headerPressed = false; // not the user's resize
    setColumnWidth(col, unitsToPixels(c.m_width));
    m_headerPressed = pressed;
    setColumnHidden(col, !c.m_visible);
}

void DataGrid::applyColumns()
{
    for (int i = 0; i < m_columns.Count(); ++i)
        applyColumn(i);
    updateCellButton();
}

void DataGrid::columnChanged(int col)
{
    m_model->columnChanged(col);
    applyColumn(col);
    updateCellButton();
}

void DataGrid::Refresh()
{
    // Called from a handler of the grid's own events, the view is in the middle of a step:
    // the rows are shown again as soon as it has finished.
    if (m_callbackDepth > 0)
        scheduleSync();
    else
        sync();
}

void DataGrid::sync()
{
    // Handlers and message boxes run event loops and signals from inside a sync; the timer may
    // then call again, and that call is dropped.
    if (m_syncing)
        return;
    m_syncing = true;
    try {
        const auto &rs = m_model->recordset();
        QStringList names;
        if (m_model->isOpen())
            for (const ado::ColumnMeta &f : rs->columns())
                names << f.name;
        // Compares the names in order. A Recordset that has been closed gives an empty list, which
        // differs from the bound names, so its columns are removed; opening it again brings new
        // ones.
        const bool fieldsChanged = names != m_boundFields;
        if (fieldsChanged) {
            // rebuildColumns() sets and clears the flag itself, so it is released for the call and
            // taken again afterwards.
            m_syncing = false;
            rebuildColumns();
            m_syncing = true;
        } else {
            // Read before the rows may change and put back afterwards, so that a change in the
            // Recordset does not scroll the user away.
            const int v = verticalScrollBar()->value();
            const int h = horizontalScrollBar()->value();
            if (m_model->syncStructure()) {
                applyColumns();
                verticalScrollBar()->setValue(v);
                horizontalScrollBar()->setValue(h);
            }
        }
        if (m_model->isOpen()) {
            // Only the rows on screen are compared. With row 20 on top and 10 rows visible, the
            // range passed is 20 to 30. rowAt() gives -1 in an empty grid, hence the lower bound
            // of 0.
            const int first = qMax(0, rowAt(0));
            m_model->syncValues(first, first + VisibleRows());
            // AbsolutePosition counts from 1 and is not positive without a current record:
            // position 5 is row 4, and before the first or after the last record want becomes -1.
            const qint64 pos = rs->AbsolutePosition();
            const int want = pos > 0 ? int(pos - 1) : -1;
            const QModelIndex cur = currentIndex();
            if (want < 0) {
                if (cur.isValid())
                    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
            } else if (!cur.isValid() || cur.row() != want) {
                // Rows not fetched yet have no valid index, so this comes before index().
                m_model->ensureFetched(want);
                // m_col outlives the loss of the current cell, so the cursor comes back in the
                // same column. The inner qMax keeps the bounds in order when there are no columns.
                const int col = qBound(0, m_col, qMax(0, m_columns.Count() - 1));
                const QModelIndex idx = m_model->index(want, col);
                // m_syncing is still set, so currentChanged() does not move the Recordset in
                // return, but it does raise RowColChange for the owner.
                selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
                scrollTo(idx);
            }
        }
    } catch (const ado::Error &) {
        // A Recordset closed under the grid: nothing to show until it is open again.
    }
    // Placed after the catch so that an ado::Error cannot leave the grid locked against later
    // syncs.
    m_syncing = false;
    updateCellButton();
    updateMarker();
}

void DataGrid::scheduleSync()
{
    // Several requests within one step end in a single sync. The zero timer runs it from the event
    // loop, when the view's current step is over, and not at all if the grid has been destroyed by
    // then.
    if (m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, [this] {
        m_syncPending = false;
        sync();
    });
}

void DataGrid::moveRecordsetTo(int row)
{
    if (!m_model->isOpen() || row < 0 || row >= m_model->totalRows())
        return;
    const auto &rs = m_model->recordset();
    try {
        // Sets the position only when it differs, so clicking within the current row makes no
        // move. When the Recordset refuses a move, the view is already on the new row; the next
        // sync() takes it back to the Recordset's record.
        if (rs->AbsolutePosition() != row + 1)
            rs->setAbsolutePosition(row + 1);
    } catch (const ado::Error &e) {
        reportError(e);
    }
}

void DataGrid::updateMarker()
{
    // The row is marked as edited while an editor is open, and also afterwards for as long as the
    // record's changes are pending. Status is read only when there is a current record.
    bool editing = EditActive();
    try {
        const auto &rs = m_model->recordset();
        if (!editing && m_model->isOpen() && !rs->BOF() && !rs->EndOfFile())
            editing = rs->Status() != ado::adRecUnmodified;
    } catch (const ado::Error &) {
    }
    m_model->setMarkedRow(currentRecordRow(), editing);
}

int DataGrid::currentRecordRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

// ---------------------------------------------------------------------------------------------
// Properties

void DataGrid::setAllowUpdate(bool allow)
{
    // canEdit() reads this when an edit is about to start; an editor that is already open stays
    // open.
    m_allowUpdate = allow;
}

bool DataGrid::RecordSelectors() const
{
    // Asks for isHidden() because isVisible() would be false for as long as the grid itself is not
    // shown.
    return !verticalHeader()->isHidden();
}

void DataGrid::setRecordSelectors(bool show)
{
    verticalHeader()->setVisible(show);
}

QFont DataGrid::HeadFont() const
{
    return horizontalHeader()->font();
}

void DataGrid::setHeadFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

// Red is in the lowest byte: red 255, green 128, blue 0 gives 255 + 256 * 128 = 33023.
static quint32 oleColor(const QColor &c)
{
    return quint32(c.red()) + 256u * quint32(c.green()) + 65536u * quint32(c.blue());
}

// Takes the three low bytes apart again (33023 is 0x80ff: red 255, green 128, blue 0) and ignores
// the top byte.
static QColor fromOleColor(quint32 v)
{
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

quint32 DataGrid::ForeColor() const
{
    return oleColor(palette().color(QPalette::Text));
}

void DataGrid::setForeColor(quint32 color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, fromOleColor(color));
    setPalette(p);
}

quint32 DataGrid::BackColor() const
{
    return oleColor(palette().color(QPalette::Base));
}

void DataGrid::setBackColor(quint32 color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, fromOleColor(color));
    setPalette(p);
}

int DataGrid::unitsToPixels(double units) const
{
    // At 96 dpi, 54 points are 54 * 96 / 72 = 72 pixels.
    return qRound(units * logicalDpiX() / 72.0);
}

double DataGrid::pixelsToUnits(int pixels) const
{
    // Not an exact inverse, since pixels are whole: at 96 dpi, 10 points become 13 pixels, which
    // read back as 9.75 points.
    return pixels * 72.0 / logicalDpiX();
}

double DataGrid::RowHeight() const
{
    return m_rowHeight > 0 ? m_rowHeight : pixelsToUnits(verticalHeader()->defaultSectionSize());
}

void DataGrid::setRowHeight(double units)
{
    m_rowHeight = units;
    applyRowHeight();
}

void DataGrid::applyRowHeight()
{
    // Without a set height the row follows the grid's font, which is why changeEvent() comes here.
    // A set height is kept to at least 1 pixel.
    const int px = m_rowHeight > 0 ? qMax(1, unitsToPixels(m_rowHeight)) : fontMetrics().height() + 6;
    // Lowered first, so the header's own minimum does not stand in the way of low rows.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(px);
    m_model->setPictureHeight(qMax(1, px - 2));
}

void DataGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyRowHeight();
}

int DataGrid::Col() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.column() : m_col;
}

void DataGrid::setCol(int col)
{
    if (col < 0 || col >= m_columns.Count())
        return;
    // Kept even without a current cell; sync() uses it for the next one.
    m_col = col;
    const QModelIndex cur = currentIndex();
    if (cur.isValid())
        setCurrentIndex(m_model->index(cur.row(), col));
}

int DataGrid::Row() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return -1;
    // With row 20 on top, current row 23 gives 3, while row 15 gives -5 and so counts as off
    // screen.
    const int r = cur.row() - FirstRow();
    return (r >= 0 && r < VisibleRows()) ? r : -1;
}

void DataGrid::setRow(int row)
{
    const int first = qMax(0, FirstRow());
    if (row < 0 || first + row >= m_model->rowCount())
        return;
    // Goes through currentChanged(), so it also ends an open edit and moves the Recordset.
    setCurrentIndex(m_model->index(first + row, Col()));
}

QString DataGrid::Text() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return QString();
    if (auto *edit = qobject_cast<QLineEdit *>(indexWidget(cur)))
        return edit->text();
    return m_model->displayText(cur.row(), cur.column());
}

void DataGrid::setText(const QString &text)
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        throw ado::Error::fromAdo(ado::adErrNoCurrentRecord);
    // Written before the editor is touched: if the write throws, the editor keeps its text. This
    // path raises neither BeforeColUpdate nor AfterColUpdate.
    writeCell(cur.row(), cur.column(), text);
    if (auto *edit = qobject_cast<QLineEdit *>(indexWidget(cur)))
        edit->setText(text);
}

void DataGrid::setSelStartCol(int col)
{
    m_selStartCol = col;
    if (col < 0)
        m_selEndCol = -1;
    // The end is never left of the start: start 2 with end 5 selects 2 to 5, start 6 with end 5
    // selects column 6 alone.
    selectColumns(m_selStartCol, qMax(m_selStartCol, m_selEndCol));
}

void DataGrid::setSelEndCol(int col)
{
    // An end left of the start is remembered but leaves the shown selection alone.
    m_selEndCol = col;
    if (m_selStartCol >= 0 && col >= m_selStartCol)
        selectColumns(m_selStartCol, col);
}

void DataGrid::selectColumns(int first, int last)
{
    // The columns are stored before the row check, so SelStartCol and SelEndCol answer for a grid
    // without rows too, where there are no cells to select.
    m_selStartCol = first;
    m_selEndCol = first < 0 ? -1 : last;
    if (first < 0 || last < first || m_model->rowCount() == 0) {
        if (first < 0)
            selectionModel()->clearSelection();
        return;
    }
    const QItemSelection sel(m_model->index(0, first), m_model->index(m_model->rowCount() - 1, last));
    // Changes the selection but not the current cell, so the Recordset stays on its record.
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void DataGrid::headerPressed(int col)
{
    // Shift extends from the column pressed first, in either direction: anchor 4 and a press on 2
    // select 2 to 4, and the anchor stays 4.
    if ((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) && m_selAnchor >= 0) {
        selectColumns(qMin(m_selAnchor, col), qMax(m_selAnchor, col));
    } else {
        m_selAnchor = col;
        selectColumns(col, col);
    }
}

void DataGrid::headerEntered(int col)
{
    if (m_selAnchor >= 0)
        selectColumns(qMin(m_selAnchor, col), qMax(m_selAnchor, col));
}

int DataGrid::VisibleCols() const
{
    const int left = LeftCol();
    if (left < 0)
        return 0;
    int n = 0;
    for (int c = left; c < m_columns.Count(); ++c) {
        if (isColumnHidden(c))
            continue;
        // A column cut off at the right edge still counts, as only one starting beyond the
        // viewport ends the loop.
        if (columnViewportPosition(c) >= viewport()->width())
            break;
        ++n;
    }
    return n;
}

int DataGrid::VisibleRows() const
{
    const int first = FirstRow();
    if (first < 0)
        return 0;
    const int h = qMax(1, verticalHeader()->defaultSectionSize());
    // Rounds up so that a partly shown last row counts: 205 pixels with rows of 20 give (205 + 19)
    // / 20 = 11. This relies on the rows all having the header's default height.
    const int fit = (viewport()->height() + h - 1) / h;
    return qMin(fit, m_model->rowCount() - first);
}

int DataGrid::LeftCol() const
{
    return columnAt(0);
}

void DataGrid::setLeftCol(int col)
{
    if (col < 0 || col >= m_columns.Count())
        return;
    // The scroll bar limits the value to its range, so one of the last columns may not reach the
    // left edge.
    horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(col));
}

int DataGrid::FirstRow() const
{
    return rowAt(0);
}

void DataGrid::setFirstRow(int row)
{
    if (row < 0)
        return;
    // The scroll range covers fetched rows only, so a row further down is fetched before scrolling
    // to it.
    m_model->ensureFetched(row);
    verticalScrollBar()->setValue(row);
}

int DataGrid::RowContaining(int y) const
{
    // y counts from the grid's top, headers included. With the viewport starting at 25, y 70 is 45
    // inside it, which is the third row of 20 pixels, so the result is 2.
    const int vy = y - viewport()->geometry().top();
    if (vy < 0 || vy >= viewport()->height())
        return -1;
    const int r = rowAt(vy);
    return r < 0 ? -1 : r - FirstRow();
}

int DataGrid::ColContaining(int x) const
{
    const int vx = x - viewport()->geometry().left();
    if (vx < 0 || vx >= viewport()->width())
        return -1;
    return columnAt(vx);
}

QRect DataGrid::CellRect() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return QRect();
    return visualRect(cur).translated(viewport()->geometry().topLeft());
}

QRect DataGrid::CellScreenRect() const
{
    const QRect r = CellRect();
    return r.isNull() ? r : QRect(mapToGlobal(r.topLeft()), r.size());
}

QRect DataGrid::EditorGeometry() const
{
    const QModelIndex cur = currentIndex();
    if (QWidget *editor = cur.isValid() ? indexWidget(cur) : nullptr)
        return editor->geometry().translated(viewport()->geometry().topLeft());
    return CellRect();
}

// ---------------------------------------------------------------------------------------------
// Edits

bool DataGrid::canEdit(int col) const
{
    // The range test comes before Item(col), which relies on it.
    return m_allowUpdate && col >= 0 && col < m_columns.Count() && !m_columns.Item(col).m_locked
           && m_model->fieldEditable(col);
}

bool DataGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    InViewStep step(m_callbackDepth);
    // The view calls this for events that open nothing as well; those go straight to the base.
    // AllEditTriggers is what a plain edit(index) passes, so an edit asked for by code opens
    // whatever the edit triggers are.
    const bool opening = index.isValid() && state() != EditingState && !indexWidget(index)
                         && (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (!opening)
        return QTableView::edit(index, trigger, event);
    if (!canEdit(index.column()))
        return false;
    // Stays 0 when the edit is not started by typing, such as by a double click.
    int keyAscii = 0;
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent *>(event)->text();
        if (!t.isEmpty())
            keyAscii = t.at(0).unicode();
    }
    // Done before the event, so a BeforeColEdit handler finds the Recordset on the record about to
    // be edited.
    moveRecordsetTo(index.row());
    bool cancel = false;
    emit BeforeColEdit(index.column(), keyAscii, &cancel);
    if (cancel)
        return false;
    // Set ahead of the base call so that EditActive() holds while the editor is being made, and
    // taken back if none was opened.
    m_editCol = index.column();
    const bool opened = QTableView::edit(index, trigger, event);
    if (!opened)
        m_editCol = -1;
    updateMarker();
    return opened;
}

void DataGrid::commitCell(const QModelIndex &index, const QString &text)
{
    InViewStep step(m_callbackDepth);
    // A cell button's read-only editor commits nothing.
    if (!index.isValid() || !m_model->isOpen() || index == m_readOnlyCell)
        return;
    const int row = index.row();
    const int col = index.column();
    // Leaving a cell untouched raises no update events and does not mark the record as modified.
    if (text == m_model->editText(row, col))
        return; // nothing was changed
    const ado::Variant oldValue = m_model->value(row, col);
    bool cancel = false;
    emit BeforeColUpdate(col, oldValue, &cancel);
    if (cancel)
        return;
    try {
        writeCell(row, col, text);
    } catch (const ado::Error &e) {
        // After a failed write AfterColUpdate is not raised; the owner gets Error instead.
        reportError(e);
        return;
    }
    emit AfterColUpdate(col);
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A message shown while the close is reported takes the focus from the editor, and the
    // delegate closes it once more from inside the message's event loop: that close is left
    // to the one under way, which would otherwise go on with an editor already deleted.
    if (editor && editor == m_closingEditor)
        return;
    InViewStep step(m_callbackDepth);
    // Cleared before the event, so handlers see EditActive() false and a nested close cannot raise
    // AfterColEdit again. It is already -1 for a read-only editor, which therefore closes without
    // that event.
    const int col = m_editCol;
    m_editCol = -1;
    const QPointer<QWidget> alive(editor);
    // Raised before the view moves on, so that the Recordset is still on the edited record.
    if (col >= 0) {
        m_closingEditor = editor;
        emit AfterColEdit(col);
        m_closingEditor = nullptr;
    }
    // A handler may have rebound the grid or otherwise destroyed the editor, so the pointer is
    // checked before the base class uses it.
    if (!alive)
        return;
    // The hint can move the current cell on, and with it the Recordset.
    QTableView::closeEditor(editor, hint);
    updateMarker();
    scheduleSync();
}

void DataGrid::writeCell(int row, int col, const QString &text)
{
    const DataGridColumn &c = m_columns.Item(col);
    // Errors are thrown to the caller: commitCell() reports them, setText() passes them on to the
    // owner.
    if (!m_model->isOpen() || c.m_field < 0)
        throw ado::Error::fromAdo(ado::adErrNoCurrentRecord);
    const ado::DataType type = m_model->recordset()->columns().at(c.m_field).type;
    // An emptied cell of a field that is not text holds no value.
    if (text.isEmpty() && !ado::isTextType(type))
        writeValue(row, col, ado::Variant::null());
    else
        writeValue(row, col, ado::Variant(text));
}

void DataGrid::writeValue(int row, int col, const ado::Variant &value)
{
    const DataGridColumn &c = m_columns.Item(col);
    const auto &rs = m_model->recordset();
    if (!m_model->isOpen() || c.m_field < 0 || row < 0)
        throw ado::Error::fromAdo(ado::adErrNoCurrentRecord);
    // Fields() belongs to the current record, and a BeforeColUpdate handler may have moved the
    // Recordset since the edit began, so the position is checked right before writing.
    if (rs->AbsolutePosition() != row + 1)
        rs->setAbsolutePosition(row + 1);
    rs->Fields().Item(c.m_field).setValue(value);
    const QModelIndex left = m_model->index(row, 0);
    if (left.isValid())
        update(m_model->index(row, col));
    updateMarker();
}

void DataGrid::reportError(const ado::Error &error)
{
    // Stored before the event so that its handler can read ErrorText().
    m_errorText = error.description();
    // Stays 1 when no handler is connected, so the message is then shown.
    int response = 1;
    emit Error(int(error.number()), &response);
    if (response != 0)
        QMessageBox::warning(this, QApplication::applicationDisplayName(), m_errorText);
}

// ---------------------------------------------------------------------------------------------
// Current cell, button, resizing

void DataGrid::closeReadOnlyEditor()
{
    if (!m_readOnlyCell.isValid())
        return;
    // The member is cleared before the close and a copy is used for it. Being persistent, the
    // index turns invalid by itself when its row goes away, which the test above relies on.
    const QModelIndex cell = m_readOnlyCell;
    m_readOnlyCell = QPersistentModelIndex();
    closePersistentEditor(cell);
}

void DataGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles)
{
    // The view would put a changed value into an open editor; what the user typed stays.
    if (topLeft == bottomRight && indexWidget(topLeft)) {
        update(topLeft);
        return;
    }
    QTableView::dataChanged(topLeft, bottomRight, roles);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    InViewStep step(m_callbackDepth);
    // The base class closes an ordinary editor when the current cell moves but leaves a persistent
    // one open, so that one is closed here.
    closeReadOnlyEditor();
    QTableView::currentChanged(current, previous); // commits and closes an open editor
    if (current.isValid())
        m_col = current.column();
    // Comes after the base call, so a pending edit is written and reported before the Recordset
    // leaves its record.
    if (!m_syncing && current.isValid())
        moveRecordsetTo(current.row());
    // Raised after the move, so the handler reads the new record. -1 and -1 mean there was no cell
    // before.
    if (current != previous)
        emit RowColChange(previous.isValid() ? previous.row() : -1,
                          previous.isValid() ? previous.column() : -1);
    updateCellButton();
    updateMarker();
}

void DataGrid::updateCellButton()
{
    // The view can lay itself out during construction, before the button exists.
    if (!m_cellButton)
        return;
    const QModelIndex cur = currentIndex();
    // The column test matters during a rebuild, when the column list is already empty but the view
    // still has its old current cell.
    bool show = cur.isValid() && cur.column() < m_columns.Count()
                && m_columns.Item(cur.column()).m_button && !isColumnHidden(cur.column());
    QRect r;
    if (show) {
        r = visualRect(cur);
        show = r.isValid() && r.intersects(viewport()->rect());
    }
    if (!show) {
        m_cellButton->hide();
        return;
    }
    // Nearly square, at least 14 pixels wide but no wider than the cell: a row of 20 gives 18.
    // right() is the last pixel inside, hence the + 1: a cell from 100 to 179 puts the button at
    // 162 to 179.
    const int w = qMin(r.width(), qMax(14, r.height() - 2));
    m_cellButton->setGeometry(r.right() - w + 1, r.top(), w, r.height());
    m_cellButton->show();
    m_cellButton->raise();
}

void DataGrid::cellButtonClicked()
{
    InViewStep step(m_callbackDepth);
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    const int col = cur.column();
    // As the control did, the cell is put into edit mode first, so the focus is on the
    // cell's editor (a window of the cell's size inside the grid) when the owner is told. A
    // cell that takes no edits gets a read-only editor for that.
    if (!indexWidget(cur)) {
        if (canEdit(col)) {
            // Leads to the grid's own edit(), so BeforeColEdit is raised and may cancel. No editor
            // exists then, and the focus goes to the grid below.
            QTableView::edit(cur);
        } else {
            // The delegate asks openingReadOnlyEditor() while it makes the editor, so the flag
            // holds for just this call. m_readOnlyCell then lets commitCell() ignore the cell and
            // currentChanged() close it.
            m_openingReadOnly = true;
            openPersistentEditor(cur);
            m_openingReadOnly = false;
            m_readOnlyCell = cur;
        }
    }
    if (QWidget *editor = indexWidget(cur))
        editor->setFocus();
    else
        setFocus();
    emit ButtonClick(col);
    scheduleSync();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    // The base call comes first, so that visualRect() already gives the scrolled position when the
    // button is placed.
    QTableView::scrollContentsBy(dx, dy);
    updateCellButton();
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    updateCellButton();
}

void DataGrid::sectionResized(int col, int oldSize, int newSize)
{
    updateCellButton();
    if (!m_headerPressed || col < 0 || col >= m_columns.Count())
        return;
    // A drag sends many sizes; only the one before the first change is kept. Dragging from 100
    // over 110 to 130 keeps 100, which a cancelled ColResize restores.
    if (m_resizeCol != col) {
        m_resizeCol = col;
        m_resizeOldPixels = oldSize;
    }
    Q_UNUSED(newSize);
}

void DataGrid::keyboardSearch(const QString &)
{
    // Typing never jumps to another row.
}

// ---------------------------------------------------------------------------------------------
// Input

bool DataGrid::input(QWidget *target, QEvent *event)
{
    // An event taken by the hook raises none of the grid's events and schedules no sync.
    if (m_inputHook && m_inputHook(target, event))
        return true;
    const bool onCells = target == viewport();
    bool consumed = false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        int code = keyCodeOf(ke);
        if (code != 0) {
            emit KeyDown(&code, shiftBits(ke->modifiers()));
            if (code == 0)
                consumed = true;
        }
        const QString text = ke->text();
        if (!consumed && !text.isEmpty() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Only 0 has an effect on return; another value put in by the handler does not change
            // the key. A key dropped in KeyDown does not get this far.
            int ascii = text.at(0).unicode();
            emit KeyPress(&ascii);
            if (ascii == 0)
                consumed = true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (onCells) {
            if (me->button() == Qt::LeftButton)
                emit Click();
            // A press on the cells ends the column selection, and without the anchor the next
            // Shift press on a header starts a new one.
            m_selStartCol = m_selEndCol = m_selAnchor = -1;
        }
        if (target == horizontalHeader()->viewport())
            m_headerPressed = true;
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (onCells)
            emit DblClick();
        if (target == horizontalHeader()->viewport())
            m_headerPressed = true; // a double click on a column's edge sizes it to its text
        break;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (onCells) {
            const QPoint p = viewport()->mapTo(this, me->position().toPoint());
            emit MouseUp(buttonOf(me->button()), shiftBits(me->modifiers()), p.x(), p.y());
        }
        if (target == horizontalHeader()->viewport()) {
            // Cleared before anything else, so the setColumnWidth() of a cancel below is not taken
            // for another resize by the user.
            m_headerPressed = false;
            const int col = m_resizeCol;
            m_resizeCol = -1;
            // Still -1 after a plain click on a header, which therefore raises no ColResize.
            if (col >= 0) {
                DataGridColumn &c = m_columns.Item(col);
                const double oldUnits = c.m_width;
                c.m_width = pixelsToUnits(columnWidth(col));
                bool cancel = false;
                emit ColResize(col, &cancel);
                if (cancel) {
                    c.m_width = oldUnits;
                    setColumnWidth(col, m_resizeOldPixels);
                }
            }
        }
        break;
    }
    default:
        break;
    }
    // Scheduled even for a consumed event, because its handlers may have changed the Recordset.
    scheduleSync();
    return consumed;
}

bool DataGrid::eventFilter(QObject *object, QEvent *event)
{
    if (isInputEvent(event)
        && (object == this || object == viewport() || object == horizontalHeader()->viewport()
            || object == verticalHeader()->viewport() || object == m_cellButton)) {
        // Returning true keeps the event from the widget it was meant for.
        if (input(static_cast<QWidget *>(object), event))
            return true;
    }
    return QTableView::eventFilter(object, event);
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // A key that opens an editor is passed on to it; it was offered to the owner already.
    m_forwarding = event;
    QTableView::keyPressEvent(event);
    // The pointer serves only for comparison, and a later event could have the same address, so it
    // must not outlast the call.
    m_forwarding = nullptr;
}

bool DataGrid::editorInput(QWidget *editor, QEvent *event)
{
    // false lets the editor handle the event in its usual way.
    if (!isInputEvent(event) || event == m_forwarding)
        return false;
    if (input(editor, event))
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    auto *line = qobject_cast<QLineEdit *>(editor);
    // Shift+Right and the like stay with the text. The keypad flag is ignored, since arrow keys
    // can carry it without any modifier being held.
    if (!line || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return false;
    // The arrows leave the cell: Right at the end of the text, Left at its start, Up and Down
    // always (Enter, which the panes turn into Right, so moves to the next cell).
    int row = cur.row();
    int col = cur.column();
    switch (ke->key()) {
    case Qt::Key_Right:
        if (line->hasSelectedText() || line->cursorPosition() < line->text().size())
            return false;
        // Hidden columns are passed over. Past the last column there is no valid cell, so the edit
        // ends but the current cell stays.
        do
            ++col;
        while (col < m_columns.Count() && isColumnHidden(col));
        break;
    case Qt::Key_Left:
        if (line->hasSelectedText() || line->cursorPosition() > 0)
            return false;
        do
            --col;
        while (col >= 0 && isColumnHidden(col));
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        // The row below may not be fetched yet and would then have no index to move to.
        m_model->ensureFetched(row);
        break;
    default:
        return false;
    }
    // Commit, close, then move: the text is written and AfterColEdit raised while the Recordset is
    // still on the edited record. NoHint keeps the close from choosing a next cell itself.
    commitData(line);
    closeEditor(line, QAbstractItemDelegate::NoHint);
    const QModelIndex next = m_model->index(row, col);
    if (next.isValid())
        setCurrentIndex(next);
    return true;
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (m_model->recordset()) {
        // Catches up with what changed on the Recordset while the timer was stopped.
        sync();
        m_syncTimer.start();
    }
}

void DataGrid::hideEvent(QHideEvent *event)
{
    QTableView::hideEvent(event);
    m_syncTimer.stop();
}

} // namespace datagrid
