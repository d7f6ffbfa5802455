/*
 * Prepares logins through FreeTDS and explains their failures, without calling DB-Library itself.
 * A request is checked and its server name rewritten in FreeTDS form. The user's configuration
 * files are parsed into sections and merged into one text that demands encryption, and FREETDSCONF
 * is pointed at the new file while the user's own setting is remembered for later reads. The
 * messages gathered during a login or a batch are then reduced to the single Error that callers
 * see, with separate rules for the two cases.
 */
#include "ado/FreeTdsLogin.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace ado {

namespace {

const QString kSource = QStringLiteral("Microsoft OLE DB Provider for SQL Server");

// DB-Library's numbers (sybdb.h), kept here so that this file needs no DB-Library.
enum {
    kSybeFcon = 20002, // connection failed
    kSybeTime = 20003, // time-out
    kSybeRead = 20004,
    kSybeWrit = 20006,
    kSybeSock = 20008,
    kSybeConn = 20009, // no socket to the server
    kSybeIntf = 20012, // name not in the configuration
    kSybeUhst = 20013, // unknown host
    kSybeSeof = 20017, // the server closed the connection
    kSybeDdne = 20047, // the DBPROCESS is dead
};

// Errors that mean no server was reached, asked only while opening. A time-out counts here as no
// answer, whereas freeTdsBatchError reads the same number as a statement that ran too long.
bool isNoAnswer(int number)
{
    return number == kSybeConn || number == kSybeSock || number == kSybeIntf || number == kSybeUhst
        || number == kSybeTime;
}

// Errors of a connection that existed and was lost.
bool isBrokenConnection(int number)
{
    return number == kSybeRead || number == kSybeWrit || number == kSybeSeof || number == kSybeDdne;
}

} // namespace

// Turns the OLE DB form of a data source into the one FreeTDS reads: "tcp:db1, 1433" becomes
// "db1:1433". A name without prefix or comma, such as "db1\INST", is only trimmed.
QString freeTdsServerName(const QString &dataSource)
{
    QString s = dataSource.trimmed();
    if (s.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        s = s.mid(4).trimmed();
    const qsizetype comma = s.lastIndexOf(u',');
    if (comma >= 0)
        s = s.left(comma).trimmed() + u':' + s.mid(comma + 1).trimmed();
    return s;
}

// On failure *why holds the message for the user and *out is left untouched; on success only *out
// is written.
bool freeTdsLoginOf(const OpenRequest &request, FreeTdsLogin *out, QString *why)
{
    FreeTdsLogin login;
    login.server = freeTdsServerName(request.server);
    login.database = request.database;
    login.user = request.user;
    login.password = request.password;
    const QString timeout = request.connectTimeout.trimmed();
    // A missing time-out leaves the default of FreeTdsLogin in place. Zero is accepted, negative
    // numbers and anything but a whole number are not.
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        if (!ok || seconds < 0) {
            *why = QStringLiteral("连接字符串中“Connect Timeout”的值“%1”不是秒数。").arg(request.connectTimeout);
            return false;
        }
        login.loginTimeout = seconds;
    }
    // The Encrypt value is only checked for being a known word. It is not carried into the login,
    // so "no" passes here without turning encryption off.
    static const QStringList encryptValues = {
        QStringLiteral("yes"), QStringLiteral("true"), QStringLiteral("no"), QStringLiteral("false"),
        QStringLiteral("mandatory"), QStringLiteral("optional"), QStringLiteral("strict")};
    const QString encrypt = request.encrypt.trimmed().toLower();
    if (!encrypt.isEmpty() && !encryptValues.contains(encrypt)) {
        *why = QStringLiteral("连接字符串中“Encrypt”的值“%1”无效。").arg(request.encrypt);
        return false;
    }
    if (login.server.isEmpty()) {
        *why = QStringLiteral("连接字符串中没有服务器名。");
        return false;
    }
    *out = login;
    return true;
}

// ---- The configuration files ----------------------------------------------------------

