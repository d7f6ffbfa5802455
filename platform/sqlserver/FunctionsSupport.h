#pragma once
// What the files of the runtime functions share: reading SQLite's arguments, giving results
// and errors (an error's number travels as "#number#" before its text), and the table each file
// registers its functions from.

#include "Functions.h"

#include <sqlite3.h>

namespace sqlserver {

inline QString argText(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

inline bool argNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

inline void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

inline void resultError(sqlite3_context *ctx, int number, const QString &msg)
{
    const QByteArray u = (QStringLiteral("#%1#").arg(number) + msg).toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

#define ANY_NULL_RETURNS_NULL(n)                                                              \
    for (int i_ = 0; i_ < (n); ++i_)                                                          \
        if (argNull(argv[i_])) {                                                              \
            sqlite3_result_null(ctx);                                                         \
            return;                                                                           \
        }

inline const QString kKilledText = QStringLiteral("与服务器的连接已断开：该会话已被 KILL 终止。");

inline std::function<bool()> stopWhenKilled(sqlite3_context *ctx)
{
    auto *host = static_cast<FunctionHost *>(sqlite3_user_data(ctx));
    return [host] { return host->interrupted(); };
}

struct RuntimeFunction
{
    const char *name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

// host: the functions that ask the session (a KILL, the current database...) read it
template <size_t N>
void registerRuntimeFunctions(sqlite3 *db, FunctionHost *host, const RuntimeFunction (&fns)[N])
{
    for (const RuntimeFunction &f : fns)
        sqlite3_create_function_v2(db, f.name, f.args,
                                   SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0),
                                   host, f.fn, nullptr, nullptr, nullptr);
}

void registerDateFunctions(sqlite3 *db, FunctionHost *host); // DateFunctions.cpp
void registerTextFunctions(sqlite3 *db, FunctionHost *host); // TextFunctions.cpp

// The length of a text without its trailing blanks (the collation's rule).
int trimmedLength(const QChar *p, int n);

} // namespace sqlserver
