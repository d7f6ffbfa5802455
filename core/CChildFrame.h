#pragma once
// One working screen: the child frame that the screen dispatcher creates for a menu command.
// It copies the dispatcher's request, splits itself into four panes by the layout number, holds
// the state that the panes share (dates, tree filter, grid names, the panes themselves), asks
// its grid and document panes before it closes and keeps the pane proportions in the screen
// settings file "dt" + main grid name.
//
// The main frame places the frame in a QMdiSubWindow; closing that sub-window goes through
// the same close check as the screen's own close commands.

#include "CommandTarget.h"

#include <QString>
#include <QWidget>

class FormPane;
class QSplitter;

class CChildFrame : public QWidget, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int ID_FILE_CLOSE = 57602;
    static constexpr int ID_TOOL_CLOSE = 32920; // close screen, additional toolbar
    static constexpr int ID_SCREEN_CLOSE = 32943;
    static constexpr int ID_DESIGN_MENU = 32933;
    static constexpr int ID_CONSUMED_32940 = 32940; // handled by doing nothing

    // Makes a frame from g_openScreenRequest and builds its panes; null when the panes
    // cannot be built. The panes get their initial update from InitialUpdateFrame.
    static CChildFrame *Create(QWidget *parent = nullptr);

    // Copies g_openScreenRequest; builds nothing yet.
    explicit CChildFrame(QWidget *parent = nullptr);
    ~CChildFrame() override;

    // Builds the splitters and the four panes of the layout; false when a pane class cannot
    // be created (the half-made panes are removed again).
    bool OnCreateClient();

    // Gives every pane its initial update, once, after all four exist, in the order the
    // panes were created.
    void InitialUpdateFrame();

    // Asks the panes, saves the proportions and closes the screen. False when a pane refused:
    // nothing is saved and the screen stays open.
    bool CloseScreen();

    // Sets the splitter sizes from the shares in the screen settings file for a client area of
    // width by height.
    void ApplyPaneLayout(int width, int height);

    // Opens the menu-and-layout designer for this command; the designer account only.
    void OnDesignMenu();

    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

    // The pane that last had the keyboard focus (pane 1 at first): the first target of the
    // commands routed to this screen.
    FormPane *activePane() const { return m_activePane; }

    // The layout whose panes this screen has: m_layout, or 0 for a number outside 0 to 13.
    int effectiveLayout() const;

    // "dt" + m_mainGridName.
    QString screenSettingsName() const;

    QSplitter *m_splitMain = nullptr;
    QSplitter *m_splitLeft = nullptr;  // the left column; in layout 10 the right one (3 rows)
    QSplitter *m_splitRight = nullptr; // not created in layout 10
    bool m_panesCreated = false;
    QString m_date;      // %tim%
    QString m_dateFrom;  // %timstart%
    QString m_dateTo;    // %timend%
    QString m_toText;    // %to%
    QString m_dateKind;
    QString m_dateTitle;
    QString m_mainGridName; // "mf" + command id
    QString m_subGridName;  // "ms" + command id
    QString m_treeFilter;   // %where%
    int m_layout = 0;
    int m_commandId = 0;
    FormPane *m_pane1 = nullptr; // top left, the main pane
    FormPane *m_pane2 = nullptr; // bottom left
    FormPane *m_pane3 = nullptr; // bottom right
    FormPane *m_pane4 = nullptr; // top right
    bool m_partialSelection = false;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    bool askPanes();
    void saveProportions();
    void onFocusChanged(QWidget *now);

    QMetaObject::Connection m_focusConnection;
    FormPane *m_activePane = nullptr;
    FormPane *m_creationOrder[4] = {};
    bool m_initialUpdateDone = false;
    bool m_closeApproved = false;
};

// Makes sure the screen settings file "dt" + mainGridName is a prepared one: when its
// [fileini] id is empty, a missing file is made from inifo\dtmodini.ini and id is set to
// mainGridName (EnsureSettingsFile: an existing file keeps its other keys).
void PrepareScreenSettingsFile(const QString &mainGridName);

// A share as the screen settings file holds it, read like a C decimal conversion: the number
// at the start of the text after blanks; 0 when the text does not start with one.
double ShareValue(const QString &text);
