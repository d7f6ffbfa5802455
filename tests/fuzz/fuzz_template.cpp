// A report template read, and its data pipeline built over no rows (selection, sorting and
// grouping formulas parsed and run).

#include "FuzzSupport.h"

#include "report/ReportData.h"
#include "report/TemplateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const std::unique_ptr<report::Report> r =
            report::parseTemplate(fuzz::bytes(data, size), QStringLiteral("fuzz.rpt"));
        const report::ReportData pipeline(*r);
        pipeline.recordCount();
    } catch (const report::Error &) {
    }
    return 0;
}
