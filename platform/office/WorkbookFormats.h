#pragma once
// The two format readers behind Workbook::open. Each fills sheets in workbook order and returns
// true, or returns false with a short reason in error (the caller adds the file name).

#include "Workbook.h"

#include <QDateTime>

namespace office::detail {

bool readXls(const QString &path, QList<Sheet> &sheets, QString &error);
bool readXlsx(const QString &path, QList<Sheet> &sheets, QString &error);

// A serial day number of the workbook's date system as a date-time (UTC, no zone shifts);
// invalid for a negative or absurd number.
QDateTime serialToDateTime(double serial, bool date1904);
double dateTimeToSerial(const QDateTime &dateTime);

} // namespace office::detail
