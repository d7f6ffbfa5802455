/*
 * Parses report formulas into a tree and evaluates it against a FormulaContext, which supplies
 * fields, other formulas and sums. Formula::parse() sends the text through tokenize() and Parser,
 * which throw Error on bad syntax; Formula::evaluate() then walks the tree with evaluateNode(),
 * which leaves operators and functions to compare(), arithmetic() and call(). Argument counts are
 * settled while parsing, so evaluation indexes arguments without testing. Null is a value of its
 * own: comparisons and arithmetic with it give null, and a condition takes it as false. Evaluation
 * does not change the tree, so a parsed formula can be evaluated again with another context.
 */
#include "Formula.h"

#include <QList>

#include <unicode/ucol.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

// An invalid date becomes null. A valid one is kept as midnight in dateTime, the member that
// DateTime uses too, so the two types can be compared directly.
Value Value::fromDate(const QDate &d)
{
    if (!d.isValid())
        return {};
    Value v;
    v.type = Type::Date;
    v.dateTime = QDateTime(d, QTime(0, 0));
    return v;
}

Value Value::fromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    Value v;
    v.type = Type::DateTime;
    v.dateTime = dt;
    return v;
}

Value Value::fromVariant(const QVariant &v, FieldType type)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (type) {
    case FieldType::Integer:
    case FieldType::Number: {
        bool ok = false;
        const double n = v.toDouble(&ok);
        // Content of a number field that does not convert is kept as text instead of being lost as
        // null.
        return ok ? fromNumber(n) : fromText(v.toString());
    }
    case FieldType::Boolean:
        return fromBool(v.toBool());
    case FieldType::Date:
        return fromDate(v.toDate());
    case FieldType::DateTime:
        return fromDateTime(v.toDateTime());
    case FieldType::Binary:
        // Binary content has no counterpart among the formula values and reads as null.
        return {};
    case FieldType::Text:
        break;
    }
    return fromText(v.toString());
}

// Decides the conditions of if, and, or and not. Text counts by being non-empty, not by its
// content, so '0' and 'False' are both true; null is false.
bool Value::isTrue() const
{
    switch (type) {
    case Type::Boolean:
        return boolean;
    case Type::Number:
        return number != 0;
    case Type::Text:
        return !text.isEmpty();
    case Type::Date:
    case Type::DateTime:
        return true;
    case Type::Null:
        break;
    }
    return false;
}

// Null becomes an invalid QVariant, and a Date loses the midnight time it is stored with.
QVariant Value::toVariant() const
{
    switch (type) {
    case Type::Text:
        return text;
    case Type::Number:
        return number;
    case Type::Boolean:
        return boolean;
    case Type::Date:
        return dateTime.date();
    case Type::DateTime:
        return dateTime;
    case Type::Null:
        break;
    }
    return {};
}

