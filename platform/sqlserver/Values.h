#pragma once
// Inside of the server: how values are kept in SQLite, error construction, date arithmetic.
//
// Storage form of each T-SQL type in SQLite:
//   bit, tinyint .. bigint            INTEGER
//   decimal, numeric up to 18 digits, INTEGER: the units at the type's scale (12.34 in
//   money, smallmoney                 decimal(18,2) is 1234); the scale is known statically
//   decimal, numeric of 19 to 38      BLOB of 16 bytes: the 128-bit units, big-endian with the
//   digits                            sign bit flipped, so that SQLite's byte comparison orders
//                                     them as numbers (indexes, ORDER BY, MIN and MAX work)
//   float, real                       REAL
//   datetime, smalldatetime           INTEGER: days * 25920000 + ticks (sorts as time does)
//   char .. ntext, uniqueidentifier   TEXT (collation TSQL)
//   binary, varbinary, image          BLOB

#include "SqlServer.h"

#include <QHash>

namespace sqlserver {

constexpr qint64 kTicksPerDay = 25920000; // 300 ticks a second
constexpr int kMaxNarrowPrecision = 18;   // decimals up to here are int64 units in SQLite

// Error numbers used across the engine.
enum ErrorNo {
    ErrSyntax = 102,
    ErrSyntaxKeyword = 156,
    ErrMustDeclare = 137,
    ErrAlreadyDeclared = 134,
    ErrUnknownFunction = 195,
    ErrArgCount = 174,
    ErrInvalidColumn = 207,
    ErrInvalidObject = 208,
    ErrAmbiguousColumn = 209,
    ErrColumnCount = 213,
    ErrInsertCount = 110,
    ErrConvert = 245,
    ErrConvertDate = 241,
    ErrConvertNumeric = 8114,
    ErrNotNull = 515,
    ErrConstraint = 547,
    ErrIdentityInsert = 544,
    ErrDuplicateKey = 2627,
    ErrObjectExists = 2714,
    ErrCannotDrop = 3701,
    ErrDivideByZero = 8134,
    ErrTruncation = 8152,
    ErrOverflow = 8115,
    ErrMultiPart = 4104,
    ErrUser = 50000,
    ErrUnsupported = 40515,
};

SqlError makeError(int number, const QString &message, int severity = 16);
[[noreturn]] void raise(int number, const QString &message, int severity = 16);

// True for the errors after which a batch goes on with its next statement.
bool continuesBatch(int number);
// True for the errors that end the batch and roll back its transaction (conversions).
bool abortsTransaction(int number);

// Types
bool isIntegerType(SqlType t);  // bit .. bigint
bool isExactType(SqlType t);    // decimal, numeric, money, smallmoney
bool isFloatType(SqlType t);
bool isNumericType(SqlType t);  // any of the three above
bool isDateType(SqlType t);
bool isTextType(SqlType t);     // char .. ntext, uniqueidentifier
bool isUnicodeType(SqlType t);
bool isBinaryType(SqlType t);
int typePrecedence(SqlType t); // higher wins an implicit conversion
TypeInfo makeType(SqlType t, int length = 0, int precision = 0, int scale = 0);
TypeInfo intType();
TypeInfo decimalType(int precision, int scale);
// The type a value is kept in (the declared one: every decimal keeps its scale).
TypeInfo storageType(const TypeInfo &declared);
// A decimal or numeric of more than 18 digits: kept as 128-bit units in a blob.
bool isWideDecimal(const TypeInfo &t);
QByteArray wideBlob(__int128 units);
bool unitsFromWide(const void *bytes, int size, __int128 *units); // false unless 16 bytes
TypeInfo nvarcharType(int length);
bool typeFromName(const QString &name, TypeInfo *out); // base name only ("nvarchar")

// Decimal helpers on units
using numeric::pow10i;
using numeric::rescale; // rounds half away from zero
using numeric::int128ToString;
using numeric::digitCount;

// Dates
qint64 daysFromCivil(int y, int m, int d); // days since 1900-01-01
void civilFromDays(qint64 days, int *y, int *m, int *d);
// The order of a numeric date's parts ("05/03/2024"): SET DATEFORMAT, or a CONVERT style.
enum class DateOrder { Mdy, Dmy, Ymd, Ydm, Myd, Dym };
DateOrder sessionDateOrder();              // of the session running on this thread
int sessionDateFirst();                    // SET DATEFIRST of that session (7: Sunday)
void setSessionDateFirst(int day);
void setSessionDateOrder(DateOrder order); // set by the session around each batch
bool dateOrderFromName(const QString &name, DateOrder *out); // "dmy" ...
int styleDateOrder(int style); // the DateOrder a CONVERT input style reads, -1 for none
// The formats the server accepts; order -1 is the session's. A well-formed date that is no
// day of the datetime range sets *outOfRange (error 242 rather than 241).
bool parseDateTimeText(const QString &text, qint64 *stored, int order = -1, bool *outOfRange = nullptr);
qint64 storedFromDateTime(const DateTime &dt);
DateTime dateTimeFromStored(qint64 stored);
qint64 nowStored(); // local time
bool validStoredDate(qint64 stored);

// Text conversion of values the way CONVERT(varchar, x) writes them (style 0)
QString floatToText(double v);           // T-SQL's float-to-text (up to 6 significant digits)
QString floatShortest(double v);         // shortest round trip
QString dateStyleText(qint64 stored, int style, bool *ok);

} // namespace sqlserver