namespace {

struct ConfSection
{
    QString name;
    QStringList lines; // as written, the header excluded
    // Set only by a host line with a value; freeTdsServersIn lists no section without it.
    bool hasHost = false;
    bool strict = false; // asks for TDS 8 encryption already
};

// Splits a configuration text into sections in file order. Sections of the same name stay separate
// entries, and it is up to the callers to decide which one counts. Comments and blank lines are
// dropped.
QVector<ConfSection> sectionsOf(const QString &text)
{
    QVector<ConfSection> sections;
    static const QRegularExpression header(QStringLiteral("^\\s*\\[([^\\]]*)\\]\\s*$"));
    static const QRegularExpression pair(QStringLiteral("^\\s*([^=]+?)\\s*=\\s*(.*?)\\s*$"));
    for (const QString &line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u'#') || t.startsWith(u';'))
            continue;
        const QRegularExpressionMatch h = header.match(line);
        if (h.hasMatch()) {
            sections.append(ConfSection{h.captured(1).trimmed(), {}, false, false});
            continue;
        }
        if (sections.isEmpty())
            continue; // pairs before any section are not read by FreeTDS either
        ConfSection &s = sections.last();
        // Stored before the line is tested as a pair, so a line that is not one still reaches the
        // rewritten configuration.
        s.lines << t;
        const QRegularExpressionMatch p = pair.match(t);
        if (!p.hasMatch())
            continue;
        // Case and repeated blanks inside a key do not matter for the comparison.
        const QString key = p.captured(1).simplified().toLower();
        if (key == u"host" && !p.captured(2).isEmpty())
            s.hasHost = true;
        // Assigned, not merely switched on, so the last encryption line of a section decides.
        if (key == u"encryption")
            s.strict = p.captured(2).toLower() == u"strict";
    }
    return sections;
}

// A file that cannot be opened reads as empty and so contributes no sections.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The user's FREETDSCONF as it was before the provider put its own configuration there.
struct UserConf
{
    bool replaced = false;
    QString value;
};

UserConf &userConf()
{
    static UserConf conf;
    return conf;
}

// Once the variable points to the program's own file, the remembered value is used. Reading the
// variable then would take the generated configuration for the user's.
QString userConfSetting()
{
    const UserConf &conf = userConf();
    return conf.replaced ? conf.value : qEnvironmentVariable("FREETDSCONF");
}

} // namespace

void useFreeTdsConfig(const QString &path)
{
    UserConf &conf = userConf();
    // Only the first call saves the variable, and it does so before overwriting it. A second call
    // would otherwise remember the generated path as the user's.
    if (!conf.replaced)
        conf.value = qEnvironmentVariable("FREETDSCONF");
    conf.replaced = true;
    qputenv("FREETDSCONF", QFile::encodeName(path));
}

// Lists sections with or without a host, unlike freeTdsServersIn.
QStringList freeTdsSectionsIn(const QString &confText)
{
    QStringList names;
    for (const ConfSection &s : sectionsOf(confText))
        if (s.name.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0)
            names << s.name;
    return names;
}

// Writes a section for a server given in FreeTDS form: "db1:1433" gives host db1 and port 1433,
// "db1\INST" gives host db1 and instance INST. A port wins over an instance, so in "db1\INST:1433"
// the host keeps its instance part.
QString freeTdsServerSection(const QString &section, const QString &server)
{
    QString host = server, key, value;
    const qsizetype colon = server.lastIndexOf(u':');
    const qsizetype backslash = server.indexOf(u'\\');
    if (colon > 0) {
        host = server.left(colon);
        key = QStringLiteral("port");
        value = server.mid(colon + 1);
    } else if (backslash > 0) {
        host = server.left(backslash);
        key = QStringLiteral("instance");
        value = server.mid(backslash + 1);
    }
    QString text = u'[' + section + QStringLiteral("]\n\thost = ") + host + u'\n';
    if (!key.isEmpty())
        text += u'\t' + key + QStringLiteral(" = ") + value + u'\n';
    return text + QStringLiteral("\tencryption = require\n");
}

QStringList freeTdsServersIn(const QString &confText)
{
    QStringList names;
    for (const ConfSection &s : sectionsOf(confText))
        if (s.hasHost && s.name.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0)
            names << s.name;
    return names;
}

// The order is the order of precedence, as the callers keep the first section they meet under a
// name. Files that do not exist are left out, and so is a repeat when FREETDSCONF names one of the
// two standard paths.
QStringList freeTdsConfigFiles()
{
    QStringList files;
    const QString user = userConfSetting();
    if (!user.isEmpty())
        files << user;
    files << QDir::homePath() + QStringLiteral("/.freetds.conf") << QStringLiteral("/etc/freetds/freetds.conf");
    QStringList present;
    for (const QString &f : files)
        if (QFile::exists(f) && !present.contains(f))
            present << f;
    return present;
}

QStringList freeTdsConfiguredServers()
{
    QStringList names;
    QSet<QString> seen;
    for (const QString &file : freeTdsConfigFiles()) {
        for (const QString &name : freeTdsServersIn(readText(file))) {
            const QString key = name.toLower();
            // The two names are the sample entries of the configuration that comes with FreeTDS,
            // not servers of the user. Duplicates are found without regard to case, and the first
            // spelling is kept.
            if (key == u"egserver50" || key == u"egserver73" || seen.contains(key))
                continue;
            seen.insert(key);
            names << name;
        }
    }
    return names;
}

