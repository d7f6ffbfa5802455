// LIKE and PATINDEX. The pattern is read once into single-character tests and runs of %, and
// the text is matched against all of them at once (the set of pattern positions reached so
// far), so a match costs the text's length times the pattern's, never a search that backs up
// for each % (a pattern of a dozen %s over a short text would otherwise never end).

#include "Functions.h"

#include <climits>
#include <vector>

namespace sqlserver {

namespace {

struct Token
{
    enum Kind { Any, One, Literal, Set };
    Token(Kind k, QChar ch = QChar()) : kind(k), c(ch) {}
    Kind kind;
    QChar c;      // Literal
    int from = 0; // Set: the members are pattern[from, to)
    int to = 0;
    bool negate = false;
};

std::vector<Token> readPattern(const QString &p, QChar esc)
{
    std::vector<Token> tokens;
    int pi = 0;
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (!esc.isNull() && c == esc && pi + 1 < p.size()) {
            tokens.push_back({Token::Literal, p[pi + 1]});
            pi += 2;
            continue;
        }
        if (c == u'%') {
            while (pi < p.size() && p[pi] == u'%')
                ++pi;
            tokens.push_back({Token::Any});
            continue;
        }
        if (c == u'_') {
            tokens.push_back({Token::One});
            ++pi;
            continue;
        }
        if (c == u'[') {
            const int close = int(p.indexOf(u']', pi + 2));
            if (close > 0) {
                Token t{Token::Set};
                t.from = pi + 1;
                if (p[t.from] == u'^') {
                    t.negate = true;
                    ++t.from;
                }
                t.to = close;
                tokens.push_back(t);
                pi = close + 1;
                continue;
            }
        }
        tokens.push_back({Token::Literal, c});
        ++pi;
    }
    return tokens;
}

bool inSet(const QString &p, const Token &t, QChar x)
{
    bool found = false;
    for (int k = t.from; k < t.to; ++k) {
        if (k + 2 < t.to && p[k + 1] == u'-') {
            const QChar lo = p[k].toLower(), hi = p[k + 2].toLower();
            const QChar xl = x.toLower();
            if (xl >= lo && xl <= hi)
                found = true;
            k += 2;
        } else if (collateCharEqual(x, p[k])) {
            found = true;
        }
    }
    return found != t.negate;
}

bool matchesOne(const QString &p, const Token &t, QChar x)
{
    switch (t.kind) {
    case Token::One:
        return true;
    case Token::Literal:
        return collateCharEqual(x, t.c);
    case Token::Set:
        return inSet(p, t, x);
    case Token::Any:
        break;
    }
    return false;
}

constexpr int kNone = INT_MAX;
constexpr int kStopped = -2;

} // namespace

struct LikePattern::Impl
{
    QString text;
    QChar escape;
    std::vector<Token> tokens;
    std::vector<int> cur, next; // kept between rows

    // The smallest start such that the pattern matches v[start, end) for an end >= acceptFrom;
    // starts other than 0 only when anyStart. -1 when there is none, kStopped when `stop` said
    // so. Each state keeps the earliest start that reached it: what follows does not depend on
    // where the match began, so a later start never does better.
    int firstMatch(const QString &v, bool anyStart, int acceptFrom, const std::function<bool()> &stop)
    {
        const int m = int(tokens.size());
        const int n = int(v.size());
        cur.assign(m + 1, kNone);
        next.assign(m + 1, kNone);
        int best = kNone;
        for (int j = 0;; ++j) {
            if ((j == 0 || anyStart) && best == kNone)
                cur[0] = qMin(cur[0], j);
            for (int i = 0; i < m; ++i)
                if (tokens[i].kind == Token::Any && cur[i] < cur[i + 1])
                    cur[i + 1] = cur[i];
            if (j >= acceptFrom && cur[m] < best)
                best = cur[m];
            if (j == n)
                break;
            bool alive = anyStart && best == kNone;
            for (int i = 0; i <= m && !alive; ++i)
                alive = cur[i] < best;
            if (!alive)
                break;
            if (stop && stop())
                return kStopped;
            std::fill(next.begin(), next.end(), kNone);
            const QChar x = v[j];
            for (int i = 0; i < m; ++i) {
                if (cur[i] >= best)
                    continue;
                if (tokens[i].kind == Token::Any)
                    next[i] = qMin(next[i], cur[i]);
                else if (matchesOne(text, tokens[i], x))
                    next[i + 1] = qMin(next[i + 1], cur[i]);
            }
            cur.swap(next);
        }
        return best == kNone ? -1 : best;
    }
};

LikePattern::LikePattern(const QString &pattern, QChar escape) : d(std::make_unique<Impl>())
{
    d->text = pattern;
    d->escape = escape;
    d->tokens = readPattern(pattern, escape);
}

LikePattern::~LikePattern() = default;

bool LikePattern::is(const QString &pattern, QChar escape) const
{
    return d->escape == escape && d->text == pattern;
}

LikeResult LikePattern::match(const QString &value, bool unicode, const std::function<bool()> &stop)
{
    // trailing blanks of a non-Unicode value do not spoil a match
    int acceptFrom = int(value.size());
    while (!unicode && acceptFrom > 0 && value[acceptFrom - 1] == u' ')
        --acceptFrom;
    const int r = d->firstMatch(value, false, acceptFrom, stop);
    return r == kStopped ? LikeResult::Stopped : r == 0 ? LikeResult::Match : LikeResult::NoMatch;
}

qint64 patternIndex(const QString &pattern, const QString &text, const std::function<bool()> &stop)
{
    // '%x%': the first position where the pattern without its leading % matches
    QString rest = pattern;
    const bool leading = rest.startsWith(u'%');
    if (leading)
        rest = rest.mid(1);
    LikePattern p(rest, QChar());
    const int r = p.d->firstMatch(text, leading, 0, stop);
    if (r == kStopped)
        return -1;
    if (r < 0 || (text.isEmpty() && rest.isEmpty()))
        return 0;
    return r + 1;
}

} // namespace sqlserver
