// The grid pane's commands that open its dialogs: the value filter (popsele), the
// column-choice panel (setpar) and the totals pop-up (Spopto).

#include "GridFormPane.h"

#include "IniFiles.h"
#include "MessageBox.h"
#include "Spopto.h"
#include "ValueFilter.h"
#include "popsele.h"
#include "setpar.h"

#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/DataGrid.h"

#include <QTreeWidget>

namespace {

const QString kFilterRefused = QStringLiteral("筛选条件无法使用，显示的记录未变。");

QRect screenRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

void GridFormPane::OnValueFilter()
{
    if (!m_recordset || m_blank)
        return;
    const int c = m_grid->SelStartCol();
    // The index is used on both the column table and the Recordset's fields, so it must lie inside
    // both; -1 means no selection.
    if (c < 0 || c >= GRID_COLUMN_COUNT || c >= m_recordset->Fields().Count())
        return;
    const GridColumnRecord &column = m_columns[c];
    popsele dialog(this);
    dialog.m_gridRect = screenRect(m_grid);
    dialog.m_caption = column.caption;
    const std::shared_ptr<ado::Recordset> rows = m_recordset;
    // The lambda owns a share of the Recordset, so the rows outlive a rebinding of the pane while
    // the dialog is open.
    dialog.m_listValues = [rows, c] { return DistinctColumnValues(*rows, c); };
    if (dialog.DoModal() != IDOK)
        return;
    QString filter;
    QString error;
    if (!BuildValueFilter(column.fieldName, column.type, dialog.m_condition, &filter, &error)) {
        AfxMessageBox(error);
        return;
    }
    try {
        m_recordset->setFilter(filter);
    } catch (const ado::Error &) {
        // The Recordset keeps the filter it had.
        AfxMessageBox(kFilterRefused);
        return;
    }
    m_grid->Refresh();
}

// OnFormCommand passes mode 1 for page group, 2 for group and 3 for sort columns.
void GridFormPane::OpenColumnPanel(int mode)
{
    // An earlier panel goes, whichever command opened it.
    delete m_columnPanel.data();
    auto *panel = new setpar(mode, m_columns, this);
    panel->m_tab = m_tabNo;
    panel->m_page = m_pageNo;
    panel->m_name = m_name;
    m_columnPanel = panel;
    const QRect grid = m_grid->geometry();
    // QRect::right() is left + width - 1, hence the + 1: with a grid at x 0, 800 wide, a 200-wide
    // panel starts at 600 and ends flush with the grid's right edge.
    panel->setGeometry(grid.right() + 1 - panel->width(), grid.top(), panel->width(),
                       grid.height());
    panel->show();
    panel->raise();
    panel->chosenList()->setFocus();
}

void GridFormPane::OnTotals()
{
    const int a = m_grid->SelStartCol();
    const int b = m_grid->SelEndCol();
    Spopto popup(this);
    popup.m_gridRect = screenRect(m_grid);
    // The pop-up opens even without a selection; OK then changes nothing.
    if (popup.DoModal() != IDOK || a < 0 || a > b)
        return;
    for (int c = a; c <= b && c < GRID_COLUMN_COUNT; ++c) {
        m_columns[c].sumLevel = popup.m_mode;
        // Table and settings file change together, so a later load reads the same level. Mode 2 on
        // columns 2 to 4 writes 2 under to2, to3 and to4; mode 0 writes an empty text.
        WriteIniString(FormIni(), QStringLiteral("format"), QStringLiteral("to") + QString::number(c),
                       popup.m_mode == 0 ? QString() : QString::number(popup.m_mode));
    }
}