// Merges the files into one text, the first section of each name winning. The encryption line is
// written after the section's own lines, so that it overrides an earlier encryption setting there.
QString freeTdsEncryptedConfig(const QStringList &files)
{
    QVector<ConfSection> merged;
    QSet<QString> seen;
    bool haveGlobal = false;
    for (const QString &file : files) {
        for (const ConfSection &s : sectionsOf(readText(file))) {
            const QString key = s.name.toLower();
            if (key == u"global") {
                // FreeTDS takes [global] from the first file it reads.
                if (!haveGlobal)
                    merged.prepend(s);
                haveGlobal = true;
                continue;
            }
            if (seen.contains(key))
                continue;
            seen.insert(key);
            merged.append(s);
        }
    }
    // Without any [global] an empty one is added, so that the encryption line also holds for
    // servers that have no section of their own.
    if (!haveGlobal)
        merged.prepend(ConfSection{QStringLiteral("global"), {}, false, false});
    QString text = QStringLiteral("# Written by corvane: the user's FreeTDS sections, every one encrypted.\n");
    for (const ConfSection &s : merged) {
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const QString &line : s.lines)
            text += u'\t' + line + u'\n';
        // A strict section already asks for more; a later "require" would lower it.
        if (!s.strict)
            text += QStringLiteral("\tencryption = require\n");
    }
    return text;
}

// ---- Errors -----------------------------------------------------------------------------

Error serverNotFoundError()
{
    return Error(E_FAIL_HR, QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server 不存在或访问被拒绝。"),
                 17, kSource, QStringLiteral("08001"));
}

// Shared by the FreeTDS and the embedded provider for a session that is no longer usable.
Error brokenConnectionError()
{
    return Error(E_FAIL_HR, QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]一般性网络错误。请检查网络文档。"),
                 11, kSource, QStringLiteral("08S01"));
}

Error timeoutError()
{
    return Error(DB_E_ABORTLIMITREACHED, QStringLiteral("超时已过期"), 0, kSource, QStringLiteral("HYT00"));
}

Error encryptionRefusedError(const QString &server)
{
    return Error(E_FAIL_HR,
                 QStringLiteral("服务器“%1”不能加密连接，连接被拒绝：程序只用加密的连接登录。请在服务器上启用 TLS 加密。")
                     .arg(server),
                 0, kSource, QStringLiteral("08001"));
}

Error freeTdsServerError(const FreeTdsMessage &m)
{
    // SQL Server ends the connection on errors of severity 20 and up, so the caller is told of the
    // lost connection instead of the server's text.
    if (m.severity >= 20)
        return brokenConnectionError();
    // 2628 is 8152 with the table and column named (SQL Server 2019 on): callers test 8152.
    const int number = m.number == 2628 ? 8152 : m.number;
    return Error::fromServer(number, m.text, kSource, m.severity, m.state);
}

// The causes are tried in order of weight, each over the whole list, so a library message of no
// answer wins even when it comes after a server message. Severities up to 10 are information and
// do not count as a cause.
Error freeTdsOpenError(const QVector<FreeTdsMessage> &messages, bool kerberos, const QString &server)
{
    for (const FreeTdsMessage &m : messages)
        if (m.library && isNoAnswer(m.number))
            return serverNotFoundError();
    for (const FreeTdsMessage &m : messages)
        if (!m.library && m.severity > 10)
            return freeTdsServerError(m);
    bool dropped = false;
    for (const FreeTdsMessage &m : messages)
        if (m.library && isBrokenConnection(m.number))
            dropped = true;
    // A Kerberos login without a clearer cause is reported as a failed login, even if the
    // connection was dropped.
    if (kerberos)
        return Error::fromServer(18456, QStringLiteral("用户 '(null)' 登录失败。原因: 未与信任 SQL Server 连接相关联。"),
                                 kSource, 14, 1);
    // The server answered, sent nothing and the login was not sent: FreeTDS refused it, as it
    // refuses a server that cannot encrypt.
    if (!dropped)
        return encryptionRefusedError(server);
    return serverNotFoundError();
}

// Goes through the list once, so the first message that counts decides, unlike in
// freeTdsOpenError. False means the batch has no error, and *out is then left unchanged.
bool freeTdsBatchError(const QVector<FreeTdsMessage> &messages, bool dead, Error *out)
{
    for (const FreeTdsMessage &m : messages) {
        if (m.library && m.number == kSybeTime) {
            *out = timeoutError();
            return true;
        }
        if (m.library && (isBrokenConnection(m.number) || m.number == kSybeFcon)) {
            *out = brokenConnectionError();
            return true;
        }
        if (!m.library && m.severity > 10) {
            *out = freeTdsServerError(m);
            return true;
        }
    }
    // Reached only when no message explained the failure: a dead connection is an error even in
    // silence.
    if (dead) {
        *out = brokenConnectionError();
        return true;
    }
    return false;
}

} // namespace ado