namespace {

// The Chinese collation with Latin letters before Han characters (ICU's Chinese tailoring
// puts Han first); digits come before both. 0 when the collator is not available.
int collateText(const QString &a, const QString &b)
{
    struct Collator
    {
        UCollator *collator = nullptr;
        Collator()
        {
            UErrorCode status = U_ZERO_ERROR;
            collator = ucol_open("zh", &status);
            if (U_FAILURE(status)) {
                collator = nullptr;
                return;
            }
            const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
            ucol_setReorderCodes(collator, order, 2, &status);
        }
        ~Collator()
        {
            if (collator)
                ucol_close(collator);
        }
    };
    // One collator per thread, opened on first use and closed when the thread ends, so that a sort
    // does not open one for each comparison.
    static thread_local const Collator c;
    // With 0 compareValues() falls back to the plain comparison of the texts.
    if (!c.collator)
        return 0;
    // Both sides use UTF-16, so the strings go over without conversion; the lengths are passed
    // along with them.
    const UCollationResult r =
        ucol_strcoll(c.collator, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                     reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

} // namespace

// Gives an order over values of mixed types, as sorting needs: first by type, then by content. Two
// nulls are equal here, whereas compare() answers null as soon as one side is null.
int compareValues(const Value &a, const Value &b)
{
    // Date and DateTime share a rank and are compared by moment: the date 2024-01-01 equals
    // 2024-01-01 00:00:00. Other types that differ follow the order of Value::Type.
    auto rank = [](Value::Type t) {
        return t == Value::Type::DateTime ? int(Value::Type::Date) : int(t);
    };
    if (rank(a.type) != rank(b.type))
        return rank(a.type) < rank(b.type) ? -1 : 1;
    switch (a.type) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Text: {
        // Texts order as the database orders them: Chinese by pinyin, digits and Latin
        // letters first; texts that the collation holds equal still differ when they do.
        if (a.text == b.text)
            return 0;
        const int c = collateText(a.text, b.text);
        return c != 0 ? c : a.text.compare(b.text);
    }
    case Value::Type::Number:
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    case Value::Type::Boolean:
        // False comes before true.
        return int(a.boolean) - int(b.boolean);
    case Value::Type::Date:
    case Value::Type::DateTime:
        return a.dateTime < b.dateTime ? -1 : a.dateTime > b.dateTime ? 1 : 0;
    }
    return 0;
}

// Rounds halves away from zero; negative decimals round to tens, hundreds and so on. With 2
// decimals 1.005 scales to just under 100.5, the nudge lifts the sum to just over 101, and 101 /
// 100 gives 1.01. With -2 decimals 1250 scales to 12.5, becomes 13 and ends as 1300.
double roundTo(double value, int decimals)
{
    // A double holds about 15 significant digits: more places change nothing, and 10 to a
    // few hundred would overflow the scale.
    decimals = std::clamp(decimals, -kMaxDecimals, kMaxDecimals);
    const double scale = std::pow(10.0, decimals);
    // Works on the absolute value and puts the sign back at the end, so that -2.5 becomes -3 just
    // as 2.5 becomes 3.
    const double scaled = std::fabs(value) * scale;
    // Infinity and NaN also leave here, unchanged.
    if (!std::isfinite(scaled) || scaled >= 4503599627370496.0) // 2^52: no fraction left
        return value;
    // A value such as 1.005 is held as 1.00499999...; the nudge of a few units in the last
    // place rounds it as it is written. Past a million units it would be more than the
    // representation error and change a fraction that is really there (1.5 to 15 places).
    const double r = std::floor(scaled + 0.5 + std::min(scaled * 1e-12, 1e-6));
    return std::copysign(r / scale, value);
}

QString fixedText(double value, int decimals, bool thousands)
{
    // Negative places count as 0 here, unlike in roundTo().
    decimals = qBound(0, decimals, kMaxDecimals);
    // Rounded by roundTo() first, so that the text shows the same result as the Round function.
    // The sign is left off until the commas are in, since the loop counts digits only.
    QString digits = QString::number(std::fabs(roundTo(value, decimals)), 'f', decimals);
    if (thousands) {
        // With 0 decimals there is no point, and the groups count from the end of the text.
        int point = digits.indexOf(u'.');
        if (point < 0)
            point = digits.size();
        // Goes from right to left, so an insertion does not shift the places still to come:
        // "1234567.50" has its point at 7, gets commas at 4 and then 1, and becomes
        // "1,234,567.50". Stopping at 0 keeps "123" free of a leading comma.
        for (int i = point - 3; i > 0; i -= 3)
            digits.insert(i, u',');
    }
    // A value that rounds to zero loses its sign: -0.001 with 2 decimals is "0.00".
    if (value < 0 && roundTo(value, decimals) != 0)
        digits.prepend(u'-');
    return digits;
}

// The default text of a value, which ToText with one argument returns: 1234.5 gives "1,234.50",
// and null gives an empty text.
QString valueText(const Value &v)
{
    switch (v.type) {
    case Value::Type::Text:
        return v.text;
    case Value::Type::Number:
        return fixedText(v.number, 2, true);
    case Value::Type::Boolean:
        return v.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Type::Date:
        return v.dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
    case Value::Type::DateTime:
        return v.dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case Value::Type::Null:
        break;
    }
    return QString();
}

// ---- syntax tree ----

struct FormulaNode
{
    // Unary has one argument, Binary two, If two or three (condition, then, optional else) and
    // Call as many as checkCall() admits; the other kinds have none.
    enum class Kind { Literal, Field, FormulaRef, Unary, Binary, If, Call };
    Kind kind;
    Value literal;
    QString op;      // operator, function name (lower case), or the table of a field
    QString name;    // field or formula name
    QString source;  // the reference as written, for group references of Sum
    std::vector<std::unique_ptr<FormulaNode>> args;
    int height = 1;  // levels of the tree below and with this node
};

namespace {

using Node = FormulaNode;
using NodePtr = std::unique_ptr<FormulaNode>;

// Parsing, evaluating and freeing a formula recurse once per level of its tree, so a template
// with a formula thousands of levels deep (parentheses, or a long chain of one operator, which
// builds a tree as deep as it is long) would overflow the stack. Report formulas of real
// templates are a few levels deep and a few dozen terms long.
constexpr int kMaxFormulaDepth = 256;

// pos is the index in the formula where the token starts, counted from 0, for the error messages.
struct Token
{
    enum class Kind { End, Number, String, Field, FormulaRef, Ident, Op };
    Kind kind = Kind::End;
    QString text; // identifier (as written), operator, string value, field "table.field"
    double number = 0;
    int pos = 0;
};

[[noreturn]] void syntaxError(const QString &text, int pos, const QString &what)
{
    throw Error(QStringLiteral("公式错误：%1（位置 %2）：%3").arg(what).arg(pos + 1).arg(text));
}

// The list ends with exactly one End token, placed at the end of the text, so the parser can look
// at the current token without testing for the end of the list.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    int i = 0;
    const int n = s.size();
    while (true) {
        while (i < n && s[i].isSpace())
            ++i;
        Token t;
        t.pos = i;
        if (i >= n) {
            out.append(t);
            return out;
        }
        const QChar c = s[i];
        // Either quote opens a string and only the same one closes it. Doubled inside, it stands
        // for itself: 'it''s' is it's, while "it's" needs no doubling.
        if (c == u'\'' || c == u'"') {
            QString v;
            ++i;
            while (true) {
                if (i >= n)
                    syntaxError(s, t.pos, QStringLiteral("字符串没有结束"));
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        v += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            t.kind = Token::Kind::String;
            t.text = v;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Takes "12", "12." and ".5". A sign is not part of the number but an operator for
            // unary(). "1.2.3" splits into 1.2 and .3, which the parser then refuses.
            const int start = i;
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            t.kind = Token::Kind::Number;
            t.number = s.mid(start, i - start).toDouble();
        } else if (c == u'{') {
            // Everything up to the brace belongs to the reference, so names may hold blanks and
            // operator characters.
            const int close = s.indexOf(u'}', i);
            if (close < 0)
                syntaxError(s, i, QStringLiteral("缺少 }"));
            const QString inner = s.mid(i + 1, close - i - 1).trimmed();
            if (inner.startsWith(u'@')) {
                t.kind = Token::Kind::FormulaRef;
                t.text = inner.mid(1).trimmed();
            } else {
                t.kind = Token::Kind::Field;
                t.text = inner;
                // Needs at least one character before the first point and none missing after the
                // last: ".x", "x." and "x" are refused.
                if (inner.indexOf(u'.') <= 0 || inner.endsWith(u'.'))
                    syntaxError(s, i, QStringLiteral("字段引用应为 {表.字段}"));
            }
            // Catches "{@}"; an empty field reference has already failed the test for the point.
            if (t.text.isEmpty())
                syntaxError(s, i, QStringLiteral("空的引用"));
            i = close + 1;
        } else if (c.isLetter() || c == u'_') {
            const int start = i;
            // Keywords and function names both arrive as Ident; the parser tells them apart.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_'))
                ++i;
            t.kind = Token::Kind::Ident;
            t.text = s.mid(start, i - start);
        } else {
            // The two-character operators come first, since the first match wins: otherwise "<="
            // would be read as "<" and "=".
            static const char *ops[] = {"<>", "<=", ">=", "=", "<", ">", "+", "-", "*", "/",
                                        "(", ")", ","};
            bool found = false;
            for (const char *op : ops) {
                const QLatin1String o(op);
                if (QStringView(s).mid(i).startsWith(o)) {
                    t.kind = Token::Kind::Op;
                    t.text = o;
                    i += o.size();
                    found = true;
                    break;
                }
            }
            if (!found)
                syntaxError(s, i, QStringLiteral("无法识别的字符 %1").arg(c));
        }
        out.append(t);
    }
}

// Recursive descent with one method per level of precedence, from the loosest to the tightest: or,
// and, not, comparison, + and -, * and /, sign, primary. Each method gets its operands from the
// next tighter one, so in 1 + 2 * 3 additive() receives 2 * 3 as one finished operand.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text), m_tokens(tokenize(text)) {}

