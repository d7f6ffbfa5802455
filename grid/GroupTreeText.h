#pragma once
// The texts of the two configured trees of the grid forms: the group tree of the row insert
// dialog (insertdata) and the pop-up tree (Spopudlg). Both fill the placeholders "^ppppp^",
// "^pppp^", "^ppp^", "^pp^" and "^p^" of configured SQL texts from a path of tree items.
// Free of widgets and of the database, so that every rule can be checked on its own.
//
// A tree item goes in as "='" + its text with each ' doubled + "'": the configured text puts
// the placeholder where a comparison ends ("name^p^"), and the item stays one string literal
// whatever it holds.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

constexpr int TREE_PLACEHOLDER_COUNT = 5;

// The placeholders from the widest ("^ppppp^", index 0) to the narrowest ("^p^", index 4).
QString TreePlaceholder(int index);

// The text with each placeholder whose fill is set replaced by that fill; the others stay.
// One pass from left to right: a fill is never searched again, so an item text that holds a
// placeholder is not changed by a later one.
QString FillTreePlaceholders(const QString &text,
                             const std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> &fill);

// "='" + text with each ' doubled + "'".
QString TreeItemEntry(const QString &text);

// The group tree's settings, keys of section insert of the owner's form settings file.
struct GroupTreeSettings
{
    static constexpr int GROUP_COUNT = 9;
    static constexpr int LEVEL_COUNT = 5;

    QString treeTemplate;                            // treect
    std::array<QString, LEVEL_COUNT> levelSql;       // treeini1 .. treeini5
    std::array<QString, GROUP_COUNT> groupValues;    // group1 .. group9
    std::array<QString, GROUP_COUNT> groupCaptions;  // groupcaip1 .. groupcaip9

    // Reads the keys with the global macros expanded (SQL texts as SQL).
    static GroupTreeSettings Read(const QString &settingsName);

    // The groups shown: the captions up to the first empty one (at most nine).
    int GroupCount() const;
};

// Every occurrence of each non-empty group caption replaced by that group's value, groups 1
// to 9 in turn. Occurrences anywhere in the text are replaced, those inside filled item
// texts included: a caption is how a configured text names its group.
QString ReplaceGroupCaptions(const QString &text, const GroupTreeSettings &settings);

// A path of the group tree: [0] the group's caption, [k] the text of the item of level k on
// the way down (k = 1 .. 5); its level is size() - 1.

// The SQL that lists the children of the path's last item: the level text of its level
// (treeini1 for a group, up to treeini5 for a level-4 item) with "^ppppp^" the group's
// caption, the items of levels 1 to 4 on the path as entries, deeper placeholders untouched,
// then the captions replaced. Empty for a level above 4, an empty path or an empty text.
QString GroupTreeLevelQuery(const GroupTreeSettings &settings, const QStringList &path);

// The condition a click on the path's last item makes: treect with the group's caption, the
// items of the path as entries and " like '%' " below them, then the captions replaced. An
// item of level 5 (or an empty path) keeps the previous condition.
QString GroupTreeFilter(const GroupTreeSettings &settings, const QStringList &path,
                        const QString &previous);

// The condition at opening: treect with "^ppppp^" the value of group 1 and " like '%' " for
// the four levels.
QString FirstGroupTreeFilter(const GroupTreeSettings &settings);
