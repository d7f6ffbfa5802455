// sqltest: runs corpus files of T-SQL batches with their expected outcomes against a fresh
// embedded server.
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

#include <QCoreApplication>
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
    if (std::isnan(v))
        return QStringLiteral("NaN");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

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
    if (auto *s = std::get_if<QString>(&d))
        return s->isEmpty() ? QStringLiteral("(empty)") : *s;
    if (auto *b = std::get_if<QByteArray>(&d))
        return QStringLiteral("0x") + QString::fromLatin1(b->toHex().toUpper());
    Q_UNUSED(t);
    return QString();
}

struct Record
{
    enum Kind { Ok, Error, Query, Connect } kind = Ok;
    int line = 0;
    int errorNumber = 0;
    bool rowsort = false;
    QString batch;
    QStringList expected;
    QString name;
    QString login, password; // connect as a login
    bool asLogin = false;
};

QList<Record> parseFile(const QStringList &lines, QString *problem)
{
    QList<Record> out;
    int i = 0;
    const int n = lines.size();
    auto readBatch = [&](bool stopAtDashes, bool *sawDashes) {
        QStringList body;
        while (i < n && !lines[i].trimmed().isEmpty()) {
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
            r.batch = readBatch(false, &dashes);
        } else if (words[0] == QLatin1String("query")) {
            r.kind = Record::Query;
            r.rowsort = words.contains(QStringLiteral("rowsort"));
            bool dashes = false;
            r.batch = readBatch(true, &dashes);
            if (!dashes) {
                *problem = QStringLiteral("line %1: query without ----").arg(r.line);
                return {};
            }
            while (i < n && !lines[i].isEmpty())
                r.expected << lines[i++];
        } else if (words[0] == QLatin1String("connect") && words.size() >= 2) {
            r.kind = Record::Connect;
            r.name = words[1];
            if (words.size() >= 4) {
                r.asLogin = true;
                r.login = words[2];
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: sqltest FILE.test...\n");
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
        text.remove(u'\r');
        QString problem;
        const QList<Record> records = parseFile(text.split(u'\n'), &problem);
        if (!problem.isEmpty()) {
            out << path << ": " << problem << "\n";
            ++failed;
            continue;
        }
        QTemporaryDir dir;
        std::shared_ptr<Server> server = Server::open(dir.path() + QStringLiteral("/data"));
        std::map<QString, std::unique_ptr<Session>> sessions;
        sessions[QStringLiteral("default")] = server->connect(QString(), QString());
        Session *current = sessions[QStringLiteral("default")].get();
        const QString name = QFileInfo(path).fileName();
        for (const Record &r : records) {
            const QString where = QStringLiteral("%1:%2").arg(name).arg(r.line);
            if (r.kind == Record::Connect && r.asLogin) {
                // a connection as a login: must open, or must fail with the error given
                if (r.errorNumber == 0 && sessions[r.name]) {
                    current = sessions[r.name].get();
                    continue;
                }
                try {
                    std::unique_ptr<Session> s = server->connect(r.login, r.password);
                    if (r.errorNumber != 0) {
                        out << where << ": expected connection error " << r.errorNumber << ", it opened\n";
                        ++failed;
                        continue;
                    }
                    sessions[r.name] = std::move(s);
                    current = sessions[r.name].get();
                    ++passed;
                } catch (const SqlError &e) {
                    if (e.number() == r.errorNumber) {
                        ++passed;
                    } else {
                        out << where << ": connection failed with " << e.number() << ": " << e.message() << "\n";
                        ++failed;
                    }
                }
                continue;
            }
            if (r.kind == Record::Connect) {
                auto &s = sessions[r.name];
                if (!s)
                    s = server->connect(QString(), QString());
                current = s.get();
                continue;
            }
            BatchResult result;
            bool threw = false;
            int number = 0;
            QString message;
            try {
                result = current->execute(QString(r.batch).replace(QLatin1String("%source%"), QDir::currentPath()));
            } catch (const SqlError &e) {
                threw = true;
                number = e.number();
                message = e.message();
            } catch (const std::exception &e) {
                threw = true;
                number = -1;
                message = QString::fromUtf8(e.what());
            }
            if (r.kind == Record::Ok) {
                if (threw) {
                    out << where << ": expected success, got error " << number << ": " << message << "\n";
                    ++failed;
                } else {
                    ++passed;
                }
            } else if (r.kind == Record::Error) {
                if (!threw) {
                    out << where << ": expected error " << r.errorNumber << ", the batch succeeded\n";
                    ++failed;
                } else if (number != r.errorNumber) {
                    out << where << ": expected error " << r.errorNumber << ", got " << number << ": " << message << "\n";
                    ++failed;
                } else {
                    ++passed;
                }
            } else {
                if (threw) {
                    out << where << ": expected rows, got error " << number << ": " << message << "\n";
                    ++failed;
                    continue;
                }
                QStringList actual;
                for (const ResultSet &rs : result.resultSets)
                    for (const QVector<Value> &row : rs.rows) {
                        QStringList cells;
                        for (int c = 0; c < row.size(); ++c)
                            cells << cellText(row[c], rs.columns.value(c).type);
                        actual << cells.join(u'\t');
                    }
                QStringList expected = r.expected;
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
    out.flush();
    return failed == 0 ? 0 : 1;
}
