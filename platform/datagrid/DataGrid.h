#pragma once
// The DataGrid control: a table view over a bound Recordset, with the properties, column
// objects and events of the data grid that the grid panes and the document forms use.
//
// Rows and current record. The grid shows the records in view of its Recordset; its current
// row is the Recordset's current record both ways: moving in the grid moves the Recordset, and
// a move, an edit, Requery, Resync, Sort or Filter done on the Recordset shows in the grid
// after the grid's next event or within a tenth of a second (Refresh shows it at once).
//
// Edits. Typing into a cell raises BeforeColEdit; leaving the cell writes the typed text into
// the Recordset's field (BeforeColUpdate, AfterColUpdate) and raises AfterColEdit while the
// Recordset is still on the edited record. The grid never writes to the database: the owner
// does, with UpdateBatch, or undoes the change with CancelUpdate.
//
// Units. Widths and the row height are in points (1/72 inch), the grid's own units; x and y
// of RowContaining, ColContaining, MouseUp and the rectangles are pixels of the grid.
//
// Rows and columns are counted from 0. Row and RowContaining are relative to FirstRow, the
// first row on screen, as the control counts them; FirstRow, and the last row given with
// RowColChange, are positions among the records in view (the control gave bookmarks there).
//
// Input seam. Every key, mouse and wheel event of the grid, its cells, its headers and its
// cell editor is offered to the owner's input hook first; a hook that returns true has taken
// the event and the grid does nothing with it (the owner may send another event instead, for
// instance a Right arrow for an Enter).

#include "datagrid/DataGridColumn.h"

#include "ado/Recordset.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

class QToolButton;

namespace datagrid {

class AdoDataControl;
class CellDelegate;
class RecordSelectorHeader;
class RecordsetModel;

class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // Binding. A data control as data source: the grid follows each of its Refreshes. A
    // Recordset: bound as it is. Binding (and ReBind) makes one column per field.
    void setDataSource(AdoDataControl *control);
    void setDataSource(std::shared_ptr<ado::Recordset> recordset);
    std::shared_ptr<ado::Recordset> DataSource() const;
    void ReBind();
    // Shows the Recordset's changes now (from a handler of the grid's events: right after it).
    void Refresh();

    bool AllowUpdate() const { return m_allowUpdate; }
    void setAllowUpdate(bool allow);
    bool RecordSelectors() const;
    void setRecordSelectors(bool show);

    QFont Font() const { return font(); }
    QFont HeadFont() const;
    void setHeadFont(const QFont &font);
    // Colours as the control takes them: R + 256 * G + 65536 * B.
    quint32 ForeColor() const;
    void setForeColor(quint32 color);
    quint32 BackColor() const;
    void setBackColor(quint32 color);
    double RowHeight() const;
    void setRowHeight(double units);

    int Col() const;
    void setCol(int col);
    int Row() const; // -1 without a current row on screen
    void setRow(int row);
    // The current cell's text: the editor's while it is open, else the shown text. Setting it
    // writes the field of the current record (and the open editor); throws ado::Error.
    QString Text() const;
    void setText(const QString &text);

    // Selected columns (by their headers): -1 when none.
    int SelStartCol() const { return m_selStartCol; }
    void setSelStartCol(int col);
    int SelEndCol() const { return m_selEndCol; }
    void setSelEndCol(int col);
    int VisibleCols() const;
    int VisibleRows() const;
    int LeftCol() const;
    void setLeftCol(int col);
    int FirstRow() const;
    void setFirstRow(int row);
    int RowContaining(int y) const; // -1 outside the rows
    int ColContaining(int x) const; // -1 outside the columns

    // The current cell's rectangle, in grid pixels and on the screen; the open editor's
    // geometry (the cell's rectangle when no editor is open).
    QRect CellRect() const;
    QRect CellScreenRect() const;
    QRect EditorGeometry() const;
    bool EditActive() const { return m_editCol >= 0; }
    // The description of the last error the grid met.
    QString ErrorText() const { return m_errorText; }

