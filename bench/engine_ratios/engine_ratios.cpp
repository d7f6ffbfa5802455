// engine_ratios: the embedded server against raw SQLite doing the same work on the same data
// with the same page settings (WAL, synchronous NORMAL), side by side in one run, each figure a
// ratio: single-row INSERTs in one transaction (literal texts against a raw exec, parameters
// against a prepared raw insert), one-row SELECTs by key, ORDER BY on a Chinese text column
// (against BINARY and against a collation with the server's rules comparing UTF-8 directly),
// and LIKE '%x%'.
//
// Usage: engine_ratios [rows]   (default 10000 statements, 10 times that for the scans)

#include "sqlserver/SqlServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>

#include <cstdio>
#include <functional>

using namespace sqlserver;

namespace {

// Best of three, in milliseconds.
double best(const std::function<void()> &work)
{
    // A negative value means no round has been timed yet, so the first round is kept whatever it
    // took. Rounds of 12, 9 and 10 ms give 9.
    double ms = -1;
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer t;
        t.start();
        work();
        const double m = t.nsecsElapsed() / 1e6;
        if (ms < 0 || m < ms)
            ms = m;
    }
    return ms;
}

// The ratio is engine time over raw time, so 30 ms against 10 ms prints 3.00 x. The target is only
// printed beside it; missing it changes neither the run nor the exit code.
void report(const char *what, double engineMs, double rawMs, const char *against, double target)
{
    std::printf("%-44s engine %8.1f ms, %s %8.1f ms: %5.2f x (target: within %.1f)\n", what, engineMs,
                against, rawMs, engineMs / rawMs, target);
}

// The server's text rules on UTF-8 as SQLite hands it over: trailing blanks ignored, ASCII
// letters and digits without regard to case, the rest by ICU's Chinese collation at secondary
// strength with Latin before Han.
UCollator *zhCollator()
{
    // Built by the first comparison that needs it and kept until the process ends, because opening
    // a collator for each comparison would swamp the sort being timed.
    static UCollator *c = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *coll = ucol_open("zh", &status);
        // Secondary strength leaves out case and width differences but still tells accented
        // letters from plain ones.
        ucol_setStrength(coll, UCOL_SECONDARY);
        const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
        ucol_setReorderCodes(coll, order, 2, &status);
        return coll;
    }();
    return c;
}

