/*
 * Splits a connection string into an ordered list of key and value pairs and writes it back in a
 * form that parse can read again. Lookups compare keys through normalKey, and the named getters
 * try a list of synonyms through first. openRequestOf turns the parsed pairs into the request a
 * provider opens with. quoteConnectionValue is the counterpart of the quote handling in parse, so
 * the two must change together.
 */
#include "ado/ConnectionString.h"

#include "ado/Provider.h"

namespace ado {

namespace {

QString normalKey(const QString &key)
{
    // simplified() also shrinks inner runs of blanks, so "Data   Source" and "data source" are the
    // same key.
    return key.simplified().toLower();
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// Scans once from left to right with i as the position. *out is written only at the end, so a
// failed parse leaves the caller's object untouched. Empty or blank text succeeds with no pairs.
bool ConnectionString::parse(const QString &text, ConnectionString *out, QString *error)
{
    ConnectionString result;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Skips the separator left by the previous pair as well as empty segments, so ";;" and a
        // trailing ';' are accepted.
        while (i < n && (isBlank(text[i]) || text[i] == u';'))
            ++i;
        if (i >= n)
            break;
        // Key up to '=' ("==" is a literal '=').
        QString key;
        bool haveEquals = false;
        while (i < n) {
            const QChar c = text[i];
            if (c == u'=') {
                // "a==b=c" gives key "a=b" and value "c". The doubling is read before the
                // separator, so an unquoted value cannot begin with '=': "pwd==x" is taken as the
                // key "pwd=x" without a value and fails.
                if (i + 1 < n && text[i + 1] == u'=') {
                    key += u'=';
                    i += 2;
                    continue;
                }
                haveEquals = true;
                ++i;
                break;
            }
            if (c == u';')
                break;
            key += c;
            ++i;
        }
        key = key.trimmed();
        if (!haveEquals)
            return fail(QStringLiteral("连接字符串中的“%1”缺少“=”。").arg(key));
        if (key.isEmpty())
            return fail(QStringLiteral("连接字符串中有一个值没有关键字。"));
        while (i < n && isBlank(text[i]))
            ++i;
        QString value;
        // A quote or brace counts only as the first character of the value; further in, it is
        // ordinary text.
        if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
            const QChar open = text[i];
            const QChar close = open == u'{' ? QChar(u'}') : open;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text[i];
                if (c == close) {
                    // A doubled closing character stands for one: 'it''s' gives it's. For braces
                    // only the closing one is doubled.
                    if (i + 1 < n && text[i + 1] == close) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += c;
                ++i;
            }
            if (!closed)
                return fail(QStringLiteral("连接字符串中“%1”的值缺少结束引号。").arg(key));
            while (i < n && isBlank(text[i]))
                ++i;
            if (i < n && text[i] != u';')
                return fail(QStringLiteral("连接字符串中“%1”的值在引号之后还有字符。").arg(key));
        } else {
            while (i < n && text[i] != u';')
                value += text[i++];
            // Only unquoted values are trimmed. Blanks inside quotes are kept, which is how a
            // value with outer blanks survives.
            value = value.trimmed();
        }
        bool replaced = false;
        // A repeated key overwrites the value in place, so the pair keeps its first position and
        // spelling. This also keeps keys unique, and the lookups may stop at the first hit.
        for (auto &p : result.m_pairs) {
            if (normalKey(p.first) == normalKey(key)) {
                p.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            result.m_pairs.append({key, value});
    }
    *out = result;
    return true;
}

bool ConnectionString::contains(const QString &key) const
{
    const QString k = normalKey(key);
    for (const auto &p : m_pairs)
        if (normalKey(p.first) == k)
            return true;
    return false;
}

QString ConnectionString::value(const QString &key) const
{
    const QString k = normalKey(key);
    for (const auto &p : m_pairs)
        if (normalKey(p.first) == k)
            return p.second;
    // A missing key and an empty value look the same here; contains tells them apart.
    return QString();
}

QStringList ConnectionString::keys() const
{
    QStringList r;
    for (const auto &p : m_pairs)
        r << p.first;
    return r;
}

QString ConnectionString::first(std::initializer_list<const char *> names) const
{
    // The order of the names decides, not the order in the text: with "Server=a;Data Source=b"
    // server() gives b. A synonym that is present with an empty value still wins.
    for (const char *name : names)
        if (contains(QLatin1String(name)))
            return value(QLatin1String(name));
    return QString();
}

QString ConnectionString::provider() const { return first({"provider"}); }
QString ConnectionString::driver() const { return first({"driver"}); }
QString ConnectionString::server() const
{
    return first({"data source", "server", "address", "addr", "network address"});
}
QString ConnectionString::database() const { return first({"initial catalog", "database"}); }
QString ConnectionString::user() const { return first({"user id", "uid", "user"}); }
QString ConnectionString::password() const { return first({"password", "pwd"}); }

QString ConnectionString::toString(bool withPassword) const
{
    QStringList parts;
    for (const auto &p : m_pairs) {
        const QString k = normalKey(p.first);
        // Both spellings that password() reads are left out; a synonym added there has to be added
        // here too.
        if (!withPassword && (k == u"password" || k == u"pwd"))
            continue;
        QString key = p.first;
        // Undoes the "==" reading of parse, so that a key holding '=' comes back the same.
        key.replace(QLatin1String("="), QLatin1String("=="));
        parts << key + u'=' + quoteConnectionValue(p.second);
    }
    return parts.join(u';');
}

bool ConnectionString::namesSqlServer() const
{
    const QString p = provider().trimmed().toLower();
    // A provider, when given, decides alone; the driver is looked at only without one.
    if (!p.isEmpty())
        return p == u"sqloledb" || p.startsWith(QLatin1String("sqloledb."))
            || p.startsWith(QLatin1String("sqlncli")) || p.startsWith(QLatin1String("msoledbsql"));
    const QString d = driver().trimmed().toLower();
    return d == u"sql server" || d.startsWith(QLatin1String("sql native client"))
        || d.startsWith(QLatin1String("sql server native client"))
        || (d.startsWith(QLatin1String("odbc driver ")) && d.endsWith(QLatin1String(" for sql server")));
}

OpenRequest openRequestOf(const ConnectionString &cs)
{
    OpenRequest request;
    request.server = cs.server().trimmed().toUpper();
    request.database = cs.database();
    request.user = cs.user();
    request.password = cs.password();
    // The last name in this list wins, not the last in the text: "connect timeout" beats
    // "timeout". When none is present the request keeps its own default.
    for (const char *key : {"timeout", "connection timeout", "connect timeout"}) // the last counts
        if (cs.contains(QLatin1String(key)))
            request.connectTimeout = cs.value(QLatin1String(key));
    for (const char *key : {"encrypt", "use encryption for data"})
        if (cs.contains(QLatin1String(key)))
            request.encrypt = cs.value(QLatin1String(key));
    return request;
}

QString quoteConnectionValue(const QString &value)
{
    // Outer blanks need quotes because parse trims unquoted values.
    bool special = value != value.trimmed();
    for (QChar c : value)
        if (c == u';' || c == u'"' || c == u'\'' || c == u'=' || c == u'{' || c == u'}')
            special = true;
    if (!special)
        return value;
    // Without a single quote inside, nothing has to be doubled: a"b becomes 'a"b'. With both
    // kinds, a"b'c becomes "a""b'c".
    if (value.contains(u'"') && !value.contains(u'\''))
        return u'\'' + value + u'\'';
    QString inner = value;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + inner + u'"';
}

} // namespace ado
