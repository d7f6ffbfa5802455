#include "ado/FreeTdsProvider.h"

#include "ado/FreeTdsLogin.h"
#include "ado/FreeTdsValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <sybfront.h>
#include <sybdb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ado {

namespace {

using Messages = QVector<FreeTdsMessage>;

// DB-Library's handlers are process-wide: each message goes to the session whose DBPROCESS
// raised it (its user data), or while a login runs to the thread that runs it.
thread_local Messages *t_opening = nullptr;

Messages *sinkOf(DBPROCESS *proc)
{
    if (proc)
        if (auto *sink = reinterpret_cast<Messages *>(dbgetuserdata(proc)))
            return sink;
    return t_opening;
}

int errorHandler(DBPROCESS *proc, int severity, int dbError, int, char *dbText, char *)
{
    Messages *sink = sinkOf(proc);
    if (sink)
        sink->append(FreeTdsMessage{dbError, severity, 0, QString::fromUtf8(dbText ? dbText : ""), true});
    // Never INT_EXIT (DB-Library's default ends the process on a dead or failed connection).
    // A statement's time-out cancels that statement only; the session goes on.
    if (dbError == SYBETIME && proc && !t_opening)
        return INT_TIMEOUT;
    return INT_CANCEL;
}

int messageHandler(DBPROCESS *proc, DBINT number, int state, int severity, char *text, char *, char *, int)
{
    if (Messages *sink = sinkOf(proc))
        sink->append(FreeTdsMessage{int(number), severity, state, QString::fromUtf8(text ? text : ""), false});
    return 0;
}

std::mutex &openMutex()
{
    static std::mutex m;
    return m;
}

// The provider's own FreeTDS configuration (guarded by openMutex).
struct ProviderConfig
{
    QString path;
    QString text;
    QHash<QString, QString> sections; // a server no file names (lower case) -> its section
};

ProviderConfig &providerConfig()
{
    static ProviderConfig config;
    return config;
}

bool writeConfig(const ProviderConfig &config)
{
    QSaveFile file(config.path);
    file.setDirectWriteFallback(false);
    return file.open(QIODevice::WriteOnly) && file.write(config.text.toUtf8()) >= 0 && file.commit();
}

// dbinit, the handlers and the encrypted configuration, once per process. False with a reason
// when DB-Library cannot start.
bool initialise(QString *why)
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
        // The user's files, each section ending with "encryption = require", in a file of
        // our own that FreeTDS reads first.
        ProviderConfig &config = providerConfig();
        config.path = QDir::tempPath() + QStringLiteral("/corvane-freetds-%1.conf").arg(QCoreApplication::applicationPid());
        config.text = freeTdsEncryptedConfig(freeTdsConfigFiles());
        if (!writeConfig(config)) {
            failure = QStringLiteral("无法写入 FreeTDS 配置文件“%1”。").arg(QDir::toNativeSeparators(config.path));
            return;
        }
        useFreeTdsConfig(config.path);
        std::atexit([] { QFile::remove(providerConfig().path); });
        if (dbinit() == FAIL) {
            failure = QStringLiteral("FreeTDS 的 DB-Library 无法初始化。");
            return;
        }
        dberrhandle(errorHandler);
        dbmsghandle(messageHandler);
        dbsettime(30); // ADO's CommandTimeout
    });
    *why = failure;
    return failure.isEmpty();
}

// The name FreeTDS opens for a server: its section of the configuration, one made for it when
// no file names it. Called under openMutex.
QString sectionFor(const QString &server)
{
    ProviderConfig &config = providerConfig();
    for (const QString &name : freeTdsSectionsIn(config.text))
        if (name.compare(server, Qt::CaseInsensitive) == 0)
            return name;
    const QString key = server.toLower();
    auto it = config.sections.constFind(key);
    if (it != config.sections.constEnd())
        return *it;
    const QString section = QStringLiteral("corvane-server-%1").arg(config.sections.size() + 1);
    config.text += freeTdsServerSection(section, server);
    config.sections.insert(key, section);
    writeConfig(config);
    return section;
}

const char *const kSessionOptions =
    "SET ANSI_NULLS ON; SET ANSI_PADDING ON; SET ANSI_WARNINGS ON; SET ANSI_NULL_DFLT_ON ON; "
    "SET CONCAT_NULL_YIELDS_NULL ON; SET QUOTED_IDENTIFIER ON; SET TEXTSIZE 2147483647";