    NodePtr parseAll()
    {
        NodePtr e = expression();
        // Without this test "1 2" would pass as 1 and the rest would be ignored.
        if (peek().kind != Token::Kind::End)
            unexpected();
        return e;
    }

private:
    const Token &peek() const { return m_tokens[m_pos]; }
    // Does not move past the End token, which keeps m_pos valid for peek().
    Token next() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool isOp(const char *op) const
    {
        return peek().kind == Token::Kind::Op && peek().text == QLatin1String(op);
    }
    bool isKeyword(const char *kw) const
    {
        return peek().kind == Token::Kind::Ident
            && peek().text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void unexpected()
    {
        const Token &t = peek();
        // Running out of text gets its own message, as there is nothing left to quote.
        if (t.kind == Token::Kind::End)
            syntaxError(m_text, t.pos, QStringLiteral("公式不完整"));
        syntaxError(m_text, t.pos,
                    QStringLiteral("不应出现 %1").arg(m_text.mid(t.pos).left(20)));
    }
    void expectOp(const char *op)
    {
        if (!isOp(op))
            syntaxError(m_text, peek().pos, QStringLiteral("缺少 %1").arg(QLatin1String(op)));
        next();
    }
    void expectKeyword(const char *kw)
    {
        if (!isKeyword(kw))
            syntaxError(m_text, peek().pos, QStringLiteral("缺少 %1").arg(QLatin1String(kw)));
        next();
    }

    // The height stays 1 until finish() runs, so a node that has arguments must go through
    // finish() before it is used as an argument itself.
    static NodePtr make(Node::Kind k, const QString &op = {})
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->op = op;
        return n;
    }
    NodePtr binary(const QString &op, NodePtr l, NodePtr r)
    {
        NodePtr n = make(Node::Kind::Binary, op);
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return finish(std::move(n));
    }
    // Takes the node's height from its arguments; a tree past the limit is refused.
    NodePtr finish(NodePtr n)
    {
        // The arguments are finished already, so one look at each is enough. A chain of n terms
        // has height n, because each operator puts a node on top of the tree so far: 256 terms
        // pass and the 257th is refused.
        for (const NodePtr &a : n->args)
            n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxFormulaDepth)
            tooDeep();
        return n;
    }
    [[noreturn]] void tooDeep()
    {
        throw Error(QStringLiteral("公式错误：公式嵌套过深（超过 %1 层）：%2")
                        .arg(kMaxFormulaDepth)
                        .arg(m_text.left(200)));
    }
    // Counts the levels of the parser's own recursion (parentheses, "not not", "- -").
    struct Level
    {
        // The height of the tree cannot replace this count: parentheses and a leading "+" make no
        // node, yet each adds a level of recursion. When the constructor throws, the destructor
        // does not run and m_level stays raised, but the exception also ends the parser.
        explicit Level(Parser &p) : parser(p)
        {
            if (++parser.m_level > kMaxFormulaDepth)
                parser.tooDeep();
        }
        ~Level() { --parser.m_level; }
        Parser &parser;
    };

