/*
 * Parses a filter text once into a tree of conditions and then tests rows against it; it also
 * parses sort lists. Lexer cuts the text into tokens, Parser builds Criteria::Node objects from
 * them by recursive descent, and evaluate walks the tree, fetching field values through a
 * callback. Field names become indexes and literals are converted to the field's type while
 * parsing, so bad text fails before a row is tested. parseSort uses the same Lexer with a small
 * loop of its own.
 */
#include "ado/Criteria.h"

#include "ado/Error.h"

namespace ado {

namespace {

enum class Tok { End, Name, Text, Date, Number, Op, LParen, RParen, Comma };

struct Token
{
    Tok kind = Tok::End;
    QString text; // name, literal text, operator (upper case for keywords)
};

// The point belongs to a name, so t.col is one token. Non-ASCII characters other than spaces are
// accepted too. Names with blanks or other signs need brackets.
bool isNameChar(QChar c)
{
    if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'@' || c == u'.')
        return true;
    return c.unicode() > 127 && !c.isSpace();
}

// Holds the text by reference, so the string must live until run has returned.
class Lexer
{
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    QVector<Token> run()
    {
        QVector<Token> out;
        const qsizetype n = m_s.size();
        qsizetype i = 0;
        while (true) {
            while (i < n && m_s[i].isSpace())
                ++i;
            if (i >= n)
                break;
            const QChar c = m_s[i];
            Token t;
            if (c == u'(') {
                t.kind = Tok::LParen;
                ++i;
            } else if (c == u')') {
                t.kind = Tok::RParen;
                ++i;
            } else if (c == u',') {
                t.kind = Tok::Comma;
                ++i;
            } else if (c == u'\'' || c == u'#') {
                t.kind = c == u'\'' ? Tok::Text : Tok::Date;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (m_s[i] == c) {
                        // Only a text literal knows doubling: 'it''s' gives it's. A date literal
                        // ends at the next '#'.
                        if (c == u'\'' && i + 1 < n && m_s[i + 1] == c) {
                            t.text += c;
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    t.text += m_s[i++];
                }
                if (!closed)
                    throw bad(QStringLiteral("缺少结束引号"));
            } else if (c == u'[') {
                // Bracketed names skip the keyword test below, so [or] can name a field. "]]"
                // inside stands for "]", as in [a]]b] for a]b.
                t.kind = Tok::Name;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (m_s[i] == u']') {
                        if (i + 1 < n && m_s[i + 1] == u']') {
                            t.text += u']';
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    t.text += m_s[i++];
                }
                if (!closed)
                    throw bad(QStringLiteral("缺少“]”"));
            } else if (c == u'<' || c == u'>' || c == u'=') {
                t.kind = Tok::Op;
                t.text = c;
                ++i;
                // Joins <=, >= and <> into one operator token.
                if (i < n && (m_s[i] == u'=' || (c == u'<' && m_s[i] == u'>'))) {
                    t.text += m_s[i];
                    ++i;
                }
            } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n && (m_s[i + 1].isDigit() || m_s[i + 1] == u'.'))) {
                t.kind = Tok::Number;
                t.text += c;
                ++i;
                // A sign inside is taken only right after the exponent letter, which makes 1e-5
                // one token. The loop does not check the form; a text such as 1.2.3 is left for
                // the parser's conversion to judge.
                while (i < n && (m_s[i].isDigit() || m_s[i] == u'.' || m_s[i] == u'e' || m_s[i] == u'E'
                                 || ((m_s[i] == u'-' || m_s[i] == u'+') && (m_s[i - 1] == u'e' || m_s[i - 1] == u'E'))))
                    t.text += m_s[i++];
            } else if (isNameChar(c)) {
                t.kind = Tok::Name;
                while (i < n && isNameChar(m_s[i]))
                    t.text += m_s[i++];
                const QString upper = t.text.toUpper();
                // Keywords become operator tokens in upper case, so the parser can compare them
                // directly whatever their case in the text.
                if (upper == u"AND" || upper == u"OR" || upper == u"LIKE" || upper == u"NULL") {
                    t.kind = Tok::Op;
                    t.text = upper;
                }
            } else {
                throw bad(QStringLiteral("无法识别的字符“%1”").arg(c));
            }
            out.append(t);
        }
        // The End token closes every list. Parser::peek and parseSort read without a bounds check
        // and depend on it.
        out.append(Token{});
        return out;
    }

    static Error bad(const QString &why) { return Error::fromAdo(adErrInvalidArgument, why); }

private:
    const QString &m_s;
};

// Removes trailing spaces only, so that a value padded to a fixed width, such as 'AB   ', equals
// 'AB'. Leading blanks and tabs still count.
QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

} // namespace

// One condition or connective. And and Or use left and right; Compare uses field, op and value;
// Like uses field and pattern. Children are held as pointers to const, so a node is not changed
// through the tree once it is linked in.
struct Criteria::Node
{
    enum Kind { And, Or, Compare, Like } kind = Compare;
    std::shared_ptr<const Node> left, right;
    int field = -1;
    QString op;
    Variant value; // null for "= NULL"
    QRegularExpression pattern;
};

