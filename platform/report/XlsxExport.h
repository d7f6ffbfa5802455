#pragma once
// Export of laid-out pages to an .xlsx workbook: the column captions as the header row, one
// row per printed detail record and per printed group or report total, in the columns of the
// detail values; numbers are written as numbers with the format they were printed with.

#include "Layout.h"

#include <QList>
#include <QString>

namespace report {

// Throws report::Error when the file cannot be written.
void writeXlsx(const QList<Page> &pages, const QString &path);

} // namespace report
