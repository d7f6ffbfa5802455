#include "profile/PrivateProfile.h"

#include "text/Cp936.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace profile {

namespace {

// A line of a file: its text, and the bytes it had on disk with its line end. A write puts
// back the bytes of every line it did not change, so bytes that are no valid code page 936
// (which decode to replacement characters) and the file's own line ends survive it.
struct Line
{
    QString text;
    QByteArray raw; // empty for a line made here
};

class Lines : public QList<Line>
{
public:
    // Inserts or replaces lines by their text, written as code page 936 with CRLF.
    void insertText(qsizetype at, const QString &text) { insert(at, Line{text, QByteArray()}); }
    void appendText(const QString &text) { append(Line{text, QByteArray()}); }
    void setText(qsizetype at, const QString &text) { (*this)[at] = Line{text, QByteArray()}; }
};

Lines readLines(const QString &path, bool *exists = nullptr)
{
    QFile f(path);
    if (exists)
        *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    Lines lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArray content = bytes.mid(pos, end - pos);
        if (content.endsWith('\r'))
            content.chop(1);
        lines.append(Line{text::fromCp936(content), bytes.mid(pos, next - pos)});
        pos = next;
    }
    return lines;
}

bool writeLines(const QString &path, const Lines &lines)
{
    // A file without any write permission is read-only, for every user (root included), as a
    // file with the read-only attribute is on Windows.
    const QFileInfo info(path);
    // (WriteUser is left out: it answers for the current user, and root may always write.)
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!(info.permissions() & anyWrite) || !info.isWritable()))
        return false;
    QByteArray out;
    for (const Line &line : lines) {
        if (!out.isEmpty() && !out.endsWith('\n'))
            out.append("\r\n"); // the old last line had no line end, and is no longer last
        if (line.raw.isEmpty()) {
            out.append(text::toCp936(line.text));
            out.append("\r\n");
        } else {
            out.append(line.raw);
        }
    }
    QSaveFile f(path);
    // A writable file in a folder where no temporary file can be made is written directly.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(out) != out.size())
        return false;
    return f.commit();
}

// True when the line opens a section "[name]"; name receives the section name.
bool sectionOf(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(u';');
}

// The key of a "key=value" line, or a null string when the line is no key line.
QString keyOf(const QString &line, QString *value = nullptr)
{
    if (isComment(line))
        return QString();
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return QString();
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty())
        return QString();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return key;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquote(const QString &v)
{
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == u'"' || q == u'\'') && v.back() == q)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

// Line range [begin, end) of the body of the first section matching name; begin is -1 when
// the section does not exist. header receives the line index of "[name]".
void findSection(const Lines &lines, const QString &name, int *header, int *end)
{
    *header = -1;
    *end = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QString s;
        if (!sectionOf(lines[i].text, &s))
            continue;
        if (*header >= 0) {
            *end = i;
            return;
        }
        if (sameName(s, name))
            *header = i;
    }
}

} // namespace

QString readString(const QString &path, const QString &section, const QString &key, int maxBytes)
{
    const Lines lines = readLines(path);
    int header, end;
    findSection(lines, section, &header, &end);
    if (header < 0)
        return QString();
    for (int i = header + 1; i < end; ++i) {
        QString value;
        const QString k = keyOf(lines[i].text, &value);
        if (!k.isNull() && sameName(k, key))
            return text::truncateToBytes(unquote(value), maxBytes);
    }
    return QString();
}

bool writeString(const QString &path, const QString &section, const QString &key,
                 const QString &value)
{
    Lines lines = readLines(path);
    int header, end;
    findSection(lines, section, &header, &end);
    const QString newLine = key.trimmed() + u'=' + value;
    if (header < 0) {
        lines.appendText(u'[' + section.trimmed() + u']');
        lines.appendText(newLine);
        return writeLines(path, lines);
    }
    for (int i = header + 1; i < end; ++i) {
        const QString k = keyOf(lines[i].text);
        if (!k.isNull() && sameName(k, key)) {
            lines.setText(i, k + u'=' + value);
            return writeLines(path, lines);
        }
    }
    // New key: after the last non-blank line of the section, as the Windows call does.
    int at = end;
    while (at > header + 1 && lines[at - 1].text.trimmed().isEmpty())
        --at;
    lines.insertText(at, newLine);
    return writeLines(path, lines);
}

bool deleteKey(const QString &path, const QString &section, const QString &key)
{
    bool exists = false;
    Lines lines = readLines(path, &exists);
    if (!exists)
        return true;
    int header, end;
    findSection(lines, section, &header, &end);
    if (header < 0)
        return true;
    bool changed = false;
    for (int i = end - 1; i > header; --i) {
        const QString k = keyOf(lines[i].text);
        if (!k.isNull() && sameName(k, key)) {
            lines.removeAt(i);
            changed = true;
        }
    }
    return changed ? writeLines(path, lines) : true;
}

bool deleteSection(const QString &path, const QString &section)
{
    bool exists = false;
    Lines lines = readLines(path, &exists);
    if (!exists)
        return true;
    int header, end;
    findSection(lines, section, &header, &end);
    if (header < 0)
        return true;
    lines.erase(lines.begin() + header, lines.begin() + end);
    return writeLines(path, lines);
}

QStringList sectionNames(const QString &path)
{
    QStringList names;
    QSet<QString> seen; // case-folded
    for (const Line &line : readLines(path)) {
        QString s;
        if (sectionOf(line.text, &s) && !seen.contains(s.toCaseFolded())) {
            seen.insert(s.toCaseFolded());
            names.append(s);
        }
    }
    return names;
}

QStringList keyNames(const QString &path, const QString &section)
{
    const Lines lines = readLines(path);
    int header, end;
    findSection(lines, section, &header, &end);
    QStringList keys;
    if (header < 0)
        return keys;
    for (int i = header + 1; i < end; ++i) {
        const QString k = keyOf(lines[i].text);
        if (!k.isNull())
            keys.append(k);
    }
    return keys;
}

} // namespace profile