    NodePtr expression()
    {
        // Parentheses, function arguments and the parts of an if all come back through here.
        Level level(*this);
        return orExpr();
    }

    NodePtr orExpr()
    {
        NodePtr l = andExpr();
        while (isKeyword("or")) {
            next();
            // andExpr() does not use l, so the order in which the arguments are evaluated does not
            // matter.
            l = binary(QStringLiteral("or"), std::move(l), andExpr());
        }
        return l;
    }
    NodePtr andExpr()
    {
        NodePtr l = notExpr();
        while (isKeyword("and")) {
            next();
            l = binary(QStringLiteral("and"), std::move(l), notExpr());
        }
        return l;
    }
    // Binds looser than a comparison: not a = b means not (a = b). The operand is another
    // notExpr(), which allows "not not".
    NodePtr notExpr()
    {
        if (isKeyword("not")) {
            next();
            Level level(*this);
            NodePtr n = make(Node::Kind::Unary, QStringLiteral("not"));
            n->args.push_back(notExpr());
            return finish(std::move(n));
        }
        return comparison();
    }
    NodePtr comparison()
    {
        NodePtr l = additive();
        // Takes one comparison at most: in 1 < 2 < 3 the second "<" is left over and refused as
        // unexpected. Tokens are whole operators, so the order of this list has no effect.
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"})
            if (isOp(op)) {
                next();
                return binary(QLatin1String(op), std::move(l), additive());
            }
        return l;
    }
    NodePtr additive()
    {
        NodePtr l = multiplicative();
        // The loop groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
        while (isOp("+") || isOp("-")) {
            const QString op = next().text;
            l = binary(op, std::move(l), multiplicative());
        }
        return l;
    }
    NodePtr multiplicative()
    {
        NodePtr l = unary();
        while (isOp("*") || isOp("/")) {
            const QString op = next().text;
            // The right operand may carry its own sign, as in 2 * -3.
            l = binary(op, std::move(l), unary());
        }
        return l;
    }
    NodePtr unary()
    {
        if (isOp("-")) {
            next();
            Level level(*this);
            NodePtr n = make(Node::Kind::Unary, QStringLiteral("-"));
            n->args.push_back(unary());
            return finish(std::move(n));
        }
        // A leading plus leaves no trace in the tree and so does not check its operand: +'a' is
        // the text a.
        if (isOp("+")) {
            next();
            Level level(*this);
            return unary();
        }
        return primary();
    }
    NodePtr primary()
    {
        const Token t = peek();
        switch (t.kind) {
        case Token::Kind::Number: {
            next();
            NodePtr n = make(Node::Kind::Literal);
            n->literal = Value::fromNumber(t.number);
            return n;
        }
        case Token::Kind::String: {
            next();
            NodePtr n = make(Node::Kind::Literal);
            n->literal = Value::fromText(t.text);
            return n;
        }
        case Token::Kind::Field: {
            next();
            NodePtr n = make(Node::Kind::Field);
            // Splits at the first point, so {a.b.c} is field b.c of table a.
            const int dot = t.text.indexOf(u'.');
            n->op = t.text.left(dot).trimmed();
            n->name = t.text.mid(dot + 1).trimmed();
            // Rebuilt from the trimmed parts, so "{ a . b }" and "{a.b}" name the same group for
            // Sum.
            n->source = u'{' + n->op + u'.' + n->name + u'}';
            return n;
        }
        case Token::Kind::FormulaRef: {
            next();
            NodePtr n = make(Node::Kind::FormulaRef);
            n->name = t.text;
            n->source = QStringLiteral("{@") + t.text + u'}';
            return n;
        }
        case Token::Kind::Op:
            if (isOp("(")) {
                next();
                NodePtr e = expression();
                expectOp(")");
                // The inner tree is returned as it is; the grouping is already in its shape.
                return e;
            }
            // Does not return, so control cannot run on into the next case.
            unexpected();
        case Token::Kind::Ident: {
            // Tested before the function names, so "if (" starts a condition in parentheses and
            // not a call.
            if (isKeyword("if")) {
                next();
                NodePtr n = make(Node::Kind::If);
                n->args.push_back(expression());
                expectKeyword("then");
                n->args.push_back(expression());
                // An else goes to the nearest if still open: in "if a then if b then 1 else 2" it
                // belongs to the inner one. The branch reaches as far as it can, so "else 2 + 3"
                // covers the whole sum.
                if (isKeyword("else")) {
                    next();
                    n->args.push_back(expression());
                }
                return finish(std::move(n));
            }
            if (isKeyword("true") || isKeyword("false")) {
                next();
                NodePtr n = make(Node::Kind::Literal);
                n->literal = Value::fromBool(t.text.compare(u"true", Qt::CaseInsensitive) == 0);
                return n;
            }
            next();
            // A name is valid only as a function. A keyword in the wrong place, such as "1 +
            // then", ends here as well.
            if (!isOp("("))
                syntaxError(m_text, t.pos, QStringLiteral("未知的名称 %1").arg(t.text));
            next();
            // op is lower case for the comparisons, while name keeps the spelling of the formula
            // for messages.
            NodePtr n = make(Node::Kind::Call, t.text.toLower());
            n->name = t.text;
            // Empty parentheses pass the grammar, but checkCall() refuses them, since its
            // functions take at least one argument.
            if (!isOp(")")) {
                n->args.push_back(expression());
                while (isOp(",")) {
                    next();
                    n->args.push_back(expression());
                }
            }
            expectOp(")");
            checkCall(*n, t.pos);
            return finish(std::move(n));
        }
        case Token::Kind::End:
            break;
        }
        unexpected();
    }

