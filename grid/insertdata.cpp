/*
 * Lets the user mark rows in a grid and adds them to the owner's data with SQL kept in the
 * settings, section "insert". The start runs "drop" and "mattable" to rebuild a work table, then
 * "addfil" fills the grid from it. A click in column 0 writes a running number to the row's sel
 * field, and "添加" runs "insert", tells the owner and reloads. The group tree and the loading share
 * m_filter. These statements run on the shared connection, while the grid reads and stores its
 * marks through the data control's own one.
 */
#include "insertdata.h"

#include "DbShared.h"
#include "ErrorReport.h"
#include "FieldDictionary.h"
#include "Globals.h"
#include "IniFiles.h"
#include "InsertGroupTree.h"
#include "MessageBox.h"
#include "Messages.h"
#include "SqlText.h"

#include "ado/Command.h"
#include "ado/ConnectionString.h"
#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/AdoDataControl.h"
#include "datagrid/DataGrid.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include <optional>

namespace {

const QString kInsert = QStringLiteral("insert");
const QString kAddCaption = QStringLiteral("添加");
const QString kDiscardCaption = QStringLiteral("放弃");
const QString kExitCaption = QStringLiteral("退出");
const QString kSearchCaption = QStringLiteral("搜");
const QString kAddFailed = QStringLiteral("添加失败，请注意添加规则");
const QString kMark = QStringLiteral("√");

constexpr int kMargin = 8;
constexpr int kSideWidth = 240;
constexpr int kButtonHeight = 26;

// Runs a text on the shared Command, every result read and dropped; the error when it fails.
std::optional<ado::Error> runText(const QString &sql)
{
    // Held until the return, so that no other user of the shared Command can change its text or
    // results between the steps below.
    auto lock = LockSharedConnection();
    try {
        CloseSharedRecordset();
        // Thrown inside the try, so a missing Command comes back to the caller like a failed
        // statement.
        if (!g_command)
            throw ado::Error::fromAdo(ado::adErrObjectClosed);
        g_workString = sql;
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        std::shared_ptr<ado::Recordset> result = g_command->Execute();
        // An error in a later statement of a batch surfaces only when its result is reached;
        // stopping at the first result would report success too early.
        while (result)
            result = result->NextRecordset();
        // Empty means success, so `if (runText(sql))` at the callers is the failure branch.
        return std::nullopt;
    } catch (const ado::Error &e) {
        return e;
    }
}

QPushButton *makeButton(const QString &caption, int id, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::number(id));
    // Enter belongs to the grid (it moves to the next cell): no button takes it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Gates the two layout shortcuts: Alt+click on a header, which hides the column, and Ctrl+F8,
// which shows the columns again.
bool specialAccount()
{
    return LoggedInAsAdminOrDesigner();
}

} // namespace

// Only builds and wires the controls. Settings are first read in OnInitDialog, so m_settingsName,
// m_ownerValues and m_owner have to be set before DoModal.
insertdata::insertdata(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QString());
    // A widget not shown yet gets no resizeEvent from this, so layOut does not run before the
    // controls it moves exist.
    resize(900, 560);

    m_dataControl = new datagrid::AdoDataControl(this);
    m_dataControl->setObjectName(QString::number(IDC_DATA_CONTROL));
    m_dataControl->hide();

    m_grid = new datagrid::DataGrid(this);
    m_grid->setObjectName(QString::number(IDC_GRID));
    m_grid->setDataSource(m_dataControl);
    m_grid->setInputHook([this](QWidget *target, QEvent *event) { return gridInput(target, event); });
    // A response of 0 keeps the grid from showing its own message; the methods here report the
    // failures they catch.
    connect(m_grid, &datagrid::DataGrid::Error, this, [](int, int *response) {
        if (response)
            *response = 0;
    });
    connect(m_grid, &datagrid::DataGrid::MouseUp, this, [this](int button, int, int x, int) {
        if (button == 1)
            ToggleRowMark(x);
    });
    connect(m_grid, &datagrid::DataGrid::HeadClick, this, &insertdata::OnHeadClick);
    connect(m_grid, &datagrid::DataGrid::ColResize, this,
            [this](int col, bool *) { OnColResize(col); });

    m_searchText = new QLineEdit(this);
    m_searchText->setObjectName(QString::number(IDC_SEARCH_TEXT));
    m_search = makeButton(kSearchCaption, IDC_SEARCH, this);
    connect(m_search, &QPushButton::clicked, this, &insertdata::OnSearchRows);

    m_tree = new InsertGroupTree(this);
    // The tree works on m_filter itself through this pointer. The reload takes no argument:
    // candidateSelect reads whatever filter stands there at that moment.
    m_tree->m_filter = &m_filter;
    m_tree->m_reload = [this] { LoadCandidateGrid(); };

    m_add = makeButton(kAddCaption, IDC_ADD, this);
    connect(m_add, &QPushButton::clicked, this, &insertdata::OnAddRows);
    m_discard = makeButton(kDiscardCaption, IDC_DISCARD, this);
    connect(m_discard, &QPushButton::clicked, this, &insertdata::OnDiscardMarks);
    m_exit = makeButton(kExitCaption, IDC_CANCEL, this);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    layOut();
}

