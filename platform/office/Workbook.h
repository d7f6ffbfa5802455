#pragma once
// Reading Excel workbooks: .xls (BIFF, through libfreexl in a reader process of its own) and
// .xlsx (OOXML, through libzip, with the sheet parts read as a stream). The format is taken from the file's first bytes, not from its extension, so a
// workbook saved under the other extension still opens and a renamed text file is refused.
//
// Rows and columns count from 0: cell (0, 0) is A1. Errors travel as results: open() returns
// false and errorText() says why (missing file, foreign or damaged file); nothing here throws
// and no input crashes the program: libfreexl reads damaged files out of bounds, so it runs
// only in the short-lived process corvane-xlsread, whose crash is a damaged file.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace office {

struct Cell
{
    enum class Type { Empty, Number, Text, Boolean, Date };

    Type type = Type::Empty;
    double number = 0;  // Number; Boolean as 1 or 0; Date as the workbook's serial day number
    QString text;       // Text
    QDateTime dateTime; // Date: a cell that the file marks as a date, time or date-time

    bool isEmpty() const { return type == Type::Empty; }
};

class Sheet
{
public:
    explicit Sheet(QString name = QString()) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }

    // The used range starts at A1 and ends at the last row and column that hold a value, so
    // rowCount() is one more than the highest row index of a non-empty cell (0 for an empty
    // sheet). Formatted cells without a value do not count.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }

    // An empty cell for every position that holds nothing, inside the range or outside it.
    const Cell &cell(int row, int column) const;

    // Stores a non-empty cell (an empty one is ignored) and widens the used range.
    void setCell(int row, int column, Cell cell);

    // The non-empty cells, keyed row << 32 | column (for handing a sheet to another process).
    const QHash<quint64, Cell> &cellMap() const { return m_cells; }
    qsizetype cellCount() const { return m_cells.size(); }

private:
    QString m_name;
    QHash<quint64, Cell> m_cells; // sparse: key is row << 32 | column
    int m_rowCount = 0;
    int m_columnCount = 0;
};

class Workbook
{
public:
    // Reads every worksheet of the file into memory. On failure the workbook is left empty and
    // errorText() names the file and the reason.
    bool open(const QString &path);

    const QString &errorText() const { return m_error; }
    const QString &path() const { return m_path; }

    // Worksheet names in workbook order (chart sheets are not listed).
    QStringList sheetNames() const;

    // The sheet whose name equals name without regard to case; nullptr when there is none, with
    // the reason in *error. A query's "Sheet1$" is the caller's to strip: here it names a sheet
    // called "Sheet1$".
    const Sheet *sheet(const QString &name, QString *error = nullptr) const;

    const QList<Sheet> &sheets() const { return m_sheets; }

private:
    QString m_path;
    QString m_error;
    QList<Sheet> m_sheets;
};

} // namespace office
