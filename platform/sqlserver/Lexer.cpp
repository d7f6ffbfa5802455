/*
 * Splits SQL text into tokens in one left-to-right pass, dropping blanks and comments and closing
 * the list with an End token. At each position the lexical forms are tried in a fixed order, and
 * the first that fits consumes its characters and starts the loop again, so a form that shares its
 * first character with a more general one has to be tested earlier. Offsets and a running line
 * count travel along, which lets a token be traced back to its place in the source. Text that fits
 * no form, or a comment, string or quoted name left open, is reported through raise.
 */
#include "Lexer.h"

#include "Values.h"

namespace sqlserver {

// The kind is checked as well as the text, so a quoted name such as [select] or a string 'select'
// never passes for the keyword.
bool Token::is(const char *keyword) const
{
    return kind == Tok::Ident && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool Token::isOp(const char *op) const
{
    return kind == Tok::Op && text == QLatin1String(op);
}

// Digits, $ and @ can continue a name but not start one, since they lead to numbers, variables or
// an error. The test above 0x2E80 works on UTF-16 units and so takes in surrogate halves, which
// keeps a character made of two units whole inside a name.
static bool identStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#' || c.unicode() > 0x2E80;
}

static bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@' ||
           c.unicode() > 0x2E80;
}

QVector<Token> tokenize(const QString &s)
{
    QVector<Token> out;
    const int n = s.size();
    // A guess at one token per four characters; it affects only the allocation.
    out.reserve(n / 4 + 4);
    int i = 0;
    int line = 1;
    auto add = [&](Tok k, QString text, int start, int startLine) {
        Token t;
        t.kind = k;
        t.pos = start;
        // An operator is added before i moves past it, so its end comes from its length. The other
        // kinds are added after their text is consumed, when i is already the end; text.size()
        // would be wrong for them, as quotes, doubled quotes and the 0x prefix are not in the
        // text.
        t.end = k == Tok::Op ? start + int(text.size()) : i;
        t.text = std::move(text);
        t.line = startLine;
        out.push_back(std::move(t));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        const int startLine = line;
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // Stops in front of the newline, leaving it to the main loop to count.
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s[i] == u'\n')
                    ++line;
                if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0)
                raise(113, QStringLiteral("缺少注释结束标记 '*/'。"), 15);
            continue;
        }
        // Must come before the name test, which would otherwise take the N of N'abc' as an
        // identifier.
        if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            const bool national = c != u'\'';
            i += c == u'\'' ? 1 : 2;
            QString text;
            bool closed = false;
            int from = i; // the text is copied a run at a time, up to each quote
            while (i < n) {
                if (s[i] == u'\'') {
                    text += QStringView(s).mid(from, i - from);
                    // A doubled quote stands for one: 'it''s' adds the run "it", then a quote, and
                    // starts the next run at "s", giving it's.
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        from = i;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (s[i] == u'\n')
                    ++line;
                ++i;
            }
            if (!closed) {
                text += QStringView(s).mid(from, i - from);
                raise(105, QStringLiteral("字符串 '%1' 后的引号不完整。").arg(text.left(40)), 15);
            }
            add(Tok::String, text, start, startLine);
            out.last().national = national;
            continue;
        }
        // Double quotes delimit names here, just as brackets do. Only the closing character is
        // doubled to escape it, so [a]]b] gives a]b, while a [ inside brackets is plain text.
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            ++i;
            QString text;
            bool closed = false;
            while (i < n) {
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (s[i] == u'\n')
                    ++line;
                text += s[i++];
            }
            if (!closed)
                raise(105, QStringLiteral("字符串 '%1' 后的引号不完整。").arg(text.left(40)), 15);
            add(Tok::QuotedId, text, start, startLine);
            continue;
        }
        // Tested before numbers, or 0x1F would split into the integer 0 and the name x1F. The
        // token keeps only the digits after 0x, and a bare 0x gives an empty text.
        if (c == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
            i += 2;
            const int b = i;
            while (i < n && (s[i].isDigit() || (s[i].toLower() >= u'a' && s[i].toLower() <= u'f')))
                ++i;
            add(Tok::Binary, s.mid(b, i - b), start, startLine);
            continue;
        }
        // A sign is never part of the number: -5 becomes an operator and an integer. A point
        // starts a number only when a digit follows, which leaves the point in a.b an operator.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            bool point = false, exp = false;
            while (i < n) {
                const QChar d = s[i];
                if (d.isDigit()) {
                    ++i;
                } else if (d == u'.' && !point && !exp) {
                    point = true;
                    ++i;
                } else if ((d == u'e' || d == u'E') && !exp && i + 1 < n &&
                           (s[i + 1].isDigit() ||
                            ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n &&
                             s[i + 2].isDigit()))) {
                    exp = true;
                    i += 2;
                } else {
                    break;
                }
            }
            add(exp ? Tok::Float : point ? Tok::Number : Tok::Integer, s.mid(start, i - start),
                start, startLine);
            continue;
        }
        if (c == u'@') {
            const bool sys = i + 1 < n && s[i + 1] == u'@';
            i += sys ? 2 : 1;
            while (i < n && identPart(s[i]))
                ++i;
            add(sys ? Tok::SysVar : Tok::Variable, s.mid(start, i - start), start, startLine);
            continue;
        }
        if (identStart(c)) {
            while (i < n && identPart(s[i]))
                ++i;
            add(Tok::Ident, s.mid(start, i - start), start, startLine);
            continue;
        }
        if (c == u'?') {
            ++i;
            add(Tok::Param, QStringLiteral("?"), start, startLine);
            continue;
        }
        // Pairs are tried before single characters, or >= would come out as > and =. The
        // characters ! and : are accepted only as part of a pair; alone they end in the syntax
        // error below.
        static const char *two[] = {"<=", ">=", "<>", "!=", "!<", "!>", "::", "+=", "-=",
                                    "*=", "/=", nullptr};
        bool matched = false;
        if (i + 1 < n) {
            for (int k = 0; two[k]; ++k)
                if (c == QLatin1Char(two[k][0]) && s[i + 1] == QLatin1Char(two[k][1])) {
                    add(Tok::Op, s.mid(i, 2), start, startLine);
                    i += 2;
                    matched = true;
                    break;
                }
        }
        if (matched)
            continue;
        if (QStringLiteral("(),.;+-*/%=<>&|^~{}").contains(c)) {
            add(Tok::Op, QString(c), start, startLine);
            ++i;
            continue;
        }
        raise(ErrSyntax, QStringLiteral("“%1”附近有语法错误。").arg(c), 15);
    }
    // Added even for empty input, so the list is never empty; its position is just past the last
    // character.
    Token end;
    end.kind = Tok::End;
    end.line = line;
    end.pos = n;
    end.end = n;
    out.push_back(end);
    return out;
}

} // namespace sqlserver
