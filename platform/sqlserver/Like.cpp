// LIKE and PATINDEX. The pattern is read once into single-character tests and runs of %, and
// the text is matched against all of them at once (the set of pattern positions reached so
// far), so a match costs the text's length times the pattern's, never a search that backs up
// for each % (a pattern of a dozen %s over a short text would otherwise never end).
//
// Characters are compared by their collation classes (Collation.h), which ask ICU once per
// character and process, so a row's match makes no ICU call. A pattern that is one run of
// characters between two % is a search for that run, without the matcher.

#include "Functions.h"

#include "Collation.h"

#include <climits>
#include <vector>

namespace sqlserver {

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A pattern character with what a text character is compared by.
struct Unit
{
    explicit Unit(char16_t ch = 0) : c(ch), lower(asciiLower(ch)), cls(collateClass(ch)) {}
    char16_t c;
    char16_t lower;
    uint32_t cls;
};

// collateCharEqual with the pattern's side worked out beforehand
bool equalUnit(char16_t x, const Unit &u)
{
    if (x == u.c)
        return true;
    if (x < 128 && u.c < 128)
        return asciiLower(x) == u.lower;
    return collateClass(x) == u.cls;
}

struct Member // of a [set]: one character or a range lo-hi (compared in lower case)
{
    bool range = false;
    char16_t lo = 0, hi = 0;
    Unit unit;
};

struct Token
{
    enum Kind { Any, One, Literal, Set };
    Token(Kind k, char16_t ch = 0) : kind(k), unit(ch) {}
    Kind kind;
    Unit unit;    // Literal
    int from = 0; // Set: its members are members[from, to)
    int to = 0;
    bool negate = false;
};

struct Compiled
{
    std::vector<Token> tokens;
    std::vector<Member> members;
};

Compiled readPattern(const QString &p, QChar esc)
{
    Compiled out;
    std::vector<Token> &tokens = out.tokens;
    int pi = 0;
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (!esc.isNull() && c == esc && pi + 1 < p.size()) {
            tokens.push_back({Token::Literal, p[pi + 1].unicode()});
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
                int from = pi + 1;
                if (p[from] == u'^') {
                    t.negate = true;
                    ++from;
                }
                t.from = int(out.members.size());
                for (int k = from; k < close; ++k) {
                    Member m;
                    if (k + 2 < close && p[k + 1] == u'-') {
                        m.range = true;
                        m.lo = p[k].toLower().unicode();
                        m.hi = p[k + 2].toLower().unicode();
                        k += 2;
                    } else {
                        m.unit = Unit(p[k].unicode());
                    }
                    out.members.push_back(m);
                }
                t.to = int(out.members.size());
                tokens.push_back(t);
                pi = close + 1;
                continue;
            }
        }
        tokens.push_back({Token::Literal, c.unicode()});
        ++pi;
    }
    return out;
}

constexpr int kNone = INT_MAX;
constexpr int kStopped = -2;
constexpr int kStopEvery = 256; // characters read between two looks at a KILL

// True at the start of the text and then every kStopEvery characters.
bool askStop(int j)
{
    return j % kStopEvery == 0;
}

// Reads well-formed UTF-8 into UTF-16 as QString::fromUtf8 does (a byte-order mark at the
// start dropped), into `out` of at least n units: the units written, or -1 for anything but
// well-formed UTF-8, which the caller then gives to Qt.
int readUtf8(const unsigned char *s, int n, char16_t *out)
{
    int i = 0, o = 0;
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        i = 3;
    auto cont = [&](int k) { return k < n && (s[k] & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out[o++] = b;
            ++i;
        } else if ((b & 0xF0) == 0xE0) {
            if (!cont(i + 1) || !cont(i + 2))
                return -1;
            const char32_t cp = char32_t(b & 0x0F) << 12 | char32_t(s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
            out[o++] = char16_t(cp);
            i += 3;
        } else if ((b & 0xE0) == 0xC0) {
            if (!cont(i + 1))
                return -1;
            const char32_t cp = char32_t(b & 0x1F) << 6 | (s[i + 1] & 0x3F);
            if (cp < 0x80)
                return -1;
            out[o++] = char16_t(cp);
            i += 2;
        } else if ((b & 0xF8) == 0xF0) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3))
                return -1;
            const char32_t cp = char32_t(b & 0x07) << 18 | char32_t(s[i + 1] & 0x3F) << 12
                                | char32_t(s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return -1;
            out[o++] = char16_t(0xD7C0 + (cp >> 10));
            out[o++] = char16_t(0xDC00 | (cp & 0x3FF));
            i += 4;
        } else {
            return -1;
        }
    }
    return o;
}

} // namespace

struct LikePattern::Impl
{
    QString text;
    QByteArray utf8;
    QChar escape;
    Compiled compiled;
    std::vector<Unit> run;      // the pattern is %run%
    std::vector<int> cur, next; // kept between rows
    std::unique_ptr<char16_t[]> value; // a row's text as UTF-16
    int capacity = 0;

