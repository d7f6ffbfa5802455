#pragma once
// The user functions and the collation that translated statements call in SQLite.

#include "SqlServer.h"
#include "Sqlite.h"

#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_value;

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
    // A scalar user function called by a running statement (the arguments in storage form).
    virtual Value callFunction(const QString &key, const QVector<Stored> &args, TypeInfo *type) = 0;
    // The session was killed: long functions stop (SQLite checks only between its own steps).
    virtual bool interrupted() = 0;
};

void registerFunctions(sqlite3 *db, FunctionHost *host);
void registerDecimalFunctions(sqlite3 *db); // exact arithmetic (DecimalFunctions.cpp)

// The units of an exact value in either storage form (int64 units or a wide decimal's blob).
bool valueUnits(sqlite3_value *v, __int128 *out);

// Equality of two characters by that collation.
bool collateCharEqual(QChar a, QChar b);

// LIKE with %, _, [set], [^set] under the same collation (Like.cpp), the pattern read once.
// Trailing blanks of the value count when any operand is Unicode (nchar, nvarchar, ntext), as
// on the server. `stop` is asked as the text is read (a KILL of the session): when it says so
// the match ends Stopped.
enum class LikeResult { NoMatch, Match, Stopped };
class LikePattern
{
public:
    LikePattern(const QString &pattern, QChar escape);
    ~LikePattern();
    bool is(QByteArrayView utf8, QChar escape) const; // made from this pattern (as UTF-8) and escape
    LikeResult match(const QString &value, bool unicode, const std::function<bool()> &stop = {});
    LikeResult matchUtf8(QByteArrayView value, bool unicode, const std::function<bool()> &stop = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend qint64 patternIndex(const QString &, const QString &, const std::function<bool()> &);
};
// PATINDEX: the 1-based position of the first match, 0 when none, -1 when stopped.
qint64 patternIndex(const QString &pattern, const QString &text, const std::function<bool()> &stop = {});

// Conversions shared by the translator (constants) and the functions (rows).
bool textToInteger(const QString &text, qint64 *out);
// A text of digits that fits no integer type (or not `type`) is error 248, not 245.
bool integerOverflowText(const QString &text, const QString &type);
QString integerOverflowMessage(const QString &text, const QString &type);
void integerBounds(const QString &type, qint64 *lo, qint64 *hi); // by the type's name
bool textToUnits(const QString &text, int scale, __int128 *out); // decimal text to units
bool textToMoney(const QString &text, __int128 *units); // "$1,234.50": a currency sign, grouping commas
bool textToFloat(const QString &text, double *out);
bool doubleToUnits(double x, int scale, __int128 *out); // rounded; false past 38 digits
QString unitsToText(__int128 units, int scale);
QString convertErrorText(const QString &value, const QString &fromType, const QString &toType);

} // namespace sqlserver
