// .xls (BIFF 5 and 8 in a compound document) through libfreexl, in the reader process only
// (XlsReaderProcess.cpp says why). libfreexl hands out texts as
// UTF-8 (BIFF 8 stores UTF-16, BIFF 5 the workbook's code page, converted by the library) and
// dates as text; it reports Boolean cells as whole numbers, so an .xls never yields
// Cell::Type::Boolean.

#include "WorkbookFormats.h"

#include <QFile>

#include <freexl.h>

namespace office::detail {

namespace {

// Turns an .xls workbook into sheets of cells. readXls opens the file, refuses one with a
// password, then takes the sheets in index order: name, selection, dimensions, and the cells row
// by row. The selection must come before the dimensions and the cells, because libfreexl answers
// both for the active worksheet. Dates arrive as text and pass through dateCell, and library codes
// become messages in freexlError. The first failure ends the reading with false, and sheets
// finished before it stay in the caller's list.
QString freexlError(int code)
{
    switch (code) {
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("不是有效的复合文档");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有 Excel 工作簿");
    case FREEXL_BIFF_OBFUSCATED:
        return QStringLiteral("工作簿有密码保护");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("文件结构错误（代码 %1）").arg(code);
    }
}

// Closes the workbook on whichever return readXls takes; h stays null until freexl_open fills it.
class Handle
{
public:
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
    const void *h = nullptr;
};

// Parses the text by the cell's type. A bare time is put on 1899-12-30, the day of serial 0, so
// 06:00:00 lies a quarter of a day after it.
Cell dateCell(const char *text, int type)
{
    const QString s = QString::fromUtf8(text);
    QDateTime dt;
    if (type == FREEXL_CELL_DATE)
        dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), Qt::UTC);
    else if (type == FREEXL_CELL_DATETIME)
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else
        dt = QDateTime(QDate(1899, 12, 30), QTime::fromString(s, QStringLiteral("HH:mm:ss")));
    // The two fromString branches give local times; this relabels them as UTC and keeps the clock
    // reading, so the machine's zone does not shift the serial.
    dt.setTimeSpec(Qt::UTC);
    Cell c;
    if (!dt.isValid()) { // keep what the file said rather than lose it
        c.type = Cell::Type::Text;
        c.text = s;
        return c;
    }
    c.type = Cell::Type::Date;
    c.dateTime = dt;
    c.number = dateTimeToSerial(dt);
    return c;
}

} // namespace

bool readXls(const QString &path, QList<Sheet> &sheets, QString &error)
{
    Handle book;
    int rc = freexl_open(QFile::encodeName(path).constData(), &book.h);
    if (rc != FREEXL_OK) {
        error = freexlError(rc);
        return false;
    }
    unsigned int info = 0;
    // A failed query is not an error here: only a definite answer that the book is protected stops
    // the reading.
    if (freexl_get_info(book.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED) {
        error = freexlError(FREEXL_BIFF_OBFUSCATED);
        return false;
    }
    unsigned int sheetCount = 0;
    rc = freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    if (rc != FREEXL_OK) {
        error = freexlError(rc);
        return false;
    }

    // Declared outside the sheet loop, so the limit covers the whole workbook.
    qint64 cells = 0;
    for (unsigned int i = 0; i < sheetCount; ++i) {
        const char *name = nullptr;
        rc = freexl_get_worksheet_name(book.h, (unsigned short)i, &name);
        // Each step runs only if the one before succeeded, so rc holds the first failure for the
        // check below.
        if (rc == FREEXL_OK)
            rc = freexl_select_active_worksheet(book.h, (unsigned short)i);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(book.h, &rows, &columns);
        if (rc != FREEXL_OK) {
            error = freexlError(rc);
            return false;
        }
        Sheet sheet(QString::fromUtf8(name ? name : ""));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short col = 0; col < columns; ++col) {
                FreeXL_CellValue v;
                rc = freexl_get_cell_value(book.h, r, col, &v);
                if (rc != FREEXL_OK) {
                    error = freexlError(rc);
                    return false;
                }
                Cell c;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    c.type = Cell::Type::Number;
                    c.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    c.type = Cell::Type::Number;
                    c.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    c.type = Cell::Type::Text;
                    c.text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    c = dateCell(v.value.text_value ? v.value.text_value : "", v.type);
                    break;
                // Cells of other types, such as FREEXL_CELL_NULL, stay empty.
                default:
                    break;
                }
                // Blank cells are not counted. Cell 2,000,000 still passes; the next one ends the
                // reading.
                if (!c.isEmpty() && ++cells > kMaxWorkbookCells) {
                    error = tooLargeReason();
                    return false;
                }
                sheet.setCell(int(r), col, std::move(c));
            }
        }
        // Appended only once all its cells are read, so the list never holds half a sheet.
        sheets.append(std::move(sheet));
    }
    return true;
}

} // namespace office::detail
