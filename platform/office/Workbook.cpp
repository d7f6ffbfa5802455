#include "Workbook.h"

#include "WorkbookFormats.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace office {

namespace {

const QByteArray kCompoundMagic = QByteArray::fromHex("d0cf11e0a1b11ae1"); // BIFF 5 and 8
const QByteArray kZipMagic = QByteArrayLiteral("PK\x03\x04");

QString quoted(const QString &s)
{
    return QStringLiteral("“") + s + QStringLiteral("”");
}

} // namespace

const Cell &Sheet::cell(int row, int column) const
{
    static const Cell empty;
    if (row < 0 || column < 0)
        return empty;
    const auto it = m_cells.constFind(quint64(row) << 32 | quint32(column));
    return it == m_cells.constEnd() ? empty : *it;
}

void Sheet::setCell(int row, int column, Cell cell)
{
    if (cell.isEmpty() || row < 0 || column < 0)
        return;
    m_cells.insert(quint64(row) << 32 | quint32(column), std::move(cell));
    m_rowCount = std::max(m_rowCount, row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);
}

bool Workbook::open(const QString &path)
{
    m_path = path;
    m_error.clear();
    m_sheets.clear();

    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("找不到工作簿文件%1。").arg(quoted(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法读取工作簿文件%1：%2").arg(quoted(path), file.errorString());
        return false;
    }
    const QByteArray head = file.read(8);
    file.close();

    QList<Sheet> sheets;
    QString reason;
    bool ok = false;
    if (head.startsWith(kCompoundMagic))
        ok = detail::readXls(path, sheets, reason);
    else if (head.startsWith(kZipMagic))
        ok = detail::readXlsx(path, sheets, reason);
    else {
        m_error = QStringLiteral("文件%1不是 Excel 工作簿（.xls 或 .xlsx）。").arg(quoted(path));
        return false;
    }
    if (!ok) {
        m_error = QStringLiteral("工作簿文件%1已损坏或无法识别：%2").arg(quoted(path), reason);
        return false;
    }
    m_sheets = std::move(sheets);
    return true;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names << s.name();
    return names;
}

const Sheet *Workbook::sheet(const QString &name, QString *error) const
{
    for (const Sheet &s : m_sheets) {
        if (s.name().compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    if (error)
        *error = QStringLiteral("工作簿%1中没有工作表%2。").arg(quoted(m_path), quoted(name));
    return nullptr;
}

namespace detail {

QDateTime serialToDateTime(double serial, bool date1904)
{
    // 2958465 is 9999-12-31, the last day either date system can hold.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return {};
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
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
        date = QDate(1899, 12, 30).addDays(qint64(days));
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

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
