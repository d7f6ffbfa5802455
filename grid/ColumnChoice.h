#pragma once
// What the column-choice panel (setpar) decides, without a window: which columns it offers,
// and the keys it writes for the columns ticked, in ticking order: the report's group formulas
// (page grouping: [format] pacaip and pasort; grouping: grcaip and grsort) or the sort
// fields (sosort).

#include "GridColumnRecord.h"

#include <QString>
#include <QStringList>

enum ColumnChoiceMode { CHOICE_PAGE_GROUP = 1, CHOICE_GROUP = 2, CHOICE_SORT = 3 };

// At most this many columns are chosen.
constexpr int COLUMN_CHOICE_MAX = 13;

// True when the column is offered: a caption that does not end in "h", not forced hidden
// (fh 1), and in the grouping modes a text field (ADO types 129, 200, 202).
bool OfferedForChoice(const GridColumnRecord &column, int mode);

// The caption formula C and the sort formula S of the grouping modes over the chosen captions
// (every column whose caption equals a chosen one, in table order, per chosen caption). The
// page grouping separates the captions by four blanks when the commit came from the chosen
// list, else by three; the grouping by three.
struct GroupFormulas
{
    QString caption;
    QString sort;
};
GroupFormulas BuildGroupFormulas(const GridColumnTable &columns, const QStringList &chosen,
                                 int mode, bool fromChosenList);

// The field names of the chosen captions joined by ",".
QString BuildSortFields(const GridColumnTable &columns, const QStringList &chosen);

// Writes the keys of the mode into [format] of the settings file `ini`.
void WriteColumnChoice(const QString &ini, const GridColumnTable &columns,
                       const QStringList &chosen, int mode, bool fromChosenList);
