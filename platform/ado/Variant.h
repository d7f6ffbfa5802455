#pragma once
// The value of an ADO field, parameter or property: empty, null, or a value that keeps its ADO
// data type (adInteger, adSmallInt, adNumeric, adCurrency, ...). The type is kept apart from
// the storage because the program formats values by it: a smallint, a float, a money value and
// a bit must stay distinguishable from an int and a decimal.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "numeric/Decimal.h"

#include <variant>

namespace ado {

// ADO's DataTypeEnum, with its numbers.
enum DataType {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adBigInt = 20,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// The VARIANT type a value reads as (what VariantToText switches on).
enum VarType {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_I8 = 20,
    VT_INT = 22,
    VT_ARRAY_UI1 = 0x2000 | 17, // VT_ARRAY | VT_UI1: a byte array
};

bool isTextType(DataType t);
bool isBinaryType(DataType t);
bool isIntegerType(DataType t);   // bit excluded
bool isExactNumericType(DataType t); // adNumeric, adDecimal, adCurrency
bool isNumberType(DataType t);    // integers, exact numerics, adSingle, adDouble
bool isDateType(DataType t);
bool isLongType(DataType t);      // text, ntext, image and the (max) types

// An exact decimal: units / 10^scale (covers decimal(38, s) and currency); the embedded
// server's own type, so no digit is lost on the way.
using Decimal = numeric::Decimal;

// A date and time as VT_DATE holds it: a calendar date and a time of day, without a zone.
struct Timestamp
{
    QDate date;
    int msecs = 0; // since midnight

    QDateTime toQDateTime() const; // local time
    static Timestamp fromQDateTime(const QDateTime &dt);
    static int compare(const Timestamp &a, const Timestamp &b);
    friend bool operator==(const Timestamp &a, const Timestamp &b) { return compare(a, b) == 0; }
};

class Variant
{
public:
    Variant() = default; // empty
    static Variant null();

    Variant(int v, DataType t = adInteger);
    Variant(qint64 v, DataType t = adBigInt);
    Variant(bool v);
    Variant(double v, DataType t = adDouble);
    Variant(const Decimal &v, DataType t = adNumeric);
    Variant(const QString &v, DataType t = adVarWChar);
    Variant(const char *utf8);
    Variant(const QDateTime &v, DataType t = adDBTimeStamp);
    Variant(const Timestamp &v, DataType t = adDBTimeStamp);
    Variant(const QByteArray &v, DataType t = adLongVarBinary);

    bool isEmpty() const { return !m_null && m_type == adEmpty; }
    bool isNull() const { return m_null; }
    bool isNullOrEmpty() const { return m_null || m_type == adEmpty; }
    DataType type() const { return m_type; } // adEmpty for empty and null
    VarType varType() const;

    // Conversions in the manner of VariantChangeType. `ok` is false when the value cannot be
    // represented (text that is no number, a number out of range, ...).
    qint64 toInt64(bool *ok = nullptr) const;
    int toInt(bool *ok = nullptr) const;
    double toDouble(bool *ok = nullptr) const;
    Decimal toDecimal(bool *ok = nullptr) const;
    bool toBool(bool *ok = nullptr) const;
    QDateTime toDateTime(bool *ok = nullptr) const;
    Timestamp toTimestamp(bool *ok = nullptr) const;
    QString toString() const; // "" for empty and null; bytes give ""
    QByteArray toBytes() const;

    // The value converted to another ADO type (what assigning to a field of that type does).
    // Empty and null stay as they are. Returns false when the conversion is not possible.
    bool convertTo(DataType t, Variant *out) const;

    // Ordering for Sort, Filter and Find: null and empty first, numbers by value, texts
    // without regard to case, dates by time.
    static int compare(const Variant &a, const Variant &b);
    // Exact equality of type-and-value (used to see whether a field was changed).
    bool sameAs(const Variant &other) const;

    // Direct access to the storage, for the provider.
    using Data = std::variant<std::monostate, qint64, double, Decimal, Timestamp, QString, QByteArray>;
    const Data &data() const { return m_data; }

private:
    DataType m_type = adEmpty;
    bool m_null = false;
    Data m_data;
};

} // namespace ado
