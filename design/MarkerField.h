#pragma once
// The multi-line fields of the screen designers that show a group of numbered keys as lines
// "key=value": the text built from the keys at loading, and the values cut from it again at
// saving. No widgets here, so that the cut is tested on its own.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

struct MarkerField
{
    QStringList keys;  // in the order of their lines; each line starts with key + "="
    QString endMarker; // a last marker that names no key ("group10="), or empty

    // The tree designer's level captions and controls: group1, groupcaip1 ... groupcaip9,
    // ended by "group10=".
    static MarkerField treeGroups();
    // The tree designer's build commands: trectrl, treeini1 ... treeini5.
    static MarkerField treeCommands();
    // The web designer's page parameters: inport1 ... inport7.
    static MarkerField webParameters();

    // One line key=value, ended by CR LF, for each key, then the end marker without one.
    QString build(const std::function<QString(const QString &key)> &value) const;

    // The values of the keys whose marker lines are in text. The text is trimmed and read
    // line by line (CR LF or LF). A line that begins with a key's marker starts that key's
    // value with the rest of the line as typed; the first such line of a key counts, and a
    // marker elsewhere is plain text. Any other line continues the value before it, joined by
    // one blank, so that SQL typed over several lines stays valid. Text before the first
    // marker line, and from the end marker's line on, is dropped. A key without its line is
    // missing from the result: its stored value is kept.
    QMap<QString, QString> cut(const QString &text) const;
};
