#pragma once
// The grid-form family (Sgridform, Sgridform1, mcertif, morder) as panes of a working screen:
// the state they share, the start of a grid pane, its tab strip, the dispatcher of the pane
// messages it receives and the availability of its configured commands. The load steps, the
// action engine, the macro layer and the cell handlers are virtual members here, so that
// every class of the family reaches the same operation by the same name and a document form
// overrides only what it does differently.
//
// The form settings file of a pane is always m_name + m_tab + m_page (FormIni()): changing
// the tab or the page switches the whole configuration of the pane.
//
// Controls carry their dialog ids as object names: tab strip "1011", data control "1363",
// DataGrid "1006".

#include "FormMacros.h"
#include "FormPane.h"
#include "GridColumnRecord.h"
#include "Messages.h"
#include "Spopudlg.h"

#include "ado/Variant.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QMenu;
class QTabBar;
class datectrl;
class gridlist;
class Sreportfrm;
class setpar;

namespace ado {
class Recordset;
class Stream;
} // namespace ado

namespace datagrid {
class AdoDataControl;
class DataGrid;
} // namespace datagrid

class GridFormPane : public FormPane
{
    Q_OBJECT

public:
    enum ControlId { IDC_TAB = 1011, IDC_DATA_CONTROL = 1363, IDC_GRID = 1006 };
    static constexpr int ID_POPUP_FIRST = 1129;
    static constexpr int ID_POPUP_LAST = 1158;
    static constexpr int POPUP_COUNT = 30;
    static constexpr int TAB_COUNT = 6;
    static constexpr int INSERT_VALUE_COUNT = 20;

    // The commands that a grid pane posts to itself after a pane message.
    static constexpr int ID_FORM_DATEMSG = 32914;
    static constexpr int ID_FORM_TREEMSG = 32915;
    static constexpr int ID_FORM_POPUTREE = 32916;
    static constexpr int ID_FORM_HTMMSG = 32917;
    static constexpr int ID_FORM_GRIDMSG = 32919;

    Q_INVOKABLE explicit GridFormPane(QWidget *parent = nullptr);
    ~GridFormPane() override;

    // The start, steps 1 to 13: frame, data control, tab strip, grid fonts and colour, table
    // names, pop-up captions, picture stream, start page and start code, toolbar publication.
    void OnInitialUpdate() override;

    // m_name + m_tab + m_page: the base name of the form settings file.
    QString FormIni() const { return m_name + m_tab + m_page; }
    // m_name + m_tab + "1": the first page of the current tab (source step, command masks).
    QString FirstPageIni() const { return m_name + m_tab + QStringLiteral("1"); }

    // The bound Recordset and the empty flag (no rows), set together by the show step.
    void SetBoundRecordset(std::shared_ptr<ado::Recordset> recordset);

    // g_activeFormIni := FormIni(), and AFX_WM_RESETTOOLBAR to the main window, so that the
    // main frame shows this pane's toolbar images.
    void PublishActiveForm();

    // True when the command of the action word may be used now: false without a bound
    // Recordset or while blank, else by the word's five-position mask ([order] <word>unabl of
    // the tab's first page, positions 0 to 4). Read anew at every call.
    bool IsCommandEnabled(const QString &word) const;

    // The row-changed notice: [message] semsg "1" or "2" posts FA_TAKE_RECORD with the bound
    // Recordset to pane 1 or pane 2 (possibly this pane); any other value posts nothing.
    void NotifyRowChanged();

    // Command 32915: a condition source that begins with "$P" or "$T" and selects from
    // inputview or personview is looked up into the pane's rows or its arrange table
    // (GridPaneLookup.cpp); any other text runs the action "treemsg" and is not run itself.
    void OnLookupMessage();

    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

    // ---- the family's own virtual operations, in their designed order -------------------
    // The pop-up entry n (id 1128 + n) calls the operation n places after OnActionHook.

