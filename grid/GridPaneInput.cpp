// How a grid pane answers its DataGrid: a cell edit saved at once (or undone) when the cell
// is left, the configured guard before an edit, sorting and hiding from the header, column
// widths, check-mark cells, the wheel, the right-click menu, and the pane's filter over the
// grid's keys and mouse. There are no transactions: each change is written when it is made.

#include "GridFormPane.h"

#include "DbShared.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "UiBusyGuard.h"
#include "DbHelpers.h"

#include "ado/Command.h"
#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/DataGrid.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

const QString kFormat = QStringLiteral("format");
const QString kOrder = QStringLiteral("order");
const QString kGrid = QStringLiteral("grid");
const QString kRefused = QStringLiteral("不可以这样改哦。");
const QString kGuardFailed = QStringLiteral("本单已有计件记录，此项不可修改。");

} // namespace

bool GridFormPane::ModifierDown(Qt::KeyboardModifier modifier) const
{
    return m_inputModifiers & modifier;
}

void GridFormPane::ConnectGridEvents()
{
    using datagrid::DataGrid;
    connect(m_grid, &DataGrid::BeforeColEdit, this, &GridFormPane::OnBeforeColEdit);
    connect(m_grid, &DataGrid::AfterColEdit, this, &GridFormPane::OnAfterColEdit);
    connect(m_grid, &DataGrid::HeadClick, this, &GridFormPane::OnHeadClick);
    connect(m_grid, &DataGrid::Click, this, &GridFormPane::OnGridClick);
    connect(m_grid, &DataGrid::ColResize, this, &GridFormPane::OnColResize);
    connect(m_grid, &DataGrid::ButtonClick, this, &GridFormPane::OnButtonClick);
    m_grid->setInputHook(
        [this](QWidget *target, QEvent *event) { return PreTranslateMessage(target, event); });
}

QString GridFormPane::ColumnLock(int colIndex) const
{
    return GetIniString(FormIni(), kFormat, QStringLiteral("lock") + QString::number(colIndex),
                        QStringLiteral("0"));
}

bool GridFormPane::RowLockedByDotclik() const
{
    const QString field = GetIniString(FormIni(), kFormat, QStringLiteral("dotclik"), QString());
    if (field.isEmpty() || !m_recordset)
        return false;
    try {
        return VariantToText(m_recordset->Fields().Item(field).Value()).isEmpty();
    } catch (const ado::Error &) {
        // No current row, or no such field: nothing can be read, so nothing is allowed.
        return true;
    }
}

bool GridFormPane::RunBeforeEditGuard(int colIndex)
{
    if (IsDocumentForm())
        return true;
    QString field;
    try {
        field = m_recordset->Fields().Item(colIndex).Name();
    } catch (const ado::Error &) {
        return true;
    }
    const QString S = FormIni();
    const QString text = ExpandFormMacros(
        GetIniString(S, kOrder, QStringLiteral("be") + field, QString(), MacroTarget::Sql));
    if (text.isEmpty())
        return true;
    try {
        auto lock = LockSharedConnection();
        RunSharedLookup(text);
        return true;
    } catch (const ado::Error &) {
    }
    AfxMessageBox(
        ExpandFormMacros(GetIniString(S, kOrder, QStringLiteral("beer") + field, kGuardFailed)));
    return false;
}

void GridFormPane::OnBeforeColEdit(int colIndex, int keyAscii, bool *cancel)
{
    (void)keyAscii;
    if (!m_recordset)
        return;
    if (!RunBeforeEditGuard(colIndex)) {
        // The cell does not open, so nothing typed can reach the row.
        try {
            m_recordset->CancelUpdate();
        } catch (const ado::Error &) {
        }
        if (cancel)
            *cancel = true;
        return;
    }
    try {
        m_recordset->Resync(ado::adAffectCurrent, ado::adResyncAllValues);
    } catch (const ado::Error &) {
    }
}

