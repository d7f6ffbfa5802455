#pragma once
// The field dictionary: table contrast in memory (g_fieldCaptions, g_fieldNames,
// g_fieldDecimals, FIELD_DICTIONARY_SIZE entries in descending nober order), and in editions
// 110 to 149 the payroll values %oneday%, %otwage%, %wrate%, %guarbas% (contrast rows 37 to 40).

#include <QString>

// The load at login: the dictionary and, in editions 110 to 149, the payroll values. An empty
// contrast table changes nothing. When contrast cannot be read, "数据库异常，请稍后再试。" is
// shown and the program ends with exit code 1.
void LoadFieldDictionary();

// The same load after the print settings have written contrast. A failure shows the same
// message and returns false; the program goes on with the dictionary it had.
bool ReloadFieldDictionary();

// The look-up rule: entries from 0 while the name is not empty (at most FIELD_DICTIONARY_SIZE);
// every entry named exactly fieldName sets caption and decimals, so the last match wins (the
// row with the lowest nober). False, with caption and decimals untouched, when none matches.
bool LookUpField(const QString &fieldName, QString *caption, int *decimals);
