// The built-in functions' table of the translator names the runtime functions its SQL calls;
// each must be registered on a connection, or a statement using it fails only when it runs.

#include "sqlserver/Compiler.h"
#include "sqlserver/Functions.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace sqlserver;

TEST(BuiltinsTest, EveryRuntimeFunctionOfTheTableIsRegistered)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    registerFunctions(db, nullptr);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_function_list WHERE name = ?1", -1, &st, nullptr),
              SQLITE_OK);
    const QStringList names = builtinRuntimeFunctions();
    EXPECT_GT(names.size(), 30);
    for (const QString &name : names) {
        const QByteArray u = name.toUtf8();
        sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_GT(sqlite3_column_int(st, 0), 0) << qPrintable(name);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
