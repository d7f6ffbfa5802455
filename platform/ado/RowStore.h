#pragma once
// The rows of a result set as they were read, kept compactly: a row's cells lie in one block
// of a shared arena, each cell as its ADO type and its value's bytes (texts as UTF-8, binary
// as it is), and a cell becomes a Variant only when it is asked for. A million rows of a grid
// then cost about what their data does, instead of a 64-byte Variant and a UTF-16 string
// allocation per cell.
//
// Rows are only appended; a row that is edited lives beside the store (see Recordset).

#include "ado/Variant.h"

#include <QVector>

#include <memory>
#include <vector>

namespace ado {

class RowStore
{
public:
    explicit RowStore(int columns = 0) : m_columns(columns) {}
    RowStore(const RowStore &other); // a deep copy
    RowStore &operator=(const RowStore &other);
    RowStore(RowStore &&) noexcept = default;
    RowStore &operator=(RowStore &&) noexcept = default;

    int columnCount() const { return m_columns; }
    qint64 rowCount() const { return qint64(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    void reserve(qint64 rows) { m_rows.reserve(size_t(rows)); }

    // Appends a row of columnCount() cells; missing cells read as null.
    void append(const QVector<Variant> &cells);
    void append(const Variant *cells, int count);
    // Appends a row that has no stored cells: every cell reads as empty.
    void appendBlank() { m_rows.push_back(nullptr); }

    // The cell of `row` and `column` (0-based); empty when either is out of range.
    Variant value(qint64 row, int column) const;
    QVector<Variant> row(qint64 row) const;

private:
    char *allocate(qsizetype bytes);
    qsizetype blockSize(const char *block) const;

    int m_columns = 0;
    std::vector<const char *> m_rows; // a row's block, nullptr for a blank row
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char *m_free = nullptr;  // the free space of the last chunk
    qsizetype m_left = 0;
};

} // namespace ado