insertdata::~insertdata() = default;

// The dialog runs even when OnInitDialog stops early. The grid may then have no Recordset, which
// is why the handlers test m_gridRecordset first.
int insertdata::DoModal()
{
    OnInitDialog();
    return exec();
}

// A missing key gives an empty text, which the callers take as "no such step".
QString insertdata::readSql(const QString &key) const
{
    return GetIniString(m_settingsName, kInsert, key, QString(), MacroTarget::Sql);
}

// The index is not checked: ExpandOwnerValues reads up to 19, so the owner's array needs at least
// 20 entries. Without an array every value is empty.
QString insertdata::ownerValue(int i) const
{
    return m_ownerValues ? (*m_ownerValues)[i] : QString();
}

// Replaces %pr0% up to and including %pr<lastValue>%: 5 for the work table and the select, 10 for
// the insert. The closing '%' keeps %pr1% from matching inside %pr10%.
QString insertdata::ExpandOwnerValues(const QString &text, int lastValue) const
{
    QString sql = text;
    for (int i = 0; i <= lastValue; ++i)
        ReplaceSqlValue(sql, QStringLiteral("%pr%1%").arg(i), ownerValue(i));
    // Values 18 and 19 become part of the statement's structure, not literals as the %pr values
    // do.
    ReplaceSqlStructure(sql, QStringLiteral("%tabl%"), ownerValue(18));
    ReplaceSqlStructure(sql, QStringLiteral("%arrange%"), ownerValue(19));
    return sql;
}

// The order counts: the filter must stand before "mattable" takes it in, the old work table must
// go before the new one is made, and the grid loads last. An empty "drop" or "mattable" ends the
// start without loading rows.
void insertdata::OnInitDialog()
{
    // The data control opens its own connection with the login's values, each quoted so that
    // a ';' in a password cannot add an attribute.
    using ado::quoteConnectionValue;
    m_dataControl->setConnectionString(
        QStringLiteral("Driver={SQL Server};Server=") + quoteConnectionValue(g_serverName)
        + QStringLiteral(";Database=") + quoteConnectionValue(g_databaseName)
        + QStringLiteral(";Uid=") + quoteConnectionValue(g_userName)
        + QStringLiteral(";pwd=") + quoteConnectionValue(g_password));

    // Without a "cancel" statement there is nothing for "放弃" to run.
    m_discard->setEnabled(!readSql(QStringLiteral("cancel")).isEmpty());

    // A missing key counts as "no" and shows the tree. The comparison is exact, so any other text,
    // even "NO", hides it.
    m_hasTree = GetIniString(m_settingsName, kInsert, QStringLiteral("notree"),
                             QStringLiteral("no"))
                == QLatin1String("no");
    m_tree->setVisible(m_hasTree);
    m_searchText->setVisible(m_hasTree);
    m_search->setVisible(m_hasTree);
    // m_hasTree decides the grid's width, so the layout of the constructor is redone.
    layOut();
    if (m_hasTree) {
        m_tree->BuildGroupTree(m_settingsName);
        m_filter = FirstGroupTreeFilter(m_tree->m_settings);
    } else {
        m_filter.clear();
    }

    const QString drop = readSql(QStringLiteral("drop"));
    if (drop.isEmpty())
        return;
    runText(drop); // a work table that is not there yet is no failure

    // Made on the shared connection but read through the data control's own, so the table must be
    // visible to both sessions; a local #table would not be.
    QString mattable = readSql(QStringLiteral("mattable"));
    if (mattable.isEmpty())
        return;
    // The filter goes in before the owner values, so %pr macros inside it are expanded too.
    ReplaceSqlStructure(mattable, QStringLiteral("%where%"), m_filter);
    mattable = ExpandOwnerValues(mattable, 5);
    if (runText(mattable)) {
        ReportSqlError(mattable, QString(), QString());
        return;
    }

    m_grid->setRecordSelectors(false);
    LoadCandidateGrid();
}

