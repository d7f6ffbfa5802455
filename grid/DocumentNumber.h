#pragma once
// Numbers of stock documents and purchase orders, without widgets: prefix ([form] numfirst),
// the six digits of the year and month, and a serial of as many digits as [form] numlist
// has characters.
//
// A number is handed out before its document is saved, so the month's numbering is taken in a
// transaction that locks it: the program's own table docnumber (created when missing), keyed
// by prefix + year-month, holds the last serial handed out. Its row is locked first (an
// UPDATE, the row inserted when missing); the next serial is one above the greater of the
// stored documents' highest number and the last serial handed out, and it is written back
// before the commit. Two users never get the same number; a number never saved leaves a gap.

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace ado {
class Connection;
}

// Which table numbers which documents.
enum class NumberedTable { Stock, Order };

struct NumberingRule
{
    NumberedTable table = NumberedTable::Stock;
    QString prefix;                      // [form] numfirst
    QString numlist = QStringLiteral("0001"); // [form] numlist; its length is the serial width
};

// The design's serial rule for the highest stored number of the month, given as the column's
// text (nullopt: the query gave no row at all; an empty text: a null max). With a row: the
// number's digits after the prefix read as a whole 64-bit number, plus one, the serial its
// last L digits (eight zeros in front). Without a row: the prefix, month and numlist itself.
// The serial as a number; nullopt when the next serial needs more than L digits.
std::optional<qint64> NextStoredSerial(const NumberingRule &rule,
                                       const std::optional<QString> &storedMax);

// prefix + yyyyMM + the serial written with L digits.
QString ComposeDocumentNumber(const NumberingRule &rule, const QDate &date, qint64 serial);

// The SQL of the month's highest stored number ('?' for prefix + year-month).
QString HighestNumberQuery(const NumberingRule &rule);
// The stock document's month-end lock: a valid stock line of the month with matintext9 set and
// matindata5 above 0 ('?' for the year-month as yyyy-MM).
QString MonthLockQuery();

struct NumberingResult
{
    enum Status { Taken, MonthClosed, Failed };
    Status status = Failed;
    QString number;
};

// Takes the next number of the date's month on the connection (the caller holds its lock when
// it is shared). Stock documents are refused for a month that month-end processing has
// closed. A failing statement, or a serial that would need more than L digits, gives Failed
// and takes nothing.
NumberingResult TakeDocumentNumber(const std::shared_ptr<ado::Connection> &connection,
                                   const NumberingRule &rule, const QDate &date);
