#pragma once
// The tree pane (dialog 319): the navigation tree of a working screen, set up by section
// [tree] (tarntree) or [tree1] (tarntree1) of the screen settings file "dt" + main grid name.
// It builds a group tree from configured SQL texts, a folder tree of a disk folder, or the
// organisation tree of strust (with the persons of each department for type "7"). Choosing an
// item stores its condition as the frame's m_treeFilter (%where%) and tells a grid pane; in a
// tree with check boxes a click on a box runs [tree] deltext and addtext with the item's
// condition instead.
//
// A group tree is filled one level ahead of what is open: its first two levels at a build,
// the level below an item's children before the item opens, so an expand button shows
// exactly when children exist. Organisation and folder trees are complete after a build.
//
// Its controls carry their dialog ids as object names ("1001", "1091", "1384").

#include "FormPane.h"
#include "TreeFilter.h"

#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class PaneTreeWidget;

class tarntree : public FormPane
{
    Q_OBJECT

public:
    static constexpr int IDD = 319;
    enum ControlId {
        IDC_TREE = 1001,
        IDC_VALUE = 1091,   // type "8": the value for %to%
        IDC_CAPTION = 1384, // type "8": [tree] caip in front of the value
        IDC_OK = 1,         // "确定" and "取消": on the template, without a function
        IDC_CANCEL = 2,
    };
    // Where a click on the tree landed.
    enum class Hit { Nowhere, ExpandButton, CheckBox, Label };

    Q_INVOKABLE explicit tarntree(QWidget *parent = nullptr);
    ~tarntree() override;

    // The start: type, check boxes, [tree] madtable, the value edit of type "8", the build,
    // the start item of startsele with its condition (announced by the [tree] pane only).
    void OnInitialUpdate() override;
    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

    // Rebuilds the tree from the keys read at every build. False when a level's SQL or the
    // organisation loader failed (the loader has reported it; a level only to the designer).
    bool BuildTree();
    // The children of a group tree's item; true when it has some or none are configured.
    bool FillTreeLevel(QTreeWidgetItem *item);
    // FillTreeLevel for each child of the item (group trees only; results ignored).
    void FillChildLevels(QTreeWidgetItem *item);
    // Lists folder (a settings path with '\') under parentItem; sub-folders at once, files
    // when fileType is empty or equals the part of their name from the first point on. Links
    // to folders are listed but not entered, so a loop of links ends.
    void ListDirectory(const QString &folder, QTreeWidgetItem *parentItem, const QString &fileType);
    void SaveSelectionPath(QTreeWidgetItem *item);
    void ReselectPath(QTreeWidgetItem *item, const QString &text, int depth);
    // Command 32856: rebuild and re-select the saved path (and announce it); a check-box tree
    // asks first, runs [tree] cleartable and tells pane 1 to load blank.
    void OnRefreshTree();

    QString MakeTreeFilter(const QTreeWidgetItem *item) const;
    // The condition of the item; sets the frame's m_partialSelection from it.
    QString SelectionCondition(const QTreeWidgetItem *item);
    // Stores the condition as m_treeFilter and tells the pane [tree] message names.
    void NotifyTreeSelection(const QTreeWidgetItem *item);
    // NM_CLICK of the tree at a place found by HitTest; ignored while g_uiBusy is set.
    void OnTreeClick(QTreeWidgetItem *item, Hit hit);
    // Runs [tree] addtext (add) or deltext followed by two blanks and the condition; false
    // after a failure, which is reported and asks the frame to close.
    bool RunCheckText(bool add, const QString &condition);
    // The check state of the item and of every descendant that exists.
    void SetCheckDeep(QTreeWidgetItem *item, bool checked);
    QString SelectedFolderPath(const QTreeWidgetItem *item) const;
    // The item at a point of the tree's viewport and the part of it there.
    Hit HitTest(const QPoint &pos, QTreeWidgetItem **item = nullptr) const;
    // The places of an item's expand button and check box in the viewport (tests click there).
    QRect ExpandButtonRect(const QTreeWidgetItem *item) const;
    QRect CheckBoxRect(const QTreeWidgetItem *item) const;

    QTreeWidget *tree() const;
    QLineEdit *valueEdit() const { return m_valueEdit; }
    QLabel *captionLabel() const { return m_caption; }
    bool hasCheckBoxes() const { return m_checkBoxes; }
    static bool IsChecked(const QTreeWidgetItem *item);

    CChildFrame *m_frame = nullptr;
    const QString m_section; // "tree" or "tree1"
    QString m_treeMod;       // treemod, read at start
    // trectrl (the condition template), treeini1 .. treeini5 (index 0 .. 4), group1 .. group9
    // and groupcaip1 .. groupcaip9 (index 0 .. 8): read at every build.
    TreeBuildSettings m_settings;
    std::array<QString, 10> m_savedPath;
    QTreeWidgetItem *m_foundItem = nullptr;

protected:
    tarntree(const QString &section, QWidget *parent);
    void resizeEvent(QResizeEvent *e) override; // OnSize
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString screenIni() const;
    QString ini(const QString &key, const QString &def = QString()) const;
    QString sqlKey(const QString &key) const;
    QString sqlKeyTwice(const QString &key) const;
    QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const QString &text, int data);
    void markCheckBoxes(QTreeWidgetItem *item);
    bool runSql(const QString &sql, QString *failure = nullptr);
    void askFrameToClose();
    void postToPane(int paneNumber, int code);
    bool screenShowsRows() const; // [grid] screen is "yes"
    void layOut();
    void OnValueKillFocus();
    void OnTreeSettings();
    void onExpanded(QTreeWidgetItem *item);
    bool isGroupTree() const;
    QColor textColour() const;

    PaneTreeWidget *m_tree = nullptr;
    QLineEdit *m_valueEdit = nullptr;
    QLabel *m_caption = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_checkBoxes = false;
    bool m_builtAsGroup = false; // the last build made a group tree
};
