#pragma once
// The format readers behind Workbook::open. Each fills sheets in workbook order and returns
// true, or returns false with a short reason in error (the caller adds the file name).

#include "Workbook.h"

#include <QByteArray>
#include <QDateTime>

namespace office::detail {

// Limits of one workbook that no business workbook reaches (the largest sheet the formats
// allow is 1,048,576 rows; the program's imports hold a few thousand rows of a few dozen
// columns, some 10 MB of sheet XML; a cell held here takes about 100 bytes). They stop workbook bombs: a small file that unpacks to
// gigabytes, or to tens of millions of cells that would each take memory here.
constexpr qint64 kMaxWorkbookBytes = 256LL * 1024 * 1024; // unpacked parts of one .xlsx
constexpr qint64 kMaxWorkbookCells = 2000000;             // non-empty cells of all sheets
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// The reason given for a workbook past those limits.
QString tooLargeReason();

bool readXls(const QString &path, QList<Sheet> &sheets, QString &error);
bool readXlsx(const QString &path, QList<Sheet> &sheets, QString &error);

// .xls through the reader process: true with the sheets; false with error set to the
// reader's reason, or with complete set and a whole message in error when the reader
// crashed, hung or answered garbage (or is missing).
bool readXlsInReaderProcess(const QString &path, QList<Sheet> &sheets, QString &error,
                            bool &complete);

// The reader process's answer: the sheets, or the reason it could not read them.
QByteArray encodeAnswer(bool ok, const QList<Sheet> &sheets, const QString &error);
// False when the answer is cut short or malformed; else ok, sheets and error as encoded.
bool decodeAnswer(const QByteArray &answer, bool &ok, QList<Sheet> &sheets, QString &error);

// A serial day number of the workbook's date system as a date-time (UTC, no zone shifts);
// invalid for a negative or absurd number.
QDateTime serialToDateTime(double serial, bool date1904);
double dateTimeToSerial(const QDateTime &dateTime);

} // namespace office::detail
