/*
 * Turns the chosen item of a tree into an SQL condition, and an item of a group tree into the
 * query for its children. MakeTreeFilter branches on the tree type, collects the item's path, code
 * or text, and fills the placeholders of the configured template with it. Nothing is kept between
 * calls: a result depends on the settings, the item and, where GetStructureCode is used, the
 * branch code.
 */
#include "TreeFilter.h"

#include "StructureTree.h"

#include <QTreeWidgetItem>

namespace {

// Both fills are in lower case because IsPartialCondition searches for these words
// case-sensitively.
const QString kIsNull = QStringLiteral(" is null ");
const QString kLikeAny = QStringLiteral(" like '%' ");

QString doubledQuotes(const QString &text)
{
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

// The template with "^p^" alone replaced: organisation, person and folder trees put the whole
// choice there.
QString withChoice(const QString &conditionTemplate, const QString &choice)
{
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> fill;
    fill[TREE_PLACEHOLDER_COUNT - 1] = choice;
    return FillTreePlaceholders(conditionTemplate, fill);
}

} // namespace

TreeKind TreeKindOf(const QString &treeMod)
{
    if (treeMod == QLatin1String("1"))
        return TreeKind::Folder;
    if (treeMod == QLatin1String("6") || treeMod == QLatin1String("7")
        || treeMod == QLatin1String("8"))
        return TreeKind::Organisation;
    return TreeKind::Group;
}

QStringList TreeItemPath(const QTreeWidgetItem *item)
{
    QStringList path;
    for (const QTreeWidgetItem *i = item; i; i = i->parent())
        path.prepend(i->text(0));
    return path;
}

QString TreeLevelQuery(const TreeBuildSettings &settings, const QTreeWidgetItem *item)
{
    return GroupTreeLevelQuery(settings, TreeItemPath(item));
}

QString SelectedFolderPath(const QTreeWidgetItem *item)
{
    QString path;
    for (const QTreeWidgetItem *i = item; i; i = i->parent())
        path.prepend(i->text(0) + u'\\');
    if (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

QString MakeTreeFilter(const TreeBuildSettings &settings, const QString &treeMod,
                       const QTreeWidgetItem *item)
{
    if (!item)
        return QString();
    const QString &conditionTemplate = settings.treeTemplate;
    if (treeMod == QLatin1String("1")) {
        QString path = SelectedFolderPath(item);
        // Replacing an empty caption would insert the value between all characters. The quotes are
        // doubled after the swap, so those of the value are doubled too.
        if (!settings.groupCaptions[0].isEmpty())
            path.replace(settings.groupCaptions[0], settings.groupValues[0]);
        return withChoice(conditionTemplate, doubledQuotes(path));
    }
    if (treeMod == QLatin1String("6") || treeMod == QLatin1String("8")) {
        // Matches a department with everything below it, because codes extend their parent's code:
        // "0003" gives left(wheelcord,4) ='0003', which also holds for "000301".
        const QString code = GetStructureCode(item);
        return withChoice(conditionTemplate, QStringLiteral("left(wheelcord,")
                                                 + QString::number(code.size())
                                                 + QStringLiteral(") ='") + doubledQuotes(code)
                                                 + u'\'');
    }
    if (treeMod == QLatin1String("7"))
        return withChoice(conditionTemplate, doubledQuotes(item->text(0)));

    // Group trees. Four placeholders name the levels 1 to 4; a level-5 item has none of its
    // own, so it stands for its parent's group.
    QStringList path = TreeItemPath(item);
    while (path.size() > TREE_PLACEHOLDER_COUNT)
        path.removeLast();
    const int level = int(path.size()) - 1;
    const bool bareValues = treeMod == QLatin1String("2") || treeMod == QLatin1String("3");
    const bool nullFill = treeMod == QLatin1String("2") || treeMod == QLatin1String("4");
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> fill;
    fill[0] = path.at(0);
    for (int k = 1; k < TREE_PLACEHOLDER_COUNT; ++k) {
        // Levels below the item are left open. In a type "3" tree an item with the path All, A, B
        // has level 2: entries 1 and 2 get A and B, entries 3 and 4 get " like '%' ". Type "2"
        // puts " is null " there instead.
        if (k > level)
            fill[k] = nullFill ? kIsNull : kLikeAny;
        else
            fill[k] = bareValues ? doubledQuotes(path.at(k)) : TreeItemEntry(path.at(k));
    }
    // Captions are replaced last, so one that occurs inside an item's text is replaced as well.
    return ReplaceGroupCaptions(FillTreePlaceholders(conditionTemplate, fill), settings);
}

bool IsPartialCondition(const QString &condition)
{
    // Case-sensitive on purpose: a template written with "LIKE" makes exact choices.
    return condition.contains(QLatin1String("like")) || condition.contains(QLatin1String("is null"));
}