    DataGridColumns &Columns() { return m_columns; }
    const DataGridColumns &Columns() const { return m_columns; }

    int unitsToPixels(double units) const;
    double pixelsToUnits(int pixels) const;

    using InputHook = std::function<bool(QWidget *target, QEvent *event)>;
    void setInputHook(InputHook hook) { m_inputHook = std::move(hook); }

    // For the delegate: the editor's events, the text typed into a cell, and whether the
    // editor being made is the read-only one of a cell button.
    bool editorInput(QWidget *editor, QEvent *event);
    void commitCell(const QModelIndex &index, const QString &text);
    bool openingReadOnlyEditor() const { return m_openingReadOnly; }

signals:
    void BeforeColEdit(int colIndex, int keyAscii, bool *cancel);
    void AfterColEdit(int colIndex);
    void BeforeColUpdate(int colIndex, const ado::Variant &oldValue, bool *cancel);
    void AfterColUpdate(int colIndex);
    void ButtonClick(int colIndex);
    void HeadClick(int colIndex);
    // Raised when the user has resized a column; Width already holds the new width, and a
    // cancel puts the old one back.
    void ColResize(int colIndex, bool *cancel);
    void RowColChange(int lastRow, int lastCol);
    // Click comes when the left button goes down on a cell, before the current cell moves.
    void Click();
    void DblClick();
    // Key codes and shift bits as the control gives them (13 Enter, 27 Esc, 39 Right,
    // 119 F8; shift 1, ctrl 2, alt 4). Setting the code to 0 drops the key.
    void KeyDown(int *keyCode, int shift);
    void KeyPress(int *keyAscii);
    // button 1 left, 2 right, 4 middle.
    void MouseUp(int button, int shift, int x, int y);
    // A failure the grid met (a value that does not fit its field, a move the Recordset
    // refused). Response 1 (the default) shows the message, 0 shows none.
    void Error(int dataError, int *response);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void keyboardSearch(const QString &search) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class DataGridColumn;

    bool input(QWidget *target, QEvent *event); // true: consumed
    bool canEdit(int col) const;
    void bind(std::shared_ptr<ado::Recordset> recordset);
    void rebuildColumns();
    void applyColumn(int col);
    void applyColumns();
    void columnChanged(int col);
    void sync();
    void scheduleSync();
    void moveRecordsetTo(int row);
    void writeCell(int row, int col, const QString &text);
    void writeValue(int row, int col, const ado::Variant &value);
    void reportError(const ado::Error &error);
    void updateCellButton();
    void closeReadOnlyEditor();
    void cellButtonClicked();
    void selectColumns(int first, int last);
    void headerPressed(int col);
    void headerEntered(int col);
    void sectionResized(int col, int oldSize, int newSize);
    void applyRowHeight();
    int currentRecordRow() const;
    void updateMarker();

    RecordsetModel *m_model;
    CellDelegate *m_delegate;
    RecordSelectorHeader *m_selectors;
    DataGridColumns m_columns;
    QPointer<AdoDataControl> m_control;
    InputHook m_inputHook;
    QTimer m_syncTimer;
    QToolButton *m_cellButton;

    bool m_allowUpdate = true;
    double m_rowHeight = 0; // 0: from the font
    int m_col = 0;
    int m_editCol = -1;
    QWidget *m_closingEditor = nullptr; // the editor whose close is being reported
    int m_selStartCol = -1;
    int m_selEndCol = -1;
    int m_selAnchor = -1;
    bool m_syncing = false;
    bool m_openingReadOnly = false;
    QPersistentModelIndex m_readOnlyCell;
    bool m_syncPending = false;
    int m_callbackDepth = 0;
    QStringList m_boundFields;
    bool m_headerPressed = false;
    int m_resizeCol = -1;
    int m_resizeOldPixels = 0;
    const QEvent *m_forwarding = nullptr; // the grid's key event that Qt passes to a new editor
    QString m_errorText;
};

} // namespace datagrid