    // Checks name, argument count and, for Sum, the kind of argument at parse time, so that a
    // faulty formula is refused before any data is read. A new function needs an entry in this
    // table and a branch in call().
    void checkCall(const Node &n, int pos)
    {
        static const struct
        {
            const char *name;
            int minArgs, maxArgs;
        } functions[] = {{"isnull", 1, 1}, {"trimleft", 1, 1}, {"trimright", 1, 1},
                         {"left", 2, 2},   {"right", 2, 2},    {"totext", 1, 2},
                         {"round", 1, 2},  {"date", 1, 3},     {"sum", 1, 2}};
        for (const auto &f : functions)
            if (n.op == QLatin1String(f.name)) {
                const int count = int(n.args.size());
                // Date takes a value to convert or year, month and day; the range 1 to 3 alone
                // would let two arguments through.
                if (count < f.minArgs || count > f.maxArgs || (n.op == u"date" && count == 2))
                    syntaxError(m_text, pos, QStringLiteral("函数 %1 的参数个数不对").arg(n.name));
                // Sum adds up a reference over records, and the context receives the node itself,
                // so a calculation such as Sum({a.b} * 2) is refused.
                if (n.op == u"sum") {
                    if (n.args[0]->kind != Node::Kind::Field
                        && n.args[0]->kind != Node::Kind::FormulaRef)
                        syntaxError(m_text, pos, QStringLiteral("Sum 的参数应为字段"));
                    if (count == 2 && n.args[1]->kind != Node::Kind::Field
                        && n.args[1]->kind != Node::Kind::FormulaRef)
                        syntaxError(m_text, pos, QStringLiteral("Sum 的分组应为字段或公式"));
                }
                return;
            }
        syntaxError(m_text, pos, QStringLiteral("未知函数 %1").arg(n.name));
    }