QString insertdata::candidateSelect() const
{
    QString sql = readSql(QStringLiteral("addfil"));
    if (sql.isEmpty())
        return sql;
    // Both macros take the same filter; a statement may use either or both.
    ReplaceSqlStructure(sql, QStringLiteral("%inwhere%"), m_filter);
    ReplaceSqlStructure(sql, QStringLiteral("%where%"), m_filter);
    return ExpandOwnerValues(sql, 5);
}

void insertdata::LoadCandidateGrid()
{
    const QString sql = candidateSelect();
    if (sql.isEmpty())
        return;
    m_dataControl->setRecordSource(sql);
    try {
        m_dataControl->Refresh();
    } catch (const ado::Error &) {
        // The grid keeps the rows it showed.
        ReportSqlError(sql, QString(), QString());
        return;
    }
    // Taken only after a successful Refresh; after a failure the other methods go on with the
    // Recordset they had.
    m_gridRecordset = m_dataControl->Recordset();
    FormatCandidateGrid();
}

// Applies the stored layout to the columns: width gwN (80 if missing), flag fhN (1 if missing) and
// the caption from the field dictionary. It runs after every load and requery, and after a column
// is hidden. With fh3 = 0 the fourth column disappears.
void insertdata::FormatCandidateGrid()
{
    if (!m_gridRecordset || m_gridRecordset->State() != ado::adStateOpen)
        return;
    datagrid::DataGridColumns &columns = m_grid->Columns();
    const int fields = m_gridRecordset->Fields().Count();
    for (int i = 0; i < columns.Count(); ++i) {
        datagrid::DataGridColumn &column = columns.Item(i);
        if (i >= COLUMN_COUNT || i >= fields) {
            // Only the first hundred columns have settings; the rest are not shown.
            column.setVisible(false);
            continue;
        }
        const QString n = QString::number(i);
        Column &c = m_columns[i];
        c.fieldName = m_gridRecordset->Fields().Item(i).Name();
        c.width = IniNumber(GetIniString(m_settingsName, kInsert, QStringLiteral("gw") + n,
                                         QStringLiteral("80")));
        c.shown = IniNumber(GetIniString(m_settingsName, kInsert, QStringLiteral("fh") + n,
                                         QStringLiteral("1")))
                  != 0;
        // Cleared first, so a field the dictionary does not know counts as having no caption
        // instead of keeping that of an earlier field.
        c.caption.clear();
        int decimals = 0;
        LookUpField(c.fieldName, &c.caption, &decimals);
        // A field without a caption, or with one ending in 'h', stays hidden even when its fh flag
        // is 1.
        const bool hidden = c.caption.isEmpty() || c.caption.endsWith(u'h');
        column.setCaption(c.caption);
        column.setVisible(c.shown && !hidden);
        column.setWidth(c.width);
    }
    // Column 0 takes no typing; its marks are set by ToggleRowMark, which stores sel along with
    // them.
    if (columns.Count() > 0)
        columns.Item(0).setLocked(true);
}

void insertdata::ToggleRowMark(int x)
{
    if (m_grid->ColContaining(x) != 0)
        return;
    // Counted before the row check, so the numbers rise in click order but may have gaps: from 4,
    // a click on a row stores 5, one without a current row stores nothing, the next stores 7.
    ++m_markCounter;
    if (!m_gridRecordset || m_grid->Row() < 0 || m_grid->Col() != 0)
        return;
    try {
        m_grid->setText(m_grid->Text().isEmpty() ? kMark : QString());
        m_gridRecordset->Fields().Item(QStringLiteral("sel")).setValue(
            ado::Variant(QString::number(m_markCounter)));
        m_gridRecordset->UpdateBatch(ado::adAffectCurrent);
    } catch (const ado::Error &e) {
        // A mark that is not stored is not shown either: "添加" adds the rows whose sel the
        // work table holds, and the user sees which those are.
        try {
            // Drops the pending change of this row only. Should that fail as well, the first error
            // is still the one reported.
            m_gridRecordset->CancelBatch(ado::adAffectCurrent);
        } catch (const ado::Error &) {
        }
        m_grid->Refresh();
        ReportSqlError(m_dataControl->RecordSource(), QStringLiteral("  ") + e.description(),
                       DB_ERROR_AGAIN);
        return;
    }
    m_grid->Refresh();
}

