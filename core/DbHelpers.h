#pragma once
// The database helpers every part uses for the common cases: read one value, update one
// value, turn a field value into text, read the server's date. All of them run their SQL
// through the shared g_command, read through g_recordset and leave g_recordset closed, so a
// caller must not expect a Recordset it opened on g_recordset to survive a call.
//
// table, column and condition are SQL text built by the caller; condition has no "where"
// ("nober=1", "name='" + user with its quotes doubled + "'").

#include <QString>

namespace ado {
class Variant;
}

// The value of column in the first row that condition selects from table, as VariantToText
// gives it and then macro-expanded. No row gives an empty text. When the select fails the
// designer is shown its text in a message box (nobody else sees anything), nothing is written
// to the error file, and the result is an empty text.
QString SelectValue(const QString &table, const QString &column, const QString &condition);

// Sets column to value in the rows of table that condition selects. With numeric the value
// goes in as a number: it must be one (digits with an optional sign and point), otherwise
// nothing runs and the result is false. Without, it goes in as a quoted text with its single
// quotes doubled. False when the update failed; no message, no error file.
bool UpdateValue(const QString &table, const QString &column, const QString &value,
                 const QString &condition, bool numeric);

// A field value as text, by its ADO type: 4-byte integers as digits, decimals with exactly
// two places, dates as yyyy-MM-dd (the time dropped), texts right-trimmed; every other type
// (smallint, float, money, bit, binary, null, empty, ...) gives an empty text.
QString VariantToText(const ado::Variant &value);

// The server's current date as yyyy-MM-dd, also left in g_workString. When the server cannot
// be asked, "数据库异常，请稍后再试。" is shown and the program ends with exit code 1.
QString GetServerDate();
