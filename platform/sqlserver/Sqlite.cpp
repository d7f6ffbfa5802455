/*
 * Wraps prepared SQLite statements and turns SQLite failures into SqlError. A statement is
 * compiled on construction, takes 1-based bindings, and is then stepped while its columns are read
 * from the current row; reset makes it ready for new bindings. Both the statement class and
 * execSql pass their failures through sqliteError, which reads the message from the connection, so
 * it has to run before another call on that connection replaces the message.
 */
#include "Sqlite.h"

namespace sqlserver {

SqlStmt::SqlStmt(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // With no tail pointer, just the first statement in the text is compiled. The destructor does
    // not run when a constructor throws, so the failure path finalizes for itself.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        SqlError e = sqliteError(db, rc);
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw e;
    }
}

SqlStmt::~SqlStmt()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqlStmt &SqlStmt::operator=(SqlStmt &&o) noexcept
{
    if (this != &o) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = o.m_db;
        m_stmt = o.m_stmt;
        o.m_stmt = nullptr;
    }
    return *this;
}

void SqlStmt::bind(int index, const Stored &v)
{
    if (std::holds_alternative<std::monostate>(v)) {
        sqlite3_bind_null(m_stmt, index);
    } else if (auto *i = std::get_if<qint64>(&v)) {
        sqlite3_bind_int64(m_stmt, index, *i);
    } else if (auto *d = std::get_if<double>(&v)) {
        sqlite3_bind_double(m_stmt, index, *d);
    } else if (auto *s = std::get_if<QString>(&v)) {
        const QByteArray u = s->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which it needs because u dies at the end
        // of this branch.
        sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    } else if (auto *b = std::get_if<QByteArray>(&v)) {
        sqlite3_bind_blob(m_stmt, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
}

bool SqlStmt::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    SqlError e = sqliteError(m_db, rc);
    sqlite3_reset(m_stmt);
    throw e;
}

void SqlStmt::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QString SqlStmt::text(int col) const
{
    // The text call may convert the value to UTF-8, so the byte count is asked for afterwards.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    const int n = sqlite3_column_bytes(m_stmt, col);
    return p ? QString::fromUtf8(p, n) : QString();
}

Stored SqlStmt::stored(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(m_stmt, col));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, col);
    case SQLITE_TEXT: return text(col);
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(m_stmt, col);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, col));
    }
    default: return std::monostate{};
    }
}

void execSql(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (qEnvironmentVariableIsSet("CORVANE_SQL_TRACE"))
        qInfo("exec: %s", qPrintable(sql));
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The copy is freed unread, as sqliteError takes the same message from the connection.
    if (err)
        sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw sqliteError(db, rc);
}

SqlError sqliteError(sqlite3 *db, int rc)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    if (msg.startsWith(u'#')) {
        // "#8134#text" has its second mark at 5, so the number is 8134 and the message "text". A
        // prefix that is no integer falls through to the checks below.
        const int second = msg.indexOf(u'#', 1);
        if (second > 1) {
            bool ok = false;
            const int number = msg.mid(1, second - 1).toInt(&ok);
            if (ok)
                return SqlError(number, 16, msg.mid(second + 1));
        }
    }
    if (msg == QLatin1String("integer overflow")) // sum() or abs() past 64 bits
        return SqlError(8115, 16, QStringLiteral("将 expression 转换为数据类型 bigint 时出现算术溢出错误。"));
    // A damaged or foreign file is the server's error, in the server's language.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return SqlError(5172, 16, QStringLiteral("数据库文件的标头不是有效的数据库文件标头。"), rc);
    case SQLITE_CORRUPT:
        return SqlError(824, 24, QStringLiteral("SQL Server 检测到基于逻辑一致性的 I/O 错误：数据库文件已损坏。"), rc);
    default:
        break;
    }
    return SqlError(-1, 16, msg, rc);
}

} // namespace sqlserver
