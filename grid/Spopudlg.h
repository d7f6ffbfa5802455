#pragma once
// The pop-up tree (dialog 331, tree control 1001): a frameless pop-up beside the cursor from
// which the user picks one leaf of a tree by double-clicking it. A grid form owns one as a
// member; the object, its path texts and its result texts live as long as the owner, while
// its window exists only while the pop-up is shown (a pick, a click elsewhere or the owner
// destroy it).
//
// Settings mode (m_resultTexts[0] names the owner's form settings file): the tree is built
// level by level from [poptree] first and treeini1 .. treeini5 of that file; the picked
// leaf's path goes into the result texts and the owner gets FA_TREE_PICKED with a copy of
// them. Organisation mode (an empty name): the departments of strust below the company (or a
// branch user's branch); a picked department leaves its path in [1] and its code in [2], and
// the owner gets WM_TREEDONE.
//
// Tree items carry their level as data in settings mode (the root 0, its children 1, down to
// 5) and the organisation loader's numbers in organisation mode.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QTreeWidget;
class QTreeWidgetItem;

class Spopudlg
{
public:
    static constexpr int IDD = 331;
    static constexpr int IDC_TREE = 1001;
    static constexpr int TEXT_COUNT = 10;
    static constexpr int LEVEL_COUNT = 5;

    Spopudlg();
    ~Spopudlg();
    Spopudlg(const Spopudlg &) = delete;
    Spopudlg &operator=(const Spopudlg &) = delete;

    // The path of the last pick: [0] the root's text, [k] its level-k ancestor's, [depth]
    // the item itself; empty beyond. Kept between showings to reopen at the same place.
    std::array<QString, TEXT_COUNT> m_pathTexts;
    QTreeWidgetItem *m_foundItem = nullptr; // the deepest item found by the last restore
    QPointer<QObject> m_owner;
    // [0] input: the owner's form settings file (empty: organisation mode). Output in
    // settings mode: [k] the picked leaf's level-k item for k = 2 .. its level, [9] its level;
    // in organisation mode [1] the department's path (GetStructurePath), [2] its code.
    std::array<QString, TEXT_COUNT> m_resultTexts;
    std::array<QString, LEVEL_COUNT> m_levelSql; // treeini1 .. treeini5, branch condition in

    // Creates the window without a parent (not shown) and fills it (OnInitDialog).
    void Create();
    // Destroys the window now; nothing happens when there is none.
    void DestroyWindow();
    bool IsWindowVisible() const;
    QWidget *window() const { return m_window; }
    QTreeWidget *tree() const { return m_tree; }
    // The size of a freshly created window.
    static QSize DefaultSize() { return QSize(220, 320); }

    void OnInitDialog();
    void FillPopupTree();
    // The children of an item in settings mode; true when it had or got some.
    bool FillTreeChildren(QTreeWidgetItem *item);
    void FillGrandchildren(QTreeWidgetItem *item);
    void RestoreChosenPath(QTreeWidgetItem *start, const QString &text, int level);
    void CollectItemPath(QTreeWidgetItem *item);
    // The pick: on a leaf, the result texts, FA_TREE_PICKED (settings mode) or WM_TREEDONE
    // (organisation mode; the root only for a branch user) to the owner and the window
    // closed; on an item with children nothing (the tree toggles it).
    void OnTreeDblClk();

    // "^ppppp^" of the level texts: every row for admin and the designer, else the rows of
    // the user's branch (g_branchFilter as a string literal) and those without one.
    static QString BranchCondition();
    // The level text with "^p^" the item (upward[0]), "^pp^" its parent (upward[1]) and so
    // on, as many as upward holds (at most four), each as an item entry; the rest untouched.
    static QString LevelQuery(const QString &sql, const QStringList &upward);

private:
    void fillSettingsTree();
    void fillOrganisationTree();
    static int itemLevel(const QTreeWidgetItem *item);

    QPointer<QWidget> m_window;
    QTreeWidget *m_tree = nullptr;
};

// Where the pop-up tree of size opens for the cursor at cursor beside the grid's screen
// rectangle: left of the cursor when it fits inside the grid's left edge, else at that edge
// + 5; below the cursor when it fits above the grid's bottom, else above it (30 pixels
// higher than its height) when it fits below the grid's top, else at the grid's top.
QPoint PopupTreePlacement(QPoint cursor, QSize size, const QRect &grid);