    QString m_text;
    QList<Token> m_tokens;
    int m_pos = 0;
    int m_level = 0;
};

[[noreturn]] void typeError(const QString &what)
{
    throw Error(QStringLiteral("公式错误：%1").arg(what));
}

// Text is not converted: '5' is an error where a number is needed.
double numberArg(const Value &v, const QString &function)
{
    if (v.type != Value::Type::Number)
        typeError(QStringLiteral("%1 需要数字参数").arg(function));
    return v.number;
}

// A number argument that counts (decimals, lengths, parts of a date) as an int within
// [low, high]: converting a double outside int's range is undefined, and a formula may hold
// any number.
int countArg(const Value &v, const QString &function, int low, int high)
{
    const double d = numberArg(v, function);
    // clamp() hands NaN through, so it has to be caught before the conversion to int.
    if (std::isnan(d))
        typeError(QStringLiteral("%1 的参数不是数字").arg(function));
    // The fraction is cut off, not rounded: 2.9 counts as 2.
    return int(std::clamp(d, double(low), double(high)));
}

QString textArg(const Value &v, const QString &function)
{
    if (v.type != Value::Type::Text)
        typeError(QStringLiteral("%1 需要字符串参数").arg(function));
    return v.text;
}

Value compare(const QString &op, const Value &a, const Value &b)
{
    // With a null side both = and <> give null, which a condition takes as false; IsNull is the
    // way to test for it.
    if (a.isNull() || b.isNull())
        return {};
    const bool dates = (a.type == Value::Type::Date || a.type == Value::Type::DateTime)
        && (b.type == Value::Type::Date || b.type == Value::Type::DateTime);
    // Other types that differ are an error here, although compareValues() could rank them.
    if (a.type != b.type && !dates)
        typeError(QStringLiteral("比较的两边类型不同"));
    const int c = compareValues(a, b);
    bool r = false;
    // The final else stands for ">=", the only operator of comparison() not named before it.
    if (op == u"=")
        r = c == 0;
    else if (op == u"<>")
        r = c != 0;
    else if (op == u"<")
        r = c < 0;
    else if (op == u">")
        r = c > 0;
    else if (op == u"<=")
        r = c <= 0;
    else
        r = c >= 0;
    return Value::fromBool(r);
}

