// sqltest: runs corpus files of T-SQL batches with their expected outcomes against a fresh
// embedded server, or with --connect STRING against a real SQL Server through the ADO layer
// (the remote provider), each file in a scratch database with the Chinese collation that is
// made and dropped again:
//
//   sqltest [--connect "Provider=SQLOLEDB;Data Source=HOST,1433;User ID=..;Password=.."] FILE.test...
//
//   statement ok            the batch (up to a blank line) must succeed
//   statement error N       the batch must fail with error number N
//   query [rowsort]         the batch, a line ----, the expected rows, a blank line
//   connect NAME            switch to, or open, the session NAME (the first is "default",
//                           the integrated login)
//   connect NAME LOGIN PASSWORD [error N]
//                           the same as LOGIN ("" for an empty password); with error N the
//                           connection must fail with server error N, the current session
//                           stays
//   # ...                   a comment
//
// In a batch, %source% stands for the current folder (the source tree when run by CTest).
//
// Rows print one per line, cells separated by one TAB.

#include "sqlserver/SqlServer.h"

#include "ado/Connection.h"
#include "ado/ConnectionString.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

using namespace sqlserver;

namespace {

// The shortest text that reads back as the same double, in plain notation unless the
// exponent form is shorter (20, 0.1, 1e+20).
QString shortestDouble(double v)
{
    // NaN is written here under one spelling, since to_chars may put a sign in front of it.
    if (std::isnan(v))
        return QStringLiteral("NaN");
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so 64 bytes always suffice and the error code needs no test.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Turns one value into the text that corpus files hold. variantText has to produce the same text
// for the same value, because one corpus file serves both kinds of target.
QString cellText(const Value &v, const TypeInfo &t)
{
    const ValueData &d = v.data;
    if (std::holds_alternative<std::monostate>(d))
        return QStringLiteral("NULL");
    if (auto *i = std::get_if<qint64>(&d))
        return QString::number(*i);
    if (auto *x = std::get_if<Decimal>(&d))
        return x->toString();
    if (auto *f = std::get_if<double>(&d))
        return shortestDouble(*f);
    if (auto *dt = std::get_if<DateTime>(&d))
        return dt->toString();
    // An empty string gets a visible mark. Otherwise a row with a single empty cell would print as
    // an empty line, which ends the expected rows in a corpus file.
    if (auto *s = std::get_if<QString>(&d))
        return s->isEmpty() ? QStringLiteral("(empty)") : *s;
    // Only the digits are made upper case, not the prefix: the bytes 1F and A0 give 0x1FA0.
    if (auto *b = std::get_if<QByteArray>(&d))
        return QStringLiteral("0x") + QString::fromLatin1(b->toHex().toUpper());
    Q_UNUSED(t);
    return QString();
}

// One entry of a corpus file. Which fields count depends on the kind: expected and rowsort belong
// to Query, and name, login, password and asLogin to Connect.
struct Record
{
    enum Kind { Ok, Error, Query, Connect } kind = Ok;
    // Counted from 1, as editors do, for the messages main prints.
    int line = 0;
    // Used by Error and by Connect as a login, where 0 means that the connection must open.
    int errorNumber = 0;
    bool rowsort = false;
    QString batch;
    QStringList expected;
    QString name;
    QString login, password; // connect as a login
    bool asLogin = false;
};

// Reads the lines with one index that the loop and readBatch share. A malformed record sets
// *problem and gives an empty list; the caller has to test problem, because a file with nothing
// but comments also gives an empty list.
QList<Record> parseFile(const QStringList &lines, QString *problem)
{
    QList<Record> out;
    int i = 0;
    const int n = lines.size();
    // Collects lines from i up to a blank one and leaves i there, or just after the ---- line when
    // it is asked to stop at one.
    auto readBatch = [&](bool stopAtDashes, bool *sawDashes) {
        QStringList body;
        while (i < n && !lines[i].trimmed().isEmpty()) {
            // The separator is compared untrimmed, so dashes with a space before or after them
            // stay part of the batch.
            if (stopAtDashes && lines[i] == QLatin1String("----")) {
                *sawDashes = true;
                ++i;
                return body.join(u'\n');
            }
            body << lines[i++];
        }
        return body.join(u'\n');
    };
    while (i < n) {
        const QString line = lines[i];
        const QString trimmed = line.trimmed();
        // Comments are recognised only between records. Inside a batch a line that starts with #
        // belongs to the T-SQL.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
            ++i;
            continue;
        }
        Record r;
        r.line = i + 1;
        const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
        ++i;
        if (words[0] == QLatin1String("statement") && words.size() >= 2) {
            if (words[1] == QLatin1String("ok")) {
                r.kind = Record::Ok;
            } else if (words[1] == QLatin1String("error") && words.size() >= 3) {
                r.kind = Record::Error;
                r.errorNumber = words[2].toInt();
            } else {
                *problem = QStringLiteral("line %1: unknown record \"%2\"").arg(r.line).arg(trimmed);
                return {};
            }
            bool dashes = false;
            // A statement has no expected rows, so a ---- line stays in its batch.
            r.batch = readBatch(false, &dashes);
        } else if (words[0] == QLatin1String("query")) {
            r.kind = Record::Query;
            r.rowsort = words.contains(QStringLiteral("rowsort"));
            bool dashes = false;
            r.batch = readBatch(true, &dashes);
            // Without the separator the expected rows would have been read as part of the batch,
            // so the file is refused instead of being run.
            if (!dashes) {
                *problem = QStringLiteral("line %1: query without ----").arg(r.line);
                return {};
            }
            // Only a truly empty line ends the rows. Unlike in a batch there is no trimming,
            // because a row may consist of nothing but blanks and tabs.
            while (i < n && !lines[i].isEmpty())
                r.expected << lines[i++];
        } else if (words[0] == QLatin1String("connect") && words.size() >= 2) {
            r.kind = Record::Connect;
            r.name = words[1];
            if (words.size() >= 4) {
                r.asLogin = true;
                r.login = words[2];
                // The split drops empty parts, so an empty password needs the visible pair of
                // quotes.
                r.password = words[3] == QLatin1String("\"\"") ? QString() : words[3];
                if (words.size() >= 6 && words[4] == QLatin1String("error"))
                    r.errorNumber = words[5].toInt();
            }
        } else {
            *problem = QStringLiteral("line %1: unknown record \"%2\"").arg(r.line).arg(trimmed);
            return {};
        }
        out << r;
    }
    return out;
}

// What a batch did: its error, or the rows of its result sets as text.
struct Outcome
{
    bool threw = false;
    int number = 0;
    QString message;
    QStringList rows;
};

// The sessions a file runs on.
class Target
{
public:
    // main deletes its target through this base, which needs a virtual destructor.
    virtual ~Target() = default;
    // Runs the batch on the current session. A server error is returned in the Outcome, not
    // thrown, because for many records the error is the expected result.
    virtual Outcome execute(const QString &batch) = 0;
    // Switches to the session `name`, opened as the integrated login when it is new.
    virtual void use(const QString &name) = 0;
    // Opens the session `name` as a login; 0, or the server's error number with its message.
    virtual int openAs(const QString &name, const QString &login, const QString &password, QString *message) = 0;
    virtual bool has(const QString &name) const = 0;
};

// Runs batches in this process on a server with a temporary folder of its own, so nothing is left
// over from one corpus file to the next.
class EmbeddedTarget : public Target
{
public:
    EmbeddedTarget()
    {
        m_server = Server::open(m_dir.path() + QStringLiteral("/data"));
        // Must follow the open, as use connects through m_server. Called from a constructor, the
        // virtual call resolves to this class's own version.
        use(QStringLiteral("default"));
    }
    Outcome execute(const QString &batch) override
    {
        Outcome o;
        try {
            const BatchResult result = m_current->execute(batch);
            // The rows of all result sets go into one list, in order and with nothing between
            // them, and a corpus file lists them the same way.
            for (const ResultSet &rs : result.resultSets)
                for (const QVector<Value> &row : rs.rows) {
                    QStringList cells;
                    for (int c = 0; c < row.size(); ++c)
                        cells << cellText(row[c], rs.columns.value(c).type);
                    o.rows << cells.join(u'\t');
                }
        } catch (const SqlError &e) {
            o.threw = true;
            o.number = e.number();
            o.message = e.message();
        } catch (const std::exception &e) {
            o.threw = true;
            // -1 marks an exception that is not a server error. It matches no positive number in a
            // corpus file, so the record fails and its text is printed.
            o.number = -1;
            o.message = QString::fromUtf8(e.what());
        }
        return o;
    }
    void use(const QString &name) override
    {
        // operator[] creates an empty slot for a new name. If connect throws, that slot stays
        // behind, which is why has also tests the pointer.
        auto &s = m_sessions[name];
        if (!s)
            s = m_server->connect(QString(), QString());
        m_current = s.get();
    }
    int openAs(const QString &name, const QString &login, const QString &password, QString *message) override
    {
        try {
            // A refused login throws before anything is assigned, so the session of that name and
            // the current one stay as they were. On success the old session of that name is
            // destroyed, and m_current, which may have pointed at it, is set anew on the next
            // line.
            m_sessions[name] = m_server->connect(login, password);
            m_current = m_sessions[name].get();
            return 0;
        } catch (const SqlError &e) {
            *message = e.message();
            return e.number();
        }
    }
    bool has(const QString &name) const override
    {
        // find and not operator[], which would add a slot and cannot be used in a const method.
        auto it = m_sessions.find(name);
        return it != m_sessions.end() && it->second;
    }

private:
    // Declared first so that it is destroyed last: the sessions end, the server reference goes,
    // and then the folder is deleted.
    QTemporaryDir m_dir;
    std::shared_ptr<Server> m_server;
    std::map<QString, std::unique_ptr<Session>> m_sessions;
    // Not owning; it points at a session held by the map.
    Session *m_current = nullptr;
};

// The same cells from ADO's values.
QString variantText(const ado::Variant &v)
{
    if (v.isNullOrEmpty())
        return QStringLiteral("NULL");
    const ado::Variant::Data &d = v.data();
    if (auto *i = std::get_if<qint64>(&d))
        return QString::number(*i);
    if (auto *x = std::get_if<ado::Decimal>(&d))
        return x->toString();
    if (auto *f = std::get_if<double>(&d))
        return shortestDouble(*f);
    // The time of day is held as milliseconds since midnight. Date and time are formatted with
    // three decimals, as in 2024-03-05 00:00:00.000, to match what the embedded server's DateTime
    // prints.
    if (auto *t = std::get_if<ado::Timestamp>(&d))
        return t->date.toString(QStringLiteral("yyyy-MM-dd ")) + QTime::fromMSecsSinceStartOfDay(t->msecs).toString(QStringLiteral("HH:mm:ss.zzz"));
    if (auto *s = std::get_if<QString>(&d))
        return s->isEmpty() ? QStringLiteral("(empty)") : *s;
    if (auto *b = std::get_if<QByteArray>(&d))
        return QStringLiteral("0x") + QString::fromLatin1(b->toHex().toUpper());
    return QString();
}

// Runs the same batches on a real server. The constructor makes a scratch database, the sessions
// open inside it, and the destructor drops it through a separate connection to master.
class ServerTarget : public Target
{
public:
    explicit ServerTarget(const QString &connectionString) : m_base(connectionString.trimmed())
    {
        // The keys appended later need a separator after the given string.
        if (!m_base.endsWith(u';'))
            m_base += u';';
        // The milliseconds since 1970 keep the names of separate runs apart, and being digits they
        // need no quoting in the string or the statements.
        m_database = QStringLiteral("sqltest_%1").arg(QDateTime::currentMSecsSinceEpoch());
        // This connection stays in master for the whole run, because a database cannot be dropped
        // from a connection that is using it.
        m_master = ado::Connection::create();
        m_master->Open(m_base + QStringLiteral("Initial Catalog=master"));
        m_master->Execute(QStringLiteral("CREATE DATABASE [") + m_database + QStringLiteral("] COLLATE Chinese_PRC_CI_AS"));
        // Has to come after CREATE DATABASE, since the session opens directly in the new database.
        use(QStringLiteral("default"));
    }
    ~ServerTarget() override
    {
        // Goes first, so that this program's own sessions are out of the database before the drop.
        m_sessions.clear(); // closes them
        try {
            // SINGLE_USER WITH ROLLBACK IMMEDIATE throws out connections that are still in the
            // database; one of them would otherwise block the drop.
            m_master->Execute(QStringLiteral("ALTER DATABASE [") + m_database
                              + QStringLiteral("] SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE [") + m_database + u']');
        } catch (const ado::Error &e) {
            // An exception leaving a destructor would end the program, so a failed drop is only
            // printed.
            std::fprintf(stderr, "sqltest: %s\n", e.what());
        }
    }
    Outcome execute(const QString &batch) override
    {
        Outcome o;
        try {
            const ado::BatchOutput out = m_current->run(batch);
            for (const ado::ResultData &rs : out.results)
                for (qint64 r = 0; r < rs.rows.rowCount(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < rs.rows.columnCount(); ++c)
                        cells << variantText(rs.rows.value(r, c));
                    o.rows << cells.join(u'\t');
                }
        } catch (const ado::Error &e) {
            o.threw = true;
            o.number = e.nativeError();
            o.message = e.description();
        }
        return o;
    }
    void use(const QString &name) override
    {
        auto &c = m_sessions[name];
        if (!c) {
            c = ado::Connection::create();
            c->Open(database());
        }
        m_current = c.get();
    }
    int openAs(const QString &name, const QString &login, const QString &password, QString *message) override
    {
        // The connection is opened in a local first and stored after it succeeded, so a refused
        // login changes neither the map nor the current session.
        auto c = ado::Connection::create();
        try {
            // The last of a key counts: the login's values take the place of the string's.
            c->Open(database() + QStringLiteral(";User ID=") + ado::quoteConnectionValue(login)
                    + QStringLiteral(";Password=") + ado::quoteConnectionValue(password));
        } catch (const ado::Error &e) {
            *message = e.description();
            return e.nativeError();
        }
        m_sessions[name] = c;
        m_current = c.get();
        return 0;
    }
    bool has(const QString &name) const override
    {
        auto it = m_sessions.find(name);
        return it != m_sessions.end() && it->second;
    }

private:
    QString database() const { return m_base + QStringLiteral("Initial Catalog=") + m_database; }

