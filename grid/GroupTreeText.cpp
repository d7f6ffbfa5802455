/*
 * Turns configured SQL texts and a path of tree items into the queries that list a tree's children
 * and the conditions that filter a grid. The work has two steps: FillTreePlaceholders puts the
 * path into the text, then ReplaceGroupCaptions turns captions into values. The order matters,
 * because the group goes in as its caption and becomes SQL only in the second step. The functions
 * keep no state between calls; what they need comes from the GroupTreeSettings that Read has
 * filled.
 */
#include "GroupTreeText.h"

#include "IniFiles.h"

namespace {

const QString kInsert = QStringLiteral("insert");
const QString kLikeAny = QStringLiteral(" like '%' ");

} // namespace

QString TreePlaceholder(int index)
{
    return u'^' + QString(TREE_PLACEHOLDER_COUNT - index, u'p') + u'^';
}

QString FillTreePlaceholders(const QString &text,
                             const std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> &fill)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        bool replaced = false;
        if (text.at(pos) == u'^') {
            // A placeholder is '^', one to five 'p' and '^'.
            qsizetype end = pos + 1;
            while (end < text.size() && text.at(end) == u'p')
                ++end;
            const qsizetype ps = end - pos - 1;
            // Six or more 'p', or a run without the closing '^', is ordinary text and is copied.
            if (ps >= 1 && ps <= TREE_PLACEHOLDER_COUNT && end < text.size() && text.at(end) == u'^') {
                // The count of 'p' gives the index from the other end: "^ppp^" has three, so it
                // takes fill[5 - 3], which is fill[2].
                const auto &value = fill[TREE_PLACEHOLDER_COUNT - ps];
                if (value) {
                    out += *value;
                    pos = end + 1;
                    replaced = true;
                }
            }
        }
        // Just one character is copied, so the closing '^' of an unfilled placeholder can still
        // open the next: with only index 4 set, "^pp^p^" becomes "^pp" and that fill.
        if (!replaced)
            out += text.at(pos++);
    }
    return out;
}

QString TreeItemEntry(const QString &text)
{
    QString doubled = text;
    // Without the doubling a quote in the item would end the literal early: 5' rod becomes ='5''
    // rod'.
    doubled.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("='") + doubled + u'\'';
}

GroupTreeSettings GroupTreeSettings::Read(const QString &settingsName)
{
    GroupTreeSettings s;
    const auto sql = [&](const QString &key) {
        return GetIniString(settingsName, kInsert, key, QString(), MacroTarget::Sql);
    };
    s.treeTemplate = sql(QStringLiteral("treect"));
    for (int i = 0; i < LEVEL_COUNT; ++i)
        s.levelSql[i] = sql(QStringLiteral("treeini") + QString::number(i + 1));
    for (int i = 0; i < GROUP_COUNT; ++i) {
        s.groupValues[i] = sql(QStringLiteral("group") + QString::number(i + 1));
        // The captions are read without the SQL target, since they are shown in the tree and
        // searched for as plain text.
        s.groupCaptions[i] = GetIniString(settingsName, kInsert,
                                          QStringLiteral("groupcaip") + QString::number(i + 1),
                                          QString());
    }
    return s;
}

int GroupTreeSettings::GroupCount() const
{
    // Counting stops at the first gap: with captions 1, 2 and 4 set the result is 2, though
    // ReplaceGroupCaptions still replaces caption 4.
    int n = 0;
    while (n < GROUP_COUNT && !groupCaptions[n].isEmpty())
        ++n;
    return n;
}

QString ReplaceGroupCaptions(const QString &text, const GroupTreeSettings &settings)
{
    QString out = text;
    for (int i = 0; i < GroupTreeSettings::GROUP_COUNT; ++i) {
        // An empty caption is skipped because replacing an empty text would insert the value
        // between the characters. Values already put in are searched again for the captions of
        // later groups.
        if (!settings.groupCaptions[i].isEmpty())
            out.replace(settings.groupCaptions[i], settings.groupValues[i], Qt::CaseSensitive);
    }
    return out;
}

QString GroupTreeLevelQuery(const GroupTreeSettings &settings, const QStringList &path)
{
    const int level = int(path.size()) - 1;
    if (level < 0 || level >= GroupTreeSettings::LEVEL_COUNT)
        return QString();
    const QString &text = settings.levelSql[level];
    if (text.isEmpty())
        return QString();
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> fill;
    fill[0] = path.at(0);
    // level is at most 4, the last index of fill. Raising LEVEL_COUNT without
    // TREE_PLACEHOLDER_COUNT would write past its end.
    for (int k = 1; k <= level; ++k)
        fill[k] = TreeItemEntry(path.at(k));
    return ReplaceGroupCaptions(FillTreePlaceholders(text, fill), settings);
}

QString GroupTreeFilter(const GroupTreeSettings &settings, const QStringList &path,
                        const QString &previous)
{
    const int level = int(path.size()) - 1;
    if (level < 0 || level >= GroupTreeSettings::LEVEL_COUNT)
        return previous;
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> fill;
    fill[0] = path.at(0);
    // For a group and one item "x", index 1 becomes ='x' and indexes 2 to 4 match anything that is
    // not null.
    for (int k = 1; k < TREE_PLACEHOLDER_COUNT; ++k)
        fill[k] = k <= level ? TreeItemEntry(path.at(k)) : kLikeAny;
    return ReplaceGroupCaptions(FillTreePlaceholders(settings.treeTemplate, fill), settings);
}

QString FirstGroupTreeFilter(const GroupTreeSettings &settings)
{
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> fill;
    fill[0] = settings.groupValues[0];
    for (int k = 1; k < TREE_PLACEHOLDER_COUNT; ++k)
        fill[k] = kLikeAny;
    return FillTreePlaceholders(settings.treeTemplate, fill);
}