Value arithmetic(const QString &op, const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull())
        return {};
    // Plus joins two texts; a text and a number do not mix and end in the type error below.
    if (op == u"+" && a.type == Value::Type::Text && b.type == Value::Type::Text)
        return Value::fromText(a.text + b.text);
    // The date must be on the left. The number counts whole days with its fraction cut off:
    // 2024-01-31 + 1.9 is 2024-02-01. The copy of a keeps its type, so a DateTime keeps its time
    // of day.
    if ((a.type == Value::Type::Date || a.type == Value::Type::DateTime)
        && b.type == Value::Type::Number && (op == u"+" || op == u"-")) {
        const qint64 days = qint64(op == u"+" ? b.number : -b.number);
        Value r = a;
        r.dateTime = a.dateTime.addDays(days);
        return r;
    }
    if (a.type != Value::Type::Number || b.type != Value::Type::Number)
        typeError(QStringLiteral("运算 %1 的两边类型不对").arg(op));
    if (op == u"+")
        return Value::fromNumber(a.number + b.number);
    if (op == u"-")
        return Value::fromNumber(a.number - b.number);
    if (op == u"*")
        return Value::fromNumber(a.number * b.number);
    // Raises an error instead of letting infinity or NaN into later results.
    if (b.number == 0)
        typeError(QStringLiteral("除数为零"));
    return Value::fromNumber(a.number / b.number);
}

Value call(const Node &n, FormulaContext &ctx)
{
    const QString &f = n.op;
    // Handled before the arguments are evaluated, because the context needs the references and not
    // their current values. Without a second argument the group is an empty string.
    if (f == u"sum")
        return ctx.sum(*n.args[0], n.args.size() > 1 ? n.args[1]->source : QString());
    QList<Value> a;
    for (const auto &arg : n.args)
        a.append(evaluateNode(*arg, ctx));
    // Has to come before the null test below, which would turn its answer into null.
    if (f == u"isnull")
        return Value::fromBool(a[0].isNull());
    // For the remaining functions a single null argument makes the result null.
    for (const Value &v : a)
        if (v.isNull())
            return {};
    if (f == u"trimleft") {
        QString s = textArg(a[0], n.name);
        int i = 0;
        while (i < s.size() && s[i].isSpace())
            ++i;
        return Value::fromText(s.mid(i));
    }
    if (f == u"trimright") {
        QString s = textArg(a[0], n.name);
        int i = s.size();
        while (i > 0 && s[i - 1].isSpace())
            --i;
        return Value::fromText(s.left(i));
    }
    if (f == u"left" || f == u"right") {
        const QString s = textArg(a[0], n.name);
        // The lower bound is -1 so that a negative length is still negative after clamping and
        // gets its error: -7 becomes -1. A length beyond the text returns the whole text.
        const int count = countArg(a[1], n.name, -1, std::numeric_limits<int>::max());
        if (count < 0)
            typeError(QStringLiteral("%1 的长度不能为负").arg(n.name));
        return Value::fromText(f == u"left" ? s.left(count) : s.right(count));
    }
    if (f == u"totext") {
        // With a number of places the value must be a number: ToText(1234.5, 0) is "1,235". With
        // one argument any type is accepted.
        if (a.size() == 2) {
            const int decimals = countArg(a[1], n.name, 0, kMaxDecimals);
            return Value::fromText(fixedText(numberArg(a[0], n.name), decimals, true));
        }
        return Value::fromText(valueText(a[0]));
    }
    if (f == u"round") {
        const int decimals =
            a.size() == 2 ? countArg(a[1], n.name, -kMaxDecimals, kMaxDecimals) : 0;
        return Value::fromNumber(roundTo(numberArg(a[0], n.name), decimals));
    }
    if (f == u"date") {
        if (a.size() == 3) {
            // The bounds for month and day lie one outside the real range, so a month of 20
            // becomes 13 and fails isValid() instead of turning into December.
            const QDate d(countArg(a[0], n.name, -9999, 9999), countArg(a[1], n.name, 0, 13),
                          countArg(a[2], n.name, 0, 32));
            if (!d.isValid())
                typeError(QStringLiteral("Date 的日期无效"));
            return Value::fromDate(d);
        }
        switch (a[0].type) {
        case Value::Type::Date:
        case Value::Type::DateTime:
            // Drops the time of day.
            return Value::fromDate(a[0].dateTime.date());
        case Value::Type::Text: {
            const QString t = a[0].text.trimmed();
            // The first format that fits the whole text wins; a time in the text is read and then
            // dropped.
            for (const char *fmt : {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d", "yyyy-MM-dd hh:mm:ss"}) {
                const QDateTime dt = QDateTime::fromString(t, QLatin1String(fmt));
                if (dt.isValid())
                    return Value::fromDate(dt.date());
            }
            typeError(QStringLiteral("Date 无法转换 %1").arg(t));
        }
        // Numbers and booleans end here; null has already returned above.
        default:
            typeError(QStringLiteral("Date 需要日期或字符串参数"));
        }
    }
    // Reached only by a name that checkCall() admits but that has no branch above.
    typeError(QStringLiteral("未知函数 %1").arg(n.name));
}

} // namespace

