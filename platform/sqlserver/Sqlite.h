#pragma once
// Small helpers over the SQLite C interface.

#include "SqlServer.h"

#include <sqlite3.h>

#include <QString>
#include <QVariant>

namespace sqlserver {

// A value in its SQLite storage form (see Values.h).
using Stored = std::variant<std::monostate, qint64, double, QString, QByteArray>;

class SqlStmt
{
public:
    SqlStmt() = default;
    SqlStmt(sqlite3 *db, const QString &sql); // throws SqlError on a prepare failure
    ~SqlStmt();
    SqlStmt(SqlStmt &&o) noexcept : m_db(o.m_db), m_stmt(o.m_stmt) { o.m_stmt = nullptr; }
    SqlStmt &operator=(SqlStmt &&o) noexcept;
    SqlStmt(const SqlStmt &) = delete;
    SqlStmt &operator=(const SqlStmt &) = delete;

    void bind(int index, const Stored &v); // 1-based
    void bind(int index, const QString &v) { bind(index, Stored{v}); }
    void bind(int index, qint64 v) { bind(index, Stored{v}); }
    bool step();   // true while a row is there; throws SqlError on failure (raw code kept)
    void reset();
    int columnCount() const { return sqlite3_column_count(m_stmt); }
    qint64 integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    QString text(int col) const;
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    Stored stored(int col) const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs SQL without results (several statements allowed).
void execSql(sqlite3 *db, const QString &sql);

// The error of an SQLite failure: the text of sqlite3_errmsg, as a raw error (number -1),
// or the error a user function raised (its message starts with "#<number>#").
SqlError sqliteError(sqlite3 *db, int rc);

} // namespace sqlserver