void GridFormPane::OnAfterColEdit(int colIndex)
{
    if (!m_recordset)
        return;
    // A cell that was left as it was (a cell button's editor, or nothing typed) holds no
    // edit: nothing to save, and "afteredit" is for saved edits.
    try {
        if (m_recordset->EditMode() == ado::adEditNone
            && !(m_recordset->Status() & (ado::adRecModified | ado::adRecNew)))
            return;
    } catch (const ado::Error &) {
        return; // no current row
    }
    const bool mayWrite = m_editable == QLatin1String("1") && !m_blank
                          && IniNumber(ColumnLock(colIndex)) != 1 && !RowLockedByDotclik();
    const auto undo = [this] {
        try {
            m_recordset->CancelUpdate();
        } catch (const ado::Error &) {
        }
        m_grid->Refresh();
    };
    if (!mayWrite) {
        undo();
        return;
    }
    try {
        m_recordset->UpdateBatch(ado::adAffectCurrent);
    } catch (const ado::Error &) {
        AfxMessageBox(kRefused);
        undo();
        return;
    }
    RunAction(QStringLiteral("afteredit"));
}

void GridFormPane::OnHeadClick(int colIndex)
{
    if (colIndex < 0 || colIndex >= GRID_COLUMN_COUNT)
        return;
    const QString S = FormIni();
    if (ModifierDown(Qt::AltModifier) && LoggedInAsAdminOrDesigner()) {
        WriteIniString(S, kFormat, QStringLiteral("fh") + QString::number(colIndex),
                       QStringLiteral("1"));
        m_columns[colIndex].forcedHidden = 1;
        FormatGrid();
        return;
    }
    if (m_empty || !m_recordset || g_uiBusy || ModifierDown(Qt::ControlModifier))
        return;
    if (GetIniString(S, kFormat, QStringLiteral("nosort"), QStringLiteral("yes"))
        != QLatin1String("yes"))
        return;
    QString field;
    try {
        field = m_recordset->Fields().Item(colIndex).Name();
    } catch (const ado::Error &) {
    }
    // The rows are in the direction only while they are sorted by this column: a click on
    // another column sorts it ascending first, so that two clicks on a header sort ascending,
    // then descending; further clicks on the same header turn the direction.
    const QString sortedBy = GetIniString(S, kFormat, QStringLiteral("sosort"), QString());
    const bool newColumn = !field.isEmpty() && sortedBy.compare(field, Qt::CaseInsensitive) != 0;
    if (!field.isEmpty())
        WriteIniString(S, kFormat, QStringLiteral("sosort"), field);
    const bool wasAsc = m_sortDir == QLatin1String("asc") || m_sortDir == QLatin1String("ASC");
    const bool toDesc = wasAsc && !newColumn;
    m_sortDir = toDesc ? QStringLiteral("desc") : QStringLiteral("asc");
    ApplySort();
    m_grid->Refresh();
    WriteIniString(S, kGrid, QStringLiteral("ascimg"),
                   toDesc ? QStringLiteral("19") : QStringLiteral("36"));
    PublishActiveForm();
}

void GridFormPane::OnGridClick()
{
    if (g_uiBusy || m_empty || !m_recordset)
        return;
    // Click comes before the current cell moves: the row under the pointer is where it goes.
    if (m_grid->RowContaining(m_pressY) != m_grid->Row())
        NotifyRowChanged();
}

void GridFormPane::OnColResize(int colIndex, bool *cancel)
{
    (void)colIndex, (void)cancel;
    const QString S = FormIni();
    datagrid::DataGridColumns &columns = m_grid->Columns();
    for (int i = 0; i < columns.Count() && i < GRID_COLUMN_COUNT; ++i) {
        const int width = int(columns.Item(i).Width());
        m_columns[i].width = width;
        WriteIniString(S, kFormat, QStringLiteral("with") + QString::number(i),
                       QString::number(width));
    }
}

void GridFormPane::ShowAllColumns()
{
    if (!LoggedInAsAdminOrDesigner() || !ModifierDown(Qt::ControlModifier))
        return;
    const QString S = FormIni();
    datagrid::DataGridColumns &columns = m_grid->Columns();
    for (int i = 0; i < columns.Count() && i < GRID_COLUMN_COUNT; ++i) {
        WriteIniString(S, kFormat, QStringLiteral("hi") + QString::number(i), QString());
        WriteIniString(S, kFormat, QStringLiteral("fh") + QString::number(i), QString());
        datagrid::DataGridColumn &column = columns.Item(i);
        column.setWidth(m_columns[i].width);
        column.setVisible(true);
    }
}