// Evaluates the arguments by calling itself, one level of the tree per call, so the depth that
// finish() allows also bounds this recursion.
Value evaluateNode(const FormulaNode &n, FormulaContext &ctx)
{
    switch (n.kind) {
    case Node::Kind::Literal:
        return n.literal;
    case Node::Kind::Field:
        return ctx.fieldValue(n.op, n.name);
    case Node::Kind::FormulaRef:
        return ctx.formulaValue(n.name);
    case Node::Kind::Unary: {
        const Value v = evaluateNode(*n.args[0], ctx);
        // The negation of null is null too, so neither a null condition nor its not takes the then
        // branch.
        if (v.isNull())
            return {};
        if (n.op == u"not")
            return Value::fromBool(!v.isTrue());
        return Value::fromNumber(-numberArg(v, QStringLiteral("-")));
    }
    case Node::Kind::Binary: {
        // The right side is evaluated only when the left is true, which lets a test guard it: with
        // {a.n} at 0, {a.n} <> 0 and 10 / {a.n} > 1 is false and does not divide. The result is a
        // boolean even when a side is null.
        if (n.op == u"and") {
            if (!evaluateNode(*n.args[0], ctx).isTrue())
                return Value::fromBool(false);
            return Value::fromBool(evaluateNode(*n.args[1], ctx).isTrue());
        }
        if (n.op == u"or") {
            // A true left side settles the result without evaluating the right.
            if (evaluateNode(*n.args[0], ctx).isTrue())
                return Value::fromBool(true);
            return Value::fromBool(evaluateNode(*n.args[1], ctx).isTrue());
        }
        const Value a = evaluateNode(*n.args[0], ctx);
        const Value b = evaluateNode(*n.args[1], ctx);
        if (n.op == u"+" || n.op == u"-" || n.op == u"*" || n.op == u"/")
            return arithmetic(n.op, a, b);
        return compare(n.op, a, b);
    }
    // Only the chosen branch is evaluated, so an error in the other one does not show. A null
    // condition takes the else branch, and without an else the result is null.
    case Node::Kind::If:
        if (evaluateNode(*n.args[0], ctx).isTrue())
            return evaluateNode(*n.args[1], ctx);
        return n.args.size() > 2 ? evaluateNode(*n.args[2], ctx) : Value();
    case Node::Kind::Call:
        return call(n, ctx);
    }
    return {};
}

// Defined here, where FormulaNode is complete, so that the tree can be deleted.
Formula::~Formula() = default;

std::shared_ptr<const Formula> Formula::parse(const QString &text)
{
    auto f = std::shared_ptr<Formula>(new Formula);
    f->m_text = text;
    // Blank text is a valid formula without a tree, and evaluate() gives null for it. On a syntax
    // error the exception passes through and the caller gets no Formula.
    if (!text.trimmed().isEmpty())
        f->m_root = Parser(text).parseAll();
    return f;
}

Value Formula::evaluate(FormulaContext &context) const
{
    return m_root ? evaluateNode(*m_root, context) : Value();
}

} // namespace report