    // FA_HOOK: does nothing; false.
    virtual bool OnActionHook(int code, const FormActionEvent::Param &lParam);
    // Page switch to page n: page := n, FA_ARRANGE posted to the pane itself.
    virtual void SelectPage1() { SelectPage(1); }
    virtual void SelectPage2() { SelectPage(2); }
    virtual void SelectPage3() { SelectPage(3); }
    virtual void SelectPage4() { SelectPage(4); }
    virtual void SelectPage5() { SelectPage(5); }
    virtual void SelectPage6() { SelectPage(6); }
    virtual void SelectPage7() { SelectPage(7); }
    virtual void SelectPage8() { SelectPage(8); }
    virtual void SelectPage9() { SelectPage(9); }
    virtual void SelectPage10() { SelectPage(10); }
    virtual void SelectPage11() { SelectPage(11); }
    virtual void SelectPage12() { SelectPage(12); }
    virtual void SelectPage13() { SelectPage(13); }
    virtual void SelectPage14() { SelectPage(14); }
    virtual void SelectPage15() { SelectPage(15); }
    virtual void SelectPage16() { SelectPage(16); }
    virtual void SelectPage17() { SelectPage(17); }
    virtual void SelectPage18() { SelectPage(18); }
    virtual void SelectPage19() { SelectPage(19); }
    virtual void SelectPage20() { SelectPage(20); }
    virtual void SelectPage21() { SelectPage(21); }
    virtual void SelectPage22() { SelectPage(22); }
    virtual void SelectPage23() { SelectPage(23); }
    virtual void SelectPage24() { SelectPage(24); }
    virtual void SelectPage25() { SelectPage(25); }
    virtual void SelectPage26() { SelectPage(26); }
    // The insert entry (pop-up entry 27): without [insert] vartext page 27; else the first
    // row of vartext into the insert values and the insert dialog. A vartext that fails is
    // reported; one without a row opens nothing.
    virtual void OpenInsertForm();
    // The pop-up tree beside the cursor (entry 28); nothing while blank, unbound or busy.
    virtual void ShowPopupTree();
    // The grid report's preview (entry 29, also command 32859): PrintGrid(2).
    virtual void PreviewPrint();
    // [system] help of cliuseinfo opened with the shell (entry 30).
    virtual void OpenHelpPage();
    // Stores the parent child frame in m_frame and its main grid name in m_name; returns the
    // name.
    virtual QString BindParentFrame();

    // ---- operations that the load steps, the action engine and the cell handlers fill ----

    // The load steps (GridFormLoad.cpp). Each does nothing and returns true while the busy
    // state is set (the load is dropped) and runs the next step when it succeeded.
    // Source step, then the arrange step; false when the source text failed.
    virtual bool LoadFormSource();
    // Action "startmsg", arrange step, then the show step; false when either failed.
    virtual bool ArrangeFormData();
    // Show step: the query bound to the data control and the grid; false when the designer's
    // test run failed or the data control could not open the query (the rows stay).
    virtual bool OpenRecordSource();
    // FA_REQUERY: requery keeping the current row, format, sort, row-changed notice; a
    // requery that fails is reported and leaves the rows as they were.
    virtual void RequeryRecordSource();
    // FA_RESYNC: the current row read again; the row-changed notice when that worked.
    virtual void ResyncCurrentRow();
    // FA_CELL_PICKED: the picked text into the current cell, then the action "list".
    virtual void OnCellPicked(const QString &text);
    // FA_TAKE_RECORD: the sender's current row into the pf slots and the message text. The
    // sender's Recordset is kept in m_senderRecordset. Always true.
    virtual bool TakeSenderRecord(std::shared_ptr<ado::Recordset> sender);
    // Runs the configured action of the word ([order] <word><suffix> of the form settings
    // file) under the busy state; false when it was refused because another operation runs,
    // when a choice was cancelled or refused, or when one of its texts failed.
    virtual bool RunAction(const QString &word);
    // The pane's macro layer over a text that GetIniString already expanded, with this
    // pane's state and its frame's (FormMacros).
    virtual QString ExpandFormMacros(const QString &text);
    // The column table rebuilt and applied to the grid's columns.
    virtual void FormatGrid();
    // The bound Recordset's Sort from [format] sosort and m_sortDir; nothing while blank or
    // unbound, and a sort the rows refuse is ignored.
    virtual void ApplySort();
    // Command 32938: the grid designer for this pane's settings file and selected columns
    // (the designer account only).
    virtual void OpenGridDesigner();

    // True when the pane may close.
    virtual bool CanCloseForm();

    // ---- what the document forms (DocumentFormPane) do differently ----------------------
    // True in a document form: no be<field> guard before an edit or a cell button, no wheel
    // of its own, no row notice after a check toggle, a requery or a resync; FA_LOAD_BLANK
    // writes the empty-document condition into the text of %where%, and the show step runs
    // only a configured query (the designer falls back to blankfil) and enters the blank
    // state when %where% is that condition.
    virtual bool IsDocumentForm() const { return false; }
    virtual QString EmptyDocumentCondition() const { return QString(); }
    // The source step's header refill, clear then fill, once its text has run.
    virtual void LoadFormHeader(const QString &listValue, bool clear) {}
    // FA_LIST_PICKED: the action listng.
    virtual void OnListPicked(const QString &text);