class FreeTdsSession : public ProviderSession
{
public:
    FreeTdsSession(DBPROCESS *proc, QString server) : m_proc(proc), m_server(std::move(server))
    {
        dbsetuserdata(m_proc, reinterpret_cast<BYTE *>(&m_messages));
    }
    ~FreeTdsSession() override { close(); }

    // The session options of SQL Server's OLE DB provider (DB-Library starts with them off)
    // and dates read as on the embedded server.
    void start()
    {
        run(QString::fromLatin1(kSessionOptions));
        try {
            run(QStringLiteral("SET LANGUAGE N'简体中文'"));
        } catch (const Error &) {
            run(QStringLiteral("SET DATEFORMAT ymd"));
        }
    }

    BatchOutput execute(const QString &batch, const QVector<Variant> &parameters) override
    {
        if (parameters.isEmpty())
            return run(batch);
        QString text, why;
        if (!freeTdsParameterBatch(batch, parameters, &text, &why))
            throw Error::fromAdo(adErrInvalidArgument, why);
        return run(text);
    }

    bool describeColumns(const QString &text, QVector<ColumnMeta> *columns) override
    {
        auto cached = m_descriptions.constFind(text);
        if (cached == m_descriptions.constEnd()) {
            ResultData description;
            try {
                BatchOutput out = run(describeBatchOf(text));
                if (!out.results.isEmpty())
                    description = std::move(out.results.front());
            } catch (const Error &) {
                if (!isOpen())
                    throw;
                // A text the server cannot describe (a temporary table, several statements)
                // gives a Recordset that cannot be edited.
            }
            cached = m_descriptions.insert(text, description);
        }
        if (!applyDescription(*cached, columns))
            for (ColumnMeta &c : *columns)
                c.baseUnknown = false;
        return true;
    }

    QString currentDatabase() const override
    {
        const char *name = m_proc ? dbname(m_proc) : nullptr;
        return name ? QString::fromUtf8(name) : QString();
    }
    bool isOpen() const override { return m_proc && !DBDEAD(m_proc); }
    void close() override
    {
        if (m_proc) {
            dbclose(m_proc);
            m_proc = nullptr;
        }
    }

private:
    BatchOutput run(const QString &batch)
    {
        if (!m_proc || DBDEAD(m_proc))
            throw brokenConnectionError();
        m_messages.clear();
        BatchOutput out;
        const QByteArray utf8 = batch.toUtf8();
        if (dbcmd(m_proc, utf8.constData()) != FAIL) {
            dbsqlexec(m_proc); // a failure shows in the messages; the results are read anyway
            readResults(&out);
        }
        if (!DBDEAD(m_proc))
            dbcancel(m_proc); // whatever a failure left unread
        Error error(0, QString());
        if (freeTdsBatchError(m_messages, DBDEAD(m_proc), &error))
            throw error;
        for (const FreeTdsMessage &m : std::as_const(m_messages))
            if (!m.library && m.number != 5701 && m.number != 5703) // "changed database context" and language
                out.messages << m.text;
        return out;
    }

    void readResults(BatchOutput *out)
    {
        RETCODE rc;
        qsizetype before = m_messages.size();
        while (!DBDEAD(m_proc) && (rc = dbresults(m_proc)) != NO_MORE_RESULTS) {
            if (rc == FAIL) {
                // A failed statement said why, and the batch goes on with the next one; a
                // failure without a word is DB-Library's own: nothing more to read.
                if (m_messages.size() == before)
                    break;
                before = m_messages.size();
                continue;
            }
            before = m_messages.size();
            const int n = dbnumcols(m_proc);
            if (n > 0)
                out->results.append(readResult(n));
            else if (DBCOUNT(m_proc) >= 0)
                out->rowCounts.append(DBCOUNT(m_proc));
        }
    }