namespace {

using NodeP = std::shared_ptr<const Criteria::Node>;

// Each level of precedence has its method: parseOr calls parseAnd, which calls parsePrimary, which
// returns to parseOr for a bracketed part. The two callbacks are kept by reference and must
// outlive the parser.
class Parser
{
public:
    Parser(QVector<Token> toks, const FieldLookup &lookup, const FieldTypeOf &typeOf)
        : m_t(std::move(toks)), m_lookup(lookup), m_typeOf(typeOf)
    {
    }

    NodeP parseAll()
    {
        NodeP n = parseOr();
        // The whole text must be used up; in "a = 1 b" the left-over b is an error and not
        // silently dropped.
        if (peek().kind != Tok::End)
            throw Lexer::bad(QStringLiteral("多余的“%1”").arg(peek().text));
        return n;
    }

private:
    const Token &peek() const { return m_t[m_i]; }
    // Does not move past the End token, so reading on after the end yields End again and m_i stays
    // a valid index.
    Token next() { return m_t[m_i < m_t.size() - 1 ? m_i++ : m_i]; }
    bool isOp(const char *op) const { return peek().kind == Tok::Op && peek().text == QLatin1String(op); }

    NodeP parseOr()
    {
        NodeP left = parseAnd();
        while (isOp("OR")) {
            next();
            auto n = std::make_shared<Criteria::Node>();
            n->kind = Criteria::Node::Or;
            n->left = left;
            // The right side is a whole AND chain, so a=1 OR b=2 AND c=3 groups as a=1 OR (b=2 AND
            // c=3). Equal operators group from the left.
            n->right = parseAnd();
            left = n;
        }
        return left;
    }

    NodeP parseAnd()
    {
        NodeP left = parsePrimary();
        while (isOp("AND")) {
            next();
            auto n = std::make_shared<Criteria::Node>();
            n->kind = Criteria::Node::And;
            n->left = left;
            n->right = parsePrimary();
            left = n;
        }
        return left;
    }

    NodeP parsePrimary()
    {
        if (peek().kind == Tok::LParen) {
            next();
            NodeP inner = parseOr();
            if (peek().kind != Tok::RParen)
                throw Lexer::bad(QStringLiteral("缺少“)”"));
            next();
            return inner;
        }
        const Token name = next();
        if (name.kind != Tok::Name)
            throw Lexer::bad(QStringLiteral("此处应为字段名"));
        const int field = m_lookup(name.text);
        if (field < 0)
            throw Lexer::bad(QStringLiteral("未知的字段“%1”").arg(name.text));
        const Token op = next();
        // AND, OR and NULL are operator tokens as well and have to be ruled out here, which leaves
        // LIKE and the comparison signs.
        if (op.kind != Tok::Op || op.text == u"AND" || op.text == u"OR" || op.text == u"NULL")
            throw Lexer::bad(QStringLiteral("字段“%1”之后应为比较运算符").arg(name.text));
        const Token val = next();
        auto n = std::make_shared<Criteria::Node>();
        n->field = field;
        n->op = op.text;
        const DataType type = m_typeOf(field);
        if (op.text == u"LIKE") {
            if (val.kind != Tok::Text)
                throw Lexer::bad(QStringLiteral("LIKE 之后应为引号中的文字"));
            n->kind = Criteria::Node::Like;
            QString rx;
            for (QChar c : val.text) {
                // Both * and % stand for any run of characters, wherever they occur; everything
                // else is escaped and matches itself. 'a*.b' becomes a.*\.b, and '_' is no
                // wildcard.
                if (c == u'*' || c == u'%')
                    rx += QLatin1String(".*");
                else
                    rx += QRegularExpression::escape(QString(c));
            }
            // The anchors make the pattern cover the whole value: 'ab' does not match "abc", 'ab*'
            // does. The dot option lets a wildcard run across line breaks.
            n->pattern = QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
            return n;
        }
        n->kind = Criteria::Node::Compare;
        Variant literal;
        switch (val.kind) {
        case Tok::Text: literal = Variant(val.text); break;
        case Tok::Date: literal = Variant(val.text); break;
        case Tok::Number: {
            Decimal d;
            // Decimal is tried first and double is used only for text it refuses; a text that
            // neither accepts is an error.
            if (Decimal::parse(val.text, &d))
                literal = Variant(d);
            else {
                bool ok = false;
                const double x = val.text.toDouble(&ok);
                if (!ok)
                    throw Lexer::bad(QStringLiteral("无效的数字“%1”").arg(val.text));
                literal = Variant(x);
            }
            break;
        }
        case Tok::Op:
            // NULL goes only with = and <>. It returns before the conversion below because
            // evaluate recognises the test by the null value; with other operators it falls
            // through to the error.
            if (val.text == u"NULL" && (op.text == u"=" || op.text == u"<>")) {
                n->value = Variant::null();
                return n;
            }
            [[fallthrough]];
        default:
            throw Lexer::bad(QStringLiteral("字段“%1”的比较缺少值").arg(name.text));
        }
        if (val.kind == Tok::Date && !isDateType(type) && !isTextType(type))
            throw Lexer::bad(QStringLiteral("日期不适合字段“%1”").arg(name.text));
        Variant converted;
        // Converting once here means a literal that does not fit the field fails while parsing and
        // not at some later row. Binary fields keep the literal as it was read.
        if (!isBinaryType(type) && !literal.convertTo(type, &converted))
            throw Lexer::bad(QStringLiteral("值“%1”不适合字段“%2”").arg(val.text, name.text));
        n->value = isBinaryType(type) ? literal : converted;
        return n;
    }