    // ---- the grid's events, keys and mouse (GridPaneInput.cpp, GridCellButtons.cpp) -----

    // A cell edit: the configured guard before, the save (or the undo) after.
    void OnBeforeColEdit(int colIndex, int keyAscii, bool *cancel);
    void OnAfterColEdit(int colIndex);
    // Alt+click by admin or the designer hides the column; any other click sorts by it.
    void OnHeadClick(int colIndex);
    void OnGridClick();
    void OnColResize(int colIndex, bool *cancel);
    // The cell's button: the picture chooser, the calendar or the pick list by the column.
    void OnButtonClick(int colIndex);
    // Ctrl+F8 by admin or the designer: every column shown with its table width.
    void ShowAllColumns();
    // A left click into a check-mark column sets or clears the mark and saves it.
    void ToggleCheckCell();
    // One row up (delta > 0) or down (delta < 0) per wheel message.
    void OnGridWheel(int delta);
    // The pop-up captions as a menu at the mouse pointer; the chosen entry's command goes to
    // the pane.
    void ShowGridMenu();
    // The menu that ShowGridMenu shows, for the caller to run (and delete).
    QMenu *BuildGridMenu();
    // The pane's filter over the grid's keys and mouse; true when the event was taken.
    bool PreTranslateMessage(QWidget *target, QEvent *event);
    // The dotclik test: the row counts as locked when [format] dotclik names a field whose
    // value in the current row is null or empty.
    bool RowLockedByDotclik() const;

    // The pick list of the cell buttons, made at the first use; the last calendar opened.
    gridlist *m_pickList = nullptr;
    QPointer<datectrl> m_calendar;

    // ---- print, export, card report and print settings (GridPrintCommands.cpp) ---------
    // The grid report through a new report frame: 1 print, 2 preview, 3 workbook export.
    void PrintGrid(int mode);
    // The card report over the rows of [format] reportsource, in a new report frame.
    void OnCardReport();
    // The print settings dialog for this pane: mode 3 with the grid's selected column, else 2.
    void OnFormParams();
    // The commands 32854, 32858, 32859, 32883 and 32956; false for any other id.
    bool OnPrintCommand(int id);
    bool UpdatePrintCommand(int id, CommandState &state);
    QPointer<Sreportfrm> m_reportFrame; // the last report frame this pane made

    // ---- the rest of the command table (GridFormCommands.cpp, GridDialogCommands.cpp) ----
    // Enable states and handlers of refresh, import, check all, the column-choice panel,
    // totals, sort direction, value filter, reload, hide and show columns, the edit commands,
    // the store command and the inert ids; false for any other id.
    bool UpdateFormCommand(int id, CommandState &state);
    bool OnFormCommand(int id);
    // 32870: check or clear the check-mark columns of every row in view, saved in one
    // transaction of the data control's connection; a save that fails leaves every row as
    // the database has it (reported, requeried, counter 0).
    void OnSelectAll();
    // 32885: "asc" and "desc" in turn, ascimg 36 / 19.
    void OnSortDirection();
    // 32891 to 32893: the visible flags and [format] hi<c>, then FormatGrid.
    void OnHideColumns();
    void OnShowColumns();
    void OnShowAllColumns();
    // 32890: FA_LOAD posted to the pane itself.
    void OnReloadForm();
    // 57634, 57635, 57637: copy, cut or paste in the widget that has the focus.
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    // 32888: the value filter of the first selected column (popsele).
    void OnValueFilter();
    // 32872 to 32874: the column-choice panel, mode 1 page grouping, 2 grouping, 3 sort.
    void OpenColumnPanel(int mode);
    // 32875: the totals pop-up (Spopto) for the selected columns.
    void OnTotals();
    QPointer<setpar> m_columnPanel; // the last column-choice panel this pane opened

    // Test switch: when set, CanCloseForm answers with its result.
    std::function<bool()> m_closeCheckForTest;

    // The text %where% stands for: the frame's tree condition, or the message text while
    // [message] msgctrl is set.
    QString WhereText() const;