    ResultData readResult(int n)
    {
        ResultData data;
        QVector<int> clientTypes(n);
        for (int c = 0; c < n; ++c) {
            DBCOL2 col;
            std::memset(&col, 0, sizeof col);
            col.SizeOfStruct = sizeof col;
            dbcolinfo(m_proc, CI_REGULAR, c + 1, 0, reinterpret_cast<DBCOL *>(&col));
            FreeTdsColumn fc;
            fc.name = QString::fromUtf8(col.Name);
            fc.serverType = col.ServerType;
            fc.serverMaxLength = col.ServerMaxLength;
            fc.precision = col.Precision;
            fc.scale = col.Scale;
            fc.nullable = col.Null != 0;
            fc.identity = col.Identity != 0;
            fc.declaration = QString::fromUtf8(col.ServerTypeDeclaration);
            ColumnMeta meta = freeTdsColumnMeta(fc);
            meta.baseUnknown = true;
            data.columns.append(meta);
            clientTypes[c] = dbcoltype(m_proc, c + 1);
        }
        data.rows = RowStore(n);
        QVector<Variant> values(n);
        STATUS st;
        while ((st = dbnextrow(m_proc)) != NO_MORE_ROWS) {
            if (st == FAIL || DBDEAD(m_proc))
                break;
            if (st != REG_ROW)
                continue; // COMPUTE rows are not part of the result set
            for (int c = 0; c < n; ++c)
                values[c] = freeTdsVariant(clientTypes[c], dbdata(m_proc, c + 1), dbdatlen(m_proc, c + 1),
                                           data.columns[c]);
            data.rows.append(values);
        }
        return data;
    }

    DBPROCESS *m_proc;
    QString m_server;
    Messages m_messages;
    QHash<QString, ResultData> m_descriptions; // per text: what sp_describe_first_result_set said
};

} // namespace

QString describeBatchOf(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("EXEC sp_describe_first_result_set @tsql = N'") + t
        + QStringLiteral("', @params = NULL, @browse_information_mode = 1");
}

bool applyDescription(const ResultData &description, QVector<ColumnMeta> *columns)
{
    auto column = [&](const char *name) {
        for (int i = 0; i < description.columns.size(); ++i)
            if (description.columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int hidden = column("is_hidden"), ordinal = column("column_ordinal"), schema = column("source_schema"),
              table = column("source_table"), source = column("source_column"), key = column("is_part_of_unique_key");
    if (hidden < 0 || ordinal < 0 || table < 0 || source < 0)
        return false;
    // The visible columns by their ordinal; browse information adds the hidden key columns.
    QVector<std::pair<qint64, qint64>> visible; // ordinal, row
    for (qint64 r = 0; r < description.rows.rowCount(); ++r)
        if (!description.rows.value(r, hidden).toBool())
            visible.append({description.rows.value(r, ordinal).toInt64(), r});
    std::sort(visible.begin(), visible.end());
    if (visible.size() != columns->size())
        return false;
    for (int i = 0; i < columns->size(); ++i) {
        const qint64 r = visible[i].second;
        ColumnMeta &c = (*columns)[i];
        c.baseUnknown = false;
        c.baseColumn = description.rows.value(r, source).toString();
        c.baseTable = c.baseColumn.isEmpty() ? QString() : description.rows.value(r, table).toString();
        c.baseSchema = c.baseColumn.isEmpty() || schema < 0 ? QString() : description.rows.value(r, schema).toString();
        c.isKey = !c.baseColumn.isEmpty() && key >= 0 && description.rows.value(r, key).toBool();
    }
    return true;
}

std::unique_ptr<ProviderSession> FreeTdsProvider::open(const OpenRequest &request)
{
    FreeTdsLogin login;
    QString why;
    if (!freeTdsLoginOf(request, &login, &why))
        throw Error::fromAdo(adErrInvalidArgument, why);
    if (!initialise(&why))
        throw Error(E_FAIL_HR, why, 0, QStringLiteral("Microsoft OLE DB Provider for SQL Server"), QStringLiteral("08001"));

    LOGINREC *rec = dblogin();
    if (!rec)
        throw Error(0x8007000Eu, QStringLiteral("内存不足。"), 0, QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    DBSETLAPP(rec, "corvane");
    DBSETLVERSION(rec, DBVERSION_74);
    DBSETLCHARSET(rec, login.charset.toUtf8().constData());
    QByteArray password = login.password.toUtf8();
    if (!login.user.isEmpty()) {
        DBSETLUSER(rec, login.user.toUtf8().constData());
        DBSETLPWD(rec, password.constData());
    } // else FreeTDS logs in by Kerberos
    if (!login.database.isEmpty())
        DBSETLDBNAME(rec, login.database.toUtf8().constData());
    password.fill('\0');

    Messages messages;
    DBPROCESS *proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(openMutex()); // the login time-out is process-wide
        t_opening = &messages;
        dbsetlogintime(login.loginTimeout);
        proc = dbopen(rec, sectionFor(login.server).toUtf8().constData());
        t_opening = nullptr;
    }
    dbloginfree(rec);
    if (!proc)
        throw freeTdsOpenError(messages, login.user.isEmpty(), login.server);

    auto session = std::make_unique<FreeTdsSession>(proc, login.server);
    session->start();
    return session;
}

} // namespace ado
