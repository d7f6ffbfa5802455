#pragma once
// Writing .xlsx workbooks (through libxlsxwriter) for the report and grid exports: sheets, text
// and number cells, bold header cells and column widths. Rows and columns count from 0.
//
// Nothing reaches the disk before close(). The first failure sticks: later calls return false
// and do nothing, and close() reports it in errorText() without writing a file.

#include <QString>
#include <QStringList>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace office {

class XlsxWriter
{
public:
    // path gets ".xlsx" when it does not end in it (any letter case): "月报" -> "月报.xlsx",
    // "a.xls" -> "a.xls.xlsx".
    explicit XlsxWriter(const QString &path);
    ~XlsxWriter(); // without close() no file is written
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    static QString withXlsxExtension(const QString &path);

    // The file that close() writes.
    const QString &path() const { return m_path; }

    // Adds a sheet (at most 31 characters, none of []:*?/\, unique without regard to case);
    // later writes go to it. Writing before any addSheet() adds "Sheet1".
    bool addSheet(const QString &name);

    bool writeText(int row, int column, const QString &text, bool bold = false);
    // A number that is not finite (a division by zero upstream) leaves the cell empty.
    bool writeNumber(int row, int column, double value);
    // captions as bold texts in row, from column 0 on.
    bool writeHeader(int row, const QStringList &captions);
    // Width in characters of the default font, as the spreadsheet programs count it.
    bool setColumnWidth(int column, double width);

    // Writes the file; false with errorText() when anything failed.
    bool close();

    const QString &errorText() const { return m_error; }

private:
    bool ensureSheet();
    bool check(int code, const QString &what);

    QString m_path;
    QString m_error;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
};

} // namespace office