    // ---- pane state ---------------------------------------------------------------------
    datagrid::AdoDataControl *m_dataControl = nullptr;
    std::shared_ptr<ado::Recordset> m_recordset;       // bound by the show step
    std::shared_ptr<ado::Recordset> m_senderRecordset; // named by the last FA_TAKE_RECORD
    QString m_name;                                    // mf<N> or ms<N>
    std::array<QString, POPUP_COUNT> m_popupCaptions;  // [k - 1]: entry k
    std::array<QString, TAB_COUNT> m_tabCaptions;
    QString m_tableName;   // %tabl%
    QString m_arrangeName; // %arrange%
    QString m_editable;    // "1" editable, "0" read-only; empty until the first show step
    QString m_sortDir;     // "asc" or "desc"
    QString m_tab = QStringLiteral("0");
    int m_tabNo = 0;
    QString m_page = QStringLiteral("1");
    int m_pageNo = 1;
    QString m_messageText; // %msgctrl%
    bool m_messageFromPage = false; // m_messageText came from a web page: it is a value
    const QString *m_where = nullptr; // the condition source; see WhereText()
    PfSlots m_pf; // %pf0% .. %pf99%: the sender's current row
    std::array<QString, INSERT_VALUE_COUNT> m_insertValues;
    Spopudlg m_popupTree; // its result texts outlive its window
    datagrid::DataGrid *m_grid = nullptr;
    QTabBar *m_tabCtrl = nullptr;
    CChildFrame *m_frame = nullptr;
    bool m_empty = true;
    bool m_editFlag = false;
    GridColumnTable m_columns;
    bool m_blank = false;
    std::unique_ptr<ado::Stream> m_pictureStream; // created at start
    ado::Variant m_pictureValue;
    QString m_choiceValue; // %comsele%
    int m_dirtyCount = 0;
    FormMessage m_savedMessage; // the message text when the last pane message arrived

protected:
    // A command posted to the pane is handled like a chosen one: a command that the pane
    // answers for as disabled is dropped.
    bool event(QEvent *e) override;
    // WM_FORMACTION: the common start, then the code's handler.
    void OnFormAction(const FormActionEvent &e) override;
    void resizeEvent(QResizeEvent *e) override;
    // A right button released on the pane outside the grid opens the grid's menu too.
    void mouseReleaseEvent(QMouseEvent *e) override;

    // Lays the grid out below the tab strip (or over it, without tab captions).
    void OnSize();
    // The user chose another tab.
    void OnTabClick(int index);
    // Page n: m_pageNo, m_page, then FA_ARRANGE posted to the pane itself.
    void SelectPage(int page);

private:
    // The pane's macros over a step's text; false (text left unexpanded) when the current
    // row could not be read.
    bool ExpandStepText(const QString &text, QString *expanded);
    // Steps 2 to 13 of an action, under a busy state that the caller holds.
    bool RunActionSteps(const QString &word);
    void SetUpTabStrip();
    void ApplyGridFonts();
    void LoadPopupCaptions();
    // FA_DATE_CHANGED and FA_FILTER_CHANGED by [message] remsg.
    void RouteChange(int code, qintptr changeId);
    bool hasTabCaptions() const;
    // Connects the DataGrid's events and the pane's input filter (GridPaneInput.cpp).
    void ConnectGridEvents();
    // The cell buttons by the column's type (GridCellButtons.cpp).
    void OpenPictureChooser(int colIndex);
    void OpenCellCalendar(const QRect &cell);
    void OpenCellPickList(int colIndex, const QRect &cell);
    // [order] be<field> of the column's field run on the shared Command; false when it
    // failed, after [order] beer<field> was shown.
    bool RunBeforeEditGuard(int colIndex);
    // True when column c of the grid has [format] lock<c> 1 (edits) / 0 (picks).
    QString ColumnLock(int colIndex) const;

    // True when the modifier was held at the grid's latest key or mouse event. Qt gives no
    // side for Alt: either Alt key counts where the left one is meant.
    bool ModifierDown(Qt::KeyboardModifier modifier) const;

    bool m_replaying = false; // the filter hands an event back to the grid's own handling
    int m_pressY = -1;        // y of the latest button press on the cells, in grid pixels
    Qt::KeyboardModifiers m_inputModifiers; // at the grid's latest key or mouse event

    QMetaObject::Connection m_focusConnection;
    int m_shownTab = -1;            // the tab strip's index before the last click
    QList<qintptr> m_seenChanges;   // the latest change ids this pane has reacted to
};

// The main window that AFX_WM_RESETTOOLBAR goes to: the program's main frame, or null.
QWidget *GridMainWindow();