void insertdata::requeryAtBookmark()
{
    if (!m_gridRecordset)
        return;
    try {
        // Bookmark raises an error when no record is current, so it is read only between BOF and
        // EOF. If the row cannot be found again, the error is dropped and the requeried rows are
        // shown anyway.
        const bool current = !m_gridRecordset->BOF() && !m_gridRecordset->EndOfFile();
        const ado::Variant bookmark = current ? m_gridRecordset->Bookmark() : ado::Variant();
        m_gridRecordset->Requery();
        if (current)
            m_gridRecordset->setBookmark(bookmark);
    } catch (const ado::Error &) {
    }
    m_grid->Refresh();
    FormatCandidateGrid();
}

// A failed insert returns before "cancel" runs, so the marks stay for another try. After a success
// the same "cancel" as for "放弃" discards them, so that the next press does not add these rows
// again. The dialog stays open.
void insertdata::OnAddRows()
{
    QString sql = readSql(QStringLiteral("insert"));
    if (sql.isEmpty())
        return;
    sql = ExpandOwnerValues(sql, 10);
    if (runText(sql)) {
        AfxMessageBox(kAddFailed);
        WriteErrorText(sql);
        return;
    }
    const QString cancel = readSql(QStringLiteral("cancel"));
    // The result is ignored: the rows are already added, and the owner must hear of them even if
    // the marks could not be discarded.
    if (!cancel.isEmpty())
        runText(cancel);
    PostFormAction(m_owner, FA_ROWS_INSERTED);
    requeryAtBookmark();
}

void insertdata::OnDiscardMarks()
{
    const QString cancel = readSql(QStringLiteral("cancel"));
    if (!cancel.isEmpty())
        runText(cancel);
    requeryAtBookmark();
}

// Narrows the rows already loaded, without a new select. An empty search text leaves the present
// filter in force.
void insertdata::OnSearchRows()
{
    const QString text = m_searchText->text().trimmed();
    if (text.isEmpty() || !m_gridRecordset)
        return;
    // The filter is the Recordset's own criteria, whose literals are '...' with '' inside.
    QString filter = GetIniString(m_settingsName, kInsert, QStringLiteral("filt"), QString());
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    // Quotes are added only where the setting has none: for the input a'b, '%cur%' becomes 'a''b',
    // and a bare %cur% becomes 'a''b' as well.
    ReplaceSqlMacro(filter, u"%cur%", [&](SqlPlace place) {
        return place == SqlPlace::Literal ? doubled : u'\'' + doubled + u'\'';
    });
    try {
        m_gridRecordset->setFilter(filter);
    } catch (const ado::Error &) {
        // The rows stay filtered as they were.
        ReportSqlError(filter, QString(), QString());
        return;
    }
    m_grid->Refresh();
}

void insertdata::OnHeadClick(int col)
{
    if (!m_gridRecordset || col < 0 || col >= m_gridRecordset->Fields().Count())
        return;
    // m_headerAlt was set by gridInput from the mouse event before this signal. For other accounts
    // Alt changes nothing and the click sorts.
    if (m_headerAlt && specialAccount()) {
        if (col < COLUMN_COUNT) {
            WriteIniString(m_settingsName, kInsert, QStringLiteral("fh") + QString::number(col),
                           QStringLiteral("0"));
            FormatCandidateGrid();
        }
        return;
    }
    const QString field = m_gridRecordset->Fields().Item(col).Name();
    if (field.isEmpty())
        return;
    // One direction serves all columns and flips at each click: if the first column was just
    // sorted "asc", a click on the second sorts that one "desc".
    m_sortDirection = m_sortDirection.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0
                          ? QStringLiteral("desc")
                          : QStringLiteral("asc");
    try {
        m_gridRecordset->setSort(field + u' ' + m_sortDirection);
    } catch (const ado::Error &) {
    }
    m_grid->Refresh();
}

// Stores the dragged width, cut to a whole number, under the gwN key that FormatCandidateGrid
// reads at the next load.
void insertdata::OnColResize(int col)
{
    if (col < 0 || col >= COLUMN_COUNT || col >= m_grid->Columns().Count())
        return;
    const int width = int(m_grid->Columns().Item(col).Width());
    WriteIniString(m_settingsName, kInsert, QStringLiteral("gw") + QString::number(col),
                   QString::number(width));
}

