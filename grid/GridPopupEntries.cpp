// The entries of the grid pane's pop-up menu that do more than switch the page: the insert
// entry, which fills the insert values from [insert] vartext and opens the row insert
// dialog, and the pop-up tree beside the cursor.

#include "GridFormPane.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "InsertQuery.h"
#include "insertdata.h"

#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/DataGrid.h"

#include <QCursor>

namespace {

const QString kInsert = QStringLiteral("insert");
const QString kFormat = QStringLiteral("format");

// The page of the pane's own insert settings, used when no vartext names the values.
constexpr int kInsertPage = 27;

} // namespace

// The values of the first row of vartext's result, at most count of them; false when it
// failed. No row leaves values empty and rowFound false.
bool ReadInsertRow(const QString &sql, int count, QStringList *values, bool *rowFound)
{
    auto lock = LockSharedConnection();
    bool ok = true;
    try {
        g_workString = sql;
        RunSharedLookup(sql);
        *rowFound = g_recordset && !(g_recordset->BOF() && g_recordset->EndOfFile());
        if (*rowFound) {
            const int fields = g_recordset->Fields().Count();
            for (int i = 0; i < fields && i < count; ++i)
                *values << VariantToText(g_recordset->Fields().Item(i).Value());
        }
    } catch (const ado::Error &) {
        ok = false;
    }
    // The shared record set stays open with the row, as the other readers of it expect.
    return ok;
}


void GridFormPane::OpenInsertForm()
{
    m_insertValues.fill(QString());
    const QString sql = ExpandFormMacros(
        GetIniString(FormIni(), kInsert, QStringLiteral("vartext"), QString(), MacroTarget::Sql));
    if (sql.isEmpty()) {
        SelectPage(kInsertPage);
        return;
    }

    // Values 18 and 19 are the table names, so a row fills at most 0 to 17; further
    // columns have no place and are left out.
    constexpr int rowValues = INSERT_VALUE_COUNT - 2;
    QStringList values;
    bool rowFound = false;
    if (!ReadInsertRow(sql, rowValues, &values, &rowFound)) {
        ReportSqlError(sql, QString(), DB_ERROR_RETRY);
        return;
    }
    if (!rowFound)
        return;
    for (int i = 0; i < values.size(); ++i)
        m_insertValues[i] = values.at(i);
    m_insertValues[18] = m_tableName;
    m_insertValues[19] = m_arrangeName;

    insertdata dialog(this);
    dialog.m_settingsName = FormIni();
    dialog.m_ownerValues = &m_insertValues;
    dialog.m_owner = this;
    dialog.DoModal();
}

void GridFormPane::ShowPopupTree()
{
    if (m_blank || !m_recordset || g_uiBusy)
        return;
    if (m_popupTree.IsWindowVisible())
        m_popupTree.DestroyWindow();
    m_popupTree.m_resultTexts.fill(QString());
    m_popupTree.m_resultTexts[0] = FormIni();
    m_popupTree.m_owner = this;
    m_popupTree.Create();
    QWidget *window = m_popupTree.window();
    if (!window)
        return;

    const QSize made = window->size();
    int width = IniNumber(GetIniString(FormIni(), kFormat, QStringLiteral("popw"),
                                       QString::number(made.width())));
    int height = IniNumber(GetIniString(FormIni(), kFormat, QStringLiteral("poph"),
                                        QString::number(made.height())));
    if (width <= 0)
        width = made.width();
    if (height <= 0)
        height = made.height();
    const QRect grid(m_grid->mapToGlobal(QPoint(0, 0)), m_grid->size());
    const QPoint at = PopupTreePlacement(QCursor::pos(), QSize(width, height), grid);
    window->setGeometry(at.x(), at.y(), width, height);
    window->show();
}