    // Ends with a semicolon once the constructor has run; database() relies on that.
    QString m_base;
    QString m_database;
    std::shared_ptr<ado::Connection> m_master;
    std::map<QString, std::shared_ptr<ado::Connection>> m_sessions;
    ado::Connection *m_current = nullptr;
};

} // namespace

// Runs each file against a target of its own and adds up the results. Exits with 0 when nothing
// failed, 1 when something did, and 2 when no file was given.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString connect;
    // The option is recognised only as the first argument and takes the next one as its value;
    // what remains are files.
    if (args.size() >= 2 && args.first() == QLatin1String("--connect")) {
        connect = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: sqltest [--connect CONNECTION-STRING] FILE.test...\n");
        return 2;
    }
    int passed = 0, failed = 0;
    QTextStream out(stdout);
    for (const QString &path : args) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out << path << ": cannot read the file\n";
            ++failed;
            continue;
        }
        QString text = QString::fromUtf8(f.readAll());
        // Files with CRLF line ends would otherwise fail the exact comparison with ---- and never
        // show an empty line after the expected rows.
        text.remove(u'\r');
        QString problem;
        const QList<Record> records = parseFile(text.split(u'\n'), &problem);
        if (!problem.isEmpty()) {
            out << path << ": " << problem << "\n";
            // A file that cannot be read, parsed or given a target counts as one failure, so it
            // shows in the exit code even though no record ran.
            ++failed;
            continue;
        }
        // Scoped to one file: the server or scratch database is gone before the next file starts.
        std::unique_ptr<Target> target;
        try {
            if (connect.isEmpty())
                target = std::make_unique<EmbeddedTarget>();
            else
                target = std::make_unique<ServerTarget>(connect);
        } catch (const ado::Error &e) {
            out << path << ": " << e.what() << "\n";
            ++failed;
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        for (const Record &r : records) {
            const QString where = QStringLiteral("%1:%2").arg(name).arg(r.line);
            if (r.kind == Record::Connect && r.asLogin) {
                // a connection as a login: must open, or must fail with the error given
                if (r.errorNumber == 0 && target->has(r.name)) {
                    target->use(r.name);
                    continue;
                }
                QString message;
                const int number = target->openAs(r.name, r.login, r.password, &message);
                if (number == 0 && r.errorNumber != 0) {
                    out << where << ": expected connection error " << r.errorNumber << ", it opened\n";
                    ++failed;
                } else if (number != r.errorNumber) {
                    // Covers an unexpected refusal as well as a refusal with the wrong number. The
                    // remaining case has equal numbers, either both 0 or the error that was asked
                    // for.
                    out << where << ": connection failed with " << number << ": " << message << "\n";
                    ++failed;
                } else {
                    ++passed;
                }
                continue;
            }
            if (r.kind == Record::Connect) {
                target->use(r.name);
                continue;
            }
            // The placeholder is replaced in a copy, as the record is const, and only when the
            // batch runs.
            const Outcome o = target->execute(QString(r.batch).replace(QLatin1String("%source%"), QDir::currentPath()));
            if (r.kind == Record::Ok) {
                if (o.threw) {
                    out << where << ": expected success, got error " << o.number << ": " << o.message << "\n";
                    ++failed;
                } else {
                    ++passed;
                }
            } else if (r.kind == Record::Error) {
                if (!o.threw) {
                    out << where << ": expected error " << r.errorNumber << ", the batch succeeded\n";
                    ++failed;
                } else if (o.number != r.errorNumber) {
                    out << where << ": expected error " << r.errorNumber << ", got " << o.number << ": " << o.message << "\n";
                    ++failed;
                } else {
                    ++passed;
                }
            } else {
                if (o.threw) {
                    out << where << ": expected rows, got error " << o.number << ": " << o.message << "\n";
                    ++failed;
                    continue;
                }
                QStringList actual = o.rows;
                QStringList expected = r.expected;
                // Both sides are sorted as text, so the file may list its rows in any order.
                // Duplicates still count, since the lists must be equal in length as well.
                if (r.rowsort) {
                    actual.sort();
                    expected.sort();
                }
                if (actual != expected) {
                    out << where << ": rows differ\n  expected:\n";
                    for (const QString &l : expected)
                        out << "    " << l << "\n";
                    out << "  actual:\n";
                    for (const QString &l : actual)
                        out << "    " << l << "\n";
                    ++failed;
                } else {
                    ++passed;
                }
            }
        }
    }
    out << passed << " passed, " << failed << " failed\n";
    // Flushes the total before the exit code is returned.
    out.flush();
    return failed == 0 ? 0 : 1;
}
