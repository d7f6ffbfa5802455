/*
 * Puts values and structural texts into T-SQL with the quoting their position calls for. A scanner
 * reads the text up to a position and classes it as code, literal, delimited name or comment, and
 * the rendering functions choose the quoting by that class. The macro replacement runs one scanner
 * over the output as it grows, so an occurrence is judged by the text already written before it,
 * while SqlPlaceAt scans afresh from the start for a single position.
 */
#include "SqlText.h"

namespace {

// Reads a T-SQL text character by character as the server's lexer splits it into literals,
// delimited names, comments and code. The last character is kept while it may be the first
// of a two-character unit ("--", "/*", "*/", "''", "]]", """"), because only the next
// character tells what it was.
class SqlScan
{
public:
    void feed(QChar c)
    {
        switch (m_state) {
        case Code:
            if ((m_pending == u'-' && c == u'-') || (m_pending == u'/' && c == u'*')) {
                m_state = c == u'-' ? Line : Block;
                m_depth = 1;
                m_pending = QChar();
                return;
            }
            m_pending = QChar();
            if (c == u'\'')
                m_state = Literal;
            else if (c == u'[')
                m_state = Bracket;
            else if (c == u'"')
                m_state = Quoted;
            else if (c == u'-' || c == u'/')
                m_pending = c;
            return;
        case Literal:
        case Bracket:
        case Quoted:
            // A closing character was kept. In 'a''b' the next quote equals it, so the literal
            // goes on; in 'a'-- the dash ends it and is fed again as code, where it may start a
            // comment.
            if (!m_pending.isNull()) {
                m_pending = QChar();
                if (c == closing())
                    return; // doubled: still inside
                m_state = Code;
                feed(c);
                return;
            }
            if (c == closing())
                m_pending = c;
            return;
        case Line:
            if (c == u'\n')
                m_state = Code;
            return;
        case Block:
            if (m_pending == u'/' && c == u'*') {
                ++m_depth;
                m_pending = QChar();
            } else if (m_pending == u'*' && c == u'/') {
                m_pending = QChar();
                if (--m_depth == 0)
                    m_state = Code;
            } else {
                m_pending = (c == u'/' || c == u'*') ? c : QChar();
            }
            return;
        }
    }

    void feed(QStringView s)
    {
        for (QChar c : s)
            feed(c);
    }

    // The place of the next position, whose character is next.
    SqlPlace place(QChar next) const
    {
        switch (m_state) {
        case Code:
            return joins(next) ? SqlPlace::Comment : SqlPlace::Code;
        case Literal:
        case Bracket:
        case Quoted:
            if (!m_pending.isNull() && !joins(next))
                return SqlPlace::Code; // the closing character came before
            return m_state == Literal   ? SqlPlace::Literal
                   : m_state == Bracket ? SqlPlace::BracketName
                                        : SqlPlace::QuotedName;
        case Line:
        case Block:
            break;
        }
        return SqlPlace::Comment;
    }

    // True when c would combine with the kept last character into a two-character unit.
    bool joins(QChar c) const
    {
        if (m_pending.isNull())
            return false;
        switch (m_state) {
        case Code:
            return (m_pending == u'-' && c == u'-') || (m_pending == u'/' && c == u'*');
        case Literal:
        case Bracket:
        case Quoted:
            return c == m_pending;
        case Block:
            return (m_pending == u'/' && c == u'*') || (m_pending == u'*' && c == u'/');
        case Line:
            break;
        }
        return false;
    }

private:
    enum State { Code, Literal, Bracket, Quoted, Line, Block };

    QChar closing() const
    {
        return m_state == Literal ? QChar(u'\'') : m_state == Bracket ? QChar(u']') : QChar(u'"');
    }

    State m_state = Code;
    int m_depth = 0;
    QChar m_pending;
};

QString doubled(const QString &text, QChar c)
{
    QString s = text;
    s.replace(c, QString(2, c));
    return s;
}

} // namespace