// SQLite calls this for each comparison under ZHUTF8. The lengths are in bytes and the texts need
// not end in a null, so each read stays below na or nb.
int utf8Collate(void *, int na, const void *pa, int nb, const void *pb)
{
    const auto *a = static_cast<const unsigned char *>(pa);
    const auto *b = static_cast<const unsigned char *>(pb);
    // "ab  " shrinks to "ab" and the two compare equal; a text of blanks only shrinks to length 0
    // and equals the empty text.
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    // Plain ASCII is settled byte by byte without ICU. The loop stops at the first byte of 0x80 or
    // more on either side, as that starts a multi-byte character.
    int i = 0;
    for (; i < na && i < nb; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 0x80 || y >= 0x80)
            break;
        // Both sides are folded to lower case before comparing: 'B' (66) becomes 98 and so sorts
        // after 'a' (97).
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        // The first differing ASCII pair decides, whatever follows it, so later Chinese characters
        // never reach ICU in that case.
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One text ended inside the common prefix, so the shorter sorts first: "ab" comes before "abc"
    // and also before "ab张". Equal lengths here mean equal texts.
    if (i == na || i == nb)
        return na == nb ? 0 : (na < nb ? -1 : 1);
    UErrorCode status = U_ZERO_ERROR;
    // ICU gets both texts from their start, not from position i, so a combining mark stays with
    // the ASCII letter before it. The shared prefix differs at most in case, which this strength
    // ignores.
    const UCollationResult r = ucol_strcollUTF8(zhCollator(), reinterpret_cast<const char *>(a), na,
                                                reinterpret_cast<const char *>(b), nb, &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// A failing statement is reported on stderr and the run goes on. The message was allocated by
// SQLite, so it has to go back through sqlite3_free.
void rawExec(sqlite3 *db, const QByteArray &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", error);
        sqlite3_free(error);
    }
}

// Reads every row of a one-column query into memory as the engine does (texts to QString).
qint64 rawRead(sqlite3 *db, const char *sql)
{
    // The rows are collected rather than dropped, so the raw time includes decoding and storing
    // the texts. A number, such as a count, is converted to text by SQLite on the way.
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QVector<QString> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                         sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
    return rows.size();
}

QString name(int i)
{
    static const char *family[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    static const char *given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳"};
    // The units digit picks the family name, the next two steps the given names, and i % 97 the
    // suffix: 1234 gives entries 4, 3 and 10 and the number 70, so 刘敏勇70. The characters repeat
    // after 1440 values, but with the suffix a whole name first repeats after 139680, so the
    // default 100000 scan rows all differ.
    return QString::fromUtf8(family[i % 10]) + QString::fromUtf8(given[(i / 10) % 12])
        + QString::fromUtf8(given[(i / 120) % 12]) + QString::number(i % 97);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 10000;
    const int scanRows = n * 10;
    // Declared before the server and session, so it is destroyed after them and the folder is
    // removed once they are gone.
    QTemporaryDir dir;
    auto server = Server::open(dir.path());
    auto session = server->connect(QString(), QString());
    sqlite3 *raw = nullptr;
    sqlite3_open((dir.path() + QStringLiteral("/raw.sqlite")).toUtf8().constData(), &raw);
    rawExec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    // The collation belongs to this connection only and must be registered before a query names
    // ZHUTF8. SQLITE_UTF8 makes SQLite pass the texts as UTF-8, which utf8Collate expects.
    sqlite3_create_collation(raw, "ZHUTF8", SQLITE_UTF8, nullptr, utf8Collate);

    // Single-row INSERTs in one transaction. Each round inserts into an empty table.
    int round = 0;
    // Captures round by reference, so statements built after the call name the new table. It runs
    // inside the timed work, so both sides' figures include creating the tables.
    auto freshTables = [&] {
        ++round;
        session->execute(QStringLiteral("create table ins%1 (id int primary key, name nvarchar(30), qty int)").arg(round));
        rawExec(raw, QStringLiteral("create table ins%1 (id integer primary key, name text, qty integer)").arg(round).toUtf8());
    };
    double engineMs = 0, rawMs = 0;
    engineMs = best([&] {
        freshTables();
        session->execute(QStringLiteral("begin tran"));
        // Every row is a new statement text. The names hold only Chinese characters and digits, so
        // they need no quote escaping, and no '%' in them can disturb the later arg call.
        for (int i = 0; i < n; ++i)
            session->execute(QStringLiteral("insert into ins%1 values (%2, N'%3', %4)").arg(round).arg(i).arg(name(i)).arg(i % 50));
        session->execute(QStringLiteral("commit"));
    });
    rawMs = best([&] {
        freshTables();
        rawExec(raw, "BEGIN");
        for (int i = 0; i < n; ++i)
            rawExec(raw, QStringLiteral("insert into ins%1 values (%2, '%3', %4)").arg(round).arg(i).arg(name(i)).arg(i % 50).toUtf8());
        rawExec(raw, "COMMIT");
    });
    report("INSERT, literal texts, one transaction", engineMs, rawMs, "raw exec", 3);

    // One entry for each question mark, in the order of the values; the lengths and types match
    // the columns freshTables declares.
    const QVector<TypeInfo> types = {{SqlType::Int}, {SqlType::NVarChar, 30}, {SqlType::Int}};
    engineMs = best([&] {
        freshTables();
        // Built after freshTables, which has just moved round on. The text then stays the same for
        // the whole loop and only the values change.
        const QString sql = QStringLiteral("insert into ins%1 values (?, ?, ?)").arg(round);
        session->execute(QStringLiteral("begin tran"));
        for (int i = 0; i < n; ++i)
            session->execute(sql, {Value{qint64(i)}, Value{name(i)}, Value{qint64(i % 50)}}, types);
        session->execute(QStringLiteral("commit"));
    });
    rawMs = best([&] {
        freshTables();
        // The statement is prepared anew in each round, after freshTables, because preparing fails
        // while the table does not exist.
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, QStringLiteral("insert into ins%1 values (?, ?, ?)").arg(round).toUtf8().constData(), -1, &st, nullptr);
        rawExec(raw, "BEGIN");
        for (int i = 0; i < n; ++i) {
            const QByteArray text = name(i).toUtf8();
            sqlite3_bind_int64(st, 1, i);
            // SQLITE_TRANSIENT makes SQLite take its own copy, as text is destroyed at the end of
            // each pass.
            sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 3, i % 50);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
        rawExec(raw, "COMMIT");
        sqlite3_finalize(st);
    });
    report("INSERT, parameters, one transaction", engineMs, rawMs, "prepared", 4);

    // One-row SELECTs by key, on the last table filled.
    const QString table = QStringLiteral("ins%1").arg(round);
    engineMs = best([&] {
        const QString sql = QStringLiteral("select name, qty from %1 where id = ?").arg(table);
        // Keys are asked for in scattered order: with n = 10000 they run 0, 7919, 5838, 3757. As
        // 7919 is prime, each key from 0 to n - 1 comes up once unless n is a multiple of it.
        for (int i = 0; i < n; ++i)
            session->execute(sql, {Value{qint64((i * 7919) % n)}}, {TypeInfo{SqlType::Int}});
    });
    rawMs = best([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, QStringLiteral("select name, qty from %1 where id = ?").arg(table).toUtf8().constData(), -1, &st, nullptr);
        for (int i = 0; i < n; ++i) {
            // The same key sequence as in the engine's loop.
            sqlite3_bind_int64(st, 1, (i * 7919) % n);
            if (sqlite3_step(st) == SQLITE_ROW) {
                // Decoding the name puts the conversion from UTF-8 into the raw time too.
                const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                                    sqlite3_column_bytes(st, 0));
                Q_UNUSED(s);
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    });
    report("SELECT one row by key (parameter)", engineMs, rawMs, "prepared", 2);

    // Scans over a larger table of Chinese names.
    session->execute(QStringLiteral("create table people (id int primary key, name nvarchar(30))"));
    rawExec(raw, "create table people (id integer primary key, name text)");
    // Both tables are filled in the same loop with the same rows, each in one transaction, and
    // none of this is timed.
    session->execute(QStringLiteral("begin tran"));
    rawExec(raw, "BEGIN");
    sqlite3_stmt *fill = nullptr;
    sqlite3_prepare_v2(raw, "insert into people values (?, ?)", -1, &fill, nullptr);
    for (int i = 0; i < scanRows; ++i) {
        // Spreads the names over the ids, so that insertion order is not name(i) order. At 100000
        // rows the factor 31 shares no divisor with the count, so each index is used once; row
        // 3226 takes name(6).
        const QString s = name(i * 31 % scanRows);
        session->execute(QStringLiteral("insert into people values (?, ?)"), {Value{qint64(i)}, Value{s}},
                         {TypeInfo{SqlType::Int}, TypeInfo{SqlType::NVarChar, 30}});
        const QByteArray text = s.toUtf8();
        sqlite3_bind_int64(fill, 1, i);
        sqlite3_bind_text(fill, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(fill);
        sqlite3_reset(fill);
    }
    sqlite3_finalize(fill);
    session->execute(QStringLiteral("commit"));
    rawExec(raw, "COMMIT");

    engineMs = best([&] { session->execute(QStringLiteral("select name from people order by name")); });
    // BINARY compares plain bytes, which shows what reading and sorting cost without any language
    // rules.
    const double binaryMs = best([&] { rawRead(raw, "select name from people order by name collate binary"); });
    const double utf8Ms = best([&] { rawRead(raw, "select name from people order by name collate ZHUTF8"); });
    std::printf("%-44s engine %8.1f ms, BINARY %8.1f ms: %5.2f x; direct UTF-8 collation %8.1f ms: %5.2f x "
                "(target: within 1.2 of the direct collation)\n",
                "ORDER BY Chinese text", engineMs, binaryMs, engineMs / binaryMs, utf8Ms, engineMs / utf8Ms);
    // Grouping needs the same equality as sorting, so the raw query names ZHUTF8 as well; under
    // BINARY it would not merge texts differing in case or trailing blanks.
    engineMs = best([&] { session->execute(QStringLiteral("select name from people group by name")); });
    const double groupMs = best([&] { rawRead(raw, "select name from people group by name collate ZHUTF8"); });
    report("GROUP BY Chinese text", engineMs, groupMs, "UTF-8 coll.", 1.2);

    // The count returns a single row, so the time goes into scanning and matching, not into
    // handing out names.
    engineMs = best([&] { session->execute(QStringLiteral("select count(*) from people where name like N'%伟%'")); });
    rawMs = best([&] { rawRead(raw, "select count(*) from people where name like '%伟%'"); });
    report("LIKE '%x%' over the names", engineMs, rawMs, "raw LIKE", 1.5);

    std::printf("(%d statements each; scans over %d rows; best of 3 runs)\n", n, scanRows);
    // sqlite3_close refuses while statements are open; all those prepared above have been
    // finalized by now.
    sqlite3_close(raw);
    return 0;
}