    QVector<Token> m_t;
    int m_i = 0;
    const FieldLookup &m_lookup;
    const FieldTypeOf &m_typeOf;
};

// Relies on the shapes parsePrimary builds. && and || stop early, so valueOf is not called for a
// right side that no longer matters.
bool evaluate(const Criteria::Node &n, const std::function<Variant(int)> &valueOf)
{
    switch (n.kind) {
    case Criteria::Node::And: return evaluate(*n.left, valueOf) && evaluate(*n.right, valueOf);
    case Criteria::Node::Or: return evaluate(*n.left, valueOf) || evaluate(*n.right, valueOf);
    case Criteria::Node::Like: {
        const Variant &v = valueOf(n.field);
        if (v.isNullOrEmpty())
            return false;
        return n.pattern.match(trimRight(v.toString())).hasMatch();
    }
    case Criteria::Node::Compare: break;
    }
    const Variant &v = valueOf(n.field);
    // A null literal turns the comparison into a test for a missing value, so it must be handled
    // before the next check rejects such rows.
    if (n.value.isNull())
        return n.op == u"=" ? v.isNullOrEmpty() : !v.isNullOrEmpty();
    // A missing value fails each remaining comparison, <> included: a row with null in a matches
    // neither a = 1 nor a <> 1.
    if (v.isNullOrEmpty())
        return false;
    int c;
    // Two strings compare without regard to case or trailing spaces, so "abc  " equals 'ABC'. This
    // holds for < and > as well, since they use the same c.
    if (std::holds_alternative<QString>(v.data()) && std::holds_alternative<QString>(n.value.data()))
        c = trimRight(v.toString()).compare(trimRight(n.value.toString()), Qt::CaseInsensitive);
    else
        c = Variant::compare(v, n.value);
    if (n.op == u"=")
        return c == 0;
    if (n.op == u"<>")
        return c != 0;
    if (n.op == u"<")
        return c < 0;
    if (n.op == u">")
        return c > 0;
    if (n.op == u"<=")
        return c <= 0;
    return c >= 0; // ">="
}

} // namespace

Criteria Criteria::parse(const QString &text, const FieldLookup &lookup, const FieldTypeOf &typeOf)
{
    Criteria c;
    // Blank text leaves the root null, which matches takes as "every row passes".
    if (text.trimmed().isEmpty())
        return c;
    Parser p(Lexer(text).run(), lookup, typeOf);
    c.m_root = p.parseAll();
    return c;
}

bool Criteria::matches(const std::function<Variant(int)> &valueOf) const
{
    return !m_root || evaluate(*m_root, valueOf);
}

// Reads "name [ASC|DESC]" entries separated by commas and returns the keys in the order of the
// text; "name DESC, id" gives two. Blank text gives no keys.
QVector<SortKey> parseSort(const QString &text, const FieldLookup &lookup)
{
    QVector<SortKey> keys;
    if (text.trimmed().isEmpty())
        return keys;
    const QVector<Token> toks = Lexer(text).run();
    int i = 0;
    while (true) {
        const Token &name = toks[i];
        // Also stops the scan at the End token, so a trailing comma is an error and i does not run
        // past the list.
        if (name.kind != Tok::Name)
            throw Lexer::bad(QStringLiteral("排序字段名无效"));
        ++i;
        SortKey k;
        k.field = lookup(name.text);
        // An unknown field reports adErrItemNotFound here, whereas the filter parser reports
        // adErrInvalidArgument.
        if (k.field < 0)
            throw Error::fromAdo(adErrItemNotFound, name.text);
        // A second name right after the field is always read as the direction, so an unbracketed
        // field name with a blank in it fails here.
        if (toks[i].kind == Tok::Name) {
            const QString dir = toks[i].text.toUpper();
            if (dir == u"DESC")
                k.descending = true;
            else if (dir != u"ASC")
                throw Lexer::bad(QStringLiteral("排序方向“%1”无效").arg(toks[i].text));
            ++i;
        }
        keys.append(k);
        if (toks[i].kind == Tok::End)
            break;
        if (toks[i].kind != Tok::Comma)
            throw Lexer::bad(QStringLiteral("排序字段之间应为逗号"));
        ++i;
    }
    return keys;
}

} // namespace ado