// Undoes the hiding by Alt+click at once, for the columns that have settings. Columns hidden
// because of their caption appear too, but only until FormatCandidateGrid runs again, since that
// rule does not depend on the flags.
void insertdata::showAllColumns()
{
    datagrid::DataGridColumns &columns = m_grid->Columns();
    for (int i = 0; i < columns.Count() && i < COLUMN_COUNT; ++i) {
        const QString n = QString::number(i);
        WriteIniString(m_settingsName, kInsert, QStringLiteral("hi") + n, QString());
        WriteIniString(m_settingsName, kInsert, QStringLiteral("fh") + n, QString());
        columns.Item(i).setWidth(m_columns[i].width);
        columns.Item(i).setVisible(true);
    }
}

// Sees the grid's events first; true keeps an event from the grid, false lets it through.
bool insertdata::gridInput(QWidget *target, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The header click is told without its keys: they are kept from its mouse event.
        if (target == m_grid->horizontalHeader()->viewport())
            m_headerAlt = (static_cast<QMouseEvent *>(event)->modifiers() & Qt::AltModifier)
                          || (QGuiApplication::keyboardModifiers() & Qt::AltModifier);
        return false;
    case QEvent::KeyPress: {
        // Swallowed here for the grid; keyPressEvent does the same when the key reaches the dialog
        // itself.
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Escape)
            return true;
        // F8 is kept from the grid for every account, even when it does nothing.
        if (ke->key() == Qt::Key_F8) {
            if ((ke->modifiers() & Qt::ControlModifier) && specialAccount())
                showAllColumns();
            return true;
        }
        // Posted, not sent: the Right key waits in the queue until the grid is done with this
        // Enter. Sending it would move the cell first.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // After the grid's own handling, Enter moves on as the Right arrow does.
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right,
                                                              Qt::NoModifier));
            return false;
        }
        return false;
    }
    // The wheel moves the current record by one per event instead of scrolling the view.
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(event);
        const auto &rs = m_gridRecordset;
        if (!rs || rs->State() != ado::adStateOpen || (rs->BOF() && rs->EndOfFile()))
            return true;
        try {
            // Positions count from 1, and ADO gives negative values for BOF, EOF and unknown,
            // which the tests leave out. The current record never runs off the ends: with 5 rows,
            // wheel up at 1 and wheel down at 5 do nothing.
            const qint64 at = rs->AbsolutePosition();
            if (we->angleDelta().y() > 0 && at > 1)
                rs->MovePrevious();
            else if (we->angleDelta().y() < 0 && at >= 1 && at < rs->RecordCount())
                rs->MoveNext();
        } catch (const ado::Error &) {
        }
        m_grid->Refresh();
        return true;
    }
    default:
        return false;
    }
}

void insertdata::keyPressEvent(QKeyEvent *event)
{
    // Esc does not end the run; "退出" and the window's close button do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void insertdata::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

// Places everything from the right and bottom edges. At 900 x 560 with the tree, bottom is 526 and
// gridRight 644, so the grid is 636 x 510 and the side column starts at 652, one margin further.
// The tree runs from 42 to 518, level with the grid's lower edge. Without the tree the grid is 884
// wide.
void insertdata::layOut()
{
    const int w = width();
    const int h = height();
    const int bottom = h - kMargin - kButtonHeight;
    const int gridRight = m_hasTree ? w - kSideWidth - 2 * kMargin : w - kMargin;
    m_grid->setGeometry(kMargin, kMargin, gridRight - kMargin, bottom - 2 * kMargin);
    const int side = w - kSideWidth - kMargin;
    m_searchText->setGeometry(side, kMargin, kSideWidth - 56, kButtonHeight);
    m_search->setGeometry(w - kMargin - 50, kMargin, 50, kButtonHeight);
    m_tree->setGeometry(side, 2 * kMargin + kButtonHeight, kSideWidth,
                        bottom - 3 * kMargin - kButtonHeight);
    m_exit->setGeometry(w - kMargin - 80, bottom, 80, kButtonHeight);
    m_discard->setGeometry(w - 2 * kMargin - 160, bottom, 80, kButtonHeight);
    m_add->setGeometry(w - 3 * kMargin - 240, bottom, 80, kButtonHeight);
}
