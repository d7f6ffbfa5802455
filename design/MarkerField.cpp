/*
 * Turns a list of numbered keys into editable key=value lines and cuts the edited text back into a
 * map of values. The factory functions differ in their key lists and end marker. build() asks a
 * callback for the values and cut() returns a map, so neither touches a settings file.
 */
#include "MarkerField.h"

namespace {

QStringList numbered(const QString &prefix, int from, int to)
{
    QStringList keys;
    for (int i = from; i <= to; ++i)
        keys << prefix + QString::number(i);
    return keys;
}

} // namespace

MarkerField MarkerField::treeGroups()
{
    MarkerField field;
    for (int i = 1; i <= 9; ++i) {
        field.keys << QStringLiteral("group") + QString::number(i)
                   << QStringLiteral("groupcaip") + QString::number(i);
    }
    field.endMarker = QStringLiteral("group10=");
    return field;
}

MarkerField MarkerField::treeCommands()
{
    return {QStringList{QStringLiteral("trectrl")} + numbered(QStringLiteral("treeini"), 1, 5),
            QString()};
}

MarkerField MarkerField::webParameters()
{
    return {numbered(QStringLiteral("inport"), 1, 7), QString()};
}

QString MarkerField::build(const std::function<QString(const QString &key)> &value) const
{
    QString text;
    for (const QString &key : keys)
        text += key + u'=' + value(key) + QStringLiteral("\r\n");
    return text + endMarker;
}

QMap<QString, QString> MarkerField::cut(const QString &text) const
{
    QMap<QString, QString> values;
    QString current; // the key whose value is being read; empty before the first marker
    for (QString line : text.trimmed().split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!endMarker.isEmpty() && line.startsWith(endMarker))
            break;
        bool marker = false;
        for (const QString &key : keys) {
            // The = belongs to the match, so a line group10=x is not taken for group1. A key
            // already in values is no marker any more: its second line joins the value being read
            // as plain text.
            if (!values.contains(key) && line.startsWith(key + u'=')) {
                current = key;
                values.insert(key, line.mid(key.size() + 1));
                marker = true;
                break;
            }
        }
        if (marker || current.isEmpty())
            continue;
        const QString more = line.trimmed();
        if (more.isEmpty())
            continue;
        QString &value = values[current];
        // inport1=a followed by the lines b, a blank one and c gives "a b c"; a value still empty
        // takes the first text without a leading blank.
        value = value.isEmpty() ? more : value + u' ' + more;
    }
    return values;
}
