#pragma once
// The inventory month processing of the materials editions: the month stamp and the month
// end (CMainFrame::OnMonthStamp, CMainFrame::OnMonthEnd).

#include <QString>

// The month stamp's statement; its markers take the user name and the month.
QString MonthStampSql();

// The month end's batch for the first day D of the chosen month: the summary of every valid
// stock line before D into the session's work table #monthend (by article keys, and by batch
// when byBatch), the deletion of every movement before D, and one opening-balance row per
// summary row, then row 77 of contrast (the first month of the month lists) set to D. Its
// markers take D three times, the user name three times, then D.
QString MonthEndSql(bool byBatch);
