/*
 * Turns the captions picked in a column choice into settings of section format: a field list for
 * sorting, or a caption and a sort formula for grouping. WriteColumnChoice selects the builder by
 * mode and stores its result. Both builders follow the order of the chosen captions, so that order
 * sets the rank of the keys.
 */
#include "ColumnChoice.h"

#include "IniFiles.h"

namespace {

const QString kFormat = QStringLiteral("format");

// A caption inside a formula literal.
QString literalText(QString text)
{
    // A single quote would end the literal, so it is doubled: O'K becomes O''K.
    return text.replace(u'\'', QStringLiteral("''"));
}

// cord1 to cord6 are the department levels of the personnel views: level k is the first
// 2k + 2 characters of the department code.
int departmentLevel(const QString &field)
{
    // cord3 or CORD3 gives 3; cord7, cordx and names of another length give 0, which means an
    // ordinary field.
    if (field.size() != 5 || !field.startsWith(QLatin1String("cord"), Qt::CaseInsensitive))
        return 0;
    const int k = field.at(4).digitValue();
    return k >= 1 && k <= 6 ? k : 0;
}

QString withoutLastPlus(QString text)
{
    if (text.endsWith(u'+'))
        text.chop(1);
    return text;
}

} // namespace

bool OfferedForChoice(const GridColumnRecord &column, int mode)
{
    if (column.caption.isEmpty() || column.caption.endsWith(u'h') || column.forcedHidden == 1)
        return false;
    if (mode == CHOICE_SORT)
        return true;
    // Grouping is limited to these types; its formulas trim the field as text.
    return column.type == 129 || column.type == 200 || column.type == 202;
}

GroupFormulas BuildGroupFormulas(const GridColumnTable &columns, const QStringList &chosen,
                                 int mode, bool fromChosenList)
{
    const bool page = mode == CHOICE_PAGE_GROUP;
    const QString n = page ? QStringLiteral("}) then '' else '") : QStringLiteral("}) then ' ' else '");
    const QString m = page ? QStringLiteral(": '+  TrimLeft( TrimRight({Command.")
                           : QStringLiteral(": '+ TrimLeft( TrimRight({Command.");
    const QString b = QString(page && fromChosenList ? 4 : 3, u' ');
    GroupFormulas f;
    for (const QString &entry : chosen) {
        // The loop does not stop at a match, so columns sharing a caption each add a part; an
        // unknown caption adds none.
        for (const GridColumnRecord &column : columns) {
            if (column.caption.isEmpty() || column.caption != entry)
                continue;
            const QString &field = column.fieldName;
            // For a page group, caption Dept and field dept give (if  isnull({Command.dept}) then
            // '' else 'Dept: '+  TrimLeft( TrimRight({Command.dept})) )+ followed by the quoted
            // spaces, so a null field shows no caption.
            f.caption += QStringLiteral("(if  isnull({Command.") + field + n
                         + literalText(column.caption) + m + field + QStringLiteral("})) )+'")
                         + b + QStringLiteral("'+");
            // A level is cut from wheelcord instead of being read from its own field: cord2 gives
            // left({Command.wheelcord},6).
            if (const int k = departmentLevel(field))
                f.sort += QStringLiteral("left({Command.wheelcord},") + QString::number(2 * k + 2)
                          + QStringLiteral(")+");
            else
                f.sort += QStringLiteral("( if  isnull({Command.") + field
                          + QStringLiteral("}) then '' else TrimLeft( TrimRight({Command.")
                          + field + QStringLiteral("})) )+");
        }
    }
    // Each part ends in a plus sign, so the last one is dropped; with no match both formulas stay
    // empty.
    f.caption = withoutLastPlus(f.caption);
    f.sort = withoutLastPlus(f.sort);
    return f;
}

QString BuildSortFields(const GridColumnTable &columns, const QStringList &chosen)
{
    QStringList fields;
    for (const QString &entry : chosen) {
        for (const GridColumnRecord &column : columns) {
            if (!column.caption.isEmpty() && column.caption == entry)
                fields << column.fieldName;
        }
    }
    // GridFormPane::ApplySort puts the direction before each comma and at the end, so the names go
    // in bare: a,b with desc becomes a desc,b desc.
    return fields.join(u',');
}

void WriteColumnChoice(const QString &ini, const GridColumnTable &columns,
                       const QStringList &chosen, int mode, bool fromChosenList)
{
    // Sorting leaves the grouping keys alone, and an empty choice makes ApplySort return without
    // sorting.
    if (mode == CHOICE_SORT) {
        WriteIniString(ini, kFormat, QStringLiteral("sosort"), BuildSortFields(columns, chosen));
        return;
    }
    const GroupFormulas f = BuildGroupFormulas(columns, chosen, mode, fromChosenList);
    const bool page = mode == CHOICE_PAGE_GROUP;
    WriteIniString(ini, kFormat, page ? QStringLiteral("pacaip") : QStringLiteral("grcaip"),
                   f.caption);
    WriteIniString(ini, kFormat, page ? QStringLiteral("pasort") : QStringLiteral("grsort"),
                   f.sort);
}
