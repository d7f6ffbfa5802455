// The button of a grid cell, by the column's type: a picture column takes a jpg or bmp file
// into its field, a date column opens the calendar below the cell, any other column opens the
// pick list of its [format] listtext<i>. The calendar and the pick list post their choice
// back as FA_CELL_PICKED, which writes it into the current cell.

#include "GridFormPane.h"

#include "ActionChooser.h"
#include "CChildFrame.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "SqlText.h"
#include "UiBusyGuard.h"
#include "datectrl.h"
#include "gridlist.h"

#include "ado/Error.h"
#include "ado/Recordset.h"
#include "ado/Stream.h"
#include "datagrid/DataGrid.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {

const QString kFormat = QStringLiteral("format");
const QString kGrid = QStringLiteral("grid");
const QString kRefused = QStringLiteral("不可以这样改哦。");
const QString kLoadFailed = QStringLiteral("装载图片失败");
const QString kUpdateFailed = QStringLiteral("更新失败");

constexpr int kTypePicture = 205;  // adLongVarBinary
constexpr int kTypeDateTime = 135; // adDBTimeStamp

QRect screenRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

QString ActionChooser::choosePicture(QWidget *owner)
{
    return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                        QStringLiteral("jpg File(*.jpg);;bmp File(*.bmp)"));
}

void GridFormPane::OnButtonClick(int colIndex)
{
    if (m_empty || m_blank || !m_recordset || g_uiBusy || RowLockedByDotclik())
        return;
    if (GetIniString(FormIni(), kGrid, QStringLiteral("readonly"), QString())
        == QLatin1String("yes"))
        return;
    // The grid puts the cell into edit mode before it raises the event: the focus is on the
    // cell's editor, unless the click came some other way.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == m_grid || !m_grid->isAncestorOf(focus))
        return;
    if (colIndex < 0 || colIndex >= GRID_COLUMN_COUNT)
        return;
    UiBusyGuard busy;
    const QRect cell = screenRect(focus);
    switch (m_columns[colIndex].type) {
    case kTypePicture:
        OpenPictureChooser(colIndex);
        break;
    case kTypeDateTime:
        OpenCellCalendar(cell);
        break;
    default:
        OpenCellPickList(colIndex, cell);
        break;
    }
}

void GridFormPane::OpenPictureChooser(int colIndex)
{
    try {
        m_pictureValue = m_recordset->Fields().Item(colIndex).Value();
    } catch (const ado::Error &) {
        return;
    }
    const QString path = CurrentActionChooser().choosePicture(this);
    QDir::setCurrent(g_appDir);
    if (path.isEmpty())
        return;
    try {
        if (!m_pictureStream)
            throw ado::Error::fromAdo(ado::adErrObjectClosed);
        m_pictureStream->LoadFromFile(path);
        m_pictureStream->setPosition(0);
        m_pictureValue = m_pictureStream->Read();
    } catch (const ado::Error &) {
        m_pictureValue = ado::Variant::null();
        AfxMessageBox(kLoadFailed);
        return;
    }
    // The cell's editor goes before the field changes under it.
    m_grid->setFocus();
    try {
        m_recordset->Update(colIndex, m_pictureValue);
        m_recordset->UpdateBatch(ado::adAffectCurrent);
    } catch (const ado::Error &) {
        AfxMessageBox(kUpdateFailed);
        // The picture that was not stored is not left pending for the next save either.
        try {
            m_recordset->CancelUpdate();
        } catch (const ado::Error &) {
        }
    }
    m_grid->Refresh();
    QDir::setCurrent(g_appDir);
    NotifyRowChanged();
}

void GridFormPane::OpenCellCalendar(const QRect &cell)
{
    auto *calendar = new datectrl(this);
    calendar->m_cellMode = true;
    calendar->m_owner = this;
    calendar->m_text.clear();
    calendar->Create(this);
    const QRect grid = screenRect(m_grid);
    // Right edge on the cell's; below the cell unless that reaches the grid's bottom, then
    // its bottom just below the cell's top.
    int left = cell.right() + 1 - calendar->width();
    if (left <= grid.left())
        left = 5;
    int top = cell.bottom() + 1;
    if (top + calendar->height() >= grid.bottom() + 1)
        top = cell.top() + 5 - calendar->height();
    calendar->move(left, top);
    calendar->show();
    m_calendar = calendar;
}

void GridFormPane::OpenCellPickList(int colIndex, const QRect &cell)
{
    if (!RunBeforeEditGuard(colIndex))
        return;
    const QString S = FormIni();
    const int rows = IniNumber(GetIniString(S, kFormat, QStringLiteral("glisthight"),
                                            QStringLiteral("10")));
    // The grid's row height is in points; the list covers that many rows in pixels.
    const int rowHeight = m_grid->unitsToPixels(m_grid->RowHeight());
    const QWidget *frame = m_frame ? static_cast<const QWidget *>(m_frame) : window();
    const int frameBottom = screenRect(frame).bottom() + 1;
    QRect place;
    place.setLeft(cell.left());
    place.setRight(cell.right() + 20);
    if (rows * rowHeight + cell.top() < frameBottom) {
        place.setTop(cell.bottom() + 1);
        place.setBottom(place.top() + rowHeight * rows - 1);
    } else {
        place.setBottom(cell.top() - 1);
        place.setTop(cell.top() - rowHeight * rows);
    }

    QString sql = ExpandFormMacros(GetIniString(
        S, kFormat, QStringLiteral("listtext") + QString::number(colIndex), QString(),
        MacroTarget::Sql));
    if (sql.isEmpty())
        return;
    const QString cellText = m_grid->Text().trimmed();
    if (ModifierDown(Qt::ShiftModifier) && !cellText.isEmpty()) {
        ReplaceSqlValue(sql, u"%cur%", cellText);
    } else {
        // For configurers: without a value the condition on %cur% is turned round blindly,
        // every ")>0" of the text, so that a "charindex(...)>0" test lists every row.
        sql.remove(QStringLiteral("%cur%"));
        sql.replace(QStringLiteral(")>0"), QStringLiteral(")=0"));
    }

    if (!m_pickList)
        m_pickList = new gridlist(this);
    m_pickList->m_owner = this;
    m_pickList->m_cellMode = true;
    m_pickList->m_listSql = sql;
    m_pickList->m_resultCode = 0;
    m_pickList->Create(this);
    m_pickList->setGeometry(place);
    m_pickList->show();
}

void GridFormPane::OnCellPicked(const QString &text)
{
    const int c = m_grid->Col();
    if (RowLockedByDotclik())
        return;
    if (m_editable == QLatin1String("1") && IniNumber(ColumnLock(c)) == 0) {
        try {
            m_recordset->Resync(ado::adAffectCurrent, ado::adResyncAllValues);
        } catch (const ado::Error &) {
        }
        try {
            m_grid->setText(text);
            m_recordset->UpdateBatch(ado::adAffectCurrent);
        } catch (const ado::Error &) {
            // The cell shows what the row still holds.
            try {
                m_recordset->CancelUpdate();
            } catch (const ado::Error &) {
            }
            m_grid->Refresh();
            AfxMessageBox(kRefused);
            return;
        }
        m_grid->Refresh();
    }
    RunAction(QStringLiteral("list"));
}
