// A report formula parsed and evaluated with no record.

#include "FuzzSupport.h"

#include "report/ReportData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const report::Report empty;
    try {
        // one pipeline per input: it keeps every formula it parsed, as it does for one report
        const report::ReportData pipeline(empty);
        pipeline.evaluate(QString::fromUtf8(fuzz::bytes(data, size)), -1);
    } catch (const report::Error &) {
    }
    return 0;
}
