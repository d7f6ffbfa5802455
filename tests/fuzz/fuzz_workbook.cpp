// A workbook read as OPENROWSET reads it: .xls through the reader process, .xlsx in this one.
// The format is taken from the first bytes, so one target covers both; seed it with
// appdir/Contrast.XLS, appdir/menue.xls and tests/fixtures/office/*.xlsx.

#include "FuzzSupport.h"

#include "office/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    office::Workbook wb;
    if (wb.open(fuzz::inputFile(data, size, QStringLiteral("fuzz.xls")))) {
        for (const office::Sheet &s : wb.sheets())
            s.cell(s.rowCount() - 1, s.columnCount() - 1);
    } else if (wb.errorText().isEmpty()) {
        __builtin_trap(); // a failure always says why
    }
    return 0;
}
