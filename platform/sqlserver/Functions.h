#pragma once
// The user functions and the collation that translated statements call in SQLite.

#include "SqlServer.h"

#include <QVariant>

struct sqlite3;

namespace sqlserver {

// What the functions that depend on the session ask of it.
class FunctionHost
{
public:
    virtual ~FunctionHost() = default;
    virtual qint64 nextIdentity(const QString &tableKey) = 0;
    virtual QVariant objectId(const QString &name, const QString &type) = 0;
    virtual QString databaseName() = 0;
    virtual QString userName() = 0;
    virtual QString loginName() = 0;
};

void registerFunctions(sqlite3 *db, FunctionHost *host);

// Text comparison by the server's collation: case-insensitive, trailing blanks ignored,
// Chinese by pinyin after digits and Latin letters.
int collateCompare(const QString &a, const QString &b);

// LIKE with %, _, [set], [^set] under the same collation.
bool likeMatch(const QString &value, const QString &pattern, QChar escape = QChar());

// Conversions shared by the translator (constants) and the functions (rows).
bool textToInteger(const QString &text, qint64 *out);
bool textToUnits(const QString &text, int scale, qint64 *out); // decimal text to units
bool textToFloat(const QString &text, double *out);
QString unitsToText(qint64 units, int scale);
QString convertErrorText(const QString &value, const QString &fromType, const QString &toType);

} // namespace sqlserver
