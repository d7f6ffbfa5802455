/*
 * Builds a workbook in memory through libxlsxwriter and turns the library's result codes into one
 * stored error text. Cell writes and column widths first pass ensureSheet(), which stops on a
 * stored error and otherwise supplies a sheet, and then check(), which records the first failure
 * with the cell or column it concerns. m_book is owned here and is null after a failed creation or
 * a close(), so it also tells whether anything is left to free.
 */
#include "XlsxWriter.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cmath>

namespace office {

XlsxWriter::XlsxWriter(const QString &path) : m_path(withXlsxExtension(path))
{
    // encodeName() gives the path in the bytes of the file system, which need not be the UTF-8
    // that sheet names and texts take.
    m_book = workbook_new(QFile::encodeName(m_path).constData());
    // The stored error makes the later calls stop before they touch the null m_book.
    if (!m_book) {
        m_error = QStringLiteral("无法创建工作簿“%1”。").arg(m_path);
        return;
    }
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
}

XlsxWriter::~XlsxWriter()
{
    if (m_book)
        lxw_workbook_free(m_book);
}

QString XlsxWriter::withXlsxExtension(const QString &path)
{
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".xlsx");
}

bool XlsxWriter::check(int code, const QString &what)
{
    if (code == LXW_NO_ERROR)
        return true;
    // A later failure is often only a consequence, so it does not replace the first.
    if (m_error.isEmpty()) {
        m_error = QStringLiteral("写入工作簿“%1”失败（%2）：%3")
                      .arg(m_path, what, QString::fromUtf8(lxw_strerror(lxw_error(code))));
    }
    return false;
}

bool XlsxWriter::addSheet(const QString &name)
{
    if (!m_error.isEmpty())
        return false;
    const QByteArray utf8 = name.toUtf8();
    // Validated first, because the library's code names the reason, while a failed add below gives
    // only a null pointer.
    if (!check(workbook_validate_sheet_name(m_book, utf8.constData()), name))
        return false;
    m_sheet = workbook_add_worksheet(m_book, utf8.constData());
    return m_sheet || check(LXW_ERROR_PARAMETER_VALIDATION, name);
}

bool XlsxWriter::ensureSheet()
{
    if (!m_error.isEmpty())
        return false;
    return m_sheet || addSheet(QStringLiteral("Sheet1"));
}

// Counts from 1 as a spreadsheet user does: row 0, column 2 is "R1C3".
static QString cellName(int row, int column)
{
    return QStringLiteral("R%1C%2").arg(row + 1).arg(column + 1);
}

bool XlsxWriter::writeText(int row, int column, const QString &text, bool bold)
{
    if (!ensureSheet())
        return false;
    // A negative index would become a large unsigned one in the casts below.
    if (row < 0 || column < 0)
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, cellName(row, column));
    return check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                        text.toUtf8().constData(), bold ? m_bold : nullptr),
                 cellName(row, column));
}

bool XlsxWriter::writeNumber(int row, int column, double value)
{
    if (!ensureSheet())
        return false;
    if (row < 0 || column < 0)
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, cellName(row, column));
    // Counts as success, so one missing figure does not make close() fail.
    if (!std::isfinite(value))
        return true;
    return check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value,
                                        nullptr),
                 cellName(row, column));
}

bool XlsxWriter::writeHeader(int row, const QStringList &captions)
{
    for (int c = 0; c < captions.size(); ++c) {
        if (!writeText(row, c, captions.at(c), true))
            return false;
    }
    // Without captions the loop writes nothing; this still creates the sheet and reports a stored
    // error.
    return ensureSheet();
}

bool XlsxWriter::setColumnWidth(int column, double width)
{
    if (!ensureSheet())
        return false;
    // Written as a negation so that NaN is refused too.
    if (column < 0 || !(width >= 0))
        return check(LXW_ERROR_PARAMETER_VALIDATION, QStringLiteral("C%1").arg(column + 1));
    return check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width,
                                      nullptr),
                 QStringLiteral("C%1").arg(column + 1));
}

bool XlsxWriter::close()
{
    if (!m_book)
        return false;
    if (!m_error.isEmpty()) {
        lxw_workbook_free(m_book);
        m_book = nullptr;
        return false;
    }
    ensureSheet(); // a workbook needs at least one sheet
    lxw_workbook *book = m_book;
    // Cleared before the call, so that the destructor does not free the book again.
    m_book = nullptr;
    const lxw_error rc = workbook_close(book); // frees the workbook whatever the outcome
    return check(rc, QStringLiteral("保存"));
}

} // namespace office