QString SqlValueIn(SqlPlace place, const QString &value)
{
    switch (place) {
    case SqlPlace::Code:
        // 12.50 stays bare, while 1e5 becomes N'1e5' and an empty value N''.
        if (IsPlainSqlNumber(value))
            return value;
        return QStringLiteral("N'") + doubled(value, u'\'') + u'\'';
    case SqlPlace::Literal:
        return doubled(value, u'\'');
    case SqlPlace::BracketName:
        return doubled(value, u']');
    case SqlPlace::QuotedName:
        return doubled(value, u'"');
    case SqlPlace::Comment:
        break;
    }
    return QString();
}

QString SqlStructureIn(SqlPlace place, const QString &text)
{
    switch (place) {
    case SqlPlace::Code:
        return text;
    case SqlPlace::Literal:
    case SqlPlace::BracketName:
    case SqlPlace::QuotedName:
        return SqlValueIn(place, text);
    case SqlPlace::Comment:
        break;
    }
    return QString();
}

void ReplaceSqlMacro(QString &sql, QStringView macro,
                     const std::function<QString(SqlPlace)> &render)
{
    // An empty macro would put macro[0] out of range and leave i without progress.
    if (macro.isEmpty() || !sql.contains(macro))
        return;
    const QStringView source(sql);
    const qsizetype n = source.size();
    QString out;
    out.reserve(n + n / 4);
    SqlScan scan;
    // Whatever is written passes the scanner too, so a structural text that opens a literal makes
    // the macros after it count as inside that literal.
    auto put = [&](QStringView s) {
        scan.feed(s);
        out += s;
    };
    const QChar blank(u' ');
    qsizetype i = 0;
    while (i < n) {
        if (source[i] != macro[0] || !source.mid(i).startsWith(macro)) {
            put(source.mid(i, 1));
            ++i;
            continue;
        }
        const qsizetype after = i + macro.size();
        const QChar next = after < n ? source[after] : QChar();
        const QString piece = render(scan.place(macro[0]));
        // With a dash kept and the piece -3, "5-" becomes "5- -3". An empty piece would leave the
        // kept character beside next, so next is tested instead.
        if (scan.joins(piece.isEmpty() ? next : piece[0]))
            put(QStringView(&blank, 1));
        put(piece);
        // The piece has been scanned by now, so the kept character is its own last one: N'a'
        // before a source quote needs the blank, or the two quotes would read as a doubled one.
        if (scan.joins(next))
            put(QStringView(&blank, 1));
        i = after;
    }
    // source is a view into sql, so sql may change only after the last read; render must leave it
    // alone too.
    sql = out;
}

QString SqlTextLiteral(const QString &text)
{
    return u'\'' + doubled(text, u'\'') + u'\'';
}

QString SqlDelimitedName(const QString &name)
{
    return u'[' + doubled(name, u']') + u']';
}

SqlPlace SqlPlaceAt(QStringView sql, qsizetype pos)
{
    SqlScan scan;
    // A pos outside the text moves to the nearer end. At the very end the null next character
    // joins with nothing, so a literal closed just before it counts as ended.
    pos = qBound(qsizetype(0), pos, sql.size());
    scan.feed(sql.left(pos));
    return scan.place(pos < sql.size() ? sql[pos] : QChar());
}

QString SqlValueAt(QStringView sql, qsizetype pos, const QString &value)
{
    return SqlValueIn(SqlPlaceAt(sql, pos), value);
}

void ReplaceSqlValue(QString &sql, QStringView macro, const QString &value)
{
    ReplaceSqlMacro(sql, macro, [&value](SqlPlace place) { return SqlValueIn(place, value); });
}

void ReplaceSqlStructure(QString &sql, QStringView macro, const QString &text)
{
    ReplaceSqlMacro(sql, macro, [&text](SqlPlace place) { return SqlStructureIn(place, text); });
}

bool IsPlainSqlNumber(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digitsFrom = i;
    // The range test admits ASCII digits only; QChar::isDigit would accept the digits of other
    // scripts as well.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == digitsFrom)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != u'.')
        return false;
    const qsizetype fractionFrom = ++i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    // For 12.50 fractionFrom is 3 and i ends at 5, the size. "5." fails here for want of a digit
    // after the point; ".5" has already failed for want of one before it.
    return i > fractionFrom && i == text.size();
}