    void compile()
    {
        compiled = readPattern(text, escape);
        const std::vector<Token> &t = compiled.tokens;
        if (t.size() < 3 || t.front().kind != Token::Any || t.back().kind != Token::Any)
            return;
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            if (t[i].kind != Token::Literal) {
                run.clear();
                return;
            }
            run.push_back(t[i].unit);
        }
    }

    bool matchesOne(const Token &t, char16_t x) const
    {
        switch (t.kind) {
        case Token::One:
            return true;
        case Token::Literal:
            return equalUnit(x, t.unit);
        case Token::Set: {
            bool found = false;
            for (int k = t.from; k < t.to && !found; ++k) {
                const Member &m = compiled.members[size_t(k)];
                if (m.range) {
                    const char16_t xl = QChar(x).toLower().unicode();
                    found = xl >= m.lo && xl <= m.hi;
                } else {
                    found = equalUnit(x, m.unit);
                }
            }
            return found != t.negate;
        }
        case Token::Any:
            break;
        }
        return false;
    }

    // %run%: whether the run occurs anywhere in the text (trailing blanks do not matter, the
    // last % takes them), 1 or 0, or kStopped.
    int findRun(const char16_t *v, int n, const std::function<bool()> &stop) const
    {
        const int m = int(run.size());
        const Unit &first = run[0];
        for (int i = 0; i + m <= n; ++i) {
            if (askStop(i) && stop && stop())
                return kStopped;
            if (!equalUnit(v[i], first))
                continue;
            int k = 1;
            while (k < m && equalUnit(v[i + k], run[size_t(k)]))
                ++k;
            if (k == m)
                return 1;
        }
        return 0;
    }

    // The smallest start such that the pattern matches v[start, end) for an end >= acceptFrom;
    // starts other than 0 only when anyStart. -1 when there is none, kStopped when `stop` said
    // so. Each state keeps the earliest start that reached it: what follows does not depend on
    // where the match began, so a later start never does better.
    int firstMatch(const char16_t *v, int n, bool anyStart, int acceptFrom, const std::function<bool()> &stop)
    {
        const std::vector<Token> &tokens = compiled.tokens;
        const int m = int(tokens.size());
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
            if (askStop(j) && stop && stop())
                return kStopped;
            std::fill(next.begin(), next.end(), kNone);
            const char16_t x = v[j];
            for (int i = 0; i < m; ++i) {
                if (cur[i] >= best)
                    continue;
                if (tokens[i].kind == Token::Any)
                    next[i] = qMin(next[i], cur[i]);
                else if (matchesOne(tokens[i], x))
                    next[i + 1] = qMin(next[i + 1], cur[i]);
            }
            cur.swap(next);
        }
        return best == kNone ? -1 : best;
    }

    LikeResult match(const char16_t *v, int n, bool unicode, const std::function<bool()> &stop)
    {
        int r;
        if (!run.empty()) {
            r = findRun(v, n, stop);
        } else {
            // trailing blanks of a non-Unicode value do not spoil a match
            int acceptFrom = n;
            while (!unicode && acceptFrom > 0 && v[acceptFrom - 1] == u' ')
                --acceptFrom;
            r = firstMatch(v, n, false, acceptFrom, stop) == 0 ? 1 : 0;
        }
        return r == kStopped ? LikeResult::Stopped : r == 1 ? LikeResult::Match : LikeResult::NoMatch;
    }
};

LikePattern::LikePattern(const QString &pattern, QChar escape) : d(std::make_unique<Impl>())
{
    d->text = pattern;
    d->utf8 = pattern.toUtf8();
    d->escape = escape;
    d->compile();
}

LikePattern::~LikePattern() = default;

bool LikePattern::is(QByteArrayView utf8, QChar escape) const
{
    return d->escape == escape && d->utf8 == utf8;
}

LikeResult LikePattern::match(const QString &value, bool unicode, const std::function<bool()> &stop)
{
    return d->match(reinterpret_cast<const char16_t *>(value.constData()), int(value.size()), unicode, stop);
}

LikeResult LikePattern::matchUtf8(QByteArrayView value, bool unicode, const std::function<bool()> &stop)
{
    const int bytes = int(value.size());
    if (bytes > d->capacity) {
        d->capacity = qMax(bytes, 64);
        d->value = std::make_unique<char16_t[]>(size_t(d->capacity));
    }
    const int n = readUtf8(reinterpret_cast<const unsigned char *>(value.data()), bytes, d->value.get());
    if (n < 0)
        return match(QString::fromUtf8(value), unicode, stop);
    return d->match(d->value.get(), n, unicode, stop);
}

qint64 patternIndex(const QString &pattern, const QString &text, const std::function<bool()> &stop)
{
    // '%x%': the first position where the pattern without its leading % matches
    QString rest = pattern;
    const bool leading = rest.startsWith(u'%');
    if (leading)
        rest = rest.mid(1);
    LikePattern p(rest, QChar());
    const int r = p.d->firstMatch(reinterpret_cast<const char16_t *>(text.constData()), int(text.size()), leading, 0, stop);
    if (r == kStopped)
        return -1;
    if (r < 0 || (text.isEmpty() && rest.isEmpty()))
        return 0;
    return r + 1;
}

} // namespace sqlserver