void GridFormPane::ToggleCheckCell()
{
    if (g_uiBusy || m_blank || !m_recordset || m_recordset->BOF() || m_recordset->EndOfFile()
        || RowLockedByDotclik())
        return;
    const int c = m_grid->Col();
    const int r = m_grid->Row();
    if (c < 0 || c >= GRID_COLUMN_COUNT || m_columns[c].checkMark == 0)
        return;
    if (m_columns[c].checkMark == 1 && r >= 0) {
        const int counted = m_dirtyCount;
        try {
            const QString text = m_grid->Text();
            if (text.isEmpty() || text == QLatin1String(" ")) {
                m_grid->setText(QStringLiteral("√"));
                ++m_dirtyCount;
            } else {
                m_grid->setText(QStringLiteral(" "));
                if (m_dirtyCount > 0)
                    --m_dirtyCount;
            }
            m_recordset->UpdateBatch(ado::adAffectCurrent);
        } catch (const ado::Error &) {
            // A mark that is not stored is not shown, nor counted.
            m_dirtyCount = counted;
            try {
                m_recordset->CancelUpdate();
            } catch (const ado::Error &) {
            }
        }
        m_grid->Refresh();
    }
    if (!IsDocumentForm())
        NotifyRowChanged();
}

void GridFormPane::OnGridWheel(int delta)
{
    if (g_uiBusy || !m_recordset || m_recordset->State() != ado::adStateOpen)
        return;
    if (m_recordset->BOF() && m_recordset->EndOfFile())
        return;
    try {
        // One row per message; a move past the first or the last row is taken back and the
        // row has not changed.
        if (delta > 0) {
            if (m_recordset->BOF())
                return;
            m_recordset->MovePrevious();
            if (m_recordset->BOF()) {
                m_recordset->MoveNext();
                return;
            }
        } else if (delta < 0) {
            if (m_recordset->EndOfFile())
                return;
            m_recordset->MoveNext();
            if (m_recordset->EndOfFile()) {
                m_recordset->MovePrevious();
                return;
            }
        }
    } catch (const ado::Error &) {
        return;
    }
    m_grid->Refresh();
    NotifyRowChanged();
}

QMenu *GridFormPane::BuildGridMenu()
{
    auto *menu = new QMenu(this);
    for (int n = 1; n <= POPUP_COUNT; ++n) {
        const QString &caption = m_popupCaptions[n - 1];
        if (caption.isEmpty())
            continue;
        const int id = ID_POPUP_FIRST + n - 1;
        if (caption.startsWith(u'-')) {
            const QString rest = caption.mid(1);
            if (!rest.isEmpty())
                menu->addAction(rest)->setData(id);
            menu->addSeparator();
        } else {
            menu->addAction(caption)->setData(id);
        }
    }
    return menu;
}

void GridFormPane::ShowGridMenu()
{
    QMenu *menu = BuildGridMenu();
    const QAction *chosen = menu->exec(QCursor::pos());
    const int id = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (id)
        PostCommand(this, id);
}

bool GridFormPane::PreTranslateMessage(QWidget *target, QEvent *event)
{
    if (m_replaying)
        return false;
    if (const auto *input = dynamic_cast<const QInputEvent *>(event))
        m_inputModifiers = input->modifiers();
    if (event->type() == QEvent::MouseButtonPress && target == m_grid->viewport())
        m_pressY = m_grid->viewport()
                       ->mapTo(m_grid, static_cast<QMouseEvent *>(event)->position().toPoint())
                       .y();
    if (m_blank || !m_recordset)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_F8:
            ShowAllColumns();
            return true;
        case Qt::Key_Escape:
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter moves to the next cell as the Right arrow does.
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &right);
            return true;
        }
        default:
            return false;
        }
    }
    case QEvent::Wheel:
        if (IsDocumentForm())
            return false; // the grid scrolls as it does on its own
        OnGridWheel(static_cast<QWheelEvent *>(event)->angleDelta().y());
        return true;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && target == m_grid->viewport()) {
            // The grid's own handling first, so that the click has made its cell current.
            m_replaying = true;
            QCoreApplication::sendEvent(target, event);
            m_replaying = false;
            ToggleCheckCell();
            return true;
        }
        if (me->button() == Qt::RightButton) {
            if (target == m_grid->viewport()) {
                const QModelIndex cell = m_grid->indexAt(me->position().toPoint());
                if (cell.isValid())
                    m_grid->setCurrentIndex(cell);
            }
            ShowGridMenu();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void GridFormPane::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton && !m_blank && m_recordset) {
        ShowGridMenu();
        return;
    }
    FormPane::mouseReleaseEvent(e);
}
