// The rows of queries: read from SQLite into values, built into a result set, or handed to the
// caller's sink one by one as SQLite steps them, so that a large SELECT is never held whole
// by the server.

#include "Engine.h"
#include "Values.h"

namespace sqlserver {

namespace {

bool traceSql()
{
    static const bool on = qEnvironmentVariableIsSet("CORVANE_SQL_TRACE");
    return on;
}

// How a column's cells are read when SQLite's storage class is the one its type is kept in;
// any other class goes the general way (fromStored). Decided once per query, not per cell.
enum class Read : unsigned char { Integer, Text, Exact, Date, Other };

Read readOf(SqlType t)
{
    if (isIntegerType(t))
        return Read::Integer;
    if (isTextType(t))
        return Read::Text;
    if (isExactType(t))
        return Read::Exact;
    if (isDateType(t))
        return Read::Date;
    return Read::Other;
}

// The cell is read through its sqlite3_value, one call of the statement's interface instead of
// one per question (type, text, length). Such a value is "unprotected": SQLite leaves its
// thread safety to the caller, and a session's connection is used by one thread at a time.
void readCell(const SqlStmt &st, int i, Read how, const TypeInfo &type, Value *out)
{
    sqlite3_value *v = sqlite3_column_value(st.handle(), i);
    const int ct = sqlite3_value_type(v);
    if (ct == SQLITE_NULL) {
        out->data = std::monostate{};
        return;
    }
    switch (how) {
    case Read::Integer:
        if (ct == SQLITE_INTEGER) {
            out->data = qint64(sqlite3_value_int64(v));
            return;
        }
        break;
    case Read::Text:
        if (ct == SQLITE_TEXT) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
            out->data = QString::fromUtf8(p, sqlite3_value_bytes(v));
            return;
        }
        break;
    case Read::Exact:
        if (ct == SQLITE_INTEGER) {
            out->data = Decimal{sqlite3_value_int64(v), type.scale};
            return;
        }
        if (ct == SQLITE_BLOB) {
            Decimal d{0, type.scale};
            const void *bytes = sqlite3_value_blob(v);
            unitsFromWide(bytes, sqlite3_value_bytes(v), &d.units);
            out->data = d;
            return;
        }
        break;
    case Read::Date:
        if (ct == SQLITE_INTEGER) {
            out->data = dateTimeFromStored(sqlite3_value_int64(v));
            return;
        }
        break;
    case Read::Other: break;
    }
    *out = fromStored(st.stored(i), type);
}

// Steps sql and gives each row to take(QVector<Value> &) as it is read, at most limit rows
// (0: all); take may keep the values. Returns the number of rows.
template <class Take>
qint64 stepRows(Session::Impl &s, const QString &sql, Compiler &c, const QVector<ColumnInfo> &columns,
                qint64 limit, bool freshRows, Take &&take)
{
    if (traceSql())
        qInfo("sql: %s", qPrintable(sql));
    qint64 count = 0;
    std::shared_ptr<SqlStmt> stmt;
    try {
        stmt = s.prepare(sql);
        SqlStmt &st = *stmt;
        c.bindAll(st);
        const int n = int(columns.size());
        QVector<Read> reads(n);
        for (int i = 0; i < n; ++i)
            reads[i] = readOf(columns[i].type.type);
        QVector<Value> row(n);
        while ((limit <= 0 || count < limit) && st.step()) {
            if (freshRows && count > 0)
                row = QVector<Value>(n);
            for (int i = 0; i < n; ++i)
                readCell(st, i, reads[i], columns[i].type, &row[i]);
            take(row);
            ++count;
        }
        st.reset();
    } catch (const SqlError &e) {
        if (stmt) // a value that failed to convert left it stepping
            stmt->reset();
        throw s.translateError(e, nullptr, QString());
    }
    return count;
}

} // namespace

ResultSet Session::Impl::runQuery(const QString &sql, Compiler &c, const QVector<ColumnInfo> &columns)
{
    ResultSet rs;
    rs.columns = columns;
    stepRows(*this, sql, c, columns, 0, true, [&rs](QVector<Value> &row) { rs.rows.push_back(std::move(row)); });
    return rs;
}

void Session::Impl::handOverResults()
{
    if (!sink || result != sinkResult || streaming || result->resultSets.isEmpty())
        return;
    for (const ResultSet &rs : std::as_const(result->resultSets)) {
        sink->begin(rs.columns);
        for (const QVector<Value> &row : rs.rows)
            sink->row(row);
        sink->end();
    }
    result->resultSets.clear();
}

qint64 Session::Impl::selectRows(const QString &sql, Compiler &c, const QVector<ColumnInfo> &columns)
{
    // The query stops at the ROWCOUNT-th row, as the server stops processing it there. A
    // SELECT that runs while another one streams (in a function the rows call) is built.
    if (!sink || result != sinkResult || streaming) {
        ResultSet rs;
        rs.columns = columns;
        const qint64 n = stepRows(*this, sql, c, columns, rowLimit, true,
                                  [&rs](QVector<Value> &row) { rs.rows.push_back(std::move(row)); });
        result->resultSets.push_back(std::move(rs));
        return n;
    }
    handOverResults();
    sink->begin(columns);
    streaming = true;
    qint64 n = 0;
    try {
        n = stepRows(*this, sql, c, columns, rowLimit, false, [this](QVector<Value> &row) { sink->row(row); });
    } catch (...) {
        streaming = false;
        sink->drop();
        throw;
    }
    streaming = false;
    sink->end();
    return n;
}

} // namespace sqlserver
