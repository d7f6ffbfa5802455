// The in-memory sheet and the date serials that both format readers share; linked into the
// program and into the .xls reader process alike.

#include "WorkbookFormats.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>

namespace office {

// The reference points into the hash or at a shared empty cell, so a later setCell() on the same
// sheet may leave it dangling.
const Cell &Sheet::cell(int row, int column) const
{
    static const Cell empty;
    if (row < 0 || column < 0)
        return empty;
    // The row fills the upper 32 bits and the column the lower: row 2, column 3 gives 2 * 2^32 + 3
    // = 8589934595.
    const auto it = m_cells.constFind(quint64(row) << 32 | quint32(column));
    return it == m_cells.constEnd() ? empty : *it;
}

void Sheet::setCell(int row, int column, Cell cell)
{
    // An empty cell returns before the insert, so it can't erase a value already stored at that
    // position.
    if (cell.isEmpty() || row < 0 || column < 0)
        return;
    m_cells.insert(quint64(row) << 32 | quint32(column), std::move(cell));
    m_rowCount = std::max(m_rowCount, row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);
}

namespace detail {

namespace {
const quint32 kAnswerMagic = 0x43584c53; // "CXLS"
const quint32 kAnswerEnd = 0x454e4421;   // "END!": a reader killed half-way sent no end
} // namespace

QString tooLargeReason()
{
    return QStringLiteral("工作簿过大（解压后超过 %1 MB 或超过 %2 个单元格）")
        .arg(kMaxWorkbookBytes / (1024 * 1024))
        .arg(kMaxWorkbookCells);
}

// The field order here is the wire format and must change together with decodeAnswer(). A failed
// read carries only its error text, no sheets.
QByteArray encodeAnswer(bool ok, const QList<Sheet> &sheets, const QString &error)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // QDataStream's encoding of Qt types depends on this version, so both ends must set the same
    // one.
    s.setVersion(QDataStream::Qt_6_4);
    s << kAnswerMagic << ok;
    if (!ok) {
        s << error;
    } else {
        s << qint32(sheets.size());
        for (const Sheet &sheet : sheets) {
            s << sheet.name() << qint64(sheet.cellCount());
            // Hash order is arbitrary, which does no harm because every cell travels with its key.
            for (auto it = sheet.cellMap().cbegin(); it != sheet.cellMap().cend(); ++it)
                s << it.key() << qint8(it->type) << it->number << it->text << it->dateTime;
        }
    }
    s << kAnswerEnd;
    return out;
}

// False means the answer itself is malformed; a read that failed in good order returns true with
// ok false. Use the outputs only after true, since sheets may be partly filled by then.
bool decodeAnswer(const QByteArray &answer, bool &ok, QList<Sheet> &sheets, QString &error)
{
    QDataStream s(answer);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    s >> magic >> ok;
    if (magic != kAnswerMagic)
        return false;
    if (!ok) {
        s >> error;
    } else {
        qint32 count = 0;
        s >> count;
        // The status test stops the loop once the data runs out, however large the count claims to
        // be.
        for (qint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
            QString name;
            qint64 cells = 0;
            s >> name >> cells;
            if (cells < 0 || cells > kMaxWorkbookCells)
                return false;
            Sheet sheet(name);
            for (qint64 c = 0; c < cells && s.status() == QDataStream::Ok; ++c) {
                quint64 key = 0;
                qint8 type = 0;
                Cell cell;
                s >> key >> type >> cell.number >> cell.text >> cell.dateTime;
                if (type < 0 || type > qint8(Cell::Type::Date))
                    return false;
                cell.type = Cell::Type(type);
                // Both halves stay unsigned until they are checked, so a high bit can't turn into
                // a negative index.
                const quint32 row = quint32(key >> 32), column = quint32(key);
                if (row >= quint32(kMaxRows) || column >= quint32(kMaxColumns))
                    return false;
                sheet.setCell(int(row), int(column), std::move(cell));
            }
            sheets.append(std::move(sheet));
        }
    }
    quint32 end = 0;
    s >> end;
    // A short answer fails the status or the marker, and surplus bytes fail atEnd().
    return s.status() == QDataStream::Ok && end == kAnswerEnd && s.atEnd();
}

QDateTime serialToDateTime(double serial, bool date1904)
{
    // 2958465 is 9999-12-31, the last day either date system can hold.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return {};
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
    // Rounding can reach a full day, as 1.999999999 does; it becomes midnight of day 2, because
    // QTime can't hold 86400000 ms.
    if (ms >= 86400000) {
        days += 1;
        ms -= 86400000;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else if (days == 0) {
        date = QDate(1899, 12, 30); // a time of day alone: day 0 of the OLE date
    } else if (days < 61) {
        // The 1900 system counts a 29 February 1900 that never was (day 60); days before it
        // start one day later. Day 60 itself is shown as 28 February.
        date = QDate(1899, 12, 31).addDays(qint64(days) - (days == 60 ? 1 : 0));
    } else {
        // From day 61 on, the phantom day is absorbed by the earlier base: 61 gives 1 March 1900.
        date = QDate(1899, 12, 30).addDays(qint64(days));
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

// Counts in the 1900 system only: 1 January 1900 at noon lies 2 days after the base, less 1, plus
// 0.5, giving 1.5.
double dateTimeToSerial(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    qint64 days = QDate(1899, 12, 30).daysTo(date);
    if (days > 0 && days < 61)
        days -= 1; // before the phantom 29 February 1900
    return double(days) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace detail

} // namespace office
